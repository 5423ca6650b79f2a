#pragma once
// The command set a printer speaks, as a driver names it (its value Language). It decides what a
// symbol cell sends (symbol_commands.h), whether pages end with form feeds, and how `drivers
// check` reads the driver's commands.
#include "linhagrafo/config.h"
#include <string>
#include <string_view>

namespace linhagrafo {

// plNone: the driver does not say (its commands are read as ESC/P2, or as the Proprinter's when
// only those fit, by `drivers check`; no symbol is printed through it).
enum TPrinterLanguage : int { plNone, plEscP, plEscP2, plProprinter, plEscPos };

// "ESC/P", "ESC/P2", "Proprinter", "ESC/POS"; empty for plNone.
LINHAGRAFO_EXPORT std::string PrinterLanguageName(TPrinterLanguage Language);
// The language of a name as PrinterLanguageName gives it (letter case aside); plNone for an empty
// name. Returns false for a name that is none of them.
LINHAGRAFO_EXPORT bool FindPrinterLanguage(std::string_view Name, TPrinterLanguage& Language);

}  // namespace linhagrafo
