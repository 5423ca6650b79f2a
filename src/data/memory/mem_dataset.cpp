/*
 * Keeps a dataset's rows in memory and, when a master source and master fields are set, shows just
 * the rows whose key fields equal those of the master's current record. FRows holds the rows
 * themselves, while FView lists the FRows indexes that match, in row order, and counts only while
 * FFiltered is true. ApplyFilter recomputes both from the master, so it has to run before the base
 * class reads records again after a key, a row under a filter or the master has changed. A record
 * index from the base class is thus a position in FView when filtered and in FRows otherwise.
 */
#include "linhagrafo/data/memory_dataset.h"

#include <algorithm>

#include "dataset_p.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

LG_DEFINE_CLASS(TMemDataSet, TDataSet, [](TClassBuilder<TMemDataSet>& b) {
    b.Reference<TDataSource>("MasterSource", &TMemDataSet::MasterSource, &TMemDataSet::SetMasterSource);
    b.String("MasterFields", &TMemDataSet::MasterFields, &TMemDataSet::SetMasterFields).DefaultText("");
})

namespace {

// Key equality of a detail row and the master record: null matches nothing (as in SQL), numbers
// compare by value whatever their storage, everything else by text.
bool KeyEqual(const TFieldValue& Detail, const TField& Master) {
    if (std::holds_alternative<std::monostate>(Detail) || Master.IsNull()) return false;
    if (IsNumeric(Detail) && IsNumeric(Master.Value())) return NumericOf(Detail) == NumericOf(Master.Value());
    if (auto* s = std::get_if<std::string>(&Detail)) return *s == Master.AsString();
    return false;
}

}  // namespace

TMemDataSet::TMemDataSet(TComponent* AOwner) : TDataSet(AOwner) {
    // A row holds a value for every field, copied over the record before: its text storage is
    // reused instead of freed and made again for every move.
    SetFillsEveryValue(true);
    FMasterLink.OnMasterChange = [this]() { MasterChanged(); };
}

TMemDataSet::~TMemDataSet() {
    Destroying();
    // The callback captures this, so it is cleared before the members it would use are destroyed.
    FMasterLink.OnMasterChange = nullptr;
}

void TMemDataSet::AddFieldDef(const std::string& Name, TFieldType Type, int Size) {
    if (Active()) DatabaseError(Tr("Cannot change the fields of an open dataset"));
    DefineField(Name, Type, Size);
    FDefs.push_back({Name, Type, Size});
    // Rows already stored get a null for the new field, which keeps each row as long as FDefs.
    for (auto& r : FRows) r.resize(FDefs.size());
}

void TMemDataSet::ClearFieldDefs() {
    if (Active()) DatabaseError(Tr("Cannot change the fields of an open dataset"));
    ClearFields();
    FDefs.clear();
    // Row values are matched to fields by position alone, so they mean nothing once the
    // definitions are gone.
    FRows.clear();
}

void TMemDataSet::AppendRecord(std::vector<TFieldValue> Values) {
    if (Values.size() > FDefs.size())
        DatabaseError(TrFormat("Record has %1 values for %2 fields", {IntToStr(static_cast<int64_t>(Values.size())),
                                                                      IntToStr(static_cast<int64_t>(FDefs.size()))}));
    // A short record is filled up with nulls: two values for three fields leave the third null.
    Values.resize(FDefs.size());
    FRows.push_back(std::move(Values));
    if (Active()) {
        // The view is rebuilt first, because the new row shows only if its keys match the master.
        // With no current record (RecNo 0) the dataset then resyncs; otherwise the current record
        // stays and only the change is announced.
        ApplyFilter();
        if (RecNo() == 0) ResyncAfterChange();
        else DataEvent(deDataSetChange);
    }
}

void TMemDataSet::EmptyDataSet() {
    FRows.clear();
    FView.clear();
    if (Active()) ResyncAfterChange();
}

