#include "linhagrafo/report/registration.h"

#include "linhagrafo/printer/bar_options.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/direct_print.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/printer_dialog_component.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {

void RegisterReportClasses() {
    RegisterDataClasses();
    TPrinterFont::StaticClassInfo();
    TLNBarOptions::StaticClassInfo();
    TOXCustomManager::StaticClassInfo();
    TPrinterControl::StaticClassInfo();
    TLinhagrafo::StaticClassInfo();
    TLNTextBand::StaticClassInfo();
    TLNDetailBand::StaticClassInfo();
    TLNSubDetailBand::StaticClassInfo();
    TLNChildBand::StaticClassInfo();
    TLNGroupBand::StaticClassInfo();
    TLNTextLine::StaticClassInfo();
    TLNDataLine::StaticClassInfo();
    TTextCell::StaticClassInfo();
    TLNDirectPrint::StaticClassInfo();
    TLNPrinterDialog::StaticClassInfo();
}

}  // namespace linhagrafo
