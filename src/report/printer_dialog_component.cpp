#include "linhagrafo/report/printer_dialog_component.h"

#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/report/printer_setup.h"

namespace linhagrafo {

LG_DEFINE_CLASS(TLNPrinterDialog, TComponent, [](auto& c) {
    // Always stored: a form keeps the title it was given even when it is the default one.
    c.String("Title", &TLNPrinterDialog::Title, &TLNPrinterDialog::SetTitle).Stored([](const TPersistent*) {
        return true;
    });
})

TLNPrinterDialog::TLNPrinterDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TLNPrinterDialog::Execute() {
    TPrinterDialogData data(nullptr);
    data.Caption = FTitle;
    data.AllPages = AllPages;
    data.FromPage = AllPages ? 0 : FromPage;
    data.ToPage = AllPages ? 0 : ToPage;
    if (!ExecutePrinterDialog(data)) return false;
    AllPages = data.AllPages;
    FromPage = AllPages ? 0 : data.FromPage;
    ToPage = AllPages ? 0 : data.ToPage;
    return true;
}

}  // namespace linhagrafo
