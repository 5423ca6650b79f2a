/*
 * Lets the user edit a copy of the font in a form and copies it back only on mrOk, so any other
 * answer leaves the caller's font unchanged.
 */
#include "linhagrafo/printer/font_dialog_data.h"

#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/platform/ui.h"

namespace linhagrafo {

LG_DEFINE_ABSTRACT_CLASS(TPrinterFontDialogData, TComponent, LG_NO_PROPS)

bool ExecutePrinterFontDialog(TPrinterFont& Font) {
    TPrinterFontDialogData data(nullptr);
    data.Font.Assign(&Font);
    if (UI().ShowForm(PrinterFontDialogFormClass, &data) != mrOk) return false;
    Font.Assign(&data.Font);
    return true;
}

}  // namespace linhagrafo
