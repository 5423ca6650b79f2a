#include "linhagrafo/data/odbc_dataset.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <memory>

#include "loaded_library_p.h"
#include "dataset_p.h"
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

// Rows of a block, and the most bytes the bound buffers of one block take.
constexpr SQLULEN MaxBlockRows = 256;
constexpr size_t MaxBlockBytes = size_t{1} << 20;
// A column wider than this (in bytes of UTF-8 text) is read value by value with SQLGetData.
constexpr SQLULEN MaxBoundBytes = 32768;

struct TStmtCloser {
    void operator()(void* S) const { Odbc().SQLFreeHandle(SQL_HANDLE_STMT, S); }
};
using TStmt = std::unique_ptr<void, TStmtCloser>;

SQLCHAR* Sql(const std::string& S) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(S.c_str())); }

std::string DiagnosticsOf(SQLSMALLINT Type, SQLHANDLE Handle) {
    std::string all;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {};
        SQLCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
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
    for (TODBCDataSet* ds : sets) ds->SetConnection(nullptr);
    SetConnected(false);
}

void TODBCConnection::SetDSN(const std::string& Value) {
    if (Value == FDSN) return;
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
    SetConnected(false);
    FConnectionString = Value;
}

void TODBCConnection::Loaded() {
    TComponent::Loaded();
    if (FStreamedConnected) {
        FStreamedConnected = false;
        SetConnected(true);
    }
}

std::string TODBCConnection::Diagnostics(short HandleType, void* Handle) const { return DiagnosticsOf(HandleType, Handle); }

void TODBCConnection::SetConnected(bool Value) {
    if (HasState(csLoading)) {
        FStreamedConnected = Value;
        return;
    }
    if (Value == Connected()) return;
    if (!Value) {
        auto sets = FDataSets;
        for (TODBCDataSet* ds : sets) ds->Close();
        Odbc().SQLDisconnect(FDbc);
        Odbc().SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
        Odbc().SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
        FDbc = FEnv = nullptr;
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
}

void TODBCConnection::ExecSQL(const std::string& SQL) {
    SetConnected(true);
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
// TODBCDataSet

// The statement of an open dataset and its last block. Rows [First, First + Rows) are in the
// bound buffers (a block) or, read one at a time, row First is in RowText.
struct TODBCDataSet::TCursor {
    std::string SQL;                 // Windows-1252, as given
    std::string Text;                // UTF-8 with '?' placeholders
    std::vector<std::string> Names;  // upper-cased parameter name of each '?'
    // Parameter values, kept while the statement runs (the driver reads them at execution).
    std::vector<std::string> ParamText;
    std::vector<int64_t> ParamInt;
    std::vector<unsigned char> ParamBit;
    std::vector<SQLLEN> ParamInd;
    TStmt Stmt;
    std::vector<bool> Booleans;  // TINYINT(1) columns of MariaDB and MySQL
    std::vector<TFieldType> Kinds;
    std::vector<SQLSMALLINT> SqlTypes;
    // Block reading: Width bytes per row and column, the column-wise buffers and their lengths.
    bool Block = false;
    SQLULEN BlockRows = 1;
    std::vector<SQLLEN> Width;
    std::vector<std::vector<char>> Buffers;
    std::vector<std::vector<SQLLEN>> Lengths;
    SQLULEN Fetched = 0;
    // Reading one row at a time: the current row's values as the driver's text.
    std::vector<std::string> RowText;
    std::vector<char> RowNull;
    int First = 0;
    int Rows = 0;
    bool Done = false;
    int Count = -1;
};

LG_DEFINE_ABSTRACT_CLASS(TODBCDataSet, TDataSet, [](TClassBuilder<TODBCDataSet>& b) {
    b.Reference<TODBCConnection>("Connection", &TODBCDataSet::Connection, &TODBCDataSet::SetConnection);
})

TODBCDataSet::TODBCDataSet(TComponent* AOwner) : TDataSet(AOwner) {
    FMasterLink.OnMasterChange = [this]() { MasterChanged(); };
    SetFillsEveryValue(true);
}

TODBCDataSet::~TODBCDataSet() {
    Destroying();  // no handler runs from here on
    FMasterLink.OnMasterChange = nullptr;
    FCursor.reset();
    MoveToConnection<TODBCDataSet, TODBCConnection>(this, FConnection, nullptr, &TODBCConnection::FDataSets);
}

void TODBCDataSet::SetConnection(TODBCConnection* Value) {
    if (Value == FConnection) return;
    // While a form loads, its reference is resolved after Active was read.
    if (!HasState(csLoading)) Close();
    MoveToConnection(this, FConnection, Value, &TODBCConnection::FDataSets);
}

void TODBCDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TDataSet::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FConnection) SetConnection(nullptr);
    if (AComponent == FMasterLink.DataSource()) FMasterLink.SetDataSource(nullptr);
}

