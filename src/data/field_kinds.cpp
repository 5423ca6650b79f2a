#include "linhagrafo/data/field_kinds.h"

#include <cmath>

#include "dataset_p.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {

TFieldType FieldTypeOfDeclaredType(std::string_view Decl, int& Size) {
    const std::string d = UpperCase(std::string(Decl));
    Size = 0;
    const size_t open = d.find('(');
    // Size takes the first number in the parentheses: 40 for VARCHAR(40), 10 for NUMERIC(10,2),
    // and 0 when there is none.
    if (open != std::string::npos) Size = StrToIntDef(d.substr(open + 1, d.find_first_of(",)", open) - open - 1), 0);
    const std::string name = Trim(d.substr(0, open));
    auto has = [&](const char* w) { return name.find(w) != std::string::npos; };
    // The order matters where one word holds another: DATETIME before DATE and TIME, BIGINT and
    // INT8 before INT, INTERVAL (a span, no moment) before INT.
    if (has("MEMO") || has("CLOB")) return ftMemo;
    if (has("DATETIME") || has("TIMESTAMP")) return ftDateTime;
    if (has("DATE")) return ftDate;
    if (has("TIME")) return ftTime;
    if (has("BOOL")) return ftBoolean;
    if (has("INTERVAL")) return ftString;
    // BIGSERIAL has to be asked before SERIAL, just as INT2 below comes before INT, or the wider
    // test would claim it.
    if (has("BIGINT") || has("INT8") || has("BIGSERIAL")) return ftLargeint;
    if (has("SMALLINT") || has("INT2")) return ftSmallint;
    if (has("INT") || has("SERIAL")) return ftInteger;
    if (has("CHAR") || has("TEXT") || has("CLOB")) return ftString;
    if (has("BLOB") || has("BYTEA") || has("BINARY")) return ftBlob;
    if (has("MONEY") || has("CURRENCY")) return ftCurrency;
    if (has("NUMERIC") || has("DECIMAL")) return ftBCD;
    if (has("REAL") || has("FLOA") || has("DOUB")) return ftFloat;
    return ftUnknown;
}

// Judges by storage alone: a date held as a day count comes out as ftFloat, and null as ftUnknown.
TFieldType FieldTypeOfValue(const TFieldValue& V) {
    if (std::holds_alternative<std::string>(V)) return ftString;
    if (std::holds_alternative<int64_t>(V)) return ftLargeint;
    if (std::holds_alternative<long double>(V)) return ftFloat;
    if (std::holds_alternative<bool>(V)) return ftBoolean;
    return ftUnknown;
}

namespace {

bool ParseDecimalText(const std::string& Text, TDecimal& Out) {
    const char sep = FormatSettings().DecimalSeparator;
    // The point is tried first, so with a comma as the local separator "1,5" and "1.5" both give
    // 1.5, and "1.324" is read as a fraction, not as thousands.
    return TDecimal::TryParse(Text, Out, '.') || (sep != '.' && TDecimal::TryParse(Text, Out, sep));
}

}  // namespace

void ConvertToFieldType(TFieldValue& V, TFieldType Type) {
    // Most values a store hands over are in their kind's storage already (an integer column's
    // integers, a date column's days): nothing to do for them, asked first.
    switch (V.index()) {
        case 0: return;
        case 2:
            if (IsIntegerFieldType(Type)) return;
            break;
        case 3:
            if (IsFloatFieldType(Type) || IsDateFieldType(Type)) return;
            break;
        case 4:
            if (Type == ftBoolean) return;
            break;
        default: break;
    }
    if (IsDecimalFieldType(Type)) {
        if (auto* i = std::get_if<int64_t>(&V)) {
            // A long double holds every integer of 64 bits, but a decimal field only 18 digits.
            constexpr int64_t limit = 1000000000000000000;
            if (*i >= limit || *i <= -limit) {
                std::string t;
                AppendIntToStr(t, *i);
                V = std::move(t);
            } else {
                V = static_cast<long double>(*i);
            }
            return;
        }
        if (auto* s = std::get_if<std::string>(&V)) {
            TDecimal d;
            if (ParseDecimalText(*s, d) && d.Digits() <= TDecimal::MaxDigits) V = d.ToExtended();
            return;
        }
    }
    if (IsNumericFieldType(Type)) {
        if (auto* s = std::get_if<std::string>(&V)) {
            TDecimal d;
            if (ParseDecimalText(*s, d)) V = ValueOfDecimal(d, IsIntegerFieldType(Type) ? Type : ftFloat);
        } else if (auto* b = std::get_if<bool>(&V)) {
            V = static_cast<int64_t>(*b ? 1 : 0);
        }
        if (auto* i = std::get_if<int64_t>(&V); i && IsFloatFieldType(Type)) V = static_cast<long double>(*i);
        if (IsIntegerFieldType(Type)) {
            if (auto* f = std::get_if<long double>(&V); f && std::isfinite(*f) && *f == std::floor(*f) &&
                                                        std::fabs(*f) < 9.2e18L)
                V = static_cast<int64_t>(*f);
        }
    } else if (IsDateFieldType(Type)) {
        if (auto* s = std::get_if<std::string>(&V)) {
            TDateTime t = 0;
            if (TryIsoToDateTime(*s, t) || TryTextToDateTime(*s, t, FormatSettings())) V = static_cast<long double>(t);
        } else if (auto* i = std::get_if<int64_t>(&V)) {
            V = static_cast<long double>(*i);
        }
    } else if (Type == ftBoolean) {
        if (auto* s = std::get_if<std::string>(&V)) {
            const std::string t = Trim(*s);
            if (SameText(t, "True") || t == "1") V = true;
            else if (SameText(t, "False") || t == "0") V = false;
        } else if (IsNumeric(V)) {
            V = NumericOf(V) != 0;
        }
    }
}

bool DecimalBeyondKind(const TFieldValue& V) {
    // A float of 19 digits or more before the point (what SQLite makes of a longer number in a
    // NUMERIC column) has lost digits already.
    if (auto* f = std::get_if<long double>(&V)) return std::fabs(*f) >= 1e18L;
    auto* s = std::get_if<std::string>(&V);
    TDecimal d;
    return s && ParseDecimalText(*s, d) && d.Digits() > TDecimal::MaxDigits;
}

bool DecimalOfValue(const TFieldValue& V, TDecimal& Out) {
    if (auto* i = std::get_if<int64_t>(&V)) {
        Out = TDecimal::FromInteger(*i);
        return true;
    }
    if (auto* f = std::get_if<long double>(&V)) {
        if (!std::isfinite(*f)) return false;
        // A decimal read exactly (a NUMERIC of 18 digits) is the nearest long double of its
        // digits; anything else a store handed over is a double, which the long double holds
        // exactly, and means the shortest decimal that reads back as that double.
        if (static_cast<long double>(static_cast<double>(*f)) != *f && TDecimal::TryFromExtended(*f, Out)) return true;
        Out = TDecimal::FromDouble(static_cast<double>(*f));
        return true;
    }
    if (auto* b = std::get_if<bool>(&V)) {
        Out = TDecimal::FromInteger(*b ? 1 : 0);
        return true;
    }
    if (auto* s = std::get_if<std::string>(&V)) return ParseDecimalText(*s, Out);
    return false;
}

TFieldValue ValueOfDecimal(const TDecimal& D, TFieldType Type) {
    if (IsIntegerFieldType(Type) && D.IsInt64()) return D.ToInt64();
    if (IsDecimalFieldType(Type) && D.Digits() > TDecimal::MaxDigits) return D.ToString();
    return D.ToExtended();
}

}  // namespace linhagrafo
