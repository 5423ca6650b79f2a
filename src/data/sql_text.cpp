#include "sql_text_p.h"

#include <cctype>
#include <cstdio>

#include "dataset_p.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {

namespace {

bool IsNameStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_' || static_cast<unsigned char>(C) >= 0x80; }
bool IsNameChar(char C) { return IsNameStart(C) || std::isdigit(static_cast<unsigned char>(C)); }

// Where the quoted text that starts at I (on the quote Q) ends, just past its closing quote; a
// doubled quote stays inside, and so does an escaped one when Backslash.
size_t SkipQuoted(std::string_view S, size_t I, char Q, bool Backslash) {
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
    size_t j = I + 1;
    if (j < S.size() && IsNameStart(S[j]))
        while (j < S.size() && IsNameChar(S[j])) ++j;
    return j < S.size() && S[j] == '$' ? j + 1 - I : 0;
}

}  // namespace

TPlaceholderSQL RewriteNamedParams(std::string_view S, TPlaceholderStyle Style) {
    TPlaceholderSQL out;
    out.Text.reserve(S.size());
    size_t i = 0;
    while (i < S.size()) {
        const char c = S[i];
        size_t end = i + 1;
        if (c == '\'') {
            const bool escapes = i > 0 && (S[i - 1] == 'E' || S[i - 1] == 'e') && (i < 2 || !IsNameChar(S[i - 2]));
            end = SkipQuoted(S, i, '\'', escapes);
        } else if (c == '"') {
            end = SkipQuoted(S, i, '"', false);
        } else if (c == '-' && i + 1 < S.size() && S[i + 1] == '-') {
            end = S.find('\n', i);
            end = end == std::string_view::npos ? S.size() : end;
        } else if (c == '/' && i + 1 < S.size() && S[i + 1] == '*') {
            int depth = 1;
            for (end = i + 2; end < S.size() && depth > 0; ++end) {
                if (S[end] == '*' && end + 1 < S.size() && S[end + 1] == '/') --depth, ++end;
                else if (S[end] == '/' && end + 1 < S.size() && S[end + 1] == '*') ++depth, ++end;
            }
        } else if (c == '$' && (i == 0 || !IsNameChar(S[i - 1]))) {
            if (const size_t tag = DollarTag(S, i)) {
                const size_t close = S.find(S.substr(i, tag), i + tag);
                end = close == std::string_view::npos ? S.size() : close + tag;
            }
        } else if (c == ':' && i + 1 < S.size() && S[i + 1] == ':') {
            end = i + 2;  // a cast
        } else if (c == ':' && i + 1 < S.size() && IsNameStart(S[i + 1]) && (i == 0 || S[i - 1] != ':')) {
            end = i + 1;
            while (end < S.size() && IsNameChar(S[end])) ++end;
            const std::string name = UpperCase(std::string(S.substr(i + 1, end - i - 1)));
            if (Style == psQuestionMark) {
                out.Names.push_back(name);
                out.Text += '?';
            } else {
                size_t n = 0;
                while (n < out.Names.size() && out.Names[n] != name) ++n;
                if (n == out.Names.size()) out.Names.push_back(name);
                out.Text += '$';
                out.Text += std::to_string(n + 1);
            }
            i = end;
            continue;
        }
        if (c == ';') {
            // Only blanks and comments may follow the last statement.
            const TPlaceholderSQL rest = RewriteNamedParams(S.substr(i + 1), Style);
            std::string_view r = rest.Text;
            size_t k = 0;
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

std::string QuoteIdentifier(std::string_view Name) {
    std::string q = "\"";
    for (char c : Name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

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
        const TField* f = Master->Fields(i);
        const std::string key = UpperCase(f->FieldName());
        if (!Values.count(key)) Values[key] = MasterParamValue(Master, *f);
    }
}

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

void KeyParamValues(const TDataSet* Master, const std::vector<std::string>& Keys,
                    std::map<std::string, TFieldValue>& Values) {
    Values.clear();
    for (size_t i = 0; i < Keys.size(); ++i)
        Values["K" + IntToStr(static_cast<int64_t>(i))] =
            Master ? MasterParamValue(Master, *Master->FieldByName(Keys[i])) : TFieldValue{};
}

std::string StatementError(const std::string& ServerMessage, const std::string& SQL) {
    // One line: a statement's or a message's line breaks and indents become one blank each.
    auto oneLine = [](const std::string& S) {
        std::string out;
        for (char c : S) {
            const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
            if (blank && (out.empty() || out.back() == ' ')) continue;
            out += blank ? ' ' : c;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    };
    return "SQL error: " + oneLine(ServerMessage) + " (statement: " + oneLine(Cp1252ToUtf8(SQL)) + ")";
}

void LinkMasterSource(TComponent* Self, TMasterDataLink& Link, TDataSource* Value) {
    if (Value == Link.DataSource()) return;
    if (Link.DataSource()) Link.DataSource()->RemoveFreeNotification(Self);
    Link.SetDataSource(Value);
    if (Value) Value->FreeNotification(Self);
}

bool FollowsMasterNow(const TDataSet& DS) {
    return DS.Active() && !DS.HasState(csDestroying) && !(DS.Owner() && DS.Owner()->HasState(csDestroying));
}

}  // namespace linhagrafo
