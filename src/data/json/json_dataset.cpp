// The JSON dataset. The document is walked element by element (TJSONArrayReader cuts the array
// apart, holding one element), and each element is parsed by simdjson's on-demand parser, which
// validates it (UTF-8 included) and hands numbers over as their text, read here exactly.
#include <simdjson.h>

#include <map>

#include "../dataset_p.h"
#include "../file_reader_p.h"
#include "linhagrafo/data/decimal.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/data/fields.h"
#include "linhagrafo/data/file_dataset.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

namespace od = simdjson::ondemand;

LG_DEFINE_CLASS(TJSONDataSet, TFileDataSet, [](TClassBuilder<TJSONDataSet>& b) {
    b.Reference<TDataSource>("MasterSource", &TJSONDataSet::MasterSource, &TJSONDataSet::SetMasterSource);
    b.String("MasterMember", &TJSONDataSet::MasterMember, &TJSONDataSet::SetMasterMember).DefaultText("");
})

struct TJSONDataSet::TState {
    TFileInput In;
    TJSONArrayReader Reader{In};
    od::parser Parser;
    std::string_view Element;  // the input's bytes of the record last passed
    int64_t Record = 0;  // records read before the next one
    std::vector<std::string> Names;  // the fields' names in UTF-8, as members name them
    std::vector<char> Plain;         // whether a name has no quote or backslash (matched as written)
    std::vector<TFieldType> Kinds;
    std::vector<char> Seen;          // the fields a record's members gave
    std::string Text;                // a string member's text, before it is read as its kind
    std::string Where;  // the source named in errors
};

namespace {

static_assert(TFileInput::Padding >= simdjson::SIMDJSON_PADDING);

// The element's text, padded for the parser.
simdjson::padded_string_view Padded(std::string& S) {
    if (S.capacity() < S.size() + simdjson::SIMDJSON_PADDING) S.reserve(S.size() + simdjson::SIMDJSON_PADDING);
    return simdjson::padded_string_view(S.data(), S.size(), S.capacity());
}

// An element as the reader cut it, parsed where it lies: the input's bytes after it are its padding.
simdjson::padded_string_view Padded(std::string_view S) {
    return simdjson::padded_string_view(S.data(), S.size(), S.size() + TFileInput::Padding);
}

// The field a member names: the one at Hint first (members usually come in the fields' order),
// then any of the same bytes, then any that differs only in the case of ASCII letters; npos for none.
// Names are short: compared here byte by byte, without a call per name.
inline bool SameBytes(const std::string& A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < B.size(); ++i)
        if (A[i] != B[i]) return false;
    return true;
}

// The field whose name (one of Plain's, free of quotes and backslashes) the member's raw name at
// Raw (after its opening quote) is, byte for byte up to the closing quote; npos for none.
size_t RawFieldOfMember(const std::vector<std::string>& Names, const std::vector<char>& Plain, const char* Raw, size_t Hint) {
    auto is = [&](size_t I) {
        const std::string& n = Names[I];
        if (!Plain[I]) return false;
        for (size_t k = 0; k < n.size(); ++k)
            if (Raw[k] != n[k]) return false;
        return Raw[n.size()] == '"';
    };
    if (Hint < Names.size() && is(Hint)) return Hint;
    for (size_t i = 0; i < Names.size(); ++i)
        if (is(i)) return i;
    return std::string::npos;
}

size_t FieldOfMember(const std::vector<std::string>& Names, std::string_view Key, size_t Hint) {
    if (Hint < Names.size() && SameBytes(Names[Hint], Key)) return Hint;
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameBytes(Names[i], Key)) return i;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (size_t i = 0; i < Names.size(); ++i) {
        const std::string& n = Names[i];
        if (n.size() != Key.size()) continue;
        size_t k = 0;
        while (k < n.size() && lower(n[k]) == lower(Key[k])) ++k;
        if (k == n.size()) return i;
    }
    return std::string::npos;
}

// S (UTF-8) into Out as Windows-1252, over the storage of the text Out holds when it holds one.
void SetUtf8Text(TFieldValue& Out, std::string_view S) {
    std::string* t = std::get_if<std::string>(&Out);
    if (!t) t = &Out.emplace<std::string>();
    t->clear();
    AppendUtf8ToCp1252Lossy(*t, S);
}

// Whether V is a value a field would hold: not an object or an array of objects (or an empty
// one), which are details, nor null.
bool IsFieldValue(od::value& V) {
    const od::json_type type = V.type();
    if (type == od::json_type::object || type == od::json_type::null) return false;  // null: nothing to lose
    if (type != od::json_type::array) return true;
    for (auto e : V.get_array()) return e.type() != od::json_type::object;
    return false;
}

