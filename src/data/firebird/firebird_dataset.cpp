#include "linhagrafo/data/firebird_dataset.h"

#include <ibase.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "dataset_p.h"
#include "loaded_library_p.h"
#include "sql_text_p.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {
namespace {
// The client library's functions, from LINHAGRAFO_SONAME_FIREBIRD when the first connection needs them.
#define LG_FB_FUNCTIONS(X) X(isc_attach_database) X(isc_detach_database) X(isc_start_multiple) \
    X(isc_commit_transaction) X(isc_rollback_transaction) X(isc_dsql_allocate_statement) X(isc_dsql_prepare) \
    X(isc_dsql_describe) X(isc_dsql_describe_bind) X(isc_dsql_execute) X(isc_dsql_fetch) \
    X(isc_dsql_free_statement) X(isc_dsql_execute_immediate) X(isc_open_blob2) X(isc_get_segment) \
    X(isc_close_blob) X(isc_decode_sql_date) X(isc_decode_sql_time) X(isc_decode_timestamp) X(fb_interpret)
LG_LOADED_FUNCTIONS(TFbFunctions, Fb, LINHAGRAFO_SONAME_FIREBIRD, LG_FB_FUNCTIONS)

static_assert(sizeof(isc_db_handle) == sizeof(unsigned), "the header keeps handles as unsigned");

// The character set of the connection, and its number in the server's catalogue (RDB$CHARACTER_SETS).
constexpr const char* ConnectionCharSet = "UTF8";
constexpr short Utf8CharSetId = 4;
// Bytes a character of the connection's set takes at most: a CHAR(n) comes as 4n bytes.
constexpr int BytesPerChar = 4;

// A transaction's parameters: read-only (or read-write when the application writes), one snapshot
// of the database for all its statements, waiting for locks rather than failing at once.
const char ReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
const char WriteTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};

// A transaction's database and parameters, as isc_start_multiple reads them.
struct TTeb {
    isc_db_handle* Db;
    int TpbLength;
    const char* Tpb;
};

// What the server or the client library said of a failed call: every line of the status vector.
std::string MessageOf(const ISC_STATUS* Status) {
    std::string msg;
    const ISC_STATUS* at = Status;
    char line[1024];
    while (Fb().fb_interpret(line, sizeof line, &at) > 0) {
        if (!msg.empty()) msg += "; ";
        msg += line;
    }
    return Utf8ToCp1252Lossy(msg.empty() ? std::string("unknown error") : msg);
}

bool Failed(const ISC_STATUS* Status) { return Status[0] == 1 && Status[1] != 0; }

// A transaction begun on Db, read-only unless Writes.
isc_tr_handle StartTransaction(isc_db_handle Db, bool Writes) {
    ISC_STATUS_ARRAY st;
    TTeb teb{&Db, Writes ? int(sizeof WriteTpb) : int(sizeof ReadTpb), Writes ? WriteTpb : ReadTpb};
    isc_tr_handle tr = 0;
    if (Fb().isc_start_multiple(st, &tr, 1, &teb))
        throw EDatabaseError(TrFormat("Cannot begin a Firebird transaction: %1", {MessageOf(st)}));
    return tr;
}

// The text storage of V, emptied, keeping the capacity it had from the last record.
std::string& TextOf(TFieldValue& V) {
    if (auto* s = std::get_if<std::string>(&V)) {
        s->clear();
        return *s;
    }
    return V.emplace<std::string>();
}

