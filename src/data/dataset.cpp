#include "linhagrafo/data/dataset.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "dataset_p.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/data/fields.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

const TEnumInfo& FieldTypeInfo() {
    static const TEnumInfo info{"TFieldType",
                                {"ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean",
                                 "ftFloat", "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes",
                                 "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo",
                                 "ftLargeint"}};
    return info;
}

const TEnumInfo& DataSetStateInfo() {
    static const TEnumInfo info{"TDataSetState", {"dsInactive", "dsBrowse", "dsEdit", "dsInsert"}};
    return info;
}

namespace {

bool IsIntegerType(TFieldType T) { return IsIntegerFieldType(T); }
bool IsFloatType(TFieldType T) { return IsFloatFieldType(T); }
bool IsDateType(TFieldType T) { return IsDateFieldType(T); }

// Text of a number as typed by a person: the format settings' decimal separator or a point, an
// optional sign and exponent, blanks around. Nothing else may follow.
bool ParseNumber(const std::string& Text, long double& Out) {
    // Example with a comma as separator: " +1,5 " is trimmed, becomes "+1.5", loses its plus
    // because from_chars accepts none, and reads as 1.5. "1.234,5" becomes "1.234.5", where
    // reading stops at the second point, so it is refused: grouping marks are not understood.
    std::string s = Trim(Text);
    if (s.empty()) return false;
    const char sep = FormatSettings().DecimalSeparator;
    for (char& c : s)
        if (c == sep) c = '.';
    if (s[0] == '+') s.erase(0, 1);
    double d = 0;
    const auto* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, d);
    if (r.ec != std::errc() || r.ptr != end) return false;
    Out = d;
    return true;
}

// A number written by a picture. Values read from a store are doubles and are rounded on the 15
// digits a double holds, as they were typed; a total computed exactly is no double and keeps its 18.
std::string FormatNumberAs(std::string_view Format, long double V) {
    // The round trip through double tells the two kinds apart. 0.5 survives it and takes the
    // double path; an extended 0.1 does not where long double is wider, and keeps its extra
    // digits.
    if (static_cast<long double>(static_cast<double>(V)) == V) return FormatFloat(Format, static_cast<double>(V));
    return FormatFloat(Format, V);
}

// "ddddd" is the short date, "tt" the long time, "c" both (the time left out at midnight).
std::string_view DatePictureOf(TFieldType T) { return T == ftDate ? "ddddd" : T == ftTime ? "tt" : "c"; }

// A decimal kind's number: the digits of the decimal it was read from, with the settings' decimal
// separator and no exponent; a number of binary arithmetic (no decimal of 18 digits) as a float.
void AppendDecimalText(long double V, std::string& Out) {
    TDecimal d;
    if (TDecimal::TryFromExtended(V, d)) d.AppendText(Out, FormatSettings().DecimalSeparator);
    else Out += FloatToStr(static_cast<double>(V));
}