bool IsWholeNumberToken(std::string_view T) {
    for (char c : T)
        if (c == '.' || c == 'e' || c == 'E') return false;
    return true;
}

}  // namespace

TJSONDataSet::TJSONDataSet(TComponent* AOwner) : TFileDataSet(AOwner), FMasterLink(std::make_unique<TMasterDataLink>()) {
    FMasterLink->OnMasterChange = [this]() { MasterChanged(); };
}

TJSONDataSet::~TJSONDataSet() {
    Destroying();
    Close();
    FMasterLink->SetDataSource(nullptr);
}

TDataSource* TJSONDataSet::MasterSource() const { return FMasterLink->DataSource(); }

void TJSONDataSet::SetMasterSource(TDataSource* Value) { LinkMasterSource(this, *FMasterLink, Value); }

void TJSONDataSet::SetMasterMember(const std::string& Value) {
    if (Value == FMasterMember) return;
    Close();
    FMasterMember = Value;
}

void TJSONDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TFileDataSet::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMasterLink->DataSource()) FMasterLink->SetDataSource(nullptr);
}

std::string TJSONDataSet::CurrentRecordJSON() const {
    if (!Active() || RecNo() < 1) return std::string();
    const std::string* raw = RawOf(RecNo() - 1);
    return raw ? *raw : std::string();
}

void TJSONDataSet::OpenDetailSource() {
    auto* master = dynamic_cast<TJSONDataSet*>(FMasterLink->DataSet());
    if (!master) DatabaseError(Tr("MasterSource is no JSON dataset's data source"));
    if (FMasterMember.empty()) DatabaseError(Tr("No MasterMember"));
    std::string text = master->CurrentRecordJSON();
    std::string array = "[]";
    FState->Where = TrFormat("%1, member '%2' of record %3",
                             {master->FState ? master->FState->Where : master->SourceName(), FMasterMember,
                              std::to_string(master->RecNo())});
    if (!text.empty()) {
        try {
            od::document doc = FState->Parser.iterate(Padded(text));
            od::object obj = doc.get_object();
            const std::string member = Cp1252ToUtf8(FMasterMember);
            od::value v;
            if (obj.find_field_unordered(member).get(v) == simdjson::SUCCESS) {
                if (v.is_null()) {
                    // no records
                } else if (v.type() == od::json_type::array) {
                    array = std::string(v.get_array().value().raw_json().value());
                } else {
                    DatabaseError(TrFormat("%1: not an array of objects", {FState->Where}));
                }
            }
        } catch (const simdjson::simdjson_error& e) {
            DatabaseError(TrFormat("%1: %2", {FState->Where, e.what()}));
        }
    }
    FState->In.OpenBytes(std::move(array));
    FState->Record = 0;
    try {
        FState->Reader.Begin();
    } catch (const EFileFormatError& e) {
        DatabaseError(TrFormat("%1: %2", {FState->Where, e.what()}));
    }
}

void TJSONDataSet::MasterChanged() {
    if (!Active()) return;
    CheckActive();
    OpenDetailSource();
    ResetCursor();
    ResyncAfterChange();
}

