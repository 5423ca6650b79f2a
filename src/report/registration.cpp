/*
 * Runs LG_REGISTER_CLASS over the report, band, cell and printer classes in one function, after
 * RegisterDataClasses has done its part; it keeps no state, so each call goes through the whole
 * list again.
 */
#include "linhagrafo/report/registration.h"

#include "linhagrafo/platform/typinfo.h"

#include "linhagrafo/printer/bar_options.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/direct_print.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/printer_dialog_component.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {

// A class's LG_DEFINE_CLASS block, as TLinhagrafo and TLNPrinterDialog have, describes its
// properties and is separate from this list, so a new class needs an entry here too.
void RegisterReportClasses() {
    // TLinhagrafo's DataSet property refers to TDataSet, a type the list below does not name.
    RegisterDataClasses();
    LG_REGISTER_CLASS(TPrinterFont);
    LG_REGISTER_CLASS(TLNBarOptions);
    LG_REGISTER_CLASS(TOXCustomManager);
    LG_REGISTER_CLASS(TPrinterControl);
    LG_REGISTER_CLASS(TLinhagrafo);
    LG_REGISTER_CLASS(TLNTextBand);
    LG_REGISTER_CLASS(TLNDetailBand);
    LG_REGISTER_CLASS(TLNSubDetailBand);
    LG_REGISTER_CLASS(TLNChildBand);
    LG_REGISTER_CLASS(TLNGroupBand);
    LG_REGISTER_CLASS(TLNTextLine);
    LG_REGISTER_CLASS(TLNDataLine);
    LG_REGISTER_CLASS(TTextCell);
    LG_REGISTER_CLASS(TLNDirectPrint);
    LG_REGISTER_CLASS(TLNPrinterDialog);
}

}  // namespace linhagrafo
