#include "linhagrafo/data/sqlite_dataset.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "dataset_p.h"
#include "sql_text_p.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

namespace {

struct TStmtCloser {
    void operator()(sqlite3_stmt* S) const { sqlite3_finalize(S); }
};
using TStmt = std::unique_ptr<sqlite3_stmt, TStmtCloser>;

std::string FromDb(const unsigned char* Text, int Bytes) {
    if (!Text) return {};
    return Utf8ToCp1252Lossy(std::string_view(reinterpret_cast<const char*>(Text), static_cast<size_t>(Bytes)));
}

// A value without a kind of its column (an expression's) is read as what SQLite holds.
TFieldType TypeOfValue(int SqliteType) {
    switch (SqliteType) {
        case SQLITE_INTEGER: return ftLargeint;
        case SQLITE_FLOAT: return ftFloat;
        case SQLITE_BLOB: return ftBlob;
        case SQLITE_TEXT: return ftString;
        default: return ftUnknown;
    }
}

// The text storage of V, emptied, keeping the capacity it had from the last record.
std::string& TextOf(TFieldValue& V) {
    if (auto* s = std::get_if<std::string>(&V)) {
        s->clear();
        return *s;
    }
    return V.emplace<std::string>();
}

// A column's value, into V, in the storage of its kind. SQLite lets any column hold any value: a
// number in a TEXT column or a fraction in an INTEGER one stays a number, so it prints in the
// format settings' form ("89,9") instead of SQLite's text of it ("89.9").
void ReadColumn(sqlite3_stmt* S, int Col, TFieldType Type, TFieldValue& V) {
    const int kind = sqlite3_column_type(S, Col);
    if (kind == SQLITE_NULL) {
        V = std::monostate{};
        return;
    }
    if (IsBinaryFieldType(Type) || (Type == ftUnknown && kind == SQLITE_BLOB)) {
        const void* p = sqlite3_column_blob(S, Col);
        const int n = sqlite3_column_bytes(S, Col);
        TextOf(V).assign(static_cast<const char*>(p), static_cast<size_t>(n));
        return;
    }
    if (kind == SQLITE_INTEGER)
        V = static_cast<int64_t>(sqlite3_column_int64(S, Col));
    else if (kind == SQLITE_FLOAT)
        V = static_cast<long double>(sqlite3_column_double(S, Col));
    else {
        const unsigned char* text = sqlite3_column_text(S, Col);
        const int bytes = sqlite3_column_bytes(S, Col);
        std::string& out = TextOf(V);
        if (text) AppendUtf8ToCp1252Lossy(out, std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)));
    }
    // Dates stored as ISO text, booleans as 0/1, integers in REAL columns: the kind decides. Text in
    // a text column is never read as a number.
    if (!IsTextFieldType(Type)) ConvertToFieldType(V, Type);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TSQLiteConnection

LG_DEFINE_CLASS(TSQLiteConnection, TComponent, [](TClassBuilder<TSQLiteConnection>& b) {
    b.String("DatabaseName", &TSQLiteConnection::DatabaseName, &TSQLiteConnection::SetDatabaseName).DefaultText("");
    b.Boolean("Connected", &TSQLiteConnection::Connected, &TSQLiteConnection::SetConnected).Default(0);
})

TSQLiteConnection::TSQLiteConnection(TComponent* AOwner) : TComponent(AOwner) {}

TSQLiteConnection::~TSQLiteConnection() {
    Destroying();  // no handler runs from here on
    auto sets = FDataSets;
    for (TSQLiteDataSet* ds : sets) ds->SetConnection(nullptr);
    if (FHandle) sqlite3_close_v2(FHandle);
}

void TSQLiteConnection::SetDatabaseName(const std::string& Value) {
    if (Value == FDatabaseName) return;
    SetConnected(false);
    FDatabaseName = Value;
    // A form names its database relative to the form's own folder; the property keeps the name
    // as written, so saving the form gives it back.
    FFileName = ResolveFormPath(Value);
}

void TSQLiteConnection::Loaded() {
    TComponent::Loaded();
    if (FStreamedConnected) {
        FStreamedConnected = false;
        SetConnected(true);
    }
}

