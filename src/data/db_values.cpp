#include "db_values_p.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "dataset_p.h"
#include "linhagrafo/data/decimal.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/encoding.h"

namespace linhagrafo {

namespace {

// The text storage of V, emptied, keeping the capacity it had from the last record.
std::string& TextOf(TFieldValue& V) {
    if (auto* s = std::get_if<std::string>(&V)) {
        s->clear();
        return *s;
    }
    return V.emplace<std::string>();
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

}  // namespace

// The SQL name of a built-in type, for the kinds shared by every backend; other types read as text.
const char* PgTypeNameOf(unsigned Type) {
    switch (Type) {
        case BoolOid: return "boolean";
        case ByteaOid: return "bytea";
        case CharOid: case NameOid: case TextOid: return "text";
        case Int8Oid: return "bigint";
        case Int2Oid: return "smallint";
        case Int4Oid: case OidOid: return "integer";
        case Float4Oid: return "real";
        case Float8Oid: return "double precision";
        case MoneyOid: return "money";
        case BpcharOid: return "char";
        case VarcharOid: return "varchar";
        case DateOid: return "date";
        case TimeOid: case TimeTzOid: return "time";
        case TimestampOid: case TimestampTzOid: return "timestamp";
        case NumericOid: return "numeric";
        default: return "text";
    }
}

// One column's text from the server as a value of its kind. What does not read as its kind
// ("NaN", "infinity", a date BC) stays text and prints as the server wrote it.
void PgReadValue(std::string_view s, unsigned Type, TFieldType Kind, TFieldValue& V) {
    switch (Type) {
        case Int2Oid: case Int4Oid: case Int8Oid: case OidOid: {
            int64_t n = 0;
            const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
            if (r.ec == std::errc() && r.ptr == s.data() + s.size()) {
                V = n;
                return;
            }
            break;
        }
        case BoolOid:
            V = s == "t";
            return;
        case NumericOid: {
            TDecimal d;
            if (TDecimal::TryParse(s, d)) {
                V = ValueOfDecimal(d, Kind);
                return;
            }
            break;
        }
        case MoneyOid: {
            // lc_monetary is C for the session: "-$1,234.56"; only the sign, digits and point count.
            std::string digits;
            for (char c : s)
                if ((c >= '0' && c <= '9') || c == '.' || c == '-') digits += c;
            TDecimal d;
            if (TDecimal::TryParse(digits, d)) {
                V = ValueOfDecimal(d, Kind);
                return;
            }
            break;
        }
        case Float4Oid: case Float8Oid: {
            char* end = nullptr;
            const std::string z(s);
            const double f = std::strtod(z.c_str(), &end);
            if (end == z.c_str() + z.size()) {
                V = static_cast<long double>(f);
                return;
            }
            break;
        }
        case DateOid: case TimeOid: case TimestampOid: case TimeTzOid: case TimestampTzOid: {
            std::string t(s);
            // A zone offset at the end ("+00", "-03:30") is the session's own: dropped.
            if (Type == TimeTzOid || Type == TimestampTzOid) {
                const size_t off = t.find_last_of("+-");
                if (off != std::string::npos && off >= (Type == TimeTzOid ? 5u : 16u)) t.resize(off);
            }
            TDateTime d = 0;
            if (TryIsoToDateTime(t, d)) {
                V = static_cast<long double>(d);
                return;
            }
            break;
        }
        case ByteaOid:
            // The server's hex form "\x0a1b...".
            if (s.size() >= 2 && s[0] == '\\' && s[1] == 'x') {
                std::string& out = TextOf(V);
                out.reserve((s.size() - 2) / 2);
                for (size_t i = 2; i + 1 < s.size(); i += 2)
                    out += static_cast<char>(HexDigit(s[i]) * 16 + HexDigit(s[i + 1]));
                return;
            }
            break;
        default:
            break;
    }
    AppendUtf8ToCp1252Lossy(TextOf(V), s);
}


void OdbcReadValue(std::string_view Text, TFieldType Kind, TFieldValue& V) {
    // An integer's plain digits, what nearly every value of an integer column is, read straight;
    // anything else (a sign '+', a fraction, a number past 64 bits, no number) as below.
    if (IsIntegerFieldType(Kind)) {
        int64_t n = 0;
        const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), n);
        if (r.ec == std::errc() && r.ptr == Text.data() + Text.size()) {
            V = n;
            return;
        }
    }
    std::string* s = std::get_if<std::string>(&V);
    if (!s) s = &V.emplace<std::string>();
    s->clear();
    if (IsBinaryFieldType(Kind)) {
        s->assign(Text);
        return;
    }
    // A BIT(1) of MariaDB comes as its one byte, 0 or 1, not as a digit.
    if (Kind == ftBoolean && Text.size() == 1 && (Text[0] == '\0' || Text[0] == '\1')) {
        V = Text[0] == '\1';
        return;
    }
    AppendUtf8ToCp1252Lossy(*s, Text);
    // Numbers, dates and booleans come as the driver's text of them: read into their kind
    // (decimals exact through TDecimal).
    if (!IsTextFieldType(Kind)) ConvertToFieldType(V, Kind);
}

}  // namespace linhagrafo
