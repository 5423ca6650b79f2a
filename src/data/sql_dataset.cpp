#include "linhagrafo/data/sql_dataset.h"

#include "sql_text_p.h"

namespace linhagrafo {

// ---------------------------------------------------------------------------------------------
// TSQLCursor

TSQLCursor::~TSQLCursor() = default;

void TSQLCursor::Fail(const std::string& Message) const { FOwner.DatabaseError(Message); }

// ---------------------------------------------------------------------------------------------
// TSQLBlockCursor

void TSQLBlockCursor::StartWindow() {
    First = 0;
    Rows = 0;
    Done = false;
}

bool TSQLBlockCursor::NextBlock() {
    if (Done) return false;
    First += Rows;
    Rows = 0;
    bool last = false;
    Rows = ReadBlock(last);
    if (last) {
        Done = true;
        Count = First + Rows;
    }
    return Rows > 0;
}

bool TSQLBlockCursor::StepTo(int Index) {
    if (Index < First) {
        // An earlier record: the statement runs again from its start with the values it has.
        Restart();
        StartWindow();
        NextBlock();
    }
    while (Index >= First + Rows)
        if (!NextBlock()) return false;
    return true;
}

bool TSQLBlockCursor::HasRecord(int Index) {
    if (Index < 0) return false;
    if (Count >= 0) return Index < Count;
    if (Index >= First && Index < First + Rows) return true;
    return StepTo(Index);
}

int TSQLBlockCursor::RecordCount() {
    if (Count < 0) Count = CountRows();
    return Count;
}

void TSQLBlockCursor::GetRecord(int Index, std::vector<TFieldValue>& Values) {
    if (Index < 0 || ((Index < First || Index >= First + Rows) && !StepTo(Index))) Fail(Tr("Record not found"));
    ReadRow(Index - First, Values);
}

// ---------------------------------------------------------------------------------------------
// TSQLDataSet

LG_DEFINE_ABSTRACT_CLASS(TSQLDataSet, TDataSet, LG_NO_PROPS)

TSQLDataSet::TSQLDataSet(TComponent* AOwner) : TDataSet(AOwner) {
    FMasterLink.OnMasterChange = [this]() { MasterChanged(); };
    SetFillsEveryValue(true);  // a cursor sets every column of a record
}

TSQLDataSet::~TSQLDataSet() { EndForDestruction(); }

void TSQLDataSet::EndForDestruction() noexcept {
    Destroying();  // no handler runs from here on
    FMasterLink.OnMasterChange = nullptr;
    FCursor.reset();
}

void TSQLDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TDataSet::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMasterLink.DataSource()) FMasterLink.SetDataSource(nullptr);
}

void TSQLDataSet::InternalOpen() { Fetch(true); }

void TSQLDataSet::InternalClose() {
    // Gone whether or not the server takes the closing well.
    if (std::unique_ptr<TSQLCursor> cursor = std::move(FCursor)) cursor->Close();
}

void TSQLDataSet::InternalRefresh() { Fetch(false); }

void TSQLDataSet::StatementChanged() { InternalClose(); }

void TSQLDataSet::MasterChanged() {
    if (!FollowsMasterNow(*this)) return;
    Fetch(false);
    ResyncAfterChange();
}

void TSQLDataSet::Fetch(bool DefineFields) {
    if (!HasConnection()) DatabaseError(Tr("No Connection"));
    Connect();
    // A failure below leaves no half-read cursor behind.
    struct TDropOnThrow {
        std::unique_ptr<TSQLCursor>& Cursor;
        bool Kept = false;
        ~TDropOnThrow() {
            if (!Kept) Cursor.reset();
        }
    } guard{FCursor};
    // A master's move runs the statement made for the first record again with the new record's
    // values: the SQL text stays, so it is neither built nor prepared again.
    if (!FCursor) FCursor = NewCursor(SelectSQL());
    std::map<std::string, TFieldValue> values;
    ParamValues(values);
    std::vector<TSQLColumn> columns;
    FCursor->Run(values, columns);
    // The fields stay across re-reads for a master's move, so pointers to them held by a report
    // remain good; a re-read of different columns (a changed schema) defines them again.
    const int cols = static_cast<int>(columns.size());
    bool same = !DefineFields && FieldCount() == cols;
    for (int c = 0; same && c < cols; ++c) same = SameText(Fields(c)->FieldName(), columns[static_cast<size_t>(c)].Name);
    if (!same) {
        ClearFields();
        for (const TSQLColumn& column : columns) {
            // Two columns of one name (a join) keep both, the later one numbered as databases do.
            std::string unique = column.Name;
            for (int k = 1; FindField(unique); ++k) unique = column.Name + "_" + IntToStr(k);
            DefineField(unique, column.Kind, column.Size);
        }
    }
    guard.Kept = true;
}

bool TSQLDataSet::InternalHasRecord(int Index) const { return FCursor && FCursor->HasRecord(Index); }

int TSQLDataSet::InternalRecordCount() const { return FCursor ? FCursor->RecordCount() : 0; }

void TSQLDataSet::InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const {
    if (!FCursor || Index < 0) DatabaseError(Tr("Record not found"));
    FCursor->GetRecord(Index, Values);
}

}  // namespace linhagrafo
