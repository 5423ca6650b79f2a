// The Firebird datasets on the server this program starts: kinds, exact decimals, parameters bound,
// a table found in the catalogue, read-only transactions, the server's messages; and one
// master/detail report printing over Firebird the bytes it prints over SQLite.
#include <gtest/gtest.h>

#include "linhagrafo/config.h"
#if defined(LINHAGRAFO_HAVE_FIREBIRD) && defined(LINHAGRAFO_HAVE_SQLITE)

#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>

#include "apps/cli_fixture.h"
#include "data/dataset_test_util.h"
#include "data/servers/shop_report.h"
#include "firebird_test_server.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/data/firebird_dataset.h"
#include "linhagrafo/data/registration.h"
#include "linhagrafo/platform/form_file.h"
#include "server_policy.h"

namespace linhagrafo::testing {
namespace {

using lgtest::Column;
using lgtest::ErrorOf;

// ---- the report over Firebird and over SQLite

class FirebirdCliTest : public CliFixture {
protected:
    // The server is looked for before the base fixture sets anything up, so a machine without one
    // skips early. The shop tables are loaded once for the tests of this class; the flag is set
    // only after both steps succeed.
    void SetUp() override {
        std::string why;
        Fb = lgtest::TFirebirdTestServer::Get(why);
        if (!Fb) LG_SKIP_WITHOUT_SERVER("no Firebird server for the tests: " + why);
        CliFixture::SetUp();
        static bool loaded = false;
        if (!loaded) {
            std::string err;
            ASSERT_TRUE(Fb->CreateDatabase("relatorio", &err)) << err;
            ASSERT_TRUE(Fb->Sql("relatorio", ShopSQL("BOOLEAN", "TIMESTAMP", "BLOB SUB_TYPE TEXT"), &err)) << err;
            loaded = true;
        }
    }
    // The connection of the form; the password comes from the environment, never from the form.
    std::string Connection() const {
        return "  object Conn: TFBConnection\n    DatabaseName = '" + Fb->DatabaseName("relatorio") +
               "'\n    UserName = 'SYSDBA'\n  end\n";
    }
    TCliRun RunFb(const std::vector<std::string>& Args) {
        return RunWithEnv(std::string("ISC_PASSWORD=") + lgtest::TFirebirdTestServer::Password, Args);
    }
    // Set by SetUp and not freed here; it stays null when no server is found.
    lgtest::TFirebirdTestServer* Fb = nullptr;
};

// Both databases are filled from ShopSQL and both forms come from ReportForm. Only the column
// types, the connection object and the query class differ, so a difference in the printed bytes
// comes from the way the data was read.
TEST_F(FirebirdCliTest, TheMasterDetailReportPrintsTheBytesItPrintsOverSQLite) {
    // The inner block closes the stream before the connection opens the file. SQLite takes a file
    // of zero bytes as an empty database.
    const fs::path db = dir / "loja.db";
    {
        std::ofstream touch(db);
    }
    TSQLiteConnection conn(nullptr);
    conn.SetDatabaseName(db.string());
    conn.SetAllowWrites(true);
    // The engine holds text as Windows-1252, so the script is converted before it goes through the
    // connection. The Firebird copy went to the test server as ShopSQL gives it.
    conn.ExecSQL(Utf8ToCp1252(ShopSQL("BOOLEAN")));
    conn.Close();
    std::ofstream(dir / "sqlite.lfm") << ReportForm("  object Conn: TSQLiteConnection\n    DatabaseName = 'loja.db'\n  end\n",
                                                    "TSQLiteQuery");
    std::ofstream(dir / "firebird.lfm") << ReportForm(Connection(), "TFBQuery");
    const TCliRun a = Run({"print", (dir / "sqlite.lfm").string(), "--file", Out("sqlite.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(a.Status, 0) << a.Err;
    const TCliRun b =
        RunFb({"print", (dir / "firebird.lfm").string(), "--file", Out("firebird.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(b.Status, 0) << b.Err;
    const std::string sqlite = Slurp(Out("sqlite.prn"));
    EXPECT_EQ(FirstDifference(Slurp(Out("firebird.prn")), sqlite), "equal");
    // What the report prints, so that two equal faults would not pass: booleans as booleans,
    // every digit of the 18, the calendar's ends, the detail's rows.
    for (const char* text : {"Sim ", "True  ", "Nao ", "False ", "999.999.999.999.999.999", "-123.456.789.012.345.678",
                             "(1.234,56)", "01/01/0001", "31/12/9999", "21/01/2026 13:45:30", "-7,00", "1,75"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(sqlite.find(text), std::string::npos);
    }
    EXPECT_NE(sqlite.find("n\xBA 9"), std::string::npos) << "the memo runs to its end";
}

TEST_F(FirebirdCliTest, AnErrorNamesTheServersMessage) {
    std::string form = ReportForm(Connection(), "TFBQuery");
    // Both names have the same length, so the 13 characters of "FROM clientes" are replaced one
    // for one. If the report's SQL stopped containing them, find would return npos and replace
    // would throw instead of leaving a valid form to be checked.
    const size_t at = form.find("FROM clientes");
    form.replace(at, 13, "FROM clientez");
    std::ofstream(dir / "erro.lfm") << form;
    const TCliRun r = RunFb({"check", (dir / "erro.lfm").string()});
    EXPECT_EQ(r.Status, 1);
    // The server folds a name without quotes to upper case, so the message says CLIENTEZ although
    // the form says clientez.
    EXPECT_NE(r.Out.find("Table unknown; CLIENTEZ"), std::string::npos) << r.Out;
}

// ---- the datasets

// The tables of the dataset tests (UTF-8 text; one statement a line).
constexpr const char* TablesSQL[] = {
    "CREATE TABLE customers (cust_id integer, name varchar(40), since date, balance numeric(12,2), notes blob sub_type text, "
    "code char(3), ratio double precision, at_time time)",
    "INSERT INTO customers VALUES (1, 'Jo\xC3\xA3o Concei\xC3\xA7\xC3\xA3o', '2024-03-05', 1234567890.15, 'Caf\xC3\xA9 \xCE\xA9', "
    "'\xC3\xA7" "a', 0.5, '10:20:30')",
    "INSERT INTO customers VALUES (2, 'Ana', '2023-12-31', 0, NULL, 'AB', -2.25, NULL)",
    "INSERT INTO customers VALUES (3, 'Zeca', NULL, NULL, NULL, NULL, NULL, NULL)",
    "CREATE TABLE orders (order_id integer, cust_id integer, total numeric(12,2))",
    "INSERT INTO orders VALUES (10, 1, 5.25)",
    "INSERT INTO orders VALUES (11, 2, 7)",
    "INSERT INTO orders VALUES (12, 1, 1.75)",
    "CREATE TABLE \"Itens do Pedido\" (order_id integer, seq integer, descr varchar(30))",
    "INSERT INTO \"Itens do Pedido\" VALUES (10, 1, 'Caf\xC3\xA9')",
    ("INSERT INTO \"Itens do Pedido\" VALUES (10, 2, 'A\xC3\xA7\xC3\xBA" "car')"),
    "INSERT INTO \"Itens do Pedido\" VALUES (12, 1, 'P\xC3\xA3o')",
};

// The tests of this class share one database but each has its own connection. A test that changes
// rows others read must put them back, as the one that turns writing on does.
class FirebirdTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        Fb = lgtest::TFirebirdTestServer::Get(why);
        if (!Fb) LG_SKIP_WITHOUT_SERVER("no Firebird server for the tests: " + why);
        static bool loaded = false;
        if (!loaded) {
            std::string err, script;
            // The statements carry no terminator of their own, so each gets a semicolon here and
            // the whole goes to the server as one script.
            for (const char* s : TablesSQL) script += std::string(s) + ";\n";
            for (std::string s : lgtest::WideDecimalsSQL(false))
                if (s.find("wide_over") == std::string::npos) script += s + ";\n";  // 18 digits at most here
            ASSERT_TRUE(Fb->CreateDatabase("datasets", &err)) << err;
            ASSERT_TRUE(Fb->Sql("datasets", script, &err)) << err;
            loaded = true;
        }
        // The connection is only described here; it is opened when a dataset or a statement first
        // needs it. That lets a test still change its settings.
        Db.SetName("Db");
        Db.SetDatabaseName(Fb->DatabaseName("datasets"));
        Db.SetUserName(lgtest::TFirebirdTestServer::User);
        Db.SetPassword(lgtest::TFirebirdTestServer::Password);
    }
    // Parameters are set before Open, which runs the statement with them. The caller owns the
    // query, but it works through the fixture's Db. When Open throws, the exception passes through
    // and the query is freed, so ErrorOf can wrap the whole call.
    std::unique_ptr<TFBQuery> OpenQuery(const std::string& SQL, const std::map<std::string, TFieldValue>& Params = {}) {
        auto q = std::make_unique<TFBQuery>(nullptr);
        q->SetName("Q");
        q->SetConnection(&Db);
        q->SQL().SetText(SQL);
        for (const auto& [name, value] : Params) q->SetParamValue(name, value);
        q->Open();
        return q;
    }
    lgtest::TFirebirdTestServer* Fb = nullptr;
    TFormatSettingsPin Pin;
    // Queries local to a test body are destroyed before this member is, so they do not outlive
    // their connection.
    TFBConnection Db{nullptr};
};

TEST_F(FirebirdTest, KindsAccentedTextAndAmounts) {
    auto q = OpenQuery("SELECT cust_id, name, since, balance, notes, code, ratio, at_time FROM customers ORDER BY cust_id");
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_TRUE(IsIntegerFieldType(q->FieldByName("cust_id")->DataType()));
    EXPECT_EQ(q->FieldByName("name")->DataType(), ftString);
    // The size counts characters as declared. Over a UTF8 connection a character may take up to
    // four bytes, so a size taken from the byte length would be 160.
    EXPECT_EQ(q->FieldByName("name")->Size(), 40);
    EXPECT_EQ(q->FieldByName("since")->DataType(), ftDate);
    EXPECT_TRUE(IsDecimalFieldType(q->FieldByName("balance")->DataType()));
    // A text BLOB is text, as TEXT columns of the other databases are.
    EXPECT_EQ(q->FieldByName("notes")->DataType(), ftString);
    EXPECT_EQ(q->FieldByName("at_time")->DataType(), ftTime);
    EXPECT_EQ(q->FieldByName("name")->AsString(), "Jo\xE3o Concei\xE7\xE3o");
    // A character without a Windows-1252 form becomes '?'.
    EXPECT_EQ(q->FieldByName("notes")->AsString(), "Caf\xE9 ?");
    // A CHAR keeps its declared width of characters, not the bytes of the widest ones.
    EXPECT_EQ(q->FieldByName("code")->AsString(), "\xE7" "a ");
    EXPECT_EQ(q->FieldByName("since")->AsString(), "05/03/2024");
    EXPECT_EQ(q->FieldByName("at_time")->AsString(), "10:20:30");
    EXPECT_EQ(q->FieldByName("ratio")->AsFloat(), 0.5);
    // The pattern is written with a comma for thousands and a point for decimals, whatever the
    // output uses; 1234567890.15 comes out with the two exchanged.
    q->FieldByName("balance")->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(q->FieldByName("balance")->DisplayText(), "1.234.567.890,15");
    // The last row is Zeca's, where every selected column but cust_id and name was inserted as
    // NULL.
    q->Last();
    for (const char* f : {"since", "balance", "notes", "code", "ratio", "at_time"}) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(q->FieldByName(f)->IsNull());
    }
}

// Text of columns in another character set reaches the engine as Windows-1252 all the same: the
// server converts it to the connection's UTF8, text BLOBs included.
TEST_F(FirebirdTest, TextOfAnotherCharacterSetIsConvertedOnTheWay) {
    std::string err;
    // Firebird lets a new table be used only once its creation is committed, hence the COMMIT
    // between the two statements. The script itself is UTF-8, and the server converts the text to
    // each column's own character set as it stores it.
    ASSERT_TRUE(Fb->Sql("datasets",
                        "CREATE TABLE latin (v VARCHAR(10) CHARACTER SET WIN1252, m BLOB SUB_TYPE TEXT CHARACTER SET "
                        "ISO8859_1);\nCOMMIT;\nINSERT INTO latin VALUES ('A\xC3\xA7\xC3\xA3o', 'Caf\xC3\xA9 \xC3\xA0 "
                        "m\xC3\xA3o');",
                        &err))
        << err;
    auto q = OpenQuery("SELECT v, m FROM latin");
    EXPECT_EQ(q->FieldByName("v")->AsString(), "A\xE7\xE3o");
    EXPECT_EQ(q->FieldByName("v")->Size(), 10);
    EXPECT_EQ(q->FieldByName("m")->AsString(), "Caf\xE9 \xE0 m\xE3o");
}

TEST_F(FirebirdTest, DecimalsOfEighteenDigitsKeepEveryDigit) {
    for (const lgtest::TWideDecimal& c : lgtest::WideDecimals) {
        auto q = OpenQuery(lgtest::WideDecimalSelect(c));
        lgtest::ExpectWideDecimal(*q, c);
    }
}

TEST_F(FirebirdTest, QueryParametersComeFromTheMaster) {
    // The master is open on customer 1 before the details open, so they have a current row to take
    // their first parameter values from.
    auto master = OpenQuery("SELECT cust_id, since FROM customers ORDER BY cust_id");
    TDataSource src(nullptr);
    src.SetDataSet(master.get());
    TFBQuery detail(nullptr);
    detail.SetConnection(&Db);
    // The quoted ':cust_id' is a literal and must reach the server unchanged, while the one
    // outside the quotes is a parameter.
    detail.SQL().SetText("SELECT order_id, ':cust_id' AS lit FROM orders WHERE cust_id = :cust_id ORDER BY order_id");
    detail.SetDataSource(&src);
    detail.Open();
    // A date of the master goes as the ISO text the server reads as a date.
    TFBQuery byDate(nullptr);
    byDate.SetConnection(&Db);
    byDate.SQL().SetText("SELECT cust_id FROM customers WHERE since = :since");
    byDate.SetDataSource(&src);
    byDate.Open();
    // Each move of the master runs both details again. Customer 1 has orders 10 and 12, and
    // customer 2 has order 11. Customer 3 has no orders, and its null date matches no row, not
    // even its own, because a comparison with NULL is not true in SQL; that leaves "3:/;".
    std::string seen;
    for (master->First(); !master->Eof(); master->Next())
        seen += master->FieldByName("cust_id")->AsString() + ":" + Column(detail, "order_id") + "/" +
                Column(byDate, "cust_id") + ";";
    EXPECT_EQ(seen, "1:10,12/1;2:11/2;3:/;");
    // The loop ended on customer 3, whose detail is empty. Going back to customer 1 gives the
    // detail a row to read the literal from.
    master->First();
    EXPECT_EQ(detail.FieldByName("lit")->AsString(), ":cust_id");
}

TEST_F(FirebirdTest, TableFollowsItsMasterAndIsFoundInTheCatalogue) {
    auto master = OpenQuery("SELECT order_id FROM orders ORDER BY order_id");
    TDataSource src(nullptr);
    src.SetDataSet(master.get());
    TFBTable items(nullptr);
    items.SetConnection(&Db);
    // The table was created with quotes as "Itens do Pedido", so its case and spaces are part of
    // its name. It is still found from lower case, which means that the name used in the statement
    // has to be the catalogue's and not the one typed here.
    items.SetTableName("itens do pedido");
    items.SetMasterSource(&src);
    items.SetMasterFields("order_id");
    items.Open();
    // Order 11 has no items and gives an empty list between the two others, which shows that the
    // rows of order 10 do not stay behind when the master moves.
    std::string seen;
    for (master->First(); !master->Eof(); master->Next())
        seen += master->FieldByName("order_id")->AsString() + ":" + Column(items, "descr") + ";";
    EXPECT_EQ(seen, "10:Caf\xE9,A\xE7\xFA" "car;11:;12:P\xE3o;");
    TFBTable orders(nullptr);
    orders.SetConnection(&Db);
    orders.SetTableName("Orders");
    orders.Open();
    EXPECT_EQ(orders.RecordCount(), 3);
    // The first name is simply absent; the other two would change the statement if they were
    // pasted into it. All three are looked up as plain names and come back whole in the error, and
    // the count after the loop shows that the orders table is still there.
    for (const std::string name : {"nope", "orders; DROP TABLE orders", "orders\" --"}) {
        SCOPED_TRACE(name);
        TFBTable t(nullptr);
        t.SetName("T");
        t.SetConnection(&Db);
        t.SetTableName(name);
        EXPECT_EQ(ErrorOf([&] { t.Open(); }),
                  "T: Table '" + name + "' not found in database \"" + Fb->DatabaseName("datasets") + "\"");
    }
    EXPECT_EQ(OpenQuery("SELECT count(*) AS n FROM orders")->FieldByName("n")->AsInteger(), 3);
}

TEST_F(FirebirdTest, ValuesStayDataAndOneStatementIsRun) {
    // Each text is compared with the names as a value, quotes and all. No customer is called that,
    // so no row matches; pasted into the SQL, the second would have matched every row with a name.
    for (const std::string a : {"x'; DROP TABLE customers; --", "' OR '1'='1"}) {
        SCOPED_TRACE(a);
        EXPECT_EQ(OpenQuery("SELECT name FROM customers WHERE name = :n", {{"n", a}})->RecordCount(), 0);
    }
    // The value is given in Windows-1252 and the column is read over UTF8, so a match shows that
    // parameters are converted on the way in as well.
    EXPECT_EQ(Column(*OpenQuery("SELECT name FROM customers WHERE name = :n", {{"n", std::string("Jo\xE3o Concei\xE7\xE3o")}}), "name"),
              "Jo\xE3o Concei\xE7\xE3o");
    EXPECT_EQ(Column(*OpenQuery("SELECT cust_id FROM customers WHERE cust_id = :id", {{"id", int64_t{2}}}), "cust_id"), "2");
    // One value serves both places where :d stands. With null the first condition is true for
    // every row, so all three customers come back though the comparison itself matches none.
    EXPECT_EQ(Column(*OpenQuery("SELECT cust_id FROM customers WHERE :d IS NULL OR since = :d ORDER BY 1",
                                {{"d", TFieldValue{}}}),
                     "cust_id"),
              "1,2,3");
    // Booleans and amounts go as the text the server reads as their types.
    EXPECT_EQ(Column(*OpenQuery("SELECT cust_id FROM customers WHERE CAST(:b AS BOOLEAN) AND balance = :v",
                                {{"b", true}, {"v", static_cast<long double>(0)}}),
                     "cust_id"),
              "2");
    // A value longer than a parameter takes is refused, never cut to fit.
    const std::string longText = ErrorOf([&] {
        OpenQuery("SELECT count(*) AS n FROM customers WHERE name = :n", {{"n", std::string(40000, 'x')}});
    });
    // The message gives the parameter's position and its length in bytes. The 40000 letters are
    // ASCII, one byte each in UTF-8, and so exceed the 32767.
    EXPECT_NE(longText.find("parameter 1 has 40000 bytes, more than a Firebird parameter takes (32767)"), std::string::npos)
        << longText;
    TFBQuery q(nullptr);
    q.SetName("Q");
    q.SetConnection(&Db);
    // Two statements in one text are refused as a whole. The count below is still 3, so the DELETE
    // did not run.
    q.SQL().SetText("SELECT 1 AS one FROM rdb$database; DELETE FROM customers");
    const std::string err = ErrorOf([&] { q.Open(); });
    EXPECT_EQ(err.rfind("Q: SQL error: ", 0), 0u) << err;
    EXPECT_EQ(OpenQuery("SELECT count(*) AS n FROM customers")->FieldByName("n")->AsInteger(), 3);
}

TEST_F(FirebirdTest, ErrorsNameTheServersMessageAndTheStatement) {
    TFBQuery q(nullptr);
    q.SetName("Q");
    q.SetConnection(&Db);
    q.SQL().SetText("SELECT * FROM nope");
    const std::string err = ErrorOf([&] { q.Open(); });
    // The error opens with the dataset's name, which tells the user which query of a form failed;
    // the server's message and the statement follow.
    EXPECT_EQ(err.rfind("Q: SQL error: ", 0), 0u) << err;
    EXPECT_NE(err.find("Table unknown; NOPE"), std::string::npos) << err;
    EXPECT_NE(err.find("(statement: SELECT * FROM nope)"), std::string::npos) << err;
    // A wrong password: the server's refusal, never the password.
    TFBConnection c(nullptr);
    c.SetDatabaseName(Fb->DatabaseName("datasets"));
    c.SetUserName("SYSDBA");
    c.SetPassword("not-the-secret");
    const std::string refused = ErrorOf([&] { c.Open(); });
    EXPECT_NE(refused.find("Cannot connect to Firebird (" + Fb->DatabaseName("datasets") + "): "), std::string::npos) << refused;
    EXPECT_NE(refused.find("user name and password"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("not-the-secret"), std::string::npos) << refused;
    // User and password are right here, so the missing database is the only thing left to report,
    // and the error has to name it.
    TFBConnection missing(nullptr);
    missing.SetDatabaseName(Fb->DatabaseName("no_such_database"));
    missing.SetUserName("SYSDBA");
    missing.SetPassword(lgtest::TFirebirdTestServer::Password);
    EXPECT_NE(ErrorOf([&] { missing.Open(); }).find("no_such_database"), std::string::npos);
}

TEST_F(FirebirdTest, AReportsStatementsReadOnlyUnlessTheApplicationWrites) {
    const std::string update = "UPDATE orders SET total = 0 WHERE order_id = 10";
    // AllowWrites has not been set on this connection, so what is tested is the default. The
    // server itself refuses the update, because the transaction was started read-only.
    const std::string refused = ErrorOf([&] { Db.ExecSQL(update); });
    EXPECT_NE(refused.find("read-only transaction"), std::string::npos) << refused;
    // A selectable block that writes, run as a dataset's statement, is refused the same.
    const std::string block =
        "EXECUTE BLOCK RETURNS (n INTEGER) AS BEGIN UPDATE orders SET total = 0 WHERE order_id = 10; n = 1; SUSPEND; END";
    EXPECT_NE(ErrorOf([&] { OpenQuery(block); }).find("read-only transaction"), std::string::npos);
    // Neither refused statement left a trace: order 10 still has the total it was loaded with.
    EXPECT_EQ(Column(*OpenQuery("SELECT total FROM orders WHERE order_id = 10"), "total"), "5,25");
    // The application's choice is taken, in a transaction of its own.
    Db.SetAllowWrites(true);
    // The query below reads in another transaction and sees 6.5, so the update is already
    // committed when ExecSQL returns.
    Db.ExecSQL("UPDATE orders SET total = 6.5 WHERE order_id = 10");
    EXPECT_EQ(Column(*OpenQuery("SELECT total FROM orders WHERE order_id = 10"), "total"), "6,5");
    // The old total is put back because the database is shared: the test of the stored form
    // expects 5.25 for this order.
    Db.ExecSQL("UPDATE orders SET total = 5.25 WHERE order_id = 10");
}

// A form names the database and the user; the password comes from the environment (ISC_PASSWORD),
// writing is not the form's to turn on, and what is written back holds neither.
TEST_F(FirebirdTest, AFormStoresTheConnectionAndRunsItsQueries) {
    // Itens names DsPedidos as its master before that object appears in the text, and both
    // datasets ask to be active. Links can therefore be settled, and datasets opened, only after
    // the objects they need have been read.
    const std::string form =
        "object F: TComponent\n"
        "  object Conn: TFBConnection\n"
        "    DatabaseName = '" + Fb->DatabaseName("datasets") + "'\n"
        "    UserName = 'SYSDBA'\n"
        "    AllowWrites = True\n"
        "  end\n"
        "  object Pedidos: TFBQuery\n"
        "    Connection = Conn\n"
        "    SQL.Strings = (\n"
        "      'SELECT order_id, total FROM orders'\n"
        "      ' ORDER BY order_id')\n"
        "    Active = True\n"
        "  end\n"
        "  object Itens: TFBTable\n"
        "    Connection = Conn\n"
        "    TableName = 'Itens do Pedido'\n"
        "    MasterFields = 'order_id'\n"
        "    MasterSource = DsPedidos\n"
        "    Active = True\n"
        "  end\n"
        "  object DsPedidos: TDataSource\n"
        "    DataSet = Pedidos\n"
        "  end\n"
        "end\n";
    // The reader can create TFBConnection and the other classes named in the form only once they
    // are registered.
    RegisterDataClasses();
    ::setenv("ISC_PASSWORD", lgtest::TFirebirdTestServer::Password, 1);
    // The password is in the environment only while the form is read, which is when Active = True
    // opens the datasets. The statements further down run on the connection opened then.
    auto root = std::make_unique<TComponent>(nullptr);
    ReadFormInto(form, "fb.lfm", *root);
    ::unsetenv("ISC_PASSWORD");
    auto* conn = dynamic_cast<TFBConnection*>(root->FindComponent("Conn"));
    auto* orders = dynamic_cast<TFBQuery*>(root->FindComponent("Pedidos"));
    auto* items = dynamic_cast<TFBTable*>(root->FindComponent("Itens"));
    ASSERT_TRUE(conn && orders && items);
    ASSERT_TRUE(orders->Active());
    ASSERT_TRUE(items->Active());
    // The form asked for AllowWrites = True, yet the connection stays read-only; the DELETE below
    // confirms it at the server.
    EXPECT_FALSE(conn->AllowWrites());
    // The separator of the list and the decimal sign are both commas: this reads as 5,25 then 7
    // then 1,75.
    EXPECT_EQ(Column(*orders, "total"), "5,25,7,1,75");
    // Collecting the column moved the orders off their first row. Back on order 10, the items that
    // follow it are two.
    orders->First();
    EXPECT_EQ(items->RecordCount(), 2);
    EXPECT_NE(ErrorOf([&] { conn->ExecSQL("DELETE FROM orders"); }).find("read-only transaction"), std::string::npos);
    const std::string written = WriteForm(*root);
    EXPECT_NE(written.find("DatabaseName = '" + Fb->DatabaseName("datasets") + "'"), std::string::npos) << written;
    EXPECT_EQ(written.find("AllowWrites"), std::string::npos) << written;
    EXPECT_EQ(written.find(lgtest::TFirebirdTestServer::Password), std::string::npos) << written;
}

// A form is data from someone else: a server that only the form names gets no password of the
// user's environment. Here the form names the test's server by addresses the rule does not read
// as this machine's (127.0.0.1 as one number, as the resolver reads it; in brackets, mapped into
// IPv6), standing for another server while the traffic stays on loopback.
TEST_F(FirebirdTest, APasswordOfTheEnvironmentGoesOnlyToAServerOnThisMachine) {
    const std::string local = Fb->DatabaseName("datasets");
    ASSERT_EQ(local.rfind("127.0.0.1/", 0), 0u);
    // The bracketed one only where this machine has IPv6 at all.
    const int v6 = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (v6 >= 0) ::close(v6);
    RegisterDataClasses();
    for (const std::string host : {"2130706433", "[::ffff:127.0.0.1]"}) {
        if (host[0] == '[' && v6 < 0) continue;
        SCOPED_TRACE(host);
        const std::string elsewhere = host + local.substr(9);
        // The application's own password goes where the application points it: the address works.
        TFBConnection byCode(nullptr);
        byCode.SetDatabaseName(elsewhere);
        byCode.SetUserName("SYSDBA");
        byCode.SetPassword(lgtest::TFirebirdTestServer::Password);
        // This proves that the address reaches the server. Without it, the refusal expected below
        // could be no more than a failed connection.
        EXPECT_EQ(ErrorOf([&] { byCode.Open(); }), "(no error)");
        ::setenv("ISC_PASSWORD", lgtest::TFirebirdTestServer::Password, 1);
        // The two forms differ only in the host and run under the same environment, so the
        // different outcomes come from the rule about the host alone.
        for (const std::string& name : {elsewhere, local}) {
            SCOPED_TRACE(name);
            auto root = std::make_unique<TComponent>(nullptr);
            ReadFormInto("object F: TComponent\n  object Conn: TFBConnection\n    DatabaseName = '" + name +
                             "'\n    UserName = 'SYSDBA'\n  end\nend\n",
                         "fb.lfm", *root);
            auto* conn = dynamic_cast<TFBConnection*>(root->FindComponent("Conn"));
            ASSERT_TRUE(conn);
            const std::string err = ErrorOf([&] { conn->Open(); });
            if (name == elsewhere) {
                EXPECT_NE(err.find("a password from ISC_PASSWORD goes only to a server on this machine"), std::string::npos)
                    << err;
                // The connection is still tried, but without the password: the server's own
                // complaint stands in the error beside the note that explains why none was sent.
                EXPECT_NE(err.find("user name and password are not defined"), std::string::npos) << err;
            } else {
                EXPECT_EQ(err, "(no error)");
            }
        }
        ::unsetenv("ISC_PASSWORD");
    }
}

TEST_F(FirebirdTest, ManyRowsComeInBlocksAndMoveAsADatasetDoes) {
    // More rows than one block holds; the count is the server's before any row is read.
    auto q = OpenQuery("WITH RECURSIVE s(g) AS (SELECT 1 FROM rdb$database UNION ALL SELECT g + 1 FROM s WHERE g < 1000) "
                       "SELECT g FROM s");
    EXPECT_EQ(q->RecordCount(), 1000);
    // Jumping to the end and back, before the rows between have been visited, checks that a row is
    // found by its position whatever has been read so far.
    q->Last();
    EXPECT_EQ(q->FieldByName("g")->AsInteger(), 1000);
    q->First();
    EXPECT_EQ(q->FieldByName("g")->AsInteger(), 1);
    // The numbers from 1 to 1000 add up to 1000 * 1001 / 2 = 500500. The sum catches what the
    // count alone would miss, such as one row read twice in place of another where two blocks
    // meet.
    int n = 0, sum = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        ++n;
        sum += static_cast<int>(q->FieldByName("g")->AsInteger());
    }
    EXPECT_EQ(n, 1000);
    EXPECT_EQ(sum, 500500);
}

TEST_F(FirebirdTest, FreeingAConnectionRunsNoHandlerOfTheQueriesItCloses) {
    auto conn = std::make_unique<TFBConnection>(nullptr);
    conn->SetDatabaseName(Fb->DatabaseName("datasets"));
    conn->SetUserName("SYSDBA");
    conn->SetPassword(lgtest::TFirebirdTestServer::Password);
    TFBQuery q(nullptr);
    q.SetConnection(conn.get());
    q.SQL().SetText("SELECT cust_id FROM customers");
    q.Open();
    // The helper takes over the connection and so can free it while q is still open on it; q
    // itself lives on until the end of the test.
    lgtest::ExpectFreeingTheConnectionRunsNoHandler(std::move(conn), q);
}

}  // namespace
}  // namespace linhagrafo::testing

#else
#include <gtest/gtest.h>
// Without the needed libraries the program still has one test here, which reports itself as
// skipped instead of leaving no sign of the absent ones.
TEST(FirebirdDataSetTest, NotBuilt) { GTEST_SKIP() << "built without LINHAGRAFO_WITH_FIREBIRD"; }
#endif
