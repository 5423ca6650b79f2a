// The ODBC datasets through two real drivers: PostgreSQL's on the server this program starts, and
// SQLite's on a database file.
#include <gtest/gtest.h>

#include "linhagrafo/config.h"
#ifdef LINHAGRAFO_HAVE_ODBC

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/data/odbc_dataset.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/data/registration.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/sysutils.h"
#include "mariadb_test_server.h"
#include "pg_test_server.h"
#include "data/dataset_test_util.h"
#include "server_policy.h"

using namespace linhagrafo;
namespace fs = std::filesystem;

namespace {

using lgtest::Column;
using lgtest::ErrorOf;

// The tables every driver's database gets (UTF-8 text; one statement a line).
constexpr const char* TablesSQL[] = {
    "CREATE TABLE customers (cust_id integer, name varchar(40), since date, balance numeric(12,2), notes text)",
    "INSERT INTO customers VALUES (1, 'Jo\xC3\xA3o Concei\xC3\xA7\xC3\xA3o', '2024-03-05', 1234567890.15, 'Caf\xC3\xA9 \xCE\xA9')",
    "INSERT INTO customers VALUES (2, 'Ana', '2023-12-31', 0, NULL)",
    "INSERT INTO customers VALUES (3, 'Zeca', NULL, NULL, NULL)",
    "CREATE TABLE orders (order_id integer, cust_id integer, total numeric(12,2))",
    "INSERT INTO orders VALUES (10, 1, 5.25)",
    "INSERT INTO orders VALUES (11, 2, 7)",
    "INSERT INTO orders VALUES (12, 1, 1.75)",
    "CREATE TABLE \"Itens do Pedido\" (order_id integer, seq integer, descr varchar(30))",
    "INSERT INTO \"Itens do Pedido\" VALUES (10, 1, 'Caf\xC3\xA9')",
    ("INSERT INTO \"Itens do Pedido\" VALUES (10, 2, 'A\xC3\xA7\xC3\xBA" "car')"),
    "INSERT INTO \"Itens do Pedido\" VALUES (12, 1, 'P\xC3\xA3o')",
};

struct TDriver {
    const char* Name;
    // A connection string for the test database, made when first asked; empty with Skip said.
    std::function<std::string(std::string& Skip)> Prepare;
    // A statement of N rows of one integer column g, 1 to N.
    std::function<std::string(int N)> Series;
    // The same with a second column w of 3000 characters 'x' declared as such, so that a block
    // holds a hundred rows or fewer.
    std::function<std::string(int N)> WideSeries;
};

std::string PreparePG(std::string& Skip) {
    static std::string conn, skip;
    static bool done = false;
    if (!done) {
        done = true;
        lgtest::TPGTestServer* server = lgtest::TPGTestServer::Get(skip);
        if (server) {
            std::string script = "CREATE DATABASE odbcshop;\n\\c odbcshop\n";
            for (const char* s : TablesSQL) script += std::string(s) + ";\n";
            std::string err;
            if (server->Psql("postgres", script, &err))
                // The driver reads in pieces (a cursor of 100 rows) and gives booleans as bits.
                conn = "Driver={PostgreSQL Unicode};Servername=" + server->SocketDir() + ";Port=" +
                       std::to_string(server->Port) +
                       ";Database=odbcshop;Username=postgres;UseDeclareFetch=1;Fetch=100;BoolsAsChar=0";
            else
                skip = "the test database could not be made: " + err;
        }
    }
    Skip = skip.empty() ? "" : "no PostgreSQL server for the tests: " + skip;
    return conn;
}

std::string PrepareSQLite(std::string& Skip) {
    static std::string conn, skip;
    static std::unique_ptr<TODBCConnection> maker;
    static bool done = false;
    if (!done) {
        done = true;
        std::string tmpl = (fs::temp_directory_path() / "lgodbc.XXXXXX").string();
        static struct TDir {
            std::string Path;
            ~TDir() {
                if (!Path.empty()) fs::remove_all(Path);
            }
        } dir;
        if (!mkdtemp(tmpl.data())) {
            skip = "cannot make a temporary folder";
        } else {
            dir.Path = tmpl;
            conn = "Driver=SQLite3;Database=" + tmpl + "/shop.db";
            TODBCConnection c(nullptr);
            c.SetConnectionString(conn);
            c.SetAllowWrites(true);  // the fixture builds its tables
            try {
                for (const char* s : TablesSQL) c.ExecSQL(Utf8ToCp1252Lossy(s));
                // The driver gives an expression's text as at most 255 characters: a wide value
                // comes from a column declared wide.
                c.ExecSQL("CREATE TABLE wide (w varchar(3000))");
                c.ExecSQL("INSERT INTO wide VALUES (printf('%.3000c', 'x'))");
            } catch (const EDatabaseError& e) {
                skip = std::string("the SQLite ODBC driver (libsqliteodbc) cannot be used: ") + e.what();
                conn.clear();
            }
        }
    }
    Skip = skip;
    return conn;
}

std::string PrepareMariaDB(std::string& Skip) {
    static std::string conn, skip;
    static bool done = false;
    if (!done) {
        done = true;
        lgtest::TMariaDBTestServer* server = lgtest::TMariaDBTestServer::Get(skip);
        if (server) {
            // The tables' script quotes names as the standard does.
            std::string script = "CREATE DATABASE odbcshop CHARACTER SET utf8mb4;\nUSE odbcshop;\nSET sql_mode = 'ANSI_QUOTES';\n";
            for (const char* s : TablesSQL) script += std::string(s) + ";\n";
            std::string err;
            if (server->Sql("", script, &err))
                // Rows streamed from the server as they are fetched, not held by the driver.
                conn = server->OdbcConnection("odbcshop") + ";NO_CACHE=1";
            else
                skip = "the test database could not be made: " + err;
        }
    }
    Skip = skip.empty() ? "" : "no MariaDB server for the tests: " + skip;
    return conn;
}

const TDriver Drivers[] = {
    {"PostgreSQL", PreparePG, [](int N) { return "SELECT g FROM generate_series(1, " + std::to_string(N) + ") g ORDER BY g"; },
     [](int N) {
         return "SELECT g, CAST(repeat('x', 3000) AS varchar(3000)) AS w FROM generate_series(1, " + std::to_string(N) +
                ") g ORDER BY g";
     }},
    {"MariaDB", PrepareMariaDB, [](int N) { return "SELECT seq AS g FROM seq_1_to_" + std::to_string(N); },
     [](int N) { return "SELECT seq AS g, CAST(REPEAT('x', 3000) AS CHAR(3000)) AS w FROM seq_1_to_" + std::to_string(N); }},
    {"SQLite", PrepareSQLite,
     [](int N) {
         return "WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < " + std::to_string(N) +
                ") SELECT g FROM s";
     },
     [](int N) {
         return "WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < " + std::to_string(N) +
                ") SELECT g, w FROM s, wide ORDER BY g";
     }},
};

class ODBCTest : public ::testing::TestWithParam<TDriver> {
protected:
    void SetUp() override {
        std::string skip;
        const std::string conn = GetParam().Prepare(skip);
        if (conn.empty()) LG_SKIP_WITHOUT_SERVER(skip);
        Db.SetName("Db");
        Db.SetConnectionString(conn);
    }
    std::unique_ptr<TODBCQuery> OpenQuery(const std::string& SQL, const std::map<std::string, TFieldValue>& Params = {}) {
        auto q = std::make_unique<TODBCQuery>(nullptr);
        q->SetName("Q");
        q->SetConnection(&Db);
        q->SQL().SetText(SQL);
        for (const auto& [name, value] : Params) q->SetParamValue(name, value);
        q->Open();
        return q;
    }
    // The customer whose cust_id is the master's field g, open over Master.
    std::unique_ptr<TODBCQuery> OpenCustomerOfG(TDataSource& Master) {
        auto q = std::make_unique<TODBCQuery>(nullptr);
        q->SetConnection(&Db);
        q->SQL().SetText("SELECT cust_id FROM customers WHERE cust_id = :g");
        q->SetDataSource(&Master);
        q->Open();
        return q;
    }
    TFormatSettingsPin Pin;
    TODBCConnection Db{nullptr};
};

TEST_P(ODBCTest, KindsAccentedTextAndAmounts) {
    auto q = OpenQuery("SELECT cust_id, name, since, balance, notes FROM customers ORDER BY cust_id");
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_TRUE(IsIntegerFieldType(q->FieldByName("cust_id")->DataType()));
    EXPECT_EQ(q->FieldByName("name")->DataType(), ftString);
    EXPECT_EQ(q->FieldByName("since")->DataType(), ftDate);
    EXPECT_TRUE(IsFloatFieldType(q->FieldByName("balance")->DataType()));
    EXPECT_EQ(q->FieldByName("name")->AsString(), "Jo\xE3o Concei\xE7\xE3o");
    // A character without a Windows-1252 form becomes '?'.
    EXPECT_EQ(q->FieldByName("notes")->AsString(), "Caf\xE9 ?");
    EXPECT_EQ(q->FieldByName("since")->AsString(), "05/03/2024");
    q->FieldByName("balance")->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(q->FieldByName("balance")->DisplayText(), "1.234.567.890,15");
    q->Last();
    EXPECT_TRUE(q->FieldByName("since")->IsNull());
    EXPECT_TRUE(q->FieldByName("balance")->IsNull());
}

// Integers of every width, their limits and nulls, read as the integers they are (bound as
// integers where the database's columns hold only their type); an integer column of SQLite that
// holds text gives that text.
TEST_P(ODBCTest, IntegersOfEveryWidthAreReadAsIntegers) {
    const bool sqlite = std::string(GetParam().Name) == "SQLite";
    Db.SetAllowWrites(true);  // the test makes its own table
    Db.ExecSQL("CREATE TABLE ints (id integer, s smallint, i integer, b bigint)");
    Db.ExecSQL("INSERT INTO ints VALUES (1, -32768, -2147483648, -9223372036854775807 - 1)");
    Db.ExecSQL("INSERT INTO ints VALUES (2, 32767, 2147483647, 9223372036854775807)");
    Db.ExecSQL("INSERT INTO ints VALUES (3, NULL, NULL, NULL)");
    Db.ExecSQL("INSERT INTO ints VALUES (4, 0, -1, 1)");
    if (sqlite) Db.ExecSQL("INSERT INTO ints VALUES (5, 7, 'n/a', 8)");
    auto q = OpenQuery("SELECT s, i, b FROM ints ORDER BY id");
    for (const char* f : {"s", "i", "b"}) EXPECT_TRUE(IsIntegerFieldType(q->FieldByName(f)->DataType())) << f;
    std::string seen;
    for (q->First(); !q->Eof(); q->Next()) {
        for (const char* f : {"s", "i", "b"}) {
            TField* field = q->FieldByName(f);
            seen += field->IsNull() ? "null" : field->AsString();
            if (!field->IsNull() && field->AsString() != "n/a") seen += "=" + IntToStr(field->AsInteger());
            seen += " ";
        }
        seen += ";";
    }
    EXPECT_EQ(seen, std::string("-32768=-32768 -2147483648=-2147483648 -9223372036854775808=-9223372036854775808 ;"
                                "32767=32767 2147483647=2147483647 9223372036854775807=9223372036854775807 ;"
                                "null null null ;0=0 -1=-1 1=1 ;") +
                        (sqlite ? "7=7 n/a 8=8 ;" : ""));
    Db.ExecSQL("DROP TABLE ints");
}

TEST_P(ODBCTest, DecimalsOfEighteenDigitsKeepEveryDigit) {
    const bool sqlite = std::string(GetParam().Name) == "SQLite";
    Db.SetAllowWrites(true);  // the test makes its own tables
    for (const std::string& s : lgtest::WideDecimalsSQL(sqlite)) Db.ExecSQL(s);
    for (const lgtest::TWideDecimal& c : lgtest::WideDecimals) {
        if (sqlite && !c.Whole) continue;
        auto q = OpenQuery(lgtest::WideDecimalSelect(c));
        lgtest::ExpectWideDecimal(*q, c);
    }
    lgtest::ExpectTooWideDecimalRefused(ErrorOf([&] { OpenQuery("SELECT v FROM wide_over"); }));
    for (const char* t : {"wide_0", "wide_2", "wide_18", "wide_over"}) Db.ExecSQL(std::string("DROP TABLE ") + t);
}

TEST_P(ODBCTest, QueryParametersComeFromTheMaster) {
    auto master = OpenQuery("SELECT cust_id, since FROM customers ORDER BY cust_id");
    TDataSource src(nullptr);
    src.SetDataSet(master.get());
    TODBCQuery detail(nullptr);
    detail.SetConnection(&Db);
    detail.SQL().SetText("SELECT order_id, ':cust_id' AS lit FROM orders WHERE cust_id = :cust_id ORDER BY order_id");
    detail.SetDataSource(&src);
    detail.Open();
    // A date of the master goes as the ISO text every database reads as a date.
    TODBCQuery byDate(nullptr);
    byDate.SetConnection(&Db);
    byDate.SQL().SetText("SELECT cust_id FROM customers WHERE since = :since");
    byDate.SetDataSource(&src);
    byDate.Open();
    std::string seen;
    for (master->First(); !master->Eof(); master->Next())
        seen += master->FieldByName("cust_id")->AsString() + ":" + Column(detail, "order_id") + "/" +
                Column(byDate, "cust_id") + ";";
    EXPECT_EQ(seen, "1:10,12/1;2:11/2;3:/;");
    master->First();
    EXPECT_EQ(detail.FieldByName("lit")->AsString(), ":cust_id");
}

TEST_P(ODBCTest, TableFollowsItsMasterAndIsFoundInTheCatalogue) {
    auto master = OpenQuery("SELECT order_id FROM orders ORDER BY order_id");
    TDataSource src(nullptr);
    src.SetDataSet(master.get());
    TODBCTable items(nullptr);
    items.SetConnection(&Db);
    items.SetTableName("itens do pedido");
    items.SetMasterSource(&src);
    items.SetMasterFields("order_id");
    items.Open();
    std::string seen;
    for (master->First(); !master->Eof(); master->Next())
        seen += master->FieldByName("order_id")->AsString() + ":" + Column(items, "descr") + ";";
    EXPECT_EQ(seen, "10:Caf\xE9,A\xE7\xFA" "car;11:;12:P\xE3o;");
    for (const std::string name : {"nope", "orders; DROP TABLE orders", "orders\" --"}) {
        SCOPED_TRACE(name);
        TODBCTable t(nullptr);
        t.SetName("T");
        t.SetConnection(&Db);
        t.SetTableName(name);
        EXPECT_EQ(ErrorOf([&] { t.Open(); }), "T: Table '" + name + "' not found through the connection");
    }
    EXPECT_EQ(OpenQuery("SELECT count(*) AS n FROM orders")->FieldByName("n")->AsInteger(), 3);
}

TEST_P(ODBCTest, ValuesStayDataAndOneStatementIsRun) {
    for (const std::string a : {"x'; DROP TABLE customers; --", "' OR '1'='1"}) {
        SCOPED_TRACE(a);
        EXPECT_EQ(OpenQuery("SELECT name FROM customers WHERE name = :n", {{"n", a}})->RecordCount(), 0);
    }
    EXPECT_EQ(Column(*OpenQuery("SELECT name FROM customers WHERE name = :n", {{"n", std::string("Jo\xE3o Concei\xE7\xE3o")}}), "name"),
              "Jo\xE3o Concei\xE7\xE3o");
    EXPECT_EQ(Column(*OpenQuery("SELECT cust_id FROM customers WHERE cust_id = :id", {{"id", int64_t{2}}}), "cust_id"), "2");
    TODBCQuery q(nullptr);
    q.SetName("Q");
    q.SetConnection(&Db);
    q.SQL().SetText("SELECT 1 AS one; DELETE FROM customers");
    EXPECT_EQ(ErrorOf([&] { q.Open(); }),
              "Q: SQL error: only one statement may be run by a dataset (statement: SELECT 1 AS one; DELETE FROM customers)");
    EXPECT_EQ(OpenQuery("SELECT count(*) AS n FROM customers")->FieldByName("n")->AsInteger(), 3);
}

TEST_P(ODBCTest, ErrorsNameTheDriversMessageAndTheStatement) {
    TODBCQuery q(nullptr);
    q.SetName("Q");
    q.SetConnection(&Db);
    q.SQL().SetText("SELECT * FROM nope");
    const std::string err = ErrorOf([&] { q.Open(); });
    EXPECT_EQ(err.rfind("Q: SQL error: ", 0), 0u) << err;
    EXPECT_NE(err.find("nope"), std::string::npos) << err;
    EXPECT_NE(err.find("(statement: SELECT * FROM nope)"), std::string::npos) << err;
    TODBCConnection c(nullptr);
    EXPECT_NE(ErrorOf([&] { c.SetConnectionString("Driver=SQLite3;Database=x.db;PWD=secret"); }).find("A password is not kept"),
              std::string::npos);
    EXPECT_NE(ErrorOf([&] { c.SetConnectionString("Driver={x;y};password = s"); }).find("A password is not kept"),
              std::string::npos);
    c.SetDSN("no_such_dsn");
    EXPECT_NE(ErrorOf([&] { c.Open(); }).find("Cannot connect through ODBC (DSN no_such_dsn): "), std::string::npos);
}

// Passwords are found in every item of the string, as the driver manager reads it, and no
// message shows one.
TEST(ODBCConnectionStrings, APasswordInAnyItemIsRefusedAndMasked) {
    struct TCase {
        const char* Name;
        const char* Text;
    };
    const TCase withPassword[] = {
        {"plain", "Driver=SQLite3;PWD=secret"},
        {"an empty item first", ";;PWD=secret"},
        {"empty items between", "Driver=SQLite3;;;PWD=secret"},
        {"another case and spaces", "Driver=SQLite3; pAsSwOrD = secret"},
        {"after a braced value with ';'", "Driver={x;y};Pwd=secret"},
        {"in braces", "Driver=SQLite3;PWD={se;cret}"},
        {"after a value whose '}}' some drivers read as '}'", "Driver={a}};PWD=secret}"},
        {"after an item without '='", "Driver=SQLite3;junk;PWD=secret"},
    };
    for (const TCase& c : withPassword) {
        TODBCConnection conn(nullptr);
        const std::string err = ErrorOf([&] { conn.SetConnectionString(c.Text); });
        EXPECT_NE(err.find("A password is not kept"), std::string::npos) << c.Name << ": " << err;
        EXPECT_EQ(err.find("secret"), std::string::npos) << c.Name;
        EXPECT_EQ(conn.ConnectionString(), "") << c.Name;
        EXPECT_EQ(MaskConnectionPasswords(c.Text).find("se"), std::string::npos)
            << c.Name << ": " << MaskConnectionPasswords(c.Text);
    }
    EXPECT_EQ(MaskConnectionPasswords(";;PWD=secret;Database=x"), ";;PWD=***;Database=x");
    // A key that merely ends in PWD, and a password-like value, are no password items.
    TODBCConnection conn(nullptr);
    EXPECT_EQ(ErrorOf([&] { conn.SetConnectionString("Driver=SQLite3;OLDPWD=x;Database={PWD=y}"); }), "(no error)");
}

// A form names a driver, never a library to load, and writes no file through its string.
TEST(ODBCConnectionStrings, AFormsStringLoadsNoLibraryAndWritesNoFile) {
    RegisterDataClasses();
    for (const char* cs : {"Driver=/tmp/x/libevil.so;Database=a", "DRIVER={/tmp/x/libevil.so}", "Driver=SQLite3;LoadExt=/tmp/x/e.so",
                           "Driver=SQLite3;SAVEFILE=/tmp/x/out.dsn", "FILEDSN=/tmp/x/sent.dsn", "Driver=MariaDB;PLUGIN_DIR=/tmp/x",
                           ";;setup=/tmp/x/s.so"}) {
        auto root = std::make_unique<TComponent>(nullptr);
        std::string err = "(no error)";
        try {
            ReadFormInto(std::string("object F: TComponent\n  object C: TODBCConnection\n    ConnectionString = '") + cs +
                             "'\n  end\nend\n",
                         "f.lfm", *root);
        } catch (const std::exception& e) {
            err = e.what();
        }
        EXPECT_NE(err.find("A form's ConnectionString may not hold"), std::string::npos) << cs << ": " << err;
    }
    // The application's code chooses for itself.
    TODBCConnection inCode(nullptr);
    EXPECT_EQ(ErrorOf([&] { inCode.SetConnectionString("Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Database=x"); }),
              "(no error)");
}

// A report's connection reads only: the PostgreSQL driver takes its keyword; the SQLite and
// MariaDB drivers take neither the attribute nor the keyword, so their sessions are made read-only
// by the database's own statement, and a dataset's statement that does not begin as a query (one
// that would write, or turn the session back) is refused before it runs.
TEST_P(ODBCTest, AReportsConnectionAsksTheDriverToReadOnly) {
    const std::string err = ErrorOf([&] { Db.ExecSQL("UPDATE customers SET name = name WHERE cust_id = 0"); });
    const bool pg = std::string_view(GetParam().Name) == "PostgreSQL";
    if (pg) {
        EXPECT_NE(err.find("readonly"), std::string::npos) << err;
    } else {
        EXPECT_NE(err, "(no error)") << "the " << GetParam().Name << " session writes";
        for (const char* sql : {"DELETE FROM customers WHERE cust_id = 3 RETURNING cust_id",
                                "SET SESSION TRANSACTION READ WRITE", "PRAGMA query_only = 0",
                                "/*!SET SESSION TRANSACTION READ WRITE*/ SELECT 1", "-- a note\nDELETE FROM customers"}) {
            SCOPED_TRACE(sql);
            const std::string refused = ErrorOf([&] { OpenQuery(sql); });
            EXPECT_NE(refused.find("only reads"), std::string::npos) << refused;
        }
        auto q = OpenQuery("/* a note */ SELECT COUNT(*) AS n FROM customers");
        EXPECT_EQ(q->FieldByName("n")->AsInteger(), 3) << "nothing was deleted";
        // A statement that gives rows without beginning as a query runs once the application
        // allows writes on the same connection (reconnected without the read-only session).
        const char* describe = std::string_view(GetParam().Name) == "SQLite" ? "PRAGMA table_info(customers)"
                                                                              : "DESCRIBE customers";
        EXPECT_NE(ErrorOf([&] { OpenQuery(describe); }).find("only reads"), std::string::npos);
        q.reset();
        Db.SetAllowWrites(true);
        EXPECT_EQ(ErrorOf([&] { OpenQuery(describe); }), "(no error)");
    }
    TODBCConnection writer(nullptr);
    writer.SetConnectionString(Db.ConnectionString());
    writer.SetAllowWrites(true);
    EXPECT_EQ(ErrorOf([&] { writer.ExecSQL("UPDATE customers SET name = name WHERE cust_id = 0"); }), "(no error)");
    TODBCConnection open(nullptr);
    open.SetConnectionString(Db.ConnectionString() + ";Database={x");
    EXPECT_NE(ErrorOf([&] { open.Open(); }).find("a brace that is not closed"), std::string::npos);
}

TEST_P(ODBCTest, ManyRowsComeInBlocksAndMoveAsADatasetDoes) {
    auto q = OpenQuery(GetParam().Series(20000));
    EXPECT_EQ(q->RecordCount(), 20000);
    int64_t sum = 0, n = 0;
    for (q->First(); !q->Eof(); q->Next()) sum += q->FieldByName("g")->AsInteger(), ++n;
    EXPECT_EQ(n, 20000);
    EXPECT_EQ(sum, int64_t{20000} * 20001 / 2);
    q->First();
    q->MoveBy(700);
    const TBookmark mark = q->GetBookmark();
    q->Last();
    q->GotoBookmark(mark);
    EXPECT_EQ(q->FieldByName("g")->AsInteger(), 701);
}

// A detail runs its statement on the master's connection while the master is between rows of a
// long result (MariaDB's driver with NO_CACHE=1 streams it).
TEST_P(ODBCTest, ADetailRunsBetweenTheRowsOfALongMaster) {
    auto master = OpenQuery(GetParam().Series(600));
    TDataSource src(nullptr);
    src.SetDataSet(master.get());
    auto detail = OpenCustomerOfG(src);
    int64_t rows = 0, found = 0;
    for (master->First(); !master->Eof(); master->Next()) {
        ++rows;
        found += detail->IsEmpty() ? 0 : detail->FieldByName("cust_id")->AsInteger();
    }
    EXPECT_EQ(rows, 600);
    EXPECT_EQ(found, 1 + 2 + 3);
}

// The master's rows are wide, so that its blocks are many and the next one is fetched while the
// dataset reads: a detail's statement, a count and a move back on the same connection meanwhile
// each wait for that fetch, and every row comes once, in order.
TEST_P(ODBCTest, TheConnectionServesOthersWhileAMastersBlockIsFetched) {
    auto master = OpenQuery(GetParam().WideSeries(700));
    TDataSource src(nullptr);
    src.SetDataSet(master.get());
    auto detail = OpenCustomerOfG(src);
    int64_t rows = 0, sum = 0, found = 0, wrong = 0;
    TBookmark mark{};
    for (master->First(); !master->Eof(); master->Next()) {
        ++rows;
        const int64_t g = master->FieldByName("g")->AsInteger();
        sum += g;
        if (master->FieldByName("w")->AsString() != std::string(3000, 'x')) ++wrong;
        found += detail->IsEmpty() ? 0 : detail->FieldByName("cust_id")->AsInteger();
        if (g == 150) mark = master->GetBookmark();
        if (g == 400) {
            EXPECT_EQ(master->RecordCount(), 700);
        }
    }
    EXPECT_EQ(rows, 700);
    EXPECT_EQ(sum, int64_t{700} * 701 / 2);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(found, 1 + 2 + 3);
    // Back to an earlier row from the middle, while the block after the one at hand is fetched.
    master->First();
    master->MoveBy(500);
    EXPECT_EQ(master->FieldByName("g")->AsInteger(), 501);
    master->GotoBookmark(mark);
    EXPECT_EQ(master->FieldByName("g")->AsInteger(), 150);
    EXPECT_TRUE(detail->IsEmpty());
    master->MoveBy(300);
    EXPECT_EQ(master->FieldByName("g")->AsInteger(), 450);
    // Closed in the middle: the fetch under way ends before the statement goes.
    master->Close();
    EXPECT_EQ(Column(*OpenQuery("SELECT order_id FROM orders ORDER BY order_id"), "order_id"), "10,11,12");
}

TEST_P(ODBCTest, AFormStoresTheConnection) {
    RegisterDataClasses();
    const std::string form = "object F: TComponent\n"
                             "  object Conn: TODBCConnection\n"
                             "    ConnectionString = '" + Db.ConnectionString() + "'\n"
                             "  end\n"
                             "  object Q: TODBCQuery\n"
                             "    Connection = Conn\n"
                             "    SQL.Strings = (\n"
                             "      'SELECT order_id FROM orders ORDER BY order_id')\n"
                             "    Active = True\n"
                             "  end\n"
                             "end\n";
    auto root = std::make_unique<TComponent>(nullptr);
    ReadFormInto(form, "odbc.lfm", *root);
    auto* q = dynamic_cast<TODBCQuery*>(root->FindComponent("Q"));
    ASSERT_TRUE(q && q->Active());
    EXPECT_EQ(Column(*q, "order_id"), "10,11,12");
    EXPECT_NE(WriteForm(*root).find("TODBCConnection"), std::string::npos);
}

TEST_P(ODBCTest, FreeingAConnectionRunsNoHandlerOfTheQueriesItCloses) {
    // As with every backend: its queries' handlers do not run inside the connection's destructor.
    auto db = std::make_unique<TODBCConnection>(nullptr);
    db->SetConnectionString(Db.ConnectionString());
    TODBCQuery orders(nullptr);
    orders.SetConnection(db.get());
    orders.SQL().SetText("SELECT * FROM orders");
    orders.Open();
    lgtest::ExpectFreeingTheConnectionRunsNoHandler(std::move(db), orders);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ODBCTest, ::testing::ValuesIn(Drivers),
                         [](const ::testing::TestParamInfo<TDriver>& I) { return std::string(I.param.Name); });

// The PostgreSQL driver reading with a cursor: the server ends the session in the middle, in the
// first block (narrow rows) or in a block fetched while the dataset reads the one before (wide
// rows, a block of some eighty).
TEST(ODBCPostgreSQLTest, AConnectionThatDropsMidRunIsADatasetError) {
    std::string skip;
    const std::string conn = PreparePG(skip);
    if (conn.empty()) LG_SKIP_WITHOUT_SERVER(skip);
    for (const char* wide : {"", ", CAST(repeat('x', 3000) AS varchar(3000)) AS w"}) {
        SCOPED_TRACE(wide);
        TODBCConnection db(nullptr);
        db.SetConnectionString(conn);
        TODBCQuery q(nullptr);
        q.SetName("Q");
        q.SetConnection(&db);
        q.SQL().SetText(std::string("SELECT g, CASE WHEN g = 2500 THEN pg_terminate_backend(pg_backend_pid()) END AS bye") +
                        wide + " FROM generate_series(1, 5000) g");
        std::string err;
        int read = 0;
        try {
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) ++read;
        } catch (const EDatabaseError& e) {
            err = e.what();
        }
        EXPECT_LT(read, 2500);
        if (*wide) {
            EXPECT_GT(read, 1000);  // the blocks before the one that failed were read
        }
        EXPECT_EQ(err.rfind("Q: SQL error: ", 0), 0u) << err;
        EXPECT_NE(err.find("(statement: SELECT g, CASE"), std::string::npos) << err;
    }
}

}  // namespace

#else
TEST(ODBCDataSetTest, NotBuilt) { GTEST_SKIP() << "built without LINHAGRAFO_WITH_ODBC"; }
#endif
