#pragma once
// The designer's palette: every unit that defines components registers them on a page, as the
// designer loads the package. A palette entry names a class; the designer creates it through the
// class registry, so an entry whose class was not built (a dialog of the Qt layer in a program
// without it) is listed and cannot be placed.
#include "linhagrafo/config.h"
#include <string>
#include <vector>

namespace linhagrafo {

// The package's page.
inline constexpr const char* LinhagrafoPalettePage = "Linhagrafo";

struct LINHAGRAFO_EXPORT TPaletteEntry {
    std::string Page;       // "Linhagrafo"
    std::string Unit;       // the unit that registered it ("LN2000", "LNPrintDlg", ...)
    std::string ClassName;  // "TLinhagrafo", ...
};

// Adds ClassNames to Page in the given order; a class already on the page keeps its first place.
LINHAGRAFO_EXPORT void RegisterComponents(const std::string& Page, const std::string& Unit,
                        const std::vector<std::string>& ClassNames);
// Every entry, in registration order.
LINHAGRAFO_EXPORT std::vector<TPaletteEntry> PaletteEntries();
// The entries of one page, in registration order.
LINHAGRAFO_EXPORT std::vector<TPaletteEntry> PaletteEntries(const std::string& Page);
// Forgets every entry (tests).
LINHAGRAFO_EXPORT void ClearPalette();

}  // namespace linhagrafo
