#pragma once
// SQLite datasets, under the component names that stored forms of database applications use.
// Built only with LINHAGRAFO_WITH_SQLITE (linhagrafo/config.h then defines LINHAGRAFO_HAVE_SQLITE).
//
// Texts: SQL, table, field and parameter names are engine texts (Windows-1252) and go to SQLite as
// UTF-8; text read from the database comes back as Windows-1252, a character without a
// Windows-1252 form becoming '?'. Values never become part of SQL text: parameters are bound.
// Records are streamed: the statement is stepped as the cursor reaches records, and only the
// current record is held (plus, at open, the rows before the first value of a column without a
// declared type, at most 64). An earlier record (a bookmark, First after the end) is reached by
// running the statement again from its start; RecordCount runs "SELECT count(*)" over the
// statement with the same values. While a dataset is open and not at its end its statement keeps
// a read transaction on the database open; other connections can still read, and in WAL mode write.
//
// Read-ahead: a query or table that is not a detail and is read forward past its first few hundred
// records, on a machine where the process may use more than one processor, steps its statement on
// a worker thread of its own into a short queue of records (a few thousand at most, and a few
// megabytes of text and blobs), so that the database's work and the caller's overlap. The worker
// is the only user of the connection while it runs: anything else that uses the connection
// (another dataset of it, ExecSQL, a count, a move back past the queue, a re-read for the master,
// Close, freeing) stops the worker and waits for it first. Records, errors and the points at which
// errors are raised are those of reading without it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/sql_dataset.h"

struct sqlite3;
struct sqlite3_stmt;

namespace linhagrafo {

class TSQLiteDataSet;

// One database file. Published: DatabaseName (the path as given; a relative one is resolved by the
// process's working folder), Connected, AllowWrites. The file is never created: a missing or
// unreadable file, or one that is no database, is an EDatabaseError naming it.
//
// A report only reads, and a form may come from someone else: unless the application turns
// AllowWrites on, the file is opened read-only (SQLITE_OPEN_READONLY). Whatever AllowWrites says,
// a dataset's statement must be one that reads (sqlite3_stmt_readonly: no VACUUM INTO, no DELETE
// ... RETURNING), and no dataset's statement may ATTACH or DETACH a database or set a PRAGMA other
// than the ones that describe a table; such a statement is an EDatabaseError before it runs.
// With AllowWrites the file is opened for reading and writing under "PRAGMA query_only", which
// only ExecSQL lifts while its statements run.
class LINHAGRAFO_EXPORT TSQLiteConnection : public TComponent {
    LG_DECLARE_CLASS(TSQLiteConnection)
public:
    explicit TSQLiteConnection(TComponent* AOwner);
    ~TSQLiteConnection() override;

    const std::string& DatabaseName() const { return FDatabaseName; }
    // Disconnects first when connected.
    void SetDatabaseName(const std::string& Value);
    bool Connected() const { return FHandle != nullptr; }
    // Disconnecting closes the datasets that use this connection.
    void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // Whether ExecSQL may change the database (off by default). A form file cannot turn it on:
    // the value is never stored, and one read from a form is ignored, so that a form from
    // someone else never writes; the application sets it in code. Disconnects first when changed.
    bool AllowWrites() const { return FAllowWrites; }
    void SetAllowWrites(bool Value);

    // Runs statements that return no records (Windows-1252 SQL text). Connects when needed; an
    // error is an EDatabaseError with SQLite's message. Without AllowWrites only statements that
    // read succeed; one that writes is an EDatabaseError saying that the connection only reads.
    void ExecSQL(const std::string& SQL);

