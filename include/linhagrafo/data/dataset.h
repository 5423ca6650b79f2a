#pragma once
// Datasets: a cursor over records with typed fields, the data source that links a dataset to its
// observers (detail datasets, grids) and the master/detail link. Each backend has its own header
// (memory_dataset.h, sqlite_dataset.h) and its own source folder.
//
// Field text (AsString, DisplayText, Text) is Windows-1252 bytes; adapters of outside stores convert
// at their edge. Dates and times are days since 30 Dec 1899 (the fraction is the time of day).
// Every failure is an EDatabaseError whose UTF-8 message names the dataset, field or file concerned.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {

struct TEnumInfo;

enum TFieldType : int {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
    ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftLargeint
};
LINHAGRAFO_EXPORT const TEnumInfo& FieldTypeInfo();

// dsInactive: closed. dsBrowse: open, moving. dsEdit: the current record is being changed.
// dsInsert: a new record is being filled in, not yet in the dataset.
enum TDataSetState : int { dsInactive, dsBrowse, dsEdit, dsInsert };
LINHAGRAFO_EXPORT const TEnumInfo& DataSetStateInfo();

// What a data source tells its observers.
// deUpdateState: opened, closed, or entered/left edit or insert.
// deDataSetScroll: the current record moved.
// deDataSetChange: the records changed as a whole (opened, refreshed, posted, or several things
//   happened while controls were disabled and this is the one deferred notice).
// deRecordChange: a field of the current record was set while editing.
enum TDataEvent : int { deUpdateState, deDataSetScroll, deDataSetChange, deRecordChange };

class LINHAGRAFO_EXPORT EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A value held by a record: null, text (Windows-1252 bytes, also blobs), integer, number (dates and
// times as days), or boolean.
using TFieldValue = std::variant<std::monostate, std::string, int64_t, long double, bool>;

class TDataSet;
class TDataSource;
class TFieldComponent;

// A position in a dataset, kept across moves. Copyable; the default value is empty. A bookmark is
// only meaningful to the dataset that made it and while that dataset keeps its records.
class LINHAGRAFO_EXPORT TBookmark {
public:
    TBookmark() = default;
    bool IsEmpty() const { return FOwner == nullptr; }
    bool operator==(const TBookmark& Other) const = default;

private:
    friend class TDataSet;
    const TDataSet* FOwner = nullptr;
    int64_t FIndex = -1;
};

// One column of a dataset, owned by it. Values are those of the dataset's current record.
// Reading a field of a closed or empty dataset gives null (IsNull true, AsString empty, numbers 0).
class LINHAGRAFO_EXPORT TField {
public:
    TField(TDataSet* DataSet, std::string FieldName, TFieldType DataType, int Size, int Index);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const std::string& FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    TDataSet* DataSet() const { return FDataSet; }
    // Position among the dataset's fields, from 0.
    int Index() const { return FIndex; }
    // Declared size in bytes for strings (0 when not declared).
    int Size() const { return FSize; }
    // Display format: a FormatFloat pattern for numbers ("#,##0.00"), a FormatDateTime one for
    // dates and times ("dd/mm/yyyy"), "yes;no" texts for booleans ("Sim;N\xE3o"); strings ignore it.
    // Empty: the display text is the edit text (AsString).
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& Value);
    // The name a person reads for the field (a column heading); the field name when none is set.
    const std::string& DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const std::string& Value) { FDisplayLabel = Value; }
    // Changes the field's kind: a persistent field whose kind differs from its column's sets it
    // when the field is defined, and the dataset then puts every record's value into that kind.
    void SetDataType(TFieldType Value);

    bool IsNull() const;
    const TFieldValue& Value() const;
    // Text of the value: numbers through FloatToStr, dates/times in the short date and long time
    // formats of the format settings, booleans "True"/"False", null empty.
    std::string AsString() const;
    // AsString appended to Out, which keeps what it held: text, integers and dates are written
    // straight into Out's storage, with no string made per value. Same text and errors as AsString.
    void AppendText(std::string& Out) const;
    // DisplayText appended to Out, which keeps what it held; dates are written straight into Out.
    void AppendDisplayText(std::string& Out) const;
    // For a cell that fits the value into a line: AppendText's text written at Out, which has room
    // for kShortText bytes, when the value is null, a boolean, an integer or a date of a picture
    // of fixed width; returns its length. For any other value (text, a fraction, a date of another
    // picture, one that rounds into the year 10000) nothing is written and the result is -1:
    // AppendText writes those. Raises as AppendText does.
    static constexpr size_t kShortText = TDateTimePicture::kShortText;
    int WriteShortText(char* Out) const;
    // Numbers and text read as integers; text that is no number is an EDatabaseError naming the field.
    int64_t AsInteger() const;
    double AsFloat() const;
    long double AsExtended() const;
    // Days since 30 Dec 1899.
    double AsDateTime() const;
    bool AsBoolean() const;
    // What a person reads: DisplayFormat applied when set, else AsString. A value whose storage
    // differs from the field's kind (a number in a text column, a fraction in an integer one) is
    // written as its own storage reads, in the format settings' number form.
    std::string DisplayText() const;
    // The display text and the edit text that V would have as this field's value (a total or the
    // value of another record, formatted as the field formats its own).
    std::string DisplayTextOf(const TFieldValue& V) const;
    std::string TextOf(const TFieldValue& V) const;
    // The edit text: the value without display format (AsString).
    std::string Text() const;

    // Setters require the dataset in dsEdit or dsInsert (else EDatabaseError "Dataset not in edit or
    // insert mode"). Text given to a numeric or date field is parsed with the format settings; bad
    // text is an EDatabaseError "'X' is not a valid value for field 'F'".
    void SetAsString(const std::string& Value);
    void SetAsFloat(long double Value);
    void SetAsInteger(int64_t Value);
    void SetAsDateTime(double Value);
    void SetAsBoolean(bool Value);
    void SetValue(const TFieldValue& Value);
    void Clear();

