/*
 * Presents a text file as a dataset whose records are read on demand instead of being loaded
 * whole. TFileDataSet turns a record index into reader movement: it skips forward, or rewinds to a
 * noted mark and skips from there, then parses the record into one of two slots whose values
 * InternalGetRecord swaps out to the caller. TCSVDataSet supplies the source beneath it:
 * OpenSource checks the settings, consumes the header and defines the fields, and ReadRecord
 * converts the columns through ValueOfText. The reader position, FNext, FMarks and the slots must
 * agree with one another, so a change to one of them usually touches the rest.
 */
#include "linhagrafo/data/file_dataset.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "../dataset_p.h"
#include "../file_reader_p.h"
#include "linhagrafo/data/decimal.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/data/fields.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

// ---------------------------------------------------------------------------------------------
// Values from text

std::string KindWord(TFieldType Kind) {
    // The words complete NotOfKind's message, as in "'abc' is not an integer". The kinds not
    // tested here fall through to "a text".
    if (IsIntegerFieldType(Kind)) return Tr("an integer");
    if (IsFloatFieldType(Kind)) return Tr("a number");
    if (Kind == ftDate) return Tr("a date");
    if (Kind == ftTime) return Tr("a time");
    if (Kind == ftDateTime) return Tr("a date and time");
    if (Kind == ftBoolean) return Tr("a boolean");
    return Tr("a text");
}

namespace {

// Count digits at S[I] into Out; exactly Count of them.
inline bool Digits(std::string_view S, size_t& I, int Count, int& Out) {
    Out = 0;
    for (int k = 0; k < Count; ++k, ++I) {
        if (I >= S.size() || S[I] < '0' || S[I] > '9') return false;
        Out = Out * 10 + (S[I] - '0');
    }
    return true;
}

// A date (and time) in Picture: dd, mm, yyyy, hh, nn, ss take exactly that many digits, anything
// else stands for itself. A date and time field also reads the date followed by " hh:nn[:ss]".
bool PictureDate(std::string_view S, std::string_view Picture, TFieldType Kind, TDateTime& Out) {
    // 1899-12-30 is day 0 of a TDateTime, so a picture with time parts alone yields a bare
    // fraction of a day.
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    bool date = false;
    size_t i = 0, p = 0;
    while (p < Picture.size()) {
        // Setting bit 0x20 makes the letters of the picture case-blind; separators such as '-',
        // '/', '.' and the blank have that bit already.
        const char c = static_cast<char>(Picture[p] | 0x20);
        size_t run = 1;
        while (p + run < Picture.size() && (Picture[p + run] | 0x20) == c) ++run;
        int* target = c == 'y' ? &year : c == 'm' ? &month : c == 'd' ? &day : c == 'h' ? &hour : c == 'n' ? &minute
                                                                            : c == 's' ? &second : nullptr;
        // A run of another length, such as a single "d" or "mmm", is not a number part and is
        // compared as literal text below.
        if (target && (run == 2 || (c == 'y' && run == 4))) {
            if (!Digits(S, i, static_cast<int>(run), *target)) return false;
            if (c == 'y' || c == 'm' || c == 'd') date = true;
            p += run;
            continue;
        }
        for (size_t k = 0; k < run; ++k, ++i, ++p)
            if (i >= S.size() || S[i] != Picture[p]) return false;
    }
    // With the picture "dd/mm/yyyy", "05/03/2024 14:30" leaves " 14:30" here, which sets hour 14
    // and minute 30. The date flag keeps a picture of time parts alone from taking a second time.
    if (i < S.size() && Kind == ftDateTime && date && S[i] == ' ') {
        ++i;
        if (!Digits(S, i, 2, hour) || i >= S.size() || S[i++] != ':' || !Digits(S, i, 2, minute)) return false;
        // Either nothing follows the minutes or a colon and two digits do; the i++ steps past the
        // colon while testing it.
        if (i < S.size() && (S[i++] != ':' || !Digits(S, i, 2, second))) return false;
    }
    // Text left over after the picture is refused, not ignored.
    if (i != S.size()) return false;
    TDateTime d = 0, t = 0;
    // The digits were checked for form alone; a month 13 or an hour 25 is caught here, before Out
    // is touched.
    if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, minute, second, 0, t)) return false;
    Out = d + t;
    return true;
}

}  // namespace

