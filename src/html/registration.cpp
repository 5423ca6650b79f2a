/*
 * Registers the html module's font list, link and export classes, after RegisterReportClasses has
 * done so for the report classes.
 */
#include "linhagrafo/html/registration.h"

#include "linhagrafo/platform/typinfo.h"

#include "linhagrafo/html/font_list.h"
#include "linhagrafo/html/htm_export.h"
#include "linhagrafo/report/registration.h"

namespace linhagrafo {

void RegisterHtmlClasses() {
    RegisterReportClasses();
    LG_REGISTER_CLASS(TFontListItem);
    LG_REGISTER_CLASS(TFontList);
    LG_REGISTER_CLASS(TLNHTMLink);
    LG_REGISTER_CLASS(TLNHtmExport);
}

}  // namespace linhagrafo