private:
    // How the field's kind writes a value: the kind sorted once, not asked for every value.
    // tkDecimal: ftBCD and ftCurrency, whose numbers print with every digit they hold.
    enum TTextKind : uint8_t { tkOther, tkInteger, tkFloat, tkDecimal, tkDate };
    void AppendTextOf(const TFieldValue& V, std::string& Out) const;
    void AppendDisplayTextOf(const TFieldValue& V, std::string& Out) const;

    // Lines of its own (the alignment makes the field's size whole lines too): a field is read at
    // every record by the thread that prints, and fields are made as a dataset opens, right after
    // what a database library allocated for the statement, which a thread reading ahead then
    // writes at every row; a line shared with that moved between the two processors each time.
    alignas(64) TDataSet* FDataSet;
    std::string FFieldName;
    TFieldType FDataType;
    TTextKind FTextKind = tkOther;
    int FSize;
    int FIndex;
    std::string FDisplayFormat;
    std::string FDisplayLabel;
    // The pictures of a date field: its kind's ("ddddd", "tt" or "c") and its display format,
    // each read once and written for every value.
    TDateTimePicture FTextPicture;
    TDateTimePicture FDisplayPicture;
};

using TDataSetNotifyEvent = TEvent<void(TDataSet* DataSet)>;

// A cursor over records. Subclasses supply the records through the Internal* calls; the base keeps
// the state, the current position, the edit buffer and the notifications of its data sources.
// Positions: RecNo counts from 1; 0 when closed or empty. After Next on the last record Eof is true
// and the cursor stays on it; after Prior on the first, Bof is true. An empty open dataset is both.
class LINHAGRAFO_EXPORT TDataSet : public TComponent {
    LG_DECLARE_CLASS(TDataSet)
public:
    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;