std::string FormatDateValue(long double V, TFieldType T) {
    return FormatDateTime(DatePictureOf(T), static_cast<double>(V));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TField

TField::TField(TDataSet* DataSet, std::string FieldName, TFieldType DataType, int Size, int Index)
    : FDataSet(DataSet), FFieldName(std::move(FieldName)), FDataType(DataType), FSize(Size), FIndex(Index) {
    SetDataType(DataType);
}

void TField::SetDataType(TFieldType Value) {
    FDataType = Value;
    FTextKind = IsDateType(Value)            ? tkDate
                : IsDecimalFieldType(Value)  ? tkDecimal
                : IsFloatType(Value)         ? tkFloat
                : IsIntegerType(Value)       ? tkInteger
                                             : tkOther;
    if (FTextKind == tkDate) FTextPicture.SetFormat(DatePictureOf(Value));
}

// The text and the picture parsed from it are kept in step: the text decides whether a format
// applies and serves numbers and booleans, the picture serves dates.
void TField::SetDisplayFormat(const std::string& Value) {
    FDisplayFormat = Value;
    FDisplayPicture.SetFormat(Value);
}

bool TField::IsNull() const { return std::holds_alternative<std::monostate>(Value()); }

std::string TField::AsString() const { return TextOf(Value()); }

std::string TField::TextOf(const TFieldValue& V) const {
    if (auto* s = std::get_if<std::string>(&V)) return *s;
    std::string r;
    AppendTextOf(V, r);
    return r;
}

void TField::AppendText(std::string& Out) const { AppendTextOf(Value(), Out); }

int TField::WriteShortText(char* Out) const {
    const TFieldValue& v = Value();
    switch (v.index()) {
        case 0: return 0;  // null
        case 2: {
            const int64_t i = *std::get_if<int64_t>(&v);
            if (FTextKind == tkDate) return FTextPicture.Write(Out, static_cast<double>(i));
            if (FTextKind == tkFloat) return -1;
            return WriteIntToStr(Out, i);  // a decimal kind's integers too: every digit
        }
        case 3: {
            const long double f = *std::get_if<long double>(&v);
            if (FTextKind == tkDate) return FTextPicture.Write(Out, static_cast<double>(f));
            if (FTextKind == tkInteger && f == std::floor(f) && std::fabs(f) < 9.2e18L)
                return WriteIntToStr(Out, static_cast<int64_t>(f));
            return -1;
        }
        case 4:
            if (*std::get_if<bool>(&v)) {
                std::memcpy(Out, "True", 4);
                return 4;
            }
            std::memcpy(Out, "False", 5);
            return 5;
        default: return -1;  // text
    }
}

void TField::AppendTextOf(const TFieldValue& V, std::string& Out) const {
    switch (V.index()) {
        case 1: Out += *std::get_if<std::string>(&V); break;
        case 2: {
            const int64_t i = *std::get_if<int64_t>(&V);
            if (FTextKind == tkDate) FTextPicture.Append(Out, static_cast<double>(i));
            else if (FTextKind == tkFloat) Out += FloatToStr(static_cast<double>(i));
            else AppendIntToStr(Out, i);  // a decimal kind's integers too: every digit
            break;
        }
        case 3: {
            const long double f = *std::get_if<long double>(&V);
            if (FTextKind == tkDate) FTextPicture.Append(Out, static_cast<double>(f));
            // A fraction in an integer field (a column declared INTEGER may hold 89.9) prints as
            // the number it is, not rounded to a whole one.
            else if (FTextKind == tkInteger && f == std::floor(f) && std::fabs(f) < 9.2e18L)
                AppendIntToStr(Out, static_cast<int64_t>(f));
            else if (FTextKind == tkDecimal) AppendDecimalText(f, Out);
            else Out += FloatToStr(static_cast<double>(f));
            break;
        }
        case 4: Out += *std::get_if<bool>(&V) ? "True" : "False"; break;
        default: break;  // null
    }
}

// A stored fraction is rounded, halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Text is
// stricter: "3.0" reads as 3, but "3.5" raises an error. Null gives 0.
int64_t TField::AsInteger() const {
    const TFieldValue& v = Value();
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* f = std::get_if<long double>(&v)) return static_cast<int64_t>(std::llround(static_cast<double>(*f)));
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&v)) {
        long double n = 0;
        if (!ParseNumber(*s, n) || n != std::floor(n))
            FDataSet->DatabaseError(TrFormat("'%1' is not a valid integer value for field '%2'", {*s, FFieldName}));
        return static_cast<int64_t>(n);
    }
    return 0;
}

long double TField::AsExtended() const {
    const TFieldValue& v = Value();
    // Text is parsed at every call, and text that is no number, the empty string included, raises
    // an error instead of counting as zero.
    if (auto* s = std::get_if<std::string>(&v)) {
        long double n = 0;
        if (!ParseNumber(*s, n))
            FDataSet->DatabaseError(
                TrFormat("'%1' is not a valid floating point value for field '%2'", {*s, FFieldName}));
        return n;
    }
    return NumericOf(v);
}

double TField::AsFloat() const { return static_cast<double>(AsExtended()); }

double TField::AsDateTime() const {
    const TFieldValue& v = Value();
    if (std::holds_alternative<std::string>(v))
        FDataSet->DatabaseError(
            TrFormat("'%1' is not a valid date and time for field '%2'", {std::get<std::string>(v), FFieldName}));
    return static_cast<double>(NumericOf(v));
}

// Text must be True or False in any case, "1", "0" or empty; the rest raises an error. Blanks are
// not trimmed here, unlike in AppendDisplayTextOf. For other values, anything but zero is true.
bool TField::AsBoolean() const {
    const TFieldValue& v = Value();
    if (auto* s = std::get_if<std::string>(&v)) {
        if (SameText(*s, "True") || *s == "1") return true;
        if (SameText(*s, "False") || *s == "0" || s->empty()) return false;
        FDataSet->DatabaseError(TrFormat("'%1' is not a valid boolean value for field '%2'", {*s, FFieldName}));
    }
    return NumericOf(v) != 0;
}

std::string TField::DisplayText() const { return DisplayTextOf(Value()); }

void TField::AppendDisplayText(std::string& Out) const { AppendDisplayTextOf(Value(), Out); }