void TSQLiteConnection::SetConnected(bool Value) {
    if (HasState(csLoading)) {
        FStreamedConnected = Value;
        return;
    }
    if (Value == Connected()) return;
    if (!Value) {
        auto sets = FDataSets;
        for (TSQLiteDataSet* ds : sets) ds->Close();
        sqlite3_close_v2(FHandle);
        FHandle = nullptr;
        return;
    }
    const std::string prefix = "Cannot open database \"" + FFileName + "\": ";
    if (FDatabaseName.empty()) throw EDatabaseError(Tr("Cannot open a database without a DatabaseName"));
    sqlite3* db = nullptr;
    // Never created: a mistyped name must be an error, not a new empty database.
    // No mutex per call: a connection and its datasets, like every component, are used by one
    // thread at a time.
    const int rc = sqlite3_open_v2(FFileName.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw EDatabaseError(prefix + msg);
    }
    // SQLite reads the file lazily; reading the schema now names a file that is no database here.
    char* err = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        sqlite3_close_v2(db);
        throw EDatabaseError(prefix + msg);
    }
    FHandle = db;
}

void TSQLiteConnection::ExecSQL(const std::string& SQL) {
    SetConnected(true);
    char* err = nullptr;
    if (sqlite3_exec(FHandle, Cp1252ToUtf8(SQL).c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(FHandle);
        sqlite3_free(err);
        throw EDatabaseError(TrFormat("%1SQL error: %2", {(Name().empty() ? std::string() : Name() + ": "), msg}));
    }
}

// ---------------------------------------------------------------------------------------------
// TSQLiteDataSet

LG_DEFINE_ABSTRACT_CLASS(TSQLiteDataSet, TDataSet, [](TClassBuilder<TSQLiteDataSet>& b) {
    b.Reference<TSQLiteConnection>("Connection", &TSQLiteDataSet::Connection, &TSQLiteDataSet::SetConnection);
})

TSQLiteDataSet::TSQLiteDataSet(TComponent* AOwner) : TDataSet(AOwner) {
    FMasterLink.OnMasterChange = [this]() { MasterChanged(); };
    SetFillsEveryValue(true);  // ReadRow sets every column
}

TSQLiteDataSet::~TSQLiteDataSet() {
    Destroying();  // no handler runs from here on
    FMasterLink.OnMasterChange = nullptr;
    MoveToConnection<TSQLiteDataSet, TSQLiteConnection>(this, FConnection, nullptr, &TSQLiteConnection::FDataSets);
}

void TSQLiteDataSet::SetConnection(TSQLiteConnection* Value) {
    if (Value == FConnection) return;
    // While a form loads, its reference is resolved after Active was read: closing then would
    // forget that the form opens the dataset.
    if (!HasState(csLoading)) Close();
    MoveToConnection(this, FConnection, Value, &TSQLiteConnection::FDataSets);
}

void TSQLiteDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TDataSet::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FConnection) SetConnection(nullptr);
    if (AComponent == FMasterLink.DataSource()) FMasterLink.SetDataSource(nullptr);
}

// The statement of an open dataset and where it stands. Rows [0, Prefix.size()) are held; the
// statement is on row Row (readable unless Done); Count is the number of rows once known.
struct TSQLiteDataSet::TCursor {
    TStmt Stmt;
    std::vector<TFieldType> Types;
    size_t Untyped = 0;  // columns whose kind is still unknown
    std::vector<std::vector<TFieldValue>> Prefix;
    int Row = -1;
    bool Done = false;
    int Count = -1;
};

namespace {

// Rows held at open while a column without a declared type has shown only NULLs; past them the
// kinds are learned by a second pass over the statement that holds nothing.
constexpr size_t MaxPrefixRows = 64;

}  // namespace

void TSQLiteDataSet::InternalOpen() { Fetch(true); }

void TSQLiteDataSet::InternalClose() { FCursor.reset(); }

void TSQLiteDataSet::InternalRefresh() { Fetch(false); }

void TSQLiteDataSet::StatementChanged() { FCursor.reset(); }