// The host of a server name: "[v6 address]" unbracketed, else up to a port ("/3051") or the path.
std::string HostOf(std::string_view Server) {
    if (!Server.empty() && Server[0] == '[') {
        const size_t close = Server.find(']');
        return std::string(Server.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    return std::string(Server.substr(0, Server.find_first_of("/:")));
}

// Whether a database name (as the client library reads it) names a server other than this machine.
bool NamesOtherServer(const std::string& Name) {
    std::string host;
    const size_t scheme = Name.find("://");
    if (scheme != std::string::npos) {
        if (Name.rfind("xnet", 0) == 0) return false;  // shared memory: this machine
        host = HostOf(std::string_view(Name).substr(scheme + 3));
    } else if (!Name.empty() && Name[0] == '[') {
        host = HostOf(Name);
    } else {
        const size_t colon = Name.find(':');
        // "C:..." is a drive, "/path" a local file, "alias" a local alias.
        if (colon == std::string::npos || colon <= 1 || Name[0] == '/') return false;
        host = HostOf(std::string_view(Name).substr(0, colon));
    }
    const std::string h = LowerCase(host);
    return !(h.empty() || h == "localhost" || h == "::1" || h.rfind("127.", 0) == 0);
}

// The process's environment is changed only here, one connection at a time.
std::mutex& EnvironmentMutex() {
    static std::mutex m;
    return m;
}

// Unsets an environment variable for the lifetime of this object.
class TEnvironmentHidden {
public:
    TEnvironmentHidden(const char* Name, bool Hide) : FName(Name) {
        if (const char* v = Hide ? std::getenv(Name) : nullptr) {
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

void AddDpbText(std::string& Dpb, char Tag, const std::string& Value) {
    Dpb += Tag;
    Dpb += static_cast<char>(std::min<size_t>(Value.size(), 255));
    Dpb.append(Value, 0, std::min<size_t>(Value.size(), 255));
}

// "YYYY-MM-DD", "HH:MM:SS[.ffff]" or both of a decoded date and time, for TryIsoToDateTime.
std::string IsoOf(const std::tm& T, bool Date, bool Time, unsigned TenThousandths) {
    char buf[64];
    std::string s;
    if (Date) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", T.tm_year + 1900, T.tm_mon + 1, T.tm_mday);
        s = buf;
    }
    if (Time) {
        std::snprintf(buf, sizeof buf, "%s%02d:%02d:%02d", Date ? "T" : "", T.tm_hour, T.tm_min, T.tm_sec);
        s += buf;
        if (TenThousandths % 10000 != 0) {
            std::snprintf(buf, sizeof buf, ".%03u", (TenThousandths % 10000) / 10);
            s += buf;
        }
    }
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFBStatement: one prepared statement with its input and output descriptions and buffers.

class TFBStatement {
public:
    TFBStatement(TFBConnection& Connection, isc_tr_handle* Transaction) : FConnection(Connection), FTr(Transaction) {}
    ~TFBStatement() {
        if (FStmt) {
            ISC_STATUS_ARRAY st;
            Fb().isc_dsql_free_statement(st, &FStmt, DSQL_drop);
        }
    }
    TFBStatement(const TFBStatement&) = delete;
    TFBStatement& operator=(const TFBStatement&) = delete;

    // Prepares Utf8 (one statement, '?' placeholders); false with the server's message in Error.
    bool Prepare(const std::string& Utf8, std::string& Error) {
        ISC_STATUS_ARRAY st;
        isc_db_handle db = FConnection.FHandle;
        if (Fb().isc_dsql_allocate_statement(st, &db, &FStmt) ||
            Fb().isc_dsql_prepare(st, FTr, &FStmt, 0, Utf8.c_str(), SQL_DIALECT_V6, nullptr)) {
            Error = MessageOf(st);
            return false;
        }
        FOut = Describe(false, Error);
        if (!FOut) return false;
        FIn = Describe(true, Error);
        if (!FIn) return false;
        Allocate(FOut.get(), FOutData, FOutNull);
        return true;
    }

    int InputCount() const { return FIn->sqld; }
    XSQLDA* Out() const { return FOut.get(); }

    // Binds the values, each as UTF-8 text the server converts to the parameter's type (or null),
    // and runs the statement; false with the server's message in Error.
    bool Execute(const std::vector<std::string>& Texts, const std::vector<char>& IsNull, std::string& Error) {
        ISC_STATUS_ARRAY st;
        FInNull.assign(static_cast<size_t>(FIn->sqld), 0);
        for (int i = 0; i < FIn->sqld; ++i) {
            const size_t k = static_cast<size_t>(i);
            XSQLVAR& v = FIn->sqlvar[i];
            // A value longer than a parameter's text can be is refused, never cut.
            if (!IsNull[k] && Texts[k].size() > 32767) {
                Error = TrFormat("parameter %1 has %2 bytes, more than a Firebird parameter takes (32767)",
                                 {std::to_string(i + 1), std::to_string(Texts[k].size())});
                return false;
            }
            v.sqltype = SQL_TEXT | 1;
            v.sqlsubtype = Utf8CharSetId;
            v.sqlscale = 0;
            v.sqllen = static_cast<ISC_SHORT>(Texts[k].size());
            v.sqldata = const_cast<char*>(Texts[k].data());
            FInNull[k] = IsNull[k] ? -1 : 0;
            v.sqlind = &FInNull[k];
        }
        Close();
        if (Fb().isc_dsql_execute(st, FTr, &FStmt, SQLDA_VERSION1, FIn->sqld ? FIn.get() : nullptr)) {
            Error = MessageOf(st);
            return false;
        }
        FOpen = FOut->sqld > 0;
        return true;
    }

    // The next row into the output buffers: 1 a row, 0 the end, -1 an error in Error.
    int Fetch(std::string& Error) {
        ISC_STATUS_ARRAY st;
        const ISC_STATUS rc = Fb().isc_dsql_fetch(st, &FStmt, SQLDA_VERSION1, FOut.get());
        if (rc == 100) return 0;
        if (rc) {
            Error = MessageOf(st);
            return -1;
        }
        return 1;
    }

    // Ends the open cursor of the statement (it stays prepared).
    void Close() {
        if (!FOpen) return;
        FOpen = false;
        ISC_STATUS_ARRAY st;
        Fb().isc_dsql_free_statement(st, &FStmt, DSQL_close);
    }

    // Column C of the fetched row as a value of kind Kind; false with a message when a BLOB
    // cannot be read.
    bool Value(int C, TFieldType Kind, TFieldValue& V, std::string& Error) {
        const XSQLVAR& x = FOut->sqlvar[C];
        if ((x.sqltype & 1) && *x.sqlind < 0) {
            V = std::monostate{};
            return true;
        }
        const char* d = x.sqldata;
        switch (x.sqltype & ~1) {
            case SQL_TEXT: {
                // Padded to the declared length in bytes of the widest character: the declared
                // characters are kept, the padding of the rest dropped.
                std::string_view s(d, static_cast<size_t>(x.sqllen));
                if ((x.sqlsubtype & 0xFF) == Utf8CharSetId) {
                    const size_t chars = static_cast<size_t>(x.sqllen / BytesPerChar);
                    size_t at = 0, n = 0;
                    while (at < s.size() && n < chars) {
                        ++at;
                        while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
                        ++n;
                    }
                    s = s.substr(0, at);
                }
                AppendUtf8ToCp1252Lossy(TextOf(V), s);
                return true;
            }
            case SQL_VARYING: {
                short n = 0;
                std::memcpy(&n, d, sizeof n);
                AppendUtf8ToCp1252Lossy(TextOf(V), std::string_view(d + 2, static_cast<size_t>(n)));
                return true;
            }
            case SQL_SHORT: case SQL_LONG: case SQL_INT64: {
                int64_t n = 0;
                if ((x.sqltype & ~1) == SQL_SHORT) {
                    int16_t s = 0;
                    std::memcpy(&s, d, sizeof s);
                    n = s;
                } else if ((x.sqltype & ~1) == SQL_LONG) {
                    int32_t s = 0;
                    std::memcpy(&s, d, sizeof s);
                    n = s;
                } else {
                    std::memcpy(&n, d, sizeof n);
                }
                if (x.sqlscale == 0 && !IsDecimalFieldType(Kind)) {
                    V = n;
                    return true;
                }
                // A NUMERIC/DECIMAL: the integer counts units of 10^scale, exact as a decimal.
                std::string digits = std::to_string(n < 0 ? static_cast<uint64_t>(-(n + 1)) + 1u : static_cast<uint64_t>(n));
                const size_t scale = static_cast<size_t>(-x.sqlscale);
                if (scale > 0) {
                    if (digits.size() <= scale) digits.insert(0, scale - digits.size() + 1, '0');
                    digits.insert(digits.size() - scale, ".");
                }
                if (n < 0) digits.insert(0, "-");
                TDecimal dec;
                if (TDecimal::TryParse(digits, dec)) V = ValueOfDecimal(dec, Kind);
                else V = digits;
                return true;
            }
            case SQL_FLOAT: {
                float f = 0;
                std::memcpy(&f, d, sizeof f);
                V = static_cast<long double>(f);
                return true;
            }
            case SQL_DOUBLE: case SQL_D_FLOAT: {
                double f = 0;
                std::memcpy(&f, d, sizeof f);
                V = static_cast<long double>(f);
                return true;
            }
            case SQL_BOOLEAN:
                V = *d != 0;
                return true;
            case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_TIMESTAMP: {
                std::tm t{};
                unsigned frac = 0;
                const int type = x.sqltype & ~1;
                if (type == SQL_TYPE_DATE) {
                    ISC_DATE v;
                    std::memcpy(&v, d, sizeof v);
                    Fb().isc_decode_sql_date(&v, &t);
                } else if (type == SQL_TYPE_TIME) {
                    ISC_TIME v;
                    std::memcpy(&v, d, sizeof v);
                    Fb().isc_decode_sql_time(&v, &t);
                    frac = v;
                } else {
                    ISC_TIMESTAMP v;
                    std::memcpy(&v, d, sizeof v);
                    Fb().isc_decode_timestamp(&v, &t);
                    frac = v.timestamp_time;
                }
                const std::string iso = IsoOf(t, type != SQL_TYPE_TIME, type != SQL_TYPE_DATE, frac);
                TDateTime dt = 0;
                if (TryIsoToDateTime(iso, dt)) V = static_cast<long double>(dt);
                else V = iso;
                return true;
            }
            case SQL_BLOB:
                return ReadBlob(x, V, Error);
            default:
                V = std::monostate{};
                return true;
        }
    }

private:
    std::unique_ptr<XSQLDA, void (*)(XSQLDA*)> Describe(bool Input, std::string& Error) {
        auto make = [](int N) {
            auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(static_cast<size_t>(N < 1 ? 1 : N))));
            p->version = SQLDA_VERSION1;
            p->sqln = static_cast<ISC_SHORT>(N < 1 ? 1 : N);
            return std::unique_ptr<XSQLDA, void (*)(XSQLDA*)>(p, [](XSQLDA* q) { std::free(q); });
        };
        auto da = make(1);
        ISC_STATUS_ARRAY st;
        auto call = [&](XSQLDA* p) {
            return Input ? Fb().isc_dsql_describe_bind(st, &FStmt, SQLDA_VERSION1, p)
                         : Fb().isc_dsql_describe(st, &FStmt, SQLDA_VERSION1, p);
        };
        if (call(da.get())) {
            Error = MessageOf(st);
            return {nullptr, [](XSQLDA*) {}};
        }
        if (da->sqld > da->sqln) {
            da = make(da->sqld);
            if (call(da.get())) {
                Error = MessageOf(st);
                return {nullptr, [](XSQLDA*) {}};
            }
        }
        return da;
    }

    static void Allocate(XSQLDA* Da, std::vector<std::unique_ptr<char[]>>& Data, std::vector<ISC_SHORT>& Null) {
        Data.clear();
        Null.assign(static_cast<size_t>(Da->sqld), 0);
        for (int i = 0; i < Da->sqld; ++i) {
            XSQLVAR& v = Da->sqlvar[i];
            size_t bytes = static_cast<size_t>(v.sqllen);
            if ((v.sqltype & ~1) == SQL_VARYING) bytes += 2;
            Data.push_back(std::make_unique<char[]>(bytes + 8));
            v.sqldata = Data.back().get();
            v.sqlind = &Null[static_cast<size_t>(i)];
        }
    }

    bool ReadBlob(const XSQLVAR& X, TFieldValue& V, std::string& Error) {
        ISC_QUAD id;
        std::memcpy(&id, X.sqldata, sizeof id);
        ISC_STATUS_ARRAY st;
        isc_db_handle db = FConnection.FHandle;
        isc_blob_handle blob = 0;
        if (Fb().isc_open_blob2(st, &db, FTr, &blob, &id, 0, nullptr)) {
            Error = MessageOf(st);
            return false;
        }
        std::string bytes;
        char buf[16384];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS rc = Fb().isc_get_segment(st, &blob, &got, sizeof buf, buf);
            if (rc && st[1] != isc_segment) {
                if (st[1] == isc_segstr_eof) break;
                Error = MessageOf(st);
                ISC_STATUS_ARRAY st2;
                Fb().isc_close_blob(st2, &blob);
                return false;
            }
            bytes.append(buf, got);
        }
        Fb().isc_close_blob(st, &blob);
        if (X.sqlsubtype == 1) AppendUtf8ToCp1252Lossy(TextOf(V), bytes);
        else TextOf(V) = std::move(bytes);
        return true;
    }

    TFBConnection& FConnection;
    isc_tr_handle* FTr;
    isc_stmt_handle FStmt = 0;
    bool FOpen = false;
    std::unique_ptr<XSQLDA, void (*)(XSQLDA*)> FIn{nullptr, [](XSQLDA*) {}};
    std::unique_ptr<XSQLDA, void (*)(XSQLDA*)> FOut{nullptr, [](XSQLDA*) {}};
    std::vector<std::unique_ptr<char[]>> FOutData;
    std::vector<ISC_SHORT> FOutNull;
    std::vector<ISC_SHORT> FInNull;
};

namespace {

// The SQL name of a described column, for the kinds shared by every backend.
const char* TypeNameOf(const XSQLVAR& X) {
    switch (X.sqltype & ~1) {
        case SQL_TEXT: return "char";
        case SQL_VARYING: return "varchar";
        // A NUMERIC/DECIMAL says so in its subtype (1, 2) even without decimals.
        case SQL_SHORT: return X.sqlscale || X.sqlsubtype ? "numeric" : "smallint";
        case SQL_LONG: return X.sqlscale || X.sqlsubtype ? "numeric" : "integer";
        case SQL_INT64: return X.sqlscale || X.sqlsubtype ? "numeric" : "bigint";
        case SQL_FLOAT: return "real";
        case SQL_DOUBLE: case SQL_D_FLOAT: return "double precision";
        case SQL_TYPE_DATE: return "date";
        case SQL_TYPE_TIME: return "time";
        case SQL_TIMESTAMP: return "timestamp";
        case SQL_BOOLEAN: return "boolean";
        // Text BLOBs are text, as TEXT columns of the other databases are.
        case SQL_BLOB: return X.sqlsubtype == 1 ? "text" : "blob";
        default: return "text";
    }
}

// Rows read from the server into a block at a time.
constexpr int BlockRows = 256;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFBConnection

LG_DEFINE_CLASS(TFBConnection, TComponent, [](TClassBuilder<TFBConnection>& b) {
    b.String("DatabaseName", &TFBConnection::DatabaseName, &TFBConnection::SetDatabaseName).DefaultText("");
    b.String("UserName", &TFBConnection::UserName, &TFBConnection::SetUserName).DefaultText("");
    b.Boolean("Connected", &TFBConnection::Connected, &TFBConnection::SetConnected).Default(0);
    b.Boolean("AllowWrites", &TFBConnection::AllowWrites, &TFBConnection::SetAllowWrites).Default(0).NotStored();
})

TFBConnection::TFBConnection(TComponent* AOwner) : TComponent(AOwner) {}

TFBConnection::~TFBConnection() {
    Destroying();  // the queries it closes run no handler from here on
    auto sets = FDataSets;
    for (TFBDataSet* ds : sets) DetachFromGoingConnection(ds);
    try {
        SetConnected(false);
    } catch (...) {
    }
}

void TFBConnection::SetDatabaseName(const std::string& Value) {
    if (Value == FDatabaseName) return;
    SetConnected(false);
    FDatabaseName = Value;
    // A name read from a form names a server the user may not have chosen.
    FFromForm = HasState(csLoading);
}

void TFBConnection::SetUserName(const std::string& Value) {
    if (Value == FUserName) return;
    SetConnected(false);
    FUserName = Value;
}

void TFBConnection::SetPassword(const std::string& Value) {
    // A form is data from someone else, and a password is never kept in one.
    if (HasState(csLoading) || Value == FPassword) return;
    SetConnected(false);
    FPassword = Value;
}

void TFBConnection::SetAllowWrites(bool Value) {
    // A form is data from someone else: what it says here is not taken.
    if (HasState(csLoading) || Value == FAllowWrites) return;
    SetConnected(false);
    FAllowWrites = Value;
}

void TFBConnection::Loaded() {
    TComponent::Loaded();
    if (FStreamedConnected) {
        FStreamedConnected = false;
        SetConnected(true);
    }
}

void TFBConnection::SetConnected(bool Value) {
    if (HasState(csLoading)) {
        FStreamedConnected = Value;
        return;
    }
    if (Value == Connected()) return;
    if (!Value) {
        auto sets = FDataSets;
        for (TFBDataSet* ds : sets) ds->Close();
        ISC_STATUS_ARRAY st;
        if (FTransaction) {
            isc_tr_handle tr = FTransaction;
            Fb().isc_rollback_transaction(st, &tr);
            FTransaction = 0;
        }
        isc_db_handle db = FHandle;
        FHandle = 0;
        FCursors = 0;
        Fb().isc_detach_database(st, &db);
        return;
    }
    if (FDatabaseName.empty()) throw EDatabaseError(Tr("No DatabaseName"));
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    AddDpbText(dpb, isc_dpb_lc_ctype, ConnectionCharSet);
    if (!FUserName.empty()) AddDpbText(dpb, isc_dpb_user_name, Cp1252ToUtf8(FUserName));
    if (!FPassword.empty()) AddDpbText(dpb, isc_dpb_password, Cp1252ToUtf8(FPassword));
    const std::string name = Cp1252ToUtf8(FDatabaseName);
    // A server that only the form names gets none of the user's passwords: ISC_PASSWORD is hidden
    // while attaching.
    const bool hide = FFromForm && FPassword.empty() && NamesOtherServer(name);
    ISC_STATUS_ARRAY st;
    isc_db_handle db = 0;
    {
        std::lock_guard<std::mutex> lock(EnvironmentMutex());
        TEnvironmentHidden hidden("ISC_PASSWORD", hide);
        Fb().isc_attach_database(st, 0, name.c_str(), &db, static_cast<short>(dpb.size()), dpb.data());
    }
    if (Failed(st)) {
        std::string msg = MessageOf(st);
        if (hide)
            msg = TrFormat("a password from ISC_PASSWORD goes only to a server on this machine or one the "
                           "application names: %1",
                           {msg});
        throw EDatabaseError(TrFormat("Cannot connect to Firebird (%1): %2", {FDatabaseName, msg}));
    }
    FHandle = db;
}

void TFBConnection::BeginCursor() {
    if (FCursors == 0 && !FTransaction) FTransaction = StartTransaction(FHandle, FAllowWrites);
    ++FCursors;
}

void TFBConnection::EndCursor() {
    if (FCursors > 0 && --FCursors == 0 && FTransaction) {
        ISC_STATUS_ARRAY st;
        isc_tr_handle tr = FTransaction;
        // Only reads happened in it: committing ends it with nothing to keep.
        if (Fb().isc_commit_transaction(st, &tr)) Fb().isc_rollback_transaction(st, &tr);
        FTransaction = 0;
    }
}

void TFBConnection::ExecSQL(const std::string& SQL) {
    SetConnected(true);
    isc_db_handle db = FHandle;
    isc_tr_handle tr = StartTransaction(db, FAllowWrites);
    const std::string text = Cp1252ToUtf8(SQL);
    ISC_STATUS_ARRAY st;
    // The statement's work is kept only when it and the commit succeed.
    if (Fb().isc_dsql_execute_immediate(st, &db, &tr, 0, text.c_str(), SQL_DIALECT_V6, nullptr) ||
        Fb().isc_commit_transaction(st, &tr)) {
        const std::string msg = MessageOf(st);
        ISC_STATUS_ARRAY ignored;
        Fb().isc_rollback_transaction(ignored, &tr);
        throw EDatabaseError((Name().empty() ? std::string() : Name() + ": ") + StatementError(msg, SQL));
    }
}

// ---------------------------------------------------------------------------------------------
// TFBCursor

// A statement run as the server's cursor, its rows decoded BlockRows at a time into Block.
class TFBCursor final : public TSQLBlockCursor {
public:
    TFBCursor(const TFBDataSet& Owner, TFBConnection& Connection, const std::string& SQL)
        : TSQLBlockCursor(Owner), FConnection(Connection), FSQL(SQL) {
        TPlaceholderSQL p = RewriteNamedParams(Cp1252ToUtf8(SQL), psQuestionMark);
        FText = std::move(p.Text);
        FNames = std::move(p.Names);
    }
    ~TFBCursor() override { End(); }

    void Run(const std::map<std::string, TFieldValue>& Values, std::vector<TSQLColumn>& Columns) override {
        End();
        FParams.assign(FNames.size(), std::string());
        FIsNull.assign(FNames.size(), 0);
        for (size_t i = 0; i < FNames.size(); ++i) {
            auto it = Values.find(FNames[i]);
            if (it == Values.end()) Fail(TrFormat("Parameter '%1' has no value", {FNames[i]}));
            FIsNull[i] = !ParamTextOf(it->second, FParams[i]);
        }
        Count = -1;
        FConnection.BeginCursor();
        FInTransaction = true;
        FStatement = std::make_unique<TFBStatement>(FConnection, &Transaction());
        std::string error;
        if (!FStatement->Prepare(FText, error)) ServerError(error);
        if (FStatement->InputCount() != static_cast<int>(FNames.size()))
            ServerError(TrFormat("the statement takes %1 parameters, %2 given",
                                 {std::to_string(FStatement->InputCount()), std::to_string(FNames.size())}));
        const XSQLDA* out = FStatement->Out();
        if (out->sqld == 0) Fail(Tr("The statement returns no records"));
        Columns.assign(static_cast<size_t>(out->sqld), TSQLColumn{});
        FKinds.assign(Columns.size(), ftString);
        for (int c = 0; c < out->sqld; ++c) {
            const XSQLVAR& x = out->sqlvar[c];
            const size_t k = static_cast<size_t>(c);
            TSQLColumn& column = Columns[k];
            column.Name = Utf8ToCp1252Lossy(std::string_view(x.aliasname, static_cast<size_t>(x.aliasname_length)));
            FKinds[k] = FieldTypeOfDeclaredType(TypeNameOf(x), column.Size);
            if (FKinds[k] == ftUnknown) FKinds[k] = ftString;
            const int type = x.sqltype & ~1;
            if (type == SQL_TEXT || type == SQL_VARYING)
                column.Size = (x.sqlsubtype & 0xFF) == Utf8CharSetId ? x.sqllen / BytesPerChar : x.sqllen;
            column.Kind = FKinds[k];
        }
        Execute();
        NextBlock();
    }

    void Close() override { End(); }

protected:
    int ReadBlock(bool& Last) override {
        FBlock.resize(BlockRows);
        int rows = 0;
        Last = false;
        std::string error;
        const XSQLDA* out = FStatement->Out();
        while (rows < BlockRows) {
            const int got = FStatement->Fetch(error);
            if (got < 0) ServerError(error);
            if (got == 0) {
                Last = true;
                break;
            }
            std::vector<TFieldValue>& row = FBlock[static_cast<size_t>(rows)];
            row.resize(static_cast<size_t>(out->sqld));
            for (int c = 0; c < out->sqld; ++c)
                if (!FStatement->Value(c, FKinds[static_cast<size_t>(c)], row[static_cast<size_t>(c)], error))
                    ServerError(error);
            ++rows;
        }
        return rows;
    }

    void Restart() override { Execute(); }

    int CountRows() override {
        TFBStatement counting(FConnection, &Transaction());
        std::string error;
        if (!counting.Prepare("SELECT COUNT(*) FROM (\n" + FText + "\n) AS lg_counted", error)) ServerError(error);
        if (!counting.Execute(FParams, FIsNull, error) || counting.Fetch(error) != 1) ServerError(error);
        TFieldValue v;
        if (!counting.Value(0, ftLargeint, v, error)) ServerError(error);
        const int64_t* n = std::get_if<int64_t>(&v);
        return n ? static_cast<int>(*n) : 0;
    }

    void ReadRow(int Row, std::vector<TFieldValue>& Values) override { Values = FBlock[static_cast<size_t>(Row)]; }

private:
    isc_tr_handle& Transaction() { return FConnection.FTransaction; }

    void Execute() {
        std::string error;
        if (!FStatement->Execute(FParams, FIsNull, error)) ServerError(error);
        StartWindow();
    }

    [[noreturn]] void ServerError(const std::string& Message) const { Fail(StatementError(Message, FSQL)); }

    // Frees the statement and leaves the transaction; never throws.
    void End() noexcept {
        FStatement.reset();
        if (FInTransaction) {
            FInTransaction = false;
            try {
                FConnection.EndCursor();
            } catch (...) {
            }
        }
    }

    TFBConnection& FConnection;
    std::string FSQL;                  // Windows-1252, as given (for error messages)
    std::string FText;                 // UTF-8 with ? placeholders
    std::vector<std::string> FNames;   // upper-cased parameter name of each ?
    std::vector<std::string> FParams;  // UTF-8 text of each ?, empty with FIsNull
    std::vector<char> FIsNull;
    std::unique_ptr<TFBStatement> FStatement;
    bool FInTransaction = false;
    std::vector<TFieldType> FKinds;
    std::vector<std::vector<TFieldValue>> FBlock;
};

// ---------------------------------------------------------------------------------------------
// TFBDataSet

LG_DEFINE_ABSTRACT_CLASS(TFBDataSet, TSQLDataSet, [](TClassBuilder<TFBDataSet>& b) {
    b.Reference<TFBConnection>("Connection", &TFBDataSet::Connection, &TFBDataSet::SetConnection);
})

TFBDataSet::TFBDataSet(TComponent* AOwner) : TSQLDataSet(AOwner) {}

TFBDataSet::~TFBDataSet() {
    EndForDestruction();
    MoveToConnection<TFBDataSet, TFBConnection>(this, FConnection, nullptr, &TFBConnection::FDataSets);
}

void TFBDataSet::SetConnection(TFBConnection* Value) {
    if (Value == FConnection) return;
    // While a form loads, its reference is resolved after Active was read: closing then would
    // forget that the form opens the dataset.
    if (!HasState(csLoading)) Close();
    MoveToConnection(this, FConnection, Value, &TFBConnection::FDataSets);
}

void TFBDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TSQLDataSet::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FConnection) SetConnection(nullptr);
}

void TFBDataSet::Connect() { FConnection->SetConnected(true); }

std::unique_ptr<TSQLCursor> TFBDataSet::NewCursor(const std::string& SQL) {
    return std::make_unique<TFBCursor>(*this, *FConnection, SQL);
}

// ---------------------------------------------------------------------------------------------
// TFBQuery

LG_DEFINE_CLASS(TFBQuery, TFBDataSet, [](TClassBuilder<TFBQuery>& b) { DefineSQLQueryProperties(b); })

// ---------------------------------------------------------------------------------------------
// TFBTable

LG_DEFINE_CLASS(TFBTable, TFBDataSet, [](TClassBuilder<TFBTable>& b) { DefineSQLTableProperties(b); })

std::string TFBTable::CatalogueName(const char* Sql, const std::vector<std::string>& Values) {
    TFBConnection& conn = *Connection();
    conn.SetConnected(true);
    // The name is looked up, never pasted: only a name the catalogue has is used, quoted.
    conn.BeginCursor();
    std::string real, error;
    bool ok = false;
    {
        TFBStatement lookup(conn, &conn.FTransaction);
        TFieldValue v;
        ok = lookup.Prepare(Sql, error) && lookup.Execute(Values, std::vector<char>(Values.size(), 0), error);
        if (ok) {
            const int got = lookup.Fetch(error);
            ok = got >= 0;
            if (got == 1) {
                ok = lookup.Value(0, ftString, v, error);
                if (const auto* s = std::get_if<std::string>(&v)) real = *s;
            }
        }
    }
    conn.EndCursor();
    if (!ok) DatabaseError(StatementError(error, Sql));
    return real;
}

std::string TFBTable::QuotedTableName() {
    FRealTable = CatalogueName(
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
        "UPPER(TRIM(RDB$RELATION_NAME)) = UPPER(CAST(? AS VARCHAR(63))) "
        "ORDER BY CASE WHEN TRIM(RDB$RELATION_NAME) = CAST(? AS VARCHAR(63)) THEN 0 ELSE 1 END",
        {Cp1252ToUtf8(TableName()), Cp1252ToUtf8(TableName())});
    if (FRealTable.empty())
        DatabaseError(TrFormat("Table '%1' not found in database \"%2\"", {TableName(), Connection()->DatabaseName()}));
    return QuoteIdentifier(FRealTable);
}

std::string TFBTable::SelectSQL() {
    if (TableName().empty()) DatabaseError(Tr("No TableName"));
    if (!Connection()) DatabaseError(Tr("No Connection"));
    const std::string table = QuotedTableName();
    std::vector<std::string> keys = MasterSource() ? SplitFieldList(MasterFields()) : std::vector<std::string>{};
    // Each key as the table's column of that name, letter case ignored; a name that is no column
    // stays as given, and the server's error names it.
    for (std::string& key : keys) {
        const std::string wanted = Cp1252ToUtf8(key);
        const std::string real = CatalogueName(
            "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE TRIM(RDB$RELATION_NAME) = CAST(? AS VARCHAR(63)) "
            "AND UPPER(TRIM(RDB$FIELD_NAME)) = UPPER(CAST(? AS VARCHAR(63))) "
            "ORDER BY CASE WHEN TRIM(RDB$FIELD_NAME) = CAST(? AS VARCHAR(63)) THEN 0 ELSE 1 END",
            {Cp1252ToUtf8(FRealTable), wanted, wanted});
        if (!real.empty()) key = real;
    }
    return KeyedSelectSQL(table, keys, '"');
}

}  // namespace linhagrafo