std::string TField::DisplayTextOf(const TFieldValue& V) const {
    if (FDisplayFormat.empty()) return TextOf(V);
    std::string r;
    AppendDisplayTextOf(V, r);
    return r;
}

void TField::AppendDisplayTextOf(const TFieldValue& V, std::string& Out) const {
    if (FDisplayFormat.empty() || std::holds_alternative<std::monostate>(V)) return AppendTextOf(V, Out);
    if (FDataType == ftBoolean) {
        // "Sim;N\xE3o": the text for true, then the one for false.
        const size_t semi = FDisplayFormat.find(';');
        const bool truth = std::holds_alternative<std::string>(V) ? SameText(Trim(std::get<std::string>(V)), "True")
                                                                  : NumericOf(V) != 0;
        if (truth) Out.append(FDisplayFormat, 0, semi);
        else if (semi != std::string::npos) Out.append(FDisplayFormat, semi + 1);
        return;
    }
    if (FTextKind == tkDate && IsNumeric(V)) return FDisplayPicture.Append(Out, static_cast<double>(NumericOf(V)));
    if (FTextKind == tkDecimal) {
        // Every digit of a decimal: through the long double, whose 18 digits the picture rounds
        // on, never through a double's 15.
        TDecimal d;
        if (auto* i = std::get_if<int64_t>(&V)) {
            Out += FormatFloat(FDisplayFormat, static_cast<long double>(*i));
            return;
        }
        if (auto* f = std::get_if<long double>(&V); f && TDecimal::TryFromExtended(*f, d)) {
            Out += FormatFloat(FDisplayFormat, *f);
            return;
        }
        if (std::holds_alternative<std::string>(V) && DecimalOfValue(V, d) && d.Digits() <= TDecimal::MaxDigits) {
            Out += FormatFloat(FDisplayFormat, d.ToExtended());
            return;
        }
    }
    if (FTextKind == tkFloat || FTextKind == tkInteger || FTextKind == tkDecimal) {
        if (IsNumeric(V)) {
            Out += FormatNumberAs(FDisplayFormat, NumericOf(V));
            return;
        }
        // Text that reads as a number (a column of amounts stored as text) is formatted as one.
        TDecimal d;
        if (DecimalOfValue(V, d)) {
            Out += FormatNumberAs(FDisplayFormat, d.ToExtended());
            return;
        }
    }
    AppendTextOf(V, Out);
}

std::string TField::Text() const { return AsString(); }

// All the setters below end here. The value goes into the record buffer only and reaches the
// backend at Post. The deRecordChange notice lets bound components redraw, while a master link
// ignores it.
void TField::SetValue(const TFieldValue& V) {
    TDataSet* ds = FDataSet;
    if (ds->FState != dsEdit && ds->FState != dsInsert) ds->DatabaseError(Tr("Dataset not in edit or insert mode"));
    if (ds->FBuffer.size() < ds->FFields.size()) ds->FBuffer.resize(ds->FFields.size());
    ds->FBuffer[static_cast<size_t>(FIndex)] = V;
    ds->DataEvent(deRecordChange);
}

void TField::SetAsString(const std::string& Value) {
    // Empty input clears a number, date or boolean to null, but in the text types named here it is
    // kept as an empty string, which is a different value from null.
    if (Value.empty() && FDataType != ftString && FDataType != ftMemo && FDataType != ftFmtMemo) {
        SetValue(std::monostate{});
        return;
    }
    // DatabaseError throws, so the branches below may call this and carry on without a return: the
    // SetValue after a failed parse is not reached.
    auto invalid = [&]() {
        FDataSet->DatabaseError(TrFormat("'%1' is not a valid value for field '%2'", {Value, FFieldName}));
    };
    if (IsIntegerType(FDataType)) {
        long double n = 0;
        if (!ParseNumber(Value, n) || n != std::floor(n)) invalid();
        SetValue(static_cast<int64_t>(n));
    } else if (IsFloatType(FDataType)) {
        long double n = 0;
        if (!ParseNumber(Value, n)) invalid();
        SetValue(n);
    } else if (IsDateType(FDataType)) {
        double d = 0;
        if (!TryTextToDateTime(Value, d, FormatSettings())) invalid();
        SetValue(static_cast<long double>(d));
    } else if (FDataType == ftBoolean) {
        if (SameText(Value, "True")) SetValue(true);
        else if (SameText(Value, "False")) SetValue(false);
        else invalid();
    } else {
        SetValue(Value);
    }
}