void TODBCDataSet::InternalOpen() { Fetch(true); }
void TODBCDataSet::InternalClose() { FCursor.reset(); }
void TODBCDataSet::InternalRefresh() { Fetch(false); }
void TODBCDataSet::StatementChanged() { FCursor.reset(); }

void TODBCDataSet::MasterChanged() {
    if (!FollowsMasterNow(*this)) return;
    Fetch(false);
    ResyncAfterChange();
}

void TODBCDataSet::StatementFailed(void* Stmt) const {
    DatabaseError(StatementError(DiagnosticsOf(SQL_HANDLE_STMT, Stmt), FCursor ? FCursor->SQL : std::string()));
}

// Binds the cursor's parameter values to Stmt and runs Text on it.
std::vector<bool> TODBCDataSet::BooleanTinyints(void* Stmt) const {
    std::vector<bool> r;
    char dbms[64] = {};
    SQLSMALLINT len = 0;
    Odbc().SQLGetInfo(FConnection->Handle(), SQL_DBMS_NAME, dbms, sizeof dbms, &len);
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
        if (!SQL_SUCCEEDED(Odbc().SQLAllocHandle(SQL_HANDLE_STMT, FConnection->Handle(), &raw))) continue;
        TStmt look(raw);
        std::string sql = "SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? "
                          "AND COLUMN_NAME = ?";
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

void TODBCDataSet::Execute(void* Stmt, const std::string& Text, bool Describe) const {
    TCursor& cur = *FCursor;
    if (!SQL_SUCCEEDED(Odbc().SQLPrepare(Stmt, Sql(Text), SQL_NTS))) StatementFailed(Stmt);
    // Before it runs: the connection has no other result to read meanwhile.
    if (Describe) cur.Booleans = BooleanTinyints(Stmt);
    for (size_t i = 0; i < cur.Names.size(); ++i) {
        const SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc;
        if (cur.ParamInd[i] == SQL_NULL_DATA)
            rc = Odbc().SQLBindParameter(Stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &cur.ParamInd[i]);
        else if (cur.ParamInd[i] == -1000)  // an integer
            rc = Odbc().SQLBindParameter(Stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &cur.ParamInt[i], 0, nullptr);
        else if (cur.ParamInd[i] == -1001)  // a boolean
            rc = Odbc().SQLBindParameter(Stmt, n, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 0, 0, &cur.ParamBit[i], 0, nullptr);
        else
            rc = Odbc().SQLBindParameter(Stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  std::max<SQLULEN>(1, cur.ParamText[i].size()), 0, cur.ParamText[i].data(),
                                  static_cast<SQLLEN>(cur.ParamText[i].size()), &cur.ParamInd[i]);
        if (!SQL_SUCCEEDED(rc)) StatementFailed(Stmt);
    }
    const SQLRETURN rc = Odbc().SQLExecute(Stmt);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) StatementFailed(Stmt);
}

