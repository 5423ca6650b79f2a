/*
 * Translates printer languages to names and back through one table, so a language added there
 * works in both directions.
 */
#include "linhagrafo/printer/printer_language.h"

#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

namespace {

struct TLanguageName {
    TPrinterLanguage Language;
    const char* Name;
};
constexpr TLanguageName kLanguages[] = {
    {plEscP, "ESC/P"}, {plEscP2, "ESC/P2"}, {plProprinter, "Proprinter"}, {plEscPos, "ESC/POS"}};

}  // namespace

std::string PrinterLanguageName(TPrinterLanguage Language) {
    for (const auto& l : kLanguages)
        if (l.Language == Language) return l.Name;
    // plNone has no row, so its name is empty, which FindPrinterLanguage turns back into plNone.
    return {};
}

bool FindPrinterLanguage(std::string_view Name, TPrinterLanguage& Language) {
    if (Name.empty()) {
        Language = plNone;
        return true;
    }
    for (const auto& l : kLanguages)
        if (SameText(l.Name, Name)) {
            Language = l.Language;
            return true;
        }
    // Language keeps its old value here, so callers must look at the result first.
    return false;
}

}  // namespace linhagrafo