void TSQLiteDataSet::MasterChanged() {
    if (!FollowsMasterNow(*this)) return;
    Fetch(false);
    ResyncAfterChange();
}

void TSQLiteDataSet::BindParams(sqlite3_stmt* Stmt) {
    sqlite3* db = FConnection->Handle();
    std::map<std::string, TFieldValue> values;
    ParamValues(values);
    const int params = sqlite3_bind_parameter_count(Stmt);
    for (int i = 1; i <= params; ++i) {
        const char* pn = sqlite3_bind_parameter_name(Stmt, i);
        if (!pn) DatabaseError(TrFormat("SQL error: unnamed parameter %1 cannot be bound by name", {IntToStr(i)}));
        const std::string name = UpperCase(Utf8ToCp1252Lossy(pn + 1));
        auto it = values.find(name);
        if (it == values.end()) DatabaseError(TrFormat("Parameter '%1' has no value", {std::string(pn + 1)}));
        const TFieldValue& v = it->second;
        int rc = SQLITE_OK;
        if (auto* s = std::get_if<std::string>(&v)) {
            const std::string u = Cp1252ToUtf8(*s);
            rc = sqlite3_bind_text(Stmt, i, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        } else if (auto* n = std::get_if<int64_t>(&v)) {
            rc = sqlite3_bind_int64(Stmt, i, *n);
        } else if (auto* f = std::get_if<long double>(&v)) {
            rc = sqlite3_bind_double(Stmt, i, static_cast<double>(*f));
        } else if (auto* b = std::get_if<bool>(&v)) {
            rc = sqlite3_bind_int(Stmt, i, *b ? 1 : 0);
        } else {
            rc = sqlite3_bind_null(Stmt, i);
        }
        if (rc != SQLITE_OK) DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
    }
}

void TSQLiteDataSet::Fetch(bool DefineFields) {
    if (!FConnection) DatabaseError(Tr("No Connection"));
    FConnection->SetConnected(true);
    sqlite3* db = FConnection->Handle();
    // A master's move runs the statement prepared for the first record again with the new
    // record's values: the SQL text stays, so it is neither built nor prepared again.
    if (FCursor && FCursor->Stmt) {
        sqlite3_reset(FCursor->Stmt.get());
        sqlite3_clear_bindings(FCursor->Stmt.get());
    } else {
        const std::string sql = Cp1252ToUtf8(SelectSQL());
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail) != SQLITE_OK)
            DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
        TStmt stmt(raw);
        if (!stmt) DatabaseError(Tr("SQL error: no statement to run"));
        if (tail && !Trim(std::string_view(tail, static_cast<size_t>(sql.c_str() + sql.size() - tail))).empty())
            DatabaseError(Tr("SQL error: only one statement may be run by a dataset"));
        FCursor = std::make_unique<TCursor>();
        FCursor->Stmt = std::move(stmt);
    }
    // A failure below leaves no half-read cursor behind.
    struct TDropOnThrow {
        std::unique_ptr<TCursor>& Cursor;
        bool Kept = false;
        ~TDropOnThrow() {
            if (!Kept) Cursor.reset();
        }
    } guard{FCursor};
    TCursor& cur = *FCursor;
    sqlite3_stmt* stmt = cur.Stmt.get();
    BindParams(stmt);

    const int cols = sqlite3_column_count(stmt);
    std::vector<int> sizes(static_cast<size_t>(cols), 0);
    cur.Types.assign(static_cast<size_t>(cols), ftUnknown);
    for (int c = 0; c < cols; ++c) {
        const char* decl = sqlite3_column_decltype(stmt, c);
        cur.Types[static_cast<size_t>(c)] = decl ? FieldTypeOfDeclaredType(decl, sizes[static_cast<size_t>(c)]) : ftUnknown;
    }
    cur.Untyped = 0;
    for (auto t : cur.Types) cur.Untyped += t == ftUnknown;
    cur.Prefix.clear();
    cur.Row = -1;
    cur.Done = false;
    cur.Count = -1;
    // The first row, and while a column without a declared type has shown only NULLs the rows
    // after it, held: such a column takes the kind of its first value that is not null, and the
    // rows before that value hold only NULLs there.
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            cur.Done = true;
            cur.Count = cur.Row + 1;
            break;
        }
        if (rc != SQLITE_ROW) DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
        ++cur.Row;
        for (int c = 0; cur.Untyped > 0 && c < cols; ++c)
            if (cur.Types[static_cast<size_t>(c)] == ftUnknown) {
                cur.Types[static_cast<size_t>(c)] = TypeOfValue(sqlite3_column_type(stmt, c));
                if (cur.Types[static_cast<size_t>(c)] != ftUnknown) --cur.Untyped;
            }
        if (cur.Untyped == 0) break;  // the statement stays on this row, read when reached
        cur.Prefix.emplace_back();
        ReadRow(cur.Prefix.back());
        if (cur.Prefix.size() == MaxPrefixRows) {
            LearnUntypedKinds();
            break;
        }
    }
    for (auto& t : cur.Types)
        if (t == ftUnknown) t = ftString;

    // The fields stay across re-reads for a master's move, so pointers to them held by a report
    // remain good; a re-read of different columns (a changed schema) defines them again.
    bool same = !DefineFields && FieldCount() == cols;
    for (int c = 0; same && c < cols; ++c)
        same = SameText(Fields(c)->FieldName(), Utf8ToCp1252Lossy(sqlite3_column_name(stmt, c)));
    if (!same) {
        ClearFields();
        for (int c = 0; c < cols; ++c) {
            std::string name = Utf8ToCp1252Lossy(sqlite3_column_name(stmt, c));
            // Two columns of one name (a join) keep both, the later one numbered as databases do.
            std::string unique = name;
            for (int k = 1; FindField(unique); ++k) unique = name + "_" + IntToStr(k);
            DefineField(unique, cur.Types[static_cast<size_t>(c)], sizes[static_cast<size_t>(c)]);
        }
    }
    guard.Kept = true;
}

