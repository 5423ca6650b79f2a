// lg_odbc_dump CONNECTION QUERY: the rows of QUERY through an ODBC driver, written to standard
// output as psql's COPY writes text (fields joined by '|', one row a line, a null as \N; no
// escapes: the benchmark's rows have no '|', backslash or line end). The tightest plain read
// through ODBC a C++ programmer would write: column-wise bound arrays of 2048 rows, integer
// columns bound as 64-bit integers, the rest as text, each row made straight in one 1 MiB
// buffer written with write(2). It is the limit of the report over ODBC on the same footing:
// the same driver, the same round trips.
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr SQLULEN Rows = 2048;

struct TOut {
    std::vector<char> Buf = std::vector<char>(size_t{1} << 20);
    size_t Used = 0;
    void Flush() {
        for (size_t at = 0; at < Used;) {
            const ssize_t n = ::write(1, Buf.data() + at, Used - at);
            if (n <= 0) std::exit(3);
            at += static_cast<size_t>(n);
        }
        Used = 0;
    }
    void Put(const char* P, size_t N) {
        if (Used + N > Buf.size()) Flush();
        std::memcpy(Buf.data() + Used, P, N);
        Used += N;
    }
};

[[noreturn]] void Die(SQLSMALLINT Type, SQLHANDLE Handle, const char* What) {
    SQLCHAR state[6] = {}, text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(Type, Handle, 1, state, &native, text, sizeof text, &len);
    std::fprintf(stderr, "lg_odbc_dump: %s: %s\n", What, reinterpret_cast<char*>(text));
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lg_odbc_dump CONNECTION QUERY\n");
        return 2;
    }
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT st = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(argv[1]), SQL_NTS, nullptr, 0, nullptr,
                                        SQL_DRIVER_NOPROMPT)))
        Die(SQL_HANDLE_DBC, dbc, "connect");
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    if (!SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(argv[2]), SQL_NTS))) Die(SQL_HANDLE_STMT, st, "query");
    SQLSMALLINT cols = 0;
    SQLNumResultCols(st, &cols);
    const size_t n = static_cast<size_t>(cols);
    std::vector<std::vector<char>> data(n);
    std::vector<std::vector<SQLLEN>> lengths(n, std::vector<SQLLEN>(Rows));
    std::vector<SQLLEN> width(n);
    std::vector<bool> integer(n);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(st, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(Rows), 0);
    SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    for (size_t c = 0; c < n; ++c) {
        SQLCHAR name[256];
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(st, static_cast<SQLUSMALLINT>(c + 1), name, sizeof name, &nameLen, &type, &size, &digits, &nullable);
        integer[c] = type == SQL_SMALLINT || type == SQL_INTEGER || type == SQL_BIGINT || type == SQL_TINYINT;
        width[c] = integer[c] ? static_cast<SQLLEN>(sizeof(SQLBIGINT)) : static_cast<SQLLEN>(size * 4 + 1);
        data[c].resize(static_cast<size_t>(width[c]) * Rows);
        SQLBindCol(st, static_cast<SQLUSMALLINT>(c + 1), integer[c] ? SQL_C_SBIGINT : SQL_C_CHAR, data[c].data(), width[c],
                   lengths[c].data());
    }
    TOut out;
    for (;;) {
        const SQLRETURN rc = SQLFetch(st);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) Die(SQL_HANDLE_STMT, st, "fetch");
        for (SQLULEN r = 0; r < fetched; ++r) {
            for (size_t c = 0; c < n; ++c) {
                if (c) out.Put("|", 1);
                const SQLLEN len = lengths[c][r];
                const char* at = data[c].data() + r * static_cast<size_t>(width[c]);
                if (len == SQL_NULL_DATA) {
                    out.Put("\\N", 2);
                } else if (integer[c]) {
                    SQLBIGINT v;
                    std::memcpy(&v, at, sizeof v);
                    char digits[24];
                    const auto res = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(v));
                    out.Put(digits, static_cast<size_t>(res.ptr - digits));
                } else {
                    out.Put(at, static_cast<size_t>(len));
                }
            }
            out.Put("\n", 1);
        }
    }
    out.Flush();
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
}
