#include "linhagrafo/data/odbc_dataset.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "loaded_library_p.h"
#include "odbc/odbc_pieces_p.h"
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
// The client library's functions, from LINHAGRAFO_SONAME_ODBC when the first connection needs them.
#define LG_ODBC_FUNCTIONS(X) X(SQLAllocHandle) X(SQLBindCol) X(SQLBindParameter) X(SQLColAttribute) X(SQLDescribeCol) X(SQLDisconnect) X(SQLDriverConnect) X(SQLExecDirect) X(SQLExecute) X(SQLFetch) X(SQLFreeHandle) X(SQLFreeStmt) X(SQLGetData) X(SQLGetDiagRec) X(SQLGetInfo) X(SQLNumResultCols) X(SQLPrepare) X(SQLSetConnectAttr) X(SQLSetEnvAttr) X(SQLSetStmtAttr) X(SQLTables)
LG_LOADED_FUNCTIONS(TOdbcFunctions, Odbc, LINHAGRAFO_SONAME_ODBC, LG_ODBC_FUNCTIONS)
}  // namespace
}  // namespace linhagrafo


namespace linhagrafo {

namespace {

// Rows of a block, and the most bytes the bound buffers of one block take. The PostgreSQL
// driver reading with a cursor asks the server for a whole block when it is larger than its own
// piece (Fetch=), and for the rest of a block in a second round trip when its piece ends inside
// one: large blocks keep the round trips few.
constexpr SQLULEN MaxBlockRows = 4096;
constexpr size_t MaxBlockBytes = size_t{1} << 20;
// A column wider than this (in bytes of UTF-8 text) is read value by value with SQLGetData.
constexpr SQLULEN MaxBoundBytes = 32768;
// The most bytes one value read in pieces may hold (a driver that never ends one stops there).
constexpr size_t kMostPiecedValue = size_t{1} << 28;

// Frees a statement handle when its TStmt goes out of scope, also when an exception is thrown. A
// statement belongs to its connection, so it has to be gone before the connection handle is freed.
struct TStmtCloser {
    void operator()(void* S) const { Odbc().SQLFreeHandle(SQL_HANDLE_STMT, S); }
};
using TStmt = std::unique_ptr<void, TStmtCloser>;

// ODBC takes non-const pointers even for input. The result points into S, so S must outlive the
// call, and for that reason callers pass a named string.
SQLCHAR* Sql(const std::string& S) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(S.c_str())); }

// Joins the handle's diagnostic records, which ODBC numbers from 1, until a read fails. It must
// run before the handle is freed, since the records go with it.
std::string DiagnosticsOf(SQLSMALLINT Type, SQLHANDLE Handle) {
    std::string all;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {};
        SQLCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        // A message longer than the buffer is cut but still counts as success, so the loop goes on
        // to the next record.
        if (!SQL_SUCCEEDED(Odbc().SQLGetDiagRec(Type, Handle, i, state, &native, text, sizeof text, &len))) break;
        if (!all.empty()) all += "; ";
        all += reinterpret_cast<char*>(text);
    }
    return all.empty() ? "no diagnostics from the driver" : all;
}

// The SQL name of an ODBC type, for the kinds shared by every backend.
const char* TypeNameOf(SQLSMALLINT Type) {
    switch (Type) {
        case SQL_BIT: return "boolean";
        case SQL_TINYINT: case SQL_SMALLINT: return "smallint";
        case SQL_INTEGER: return "integer";
        case SQL_BIGINT: return "bigint";
        case SQL_NUMERIC: case SQL_DECIMAL: return "numeric";
        case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: return "double";
        case SQL_TYPE_DATE: case SQL_DATE: return "date";
        case SQL_TYPE_TIME: case SQL_TIME: return "time";
        case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return "timestamp";
        case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return "blob";
        case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR: return "text";
        default: return "varchar";
    }
}

// The bytes a column's text takes at most, or 0 when its size is unknown.
SQLULEN TextBytesOf(SQLSMALLINT Type, SQLULEN Size) {
    switch (Type) {
        case SQL_BIT: case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: return 24;
        case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: return 40;
        // Size counts digits; the extra four leave room for the sign and the decimal point. A
        // numeric(10,2) gets 14 bytes, and -12345678.90 takes 12.
        case SQL_NUMERIC: case SQL_DECIMAL: return Size + 4;
        case SQL_TYPE_DATE: case SQL_DATE: case SQL_TYPE_TIME: case SQL_TIME: case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP: return 48;
        case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return Size;
        default: return Size * 4;  // characters of up to four UTF-8 bytes
    }
}

// One item of a connection string: its key as written and where its value lies.
struct TConnItem {
    std::string Key;
    size_t ValueStart = 0, ValueEnd = 0;
};