void TSQLiteDataSet::LearnUntypedKinds() const {
    // A second statement over the same text and values, stepped to where every column has shown a
    // value or to the end; nothing is held, and the first statement stays where it is.
    TCursor& cur = *FCursor;
    sqlite3* db = FConnection->Handle();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sqlite3_sql(cur.Stmt.get()), -1, &raw, nullptr) != SQLITE_OK)
        DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
    TStmt scan(raw);
    const_cast<TSQLiteDataSet*>(this)->BindParams(scan.get());
    const int cols = static_cast<int>(cur.Types.size());
    while (cur.Untyped > 0) {
        const int rc = sqlite3_step(scan.get());
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
        for (int c = 0; c < cols; ++c)
            if (cur.Types[static_cast<size_t>(c)] == ftUnknown) {
                cur.Types[static_cast<size_t>(c)] = TypeOfValue(sqlite3_column_type(scan.get(), c));
                if (cur.Types[static_cast<size_t>(c)] != ftUnknown) --cur.Untyped;
            }
    }
}

bool TSQLiteDataSet::StepTo(int Index) const {
    TCursor& cur = *FCursor;
    sqlite3_stmt* stmt = cur.Stmt.get();
    if (cur.Done || Index < cur.Row) {
        // An earlier record: the statement runs again from its start with the values it has.
        sqlite3_reset(stmt);
        cur.Row = -1;
        cur.Done = false;
    }
    while (cur.Row < Index) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            cur.Done = true;
            cur.Count = cur.Row + 1;
            return false;
        }
        if (rc != SQLITE_ROW)
            DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(FConnection->Handle()))}));
        ++cur.Row;
    }
    return true;
}

bool TSQLiteDataSet::InternalHasRecord(int Index) const {
    if (Index < 0 || !FCursor) return false;
    const TCursor& cur = *FCursor;
    if (cur.Count >= 0) return Index < cur.Count;
    if (Index <= cur.Row) return true;
    return StepTo(Index);
}