// An integer field takes the rounded value here, so 2.5 is stored as 3, whereas SetAsString
// refuses "2.5" for the same field.
void TField::SetAsFloat(long double Value) {
    if (IsIntegerType(FDataType)) SetValue(static_cast<int64_t>(std::llround(static_cast<double>(Value))));
    else if (FDataType == ftString || FDataType == ftMemo) SetValue(FloatToStr(static_cast<double>(Value)));
    else SetValue(Value);
}

void TField::SetAsInteger(int64_t Value) {
    if (FDataType == ftString || FDataType == ftMemo) SetValue(IntToStr(Value));
    else if (IsIntegerType(FDataType)) SetValue(Value);
    else if (FDataType == ftBoolean) SetValue(Value != 0);
    else SetValue(static_cast<long double>(Value));
}

void TField::SetAsDateTime(double Value) {
    if (FDataType == ftString || FDataType == ftMemo) SetValue(FormatDateValue(Value, ftDateTime));
    else SetValue(static_cast<long double>(Value));
}

void TField::SetAsBoolean(bool Value) {
    if (FDataType == ftString || FDataType == ftMemo) SetValue(std::string(Value ? "True" : "False"));
    else if (IsIntegerType(FDataType)) SetValue(static_cast<int64_t>(Value ? 1 : 0));
    else SetValue(Value);
}

void TField::Clear() { SetValue(std::monostate{}); }

// ---------------------------------------------------------------------------------------------
// TDataSet

LG_DEFINE_ABSTRACT_CLASS(TDataSet, TComponent, [](TClassBuilder<TDataSet>& b) {
    b.Boolean("Active", &TDataSet::Active, &TDataSet::SetActive).Default(0);
    b.Event("BeforeOpen", &TDataSet::BeforeOpen);
    b.Event("AfterOpen", &TDataSet::AfterOpen);
    b.Event("BeforeClose", &TDataSet::BeforeClose);
    b.Event("AfterClose", &TDataSet::AfterClose);
    b.Event("AfterScroll", &TDataSet::AfterScroll);
    b.Event("BeforePost", &TDataSet::BeforePost);
    b.Event("AfterPost", &TDataSet::AfterPost);
})

namespace {

// The counter is shared by all datasets and starts at 1, so a number is not reused when another
// dataset takes the place of a freed one. Comparing versions is therefore enough to notice that a
// field list has changed. It is atomic because datasets may be created on several threads.
uint64_t NewFieldsVersion() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

}  // namespace

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner), FFieldsVersion(NewFieldsVersion()) {}

void TDataSet::ClearFields() {
    FFields.clear();
    FConvertedFields.clear();
    FDecimalFields.clear();
    FFieldsVersion = NewFieldsVersion();
}

// InternalClose is not called here: the derived part is already destroyed, so a virtual call would
// no longer reach the backend, which has to release its resources in its own destructor.
TDataSet::~TDataSet() {
    Destroying();  // no handler runs from here on
    // Sources keep pointing at this dataset only through FDataSet; detach them before the
    // fields go, so no observer reads a dying record. They are told nothing: a detail asked to
    // re-read for a master being freed would run its query without the master's values and fail
    // inside this destructor.
    auto sources = FDataSources;
    FDataSources.clear();
    for (TDataSource* s : sources) s->FDataSet = nullptr;
    for (TFieldComponent* c : FFieldComponents) c->FDataSet = nullptr;
    FFieldComponents.clear();
}

// Always throws, so callers use it as the end of a failed branch. A named dataset puts its name in
// front, as in "Orders: Record not found".
void TDataSet::DatabaseError(const std::string& Message) const {
    throw EDatabaseError(Name().empty() ? Message : TrFormat("%1: %2", {Name(), Message}));
}

void TDataSet::CheckActive() const {
    if (FState == dsInactive) DatabaseError(Tr("Cannot perform this operation on a closed dataset"));
}

void TDataSet::SetActive(bool Value) {
    // While the component is being loaded the wish to be open is only noted. Loaded acts on it,
    // when the properties that follow Active in the stream have been set too.
    if (HasState(csLoading)) {
        FStreamedActive = Value;
        return;
    }
    if (Value == Active()) return;
    if (Value) DoOpen();
    else DoClose();
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (FStreamedActive) {
        FStreamedActive = false;
        SetActive(true);
    }
}