void TODBCDataSet::Fetch(bool DefineFields) {
    if (!FConnection) DatabaseError(Tr("No Connection"));
    FConnection->SetConnected(true);
    struct TDropOnThrow {
        std::unique_ptr<TCursor>& Cursor;
        bool Kept = false;
        ~TDropOnThrow() {
            if (!Kept) Cursor.reset();
        }
    } guard{FCursor};
    if (!FCursor) {
        FCursor = std::make_unique<TCursor>();
        FCursor->SQL = SelectSQL();
        TPlaceholderSQL p = RewriteNamedParams(Cp1252ToUtf8(FCursor->SQL), psQuestionMark);
        if (p.Several) DatabaseError(StatementError("only one statement may be run by a dataset", FCursor->SQL));
        FCursor->Text = std::move(p.Text);
        FCursor->Names = std::move(p.Names);
    }
    TCursor& cur = *FCursor;
    std::map<std::string, TFieldValue> values;
    ParamValues(values);
    const size_t np = cur.Names.size();
    cur.ParamText.assign(np, std::string());
    cur.ParamInt.assign(np, 0);
    cur.ParamBit.assign(np, 0);
    cur.ParamInd.assign(np, 0);
    for (size_t i = 0; i < np; ++i) {
        auto it = values.find(cur.Names[i]);
        if (it == values.end()) DatabaseError(TrFormat("Parameter '%1' has no value", {cur.Names[i]}));
        const TFieldValue& v = it->second;
        // Integers and booleans go as what they are; text and exact decimals as text.
        if (auto* n = std::get_if<int64_t>(&v)) {
            cur.ParamInt[i] = *n;
            cur.ParamInd[i] = -1000;
        } else if (auto* b = std::get_if<bool>(&v)) {
            cur.ParamBit[i] = *b ? 1 : 0;
            cur.ParamInd[i] = -1001;
        } else if (ParamTextOf(v, cur.ParamText[i])) {
            cur.ParamInd[i] = static_cast<SQLLEN>(cur.ParamText[i].size());
        } else {
            cur.ParamInd[i] = SQL_NULL_DATA;
        }
    }
    cur.Stmt.reset();
    SQLHSTMT raw = nullptr;
    if (!SQL_SUCCEEDED(Odbc().SQLAllocHandle(SQL_HANDLE_STMT, FConnection->Handle(), &raw)))
        DatabaseError(DiagnosticsOf(SQL_HANDLE_DBC, FConnection->Handle()));
    cur.Stmt.reset(raw);
    Execute(raw, cur.Text, true);
    SQLSMALLINT cols = 0;
    Odbc().SQLNumResultCols(raw, &cols);
    if (cols <= 0) DatabaseError(StatementError("the statement returns no records", cur.SQL));

    const size_t n = static_cast<size_t>(cols);
    cur.Kinds.assign(n, ftString);
    cur.SqlTypes.assign(n, SQL_VARCHAR);
    cur.Width.assign(n, 0);
    std::vector<std::string> names(n);
    std::vector<int> sizes(n, 0);
    size_t rowBytes = 0;
    cur.Block = true;
    for (size_t c = 0; c < n; ++c) {
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        Odbc().SQLDescribeCol(raw, static_cast<SQLUSMALLINT>(c + 1), name, sizeof name, &nameLen, &type, &size, &digits, &nullable);
        names[c] = Utf8ToCp1252Lossy(reinterpret_cast<char*>(name));
        cur.SqlTypes[c] = type;
        cur.Kinds[c] = FieldTypeOfDeclaredType(TypeNameOf(type), sizes[c]);
        // BOOLEAN of MariaDB and MySQL, kept as TINYINT(1): a boolean, as their connectors read it.
        if (c < cur.Booleans.size() && cur.Booleans[c]) cur.Kinds[c] = ftBoolean;
        if (cur.Kinds[c] == ftFloat) {
            // A driver that hands a NUMERIC column over as a double (SQLite's) still names its
            // declared type: read as a decimal, every digit of its text is kept.
            SQLCHAR decl[128] = {};
            SQLSMALLINT declLen = 0;
            int declSize = 0;
            if (SQL_SUCCEEDED(Odbc().SQLColAttribute(raw, static_cast<SQLUSMALLINT>(c + 1), SQL_DESC_TYPE_NAME, decl,
                                                     sizeof decl, &declLen, nullptr)) &&
                IsDecimalFieldType(FieldTypeOfDeclaredType(reinterpret_cast<char*>(decl), declSize)))
                cur.Kinds[c] = ftBCD;
        }
        if (cur.Kinds[c] == ftUnknown) cur.Kinds[c] = ftString;
        if (IsTextFieldType(cur.Kinds[c]) && type != SQL_LONGVARCHAR && type != SQL_WLONGVARCHAR && size > 0 && size < 65536)
            sizes[c] = static_cast<int>(size);
        const SQLULEN bytes = TextBytesOf(type, size);
        if (bytes == 0 || bytes > MaxBoundBytes) cur.Block = false;
        cur.Width[c] = static_cast<SQLLEN>(bytes + 1);
        rowBytes += bytes + 1 + sizeof(SQLLEN);
    }
    cur.BlockRows = 1;
    cur.Buffers.clear();
    cur.Lengths.clear();
    if (cur.Block) {
        // Column-wise binding of a block of rows into buffers of the columns' sizes.
        cur.BlockRows = std::clamp<SQLULEN>(MaxBlockBytes / std::max<size_t>(rowBytes, 1), 1, MaxBlockRows);
        Odbc().SQLSetStmtAttr(raw, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
        if (!SQL_SUCCEEDED(Odbc().SQLSetStmtAttr(raw, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(cur.BlockRows), 0)))
            cur.BlockRows = 1;
        Odbc().SQLSetStmtAttr(raw, SQL_ATTR_ROWS_FETCHED_PTR, &cur.Fetched, 0);
        cur.Buffers.resize(n);
        cur.Lengths.resize(n);
        for (size_t c = 0; c < n; ++c) {
            cur.Buffers[c].assign(static_cast<size_t>(cur.Width[c]) * cur.BlockRows, 0);
            cur.Lengths[c].assign(cur.BlockRows, 0);
            const SQLSMALLINT ctype = IsBinaryFieldType(cur.Kinds[c]) ? SQL_C_BINARY : SQL_C_CHAR;
            if (!SQL_SUCCEEDED(Odbc().SQLBindCol(raw, static_cast<SQLUSMALLINT>(c + 1), ctype, cur.Buffers[c].data(),
                                          cur.Width[c], cur.Lengths[c].data())))
                StatementFailed(raw);
        }
    }
    cur.RowText.assign(n, std::string());
    cur.RowNull.assign(n, 1);
    cur.First = 0;
    cur.Rows = 0;
    cur.Done = false;
    cur.Count = -1;
    cur.Fetched = 0;

    bool same = !DefineFields && FieldCount() == cols;
    for (size_t c = 0; same && c < n; ++c) same = SameText(Fields(static_cast<int>(c))->FieldName(), names[c]);
    if (!same) {
        ClearFields();
        for (size_t c = 0; c < n; ++c) {
            std::string unique = names[c];
            for (int k = 1; FindField(unique); ++k) unique = names[c] + "_" + IntToStr(k);
            DefineField(unique, cur.Kinds[c], sizes[c]);
        }
    }
    FetchBlock();
    guard.Kept = true;
}

bool TODBCDataSet::FetchBlock() const {
    TCursor& cur = *FCursor;
    if (cur.Done) return false;
    cur.First += cur.Rows;
    cur.Rows = 0;
    SQLHSTMT stmt = cur.Stmt.get();
    const SQLRETURN rc = Odbc().SQLFetch(stmt);
    if (rc == SQL_NO_DATA) {
        cur.Done = true;
        cur.Count = cur.First;
        return false;
    }
    if (!SQL_SUCCEEDED(rc)) StatementFailed(stmt);
    if (cur.Block) {
        cur.Rows = static_cast<int>(cur.Fetched);
        for (size_t c = 0; c < cur.Lengths.size(); ++c)
            for (int r = 0; r < cur.Rows; ++r)
                if (cur.Lengths[c][static_cast<size_t>(r)] != SQL_NULL_DATA &&
                    (cur.Lengths[c][static_cast<size_t>(r)] == SQL_NO_TOTAL ||
                     cur.Lengths[c][static_cast<size_t>(r)] >= cur.Width[c]))
                    DatabaseError(StatementError("a value of column " + IntToStr(static_cast<int64_t>(c + 1)) +
                                                     " is longer than the driver said the column holds",
                                                 cur.SQL));
        if (cur.Fetched < cur.BlockRows) {
            cur.Done = true;
            cur.Count = cur.First + cur.Rows;
        }
        return cur.Rows > 0;
    }
    // One row: each value read whole, in pieces as long as the driver has more.
    cur.Rows = 1;
    for (size_t c = 0; c < cur.RowText.size(); ++c) {
        std::string& out = cur.RowText[c];
        out.clear();
        cur.RowNull[c] = 0;
        const SQLSMALLINT ctype = IsBinaryFieldType(cur.Kinds[c]) ? SQL_C_BINARY : SQL_C_CHAR;
        const size_t terminator = ctype == SQL_C_CHAR ? 1 : 0;
        char buf[8192];
        for (;;) {
            SQLLEN len = 0;
            const SQLRETURN g = Odbc().SQLGetData(stmt, static_cast<SQLUSMALLINT>(c + 1), ctype, buf, sizeof buf, &len);
            if (g == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(g)) StatementFailed(stmt);
            if (len == SQL_NULL_DATA) {
                cur.RowNull[c] = 1;
                break;
            }
            const size_t got = (len == SQL_NO_TOTAL || static_cast<size_t>(len) + terminator > sizeof buf)
                                   ? sizeof buf - terminator
                                   : static_cast<size_t>(len);
            out.append(buf, got);
            if (g == SQL_SUCCESS) break;
        }
    }
    return true;
}

bool TODBCDataSet::StepTo(int Index) const {
    TCursor& cur = *FCursor;
    if (Index < cur.First) {
        // An earlier record: the statement runs again from its start with the values it has.
        Odbc().SQLFreeStmt(cur.Stmt.get(), SQL_CLOSE);
        SQLHSTMT stmt = cur.Stmt.get();
        const SQLRETURN rc = Odbc().SQLExecute(stmt);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) StatementFailed(stmt);
        cur.First = 0;
        cur.Rows = 0;
        cur.Done = false;
        FetchBlock();
    }
    while (Index >= cur.First + cur.Rows)
        if (!FetchBlock()) return false;
    return true;
}