int TSQLiteDataSet::InternalRecordCount() const {
    if (!FCursor) return 0;
    TCursor& cur = *FCursor;
    if (cur.Count >= 0) return cur.Count;
    // Counted by the database over the same statement and values, without reading the rows.
    sqlite3* db = FConnection->Handle();
    std::string text = sqlite3_sql(cur.Stmt.get());
    const std::string counting = "SELECT count(*) FROM (\n" + text + "\n)";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, counting.c_str(), -1, &raw, nullptr) == SQLITE_OK && raw) {
        TStmt count(raw);
        const_cast<TSQLiteDataSet*>(this)->BindParams(count.get());
        if (sqlite3_step(count.get()) != SQLITE_ROW)
            DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
        cur.Count = static_cast<int>(sqlite3_column_int64(count.get(), 0));
        return cur.Count;
    }
    // A statement that cannot stand inside a FROM (a PRAGMA, say): its rows are stepped through
    // by a second statement and counted.
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
    TStmt scan(raw);
    const_cast<TSQLiteDataSet*>(this)->BindParams(scan.get());
    int n = 0;
    for (int rc; (rc = sqlite3_step(scan.get())) != SQLITE_DONE; ++n)
        if (rc != SQLITE_ROW) DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
    cur.Count = n;
    return n;
}

void TSQLiteDataSet::ReadRow(std::vector<TFieldValue>& Values) const {
    const TCursor& cur = *FCursor;
    sqlite3_stmt* stmt = cur.Stmt.get();
    const size_t cols = cur.Types.size();
    Values.resize(cols);
    for (size_t c = 0; c < cols; ++c) ReadColumn(stmt, static_cast<int>(c), cur.Types[c], Values[c]);
}

void TSQLiteDataSet::InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const {
    if (!FCursor || Index < 0) DatabaseError(Tr("Record not found"));
    const TCursor& cur = *FCursor;
    if (static_cast<size_t>(Index) < cur.Prefix.size()) {
        Values = cur.Prefix[static_cast<size_t>(Index)];
        return;
    }
    if ((cur.Done || Index != cur.Row) && !StepTo(Index)) DatabaseError(Tr("Record not found"));
    ReadRow(Values);
}

// ---------------------------------------------------------------------------------------------
// TSQLiteQuery

LG_DEFINE_CLASS(TSQLiteQuery, TSQLiteDataSet, [](TClassBuilder<TSQLiteQuery>& b) {
    b.Strings("SQL", [](TSQLiteQuery& q) -> TStringList& { return q.SQL(); });
    b.Reference<TDataSource>("DataSource", &TSQLiteQuery::DataSource, &TSQLiteQuery::SetDataSource);
})

// ---------------------------------------------------------------------------------------------
// TSQLiteTable

LG_DEFINE_CLASS(TSQLiteTable, TSQLiteDataSet, [](TClassBuilder<TSQLiteTable>& b) {
    b.String("TableName", &TSQLiteTable::TableName, &TSQLiteTable::SetTableName).DefaultText("");
    b.Reference<TDataSource>("MasterSource", &TSQLiteTable::MasterSource, &TSQLiteTable::SetMasterSource);
    b.String("MasterFields", &TSQLiteTable::MasterFields, &TSQLiteTable::SetMasterFields).DefaultText("");
})

std::string TSQLiteTable::QuotedTableName() {
    Connection()->SetConnected(true);
    sqlite3* db = Connection()->Handle();
    // The name is looked up, never pasted: only a table or view that exists is selected from, by
    // its own name, quoted as an identifier.
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = ?1 "
                           "COLLATE NOCASE",
                           -1, &raw, nullptr) != SQLITE_OK)
        DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
    TStmt stmt(raw);
    const std::string wanted = Cp1252ToUtf8(TableName());
    sqlite3_bind_text(stmt.get(), 1, wanted.data(), static_cast<int>(wanted.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        DatabaseError(TrFormat("Table '%1' not found in \"%2\"", {TableName(), Connection()->DatabaseName()}));
    const std::string real = FromDb(sqlite3_column_text(stmt.get(), 0), sqlite3_column_bytes(stmt.get(), 0));
    return QuoteIdentifier(real);
}

}  // namespace linhagrafo