// The items of a connection string as the driver manager reads them: items are separated by ';'
// (empty items skipped), a key runs to '=', and a value in braces runs to its '}' and may hold
// ';'. With DoubledBraces a "}}" inside braces stands for '}', as some drivers read it.
std::vector<TConnItem> ConnectionItems(const std::string& S, bool DoubledBraces) {
    std::vector<TConnItem> items;
    size_t i = 0;
    while (i < S.size()) {
        if (S[i] == ';') {
            ++i;
            continue;
        }
        const size_t stop = S.find_first_of("=;", i);
        if (stop == std::string::npos || S[stop] == ';') {  // an item without a value
            i = stop == std::string::npos ? S.size() : stop + 1;
            continue;
        }
        TConnItem item;
        item.Key = S.substr(i, stop - i);
        size_t v = stop + 1;
        while (v < S.size() && S[v] == ' ') ++v;
        item.ValueStart = v;
        size_t end = v;
        if (v < S.size() && S[v] == '{') {
            end = v + 1;
            for (;;) {
                end = S.find('}', end);
                if (end == std::string::npos) {
                    end = S.size();
                    break;
                }
                if (DoubledBraces && end + 1 < S.size() && S[end + 1] == '}') {
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
        }
        end = std::min(S.find(';', end), S.size());
        item.ValueEnd = end;
        items.push_back(std::move(item));
        i = end;
    }
    return items;
}

bool IsPasswordKey(const std::string& Key) {
    const std::string k = UpperCase(Trim(Key));
    return k == "PWD" || k == "PASSWORD";
}

// Whether the connection string names a password (PWD=, Password=) in any item, keys compared
// without case, under either reading of braces.
bool HoldsPassword(const std::string& S) {
    for (bool doubled : {false, true})
        for (const TConnItem& item : ConnectionItems(S, doubled))
            if (IsPasswordKey(item.Key)) return true;
    return false;
}

// What a connection string read from a form may not say, or empty: it would load a library
// of the form's choosing (a driver or setup library named by its path, a driver's extension),
// read a data source file sent with it, or write a file.
std::string FormRefusal(const std::string& S) {
    for (bool doubled : {false, true})
        for (const TConnItem& item : ConnectionItems(S, doubled)) {
            const std::string key = UpperCase(Trim(item.Key));
            const std::string value = S.substr(item.ValueStart, item.ValueEnd - item.ValueStart);
            if (key == "SAVEFILE" || key == "FILEDSN" || key == "LOADEXT" || key == "PLUGIN_DIR")
                return key + "=";
            if ((key == "DRIVER" || key == "SETUP") && value.find('/') != std::string::npos) return key + "= with a path";
        }
    return {};
}

}  // namespace

// The connection string with the value of every password item replaced by "***", for messages.
std::string MaskConnectionPasswords(const std::string& S) {
    std::string masked = S;
    for (bool doubled : {false, true}) {
        std::string next;
        size_t at = 0;
        for (const TConnItem& item : ConnectionItems(masked, doubled)) {
            if (!IsPasswordKey(item.Key)) continue;
            next += masked.substr(at, item.ValueStart - at) + "***";
            at = item.ValueEnd;
        }
        masked = next + masked.substr(at);
    }
    return masked;
}

namespace {

// A thread that runs one job at a time for a cursor (the fetch of the block after the one the
// dataset reads), made when first started and kept until the cursor goes.
class TFetchThread {
public:
    explicit TFetchThread(std::function<void()> Job) : FJob(std::move(Job)) {}
    ~TFetchThread() {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FQuit = true;
        }
        FWake.notify_all();
        if (FThread.joinable()) FThread.join();
    }
    TFetchThread(const TFetchThread&) = delete;
    TFetchThread& operator=(const TFetchThread&) = delete;

    // Starts the job; false when no thread could be made (the caller then fetches itself).
    bool Start() {
        if (!FThread.joinable()) {
            try {
                FThread = std::thread([this] { Work(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        {
            std::lock_guard<std::mutex> lock(FLock);
            FRunning = true;
        }
        FWake.notify_one();
        return true;
    }
    // Waits until the job started last has ended; at once when none runs.
    void Finish() {
        std::unique_lock<std::mutex> lock(FLock);
        FEnded.wait(lock, [this] { return !FRunning; });
    }

private:
    void Work() {
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            FWake.wait(lock, [this] { return FRunning || FQuit; });
            if (FQuit) return;
            lock.unlock();
            FJob();
            lock.lock();
            FRunning = false;
            FEnded.notify_all();
        }
    }

    std::function<void()> FJob;  // never throws
    std::mutex FLock;
    std::condition_variable FWake, FEnded;
    bool FRunning = false, FQuit = false;
    std::thread FThread;
};

// Whether the database's columns hold only values of their declared types, so that an integer
// column's values can be bound as integers: SQLite's column may hold any text, which is read as
// the text it is.
bool ColumnsAreTyped(const std::string& Dbms) {
    return SameText(Dbms, "PostgreSQL") || SameText(Dbms, "MariaDB") || SameText(Dbms, "MySQL");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TODBCConnection

LG_DEFINE_CLASS(TODBCConnection, TComponent, [](TClassBuilder<TODBCConnection>& b) {
    b.String("DSN", &TODBCConnection::DSN, &TODBCConnection::SetDSN).DefaultText("");
    b.String("ConnectionString", &TODBCConnection::ConnectionString, &TODBCConnection::SetConnectionString)
        .DefaultText("");
    b.Boolean("Connected", &TODBCConnection::Connected, &TODBCConnection::SetConnected).Default(0);
    b.Boolean("AllowWrites", &TODBCConnection::AllowWrites, &TODBCConnection::SetAllowWrites).Default(0).NotStored();
})

void TODBCConnection::SetAllowWrites(bool Value) {
    // A form is data from someone else: what it says here is not taken.
    if (HasState(csLoading) || Value == FAllowWrites) return;
    SetConnected(false);
    FAllowWrites = Value;
}

TODBCConnection::TODBCConnection(TComponent* AOwner) : TComponent(AOwner) {}

TODBCConnection::~TODBCConnection() {
    Destroying();  // the queries it closes run no handler from here on
    auto sets = FDataSets;
    for (TODBCDataSet* ds : sets) DetachFromGoingConnection(ds);
    Disconnect();
}

void TODBCConnection::SetDSN(const std::string& Value) {
    if (Value == FDSN) return;
    // The name is put into the connection string as DSN=name; and a semicolon in it would begin
    // another key. The check precedes the disconnect, so a refused name leaves the connection as
    // it was.
    if (Value.find_first_of(";{}=") != std::string::npos)
        throw EDatabaseError(TrFormat("A DSN is a data source's name, without ';', '=' or braces: '%1'", {Value}));
    SetConnected(false);
    FDSN = Value;
}

void TODBCConnection::SetConnectionString(const std::string& Value) {
    if (Value == FConnectionString) return;
    if (HoldsPassword(Value))
        throw EDatabaseError(
            Tr("A password is not kept in ConnectionString; give it in the DSN's entry of odbc.ini or by the driver's "
               "own means"));
    // A form is data from someone else: it names a driver by its name in odbcinst.ini, never a
    // library to load, and it writes nothing.
    if (HasState(csLoading))
        if (const std::string refused = FormRefusal(Value); !refused.empty())
            throw EDatabaseError(TrFormat("A form's ConnectionString may not hold %1: name a driver of odbcinst.ini "
                                          "or a DSN of odbc.ini",
                                          {refused}));
    SetConnected(false);
    FConnectionString = Value;
}

void TODBCConnection::Loaded() {
    TComponent::Loaded();
    if (FStreamedConnected) {
        // Cleared before connecting, so a failed attempt leaves no request pending.
        FStreamedConnected = false;
        SetConnected(true);
    }
}

std::string TODBCConnection::Diagnostics(short HandleType, void* Handle) const { return DiagnosticsOf(HandleType, Handle); }

void TODBCConnection::Disconnect() noexcept {
    if (!FDbc) return;
    Quiet();
    Odbc().SQLDisconnect(FDbc);
    Odbc().SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
    Odbc().SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
    FDbc = FEnv = nullptr;
}

void TODBCConnection::SetConnected(bool Value) {
    if (HasState(csLoading)) {
        FStreamedConnected = Value;
        return;
    }
    if (Value == Connected()) return;
    if (!Value) {
        auto sets = FDataSets;
        for (TODBCDataSet* ds : sets) ds->Close();
        Disconnect();
        return;
    }
    std::string conn;
    if (!FDSN.empty()) conn = "DSN=" + Cp1252ToUtf8(FDSN) + ";";
    conn += Cp1252ToUtf8(FConnectionString);
    // The PostgreSQL driver's own read-only switch (it refuses what is not a SELECT); it comes
    // last, so that neither the DSN nor the form's string turns it off. Other drivers ignore a
    // keyword they do not know.
    if (!conn.empty() && !FAllowWrites) {
        conn += (conn.back() == ';' ? "" : ";") + std::string("ReadOnly=1");
        // A brace left open would swallow it.
        for (bool doubled : {false, true}) {
            const auto items = ConnectionItems(conn, doubled);
            if (items.empty() || items.back().Key != "ReadOnly")
                throw EDatabaseError(Tr("Cannot connect through ODBC: ConnectionString has a brace that is not closed"));
        }
    }
    if (conn.empty()) throw EDatabaseError(Tr("Cannot connect through ODBC without a DSN or ConnectionString"));
    // A password never reaches here (the string is refused when set); a message masks one all the same.
    const std::string where =
        FDSN.empty() ? "\"" + MaskConnectionPasswords(Cp1252ToUtf8(FConnectionString)) + "\"" : "DSN " + Cp1252ToUtf8(FDSN);
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    if (!SQL_SUCCEEDED(Odbc().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw EDatabaseError(Tr("Cannot connect through ODBC: the driver manager gave no environment"));
    Odbc().SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    Odbc().SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // A report reads: the driver is asked for a read-only connection. Drivers may take this as a
    // hint only (see odbc_dataset.h); the statements of datasets are reads all the same.
    if (!FAllowWrites)
        Odbc().SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    const SQLRETURN rc = Odbc().SQLDriverConnect(dbc, nullptr, Sql(conn), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        const std::string msg = DiagnosticsOf(SQL_HANDLE_DBC, dbc);
        Odbc().SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        Odbc().SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw EDatabaseError(TrFormat("Cannot connect through ODBC (%1): %2", {where, msg}));
    }
    FEnv = env;
    FDbc = dbc;
    FSessionReadOnly = false;
    if (!FAllowWrites) MakeSessionReadOnly(where);
}

namespace {

// Whether a statement begins as a query: its first word, past blanks and comments, is one that
// reads. A comment MariaDB runs ("/*!...*/", "/*M!...*/") is no comment here.
bool BeginsAsQuery(std::string_view S) {
    size_t i = 0;
    for (;;) {
        while (i < S.size() && std::isspace(static_cast<unsigned char>(S[i]))) ++i;
        if (S.substr(i, 2) == "--") {
            const size_t end = S.find('\n', i);
            if (end == std::string_view::npos) return false;
            i = end + 1;
        } else if (S.substr(i, 2) == "/*" && S.substr(i, 3) != "/*!" && S.substr(i, 4) != "/*M!") {
            const size_t end = S.find("*/", i + 2);
            if (end == std::string_view::npos) return false;
            i = end + 2;
        } else {
            break;
        }
    }
    if (i < S.size() && S[i] == '(') return true;
    size_t j = i;
    while (j < S.size() && std::isalpha(static_cast<unsigned char>(S[j]))) ++j;
    const std::string_view word = S.substr(i, j - i);
    for (const char* w : {"SELECT", "WITH", "VALUES", "TABLE", "SHOW"})
        if (SameText(word, w)) return true;
    return false;
}

}  // namespace

void TODBCConnection::MakeSessionReadOnly(const std::string& Where) {
    char dbms[64] = {};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(Odbc().SQLGetInfo(FDbc, SQL_DBMS_NAME, dbms, sizeof dbms, &len))) return;
    const std::string name = dbms;
    const char* statement = nullptr;
    if (name.find("MariaDB") != std::string::npos || name.find("MySQL") != std::string::npos)
        statement = "SET SESSION TRANSACTION READ ONLY";
    else if (name == "SQLite")
        statement = "PRAGMA query_only = 1";
    if (!statement) return;
    SQLHSTMT raw = nullptr;
    Odbc().SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &raw);
    std::string msg;
    {
        TStmt stmt(raw);
        const SQLRETURN rc = Odbc().SQLExecDirect(raw, Sql(std::string(statement)), SQL_NTS);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) msg = DiagnosticsOf(SQL_HANDLE_STMT, raw);
    }
    if (!msg.empty()) {
        Disconnect();
        throw EDatabaseError(TrFormat("Cannot connect through ODBC (%1): the session could not be made read-only: %2",
                                      {Where, msg}));
    }
    FSessionReadOnly = true;
}

void TODBCConnection::ExecSQL(const std::string& SQL) {
    SetConnected(true);
    Quiet();
    SQLHSTMT raw = nullptr;
    Odbc().SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &raw);
    TStmt stmt(raw);
    const std::string text = Cp1252ToUtf8(SQL);
    const SQLRETURN rc = Odbc().SQLExecDirect(raw, Sql(text), SQL_NTS);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw EDatabaseError((Name().empty() ? std::string() : Name() + ": ") +
                             StatementError(DiagnosticsOf(SQL_HANDLE_STMT, raw), SQL));
}

// ---------------------------------------------------------------------------------------------
// TODBCCursor

// A statement and its last block: rows [First, First + Rows) are in the bound buffers of the
// block at hand (a block) or, read one at a time, row First is in RowText. Reading blocks, the
// next one may be on its way into the other block's buffers, on the fetch thread.
class TODBCCursor final : public TSQLBlockCursor {
public:
    TODBCCursor(const TODBCDataSet& Owner, TODBCConnection& Connection, const std::string& SQL)
        : TSQLBlockCursor(Owner), FConnection(Connection), FSQL(SQL) {
        TPlaceholderSQL p = RewriteNamedParams(Cp1252ToUtf8(SQL), psQuestionMark);
        if (p.Several) Fail(StatementError("only one statement may be run by a dataset", SQL));
        FText = std::move(p.Text);
        FBeginsAsQuery = BeginsAsQuery(FText);
        FNames = std::move(p.Names);
    }
    ~TODBCCursor() override {
        DropAsked();
        FThread.reset();
        // The statement is freed below, while no other fetch of the connection runs.
        FConnection.Quiet();
    }

    // Lets the fetch asked of the thread end; its block stays for the dataset to take.
    void FinishFetch() {
        if (FAsked) FThread->Finish();
    }

    void Run(const std::map<std::string, TFieldValue>& Values, std::vector<TSQLColumn>& Columns) override {
        DropAsked();
        FConnection.Quiet();
        if (FConnection.FSessionReadOnly && !FBeginsAsQuery)
            Fail(StatementError("a report's statement only reads: it begins with SELECT or WITH", FSQL));
        const size_t np = FNames.size();
        FParamText.assign(np, std::string());
        FParamInt.assign(np, 0);
        FParamBit.assign(np, 0);
        FParamInd.assign(np, 0);
        for (size_t i = 0; i < np; ++i) {
            auto it = Values.find(FNames[i]);
            if (it == Values.end()) Fail(TrFormat("Parameter '%1' has no value", {FNames[i]}));
            const TFieldValue& v = it->second;
            // Integers and booleans go as what they are; text and exact decimals as text.
            if (auto* n = std::get_if<int64_t>(&v)) {
                FParamInt[i] = *n;
                FParamInd[i] = -1000;
            } else if (auto* b = std::get_if<bool>(&v)) {
                FParamBit[i] = *b ? 1 : 0;
                FParamInd[i] = -1001;
            } else if (ParamTextOf(v, FParamText[i])) {
                FParamInd[i] = static_cast<SQLLEN>(FParamText[i].size());
            } else {
                FParamInd[i] = SQL_NULL_DATA;
            }
        }
        FStmt.reset();
        SQLHSTMT raw = nullptr;
        if (!SQL_SUCCEEDED(Odbc().SQLAllocHandle(SQL_HANDLE_STMT, FConnection.Handle(), &raw)))
            Fail(DiagnosticsOf(SQL_HANDLE_DBC, FConnection.Handle()));
        FStmt.reset(raw);
        Execute(raw, FText, true);
        SQLSMALLINT cols = 0;
        Odbc().SQLNumResultCols(raw, &cols);
        if (cols <= 0) Fail(StatementError("the statement returns no records", FSQL));

        const size_t n = static_cast<size_t>(cols);
        FKinds.assign(n, ftString);
        std::vector<TBinding> bind(n);
        Columns.assign(n, TSQLColumn{});
        size_t rowBytes = 0;
        FBlock = true;
        const bool typed = ColumnsAreTyped(DbmsName());
        for (size_t c = 0; c < n; ++c) {
            SQLCHAR name[512] = {};
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            Odbc().SQLDescribeCol(raw, static_cast<SQLUSMALLINT>(c + 1), name, sizeof name, &nameLen, &type, &size, &digits,
                                  &nullable);
            TSQLColumn& column = Columns[c];
            column.Name = Utf8ToCp1252Lossy(reinterpret_cast<char*>(name));
            FKinds[c] = FieldTypeOfDeclaredType(TypeNameOf(type), column.Size);
            // BOOLEAN of MariaDB and MySQL, kept as TINYINT(1): a boolean, as their connectors read it.
            if (c < FBooleans.size() && FBooleans[c]) FKinds[c] = ftBoolean;
            if (FKinds[c] == ftFloat) {
                // A driver that hands a NUMERIC column over as a double (SQLite's) still names its
                // declared type: read as a decimal, every digit of its text is kept.
                SQLCHAR decl[128] = {};
                SQLSMALLINT declLen = 0;
                int declSize = 0;
                if (SQL_SUCCEEDED(Odbc().SQLColAttribute(raw, static_cast<SQLUSMALLINT>(c + 1), SQL_DESC_TYPE_NAME, decl,
                                                         sizeof decl, &declLen, nullptr)) &&
                    IsDecimalFieldType(FieldTypeOfDeclaredType(reinterpret_cast<char*>(decl), declSize)))
                    FKinds[c] = ftBCD;
            }
            if (FKinds[c] == ftUnknown) FKinds[c] = ftString;
            if (IsTextFieldType(FKinds[c]) && type != SQL_LONGVARCHAR && type != SQL_WLONGVARCHAR && size > 0 && size < 65536)
                column.Size = static_cast<int>(size);
            column.Kind = FKinds[c];
            TBinding& b = bind[c];
            if (typed && IsIntegerFieldType(FKinds[c]) && IsSignedIntegerColumn(raw, c, type)) {
                // The driver's own conversion of its integer, not its text read back here.
                b.CType = SQL_C_SBIGINT;
                b.Width = sizeof(SQLBIGINT);
            } else {
                const SQLULEN bytes = TextBytesOf(type, size);
                if (bytes == 0 || bytes > MaxBoundBytes) FBlock = false;
                b.CType = IsBinaryFieldType(FKinds[c]) ? SQL_C_BINARY : SQL_C_CHAR;
                b.Width = static_cast<SQLLEN>(bytes + 1);
            }
            rowBytes += static_cast<size_t>(b.Width) + sizeof(SQLLEN);
        }
        FBlockRows = 1;
        if (FBlock) {
            // Column-wise binding of a block of rows into buffers of the columns' sizes.
            const SQLULEN rows = std::clamp<SQLULEN>(MaxBlockBytes / std::max<size_t>(rowBytes, 1), 1, MaxBlockRows);
            Odbc().SQLSetStmtAttr(raw, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
            FBlockRows = SQL_SUCCEEDED(Odbc().SQLSetStmtAttr(raw, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))
                             ? rows
                             : 1;
            Odbc().SQLSetStmtAttr(raw, SQL_ATTR_ROWS_FETCHED_PTR, &FFetched, 0);
            // The buffers stay from the last run when the columns are bound as before (a
            // detail's statement run again for each record of its master).
            size_t at = 0;
            for (TBinding& b : bind) {
                b.Offset = at;
                at += (static_cast<size_t>(b.Width) * FBlockRows + 7) / 8 * 8;  // the next column aligned
            }
            if (bind != FBinding || FBlockRows != FBufferRows)
                for (TBlock& block : FBlocks) {
                    block.Data.reset(new char[std::max<size_t>(at, 1)]);
                    block.Lengths.reset(new SQLLEN[n * FBlockRows]);
                }
            FBufferRows = FBlockRows;
            FBinding = std::move(bind);
        } else {
            FBinding.clear();
        }
        FAt = 0;
        FTaken = 0;
        FRowText.assign(n, std::string());
        FRowNull.assign(n, 1);
        StartWindow();
        Count = -1;
        FFetched = 0;
        NextBlock();
    }

protected:
    int ReadBlock(bool& Last) override {
        if (FBlock) return TakeBlock(Last);
        SQLHSTMT stmt = FStmt.get();
        FConnection.Quiet();
        const SQLRETURN rc = Odbc().SQLFetch(stmt);
        if (rc == SQL_NO_DATA) {
            Last = true;
            return 0;
        }
        if (!SQL_SUCCEEDED(rc)) StatementFailed(stmt);
        // One row: each value read whole, in pieces as long as the driver has more.
        for (size_t c = 0; c < FRowText.size(); ++c) {
            const bool text = !IsBinaryFieldType(FKinds[c]);
            const auto get = [&](char* Buf, SQLLEN Size, SQLLEN& Len) {
                return Odbc().SQLGetData(stmt, static_cast<SQLUSMALLINT>(c + 1), text ? SQL_C_CHAR : SQL_C_BINARY, Buf, Size, &Len);
            };
            switch (ReadValueInPieces(get, text, FRowText[c], kMostPiecedValue)) {
                case TPiecesRead::Value: FRowNull[c] = 0; break;
                case TPiecesRead::Null: FRowNull[c] = 1; break;
                case TPiecesRead::Failed: StatementFailed(stmt);
                case TPiecesRead::Malformed:
                    Fail(StatementError("the driver gave the value of column " + IntToStr(static_cast<int64_t>(c + 1)) +
                                            " in pieces that make no value",
                                        FSQL));
            }
        }
        return 1;
    }

    void Restart() override {
        DropAsked();
        FConnection.Quiet();
        SQLHSTMT stmt = FStmt.get();
        Odbc().SQLFreeStmt(stmt, SQL_CLOSE);
        FTaken = 0;
        const SQLRETURN rc = Odbc().SQLExecute(stmt);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) StatementFailed(stmt);
    }

    int CountRows() override {
        FConnection.Quiet();
        SQLHSTMT raw = nullptr;
        Odbc().SQLAllocHandle(SQL_HANDLE_STMT, FConnection.Handle(), &raw);
        TStmt stmt(raw);
        Execute(raw, "SELECT count(*) FROM (\n" + FText + "\n) lg_counted");
        SQLBIGINT n = 0;
        SQLLEN len = 0;
        if (!SQL_SUCCEEDED(Odbc().SQLFetch(raw)) || !SQL_SUCCEEDED(Odbc().SQLGetData(raw, 1, SQL_C_SBIGINT, &n, 0, &len)))
            StatementFailed(raw);
        return static_cast<int>(n);
    }

    void ReadRow(int Row, std::vector<TFieldValue>& Values) override {
        const size_t row = static_cast<size_t>(Row);
        const size_t cols = FKinds.size();
        Values.resize(cols);
        const TBlock& block = FBlocks[FAt];
        for (size_t c = 0; c < cols; ++c) {
            std::string_view text;
            if (FBlock) {
                const SQLLEN len = block.Lengths[c * FBlockRows + row];
                if (len == SQL_NULL_DATA) {
                    Values[c] = std::monostate{};
                    continue;
                }
                const TBinding& b = FBinding[c];
                const char* at = block.Data.get() + b.Offset + row * static_cast<size_t>(b.Width);
                if (b.CType == SQL_C_SBIGINT) {
                    SQLBIGINT n = 0;
                    std::memcpy(&n, at, sizeof n);
                    Values[c] = static_cast<int64_t>(n);
                    continue;
                }
                text = std::string_view(at, static_cast<size_t>(len));
            } else {
                if (FRowNull[c]) {
                    Values[c] = std::monostate{};
                    continue;
                }
                text = FRowText[c];
            }
            OdbcReadValue(text, FKinds[c], Values[c]);
        }
    }

private:
    friend class TODBCConnection;

    // How a column is bound: its C type, the bytes of one value, and where its values begin in
    // a block's buffer.
    struct TBinding {
        SQLSMALLINT CType = SQL_C_CHAR;
        SQLLEN Width = 0;
        size_t Offset = 0;
        bool operator==(const TBinding& O) const { return CType == O.CType && Width == O.Width && Offset == O.Offset; }
    };
    // A block's bound buffers (column after column, Rows values of FBinding's widths) and their
    // lengths (column after column), with what its fetch gave.
    struct TBlock {
        std::unique_ptr<char[]> Data;
        std::unique_ptr<SQLLEN[]> Lengths;
        int Rows = 0;
        bool Last = false;
        bool Failed = false;
        std::string Error;  // the driver's diagnostics of a fetch that failed
    };

    [[noreturn]] void StatementFailed(void* Stmt) const {
        Fail(StatementError(DiagnosticsOf(SQL_HANDLE_STMT, Stmt), FSQL));
    }

    // The name of the database behind the connection, asked once.
    const std::string& DbmsName() {
        if (!FDbmsKnown) {
            char dbms[64] = {};
            SQLSMALLINT len = 0;
            if (SQL_SUCCEEDED(Odbc().SQLGetInfo(FConnection.Handle(), SQL_DBMS_NAME, dbms, sizeof dbms, &len)))
                FDbms = dbms;
            FDbmsKnown = true;
        }
        return FDbms;
    }

    // Whether column C (0-based) of Stmt, of ODBC type Type, is an integer column whose every
    // value fits a signed 64-bit integer.
    static bool IsSignedIntegerColumn(void* Stmt, size_t C, SQLSMALLINT Type) {
        if (Type != SQL_TINYINT && Type != SQL_SMALLINT && Type != SQL_INTEGER && Type != SQL_BIGINT) return false;
        if (Type != SQL_BIGINT) return true;
        SQLLEN isUnsigned = SQL_TRUE;
        return SQL_SUCCEEDED(Odbc().SQLColAttribute(Stmt, static_cast<SQLUSMALLINT>(C + 1), SQL_DESC_UNSIGNED, nullptr, 0,
                                                    nullptr, &isUnsigned)) &&
               isUnsigned == SQL_FALSE;
    }

    // Fetches the next block into B, on whichever thread: binds the columns to B's buffers and
    // keeps what the driver said. Throws nothing.
    void FetchInto(TBlock& B) noexcept {
        B.Rows = 0;
        B.Last = false;
        B.Failed = false;
        try {
            B.Error.clear();
            SQLHSTMT stmt = FStmt.get();
            for (size_t c = 0; c < FBinding.size(); ++c) {
                const TBinding& b = FBinding[c];
                if (!SQL_SUCCEEDED(Odbc().SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), b.CType, B.Data.get() + b.Offset,
                                                     b.Width, B.Lengths.get() + c * FBlockRows))) {
                    B.Failed = true;
                    B.Error = DiagnosticsOf(SQL_HANDLE_STMT, stmt);
                    return;
                }
            }
            const SQLRETURN rc = Odbc().SQLFetch(stmt);
            if (rc == SQL_NO_DATA) {
                B.Last = true;
                return;
            }
            if (!SQL_SUCCEEDED(rc)) {
                B.Failed = true;
                B.Error = DiagnosticsOf(SQL_HANDLE_STMT, stmt);
                return;
            }
            B.Rows = static_cast<int>(FFetched);
            B.Last = FFetched < FBlockRows;
        } catch (...) {  // no memory for the diagnostics
            B.Failed = true;
        }
    }

    // The block after the one at hand becomes the one at hand: the one the thread fetched, or
    // one fetched now. Once the dataset reads past the first block of a run, the block after
    // this one is asked of the thread.
    int TakeBlock(bool& Last) {
        const size_t next = 1 - FAt;
        if (FAsked) {
            FThread->Finish();
            FAsked = false;
        } else {
            FConnection.Quiet();
            FetchInto(FBlocks[next]);
        }
        FAt = next;
        const TBlock& b = FBlocks[FAt];
        if (b.Failed) Fail(StatementError(b.Error.empty() ? "no diagnostics from the driver" : b.Error, FSQL));
        for (size_t c = 0; c < FBinding.size(); ++c) {
            if (FBinding[c].CType == SQL_C_SBIGINT) continue;
            const SQLLEN* lengths = b.Lengths.get() + c * FBlockRows;
            for (int r = 0; r < b.Rows; ++r) {
                const SQLLEN len = lengths[r];
                if (len != SQL_NULL_DATA && (len == SQL_NO_TOTAL || len < 0 || len >= FBinding[c].Width))
                    Fail(StatementError("a value of column " + IntToStr(static_cast<int64_t>(c + 1)) +
                                            " is longer than the driver said the column holds",
                                        FSQL));
            }
        }
        Last = b.Last;
        if (!Last && ++FTaken > 1) AskNext();
        return b.Rows;
    }

    // Starts the fetch of the block after the one at hand on the thread (made the first time).
    void AskNext() {
        if (!FThread) FThread = std::make_unique<TFetchThread>([this] { FetchInto(FBlocks[1 - FAt]); });
        FConnection.Quiet();  // another statement's fetch on the connection ends first
        if (!FThread->Start()) return;
        FAsked = true;
        FConnection.FReader = this;
    }

    // Forgets the block asked of the thread, once its fetch has ended.
    void DropAsked() {
        FinishFetch();
        FAsked = false;
        if (FConnection.FReader == this) FConnection.FReader = nullptr;
    }

    // For MariaDB and MySQL: which columns of the prepared Stmt are TINYINT(1), what these
    // databases make of BOOLEAN, looked up in the catalogue by their base columns.
    std::vector<bool> BooleanTinyints(void* Stmt) {
        std::vector<bool> r;
        const std::string& dbms = DbmsName();
        if (!SameText(dbms, "MariaDB") && !SameText(dbms, "MySQL")) return r;
        SQLSMALLINT cols = 0;
        if (!SQL_SUCCEEDED(Odbc().SQLNumResultCols(Stmt, &cols)) || cols <= 0) return r;
        r.assign(static_cast<size_t>(cols), false);
        for (SQLSMALLINT c = 1; c <= cols; ++c) {
            SQLLEN type = 0;
            Odbc().SQLColAttribute(Stmt, static_cast<SQLUSMALLINT>(c), SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type);
            if (type != SQL_TINYINT) continue;
            // The column's own declaration, by the names of its table and column, bound as values.
            char parts[3][256] = {};
            const SQLUSMALLINT fields[3] = {SQL_DESC_CATALOG_NAME, SQL_DESC_BASE_TABLE_NAME, SQL_DESC_BASE_COLUMN_NAME};
            SQLLEN lens[3] = {};
            bool named = true;
            for (int k = 0; k < 3; ++k) {
                SQLSMALLINT l = 0;
                named = SQL_SUCCEEDED(Odbc().SQLColAttribute(Stmt, static_cast<SQLUSMALLINT>(c), fields[k], parts[k],
                                                             sizeof parts[k], &l, nullptr)) &&
                        l > 0 && named;
                lens[k] = l;
            }
            if (!named) continue;  // an expression: no declaration to read
            SQLHSTMT raw = nullptr;
            if (!SQL_SUCCEEDED(Odbc().SQLAllocHandle(SQL_HANDLE_STMT, FConnection.Handle(), &raw))) continue;
            TStmt look(raw);
            std::string sql = "SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
                              "TABLE_NAME = ? AND COLUMN_NAME = ?";
            if (!SQL_SUCCEEDED(Odbc().SQLPrepare(raw, Sql(sql), SQL_NTS))) continue;
            for (int k = 0; k < 3; ++k)
                Odbc().SQLBindParameter(raw, static_cast<SQLUSMALLINT>(k + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                        static_cast<SQLULEN>(lens[k]), 0, parts[k], lens[k], &lens[k]);
            char decl[64] = {};
            SQLLEN dl = 0;
            if (SQL_SUCCEEDED(Odbc().SQLExecute(raw)) && SQL_SUCCEEDED(Odbc().SQLFetch(raw)) &&
                SQL_SUCCEEDED(Odbc().SQLGetData(raw, 1, SQL_C_CHAR, decl, sizeof decl, &dl)) && dl != SQL_NULL_DATA)
                r[static_cast<size_t>(c - 1)] = SameText(std::string(decl).substr(0, 10), "tinyint(1)");
        }
        return r;
    }

    // Binds the parameter values to Stmt and runs Text on it. Describe: the statement is the
    // dataset's own, whose columns are looked at before it runs, while the connection has no
    // other result to read.
    void Execute(void* Stmt, const std::string& Text, bool Describe = false) {
        if (!SQL_SUCCEEDED(Odbc().SQLPrepare(Stmt, Sql(Text), SQL_NTS))) StatementFailed(Stmt);
        if (Describe) FBooleans = BooleanTinyints(Stmt);
        for (size_t i = 0; i < FNames.size(); ++i) {
            const SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
            SQLRETURN rc;
            if (FParamInd[i] == SQL_NULL_DATA)
                rc = Odbc().SQLBindParameter(Stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &FParamInd[i]);
            else if (FParamInd[i] == -1000)  // an integer
                rc = Odbc().SQLBindParameter(Stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &FParamInt[i], 0, nullptr);
            else if (FParamInd[i] == -1001)  // a boolean
                rc = Odbc().SQLBindParameter(Stmt, n, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 0, 0, &FParamBit[i], 0, nullptr);
            else
                rc = Odbc().SQLBindParameter(Stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                             std::max<SQLULEN>(1, FParamText[i].size()), 0, FParamText[i].data(),
                                             static_cast<SQLLEN>(FParamText[i].size()), &FParamInd[i]);
            if (!SQL_SUCCEEDED(rc)) StatementFailed(Stmt);
        }
        const SQLRETURN rc = Odbc().SQLExecute(Stmt);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) StatementFailed(Stmt);
    }

    TODBCConnection& FConnection;
    std::string FSQL;                  // Windows-1252, as given
    std::string FText;                 // UTF-8 with '?' placeholders
    bool FBeginsAsQuery = false;       // its first word reads (checked where the session is read-only)
    std::vector<std::string> FNames;   // upper-cased parameter name of each '?'
    // Parameter values, kept while the statement runs (the driver reads them at execution).
    std::vector<std::string> FParamText;
    std::vector<int64_t> FParamInt;
    std::vector<unsigned char> FParamBit;
    std::vector<SQLLEN> FParamInd;
    TStmt FStmt;
    std::vector<bool> FBooleans;  // TINYINT(1) columns of MariaDB and MySQL
    std::vector<TFieldType> FKinds;
    // Block reading: Width bytes per row and column, the column-wise buffers and their lengths.
    bool FBlock = false;
    SQLULEN FBlockRows = 1;
    SQLULEN FBufferRows = 0;  // the rows the blocks' buffers were made for
    std::vector<TBinding> FBinding;
    TBlock FBlocks[2];
    size_t FAt = 0;              // the block at hand
    int FTaken = 0;              // blocks taken since the statement ran
    bool FAsked = false;         // the other block was asked of the thread and not taken yet
    SQLULEN FFetched = 0;        // written by the driver at each fetch
    std::string FDbms;
    bool FDbmsKnown = false;
    std::unique_ptr<TFetchThread> FThread;  // last: it stops before the rest goes
    // Reading one row at a time: the current row's values as the driver's text.
    std::vector<std::string> FRowText;
    std::vector<char> FRowNull;
};

void TODBCConnection::Quiet() {
    if (TODBCCursor* cursor = FReader) {
        FReader = nullptr;
        cursor->FinishFetch();
    }
}

// ---------------------------------------------------------------------------------------------
// TODBCDataSet

LG_DEFINE_ABSTRACT_CLASS(TODBCDataSet, TSQLDataSet, [](TClassBuilder<TODBCDataSet>& b) {
    b.Reference<TODBCConnection>("Connection", &TODBCDataSet::Connection, &TODBCDataSet::SetConnection);
})

TODBCDataSet::TODBCDataSet(TComponent* AOwner) : TSQLDataSet(AOwner) {}

TODBCDataSet::~TODBCDataSet() {
    EndForDestruction();
    MoveToConnection<TODBCDataSet, TODBCConnection>(this, FConnection, nullptr, &TODBCConnection::FDataSets);
}

void TODBCDataSet::SetConnection(TODBCConnection* Value) {
    if (Value == FConnection) return;
    // While a form loads, its reference is resolved after Active was read.
    if (!HasState(csLoading)) Close();
    MoveToConnection(this, FConnection, Value, &TODBCConnection::FDataSets);
}

void TODBCDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TSQLDataSet::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FConnection) SetConnection(nullptr);
}

