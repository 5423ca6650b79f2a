#pragma once
// Helpers the datasets share: date texts (the ISO forms that databases store, and what a person
// types) and the field lists of master/detail links.
#include <string>
#include <vector>

#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" (also with "T"), or "HH:MM[:SS[.fff]]", as days
// since 30 Dec 1899. False for anything else or for a date or time that does not exist.
bool TryIsoToDateTime(const std::string& Text, TDateTime& Value);

// An ISO form, or a date in the order of the settings' short date format (day, month, year with
// the date separator; two-digit years are 20xx below 50, else 19xx) optionally followed by a blank
// and a time with the time separator.
bool TryTextToDateTime(const std::string& Text, TDateTime& Value, const TFormatSettings& Settings);

// The names of a field list such as "CustId;Year" (MasterFields), blanks trimmed, empty names
// dropped.
std::vector<std::string> SplitFieldList(const std::string& List);

}  // namespace linhagrafo
