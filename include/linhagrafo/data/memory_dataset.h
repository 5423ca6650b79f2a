#pragma once
// The datasets whose records live in the process: rows held in memory, and rows made on demand.
#include "linhagrafo/config.h"
#include <functional>
#include <string>
#include <vector>

#include "linhagrafo/data/dataset.h"

namespace linhagrafo {

// Records held in memory. Define the fields (AddFieldDef) before opening; rows may be appended at
// any time (AppendRecord) and are kept while closed. With MasterSource and MasterFields
// ("A;B": fields of this name in both datasets) it shows only the rows whose fields equal those of
// the master's current record, and follows the master as it moves.
class LINHAGRAFO_EXPORT TMemDataSet : public TDataSet {
    LG_DECLARE_CLASS(TMemDataSet)
public:
    explicit TMemDataSet(TComponent* AOwner);
    ~TMemDataSet() override;

    // While closed only (else EDatabaseError); names must be unique (letter case ignored).
    void AddFieldDef(const std::string& Name, TFieldType Type, int Size = 0);
    void ClearFieldDefs();
    // Values in field order; fewer values leave the rest null, more are an EDatabaseError.
    void AppendRecord(std::vector<TFieldValue> Values);
    // Removes every row.
    void EmptyDataSet();
    bool CanModify() const override { return true; }

    TDataSource* MasterSource() const { return FMasterLink.DataSource(); }
    void SetMasterSource(TDataSource* Value);
    const std::string& MasterFields() const { return FMasterFields; }
    void SetMasterFields(const std::string& Value);
    TDataSource* MasterDataSource() const override { return MasterSource(); }

protected:
    void InternalOpen() override;
    int InternalRecordCount() const override;
    void InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const override;
    int InternalPost(int Index, const std::vector<TFieldValue>& Values, bool Inserting) override;
    void InternalRefresh() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    struct TDef {
        std::string Name;
        TFieldType Type;
        int Size;
    };
    void ApplyFilter();
    void MasterChanged();
    std::vector<TDef> FDefs;
    std::vector<std::vector<TFieldValue>> FRows;
    std::vector<int> FView;  // rows shown, when filtered by the master
    bool FFiltered = false;
    std::string FMasterFields;
    TMasterDataLink FMasterLink;
};

// Records made on demand: Generator fills the values of record Index (from 0) each time the cursor
// reaches it, so no rows are held (benchmarks of long reports). Read-only.
class LINHAGRAFO_EXPORT TGeneratedDataSet : public TDataSet {
    LG_DECLARE_CLASS(TGeneratedDataSet)
public:
    using TGenerator = std::function<void(int Index, std::vector<TFieldValue>& Values)>;
    explicit TGeneratedDataSet(TComponent* AOwner);

    void AddFieldDef(const std::string& Name, TFieldType Type, int Size = 0);
    void ClearFieldDefs();
    int RowCount() const { return FRowCount; }
    // A negative count is an EDatabaseError.
    void SetRowCount(int Value);
    void SetGenerator(TGenerator Value) { FGenerator = std::move(Value); }
    // A generator that sets every value of every record says so with true: Values then arrives
    // holding the record before's values, so that a text is written over the storage it had instead
    // of a new one being made per record. Off (the default), every value arrives null.
    void SetGeneratorSetsEveryValue(bool Value) { SetFillsEveryValue(Value); }

protected:
    void InternalOpen() override;
    int InternalRecordCount() const override { return FRowCount; }
    void InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const override;

private:
    struct TDef {
        std::string Name;
        TFieldType Type;
        int Size;
    };
    std::vector<TDef> FDefs;
    int FRowCount = 0;
    TGenerator FGenerator;
};

}  // namespace linhagrafo
