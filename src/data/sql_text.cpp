/*
 * Turns SQL with :name parameters into the placeholder text a database backend takes, and works
 * out the values to bind. RewriteNamedParams scans the statement, and StatementParamNames reuses
 * that scan to list the names. Values come from a master data set's current record, either by
 * field name or by numbered key, or from text that SetFormParam converts by declared type and
 * stores in the queries of a form. Rewritten names and master field keys are in upper case, so the
 * two meet whatever case the SQL used.
 */
#include "sql_text_p.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "dataset_p.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

namespace {

// Bytes from 0x80 up count as letters, so an accented name stays in one piece. The cast matters
// because isalpha is undefined for a negative char.
bool IsNameStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_' || static_cast<unsigned char>(C) >= 0x80; }
bool IsNameChar(char C) { return IsNameStart(C) || std::isdigit(static_cast<unsigned char>(C)); }

// Where the quoted text that starts at I (on the quote Q) ends, just past its closing quote; a
// doubled quote stays inside, and so does an escaped one when Backslash.
size_t SkipQuoted(std::string_view S, size_t I, char Q, bool Backslash) {
    // In 'it''s' the doubled quote at 3 and 4 is stepped over and the result is 7. Text that never
    // closes runs to the end of S.
    for (++I; I < S.size(); ++I) {
        if (Backslash && S[I] == '\\') {
            ++I;
        } else if (S[I] == Q) {
            if (I + 1 < S.size() && S[I + 1] == Q) ++I;
            else return I + 1;
        }
    }
    return S.size();
}

// A dollar quote "$tag$" (tag empty or a name) starting at I: its length, or 0 when there is none.
size_t DollarTag(std::string_view S, size_t I) {
    // "$$" gives 2 and "$fn$" gives 4. A tag cannot start with a digit, so "$1" gives 0 and is not
    // taken for a quote.
    size_t j = I + 1;
    if (j < S.size() && IsNameStart(S[j]))
        while (j < S.size() && IsNameChar(S[j])) ++j;
    return j < S.size() && S[j] == '$' ? j + 1 - I : 0;
}

}  // namespace

