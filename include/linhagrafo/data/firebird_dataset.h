#pragma once
// Firebird datasets over the server's own client library (libfbclient), with the published
// properties and behaviour of the SQLite and PostgreSQL ones. Built only with
// LINHAGRAFO_WITH_FIREBIRD (linhagrafo/config.h then defines LINHAGRAFO_HAVE_FIREBIRD); the
// library is opened the first time a connection connects.
//
// Connection: DatabaseName is what the client library takes as a database: "host:/path/loja.fdb",
// "host/3051:/path/loja.fdb", "inet://host:3051//path/loja.fdb", an alias of the server's
// databases.conf ("host:loja"), or a local path. UserName is the login (empty: the client's
// ISC_USER). A password is never part of a form: Password is set by the application's code (a
// value read from a form is ignored, and it is never stored), else the client library reads
// ISC_PASSWORD. A form is data from someone else, so when a DatabaseName read from a form names a
// server other than this machine (localhost, 127.0.0.1, ::1, or no host), ISC_PASSWORD does not go
// to it: the connection is made without it, and the server's refusal says why.
//
// Reading only: unless the application sets AllowWrites in code (never taken from a form), the
// datasets' statements and ExecSQL run in transactions begun read-only (isc_tpb_read), so a
// statement that writes is the server's error.
//
// Text: the connection's character set is always UTF8, so the server converts text of a database
// or column in another set (WIN1252, ISO8859_1, ...) to UTF-8 on the way, text BLOBs included;
// text reaches the engine as Windows-1252, a character without a Windows-1252 form becoming '?'.
// Values never become part of SQL text: ":NAME" parameters are sent apart from the statement.
//
// Records are fetched a block of rows at a time from the server's cursor (the client library asks
// the server for rows in batches on its own), so memory stays flat however many rows a statement
// returns, and a master and its details read their cursors side by side in one transaction,
// which the connection begins (concurrency: one snapshot of the database) when its first dataset
// opens and commits when the last one closes. An earlier record (a bookmark, First after the end)
// is reached by running the statement again; RecordCount asks the server for "COUNT(*)" over the
// statement with the same values.
//
// Kinds (field_kinds.h): SMALLINT/INTEGER/BIGINT integers, NUMERIC/DECIMAL read exact through
// TDecimal (up to eighteen digits), FLOAT/DOUBLE PRECISION, DATE, TIME, TIMESTAMP, BOOLEAN,
// CHAR/VARCHAR text, BLOB SUB_TYPE TEXT as memo text, other BLOBs as their bytes.
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/sql_dataset.h"

namespace linhagrafo {

class TFBCursor;
class TFBDataSet;
class TFBStatement;

// One attachment to a database. Published: DatabaseName, UserName, Connected. Errors are
// EDatabaseError with the server's message; a failed connection names DatabaseName, never a
// password.
class LINHAGRAFO_EXPORT TFBConnection : public TComponent {
    LG_DECLARE_CLASS(TFBConnection)
public:
    explicit TFBConnection(TComponent* AOwner);
    ~TFBConnection() override;

    const std::string& DatabaseName() const { return FDatabaseName; }
    // Disconnects first when connected.
    void SetDatabaseName(const std::string& Value);
    const std::string& UserName() const { return FUserName; }
    void SetUserName(const std::string& Value);
    // The password, from the application's code only: never stored, and one read from a form is
    // ignored. Disconnects first when changed.
    void SetPassword(const std::string& Value);
    bool Connected() const { return FHandle != 0; }
    // Disconnecting closes the datasets that use this connection.
    void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // Whether statements may write (off by default); a form file cannot turn it on: the value is
    // never stored and one read from a form is ignored. Disconnects first when changed.
    bool AllowWrites() const { return FAllowWrites; }
    void SetAllowWrites(bool Value);

    // Runs one statement that returns no records (Windows-1252 SQL, no parameters) in a
    // transaction of its own, committed when it succeeds. Connects when needed. Without
    // AllowWrites the transaction is read-only, and a statement that writes is the server's error.
    void ExecSQL(const std::string& SQL);

protected:
    void Loaded() override;

private:
    friend class TFBCursor;
    friend class TFBDataSet;
    friend class TFBStatement;
    friend class TFBTable;
    // A cursor opens / closes: the first begins the datasets' transaction, the last commits it.
    void BeginCursor();
    void EndCursor();
    std::string FDatabaseName;
    std::string FUserName;
    std::string FPassword;
    bool FFromForm = false;  // DatabaseName was read from a form
    bool FAllowWrites = false;
    unsigned FHandle = 0;       // the attachment (isc_db_handle), 0 when not connected
    unsigned FTransaction = 0;  // the datasets' transaction, 0 when none
    bool FStreamedConnected = false;
    int FCursors = 0;
    std::vector<TFBDataSet*> FDataSets;
};

// What the Firebird query and table share: the connection, and a cursor that reads the
// statement's records from the server (TSQLDataSet, sql_dataset.h, does the rest).
class LINHAGRAFO_EXPORT TFBDataSet : public TSQLDataSet {
    LG_DECLARE_CLASS(TFBDataSet)
public:
    explicit TFBDataSet(TComponent* AOwner);
    ~TFBDataSet() override;

    TFBConnection* Connection() const { return FConnection; }
    // Closes the dataset first when it is open.
    void SetConnection(TFBConnection* Value);

protected:
    bool HasConnection() const override { return FConnection != nullptr; }
    void Connect() override;
    std::unique_ptr<TSQLCursor> NewCursor(const std::string& SQL) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TFBConnection;
    TFBConnection* FConnection = nullptr;
};

// A query: TSQLQueryPart (sql_dataset.h) over this backend.
class LINHAGRAFO_EXPORT TFBQuery : public TSQLQueryPart<TFBDataSet> {
    LG_DECLARE_CLASS(TFBQuery)
public:
    explicit TFBQuery(TComponent* AOwner) : TSQLQueryPart(AOwner) {}
};

// A whole table or view: TSQLTablePart (sql_dataset.h) over this backend. TableName is looked up
// among the database's tables and views (RDB$RELATIONS), letter case ignored; a missing one is an
// EDatabaseError naming it and the database. MasterFields name the table's columns letter case
// ignored too: Firebird keeps a name declared without quotes in capitals.
class LINHAGRAFO_EXPORT TFBTable : public TSQLTablePart<TFBDataSet> {
    LG_DECLARE_CLASS(TFBTable)
public:
    explicit TFBTable(TComponent* AOwner) : TSQLTablePart(AOwner) {}

protected:
    std::string QuotedTableName() override;
    std::string SelectSQL() override;

private:
    // The name the catalogue gives in the first row of Sql (its '?' taking Values, UTF-8), or ""
    // when none.
    std::string CatalogueName(const char* Sql, const std::vector<std::string>& Values);
    std::string FRealTable;  // as the catalogue has it, Windows-1252
};

}  // namespace linhagrafo
