#include "linhagrafo/data/pg_dataset.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "loaded_library_p.h"
#include "dataset_p.h"
#include "db_values_p.h"
#include "sql_text_p.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {
namespace {
// The client library's functions, from LINHAGRAFO_SONAME_PG when the first connection needs them.
#define LG_PQ_FUNCTIONS(X) X(PQclear) X(PQconnectdbParams) X(PQconnectStartParams) X(PQconnectionNeedsPassword) X(PQconninfo) X(PQconninfoFree) X(PQconninfoParse) X(PQdb) X(PQerrorMessage) X(PQexec) X(PQexecParams) X(PQfinish) X(PQfmod) X(PQfname) X(PQfreemem) X(PQftype) X(PQgetResult) X(PQgetisnull) X(PQgetlength) X(PQgetvalue) X(PQnfields) X(PQntuples) X(PQresultErrorField) X(PQresultErrorMessage) X(PQresultStatus) X(PQsendQuery) X(PQstatus) X(PQtransactionStatus)
LG_LOADED_FUNCTIONS(TPqFunctions, Pq, LINHAGRAFO_SONAME_PG, LG_PQ_FUNCTIONS)
}  // namespace
}  // namespace linhagrafo


namespace linhagrafo {

namespace {

struct TResultCloser {
    void operator()(PGresult* R) const { Pq().PQclear(R); }
};
using TResult = std::unique_ptr<PGresult, TResultCloser>;

// Rows a FETCH brings at a time: few enough that memory stays small, enough that a round trip to
// the server is paid once per thousand rows.
constexpr int FetchRows = 1000;

std::string Trimmed(const char* Message) { return Trim(std::string(Message ? Message : "")); }

// What the server said of a failed statement: its message, with the detail and hint it gave.
std::string MessageOf(const PGresult* R, const PGconn* Conn) {
    const char* primary = R ? Pq().PQresultErrorField(R, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!primary) return Trimmed(R ? Pq().PQresultErrorMessage(R) : Pq().PQerrorMessage(Conn)).empty()
                             ? Trimmed(Pq().PQerrorMessage(Conn))
                             : Trimmed(Pq().PQresultErrorMessage(R));
    std::string msg = primary;
    if (const char* d = Pq().PQresultErrorField(R, PG_DIAG_MESSAGE_DETAIL)) msg += std::string("; ") + d;
    if (const char* h = Pq().PQresultErrorField(R, PG_DIAG_MESSAGE_HINT)) msg += std::string("; ") + h;
    return msg;
}

// Whether a connection string names a password (as password=... or as user:password@ in a URI).
bool HoldsPassword(const std::string& Conninfo, std::string& Error) {
    // A bare database name ("loja") is what libpq takes as dbname: nothing to read in it.
    if (Conninfo.find('=') == std::string::npos && Conninfo.rfind("postgres://", 0) != 0 &&
        Conninfo.rfind("postgresql://", 0) != 0)
        return false;
    char* err = nullptr;
    PQconninfoOption* opts = Pq().PQconninfoParse(Conninfo.c_str(), &err);
    if (!opts) {
        Error = Trimmed(err ? err : "cannot be read");
        Pq().PQfreemem(err);
        return false;
    }
    bool password = false;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (std::string_view(o->keyword) == "password" && o->val && *o->val) password = true;
    Pq().PQconninfoFree(opts);
    return password;
}

// The keywords a connection string sets, with their values (a bare database name sets dbname).
std::map<std::string, std::string> KeywordsOf(const std::string& Conninfo) {
    std::map<std::string, std::string> set;
    if (Conninfo.find('=') == std::string::npos && Conninfo.rfind("postgres://", 0) != 0 &&
        Conninfo.rfind("postgresql://", 0) != 0) {
        if (!Conninfo.empty()) set["dbname"] = Conninfo;
        return set;
    }
    char* err = nullptr;
    PQconninfoOption* opts = Pq().PQconninfoParse(Conninfo.c_str(), &err);
    Pq().PQfreemem(err);
    if (!opts) return set;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val && *o->val) set[o->keyword] = o->val;
    Pq().PQconninfoFree(opts);
    return set;
}

// Whether a password of the user's (PGPASSWORD, the password file, a service file) may go to the
// server that a connection string read from a form names. It may when the form leaves the server
// to what the user named outside it (PGHOST, PGHOSTADDR, PGPORT, a service), or when SSL proves
// the server is the one named (verify-full, against the user's own root certificates).
bool PasswordMayGoTo(const std::map<std::string, std::string>& Form) {
    auto sets = [&](const char* Key) {
        auto it = Form.find(Key);
        return it == Form.end() ? nullptr : &it->second;
    };
    bool own = true;
    for (auto [key, env] : {std::pair{"host", "PGHOST"}, {"hostaddr", "PGHOSTADDR"}, {"port", "PGPORT"}}) {
        const std::string* v = sets(key);
        const char* e = std::getenv(env);
        if (v && (!e || *v != e)) own = false;
    }
    if (own) return true;
    const std::string* mode = sets("sslmode");
    const char* envMode = std::getenv("PGSSLMODE");
    const bool verifies = mode ? *mode == "verify-full" : envMode && std::string_view(envMode) == "verify-full";
    // libpq uses no SSL on a Unix socket, whatever sslmode says: a socket folder is not verified.
    const std::string* host = sets("host");
    if (host)
        for (size_t at = 0; at <= host->size();) {
            const size_t comma = std::min(host->find(',', at), host->size());
            if (comma > at && ((*host)[at] == '/' || (*host)[at] == '@')) return false;
            at = comma + 1;
        }
    // Root certificates that the form names would let it vouch for its own server.
    return verifies && !sets("sslrootcert") && !sets("sslcrl") && !sets("sslcrldir");
}

// The process's environment is changed only here, one connection at a time.
std::mutex& EnvironmentMutex() {
    static std::mutex m;
    return m;
}

// Unsets an environment variable for the lifetime of this object.
class TEnvironmentHidden {
public:
    explicit TEnvironmentHidden(const char* Name) : FName(Name) {
        if (const char* v = std::getenv(Name)) {
            FValue = v;
            FHad = true;
            ::unsetenv(Name);
        }
    }
    ~TEnvironmentHidden() {
        if (FHad) ::setenv(FName, FValue.c_str(), 1);
    }
    TEnvironmentHidden(const TEnvironmentHidden&) = delete;
    TEnvironmentHidden& operator=(const TEnvironmentHidden&) = delete;

private:
    const char* FName;
    std::string FValue;
    bool FHad = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPGConnection

LG_DEFINE_CLASS(TPGConnection, TComponent, [](TClassBuilder<TPGConnection>& b) {
    b.String("ConnectionString", &TPGConnection::ConnectionString, &TPGConnection::SetConnectionString).DefaultText("");
    b.String("Service", &TPGConnection::Service, &TPGConnection::SetService).DefaultText("");
    b.Boolean("Connected", &TPGConnection::Connected, &TPGConnection::SetConnected).Default(0);
    b.Boolean("AllowWrites", &TPGConnection::AllowWrites, &TPGConnection::SetAllowWrites).Default(0).NotStored();
})

TPGConnection::TPGConnection(TComponent* AOwner) : TComponent(AOwner) {}

TPGConnection::~TPGConnection() {
    Destroying();  // the queries it closes run no handler from here on
    auto sets = FDataSets;
    for (TPGDataSet* ds : sets) DetachFromGoingConnection(ds);
    if (FHandle) Pq().PQfinish(FHandle);
}

void TPGConnection::SetConnectionString(const std::string& Value) {
    if (Value == FConnectionString) return;
    std::string error;
    const std::string utf8 = Cp1252ToUtf8(Value);
    if (HoldsPassword(utf8, error))
        throw EDatabaseError(
            Tr("A password is not kept in ConnectionString; give it through ~/.pgpass, PGPASSWORD or a service file"));
    if (!error.empty()) throw EDatabaseError(TrFormat("ConnectionString cannot be read: %1", {error}));
    SetConnected(false);
    FConnectionString = Value;
    // A string read from a form names a server the user may not have chosen.
    FFromForm = HasState(csLoading);
}

void TPGConnection::SetAllowWrites(bool Value) {
    // A form is data from someone else: what it says here is not taken.
    if (HasState(csLoading) || Value == FAllowWrites) return;
    SetConnected(false);
    FAllowWrites = Value;
}

void TPGConnection::SetService(const std::string& Value) {
    if (Value == FService) return;
    SetConnected(false);
    FService = Value;
}

void TPGConnection::Loaded() {
    TComponent::Loaded();
    if (FStreamedConnected) {
        FStreamedConnected = false;
        SetConnected(true);
    }
}

void TPGConnection::SetConnected(bool Value) {
    if (HasState(csLoading)) {
        FStreamedConnected = Value;
        return;
    }
    // A connection that dropped is connected again from scratch.
    if (Value && FHandle && Pq().PQstatus(FHandle) != CONNECTION_OK) SetConnected(false);
    if (Value == Connected()) return;
    if (!Value) {
        auto sets = FDataSets;
        for (TPGDataSet* ds : sets) ds->Close();
        Pq().PQfinish(FHandle);
        FHandle = nullptr;
        FPrefetcher = nullptr;
        FOwnTransaction = false;
        FCursors = 0;
        return;
    }
    // Later keywords win over what the connection string says: the client encoding is always
    // UTF-8, which is what the engine converts from.
    const std::string conninfo = Cp1252ToUtf8(FConnectionString);
    const std::string service = Cp1252ToUtf8(FService);
    std::vector<const char*> keys, values;
    keys.push_back("dbname");
    values.push_back(conninfo.c_str());
    if (!service.empty()) {
        keys.push_back("service");
        values.push_back(service.c_str());
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    keys.push_back("fallback_application_name");
    values.push_back("linhagrafo");
    // A server that only the form names gets none of the user's passwords: the password file is
    // one that is never there (the root folder is the system's), PGPASSWORD is hidden while
    // connecting, and a service file's password is refused below.
    const bool withPassword = !FFromForm || PasswordMayGoTo(KeywordsOf(conninfo));
    if (!withPassword) {
        keys.push_back("passfile");
        values.push_back("/nonexistent/linhagrafo-no-password-file");
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    std::string where;
    if (!service.empty()) where = "service " + service;
    else if (!conninfo.empty()) where = "\"" + conninfo + "\"";
    else where = "the default database";
    PGconn* conn = nullptr;
    if (withPassword) {
        conn = Pq().PQconnectdbParams(keys.data(), values.data(), 1);
    } else {
        std::lock_guard lock(EnvironmentMutex());
        TEnvironmentHidden hidden("PGPASSWORD");
        // The options as libpq completes them (service file, environment) before anything is
        // sent: a password among them would go to the form's server.
        PGconn* probe = Pq().PQconnectStartParams(keys.data(), values.data(), 1);
        bool servicePassword = false;
        if (probe) {
            if (PQconninfoOption* opts = Pq().PQconninfo(probe)) {
                for (PQconninfoOption* o = opts; o->keyword; ++o)
                    if (std::string_view(o->keyword) == "password" && o->val && *o->val) servicePassword = true;
                Pq().PQconninfoFree(opts);
            }
            Pq().PQfinish(probe);
        }
        if (servicePassword)
            throw EDatabaseError(TrFormat("Cannot connect to PostgreSQL (%1): %2",
                                          {where, Tr("a service file gives a password, and the form names another server")}));
        conn = Pq().PQconnectdbParams(keys.data(), values.data(), 1);
    }
    if (!conn) throw EDatabaseError(Tr("Cannot connect to PostgreSQL: out of memory"));
    if (Pq().PQstatus(conn) != CONNECTION_OK) {
        std::string msg = Trimmed(Pq().PQerrorMessage(conn));
        // Made without the user's password: say why, when it failed for want of one.
        if (!withPassword && Pq().PQconnectionNeedsPassword(conn))
            msg = TrFormat("the server asks for a password, and a password from PGPASSWORD, the password file or a "
                           "service file goes only to a server named outside the form (PGHOST, PGPORT, a service) or "
                           "verified by SSL (sslmode=verify-full): %1",
                           {msg});
        Pq().PQfinish(conn);
        throw EDatabaseError(TrFormat("Cannot connect to PostgreSQL (%1): %2", {where, msg}));
    }
    // Dates and amounts in the forms this reads, whatever the server's or the user's defaults;
    // and, unless the application writes, every transaction of the session reads only.
    TResult r(Pq().PQexec(conn, FAllowWrites ? "SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'iso_8601'; SET lc_monetary = 'C'"
                                             : "SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'iso_8601'; SET lc_monetary = 'C'; "
                                               "SET default_transaction_read_only = on"));
    if (Pq().PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        const std::string msg = MessageOf(r.get(), conn);
        Pq().PQfinish(conn);
        throw EDatabaseError(TrFormat("Cannot set up the PostgreSQL session: %1", {msg}));
    }
    FHandle = conn;
}

void TPGConnection::Run(const char* SQL) {
    CollectPrefetch();
    TResult r(Pq().PQexec(FHandle, SQL));
    const ExecStatusType st = Pq().PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw EDatabaseError((Name().empty() ? std::string() : Name() + ": ") +
                             StatementError(MessageOf(r.get(), FHandle), Utf8ToCp1252Lossy(SQL)));
}

void TPGConnection::ExecSQL(const std::string& SQL) {
    SetConnected(true);
    const std::string text = Cp1252ToUtf8(SQL);
    // Inside the datasets' transaction a failed statement would end it for them too: a savepoint
    // keeps their cursors.
    if (FCursors > 0) Run("SAVEPOINT lg_exec");
    try {
        Run(text.c_str());
    } catch (...) {
        if (FCursors > 0) Run("ROLLBACK TO SAVEPOINT lg_exec");
        throw;
    }
    if (FCursors > 0) Run("RELEASE SAVEPOINT lg_exec");
}

std::string TPGConnection::BeginCursor() {
    if (FCursors == 0 && Pq().PQtransactionStatus(FHandle) == PQTRANS_IDLE) {
        // The datasets' cursors read: their transaction is read-only whatever the session's
        // default says (a query may have changed it through set_config), unless the application
        // writes through ExecSQL in it.
        Run(FAllowWrites ? "BEGIN" : "BEGIN READ ONLY");
        FOwnTransaction = true;
    }
    ++FCursors;
    return "lg_cursor_" + std::to_string(++FCursorSerial);
}

void TPGConnection::EndCursor() {
    if (FCursors > 0 && --FCursors == 0 && FOwnTransaction) {
        FOwnTransaction = false;
        // Only reads happened in it unless ExecSQL ran meanwhile, whose work is kept.
        if (FHandle && Pq().PQstatus(FHandle) == CONNECTION_OK)
            Run(Pq().PQtransactionStatus(FHandle) == PQTRANS_INERROR ? "ROLLBACK" : "COMMIT");
    }
}

// ---------------------------------------------------------------------------------------------
// TPGCursor

// A statement run as a server cursor (DECLARE ... CURSOR), read FetchRows rows at a time: rows
// [First, First + Rows) are in Batch, and the piece after it is asked for as soon as Batch comes.
class TPGCursor final : public TSQLBlockCursor {
public:
    TPGCursor(const TPGDataSet& Owner, TPGConnection& Connection, const std::string& SQL)
        : TSQLBlockCursor(Owner), FConnection(Connection), FSQL(SQL) {
        TPlaceholderSQL p = RewriteNamedParams(Cp1252ToUtf8(SQL), psDollarNumbered);
        FText = std::move(p.Text);
        FNames = std::move(p.Names);
    }
    ~TPGCursor() override {
        // A server that cannot take the CLOSE or the COMMIT now (a dropped connection) has let go
        // of the cursor with its transaction: nothing is left to end.
        try {
            CloseServerCursor();
        } catch (...) {
        }
        if (FConnection.FPrefetcher == this) FConnection.FPrefetcher = nullptr;
    }

    void Run(const std::map<std::string, TFieldValue>& Values, std::vector<TSQLColumn>& Columns) override {
        CloseServerCursor();
        FParams.assign(FNames.size(), std::string());
        FIsNull.assign(FNames.size(), 0);
        for (size_t i = 0; i < FNames.size(); ++i) {
            auto it = Values.find(FNames[i]);
            if (it == Values.end()) Fail(TrFormat("Parameter '%1' has no value", {FNames[i]}));
            FIsNull[i] = !ParamTextOf(it->second, FParams[i]);
        }
        Count = -1;
        Declare();
        NextBlock();
        PGresult* res = FBatch.get();
        const int cols = Pq().PQnfields(res);
        FTypes.assign(static_cast<size_t>(cols), 0);
        FKinds.assign(static_cast<size_t>(cols), ftString);
        Columns.assign(static_cast<size_t>(cols), TSQLColumn{});
        for (int c = 0; c < cols; ++c) {
            const size_t k = static_cast<size_t>(c);
            TSQLColumn& column = Columns[k];
            column.Name = Utf8ToCp1252Lossy(Pq().PQfname(res, c));
            FTypes[k] = Pq().PQftype(res, c);
            FKinds[k] = FieldTypeOfDeclaredType(PgTypeNameOf(FTypes[k]), column.Size);
            if (FKinds[k] == ftUnknown) FKinds[k] = ftString;
            // A character column's declared length comes as its type modifier (length + 4).
            if ((FTypes[k] == VarcharOid || FTypes[k] == BpcharOid) && Pq().PQfmod(res, c) >= 4)
                column.Size = Pq().PQfmod(res, c) - 4;
            column.Kind = FKinds[k];
        }
    }

    void Close() override { CloseServerCursor(); }

    // The next piece, asked for ahead, is collected so that the connection can take another
    // command.
    void CollectPrefetch() {
        // The first result is the FETCH's; libpq ends the command with a null one.
        PGconn* conn = FConnection.Handle();
        TResult first;
        while (PGresult* r = Pq().PQgetResult(conn))
            if (!first) first.reset(r);
            else Pq().PQclear(r);
        FNext = std::move(first);
    }

protected:
    int ReadBlock(bool& Last) override {
        PGconn* conn = FConnection.Handle();
        FBatch.reset();
        const std::string fetch = "FETCH FORWARD " + std::to_string(FetchRows) + " FROM " + FName;
        // The next piece was asked for when this one came (or another dataset's command collected
        // it meanwhile); else it is asked for now.
        if (FConnection.FPrefetcher == this) FConnection.CollectPrefetch();
        TResult r = FNext ? std::move(FNext) : TResult();
        if (!r) {
            FConnection.CollectPrefetch();
            r.reset(Pq().PQexec(conn, fetch.c_str()));
        }
        if (Pq().PQresultStatus(r.get()) != PGRES_TUPLES_OK) ServerError(r.get(), FSQL);
        const int rows = Pq().PQntuples(r.get());
        FBatch = std::move(r);
        Last = rows < FetchRows;
        // The server makes the next piece while this one is read: its work and ours overlap, as
        // they do when rows stream. Any other command on the connection collects it first.
        if (!Last && Pq().PQsendQuery(conn, fetch.c_str())) FConnection.FPrefetcher = this;
        return rows;
    }

    void Restart() override {
        CloseServerCursor();
        Declare();
    }

    int CountRows() override {
        const std::string counting = "SELECT count(*) FROM (\n" + FText + "\n) AS lg_counted";
        const std::vector<const char*> values = ParamPointers();
        PGconn* conn = FConnection.Handle();
        FConnection.CollectPrefetch();
        TResult r(Pq().PQexecParams(conn, counting.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                    nullptr, nullptr, 0));
        if (Pq().PQresultStatus(r.get()) != PGRES_TUPLES_OK) ServerError(r.get(), FSQL);
        return static_cast<int>(std::strtoll(Pq().PQgetvalue(r.get(), 0, 0), nullptr, 10));
    }

    void ReadRow(int Row, std::vector<TFieldValue>& Values) override {
        PGresult* res = FBatch.get();
        const size_t cols = FTypes.size();
        Values.resize(cols);
        for (size_t c = 0; c < cols; ++c) {
            const int col = static_cast<int>(c);
            if (Pq().PQgetisnull(res, Row, col)) Values[c] = std::monostate{};
            else
                PgReadValue(std::string_view(Pq().PQgetvalue(res, Row, col),
                                             static_cast<size_t>(Pq().PQgetlength(res, Row, col))),
                            FTypes[c], FKinds[c], Values[c]);
        }
    }

private:
    std::vector<const char*> ParamPointers() const {
        std::vector<const char*> values(FParams.size());
        for (size_t i = 0; i < values.size(); ++i) values[i] = FIsNull[i] ? nullptr : FParams[i].c_str();
        return values;
    }

    [[noreturn]] void ServerError(PGresult* Result, const std::string& SQL) const {
        Fail(StatementError(MessageOf(Result, FConnection.Handle()), SQL));
    }

    void Declare() {
        PGconn* conn = FConnection.Handle();
        const std::string name = FConnection.BeginCursor();
        const std::vector<const char*> values = ParamPointers();
        // The statement goes as the body of the cursor with its values apart: the server parses
        // it as one statement (a second one is refused) and never reads a value as SQL.
        const std::string declare = "DECLARE " + name + " NO SCROLL CURSOR FOR " + FText;
        FConnection.CollectPrefetch();
        TResult r(Pq().PQexecParams(conn, declare.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                    nullptr, nullptr, 0));
        if (Pq().PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            const std::string msg = MessageOf(r.get(), conn);
            FConnection.EndCursor();
            Fail(StatementError(msg, FSQL));
        }
        FName = name;
        StartWindow();
        FBatch.reset();
    }

    void CloseServerCursor() {
        if (FName.empty()) return;
        FBatch.reset();
        const std::string name = std::move(FName);
        FName.clear();
        PGconn* conn = FConnection.Handle();
        FConnection.CollectPrefetch();
        FNext.reset();
        // A cursor of a transaction that failed, or of a connection that dropped, is gone already;
        // closing it would only fail again.
        if (conn && Pq().PQstatus(conn) == CONNECTION_OK && Pq().PQtransactionStatus(conn) != PQTRANS_INERROR)
            TResult(Pq().PQexec(conn, ("CLOSE " + name).c_str()));
        FConnection.EndCursor();
    }

    TPGConnection& FConnection;
    std::string FSQL;                  // Windows-1252, as given (for error messages)
    std::string FText;                 // UTF-8 with $n placeholders
    std::vector<std::string> FNames;   // upper-cased parameter name of each $n
    std::vector<std::string> FParams;  // UTF-8 text of each $n, empty with FIsNull
    std::vector<char> FIsNull;
    std::string FName;  // empty while no cursor is declared
    TResult FBatch;
    TResult FNext;      // the piece after FBatch, when it came before it was read
    std::vector<Oid> FTypes;
    std::vector<TFieldType> FKinds;
};

void TPGConnection::CollectPrefetch() {
    if (TPGCursor* cursor = FPrefetcher) {
        FPrefetcher = nullptr;
        cursor->CollectPrefetch();
    }
}

// ---------------------------------------------------------------------------------------------
// TPGDataSet

LG_DEFINE_ABSTRACT_CLASS(TPGDataSet, TSQLDataSet, [](TClassBuilder<TPGDataSet>& b) {
    b.Reference<TPGConnection>("Connection", &TPGDataSet::Connection, &TPGDataSet::SetConnection);
})

TPGDataSet::TPGDataSet(TComponent* AOwner) : TSQLDataSet(AOwner) {}

TPGDataSet::~TPGDataSet() {
    EndForDestruction();
    MoveToConnection<TPGDataSet, TPGConnection>(this, FConnection, nullptr, &TPGConnection::FDataSets);
}

void TPGDataSet::SetConnection(TPGConnection* Value) {
    if (Value == FConnection) return;
    // While a form loads, its reference is resolved after Active was read: closing then would
    // forget that the form opens the dataset.
    if (!HasState(csLoading)) Close();
    MoveToConnection(this, FConnection, Value, &TPGConnection::FDataSets);
}

void TPGDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TSQLDataSet::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FConnection) SetConnection(nullptr);
}

void TPGDataSet::Connect() { FConnection->SetConnected(true); }

std::unique_ptr<TSQLCursor> TPGDataSet::NewCursor(const std::string& SQL) {
    return std::make_unique<TPGCursor>(*this, *FConnection, SQL);
}

// ---------------------------------------------------------------------------------------------
// TPGQuery

LG_DEFINE_CLASS(TPGQuery, TPGDataSet, [](TClassBuilder<TPGQuery>& b) { DefineSQLQueryProperties(b); })

// ---------------------------------------------------------------------------------------------
// TPGTable

LG_DEFINE_CLASS(TPGTable, TPGDataSet, [](TClassBuilder<TPGTable>& b) { DefineSQLTableProperties(b); })

std::string TPGTable::QuotedTableName() {
    Connection()->SetConnected(true);
    PGconn* conn = Connection()->Handle();
    // The name is looked up, never pasted: only a table or view that exists and that the search
    // path shows (or that its schema names) is selected from, by its own names, quoted.
    const std::string wanted = Cp1252ToUtf8(TableName());
    const size_t dot = wanted.find('.');
    const std::string schema = dot == std::string::npos ? std::string() : wanted.substr(0, dot);
    const std::string table = dot == std::string::npos ? wanted : wanted.substr(dot + 1);
    const char* values[] = {schema.c_str(), table.c_str()};
    const char* lookup =
        "SELECT n.nspname, c.relname FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') AND lower(c.relname) = lower($2) "
        "AND (CASE WHEN $1 = '' THEN pg_catalog.pg_table_is_visible(c.oid) ELSE lower(n.nspname) = lower($1) END) "
        "ORDER BY c.relname = $2 DESC, n.nspname = $1 DESC LIMIT 1";
    const Oid types[] = {TextOid, TextOid};
    Connection()->CollectPrefetch();
    TResult r(Pq().PQexecParams(conn, lookup, 2, types, values, nullptr, nullptr, 0));
    if (Pq().PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        DatabaseError(StatementError(MessageOf(r.get(), conn), Utf8ToCp1252Lossy(lookup)));
    if (Pq().PQntuples(r.get()) == 0)
        DatabaseError(TrFormat("Table '%1' not found in database \"%2\"", {TableName(), std::string(Pq().PQdb(conn))}));
    const std::string real = QuoteIdentifier(Pq().PQgetvalue(r.get(), 0, 0)) + "." + QuoteIdentifier(Pq().PQgetvalue(r.get(), 0, 1));
    return Utf8ToCp1252Lossy(real);
}

}  // namespace linhagrafo