    // Published: opening raises EDatabaseError when the source cannot be read; while a form is
    // loading, the value is kept and applied once loading ends.
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }

    // Records in the dataset (the detail's own ones when it follows a master); 0 when closed.
    int RecordCount() const;
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by Distance records; returns the distance actually moved.
    int MoveBy(int Distance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    int RecNo() const;
    // Moves to record Value (from 1); out of range is an EDatabaseError.
    void SetRecNo(int Value);
    bool IsEmpty() const;
    // Re-reads the records (a query runs again) and goes to the first.
    void Refresh();

    // An empty bookmark when closed or empty.
    TBookmark GetBookmark() const;
    // An empty bookmark does nothing; one of another dataset or out of range is an EDatabaseError.
    void GotoBookmark(const TBookmark& Bookmark);
    bool BookmarkValid(const TBookmark& Bookmark) const;
    void FreeBookmark(TBookmark& Bookmark) { Bookmark = TBookmark(); }

    int FieldCount() const { return static_cast<int>(FFields.size()); }
    // Changes whenever fields are defined or cleared, each time to a number that no set of fields
    // of any dataset of the process had before: a field kept from an earlier look-up is still this
    // dataset's field while the number it was found under is the same.
    uint64_t FieldsVersion() const { return FFieldsVersion; }
    // Out of range is an EDatabaseError.
    TField* Fields(int Index) const;
    // Letter case ignored; null when there is none.
    TField* FindField(const std::string& FieldName) const;
    // EDatabaseError "<dataset>: Field 'X' not found".
    TField* FieldByName(const std::string& FieldName) const;
    // Replaces List's lines by the field names, in order.
    void GetFieldNames(TStringList& List) const;

    // Nested: notifications to the data sources wait until the count is back to 0; then one
    // deDataSetChange is sent if anything happened meanwhile.
    void DisableControls() { ++FDisableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // Edit: the current record into dsEdit (an empty dataset goes to Insert, as there is nothing to
    // edit). Insert: a new record before the current one. Append: a new record at the end. Post
    // stores the record and returns to dsBrowse; Cancel drops the changes. A closed dataset is an
    // EDatabaseError "Cannot perform this operation on a closed dataset"; a read-only one
    // "Cannot modify a read-only dataset".
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    // Whether records can be changed.
    virtual bool CanModify() const { return false; }

    // The data source of the master this dataset follows, or null (what a report enables and
    // disables around a sub-detail so that the detail follows its master).
    virtual TDataSource* MasterDataSource() const { return nullptr; }

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, AfterScroll, BeforePost, AfterPost;

    // The data sources attached to this dataset, for tests and editors.
    const std::vector<TDataSource*>& DataSources() const { return FDataSources; }
    // The persistent fields that belong to this dataset (fields.h), in the order they joined.
    const std::vector<TFieldComponent*>& FieldComponents() const { return FFieldComponents; }

protected:
    // Prepares the records and defines the fields (DefineField); raises EDatabaseError.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    virtual int InternalRecordCount() const = 0;
    // Whether there is a record at Index (from 0). Moving asks only this, so a source that reads its
    // records as they are reached (a database statement) need not count them all to step; the
    // default asks InternalRecordCount.
    virtual bool InternalHasRecord(int Index) const { return Index >= 0 && Index < InternalRecordCount(); }
    // Fills Values (one per field) for the record at Index (one InternalHasRecord said exists).
    // Values arrives holding one null per field.
    virtual void InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const = 0;
    // Stores Values: over record Index, or (Inserting) as a new record before Index, which may be
    // the count to append. Returns the index the record has afterwards. The default raises the
    // read-only error.
    virtual int InternalPost(int Index, const std::vector<TFieldValue>& Values, bool Inserting);
    // Re-reads the records; the default closes and opens the source again.
    virtual void InternalRefresh();

    // Field definitions, made in InternalOpen (the previous ones are cleared before it runs).
    TField* DefineField(const std::string& Name, TFieldType Type, int Size = 0);
    void ClearFields();

    // A source whose InternalGetRecord sets every value says so here: Values then arrives holding
    // the previous record's values, whose text storage the source reuses, instead of nulls.
    void SetFillsEveryValue(bool Value) { FFillsEveryValue = Value; }

    // Re-reads after the source's records changed (a master moved): goes to the first record and
    // tells the data sources.
    void ResyncAfterChange();
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    [[noreturn]] void DatabaseError(const std::string& Message) const;
    void CheckActive() const;
    // Tells the data sources, or marks a pending change while controls are disabled.
    void DataEvent(TDataEvent Event);

private:
    friend class TField;
    friend class TDataSource;
    friend class TFieldComponent;
    void LoadCurrent();
    // Every persistent field names a field the dataset has: EDatabaseError "Field 'X' not found".
    void CheckFieldComponents() const;
    void CheckBrowseMode();
    void DoOpen();
    void DoClose();

    TDataSetState FState = dsInactive;
    std::vector<std::unique_ptr<TField>> FFields;
    uint64_t FFieldsVersion;
    std::vector<TFieldValue> FBuffer;  // the current record, or the one being edited/inserted
    int FCurrent = -1;                 // index of the current record, -1 when none
    int FInsertAt = -1;
    bool FEof = true;
    bool FBof = true;
    bool FStreamedActive = false;
    bool FFillsEveryValue = false;
    int FDisableCount = 0;
    bool FPendingChange = false;
    std::vector<TDataSource*> FDataSources;
    std::vector<TFieldComponent*> FFieldComponents;
    // Fields whose values are put into their persistent field's kind as each record is read.
    std::vector<int> FConvertedFields;
    // Fields of decimal kinds, whose values are checked to fit the kind as each record is read.
    std::vector<int> FDecimalFields;
};

inline const TFieldValue& TField::Value() const {
    static const TFieldValue null;
    const auto& b = FDataSet->FBuffer;
    return static_cast<size_t>(FIndex) < b.size() ? b[static_cast<size_t>(FIndex)] : null;
}

class TDataLink;

// Connects a dataset to observers. Published: DataSet (a reference), Enabled (a disabled source
// tells nobody). OnDataChange fires on scrolls and data changes, OnStateChange on state changes.
// Freeing the source, or its dataset, detaches the links without an event: no detail re-reads its
// records for a master that is going away, so declaration order does not matter to a form.
class LINHAGRAFO_EXPORT TDataSource : public TComponent {
    LG_DECLARE_CLASS(TDataSource)
public:
    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    TDataSetState State() const { return FDataSet ? FDataSet->State() : dsInactive; }

    TEvent<void(TPersistent* Sender, TField* Field)> OnDataChange;
    TNotifyEvent OnStateChange;

    const std::vector<TDataLink*>& DataLinks() const { return FLinks; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent Event);

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    std::vector<TDataLink*> FLinks;
};

// An observer of a data source. Subclasses override DataEvent. Deleting either side detaches it.
class LINHAGRAFO_EXPORT TDataLink {
public:
    TDataLink() = default;
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;
    virtual ~TDataLink();

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
    // The source's dataset exists and is open.
    bool Active() const;

protected:
    friend class TDataSource;
    virtual void DataEvent(TDataEvent Event) = 0;

private:
    TDataSource* FDataSource = nullptr;
};

// The link of a detail dataset to its master: calls OnMasterChange when the master opens, closes,
// moves or changes, so the detail re-reads the records of the master's current record.
class LINHAGRAFO_EXPORT TMasterDataLink : public TDataLink {
public:
    std::function<void()> OnMasterChange;

protected:
    void DataEvent(TDataEvent Event) override;
};

}  // namespace linhagrafo