bool TODBCDataSet::InternalHasRecord(int Index) const {
    if (Index < 0 || !FCursor) return false;
    const TCursor& cur = *FCursor;
    if (cur.Count >= 0) return Index < cur.Count;
    if (Index >= cur.First && Index < cur.First + cur.Rows) return true;
    return StepTo(Index);
}

int TODBCDataSet::InternalRecordCount() const {
    if (!FCursor) return 0;
    TCursor& cur = *FCursor;
    if (cur.Count >= 0) return cur.Count;
    SQLHSTMT raw = nullptr;
    Odbc().SQLAllocHandle(SQL_HANDLE_STMT, FConnection->Handle(), &raw);
    TStmt stmt(raw);
    Execute(raw, "SELECT count(*) FROM (\n" + cur.Text + "\n) lg_counted");
    SQLBIGINT n = 0;
    SQLLEN len = 0;
    if (!SQL_SUCCEEDED(Odbc().SQLFetch(raw)) || !SQL_SUCCEEDED(Odbc().SQLGetData(raw, 1, SQL_C_SBIGINT, &n, 0, &len)))
        StatementFailed(raw);
    cur.Count = static_cast<int>(n);
    return cur.Count;
}

void TODBCDataSet::InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const {
    if (!FCursor || Index < 0) DatabaseError(Tr("Record not found"));
    const TCursor& cur = *FCursor;
    if ((Index < cur.First || Index >= cur.First + cur.Rows) && !StepTo(Index)) DatabaseError(Tr("Record not found"));
    const size_t row = static_cast<size_t>(Index - cur.First);
    const size_t cols = cur.Kinds.size();
    Values.resize(cols);
    for (size_t c = 0; c < cols; ++c) {
        std::string_view text;
        if (cur.Block) {
            const SQLLEN len = cur.Lengths[c][row];
            if (len == SQL_NULL_DATA) {
                Values[c] = std::monostate{};
                continue;
            }
            text = std::string_view(cur.Buffers[c].data() + row * static_cast<size_t>(cur.Width[c]), static_cast<size_t>(len));
        } else {
            if (cur.RowNull[c]) {
                Values[c] = std::monostate{};
                continue;
            }
            text = cur.RowText[c];
        }
        TFieldValue& v = Values[c];
        std::string* s = std::get_if<std::string>(&v);
        if (!s) s = &v.emplace<std::string>();
        s->clear();
        if (IsBinaryFieldType(cur.Kinds[c])) {
            s->assign(text);
            continue;
        }
        // A BIT(1) of MariaDB comes as its one byte, 0 or 1, not as a digit.
        if (cur.Kinds[c] == ftBoolean && text.size() == 1 && (text[0] == '\0' || text[0] == '\1')) {
            v = text[0] == '\1';
            continue;
        }
        AppendUtf8ToCp1252Lossy(*s, text);
        // Numbers, dates and booleans come as the driver's text of them: read into their kind
        // (decimals exact through TDecimal).
        if (!IsTextFieldType(cur.Kinds[c])) ConvertToFieldType(v, cur.Kinds[c]);
    }
}

// ---------------------------------------------------------------------------------------------
// TODBCQuery

LG_DEFINE_CLASS(TODBCQuery, TODBCDataSet, [](TClassBuilder<TODBCQuery>& b) {
    b.Strings("SQL", [](TODBCQuery& q) -> TStringList& { return q.SQL(); });
    b.Reference<TDataSource>("DataSource", &TODBCQuery::DataSource, &TODBCQuery::SetDataSource);
    b.Collection("Params", TQueryParam::StaticClassInfo(), [](TODBCQuery& q) -> TCollection& { return q.Params(); });
})

// ---------------------------------------------------------------------------------------------
// TODBCTable

LG_DEFINE_CLASS(TODBCTable, TODBCDataSet, [](TClassBuilder<TODBCTable>& b) {
    b.String("TableName", &TODBCTable::TableName, &TODBCTable::SetTableName).DefaultText("");
    b.Reference<TDataSource>("MasterSource", &TODBCTable::MasterSource, &TODBCTable::SetMasterSource);
    b.String("MasterFields", &TODBCTable::MasterFields, &TODBCTable::SetMasterFields).DefaultText("");
})

std::string TODBCTable::QuotedTableName() {
    Connection()->SetConnected(true);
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