void TMemDataSet::SetMasterSource(TDataSource* Value) {
    if (Value == MasterSource()) return;
    // The old source is released while MasterSource() still returns it, that is, before the link
    // is repointed.
    if (MasterSource()) MasterSource()->RemoveFreeNotification(this);
    FMasterLink.SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

void TMemDataSet::SetMasterFields(const std::string& Value) {
    if (Value == FMasterFields) return;
    FMasterFields = Value;
    MasterChanged();
}

void TMemDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TDataSet::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == MasterSource()) FMasterLink.SetDataSource(nullptr);
}

void TMemDataSet::MasterChanged() {
    if (!Active()) return;
    ApplyFilter();
    ResyncAfterChange();
}

void TMemDataSet::ApplyFilter() {
    FView.clear();
    // A set filter with an empty view shows no rows, whereas no filter shows them all; the early
    // return below for a closed or empty master depends on that difference.
    FFiltered = MasterSource() != nullptr && !SplitFieldList(FMasterFields).empty();
    if (!FFiltered) return;
    // A closed or missing master has no current record, so the detail shows nothing.
    TDataSet* master = FMasterLink.DataSet();
    if (!master || !master->Active() || master->IsEmpty()) return;
    std::vector<std::pair<int, TField*>> keys;
    for (const auto& name : SplitFieldList(FMasterFields)) {
        TField* mine = FieldByName(name);
        keys.emplace_back(mine->Index(), master->FieldByName(name));
    }
    // With keys 1, 2, 1 in FRows and 1 in the master, FView becomes 0, 2.
    for (size_t r = 0; r < FRows.size(); ++r) {
        bool ok = true;
        for (const auto& [idx, mf] : keys)
            if (!KeyEqual(FRows[r][static_cast<size_t>(idx)], *mf)) {
                ok = false;
                break;
            }
        if (ok) FView.push_back(static_cast<int>(r));
    }
}

void TMemDataSet::InternalOpen() { ApplyFilter(); }

void TMemDataSet::InternalRefresh() { ApplyFilter(); }

int TMemDataSet::InternalRecordCount() const {
    return static_cast<int>(FFiltered ? FView.size() : FRows.size());
}

void TMemDataSet::InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const {
    const int row = FFiltered ? FView.at(static_cast<size_t>(Index)) : Index;
    Values = FRows.at(static_cast<size_t>(row));
}

int TMemDataSet::InternalPost(int Index, const std::vector<TFieldValue>& Values, bool Inserting) {
    std::vector<TFieldValue> rec = Values;
    rec.resize(FDefs.size());
    if (!Inserting) {
        const int row = FFiltered ? FView.at(static_cast<size_t>(Index)) : Index;
        FRows.at(static_cast<size_t>(row)) = std::move(rec);
        // The edit may have changed a key field, so the row may enter or leave the view.
        if (FFiltered) ApplyFilter();
        return Index;
    }
    if (!FFiltered) {
        FRows.insert(FRows.begin() + Index, std::move(rec));
        return Index;
    }
    // A new detail record belongs to the master's current record: its key fields take the
    // master's values unless set, so it shows in this view once posted.
    TDataSet* master = FMasterLink.DataSet();
    if (master && master->Active() && !master->IsEmpty())
        for (const auto& name : SplitFieldList(FMasterFields)) {
            auto& v = rec[static_cast<size_t>(FieldByName(name)->Index())];
            if (std::holds_alternative<std::monostate>(v)) v = master->FieldByName(name)->Value();
        }
    // The view position is turned into a row position: with FView 0, 2, 5, Index 1 inserts before
    // row 2, and Index 3 appends after the last row.
    const size_t rowAt =
        static_cast<size_t>(Index) < FView.size() ? static_cast<size_t>(FView[static_cast<size_t>(Index)]) : FRows.size();
    FRows.insert(FRows.begin() + static_cast<long>(rowAt), std::move(rec));
    // The insertion moved later rows up by one, so the old FView indexes are stale until this
    // runs.
    ApplyFilter();
    auto it = std::find(FView.begin(), FView.end(), static_cast<int>(rowAt));
    // A record posted with keys other than the master's is not in the view, and 0 is returned.
    return it == FView.end() ? 0 : static_cast<int>(it - FView.begin());
}

}  // namespace linhagrafo