void TODBCDataSet::Connect() { FConnection->SetConnected(true); }

std::unique_ptr<TSQLCursor> TODBCDataSet::NewCursor(const std::string& SQL) {
    return std::make_unique<TODBCCursor>(*this, *FConnection, SQL);
}

// ---------------------------------------------------------------------------------------------
// TODBCQuery

LG_DEFINE_CLASS(TODBCQuery, TODBCDataSet, [](TClassBuilder<TODBCQuery>& b) { DefineSQLQueryProperties(b); })

// ---------------------------------------------------------------------------------------------
// TODBCTable

LG_DEFINE_CLASS(TODBCTable, TODBCDataSet, [](TClassBuilder<TODBCTable>& b) { DefineSQLTableProperties(b); })

std::string TODBCTable::QuotedTableName() {
    Connection()->SetConnected(true);
    Connection()->Quiet();
    SQLHDBC dbc = Connection()->Handle();
    // The name is looked up in the driver's list of tables and views, never pasted: only one that
    // exists is selected from, by its own names, quoted as the driver quotes identifiers.
    const size_t dot = TableName().find('.');
    const std::string schema = dot == std::string::npos ? std::string() : TableName().substr(0, dot);
    const std::string table = dot == std::string::npos ? TableName() : TableName().substr(dot + 1);
    SQLHSTMT raw = nullptr;
    Odbc().SQLAllocHandle(SQL_HANDLE_STMT, dbc, &raw);
    TStmt stmt(raw);
    std::string types = "TABLE,VIEW";
    if (!SQL_SUCCEEDED(Odbc().SQLTables(raw, nullptr, 0, nullptr, 0, nullptr, 0, Sql(types), SQL_NTS)))
        DatabaseError(TrFormat("Cannot list the tables: %1", {DiagnosticsOf(SQL_HANDLE_STMT, raw)}));
    std::string foundSchema, foundTable;
    bool exact = false;
    while (!exact && SQL_SUCCEEDED(Odbc().SQLFetch(raw))) {
        char s[512] = {}, t[512] = {};
        SQLLEN sl = 0, tl = 0;
        Odbc().SQLGetData(raw, 2, SQL_C_CHAR, s, sizeof s, &sl);
        Odbc().SQLGetData(raw, 3, SQL_C_CHAR, t, sizeof t, &tl);
        const std::string ts = Utf8ToCp1252Lossy(sl == SQL_NULL_DATA ? "" : s);
        const std::string tt = Utf8ToCp1252Lossy(tl == SQL_NULL_DATA ? "" : t);
        if (!SameText(tt, table) || (!schema.empty() && !SameText(ts, schema))) continue;
        // A name of the same letter case wins over one that differs only in case.
        exact = tt == table;
        if (exact || foundTable.empty()) {
            foundSchema = ts;
            foundTable = tt;
        }
    }
    if (foundTable.empty()) DatabaseError(TrFormat("Table '%1' not found through the connection", {TableName()}));
    char quote[8] = {};
    SQLSMALLINT ql = 0;
    Odbc().SQLGetInfo(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &ql);
    FQuote = quote[0] == ' ' || quote[0] == 0 ? '"' : quote[0];
    auto quoted = [&](const std::string& Name) {
        if (quote[0] == '"' || quote[0] == ' ' || quote[0] == 0) return QuoteIdentifier(Name);
        const std::string q(1, quote[0]);
        std::string out = q;
        for (char c : Name) out += c == quote[0] ? q + q : std::string(1, c);
        return out + q;
    };
    return foundSchema.empty() || schema.empty() ? quoted(foundTable) : quoted(foundSchema) + "." + quoted(foundTable);
}

}  // namespace linhagrafo
