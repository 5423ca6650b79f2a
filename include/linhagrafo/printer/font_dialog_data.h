#pragma once
// What the printer font dialog ("Fonte de Impressora", TPrnFontFormDlg) is shown for: the font it
// opens on, which it changes to the person's choice when they confirm. Editors of printer font
// properties hand one to UI().ShowForm("TPrnFontFormDlg", ...) through ExecutePrinterFontDialog.
#include "linhagrafo/platform/classes.h"
#include "linhagrafo/printer/printer_font.h"

namespace linhagrafo {

inline constexpr const char* PrinterFontDialogFormClass = "TPrnFontFormDlg";

class LINHAGRAFO_EXPORT TPrinterFontDialogData : public TComponent {
    LG_DECLARE_CLASS(TPrinterFontDialogData)
public:
    explicit TPrinterFontDialogData(TComponent* AOwner) : TComponent(AOwner) {}
    TPrinterFont Font;  // the font shown; the choice after Ok
};

// Shows the dialog on Font. On Ok, Font takes the chosen type, style and size (through Assign,
// so its owner is notified) and true is returned; otherwise Font is left as it was.
LINHAGRAFO_EXPORT bool ExecutePrinterFontDialog(TPrinterFont& Font);

}  // namespace linhagrafo
