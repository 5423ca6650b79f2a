#pragma once
// Datasets over files that other programs write: CSV (TCSVDataSet) and JSON (TJSONDataSet, built
// with LINHAGRAFO_WITH_JSON, which defines LINHAGRAFO_HAVE_JSON in linhagrafo/config.h).
//
// Both read a file or standard input ("-") as their records are reached and hold only the current
// record and the one before: memory stays flat however many records the file has. An earlier
// record (First after the end, a bookmark) is read again from the nearest of the places noted
// every 1024 records; standard input is copied to an unlinked temporary file as it is read, so
// that it can be read again. RecordCount reads on to the end without holding the records.
//
// Fields and kinds: persistent fields (TIntegerField, TBCDField, TDateField, ...) give the kinds
// and display formats of the columns they name; a column without one is text (CSV) or takes its
// kind from its value in the first record (JSON). A value that does not read as its field's kind,
// a CSV row of another count of fields, an unclosed quote, bytes that are not UTF-8, a JSON
// document that is no array of objects, all are EDatabaseErrors naming the file, the record (the
// line of a CSV file, the record and byte offset of a JSON one) and the field, raised when the
// cursor reaches the record, before anything of it is read by a report.
#include "linhagrafo/config.h"
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/data/dataset.h"

namespace linhagrafo {

class TFileInput;

// What the file datasets share: the file, the cursor over records read as they are reached, and
// the places an earlier record is read again from. A subclass reads its format.
class LINHAGRAFO_EXPORT TFileDataSet : public TDataSet {
    LG_DECLARE_CLASS(TFileDataSet)
public:
    explicit TFileDataSet(TComponent* AOwner);
    ~TFileDataSet() override;

    // Published: the file to read (Windows-1252, as forms hold text), "-" for standard input. A
    // relative name set while a form loads is taken against the form's folder. Changing it closes
    // the dataset.
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value);

protected:
    // Where the reader is, to come back to: a byte offset and what the format counts there.
    struct TMark {
        uint64_t Offset = 0;
        int64_t Line = 1;
    };
    // Opens the source (the reader at its first record) and defines the fields.
    virtual void OpenSource() = 0;
    virtual void CloseSource() = 0;
    // Reads the next record into Values (one per field, arriving null) and, for a format that
    // keeps it, its text into Raw; false at the end.
    virtual bool ReadRecord(std::vector<TFieldValue>& Values, std::string& Raw) = 0;
    // Passes over the next record without reading its values; false at the end.
    virtual bool SkipRecord() = 0;
    virtual TMark Mark() const = 0;
    virtual void Rewind(const TMark& Mark) = 0;
    // The name errors give the source: the file name, or "standard input".
    std::string SourceName() const;
    // Opens FileName into Input (EDatabaseError naming it when it cannot be read).
    void OpenInput(TFileInput& Input) const;
    // Forgets the records read (the source was opened anew, for another master record).
    void ResetCursor();
    // The text ReadRecord kept of record Index, when it is one of the last two read; else null.
    const std::string* RawOf(int Index) const;

    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override;
    bool InternalHasRecord(int Index) const override;
    void InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const override;

private:
    static constexpr int MarkEvery = 1024;
    struct TSlot {
        int Index = -1;
        bool HasValues = false;  // false once InternalGetRecord handed the values over
        std::vector<TFieldValue> Values;
        std::string Raw;
    };
    // Reads on (or again from the place noted before it) until record Index is in a slot with
    // its values; false when the source ends before it.
    bool Reach(int Index) const;
    std::string FFileName;
    std::string FPath;  // FFileName resolved against the folder of the form it was read from
    mutable int FNext = 0;                  // the record ReadRecord gives next
    mutable int FCount = -1;                // the count of records, once known
    mutable std::array<TSlot, 2> FSlots;    // the last two records read
    mutable std::vector<TMark> FMarks;      // FMarks[k]: before record k * MarkEvery
};

