#pragma once
// What the printer dialog ("Imprimir") is shown for and what it answers. Reports and the direct
// print component hand one to UI().ShowForm("TFOxPrinterDialog", ...); the dialog changes the
// driver manager's choices itself and answers the page range here.
#include <string>

#include "linhagrafo/platform/classes.h"

namespace linhagrafo {

class LINHAGRAFO_EXPORT TPrinterDialogData : public TComponent {
    LG_DECLARE_CLASS(TPrinterDialogData)
public:
    explicit TPrinterDialogData(TComponent* AOwner) : TComponent(AOwner) {}
    std::string Caption;  // UTF-8; empty: the dialog's own title ("Imprimir")
    bool AllowPageRange = true;  // false: the page-range choices are disabled
    bool AllPages = true;
    int FromPage = 0;
    int ToPage = 0;
    // A preview's page shown: the dialog then offers that page and a list of pages too. 0: not.
    int CurrentPage = 0;
    // The answer when the current page or a list was chosen, as ParsePageList reads it ("1-3,5";
    // FromPage and ToPage hold its first and last page); empty otherwise.
    std::string PageList;
};

// Shows the dialog and returns whether the person confirmed it.
LINHAGRAFO_EXPORT bool ExecutePrinterDialog(TPrinterDialogData& Data);

}  // namespace linhagrafo