// Copies S piece by piece and replaces only names that stand outside quotes and comments. "a = :x
// OR b = :X" becomes "a = $1 OR b = $1" with Names {X}, or "a = ? OR b = ?" with Names {X, X}.
TPlaceholderSQL RewriteNamedParams(std::string_view S, TPlaceholderStyle Style) {
    TPlaceholderSQL out;
    out.Text.reserve(S.size());
    size_t i = 0;
    while (i < S.size()) {
        const char c = S[i];
        // End of the current piece, one character unless a branch below finds a longer one. The
        // tail of the loop copies the piece unchanged and moves past it.
        size_t end = i + 1;
        if (c == '\'') {
            // Backslash escapes count only after a lone E or e, as in E'a\'b'. When a name
            // character stands before the E, the letter is just the end of a longer word.
            const bool escapes = i > 0 && (S[i - 1] == 'E' || S[i - 1] == 'e') && (i < 2 || !IsNameChar(S[i - 2]));
            end = SkipQuoted(S, i, '\'', escapes);
        } else if (c == '"') {
            end = SkipQuoted(S, i, '"', false);
        } else if (c == '-' && i + 1 < S.size() && S[i + 1] == '-') {
            // The line break is left for the next pass, which copies it like any other character.
            end = S.find('\n', i);
            end = end == std::string_view::npos ? S.size() : end;
        } else if (c == '/' && i + 1 < S.size() && S[i + 1] == '*') {
            int depth = 1;
            for (end = i + 2; end < S.size() && depth > 0; ++end) {
                if (S[end] == '*' && end + 1 < S.size() && S[end + 1] == '/') --depth, ++end;
                else if (S[end] == '/' && end + 1 < S.size() && S[end + 1] == '*') ++depth, ++end;
            }
        } else if (c == '$' && (i == 0 || !IsNameChar(S[i - 1]))) {
            // The search for the closing tag starts behind the opening one, which would otherwise
            // match itself. Without a tag only the '$' is copied.
            if (const size_t tag = DollarTag(S, i)) {
                const size_t close = S.find(S.substr(i, tag), i + tag);
                end = close == std::string_view::npos ? S.size() : close + tag;
            }
        } else if (c == ':' && i + 1 < S.size() && S[i + 1] == ':') {
            // Both colons go at once, otherwise the type in x::text would be read as a parameter.
            end = i + 2;  // a cast
        } else if (c == ':' && i + 1 < S.size() && IsNameStart(S[i + 1]) && (i == 0 || S[i - 1] != ':')) {
            end = i + 1;
            while (end < S.size() && IsNameChar(S[end])) ++end;
            const std::string name = UpperCase(std::string(S.substr(i + 1, end - i - 1)));
            // A question mark carries no number, so a name is listed again for each place it is
            // bound.
            if (Style == psQuestionMark) {
                out.Names.push_back(name);
                out.Text += '?';
            } else {
                // A numbered placeholder can be used repeatedly, so a known name gets its earlier
                // number back. Numbers start at 1, one above the index in Names.
                size_t n = 0;
                while (n < out.Names.size() && out.Names[n] != name) ++n;
                if (n == out.Names.size()) out.Names.push_back(name);
                out.Text += '$';
                out.Text += std::to_string(n + 1);
            }
            // Skips the copying at the end of the loop, which would put the :name itself behind
            // its placeholder.
            i = end;
            continue;
        }
        // "SELECT 1; -- done" leaves Several as it was, while "SELECT 1; SELECT 2" sets it. Only
        // the text of the inner result is looked at; its names are dropped, because the outer loop
        // goes on to read the same part itself.
        if (c == ';') {
            // Only blanks and comments may follow the last statement.
            const TPlaceholderSQL rest = RewriteNamedParams(S.substr(i + 1), Style);
            std::string_view r = rest.Text;
            size_t k = 0;
            // Turns a failed search into the end of the text, so a last comment without a line
            // break counts as fully skipped.
            auto past = [&](size_t Found, size_t Length) { return Found == std::string_view::npos ? r.size() : Found + Length; };
            while (k < r.size()) {
                if (std::isspace(static_cast<unsigned char>(r[k]))) ++k;
                else if (r.substr(k, 2) == "--") k = past(r.find('\n', k), 0);
                else if (r.substr(k, 2) == "/*") k = past(r.find("*/", k), 2);
                else break;
            }
            out.Several = out.Several || k < r.size();
        }
        out.Text.append(S.substr(i, end - i));
        i = end;
    }
    return out;
}

