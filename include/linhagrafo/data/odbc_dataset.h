#pragma once
// ODBC datasets over unixODBC, with the published properties and behaviour of the SQLite ones, for
// the databases that have an ODBC driver on Linux (PostgreSQL, SQLite, MariaDB, Firebird, SQL
// Server, ...). Built only with LINHAGRAFO_WITH_ODBC (linhagrafo/config.h then defines
// LINHAGRAFO_HAVE_ODBC).
//
// Connection: DSN names a data source of odbc.ini (~/.odbc.ini, /etc/odbc.ini, ODBCINI), and
// ConnectionString is an ODBC connection string ("Driver={PostgreSQL Unicode};Servername=db;
// Database=loja"), either alone or both (the DSN comes first, what the string says after it). A
// password is never part of a form: a connection string with PWD= or Password= in any item (read
// as the driver manager reads it: items split at ';', empty ones skipped, keys in any case, values
// in braces) is refused when set, and the password comes from the DSN's entry in odbc.ini or the
// driver's own means (for PostgreSQL, ~/.pgpass and PGPASSWORD). No message shows a password.
// A string read from a form may not name a library by its path (Driver=/..., Setup=/...), load
// a driver's extension (LoadExt=, PLUGIN_DIR=), read a data source file (FILEDSN=) or write one
// (SAVEFILE=): it is refused when the form is read. The application's code may set any.
//
// Reading only: unless the application sets AllowWrites in code (never taken from a form), the
// connection asks the driver for read-only access: the attribute SQL_ATTR_ACCESS_MODE =
// SQL_MODE_READ_ONLY, and "ReadOnly=1" at the end of the connection string, the PostgreSQL
// driver's own switch (it then refuses statements that are no SELECT; a function called by a
// SELECT still runs as the server allows). The attribute is a hint that drivers may ignore: the
// SQLite and MariaDB drivers write under both, so with them the session itself is made read-only
// by the database's own statement ("SET SESSION TRANSACTION READ ONLY" on MariaDB and MySQL,
// "PRAGMA query_only = 1" on SQLite), and a dataset's statement must begin as a query (SELECT,
// WITH, VALUES, TABLE, SHOW or a parenthesis), so that a form cannot turn the session back. A
// database reached through another driver that ignores the request still needs a role or a
// file mode that only reads.
//
// Text: the driver's text is taken as UTF-8 (what the PostgreSQL and SQLite drivers give; set a
// driver of another database to UTF-8 in its DSN) and reaches the engine as Windows-1252, a
// character without a Windows-1252 form becoming '?'. ":NAME" parameters are bound as ODBC
// parameters (each becomes a '?'), never pasted into SQL. Only one statement is run: a statement
// that gives a second result is an error.
//
// Records are read in pieces: rows come in blocks of up to 4096 (SQL_ATTR_ROW_ARRAY_SIZE, at most
// 1 MiB of buffers a block) into bound buffers when every column has a bounded size, else one at
// a time. Once the dataset reads past its first block, the block after the one at hand is fetched
// on a thread of the cursor's own while the dataset reads, so that the driver's work and the
// server's round trips overlap the report's; two blocks are held. Any other use of the connection
// (another dataset's statement, ExecSQL, the list of tables) first waits for such a fetch to end.
// Whether the driver itself holds the whole result is the driver's setting: the PostgreSQL driver
// reads in pieces with UseDeclareFetch=1 in its DSN or connection string (a piece is then at
// least a block). An earlier record is reached by running the statement again; RecordCount asks
// "SELECT count(*)" over the statement.
//
// Kinds come from the columns' SQL types through field_kinds.h; numeric and decimal values are read
// as text and made exact through TDecimal. Integer columns of databases whose columns hold only
// values of their declared type (PostgreSQL, MariaDB, MySQL) are bound as 64-bit integers; other
// drivers' integers are read from their text (SQLite's column may hold any text).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/sql_dataset.h"

