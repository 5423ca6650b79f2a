#pragma once
// PostgreSQL datasets over libpq, with the published properties and behaviour of the SQLite ones.
// Built only with LINHAGRAFO_WITH_PG (linhagrafo/config.h then defines LINHAGRAFO_HAVE_PG).
//
// Connection: ConnectionString is a libpq connection string ("host=/run/postgresql dbname=loja",
// "postgresql://vendas@db.local/loja") and Service a service name of the service file
// (PGSERVICEFILE, ~/.pg_service.conf); either may be empty, and libpq's environment (PGHOST,
// PGDATABASE, PGUSER, ...) fills in the rest. A password is never part of a form: a connection
// string that holds one is refused when set, and the password comes from ~/.pgpass (PGPASSFILE),
// PGPASSWORD or the service file, as libpq reads them. A form is data from someone else, so when
// a ConnectionString read from a form names a host, host address or port other than the user's
// PGHOST, PGHOSTADDR and PGPORT, none of those passwords goes to it unless the connection verifies
// the server by SSL (sslmode=verify-full, without root certificates named by the form): the
// connection is made without a password, and a server that asks for one gets none and the
// error says why. A ConnectionString set by the application's code is the application's choice.
//
// Reading only: unless the application sets AllowWrites in code (never taken from a form), the
// session's transactions are read-only (default_transaction_read_only), and the datasets' cursors
// always run in a transaction begun READ ONLY unless AllowWrites is on.
//
// Text: the client encoding is always UTF-8, so the server converts text of a database in another
// encoding (LATIN1, WIN1252, ...) to UTF-8 on the way; a SQL_ASCII database is not converted, and
// its bytes that are no UTF-8 read as '?'. Text reaches the engine as Windows-1252, a character
// without a Windows-1252 form becoming '?'; SQL, table, field and parameter names go to the server as
// UTF-8. Values never become part of SQL text: ":NAME" parameters are sent apart from the statement.
//
// Records are read in pieces: the statement runs as a cursor (DECLARE ... CURSOR) fetched 1000 rows
// at a time, so memory stays flat however many rows it returns, and a master and its details
// read their cursors side by side on one connection. The next piece is asked for as soon as one
// comes, so the server makes it while the engine prints the rows before it. Cursors live in a
// transaction that the connection begins when its first dataset opens and commits when the last
// one closes. An earlier record (a bookmark, First after the end) is reached by running the
// statement again; RecordCount asks the server for "count(*)" over the statement with the same
// values.
//
// Kinds (field_kinds.h): int2/int4/int8 integers, numeric read through TDecimal (exact to eighteen
// significant digits, never a binary double on the way), money, float4/float8, date, time,
// timestamp (with time zone: in the session's TimeZone, the offset dropped), boolean, text, bytea
// (the bytes), anything else as its text.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/sql_dataset.h"

struct pg_conn;
struct pg_result;

namespace linhagrafo {

class TPGCursor;
class TPGDataSet;

// One server connection. Published: ConnectionString, Service, Connected. Errors are
// EDatabaseError with the server's or libpq's message; a failed connection names the connection
// string or the service, which never hold a password.
class LINHAGRAFO_EXPORT TPGConnection : public TComponent {
    LG_DECLARE_CLASS(TPGConnection)
public:
    explicit TPGConnection(TComponent* AOwner);
    ~TPGConnection() override;

    const std::string& ConnectionString() const { return FConnectionString; }
    // Disconnects first when connected. A string that holds a password (password=..., or
    // user:password@ in a URI) or that libpq cannot read is an EDatabaseError, and nothing changes.
    void SetConnectionString(const std::string& Value);
    const std::string& Service() const { return FService; }
    void SetService(const std::string& Value);
    bool Connected() const { return FHandle != nullptr; }
    // Disconnecting closes the datasets that use this connection.
    void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // Whether the session may write (off by default); a form file cannot turn it on: the value
    // is never stored and one read from a form is ignored. Disconnects first when changed.
    bool AllowWrites() const { return FAllowWrites; }
    void SetAllowWrites(bool Value);

    // Runs statements that return no records (Windows-1252 SQL text, several allowed, no
    // parameters). Connects when needed. While datasets are open it runs in their transaction.
    // Without AllowWrites a statement that writes is the server's error for a read-only transaction.
    void ExecSQL(const std::string& SQL);

    // The open handle, or null.
    pg_conn* Handle() const { return FHandle; }

protected:
    void Loaded() override;

private:
    friend class TPGCursor;
    friend class TPGDataSet;
    friend class TPGTable;
    // A cursor opens / closes: the first begins the transaction, the last ends it.
    std::string BeginCursor();
    void EndCursor();
    // Runs a statement without results; the server's error is an EDatabaseError.
    void Run(const char* SQL);
    // The next piece of a cursor asked for ahead (FPrefetcher's) is collected, so that the
    // connection can take another command.
    void CollectPrefetch();
    TPGCursor* FPrefetcher = nullptr;
    std::string FConnectionString;
    std::string FService;
    bool FFromForm = false;  // ConnectionString was read from a form
    bool FAllowWrites = false;
    pg_conn* FHandle = nullptr;
    bool FStreamedConnected = false;
    bool FOwnTransaction = false;
    int FCursors = 0;
    unsigned FCursorSerial = 0;
    std::vector<TPGDataSet*> FDataSets;
};

// What the PostgreSQL query and table share: the connection, and a cursor that reads the
// statement's records from the server (TSQLDataSet, sql_dataset.h, does the rest).
class LINHAGRAFO_EXPORT TPGDataSet : public TSQLDataSet {
    LG_DECLARE_CLASS(TPGDataSet)
public:
    explicit TPGDataSet(TComponent* AOwner);
    ~TPGDataSet() override;

    TPGConnection* Connection() const { return FConnection; }
    // Closes the dataset first when it is open.
    void SetConnection(TPGConnection* Value);

protected:
    bool HasConnection() const override { return FConnection != nullptr; }
    void Connect() override;
    std::unique_ptr<TSQLCursor> NewCursor(const std::string& SQL) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TPGConnection;
    TPGConnection* FConnection = nullptr;
};

// A query: TSQLQueryPart (sql_dataset.h) over this backend.
class LINHAGRAFO_EXPORT TPGQuery : public TSQLQueryPart<TPGDataSet> {
    LG_DECLARE_CLASS(TPGQuery)
public:
    explicit TPGQuery(TComponent* AOwner) : TSQLQueryPart(AOwner) {}
};

// A whole table or view: TSQLTablePart (sql_dataset.h) over this backend. TableName ("name" or
// "schema.name") is looked up in the server's catalogue among the tables and views the search
// path shows (or those of the schema named), letter case ignored; a missing one is an
// EDatabaseError naming it and the database.
class LINHAGRAFO_EXPORT TPGTable : public TSQLTablePart<TPGDataSet> {
    LG_DECLARE_CLASS(TPGTable)
public:
    explicit TPGTable(TComponent* AOwner) : TSQLTablePart(AOwner) {}

protected:
    std::string QuotedTableName() override;
};

}  // namespace linhagrafo