void TJSONDataSet::OpenSource() {
    FState = std::make_unique<TState>();
    try {
        if (FMasterLink->DataSource()) {
            OpenDetailSource();
        } else {
            OpenInput(FState->In);
            FState->Where = SourceName();
            try {
                FState->Reader.Begin();
            } catch (const EFileFormatError& e) {
                DatabaseError(TrFormat("%1: %2 (byte %3)", {FState->Where, e.what(), std::to_string(e.Offset())}));
            }
        }
        // The fields: the members of the first record (the kinds of their values), then the
        // persistent fields that name others; a persistent field gives its kind to its member.
        std::vector<std::pair<std::string, TFieldType>> defs;
        const TMark start = Mark();
        std::string_view first;
        bool any = false;
        try {
            any = FState->Reader.Next(first);
        } catch (const EFileFormatError& e) {
            DatabaseError(TrFormat("%1: %2 (byte %3)", {FState->Where, e.what(), std::to_string(e.Offset())}));
        }
        if (any) {
            try {
                od::document doc = FState->Parser.iterate(Padded(first));
                od::object obj;
                if (doc.get_object().get(obj) != simdjson::SUCCESS)
                    DatabaseError(TrFormat("%1: record 1 (byte %2): the document is not an array of objects",
                                           {FState->Where, std::to_string(FState->Reader.ElementOffset())}));
                for (auto member : obj) {
                    const std::string name = Utf8ToCp1252Lossy(std::string_view(member.unescaped_key().value()));
                    od::value v = member.value();
                    TFieldType kind = ftString;
                    switch (v.type()) {
                        case od::json_type::number: {
                            const std::string_view t = v.raw_json_token();
                            int64_t n = 0;
                            kind = IsWholeNumberToken(t) && v.get_int64().get(n) == simdjson::SUCCESS ? ftLargeint : ftBCD;
                            break;
                        }
                        case od::json_type::boolean: kind = ftBoolean; break;
                        case od::json_type::array: {
                            // An array of objects (or an empty one) is a detail's records, no field.
                            od::array a = v.get_array();
                            bool objects = true;
                            for (auto e : a) {
                                objects = e.type() == od::json_type::object;
                                break;
                            }
                            if (objects) continue;
                            break;
                        }
                        case od::json_type::object: continue;
                        default: break;
                    }
                    bool seen = false;
                    for (const auto& d : defs) seen = seen || SameText(d.first, name);
                    if (!seen) defs.emplace_back(name, kind);
                }
            } catch (const simdjson::simdjson_error& e) {
                DatabaseError(TrFormat("%1: record 1 (byte %2): %3",
                                       {FState->Where, std::to_string(FState->Reader.ElementOffset()), e.what()}));
            }
        }
        for (const TFieldComponent* c : FieldComponents()) {
            bool seen = false;
            for (auto& d : defs)
                if (SameText(d.first, c->FieldName())) {
                    d.second = c->FieldKind();
                    seen = true;
                }
            if (!seen) defs.emplace_back(c->FieldName(), c->FieldKind());
        }
        FState->Kinds.clear();
        FState->Names.clear();
        FState->Plain.clear();
        for (const auto& [name, kind] : defs) {
            DefineField(name, kind);
            FState->Kinds.push_back(kind);
            FState->Names.push_back(Cp1252ToUtf8(name));
            FState->Plain.push_back(FState->Names.back().find_first_of("\"\\") == std::string::npos);
        }
        Rewind(start);
    } catch (...) {
        FState.reset();
        throw;
    }
}

void TJSONDataSet::CloseSource() { FState.reset(); }

TFileDataSet::TMark TJSONDataSet::Mark() const { return {FState->Reader.Offset(), FState->Record}; }

void TJSONDataSet::Rewind(const TMark& M) {
    FState->Reader.SeekTo(M.Offset, M.Line == 0);
    FState->Record = M.Line;
}

bool TJSONDataSet::SkipRecord() {
    TState& st = *FState;
    try {
        if (!st.Reader.Next(st.Element)) return false;
    } catch (const EFileFormatError& e) {
        DatabaseError(TrFormat("%1: after record %2 (byte %3): %4",
                               {st.Where, std::to_string(st.Record), std::to_string(e.Offset()), e.what()}));
    }
    ++st.Record;
    return true;
}

