/*
 * Runs the report registration, then asks each HTML export class for its class info.
 */
#include "linhagrafo/html/registration.h"

#include "linhagrafo/html/font_list.h"
#include "linhagrafo/html/htm_export.h"
#include "linhagrafo/report/registration.h"

namespace linhagrafo {

void RegisterHtmlClasses() {
    RegisterReportClasses();
    // Results are dropped; only the call matters.
    TFontListItem::StaticClassInfo();
    TFontList::StaticClassInfo();
    TLNHTMLink::StaticClassInfo();
    TLNHtmExport::StaticClassInfo();
}

}  // namespace linhagrafo