void TDataSet::DoOpen() {
    BeforeOpen(this);
    try {
        InternalOpen();
        try {
            CheckFieldComponents();
        } catch (...) {
            InternalClose();
            throw;
        }
    } catch (...) {
        FState = dsInactive;
        FBuffer.clear();
        FCurrent = -1;
        throw;
    }
    FState = dsBrowse;
    const bool any = InternalHasRecord(0);
    FCurrent = any ? 0 : -1;
    FBof = true;
    FEof = !any;
    try {
        LoadCurrent();
    } catch (...) {
        // A first record that cannot be read (a number its field cannot hold) leaves it closed.
        InternalClose();
        FState = dsInactive;
        FBuffer.clear();
        FCurrent = -1;
        FBof = FEof = true;
        throw;
    }
    AfterOpen(this);
    DataEvent(deUpdateState);
}

void TDataSet::DoClose() {
    // Closing throws away an unfinished edit, unlike moving the cursor, which posts it. Cancel
    // comes first because it reads the record again and so needs the backend still open.
    if (FState == dsEdit || FState == dsInsert) Cancel();
    BeforeClose(this);
    InternalClose();
    FState = dsInactive;
    FBuffer.clear();
    FCurrent = -1;
    FBof = FEof = true;
    AfterClose(this);
    DataEvent(deUpdateState);
}

void TDataSet::LoadCurrent() {
    if (FCurrent < 0) {
        FBuffer.clear();
        return;
    }
    // Every value starts null, so one the source leaves alone reads as null; a source that sets
    // them all gets the last record's values to write over. The vector keeps its storage from
    // record to record, and a value that is null already is left as it is.
    if (FBuffer.size() != FFields.size()) FBuffer.resize(FFields.size());
    if (!FFillsEveryValue)
        for (TFieldValue& v : FBuffer)
            if (v.index() != 0) v.emplace<std::monostate>();
    InternalGetRecord(FCurrent, FBuffer);
    if (FBuffer.size() != FFields.size()) FBuffer.resize(FFields.size());
    for (int i : FConvertedFields)
        if (static_cast<size_t>(i) < FBuffer.size())
            ConvertToFieldType(FBuffer[static_cast<size_t>(i)], FFields[static_cast<size_t>(i)]->DataType());
    // A number with more digits than a decimal field holds stays the text it came as; printing
    // it rounded or in an exponent form would print another amount.
    for (int i : FDecimalFields) {
        const TFieldValue& v = FBuffer[static_cast<size_t>(i)];
        if (v.index() != 0 && DecimalBeyondKind(v)) {
            const std::string text = v.index() == 1 ? std::get<std::string>(v)
                                                    : FloatToStr(static_cast<double>(std::get<long double>(v)));
            DatabaseError(TrFormat("Field '%1': %2 has more digits than a decimal field holds (%3)",
                                   {FFields[static_cast<size_t>(i)]->FieldName(), text,
                                    std::to_string(TDecimal::MaxDigits)}));
        }
    }
}

void TDataSet::CheckFieldComponents() const {
    for (const TFieldComponent* c : FFieldComponents)
        if (!FindField(c->FieldName())) DatabaseError(TrFormat("Field '%1' not found", {c->FieldName()}));
}

void TDataSet::DataEvent(TDataEvent Event) {
    // However many changes occur while controls are disabled, one flag remembers them, and their
    // kinds are lost. EnableControls makes up for this with a single deDataSetChange.
    if (FDisableCount > 0) {
        FPendingChange = true;
        return;
    }
    // A move with nobody attached, or one source, costs no copy of the list; with more, a source
    // that a handler detached meanwhile is not told.
    if (FDataSources.size() <= 1) {
        if (!FDataSources.empty()) FDataSources.front()->DataEvent(Event);
        return;
    }
    auto sources = FDataSources;
    for (TDataSource* s : sources)
        if (std::find(FDataSources.begin(), FDataSources.end(), s) != FDataSources.end()) s->DataEvent(Event);
}

void TDataSet::EnableControls() {
    // Disabling nests: after two disables the first call here only lowers the count from 2 to 1,
    // and the second sends the notice. A surplus call is ignored, so the count cannot go negative.
    if (FDisableCount == 0) return;
    if (--FDisableCount == 0 && FPendingChange) {
        FPendingChange = false;
        DataEvent(deDataSetChange);
    }
}

// The cursor moves start here, so moving off a record being edited stores it first. If Post
// throws, the move is abandoned and the cursor stays where it was.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) Post();
}

int TDataSet::RecordCount() const { return Active() ? InternalRecordCount() : 0; }

bool TDataSet::IsEmpty() const { return !Active() || !InternalHasRecord(0); }

// Counted from 1, and 0 when the dataset is closed, empty (FCurrent is -1) or inserting a record
// that has no place yet.
int TDataSet::RecNo() const {
    if (!Active() || FState == dsInsert) return 0;
    return FCurrent + 1;
}