bool TJSONDataSet::ReadRecord(std::vector<TFieldValue>& Values, std::string& Raw) {
    TState& st = *FState;
    if (!SkipRecord()) return false;
    // Said only in an error: made then.
    auto where = [&] {
        return TrFormat("%1: record %2 (byte %3)", {st.Where, std::to_string(st.Record), std::to_string(st.Reader.ElementOffset())});
    };
    size_t current = std::string::npos;  // the field whose member is being read, for the parser's errors
    st.Seen.assign(st.Kinds.size(), 0);
    try {
        od::document doc = st.Parser.iterate(Padded(st.Element));
        od::object obj;
        if (doc.get_object().get(obj) != simdjson::SUCCESS)
            DatabaseError(TrFormat("%1: the document is not an array of objects", {where()}));
        size_t hint = 0;
        for (auto member : obj) {
            current = std::string::npos;
            // The member's name as written first: a field's name without a quote or a backslash
            // matches it byte for byte up to its closing quote; any other is unescaped.
            size_t field = RawFieldOfMember(st.Names, st.Plain, member.key().raw(), hint);
            std::string_view key;
            if (field == std::string::npos) {
                key = member.unescaped_key().value();
                field = FieldOfMember(st.Names, key, hint);
            }
            od::value v = member.value();
            if (field == std::string::npos) {
                // A nested object or a detail's records are no field, in any record. A value the
                // fields have no place for (its member not in the first record, no persistent
                // field naming it) would be lost: it is an error that says what takes it.
                if (!IsFieldValue(v)) continue;
                DatabaseError(TrFormat("%1: member '%2' is no field: the fields are the members of the first record "
                                       "and the persistent fields; a persistent field of that name takes it",
                                       {where(), Utf8ToCp1252Lossy(key)}));
            }
            hint = field + 1;
            st.Seen[field] = 1;
            const TFieldType kind = st.Kinds[field];
            TFieldValue& out = Values[field];
            const od::json_type type = v.type();
            auto name = [&] { return Fields(static_cast<int>(field))->FieldName(); };
            current = field;
            auto wrong = [&](const char* What) {
                DatabaseError(TrFormat("%1, field '%2': %3 where %4 is expected", {where(), name(), Tr(What), KindWord(kind)}));
            };
            switch (type) {
                case od::json_type::null:
                    out = std::monostate{};
                    break;
                case od::json_type::boolean:
                    if (kind == ftBoolean) out = v.get_bool().value();
                    else if (IsTextFieldType(kind)) out = std::string(v.get_bool().value() ? "True" : "False");
                    else wrong(TrMark("a boolean"));
                    break;
                case od::json_type::number: {
                    // The kinds most files hold read by the parser itself (exact for integers,
                    // the nearest double for a float field); the others, and any number the
                    // parser's forms do not take, from the number's text.
                    if (kind == ftFloat) {
                        double d = 0;
                        if (v.get_double().get(d) == simdjson::SUCCESS) {
                            out = static_cast<long double>(d);
                            break;
                        }
                    } else if (IsIntegerFieldType(kind) && IsWholeNumberToken(v.raw_json_token())) {
                        int64_t i = 0;
                        if (v.get_int64().get(i) == simdjson::SUCCESS) {
                            out = i;
                            break;
                        }
                    }
                    const std::string_view raw = v.raw_json_token();
                    size_t n = raw.size();
                    while (n > 0 && (raw[n - 1] == ' ' || raw[n - 1] == '\n' || raw[n - 1] == '\r' || raw[n - 1] == '\t')) --n;
                    const std::string_view token = raw.substr(0, n);
                    if (kind == ftBoolean && (token == "0" || token == "1")) {
                        out = token == "1";
                    } else if (IsIntegerFieldType(kind) || IsFloatFieldType(kind) || IsTextFieldType(kind)) {
                        static const TTextConventions c;
                        if (!ValueOfText(token, kind, c, out)) {
                            if (IsDecimalFieldType(kind))
                                DatabaseError(TrFormat("%1, field '%2': %3 has more digits than a decimal field holds (%4)",
                                                       {where(), name(), std::string(token), std::to_string(TDecimal::MaxDigits)}));
                            wrong(IsIntegerFieldType(kind) ? TrMark("a fraction") : TrMark("a number"));
                        }
                    } else {
                        wrong(TrMark("a number"));
                    }
                    break;
                }
                case od::json_type::string: {
                    const std::string_view utf8 = v.get_string().value();
                    if (IsTextFieldType(kind) || IsBinaryFieldType(kind) || kind == ftUnknown) {
                        SetUtf8Text(out, utf8);
                        break;
                    }
                    std::string_view t = utf8;  // ASCII (dates, numbers) is the same in Windows-1252
                    if (!IsAsciiText(utf8)) {
                        st.Text.clear();
                        AppendUtf8ToCp1252Lossy(st.Text, utf8);
                        t = st.Text;
                    }
                    const std::string_view whole = t;
                    if (IsDateFieldType(kind) && t.size() > 19 && t[10] == 'T') {
                        // "2026-01-21T13:45:30Z", "...-03:00": the time as written, the zone dropped.
                        if (t.back() == 'Z') t.remove_suffix(1);
                        else if (t.size() >= 25 && (t[t.size() - 6] == '+' || t[t.size() - 6] == '-') && t[t.size() - 3] == ':')
                            t.remove_suffix(6);
                    }
                    // Numbers and booleans written as text ("12.50", "true") read as their kind.
                    static const TTextConventions c;
                    if (!ValueOfText(t, kind, c, out))
                        DatabaseError(TrFormat("%1, field '%2': '%3' is not %4", {where(), name(), std::string(whole), KindWord(kind)}));
                    break;
                }
                case od::json_type::array:
                    if (IsTextFieldType(kind)) SetUtf8Text(out, v.get_array().value().raw_json().value());
                    else wrong(TrMark("an array"));
                    break;
                case od::json_type::object:
                    wrong(TrMark("an object"));
                    break;
            }
        }
        current = std::string::npos;
    } catch (const simdjson::simdjson_error& e) {
        if (current == std::string::npos) DatabaseError(TrFormat("%1: %2", {where(), e.what()}));
        DatabaseError(TrFormat("%1, field '%2': %3", {where(), Fields(static_cast<int>(current))->FieldName(), e.what()}));
    }
    // A member left out is null.
    for (size_t i = 0; i < st.Seen.size(); ++i)
        if (!st.Seen[i]) Values[i] = std::monostate{};
    Raw.assign(st.Element);
    return true;
}

}  // namespace linhagrafo