// A CSV file (RFC 4180): fields separated by Delimiter, records by CR LF or LF, a field in double
// quotes holding delimiters, line breaks and doubled quotes. Published: FileName, Delimiter (one
// character, "TAB" for a tab; default ","), HasHeader (default true: the first record names the
// fields), FieldNames ("a;b;c": the fields of a file without a header; without either, the
// persistent fields in their order), DecimalSeparator (default "."; numbers have no grouping),
// DateFormat (default "yyyy-mm-dd": the ISO forms, with a time "yyyy-mm-dd hh:nn[:ss]"; else a
// picture of dd, mm, yyyy, hh, nn, ss and the characters between them, "dd/mm/yyyy"), Encoding
// ("UTF-8", the default, or "Windows-1252"), Active. Empty fields are null, but in text fields.
class LINHAGRAFO_EXPORT TCSVDataSet : public TFileDataSet {
    LG_DECLARE_CLASS(TCSVDataSet)
public:
    explicit TCSVDataSet(TComponent* AOwner);
    ~TCSVDataSet() override;

    const std::string& Delimiter() const { return FDelimiter; }
    void SetDelimiter(const std::string& Value);
    bool HasHeader() const { return FHasHeader; }
    void SetHasHeader(bool Value);
    const std::string& FieldNames() const { return FFieldNames; }
    void SetFieldNames(const std::string& Value);
    const std::string& DecimalSeparator() const { return FDecimalSeparator; }
    void SetDecimalSeparator(const std::string& Value);
    const std::string& DateFormat() const { return FDateFormat; }
    void SetDateFormat(const std::string& Value);
    const std::string& Encoding() const { return FEncoding; }
    void SetEncoding(const std::string& Value);

protected:
    void OpenSource() override;
    void CloseSource() override;
    bool ReadRecord(std::vector<TFieldValue>& Values, std::string& Raw) override;
    bool SkipRecord() override;
    TMark Mark() const override;
    void Rewind(const TMark& Mark) override;

private:
    // The error of field Field's Text, which does not read as the field's kind.
    [[noreturn]] void NotOfKind(size_t Field, std::string_view Text) const;
    struct TState;
    std::unique_ptr<TState> FState;
    std::string FDelimiter = ",";
    bool FHasHeader = true;
    std::string FFieldNames;
    std::string FDecimalSeparator = ".";
    std::string FDateFormat = "yyyy-mm-dd";
    std::string FEncoding = "UTF-8";
};

#ifdef LINHAGRAFO_HAVE_JSON
// A JSON document that is an array of objects, one record an object: the members of the first
// object (and the persistent fields) are the fields. A member that is an array of objects is no
// field: it is the records of a detail, a TJSONDataSet whose MasterSource is this dataset's data
// source and whose MasterMember names the member; the detail shows the objects of the master's
// current record and follows it. Numbers are read exactly (a number with a fraction or exponent
// in the first record makes an ftBCD field, a whole one ftLargeint); strings are UTF-8, a date
// field's strings ISO dates ("2026-01-21", "2026-01-21T13:45:30", a zone suffix dropped); true
// and false are booleans; null, or a member left out, is null; a nested object is no field.
// Published: FileName (of a master), MasterSource, MasterMember, Active.
class LINHAGRAFO_EXPORT TJSONDataSet : public TFileDataSet {
    LG_DECLARE_CLASS(TJSONDataSet)
public:
    explicit TJSONDataSet(TComponent* AOwner);
    ~TJSONDataSet() override;

    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* Value);
    const std::string& MasterMember() const { return FMasterMember; }
    void SetMasterMember(const std::string& Value);
    TDataSource* MasterDataSource() const override { return MasterSource(); }

    // The JSON text of the current record (UTF-8), what a detail reads its member from; empty
    // when there is none.
    std::string CurrentRecordJSON() const;

protected:
    void OpenSource() override;
    void CloseSource() override;
    bool ReadRecord(std::vector<TFieldValue>& Values, std::string& Raw) override;
    bool SkipRecord() override;
    TMark Mark() const override;
    void Rewind(const TMark& Mark) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    struct TState;
    void MasterChanged();
    // The master's member array as this detail's source.
    void OpenDetailSource();
    std::unique_ptr<TState> FState;
    std::unique_ptr<TMasterDataLink> FMasterLink;
    std::string FMasterMember;
};
#endif

}  // namespace linhagrafo
