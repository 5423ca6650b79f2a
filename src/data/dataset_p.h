#pragma once
// Helpers the dataset backends share: date texts (the ISO forms that databases store, and what a person
// types), the field lists of master/detail links and numeric comparison of values.
#include "linhagrafo/config.h"
#include <string>
#include <vector>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/sql_dataset.h"
#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" (also with "T"), or "HH:MM[:SS[.fff]]", as days
// since 30 Dec 1899. False for anything else or for a date or time that does not exist.
LINHAGRAFO_EXPORT bool TryIsoToDateTime(const std::string& Text, TDateTime& Value);

// An ISO form, or a date in the order of the settings' short date format (day, month, year with
// the date separator; two-digit years are 20xx below 50, else 19xx) optionally followed by a blank
// and a time with the time separator.
LINHAGRAFO_EXPORT bool TryTextToDateTime(const std::string& Text, TDateTime& Value, const TFormatSettings& Settings);

// SplitFieldList (the field lists of MasterFields) is in sql_dataset.h, where the tables use it.

// Integers, numbers and booleans compare by value whatever their storage.
inline bool IsNumeric(const TFieldValue& V) {
    return std::holds_alternative<int64_t>(V) || std::holds_alternative<long double>(V) ||
           std::holds_alternative<bool>(V);
}

inline long double NumericOf(const TFieldValue& V) {
    if (auto* i = std::get_if<int64_t>(&V)) return static_cast<long double>(*i);
    if (auto* f = std::get_if<long double>(&V)) return *f;
    if (auto* b = std::get_if<bool>(&V)) return *b ? 1 : 0;
    return 0;
}

}  // namespace linhagrafo
