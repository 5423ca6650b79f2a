#pragma once
// Optional values of a driver, each stored on its own beside the 1469-byte command page (which
// keeps the layout Windows installations share, as the character table does): the commands a
// document starts with (initialise, line spacing, page length) and whatever else a printer
// needs that the fourteen font commands cannot say. A driver without them prints exactly the
// bytes it always did.
//
// Every value is one entry of DriverValues() (driver_values.cpp): its name (the field name of
// `drivers set` and of the settings), its kind, when it is sent, and a description. The store,
// `drivers new/set/show/export/import` and the driver editor walk that table, so a new value is
// one line there.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/config.h"
#include "linhagrafo/printer/printer_language.h"

namespace linhagrafo {

enum class TDriverValueKind {
    Command,       // a command text: decimal byte values separated by ";", or "*" for none
    CountCommand,  // the same, where a piece "n" stands for a number the document gives (its lines)
    Word,          // a plain word (a name, a choice)
};

// When a command value is sent.
enum class TDriverValueWhen {
    Never,            // kept for the forms' own commands and for the tools; no run sends it
    BeforeStart,      // the first bytes of every document, before the form's own start command
    AfterStart,       // at the start of every document, after the start command and the table
    EndOfDocument,    // after the last page of every document, before the form's end command
};

struct LINHAGRAFO_EXPORT TDriverValueInfo {
    const char* Name;  // "PageLengthText"
    TDriverValueKind Kind;
    TDriverValueWhen When;
    const char* What;  // "page length in lines (n: the document's lines)"
};

// Every value a driver may hold, in the order they are shown and sent.
LINHAGRAFO_EXPORT const std::vector<TDriverValueInfo>& DriverValues();
// The value of that name, letter case ignored; null when unknown.
LINHAGRAFO_EXPORT const TDriverValueInfo* FindDriverValue(std::string_view Name);
// Why Text cannot be the value Info (empty when it can): a command text of byte values 0 to 255
// separated by ";" (and "n" pieces for a CountCommand), "*" or empty; at most 50 characters.
LINHAGRAFO_EXPORT std::string DriverValueError(const TDriverValueInfo& Info, const std::string& Text);
// The bytes of a command text; for a CountCommand its "n" pieces are Count. Empty for "*", for an
// empty text, and for a CountCommand whose Count is not 1 to 255 (no such command can say it).
LINHAGRAFO_EXPORT std::string DriverValueBytes(const TDriverValueInfo& Info, const std::string& Text, int Count);

// The optional values of one driver: the texts as typed, by canonical name.
class LINHAGRAFO_EXPORT TDriverValues {
public:
    // The text of value Name; empty when the driver has none.
    const std::string& Get(std::string_view Name) const;
    // Sets (an empty Text removes) the value of a known name; unknown names are ignored.
    void Set(std::string_view Name, const std::string& Text);
    bool Empty() const { return FValues.empty(); }
    const std::map<std::string, std::string>& All() const { return FValues; }
    // The bytes of every command value sent at When, in the order of DriverValues(); Count is
    // what the "n" of a CountCommand stands for (the document's page lines, 0 for none).
    std::string Commands(TDriverValueWhen When, int Count) const;
    // The printer language the value Language names; plNone without one (or with a name this
    // version does not know, which `drivers set` and the editor refuse).
    TPrinterLanguage Language() const;
    // The bytes of the cash drawer kick (DrawerText); empty when the driver has none.
    std::string DrawerKick() const;
    bool operator==(const TDriverValues&) const = default;

private:
    std::map<std::string, std::string> FValues;
};

}  // namespace linhagrafo