namespace linhagrafo {

class TODBCDataSet;
class TODBCCursor;

// Connection string S with the value of every PWD= or Password= item replaced by "***".
LINHAGRAFO_EXPORT std::string MaskConnectionPasswords(const std::string& S);

// One ODBC connection. Published: DSN, ConnectionString, Connected. Errors are EDatabaseError with
// the driver manager's and driver's diagnostics, never with a password.
class LINHAGRAFO_EXPORT TODBCConnection : public TComponent {
    LG_DECLARE_CLASS(TODBCConnection)
public:
    explicit TODBCConnection(TComponent* AOwner);
    ~TODBCConnection() override;

    const std::string& DSN() const { return FDSN; }
    void SetDSN(const std::string& Value);
    const std::string& ConnectionString() const { return FConnectionString; }
    // Disconnects first when connected; a string with a password is an EDatabaseError.
    void SetConnectionString(const std::string& Value);
    bool Connected() const { return FDbc != nullptr; }
    // Disconnecting closes the datasets that use this connection.
    void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // Whether the connection may write (off by default): asked of the driver at connection. A
    // form file cannot turn it on: the value is never stored and one read from a form is
    // ignored. Disconnects first when changed.
    bool AllowWrites() const { return FAllowWrites; }
    void SetAllowWrites(bool Value);

    // Runs a statement that returns no records (Windows-1252 SQL). Connects when needed.
    void ExecSQL(const std::string& SQL);

    // The open connection handle (SQLHDBC), or null.
    void* Handle() const { return FDbc; }

protected:
    void Loaded() override;

private:
    friend class TODBCDataSet;
    friend class TODBCTable;
    friend class TODBCCursor;
    // The diagnostics of a handle, joined.
    std::string Diagnostics(short HandleType, void* Handle) const;
    // Waits for the fetch FReader's thread may be running (odbc_dataset.cpp) to end, so that
    // the connection can take another call.
    void Quiet();
    TODBCCursor* FReader = nullptr;
    // Frees the handles (the datasets closed first).
    void Disconnect() noexcept;
    // Makes the session read-only by the database's own statement, where its driver ignores the
    // read-only request; Where names the connection in an error.
    void MakeSessionReadOnly(const std::string& Where);
    std::string FDSN;
    std::string FConnectionString;
    bool FAllowWrites = false;
    // The session was made read-only by the database's own statement (drivers that ignore the
    // read-only request): a dataset's statement must then also begin as a query.
    bool FSessionReadOnly = false;
    void* FEnv = nullptr;
    void* FDbc = nullptr;
    bool FStreamedConnected = false;
    std::vector<TODBCDataSet*> FDataSets;
};

// What the ODBC query and table share: the connection, and a cursor that reads the statement's
// records from the driver (TSQLDataSet, sql_dataset.h, does the rest).
class LINHAGRAFO_EXPORT TODBCDataSet : public TSQLDataSet {
    LG_DECLARE_CLASS(TODBCDataSet)
public:
    explicit TODBCDataSet(TComponent* AOwner);
    ~TODBCDataSet() override;

    TODBCConnection* Connection() const { return FConnection; }
    void SetConnection(TODBCConnection* Value);

protected:
    bool HasConnection() const override { return FConnection != nullptr; }
    void Connect() override;
    std::unique_ptr<TSQLCursor> NewCursor(const std::string& SQL) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TODBCConnection* FConnection = nullptr;
};

// A query: TSQLQueryPart (sql_dataset.h) over this backend.
class LINHAGRAFO_EXPORT TODBCQuery : public TSQLQueryPart<TODBCDataSet> {
    LG_DECLARE_CLASS(TODBCQuery)
public:
    explicit TODBCQuery(TComponent* AOwner) : TSQLQueryPart(AOwner) {}
};

// A whole table or view: TSQLTablePart (sql_dataset.h) over this backend. TableName ("name" or
// "schema.name") is looked up in the driver's list of tables and views, letter case ignored, and
// quoted with the driver's identifier quote; a missing one is an EDatabaseError naming it.
class LINHAGRAFO_EXPORT TODBCTable : public TSQLTablePart<TODBCDataSet> {
    LG_DECLARE_CLASS(TODBCTable)
public:
    explicit TODBCTable(TComponent* AOwner) : TSQLTablePart(AOwner) {}

protected:
    std::string QuotedTableName() override;
    char IdentifierQuote() const override { return FQuote; }

private:
    char FQuote = '"';  // the driver's, found by QuotedTableName
};

}  // namespace linhagrafo