void TDataSet::First() {
    CheckBrowseMode();
    const bool any = InternalHasRecord(0);
    FCurrent = any ? 0 : -1;
    FBof = true;
    FEof = !any;
    LoadCurrent();
    AfterScroll(this);
    DataEvent(deDataSetScroll);
}

void TDataSet::Last() {
    CheckBrowseMode();
    // This needs the full record count, which First avoids by asking only for record 0. With no
    // records FCurrent becomes -1 and both end flags are set.
    const int n = InternalRecordCount();
    FCurrent = n - 1;
    FBof = n == 0;
    FEof = true;
    LoadCurrent();
    AfterScroll(this);
    DataEvent(deDataSetScroll);
}

// Returns the signed distance really moved. With five records and the cursor on index 2, a
// distance of 10 stops at index 4 and returns 2, setting Eof; -5 stops at index 0 and returns -2,
// setting Bof. Landing exactly on the first or last record sets neither flag, so a loop sees the
// end only on trying to pass it.
int TDataSet::MoveBy(int Distance) {
    CheckBrowseMode();
    if (FCurrent < 0 && !InternalHasRecord(0)) {
        FBof = FEof = true;
        return 0;
    }
    const long target = static_cast<long>(FCurrent) + Distance;
    int moved;
    if (target > FCurrent && !InternalHasRecord(static_cast<int>(target))) {
        // Past the end: the cursor stays on the last record. Forward, one record at a time
        // finds it without counting them all (a step of one, the common case, asks nothing more).
        int last = FCurrent;
        while (last + 1 < target && InternalHasRecord(last + 1)) ++last;
        moved = last - FCurrent;
        FCurrent = last;
        FEof = true;
        FBof = false;
    } else if (target < 0) {
        moved = -FCurrent;
        FCurrent = 0;
        FBof = true;
        FEof = false;
    } else {
        moved = Distance;
        FCurrent = static_cast<int>(target);
        FBof = FEof = false;
    }
    // A move that was stopped at once changes only the flags: the record is not read again, and
    // neither AfterScroll nor a notice is sent.
    if (moved != 0) {
        LoadCurrent();
        AfterScroll(this);
        DataEvent(deDataSetScroll);
    }
    return moved;
}

void TDataSet::Next() {
    // The step of every report record, as MoveBy(1) makes it: on the last record the cursor stays
    // and only Eof changes.
    if (FState == dsBrowse && FCurrent >= 0) {
        FBof = false;
        if (!InternalHasRecord(FCurrent + 1)) {
            FEof = true;
            return;
        }
        ++FCurrent;
        FEof = false;
        LoadCurrent();
        AfterScroll(this);
        if (FDisableCount > 0)
            FPendingChange = true;  // what DataEvent does while controls are disabled, as a report runs
        else
            DataEvent(deDataSetScroll);
        return;
    }
    MoveBy(1);
}
void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::SetRecNo(int Value) {
    CheckBrowseMode();
    // Value counts from 1, so record 3 is index 2; from index 4 that is a move of -2. The check
    // comes before the move because MoveBy would stop at the nearest end instead of reporting a
    // missing record.
    if (!InternalHasRecord(Value - 1)) DatabaseError(TrFormat("Record %1 not found", {IntToStr(Value)}));
    MoveBy(Value - 1 - FCurrent);
    FBof = FEof = false;
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    InternalRefresh();
    if (Active()) ResyncAfterChange();
}

// By default the data is read anew by closing and opening the backend directly, so the open and
// close events do not run. Refresh then returns to the first record through ResyncAfterChange.
void TDataSet::InternalRefresh() {
    InternalClose();
    InternalOpen();
}

// The old position may no longer exist, so the cursor goes back to the first record. An edit in
// progress is dropped: the state is reset and LoadCurrent overwrites the buffer. AfterScroll is
// not called.
void TDataSet::ResyncAfterChange() {
    if (!Active()) return;
    if (FState == dsEdit || FState == dsInsert) FState = dsBrowse;
    const bool any = InternalHasRecord(0);
    FCurrent = any ? 0 : -1;
    FBof = true;
    FEof = !any;
    LoadCurrent();
    DataEvent(deDataSetChange);
}

// A bookmark is the dataset and a zero-based position, not a key, so it denotes whatever record
// stands at that index later. Without a current record it comes back empty, and GotoBookmark
// ignores an empty one.
TBookmark TDataSet::GetBookmark() const {
    TBookmark b;
    if (Active() && FCurrent >= 0) {
        b.FOwner = this;
        b.FIndex = FCurrent;
    }
    return b;
}