namespace {

// Text into Out, over the storage of the text Out holds when it holds one.
void SetText(TFieldValue& Out, std::string_view Text) {
    // Assigning into the string already there reuses its capacity, which saves an allocation per
    // field when a slot is read into again and again.
    if (auto* s = std::get_if<std::string>(&Out)) s->assign(Text);
    else Out.emplace<std::string>(Text);
}

}  // namespace

// Returns false when Text is no value of Kind, and then leaves Out as it was. An empty text is no
// integer or float here, so ReadRecord turns empty columns into nulls before calling.
bool ValueOfText(std::string_view Text, TFieldType Kind, const TTextConventions& C, TFieldValue& Out) {
    if (IsTextFieldType(Kind) || IsBinaryFieldType(Kind) || Kind == ftUnknown) {
        SetText(Out, Text);
        return true;
    }
    if (IsIntegerFieldType(Kind)) {
        std::string_view s = Text;
        // std::from_chars takes a minus but no plus sign, so "+12" is parsed as "12".
        if (!s.empty() && s[0] == '+') s.remove_prefix(1);
        int64_t n = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
        // The end pointer must reach the end of the text, or "12a" would pass as 12. A number too
        // large for 64 bits fails through r.ec.
        if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
        Out = n;
        return true;
    }
    if (Kind == ftFloat) {
        // A float: the double the text stands for, read at once (from a copy with a point for
        // the separator when that is another character).
        char buf[64];
        // The limit of 63 characters is the local buffer's, and it holds also when the text is
        // parsed in place.
        if (Text.empty() || Text.size() >= sizeof buf) return false;
        const bool point = C.DecimalSeparator == '.';
        size_t n = 0;
        for (char ch : Text) {
            // With ',' as separator "1,5" becomes "1.5", while "1.5" is refused, not read as a
            // number with another meaning. The character test also keeps out "inf" and "nan",
            // which std::from_chars would accept.
            if (ch == C.DecimalSeparator) ch = '.';
            else if (ch == '.' || !((ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == 'e' || ch == 'E')) return false;
            if (!point) buf[n++] = ch;
        }
        const char* const first = point ? Text.data() : buf;
        const char* const last = point ? Text.data() + Text.size() : buf + n;
        double d = 0;
        const auto r = std::from_chars(*first == '+' ? first + 1 : first, last, d);
        if (r.ec != std::errc() || r.ptr != last) return false;
        Out = static_cast<long double>(d);
        return true;
    }
    if (IsFloatFieldType(Kind)) {
        // The remaining float kinds are parsed as decimals first, so that the digit count can be
        // checked before the value becomes a long double.
        TDecimal d;
        // Blanks and an exponent are the decimal reader's; a number is a sign, digits and the separator.
        for (char ch : Text)
            if (!((ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == C.DecimalSeparator || ch == 'e' || ch == 'E'))
                return false;
        if (!TDecimal::TryParse(Text, d, C.DecimalSeparator)) return false;
        if (IsDecimalFieldType(Kind) && d.Digits() > TDecimal::MaxDigits) return false;
        Out = d.ToExtended();
        return true;
    }
    if (IsDateFieldType(Kind)) {
        TDateTime t = 0;
        const bool iso = C.DateFormat.empty() || SameText(C.DateFormat, "yyyy-mm-dd");
        if (iso && Text.size() == 10 && Text[4] == '-' && Text[7] == '-') {
            // The plain date, most of what files hold, read here; the other ISO forms below.
            unsigned v[8];
            for (size_t k = 0, j = 0; k < 10; ++k) {
                if (k == 4 || k == 7) continue;
                // The subtraction is unsigned, so a character below '0' wraps to a huge number and
                // the one test against 9 catches both sides. "2024-03-05" gives 2,0,2,4,0,3,0,5,
                // hence year 2024, month 3, day 5.
                v[j] = static_cast<unsigned char>(Text[k]) - unsigned{'0'};
                if (v[j++] > 9) return false;
            }
            const int y = static_cast<int>(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3]);
            if (y < 1 || !TryEncodeDate(y, static_cast<int>(v[4] * 10 + v[5]), static_cast<int>(v[6] * 10 + v[7]), t)) return false;
            Out = static_cast<long double>(t);  // a whole day: a date field's value as it is
            return true;
        }
        if (iso ? !TryIsoToDateTime(std::string(Text), t) : !PictureDate(Text, C.DateFormat, Kind, t)) return false;
        // A date field holds whole days: a text that carries a time of day is refused, not cut
        // down to its date.
        if (Kind == ftDate && t != std::floor(t)) return false;
        Out = static_cast<long double>(t);
        return true;
    }
    if (Kind == ftBoolean) {
        if (SameText(std::string(Text), "true") || Text == "1") Out = true;
        else if (SameText(std::string(Text), "false") || Text == "0") Out = false;
        else return false;
        return true;
    }
    // Kinds that no branch above handles keep their text unchanged.
    SetText(Out, Text);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TFileDataSet

LG_DEFINE_ABSTRACT_CLASS(TFileDataSet, TDataSet, [](TClassBuilder<TFileDataSet>& b) {
    b.String("FileName", &TFileDataSet::FileName, &TFileDataSet::SetFileName).DefaultText("");
})

TFileDataSet::TFileDataSet(TComponent* AOwner) : TDataSet(AOwner) {
    // InternalGetRecord hands over every value of the record.
    SetFillsEveryValue(true);
}

TFileDataSet::~TFileDataSet() = default;

void TFileDataSet::SetFileName(const std::string& Value) {
    // Setting the same name again leaves an open dataset open; a new name closes it first, since
    // the records held belong to the old file.
    if (Value == FFileName) return;
    Close();
    FFileName = Value;
    // The path is resolved when the name is set. "-" stands for standard input and must reach
    // TFileInput::OpenFile unchanged.
    FPath = Value == "-" ? Value : ResolveFormPath(Value);
}

std::string TFileDataSet::SourceName() const { return FFileName == "-" ? Tr("standard input") : FFileName; }

void TFileDataSet::OpenInput(TFileInput& Input) const {
    if (FFileName.empty()) DatabaseError(Tr("No FileName"));
    std::string error;
    // The path is held in Windows-1252 and converted to UTF-8 for the system call. The message
    // keeps the name as the user gave it.
    const std::string path = FPath == "-" ? FPath : Cp1252ToUtf8(FPath);
    if (!Input.OpenFile(path, error)) DatabaseError(TrFormat("Cannot open \"%1\": %2", {FFileName, error}));
}

void TFileDataSet::ResetCursor() {
    // FNext is the index of the record the reader stands before, and an FCount of -1 means that
    // the end has not been met yet.
    FNext = 0;
    FCount = -1;
    for (TSlot& s : FSlots) {
        s.Index = -1;
        s.HasValues = false;
    }
    // Mark 0 is the place of record 0, so this must run while the reader stands just before the
    // first record.
    FMarks.assign(1, Mark());
}

void TFileDataSet::InternalOpen() {
    ClearFields();
    // OpenSource comes after ClearFields because it defines the fields anew, and before
    // ResetCursor because it moves the reader past the header: mark 0 has to lie behind that.
    OpenSource();
    ResetCursor();
}

void TFileDataSet::InternalClose() {
    CloseSource();
    for (TSlot& s : FSlots) {
        s.Index = -1;
        s.HasValues = false;
        s.Values.clear();
        s.Raw.clear();
    }
    FMarks.clear();
}

const std::string* TFileDataSet::RawOf(int Index) const {
    // HasValues is not asked for: the raw text stays in the slot after the values have been handed
    // over. The Index >= 0 test keeps -1 from matching an empty slot. The pointer is good until
    // the slot is read into again.
    for (const TSlot& s : FSlots)
        if (s.Index == Index && Index >= 0) return &s.Raw;
    return nullptr;
}

// Brings record Index, with its values, into a slot; false means that there is no such record. The
// method is const to callers but moves the reader, hence the const_cast.
bool TFileDataSet::Reach(int Index) const {
    if (Index < 0) return false;
    for (const TSlot& s : FSlots)
        if (s.Index == Index && s.HasValues) return true;
    // Once the end has been met, an index past it is answered without reading.
    if (FCount >= 0 && Index >= FCount) return false;
    auto* self = const_cast<TFileDataSet*>(this);
    if (Index < FNext) {
        // (A record handed over already, asked for again, is read again too.)
        // Behind the reader: from the nearest place noted before it.
        const size_t k = static_cast<size_t>(Index / MarkEvery);
        self->Rewind(FMarks[k]);
        FNext = static_cast<int>(k) * MarkEvery;
    }
    auto note = [&]() {
        // The size test adds a mark just when it is the next one due, so going over the same
        // records after a rewind adds no duplicates.
        if (FNext % MarkEvery == 0 && static_cast<size_t>(FNext / MarkEvery) == FMarks.size()) FMarks.push_back(Mark());
    };
    while (FNext < Index) {
        note();
        if (!self->SkipRecord()) {
            // The end was met while skipping, so the number of records passed is the count.
            FCount = FNext;
            return false;
        }
        ++FNext;
    }
    // Noted before the read, since a mark must lie in front of its record.
    note();
    // The slot with the lower index is given up, an empty one (-1) first. Reading forward thus
    // keeps the previous record's slot.
    TSlot& slot = FSlots[0].Index < FSlots[1].Index ? FSlots[0] : FSlots[1];
    // Cleared before reading, so that a read that fails or throws midway leaves no slot claiming a
    // half-written record.
    slot.Index = -1;
    // The values of the record this slot held are written over, their storage kept.
    slot.Values.resize(static_cast<size_t>(FieldCount()));
    slot.Raw.clear();
    if (!self->ReadRecord(slot.Values, slot.Raw)) {
        FCount = FNext;
        return false;
    }
    slot.Index = FNext++;
    slot.HasValues = true;
    return true;
}

bool TFileDataSet::InternalHasRecord(int Index) const {
    // A record the reader has passed exists: asking (IsEmpty asks for the first) moves nothing.
    if (Index >= 0 && Index < FNext) return true;
    // After a rewind a slot can hold a record that lies ahead of FNext, so the slots are looked at
    // as well.
    for (const TSlot& s : FSlots)
        if (s.Index == Index && Index >= 0) return true;
    // What is read to answer the question stays in a slot, ready for InternalGetRecord.
    return Reach(Index);
}

int TFileDataSet::InternalRecordCount() const {
    if (FCount < 0) {
        // Counted by reading on to the end, nothing held; then back where the reader was.
        auto* self = const_cast<TFileDataSet*>(this);
        // The reader's place is kept along with FNext; both are put back together, or the next
        // record read would get a wrong index.
        const TMark at = Mark();
        const int next = FNext;
        int n = FNext;
        while (true) {
            // Marks are noted on this pass too, so that later jumps anywhere in the file start
            // close to their record.
            if (n % MarkEvery == 0 && static_cast<size_t>(n / MarkEvery) == FMarks.size()) FMarks.push_back(Mark());
            if (!self->SkipRecord()) break;
            ++n;
        }
        FCount = n;
        self->Rewind(at);
        FNext = next;
    }
    // The count is found once per opening; ResetCursor makes it unknown again.
    return FCount;
}

void TFileDataSet::InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const {
    if (!Reach(Index)) DatabaseError(Tr("Record not found"));
    // Both slots can carry the same index when a record was handed over and then read again, so
    // HasValues decides which one is taken.
    for (TSlot& s : FSlots)
        if (s.Index == Index && s.HasValues) {
            // Handed over, not copied: the slot takes the storage of the record before, to
            // read a later record into (one asked for again is read again).
            Values.swap(s.Values);
            s.HasValues = false;
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// TCSVDataSet

LG_DEFINE_CLASS(TCSVDataSet, TFileDataSet, [](TClassBuilder<TCSVDataSet>& b) {
    b.String("Delimiter", &TCSVDataSet::Delimiter, &TCSVDataSet::SetDelimiter).DefaultText(",");
    b.Boolean("HasHeader", &TCSVDataSet::HasHeader, &TCSVDataSet::SetHasHeader).Default(1);
    b.String("FieldNames", &TCSVDataSet::FieldNames, &TCSVDataSet::SetFieldNames).DefaultText("");
    b.String("DecimalSeparator", &TCSVDataSet::DecimalSeparator, &TCSVDataSet::SetDecimalSeparator).DefaultText(".");
    b.String("DateFormat", &TCSVDataSet::DateFormat, &TCSVDataSet::SetDateFormat).DefaultText("yyyy-mm-dd");
    b.String("Encoding", &TCSVDataSet::Encoding, &TCSVDataSet::SetEncoding).DefaultText("UTF-8");
})

struct TCSVDataSet::TState {
    // Reader works on In, which is declared before it and so is built first and destroyed last.
    explicit TState(char Delimiter) : Reader(In, Delimiter) {}
    TFileInput In;
    TCSVReader Reader;
    // The views point into the input's buffer or into the reader's own unquoted strings, and hold
    // until the next record is read.
    std::vector<std::string_view> Fields;
    // One kind per column, in file order.
    std::vector<TFieldType> Kinds;
    TTextConventions Conventions;
    bool Utf8 = true;
    // Scratch space for the converted text of a field that is not text, kept to reuse its storage.
    std::string Text;
};

TCSVDataSet::TCSVDataSet(TComponent* AOwner) : TFileDataSet(AOwner) {}

TCSVDataSet::~TCSVDataSet() {
    // Close has to run here: it ends in CloseSource, which is this class's own and out of reach
    // once the base destructor runs.
    Destroying();
    Close();
}

// This setter and the ones below close the dataset first, even for an equal value, because
// OpenSource alone reads the settings and an open reader would go on with the old ones.
void TCSVDataSet::SetDelimiter(const std::string& Value) {
    Close();
    FDelimiter = Value;
}
void TCSVDataSet::SetHasHeader(bool Value) {
    Close();
    FHasHeader = Value;
}
void TCSVDataSet::SetFieldNames(const std::string& Value) {
    Close();
    FFieldNames = Value;
}
void TCSVDataSet::SetDecimalSeparator(const std::string& Value) {
    Close();
    FDecimalSeparator = Value;
}
void TCSVDataSet::SetDateFormat(const std::string& Value) {
    Close();
    FDateFormat = Value;
}
void TCSVDataSet::SetEncoding(const std::string& Value) {
    Close();
    FEncoding = Value;
}

void TCSVDataSet::OpenSource() {
    char delimiter = ',';
    // The quote and the line breaks are refused as delimiters because the reader gives them a
    // meaning of their own.
    if (SameText(FDelimiter, "TAB") || FDelimiter == "\t") delimiter = '\t';
    else if (FDelimiter.size() == 1 && FDelimiter[0] != '"' && FDelimiter[0] != '\n' && FDelimiter[0] != '\r')
        delimiter = FDelimiter[0];
    else DatabaseError(TrFormat("Delimiter '%1' is not one character", {FDelimiter}));
    if (FDecimalSeparator.size() != 1) DatabaseError(TrFormat("DecimalSeparator '%1' is not one character", {FDecimalSeparator}));
    bool utf8 = true;
    // An empty Encoding counts as UTF-8.
    if (SameText(FEncoding, "Windows-1252") || SameText(FEncoding, "CP1252")) utf8 = false;
    else if (!SameText(FEncoding, "UTF-8") && !SameText(FEncoding, "UTF8") && !FEncoding.empty())
        DatabaseError(TrFormat("Encoding '%1' is neither UTF-8 nor Windows-1252", {FEncoding}));

    auto st = std::make_unique<TState>(delimiter);
    st->Conventions.DecimalSeparator = FDecimalSeparator[0];
    st->Conventions.DateFormat = FDateFormat;
    st->Utf8 = utf8;
    OpenInput(st->In);
    // A byte order mark, which some programs write before UTF-8 text, is no part of a field.
    if (utf8 && st->In.Available() >= 3 && std::string_view(st->In.Data(), 3) == "\xEF\xBB\xBF") st->In.Advance(3);
    // Handed to the member once the input is open: a failure before this point leaves FState
    // empty, and the handlers below empty it again for a later one.
    FState = std::move(st);
    try {
        std::vector<std::string> names;
        if (FHasHeader) {
            if (!FState->Reader.Next(FState->Fields)) DatabaseError(TrFormat("%1: no header line", {SourceName()}));
            for (size_t i = 0; i < FState->Fields.size(); ++i) {
                std::string name = Trim(FState->Fields[i]);
                if (utf8) {
                    // Checked before the conversion, so that a wrong Encoding setting is reported
                    // with its line instead of giving garbled field names.
                    if (!IsValidUtf8(name))
                        DatabaseError(TrFormat("%1: line %2: bytes that are not UTF-8 in the header",
                                               {SourceName(), std::to_string(FState->Reader.RecordLine())}));
                    name = Utf8ToCp1252Lossy(name);
                }
                // The header "id,,name" gives the fields id, Field2 and name.
                if (name.empty()) name = "Field" + std::to_string(i + 1);
                names.push_back(name);
            }
        } else if (!FFieldNames.empty()) {
            names = SplitFieldList(FFieldNames);
        } else {
            // Without a header or FieldNames the persistent fields name the columns, so their
            // order must be the file's.
            for (const TFieldComponent* c : FieldComponents()) names.push_back(c->FieldName());
        }
        if (names.empty()) DatabaseError(Tr("No fields: a header line, FieldNames or persistent fields name them"));
        FState->Kinds.clear();
        for (const std::string& n : names) {
            // A column is a string unless a persistent field of that name says otherwise. Kinds
            // grows in step with DefineField, as ReadRecord uses one index for both.
            TFieldType kind = ftString;
            for (const TFieldComponent* c : FieldComponents())
                if (SameText(c->FieldName(), n)) kind = c->FieldKind();
            DefineField(n, kind);
            FState->Kinds.push_back(kind);
        }
    } catch (const EFileFormatError& e) {
        // Releasing the state closes the input, so a failed opening holds no file.
        FState.reset();
        DatabaseError(TrFormat("%1: line %2: %3", {SourceName(), std::to_string(e.Line()), e.what()}));
    } catch (...) {
        // This also catches what DatabaseError raised in the block above; it is passed on
        // unchanged.
        FState.reset();
        throw;
    }
}

void TCSVDataSet::CloseSource() { FState.reset(); }

// The line number goes with the offset so that messages still name the right line after a rewind.
TFileDataSet::TMark TCSVDataSet::Mark() const { return {FState->In.Offset(), FState->Reader.Line()}; }

void TCSVDataSet::Rewind(const TMark& M) { FState->Reader.SeekTo(M.Offset, M.Line); }

bool TCSVDataSet::SkipRecord() {
    try {
        // Splits the record into Fields without converting anything, which makes skipping cheaper
        // than reading. ReadRecord starts with the same call.
        return FState->Reader.Next(FState->Fields);
    } catch (const EFileFormatError& e) {
        DatabaseError(TrFormat("%1: line %2: %3", {SourceName(), std::to_string(e.Line()), e.what()}));
    }
}

bool TCSVDataSet::ReadRecord(std::vector<TFieldValue>& Values, std::string&) {
    TState& st = *FState;
    if (!SkipRecord()) return false;
    // This is the line the record begins on; a quoted field may carry it over several.
    auto line = [&] { return std::to_string(st.Reader.RecordLine()); };
    // Short and long records are both refused, not padded or cut, so the loop below can index
    // Fields by column.
    if (st.Fields.size() != st.Kinds.size())
        DatabaseError(TrFormat("%1: line %2: %3 fields where there are %4", {SourceName(), line(), std::to_string(st.Fields.size()),
                                                                         std::to_string(st.Kinds.size())}));
    for (size_t i = 0; i < st.Kinds.size(); ++i) {
        const std::string_view raw = st.Fields[i];
        const TFieldType kind = st.Kinds[i];
        const bool text = IsTextFieldType(kind);
        // An empty column is null for a number, date or boolean but an empty string for a text.
        // The reader gives the same empty view for nothing between delimiters and for a pair of
        // quotes, so the two are not told apart.
        if (raw.empty() && !text) {
            Values[i] = std::monostate{};
            continue;
        }
        // ASCII is the same in both encodings: only other bytes are checked and converted.
        if (!st.Utf8 || IsAsciiText(raw)) {
            if (text) SetText(Values[i], raw);
            else if (!ValueOfText(raw, kind, st.Conventions, Values[i])) NotOfKind(i, raw);
            continue;
        }
        // A text field's value is converted where it is kept; any other's text first.
        std::string* out = text ? std::get_if<std::string>(&Values[i]) : &st.Text;
        // The slot's value may be a null or of another type from an earlier use; it becomes a
        // string here and keeps its storage otherwise.
        if (!out) out = &Values[i].emplace<std::string>();
        out->clear();
        if (!AppendWellFormedUtf8ToCp1252(*out, raw))
            DatabaseError(TrFormat("%1: line %2, field '%3': bytes that are not UTF-8",
                                   {SourceName(), line(), Fields(static_cast<int>(i))->FieldName()}));
        // A text field is finished at this point; for other kinds the converted scratch text is
        // still to be parsed.
        if (!text && !ValueOfText(st.Text, kind, st.Conventions, Values[i])) NotOfKind(i, st.Text);
    }
    return true;
}

void TCSVDataSet::NotOfKind(size_t Field, std::string_view Text) const {
    // Raises an error, so ReadRecord does not go on to the next column with the value unset.
    DatabaseError(TrFormat("%1: line %2, field '%3': '%4' is not %5",
                           {SourceName(), std::to_string(FState->Reader.RecordLine()), Fields(static_cast<int>(Field))->FieldName(),
                            std::string(Text), KindWord(FState->Kinds[Field])}));
}

}  // namespace linhagrafo
