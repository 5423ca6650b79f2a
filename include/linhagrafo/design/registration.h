#pragma once
// What the designer calls once when it loads the package: every class a form may hold becomes
// known by name, and each unit's Register puts its components on the palette page "Linhagrafo"
// and its editors in the designer's tables.
#include "linhagrafo/config.h"
namespace linhagrafo {

// The palette of each unit, as the designer loads it (units LN2000, LNPrintDlg, LNPreview,
// LNNotaFisc, LayoutDlg), and the editors of LNDesign: TPrnNameProperty, PRinterFontProperty,
// TLNDataFieldNameProperty, TLNHTMFontNameProperty, TLinhagrafoEditor, and the line editors
// TLNTextLineEditor and TLNDataLineEditor for TLNTextLine and TLNDataLine. Runs once per process;
// later calls do nothing.
LINHAGRAFO_EXPORT void RegisterLinhagrafoDesign();

// Every class of the package known by name (forms, palette), after those of the modules below.
LINHAGRAFO_EXPORT void RegisterDesignClasses();

}  // namespace linhagrafo