bool TDataSet::BookmarkValid(const TBookmark& Bookmark) const {
    return Active() && Bookmark.FOwner == this && Bookmark.FIndex >= 0 &&
           InternalHasRecord(static_cast<int>(Bookmark.FIndex));
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
    if (Bookmark.IsEmpty()) return;
    // A pending edit is posted before the bookmark is checked, since posting can change which
    // records exist.
    CheckBrowseMode();
    if (!BookmarkValid(Bookmark)) DatabaseError(Tr("Record not found"));
    FCurrent = static_cast<int>(Bookmark.FIndex);
    FBof = FEof = false;
    LoadCurrent();
    AfterScroll(this);
    DataEvent(deDataSetScroll);
}

TField* TDataSet::Fields(int Index) const {
    if (Index < 0 || Index >= FieldCount()) DatabaseError(TrFormat("Field index %1 out of range", {IntToStr(Index)}));
    return FFields[static_cast<size_t>(Index)].get();
}

TField* TDataSet::FindField(const std::string& FieldName) const {
    // Names of another length are passed over without the call (a handler may look a field up
    // for every record).
    for (const auto& f : FFields)
        if (f->FieldName().size() == FieldName.size() && SameText(f->FieldName(), FieldName)) return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const std::string& FieldName) const {
    TField* f = FindField(FieldName);
    if (!f) DatabaseError(TrFormat("Field '%1' not found", {FieldName}));
    return f;
}

void TDataSet::GetFieldNames(TStringList& List) const {
    List.Clear();
    for (const auto& f : FFields) List.Add(f->FieldName());
}

TField* TDataSet::DefineField(const std::string& Name, TFieldType Type, int Size) {
    if (FindField(Name)) DatabaseError(TrFormat("Duplicate field name '%1'", {Name}));
    FFields.push_back(std::make_unique<TField>(this, Name, Type, Size, FieldCount()));
    FFieldsVersion = NewFieldsVersion();
    TField* f = FFields.back().get();
    for (const TFieldComponent* c : FFieldComponents)
        if (SameText(c->FieldName(), Name)) {
            c->ApplyTo(*f);
            if (f->DataType() != Type) FConvertedFields.push_back(f->Index());
            break;
        }
    if (IsDecimalFieldType(f->DataType())) FDecimalFields.push_back(f->Index());
    return f;
}

void TDataSet::Edit() {
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) return;
    if (!CanModify()) DatabaseError(Tr("Cannot modify a read-only dataset"));
    // Without a current record there is nothing to edit, so a new one is started. Otherwise the
    // buffer already holds the record, and only the state changes.
    if (FCurrent < 0) {
        Append();
        return;
    }
    FState = dsEdit;
    DataEvent(deUpdateState);
}

void TDataSet::Insert() {
    CheckBrowseMode();
    if (!CanModify()) DatabaseError(Tr("Cannot modify a read-only dataset"));
    // The new record goes in front of the current one, or at 0 when there is none. FCurrent itself
    // does not move until Post, which is why Cancel can return to the record by loading it again.
    FInsertAt = FCurrent < 0 ? 0 : FCurrent;
    FBuffer.assign(FFields.size(), TFieldValue{});
    FState = dsInsert;
    DataEvent(deUpdateState);
}

void TDataSet::Append() {
    CheckBrowseMode();
    if (!CanModify()) DatabaseError(Tr("Cannot modify a read-only dataset"));
    FInsertAt = InternalRecordCount();
    FBuffer.assign(FFields.size(), TFieldValue{});
    FState = dsInsert;
    DataEvent(deUpdateState);
}

// BeforePost runs while the record is still being edited, so a handler can set fields or throw to
// stop the store. After storing, the record is read back, so the buffer shows what the backend
// really holds.
void TDataSet::Post() {
    if (FState != dsEdit && FState != dsInsert) DatabaseError(Tr("Dataset not in edit or insert mode"));
    BeforePost(this);
    const bool inserting = FState == dsInsert;
    // A failed store leaves the record in its edit state, so nothing typed is lost.
    const int at = InternalPost(inserting ? FInsertAt : FCurrent, FBuffer, inserting);
    FState = dsBrowse;
    const int n = InternalRecordCount();
    // The backend returns where the record ended up, and the result is kept within the records
    // that exist: 7 with five records becomes 4, and no records at all gives -1.
    FCurrent = n == 0 ? -1 : std::clamp(at, 0, n - 1);
    FBof = FEof = n == 0;
    LoadCurrent();
    AfterPost(this);
    DataEvent(deDataSetChange);
}

int TDataSet::InternalPost(int, const std::vector<TFieldValue>&, bool) {
    DatabaseError(Tr("Cannot modify a read-only dataset"));
}

