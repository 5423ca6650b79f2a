#pragma once
// TLNPrinterDialog: the printer dialog ("Imprimir...") as a component that applications drop on a
// form. Execute shows the printer dialog of the user-interaction provider (the Qt one shows
// TFOxPrinterDialog); the choices of printer, driver and spool reach the driver manager from the
// dialog itself, and the page range comes back here. The non-interactive provider answers Cancel.
#include <string>

#include "linhagrafo/platform/classes.h"

namespace linhagrafo {

class LINHAGRAFO_EXPORT TLNPrinterDialog : public TComponent {
    LG_DECLARE_CLASS(TLNPrinterDialog)
public:
    explicit TLNPrinterDialog(TComponent* AOwner);

    // Caption of the dialog window (UTF-8); published and always stored.
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }

    // Opens on the range below when AllPages is false ("Da página" checked, the two numbers in
    // the page edits). On Ok: AllPages, FromPage and ToPage take the dialog's answer (0 and 0
    // for all pages) and true is returned. On cancel nothing changes and false is returned.
    bool Execute();

    bool AllPages = true;
    int FromPage = 0;  // first page of the range, counted from 1; 0 with AllPages
    int ToPage = 0;    // last page of the range; 0 with AllPages

private:
    std::string FTitle = "Imprimir...";
};

}  // namespace linhagrafo
