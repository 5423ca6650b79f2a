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
    std::string Caption = "Imprimir";
    bool AllowPageRange = true;  // false: the page-range choices are disabled
    bool AllPages = true;
    int FromPage = 0;
    int ToPage = 0;
};

// Shows the dialog and returns whether the person confirmed it.
LINHAGRAFO_EXPORT bool ExecutePrinterDialog(TPrinterDialogData& Data);

}  // namespace linhagrafo