void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert) return;
    FState = dsBrowse;
    LoadCurrent();
    DataEvent(deUpdateState);
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------------------------
// TDataSource and the links

LG_DEFINE_CLASS(TDataSource, TComponent, [](TClassBuilder<TDataSource>& b) {
    b.Reference<TDataSet>("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
    b.Boolean("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(1);
    b.Event("OnDataChange", &TDataSource::OnDataChange);
    b.Event("OnStateChange", &TDataSource::OnStateChange);
})

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    Destroying();  // no handler runs from here on
    // A source being freed tells nobody: its links are cut first and silently, so a detail keeps
    // the records it holds instead of re-reading them for a master it no longer has (a query
    // whose parameters came from that master would fail, inside this destructor).
    auto links = FLinks;
    FLinks.clear();
    for (TDataLink* l : links) l->FDataSource = nullptr;
    if (FDataSet) {
        auto& v = FDataSet->FDataSources;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        FDataSet->RemoveFreeNotification(this);
        FDataSet = nullptr;
    }
}

// The old dataset is left before the new one is joined, and the notice goes out last, so links
// that react already see the new dataset. FreeNotification asks to be told when the dataset is
// freed, which Notification handles.
void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (FDataSet) {
        auto& v = FDataSet->FDataSources;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        FDataSet->RemoveFreeNotification(this);
    }
    FDataSet = Value;
    if (FDataSet) {
        FDataSet->FDataSources.push_back(this);
        FDataSet->FreeNotification(this);
    }
    DataEvent(deUpdateState);
}

void TDataSource::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    DataEvent(deUpdateState);
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // If the dataset's destructor has already cleared FDataSet, the comparison fails and no event
    // is sent.
    if (Operation == opRemove && AComponent == FDataSet) {
        auto& v = FDataSet->FDataSources;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        FDataSet = nullptr;
        DataEvent(deUpdateState);
    }
}

void TDataSource::DataEvent(TDataEvent Event) {
    // A disabled source still passes on deUpdateState, because that is the event by which
    // SetEnabled tells the links that the source has been switched off.
    if (!FEnabled && Event != deUpdateState) return;
    if (FLinks.size() == 1) {
        FLinks.front()->DataEvent(Event);
    } else if (!FLinks.empty()) {
        // A link that a handler detached meanwhile is not told.
        auto links = FLinks;
        for (TDataLink* l : links)
            if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end()) l->DataEvent(Event);
    }
    // The links have been told by now, so a handler here runs after the detail datasets have
    // reacted to the master's move.
    if (Event == deUpdateState) OnStateChange(this);
    else OnDataChange(this, nullptr);
}

TDataLink::~TDataLink() {
    // Detached without a notice: the subclass part of this link is already gone.
    if (FDataSource) {
        auto& v = FDataSource->FLinks;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        FDataSource = nullptr;
    }
}

void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == FDataSource) return;
    if (FDataSource) {
        auto& v = FDataSource->FLinks;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    FDataSource = Value;
    if (FDataSource) FDataSource->FLinks.push_back(this);
    DataEvent(deUpdateState);
}

// True only with a dataset attached, open, and reached through an enabled source; disabling the
// source makes its links inactive while the dataset stays open.
bool TDataLink::Active() const {
    TDataSet* ds = DataSet();
    return ds && ds->Active() && FDataSource->Enabled();
}

void TMasterDataLink::DataEvent(TDataEvent Event) {
    // Field edits of the master and its entering edit mode leave its key as it was until posted.
    if (Event == deRecordChange) return;
    if (Event == deUpdateState) {
        TDataSet* ds = DataSet();
        if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) return;
    }
    // What gets here is a scroll, a changed dataset, or a state change outside editing, such as
    // opening, closing or Cancel. A posted edit arrives as deDataSetChange, so details follow a
    // changed key at that point.
    if (OnMasterChange) OnMasterChange();
}

// ---------------------------------------------------------------------------------------------
// Helpers the backends share

std::vector<std::string> SplitFieldList(const std::string& List) {
    // Names are trimmed and empty ones skipped, so "A; B;;C" gives A, B and C, and an empty list
    // gives no names. The last name has no semicolon after it, so the end of the text serves as
    // its end, and start then passes the size and stops the loop.
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= List.size()) {
        size_t p = List.find(';', start);
        if (p == std::string::npos) p = List.size();
        std::string name = Trim(List.substr(start, p - start));
        if (!name.empty()) out.push_back(name);
        start = p + 1;
    }
    return out;
}

}  // namespace linhagrafo