    // The open handle, or null. The caller may use it while no dataset of this connection moves:
    // a read-ahead running is stopped first, and none starts again on this connection.
    sqlite3* Handle() const;

protected:
    void Loaded() override;

private:
    friend class TSQLiteDataSet;
    // Stops the read-ahead of a dataset other than User (any when null) and waits for it: what
    // calls this uses the handle next. A dataset stopped so reads on without one until it runs
    // its statement again.
    void Quiesce(const TSQLiteDataSet* User) const;
    // Prepares one statement of a dataset: an error names what a dataset may not do.
    sqlite3_stmt* PrepareRead(const std::string& Utf8SQL, const char** Tail) const;
    // The error of the last statement, with the reason the connection refused it when it did.
    std::string LastError() const;
    static int Authorize(void* Self, int Action, const char* A, const char* B, const char* Db, const char* Trigger);
    std::string FDatabaseName;
    bool FAllowWrites = false;
    bool FInExec = false;              // ExecSQL of an application that allows writes is running
    mutable std::string FRefusal;      // why the authorizer refused the statement being prepared
    std::string FFileName;  // DatabaseName resolved against the folder of the form it was read from
    sqlite3* FHandle = nullptr;
    bool FStreamedConnected = false;
    std::vector<TSQLiteDataSet*> FDataSets;
    // The dataset whose worker may be using the handle, and whether the handle was given out.
    mutable const TSQLiteDataSet* FReader = nullptr;
    mutable bool FHandleGiven = false;
};

// What the SQLite query and table share: the connection, and a cursor that steps the statement
// (with the read-ahead) for the records (TSQLDataSet, sql_dataset.h, does the rest).
class LINHAGRAFO_EXPORT TSQLiteDataSet : public TSQLDataSet {
    LG_DECLARE_CLASS(TSQLiteDataSet)
public:
    explicit TSQLiteDataSet(TComponent* AOwner);
    ~TSQLiteDataSet() override;

    TSQLiteConnection* Connection() const { return FConnection; }
    // Closes the dataset first when it is open.
    void SetConnection(TSQLiteConnection* Value);

protected:
    bool HasConnection() const override { return FConnection != nullptr; }
    void Connect() override;
    std::unique_ptr<TSQLCursor> NewCursor(const std::string& SQL) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // The connection's handle, for this dataset's own use now (a read-ahead of another dataset of
    // the connection stopped first).
    sqlite3* ConnectionHandle() const;

private:
    friend class TSQLiteConnection;
    struct TCursor;
    TCursor* Cur() const;
    // What the cursor does (the read-ahead is the dataset's: the connection stops it by dataset).
    void RunStatement(const std::map<std::string, TFieldValue>& Values, std::vector<TSQLColumn>& Columns) const;
    bool CursorHasRecord(int Index) const;
    int CursorRecordCount() const;
    void CursorGetRecord(int Index, std::vector<TFieldValue>& Values) const;
    void BindParams(sqlite3_stmt* Stmt, const std::map<std::string, TFieldValue>& Values) const;
    bool StepTo(int Index) const;
    void ReadRow(std::vector<TFieldValue>& Values) const;
    void LearnUntypedKinds() const;
    // The read-ahead (see the top of this header): whether row Index is there, reached through the
    // worker's records; a move before them ends the read-ahead and steps the statement itself.
    bool ShouldReadAhead(int Index) const;
    void StartReadAhead() const;
    bool ReadAheadHas(int Index) const;
    // Stops the worker and forgets its records; the statement stays where the worker left it.
    void EndReadAhead() const;
    // Stops the worker for another user of the connection; this dataset goes on without one.
    void YieldConnection() const;
    // The connection no longer waits for this dataset's worker.
    void ReleaseReader() const;
    TSQLiteConnection* FConnection = nullptr;
};

// A query: TSQLQueryPart (sql_dataset.h) over this backend.
class LINHAGRAFO_EXPORT TSQLiteQuery : public TSQLQueryPart<TSQLiteDataSet> {
    LG_DECLARE_CLASS(TSQLiteQuery)
public:
    explicit TSQLiteQuery(TComponent* AOwner) : TSQLQueryPart(AOwner) {}
};

// A whole table or view: TSQLTablePart (sql_dataset.h) over this backend. TableName is looked up
// among the database's tables and views, letter case ignored; a missing one is an EDatabaseError
// naming it and the database.
class LINHAGRAFO_EXPORT TSQLiteTable : public TSQLTablePart<TSQLiteDataSet> {
    LG_DECLARE_CLASS(TSQLiteTable)
public:
    explicit TSQLiteTable(TComponent* AOwner) : TSQLTablePart(AOwner) {}

protected:
    std::string QuotedTableName() override;
};

}  // namespace linhagrafo