// A quote inside the name is doubled, so a"b becomes "a""b"; left single, it would end the
// identifier early.
std::string QuoteIdentifier(std::string_view Name) {
    std::string q = "\"";
    for (char c : Name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// A date gives 2026-01-31, a time 10:20:30, and any other type both with a blank between.
// Milliseconds are decoded but not written.
std::string IsoOfDateTime(double Days, TFieldType Type) {
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDate(Days, y, m, d);
    DecodeTime(Days, h, n, s, ms);
    char buf[40];
    if (Type == ftDate) std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    else if (Type == ftTime) std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, n, s);
    else std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
    return buf;
}

// Strings are converted from code page 1252 to UTF-8, and whatever is neither string nor bool must
// pass DecimalOfValue. On false, Out is left untouched.
bool ParamTextOf(const TFieldValue& V, std::string& Out) {
    if (auto* s = std::get_if<std::string>(&V)) {
        Out = Cp1252ToUtf8(*s);
        return true;
    }
    if (auto* b = std::get_if<bool>(&V)) {
        Out = *b ? "true" : "false";
        return true;
    }
    TDecimal d;
    if (!DecimalOfValue(V, d)) return false;
    Out = d.Normalized().ToString();
    return true;
}

// Master must not be null; both callers check this first. Date and time values held as a number of
// days become ISO text, and everything else passes through as stored.
TFieldValue MasterParamValue(const TDataSet* Master, const TField& Field) {
    if (!Master->Active() || Master->IsEmpty()) return {};
    TFieldValue v = Field.Value();
    if (IsDateFieldType(Field.DataType()) && std::holds_alternative<long double>(v))
        v = IsoOfDateTime(static_cast<double>(std::get<long double>(v)), Field.DataType());
    return v;
}

void AddMasterParamValues(const TDataSet* Master, std::map<std::string, TFieldValue>& Values) {
    if (!Master) return;
    // A closed or empty master has no current record: its fields bind as null, so the detail
    // shows no record instead of an error.
    for (int i = 0; i < Master->FieldCount(); ++i) {
        // A name already in Values wins, so values the caller put there take precedence over the
        // master's. Of two fields whose names differ only in case, the first counts.
        const TField* f = Master->Fields(i);
        const std::string key = UpperCase(f->FieldName());
        if (!Values.count(key)) Values[key] = MasterParamValue(Master, *f);
    }
}

// Keys {id, no} with the quote '"' end the statement in WHERE "id" = :K0 AND "no" = :K1.
// Parameters are numbered rather than named after the fields, since a field name may hold
// characters that a :name cannot. QuotedTable is inserted as given, so it must come already
// quoted; without keys the whole table is selected.
std::string KeyedSelectSQL(const std::string& QuotedTable, const std::vector<std::string>& Keys, char Quote) {
    std::string sql = "SELECT * FROM " + QuotedTable;
    for (size_t i = 0; i < Keys.size(); ++i) {
        std::string key;
        if (Quote == '"') {
            key = QuoteIdentifier(Keys[i]);
        } else {
            key += Quote;
            for (char c : Keys[i]) (c == Quote ? key.append(2, Quote) : key.append(1, c));
            key += Quote;
        }
        sql += (i == 0 ? " WHERE " : " AND ") + key + " = :K" + IntToStr(static_cast<int64_t>(i));
    }
    return sql;
}

// Fills K0, K1 and so on for KeyedSelectSQL, so both need the same Keys in the same order. Without
// a master each key gets an empty value, and an SQL comparison with null matches no row.
void KeyParamValues(const TDataSet* Master, const std::vector<std::string>& Keys,
                    std::map<std::string, TFieldValue>& Values) {
    Values.clear();
    for (size_t i = 0; i < Keys.size(); ++i)
        Values["K" + IntToStr(static_cast<int64_t>(i))] =
            Master ? MasterParamValue(Master, *Master->FieldByName(Keys[i])) : TFieldValue{};
}

// The statement is converted from code page 1252 to UTF-8, while the server's message goes in
// without conversion.
std::string StatementError(const std::string& ServerMessage, const std::string& SQL) {
    // One line: a statement's or a message's line breaks and indents become one blank each.
    auto oneLine = [](const std::string& S) {
        std::string out;
        for (char c : S) {
            const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
            // Drops leading blanks and all but the first of a run, so "a\n  b" becomes "a b".
            if (blank && (out.empty() || out.back() == ' ')) continue;
            out += blank ? ' ' : c;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    };
    return "SQL error: " + oneLine(ServerMessage) + " (statement: " + oneLine(Cp1252ToUtf8(SQL)) + ")";
}

// The free notification lets Self hear when the source is destroyed and drop its link, as
// TSQLDataSet::Notification does. The old source must be released before the link is changed,
// because afterwards Link no longer knows it.
void LinkMasterSource(TComponent* Self, TMasterDataLink& Link, TDataSource* Value) {
    if (Value == Link.DataSource()) return;
    if (Link.DataSource()) Link.DataSource()->RemoveFreeNotification(Self);
    Link.SetDataSource(Value);
    if (Value) Value->FreeNotification(Self);
}

// Keeps a master's move from running a statement again while the data set, or the owner that holds
// it, is being destroyed.
bool FollowsMasterNow(const TDataSet& DS) {
    return DS.Active() && !DS.HasState(csDestroying) && !(DS.Owner() && DS.Owner()->HasState(csDestroying));
}

}  // namespace linhagrafo

namespace linhagrafo {

// Names come back in upper case in order of first appearance: ":b, :a, :B" gives B, A.
std::vector<std::string> StatementParamNames(std::string_view SQL) {
    // The backends' own reading of the statement, so a name is a parameter here exactly when a
    // backend binds it.
    const TPlaceholderSQL p = RewriteNamedParams(SQL, psDollarNumbered);
    std::vector<std::string> names;
    for (const std::string& n : p.Names)
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    return names;
}

LG_DEFINE_CLASS(TQueryParam, TCollectionItem, [](auto& c) {
    using T = TQueryParam;
    c.template Enumeration<TFieldType>("DataType", FieldTypeInfo(), &T::DataType, &T::SetDataType).Default(ftString);
    c.String("Name", &T::Name, &T::SetName).DefaultText("");
})

namespace {

// Empty text is refused, so a lone "-" is no number and a date with an empty part is no date.
bool AllDigits(std::string_view S) {
    if (S.empty()) return false;
    for (char c : S)
        if (c < '0' || c > '9') return false;
    return true;
}

// A date in the locale's short form: its day, month and year in the order of ShortDateFormat,
// separated by DateSeparator; a year of two digits is not taken (which century is a guess).
std::optional<TDateTime> LocaleShortDate(const std::string& Text) {
    const TFormatSettings& f = FormatSettings();
    // Keeps the first appearance of each letter, so dd/mm/yyyy gives "dmy". A format that lacks
    // one of the three is not used.
    std::string order;
    for (char c : f.ShortDateFormat) {
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
    }
    if (order.size() != 3) return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t sep = Text.find(f.DateSeparator, start);
        parts.push_back(Text.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    if (parts.size() != 3) return std::nullopt;
    int d = 0, m = 0, y = 0;
    for (size_t i = 0; i < 3; ++i) {
        const std::string& part = parts[i];
        // At most four digits also keeps stoi within the range of int.
        if (!AllDigits(part) || part.size() > 4) return std::nullopt;
        const int v = std::stoi(part);
        if (order[i] == 'd' && part.size() <= 2) d = v;
        else if (order[i] == 'm' && part.size() <= 2) m = v;
        else if (order[i] == 'y' && part.size() == 4) y = v;
        else return std::nullopt;
    }
    // A date that does not exist, such as 31 February, ends as "not a date", so the caller can
    // report it in its own words.
    try {
        return EncodeDate(y, m, d);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

}  // namespace

// Gives an integer, a floating-point number, a bool or ISO date text according to Type; for the
// remaining types the text stays as it is. Text that does not fit throws EConvertError naming the
// parameter, the text and what was expected.
TFieldValue ParamValueOfText(const std::string& Name, TFieldType Type, const std::string& Text) {
    auto bad = [&](const std::string& Expected) {
        return EConvertError(TrFormat("parameter %1: '%2' is not %3", {Name, Cp1252ToUtf8(Text), Expected}));
    };
    if (IsIntegerFieldType(Type)) {
        std::string_view t = Text;
        const bool negative = !t.empty() && t[0] == '-';
        if (negative) t.remove_prefix(1);
        // Any number of 18 digits fits into int64_t, so neither stoll nor the change of sign can
        // overflow. A leading "+" is refused.
        if (!AllDigits(t) || t.size() > 18) throw bad(Tr("a whole number"));
        const int64_t v = std::stoll(std::string(t));
        return negative ? -v : v;
    }
    if (IsFloatFieldType(Type)) {
        // '.' or the locale's separator, never a thousands separator: 1.234 is one and a bit.
        const char dec = FormatSettings().DecimalSeparator;
        TDecimal d;
        // The point is tried first. Where the locale uses a comma, "1,5" is then accepted by the
        // second attempt.
        if (!TDecimal::TryParse(Text, d, '.') && !(dec != '.' && TDecimal::TryParse(Text, d, dec)))
            throw bad(Tr("a number"));
        return d.ToExtended();
    }
    if (Type == ftBoolean) {
        const std::string t = LowerCase(Text);
        if (t == "true" || t == "1") return true;
        if (t == "false" || t == "0") return false;
        throw bad(Tr("true or false"));
    }
    if (Type == ftTime) {
        const std::optional<TDateTime> moment = ParseIsoTime(Text);
        if (!moment) throw bad(Tr("a time of day (10:20:30)"));
        return IsoOfDateTime(*moment, Type);
    }
    if (IsDateFieldType(Type)) {
        std::optional<TDateTime> moment = ParseIsoDateTime(Text);
        // The ISO form has precedence; the locale's order is consulted only when that fails.
        if (!moment) moment = LocaleShortDate(Text);
        if (!moment)
            throw bad(TrFormat("a date (2026-01-31, or %1 as the locale writes it)",
                               {FormatDateTime(FormatSettings().ShortDateFormat, EncodeDate(2026, 1, 31))}));
        // The same ISO text that MasterParamValue makes, so a date binds alike whether it was
        // typed or came from a master.
        return IsoOfDateTime(*moment, Type);
    }
    return Text;
}

namespace {
// The form itself comes first, as it may be a query too. The const_cast lets the reading
// FormParams and the writing SetFormParam share this list.
std::vector<TComponent*> ComponentsOf(const TComponent& Form) {
    std::vector<TComponent*> all{const_cast<TComponent*>(&Form)};
    for (TComponent* c : Form.ComponentList()) all.push_back(c);
    return all;
}
}  // namespace

// Parameters of one name are merged into one entry that lists each query using it; type and value
// come from the first of them. HasValue holds only if all of these queries have a value: with :X
// set in one and unset in another it is false.
std::vector<TFormParam> FormParams(const TComponent& Form) {
    std::vector<TFormParam> params;
    for (TComponent* c : ComponentsOf(Form)) {
        auto* q = dynamic_cast<TQueryParamsAccess*>(c);
        auto* d = dynamic_cast<TDataSet*>(c);
        if (!q || !d) continue;
        for (const std::string& n : q->FreeParamNames()) {
            auto it = std::find_if(params.begin(), params.end(), [&n](const TFormParam& p) { return p.Name == n; });
            TFieldValue v;
            const bool has = q->GetParamValue(n, v);
            if (it == params.end()) {
                params.push_back({n, q->DeclaredParamType(n), {d}, has, has ? v : TFieldValue{}});
            } else {
                it->Queries.push_back(d);
                if (has && !it->HasValue && it->Queries.size() == 1) it->Value = v;
                it->HasValue = it->HasValue && has;
            }
        }
    }
    return params;
}

// Every query with the parameter gets the value, converted by the type that this query declares,
// so one text may be stored as a number in one and as a string in another.
void SetFormParam(TComponent& Form, const std::string& Name, const std::string& Text) {
    bool found = false;
    for (TComponent* c : ComponentsOf(Form)) {
        auto* q = dynamic_cast<TQueryParamsAccess*>(c);
        auto* d = dynamic_cast<TDataSet*>(c);
        if (!q || !d) continue;
        const std::vector<std::string> names = q->ParamNames();
        if (std::find(names.begin(), names.end(), UpperCase(Name)) == names.end()) continue;
        q->SetParamValue(Name, ParamValueOfText(Name, q->DeclaredParamType(Name), Text));
        found = true;
    }
    // The message lists the names FormParams finds, so a mistyped name can be corrected from it.
    if (!found) {
        std::vector<std::string> known;
        for (const TFormParam& p : FormParams(Form)) known.push_back(p.Name);
        std::string list;
        for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
        throw EDatabaseError(TrFormat("no query of %1 has a parameter :%2 (its parameters: %3)",
                                      {Form.Name(), Name, list.empty() ? std::string(Tr("none")) : list}));
    }
}

// A data set without parameter access has nothing missing and gives an empty list. The value read
// into v is not used, only whether there is one.
std::vector<std::string> MissingParams(const TDataSet& Query) {
    std::vector<std::string> missing;
    const auto* q = dynamic_cast<const TQueryParamsAccess*>(&Query);
    if (!q) return missing;
    TFieldValue v;
    for (const std::string& n : q->FreeParamNames())
        if (!q->GetParamValue(n, v)) missing.push_back(n);
    return missing;
}

}  // namespace linhagrafo
