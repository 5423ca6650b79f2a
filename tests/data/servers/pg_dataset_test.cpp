// The PostgreSQL datasets against a real server that this test program starts for itself.
#include <gtest/gtest.h>

#include "linhagrafo/config.h"
#ifdef LINHAGRAFO_HAVE_PG

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "linhagrafo/data/decimal.h"
#include "linhagrafo/data/pg_dataset.h"
#include "linhagrafo/data/registration.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/sysutils.h"
#include "pg_test_server.h"
#include "data/dataset_test_util.h"
#include "server_policy.h"

using namespace linhagrafo;

namespace {

using lgtest::Column;
using lgtest::ErrorOf;

// A shop database made once for the program: customers, their orders, and a table of every kind.
// Text is UTF-8 in this file; the engine must see Windows-1252.
constexpr const char* ShopSQL = R"(
CREATE TABLE customers (cust_id integer PRIMARY KEY, name varchar(40) NOT NULL, since date, balance numeric(12,2));
INSERT INTO customers VALUES (1, 'João Conceição', '2024-03-05', 10.50), (2, 'Ana Ω', '2023-12-31', 0),
                             (3, 'Zeca', NULL, NULL);
CREATE TABLE orders (order_id integer, cust_id integer, total numeric(12,2), placed timestamp);
INSERT INTO orders VALUES (10, 1, 5.25, '2024-03-06 10:30:00'), (11, 2, 7, '2024-03-07 08:00:00'),
                          (12, 1, 1.75, '2024-03-08 09:15:00');
CREATE TABLE kinds (i2 smallint, i4 integer, i8 bigint, amount numeric(16,2), big numeric, cash money,
                    f8 double precision, d date, t time, ts timestamp, tstz timestamptz, ok boolean,
                    txt text, vc varchar(12), ch char(3), raw bytea, nada integer);
INSERT INTO kinds VALUES (-7, 2147483647, 9007199254740993, 1234567890123.45, 0.1, '1234.56', 0.1,
                          '2026-01-21', '13:45:30.25', '2026-01-21 13:45:30', '2026-01-21 13:45:30+00', true,
                          'Ação às 4h — já', 'çã', 'ab', '\x00ff41', NULL);
CREATE TABLE "Itens do Pedido" (order_id integer, seq integer, descr text);
INSERT INTO "Itens do Pedido" VALUES (10, 1, 'Café'), (10, 2, 'Açúcar'), (12, 1, 'Pão');
)";

class PGTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        Server = lgtest::TPGTestServer::Get(why);
        if (!Server) {
            Skip = "no PostgreSQL server for the tests: " + why;
            return;
        }
        std::string err;
        if (!Server->Psql("postgres", "CREATE DATABASE shop") || !Server->Psql("shop", ShopSQL, &err))
            Skip = "the test database could not be made: " + err;
    }
    void SetUp() override {
        if (!Skip.empty()) LG_SKIP_WITHOUT_SERVER(Skip);
        Db.SetName("Db");
        Db.SetConnectionString(Server->ConnInfo("shop"));
    }
    std::unique_ptr<TPGQuery> OpenQuery(const std::string& SQL, const std::map<std::string, TFieldValue>& Params = {}) {
        auto q = std::make_unique<TPGQuery>(nullptr);
        q->SetName("Q");
        q->SetConnection(&Db);
        q->SQL().SetText(SQL);
        for (const auto& [name, value] : Params) q->SetParamValue(name, value);
        q->Open();
        return q;
    }
    static inline lgtest::TPGTestServer* Server = nullptr;
    static inline std::string Skip;
    TFormatSettingsPin Pin;
    TPGConnection Db{nullptr};
};

TEST_F(PGTest, EveryKindHasTheFieldKindAndTextThatCellsExpect) {
    auto q = OpenQuery("SELECT * FROM kinds");
    ASSERT_EQ(q->RecordCount(), 1);
    struct Case {
        const char* Field;
        TFieldType Type;
        std::string Text;  // AsString under Brazilian settings
    };
    const Case cases[] = {
        {"i2", ftSmallint, "-7"},
        {"i4", ftInteger, "2147483647"},
        // Beyond a double's 53 bits: an integer all the way.
        {"i8", ftLargeint, "9007199254740993"},
        // Fifteen digits, exact: no binary double rounds them on the way.
        {"amount", ftBCD, "1234567890123,45"},
        {"big", ftBCD, "0,1"},
        {"cash", ftCurrency, "1234,56"},
        {"f8", ftFloat, "0,1"},
        {"d", ftDate, "21/01/2026"},
        {"t", ftTime, "13:45:30"},
        {"ts", ftDateTime, "21/01/2026 13:45:30"},
        {"ok", ftBoolean, "True"},
        // UTF-8 from the server, Windows-1252 here; the dash has a Windows-1252 form (0x97).
        {"txt", ftString, "A\xE7\xE3o \xE0s 4h \x97 j\xE1"},
        {"vc", ftString, "\xE7\xE3"},
        {"ch", ftString, "ab "},
        {"raw", ftBlob, std::string("\x00\xff" "A", 3)},
        {"nada", ftInteger, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        TField* f = q->FieldByName(c.Field);
        EXPECT_EQ(f->DataType(), c.Type);
        EXPECT_EQ(f->AsString(), c.Text);
    }
    EXPECT_EQ(q->FieldByName("vc")->Size(), 12);
    EXPECT_TRUE(q->FieldByName("nada")->IsNull());
    EXPECT_EQ(q->FieldByName("i8")->AsInteger(), 9007199254740993LL);
    q->FieldByName("amount")->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(q->FieldByName("amount")->DisplayText(), "1.234.567.890.123,45");
    // Beyond fifteen digits too, where a double would have lost the cents.
    // (eighteen significant digits, what an amount field holds exactly).
    auto wide = OpenQuery("SELECT 1234567890123456.78::numeric(20,2) AS v");
    wide->FieldByName("v")->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(wide->FieldByName("v")->DisplayText(), "1.234.567.890.123.456,78");
}

TEST_F(PGTest, DecimalsOfEighteenDigitsKeepEveryDigit) {
    Db.SetAllowWrites(true);  // the test makes its own tables
    for (const std::string& s : lgtest::WideDecimalsSQL(false)) Db.ExecSQL(s);
    for (const lgtest::TWideDecimal& c : lgtest::WideDecimals) {
        auto q = OpenQuery(lgtest::WideDecimalSelect(c));
        lgtest::ExpectWideDecimal(*q, c);
    }
    EXPECT_EQ(ErrorOf([&] { OpenQuery("SELECT v FROM wide_over"); }),
              "Q: Field 'v': 1234567890123456789012 has more digits than a decimal field holds (18)");
    Db.ExecSQL("DROP TABLE wide_0, wide_2, wide_18, wide_over");
}

TEST_F(PGTest, AmountsAddUpToTheCent) {
    // 10^4 amounts of 0.10 through numeric: the sum is exact, as it is in the server.
    auto q = OpenQuery("SELECT 0.10::numeric(10,2) AS v FROM generate_series(1, 10000)");
    TDecimal sum;
    for (q->First(); !q->Eof(); q->Next()) {
        TDecimal d;
        ASSERT_TRUE(TDecimal::TryParse(q->FieldByName("v")->AsString(), d, ','));
        sum += d;
    }
    EXPECT_EQ(sum.ToString(), "1000.0");
}

TEST_F(PGTest, AccentedTextFromADatabaseInAnotherEncodingIsConverted) {
    ASSERT_TRUE(Server->Psql("postgres", "CREATE DATABASE latin ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0"));
    ASSERT_TRUE(Server->Psql("latin", "CREATE TABLE t (s text); INSERT INTO t VALUES ('Conceição');"));
    TPGConnection latin(nullptr);
    latin.SetConnectionString(Server->ConnInfo("latin"));
    TPGQuery q(nullptr);
    q.SetConnection(&latin);
    q.SQL().SetText("SELECT s FROM t WHERE s = :s");
    q.SetParamValue("s", std::string("Concei\xE7\xE3o"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("s")->AsString(), "Concei\xE7\xE3o");
}

TEST_F(PGTest, QueryParametersComeFromTheMastersFieldsAndFollowIt) {
    auto master = OpenQuery("SELECT * FROM customers ORDER BY cust_id");
    TDataSource src(nullptr);
    src.SetDataSet(master.get());
    TPGQuery detail(nullptr);
    detail.SetConnection(&Db);
    // The cast and the text ':cust_id' inside quotes are no parameters.
    detail.SQL().SetText("SELECT order_id, ':cust_id' AS lit, total::text AS t FROM orders WHERE cust_id = :CUST_ID ORDER BY order_id");
    detail.SetDataSource(&src);
    detail.Open();
    std::string seen;
    for (master->First(); !master->Eof(); master->Next())
        seen += master->FieldByName("cust_id")->AsString() + ":" + Column(detail, "order_id") + ";";
    EXPECT_EQ(seen, "1:10,12;2:11;3:;");
    EXPECT_EQ(detail.FieldByName("lit")->AsString(), "");  // customer 3 has no orders
    master->First();
    EXPECT_EQ(detail.FieldByName("lit")->AsString(), ":cust_id");
    EXPECT_EQ(detail.FieldByName("t")->AsString(), "5.25");
}

TEST_F(PGTest, TableFollowsItsMasterThroughMasterFieldsAndIsQuoted) {
    auto master = OpenQuery("SELECT order_id FROM orders ORDER BY order_id");
    TDataSource src(nullptr);
    src.SetDataSet(master.get());
    TPGTable items(nullptr);
    items.SetConnection(&Db);
    // A name with blanks and capitals, given in other letter case: found in the catalogue and
    // quoted as it is there.
    items.SetTableName("itens do pedido");
    items.SetMasterSource(&src);
    items.SetMasterFields("order_id");
    items.Open();
    std::string seen;
    for (master->First(); !master->Eof(); master->Next())
        seen += master->FieldByName("order_id")->AsString() + ":" + Column(items, "descr") + ";";
    EXPECT_EQ(seen, "10:Caf\xE9,A\xE7\xFA" "car;11:;12:P\xE3o;");
    TPGTable whole(nullptr);
    whole.SetConnection(&Db);
    whole.SetTableName("public.CUSTOMERS");
    whole.Open();
    EXPECT_EQ(whole.RecordCount(), 3);
}

TEST_F(PGTest, ABadTableNameIsAnErrorAndNeverSQL) {
    const std::string names[] = {"nope", "customers; DROP TABLE customers", "customers\" --", "pg_catalog.nope"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TPGTable t(nullptr);
        t.SetName("T");
        t.SetConnection(&Db);
        t.SetTableName(name);
        EXPECT_EQ(ErrorOf([&] { t.Open(); }), "T: Table '" + name + "' not found in database \"shop\"");
    }
    EXPECT_EQ(OpenQuery("SELECT count(*) AS n FROM customers")->FieldByName("n")->AsInteger(), 3);
}

TEST_F(PGTest, ParameterValuesStayData) {
    const std::string attempts[] = {"x'; DROP TABLE customers; --", "' OR '1'='1", "$1", "\\'; SELECT 1"};
    for (const std::string& a : attempts) {
        SCOPED_TRACE(a);
        auto q = OpenQuery("SELECT name FROM customers WHERE name = :n", {{"n", a}});
        EXPECT_EQ(q->RecordCount(), 0);
        EXPECT_TRUE(q->Eof());
    }
    // The same name twice is one value; a number and a date bound as what they are.
    auto q = OpenQuery("SELECT cust_id FROM customers WHERE cust_id = :id OR cust_id = :id + 1 OR since = :d ORDER BY 1",
                       {{"id", int64_t{1}}, {"d", std::string("2023-12-31")}});
    EXPECT_EQ(Column(*q, "cust_id"), "1,2");
    EXPECT_EQ(OpenQuery("SELECT count(*) AS n FROM customers")->FieldByName("n")->AsInteger(), 3);
}

TEST_F(PGTest, OnlyOneStatementIsRun) {
    TPGQuery q(nullptr);
    q.SetName("Q");
    q.SetConnection(&Db);
    q.SQL().SetText("SELECT 1; DELETE FROM customers");
    EXPECT_NE(ErrorOf([&] { q.Open(); }).find("SQL error: "), std::string::npos);
    EXPECT_EQ(OpenQuery("SELECT count(*) AS n FROM customers")->FieldByName("n")->AsInteger(), 3);
}

TEST_F(PGTest, ErrorsNameTheServersMessageAndTheStatement) {
    TPGQuery q(nullptr);
    q.SetName("Q");
    q.SetConnection(&Db);
    q.SQL().SetText("SELECT *\n  FROM nope");
    EXPECT_EQ(ErrorOf([&] { q.Open(); }),
              "Q: SQL error: relation \"nope\" does not exist (statement: SELECT * FROM nope)");
    q.SQL().SetText("SELECT :missing");
    EXPECT_EQ(ErrorOf([&] { q.Open(); }), "Q: Parameter 'MISSING' has no value");
    // A failed dataset leaves the connection usable for the next.
    EXPECT_EQ(OpenQuery("SELECT 1 AS one")->FieldByName("one")->AsInteger(), 1);

    TPGConnection nowhere(nullptr);
    nowhere.SetConnectionString(Server->ConnInfo("no_such_db"));
    const std::string err = ErrorOf([&] { nowhere.Open(); });
    EXPECT_NE(err.find("Cannot connect to PostgreSQL"), std::string::npos) << err;
    EXPECT_NE(err.find("\"no_such_db\" does not exist"), std::string::npos) << err;
}

TEST_F(PGTest, APasswordIsNeverKeptInTheConnectionString) {
    for (const std::string& cs : {std::string("host=/tmp password=secret dbname=x"),
                                  std::string("postgresql://ana:secret@localhost/loja")}) {
        SCOPED_TRACE(cs);
        TPGConnection c(nullptr);
        const std::string err = ErrorOf([&] { c.SetConnectionString(cs); });
        EXPECT_NE(err.find("A password is not kept in ConnectionString"), std::string::npos);
        EXPECT_EQ(err.find("secret"), std::string::npos);
        EXPECT_EQ(c.ConnectionString(), "");
    }
    TPGConnection c(nullptr);
    EXPECT_NE(ErrorOf([&] { c.SetConnectionString("host='unclosed"); }).find("ConnectionString cannot be read"),
              std::string::npos);
    // A bare name is the database's, as libpq reads it.
    EXPECT_EQ(ErrorOf([&] { c.SetConnectionString("shop"); }), "(no error)");
    ::setenv("PGHOST", Server->SocketDir().c_str(), 1);
    ::setenv("PGUSER", "postgres", 1);
    EXPECT_EQ(ErrorOf([&] { c.Open(); }), "(no error)");
    ::unsetenv("PGHOST");
    ::unsetenv("PGUSER");
}

// The password of a user the server asks one of comes from libpq's password file, and a service
// of the service file names the rest; neither is in the form, and no error shows the password.
TEST_F(PGTest, ThePasswordAndTheServiceComeFromLibpqsOwnFiles) {
    std::string err;
    ASSERT_TRUE(Server->Psql("shop", "CREATE ROLE cliente LOGIN PASSWORD 'segredo-42'; GRANT SELECT ON customers TO cliente;", &err)) << err;
    ASSERT_TRUE(Server->PrependHbaRule("local all cliente scram-sha-256"));
    const std::string dir = Server->SocketDir();
    const std::string passfile = dir + "/pgpass", services = dir + "/services";
    std::ofstream(passfile) << dir << ":" << Server->Port << ":shop:cliente:segredo-42\n";
    ASSERT_EQ(::chmod(passfile.c_str(), 0600), 0);  // libpq ignores a password file others can read
    std::ofstream(services) << "[loja]\nhost=" << dir << "\nport=" << Server->Port << "\ndbname=shop\nuser=cliente\n";
    const std::string settings = "host=" + dir + " port=" + std::to_string(Server->Port) + " dbname=shop user=cliente";
    ::setenv("PGPASSFILE", (dir + "/none").c_str(), 1);
    TPGConnection without(nullptr);
    without.SetConnectionString(settings);
    const std::string refused = ErrorOf([&] { without.Open(); });
    EXPECT_NE(refused.find("Cannot connect to PostgreSQL (\"" + settings + "\"): "), std::string::npos) << refused;
    EXPECT_NE(refused.find("password"), std::string::npos) << refused;
    ::setenv("PGPASSFILE", passfile.c_str(), 1);
    ::setenv("PGSERVICEFILE", services.c_str(), 1);
    TPGConnection byService(nullptr);
    byService.SetService("loja");
    TPGQuery q(nullptr);
    q.SetConnection(&byService);
    q.SQL().SetText("SELECT current_user AS who, count(*) AS n FROM customers");
    EXPECT_NO_THROW(q.Open());
    if (q.Active()) {
        EXPECT_EQ(q.FieldByName("who")->AsString(), "cliente");
        EXPECT_EQ(q.FieldByName("n")->AsInteger(), 3);
    }
    q.Close();
    TPGConnection wrong(nullptr);
    wrong.SetService("nenhum");
    EXPECT_EQ(ErrorOf([&] { wrong.Open(); }).find("segredo"), std::string::npos);
    ::unsetenv("PGPASSFILE");
    ::unsetenv("PGSERVICEFILE");
}

TEST_F(PGTest, ManyRowsAreReadInPiecesAndMoveAsADatasetDoes) {
    auto q = OpenQuery("SELECT g FROM generate_series(1, 25000) g ORDER BY g");
    EXPECT_EQ(q->RecordCount(), 25000);
    int64_t sum = 0, n = 0;
    for (q->First(); !q->Eof(); q->Next()) sum += q->FieldByName("g")->AsInteger(), ++n;
    EXPECT_EQ(n, 25000);
    EXPECT_EQ(sum, int64_t{25000} * 25001 / 2);
    // Back to a bookmark in an earlier piece, and on.
    q->First();
    q->MoveBy(1500);
    const TBookmark mark = q->GetBookmark();
    q->Last();
    EXPECT_EQ(q->FieldByName("g")->AsInteger(), 25000);
    q->GotoBookmark(mark);
    EXPECT_EQ(q->FieldByName("g")->AsInteger(), 1501);
    q->Next();
    EXPECT_EQ(q->FieldByName("g")->AsInteger(), 1502);
}

// A master of several pieces asks for its next piece ahead while its detail runs statements on the
// same connection: each detail still reads its own rows, and the master every one of its own.
TEST_F(PGTest, ADetailRunsBetweenTheMastersPieces) {
    auto master = OpenQuery("SELECT g FROM generate_series(1, 3500) g ORDER BY g");
    TDataSource src(nullptr);
    src.SetDataSet(master.get());
    TPGQuery detail(nullptr);
    detail.SetConnection(&Db);
    detail.SQL().SetText("SELECT :g::int * 2 AS twice FROM generate_series(1, 2)");
    detail.SetDataSource(&src);
    detail.Open();
    int64_t n = 0, wrong = 0;
    for (master->First(); !master->Eof(); master->Next(), ++n) {
        const int64_t g = master->FieldByName("g")->AsInteger();
        wrong += g != n + 1 || detail.RecordCount() != 2 || detail.FieldByName("twice")->AsInteger() != 2 * g;
    }
    EXPECT_EQ(n, 3500);
    EXPECT_EQ(wrong, 0);
}

TEST_F(PGTest, AConnectionThatDropsMidRunIsADatasetError) {
    // The server ends this very session at row 2500, inside the third piece of the cursor.
    auto q = OpenQuery(
        "SELECT g, CASE WHEN g = 2500 THEN pg_terminate_backend(pg_backend_pid()) END AS bye "
        "FROM generate_series(1, 5000) g");
    std::string err;
    int read = 0;
    try {
        for (q->First(); !q->Eof(); q->Next()) ++read;
    } catch (const EDatabaseError& e) {
        err = e.what();
    }
    EXPECT_LT(read, 2500);
    // The server's last words, or libpq's when it saw the connection close first; the statement
    // is named.
    EXPECT_TRUE(err.rfind("Q: SQL error: terminating connection due to administrator command", 0) == 0 ||
                err.rfind("Q: SQL error: server closed the connection unexpectedly", 0) == 0)
        << err;
    EXPECT_NE(err.find("(statement: SELECT g, CASE"), std::string::npos) << err;
    q->Close();
    // Connecting again works.
    EXPECT_EQ(OpenQuery("SELECT 2 AS two")->FieldByName("two")->AsInteger(), 2);
}

TEST_F(PGTest, ExecSQLWhileDatasetsAreOpenKeepsTheirCursors) {
    auto q = OpenQuery("SELECT g FROM generate_series(1, 3000) g");
    EXPECT_NE(ErrorOf([&] { Db.ExecSQL("SELECT * FROM nope"); }).find("relation \"nope\" does not exist"),
              std::string::npos);
    int n = 0;
    for (q->First(); !q->Eof(); q->Next()) ++n;
    EXPECT_EQ(n, 3000);
}

TEST_F(PGTest, FreeingAConnectionRunsNoHandlerOfTheQueriesItCloses) {
    // As with every backend: its queries' handlers do not run inside the connection's destructor.
    auto db = std::make_unique<TPGConnection>(nullptr);
    db->SetConnectionString(Server->ConnInfo("shop"));
    TPGQuery orders(nullptr);
    orders.SetConnection(db.get());
    orders.SQL().SetText("SELECT * FROM orders");
    orders.Open();
    lgtest::ExpectFreeingTheConnectionRunsNoHandler(std::move(db), orders);
}

// A server that refuses to end the datasets' transaction (a check deferred to the COMMIT fails):
// closing says so, and neither a dataset nor its connection lets it out of a destructor, which
// would end the program. Each case leaves the connection usable and the query closed.
TEST_F(PGTest, ACommitTheServerRefusesEndsNoDestructor) {
    std::string err;
    ASSERT_TRUE(Server->Psql("shop",
                             "CREATE TABLE refused (n integer);\n"
                             "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                             "$$ BEGIN RAISE EXCEPTION 'refused at commit'; END $$;\n"
                             "CREATE CONSTRAINT TRIGGER refuse AFTER INSERT ON refused DEFERRABLE INITIALLY DEFERRED "
                             "FOR EACH ROW EXECUTE FUNCTION refuse();",
                             &err))
        << err;
    struct TCase {
        const char* Name;
        // Ends the query or the connection; Query or Connection is reset when it destroys one.
        std::function<void(std::unique_ptr<TPGQuery>& Query, std::unique_ptr<TPGConnection>& Connection)> End;
    };
    const TCase cases[] = {
        {"the query is closed: the server's refusal is the error of Close",
         [](auto& Query, auto&) {
             EXPECT_NE(ErrorOf([&] { Query->Close(); }).find("refused at commit"), std::string::npos);
             Query->Close();  // what is left of it
             EXPECT_FALSE(Query->Active());
         }},
        {"the query is destroyed", [](auto& Query, auto&) { Query.reset(); }},
        {"the connection is destroyed under the open query",
         [](auto& Query, auto& Connection) {
             Connection.reset();
             EXPECT_FALSE(Query->Active());
             EXPECT_EQ(Query->Connection(), nullptr);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto connection = std::make_unique<TPGConnection>(nullptr);
        connection->SetConnectionString(Server->ConnInfo("shop"));
        connection->SetAllowWrites(true);
        auto query = std::make_unique<TPGQuery>(nullptr);
        query->SetName("Q");
        query->SetConnection(connection.get());
        query->SQL().SetText("SELECT g FROM generate_series(1, 3) g");
        query->Open();
        // Inside the query's transaction: the deferred check runs at its COMMIT.
        connection->ExecSQL("INSERT INTO refused VALUES (1)");
        c.End(query, connection);
        if (connection) {
            TPGQuery again(nullptr);
            again.SetConnection(connection.get());
            again.SQL().SetText("SELECT count(*) AS n FROM refused");
            again.Open();
            EXPECT_EQ(again.FieldByName("n")->AsInteger(), 0) << "the refused transaction left nothing";
        }
    }
    Db.SetAllowWrites(true);
    Db.ExecSQL("DROP TABLE refused; DROP FUNCTION refuse()");
}

TEST_F(PGTest, AFormStoresTheConnectionAndRunsItsQueries) {
    const std::string form =
        "object F: TComponent\n"
        "  object Conn: TPGConnection\n"
        "    ConnectionString = '" + Server->ConnInfo("shop") + "'\n"
        "  end\n"
        "  object Pedidos: TPGQuery\n"
        "    Connection = Conn\n"
        "    SQL.Strings = (\n"
        "      'SELECT order_id, total FROM orders'\n"
        "      ' ORDER BY order_id')\n"
        "    Active = True\n"
        "  end\n"
        "  object Itens: TPGTable\n"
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
    RegisterDataClasses();
    auto root = std::make_unique<TComponent>(nullptr);
    ReadFormInto(form, "pg.lfm", *root);
    auto* orders = dynamic_cast<TPGQuery*>(root->FindComponent("Pedidos"));
    auto* items = dynamic_cast<TPGTable*>(root->FindComponent("Itens"));
    ASSERT_TRUE(orders && items);
    ASSERT_TRUE(orders->Active());
    ASSERT_TRUE(items->Active());
    EXPECT_EQ(Column(*orders, "total"), "5,25,7,1,75");
    orders->First();
    EXPECT_EQ(items->RecordCount(), 2);
    const std::string written = WriteForm(*root);
    EXPECT_NE(written.find("ConnectionString = '" + Server->ConnInfo("shop") + "'"), std::string::npos) << written;
    EXPECT_NE(written.find("TableName = 'Itens do Pedido'"), std::string::npos);
}

// A report's queries read: a function that deletes, called from a query, fails in the read-only
// transaction, and ExecSQL writes only when the application allows it in code.
TEST_F(PGTest, AReportsQueriesRunInAReadOnlyTransaction) {
    std::string err;
    ASSERT_TRUE(Server->Psql("shop",
                             "CREATE TABLE IF NOT EXISTS scratch (n integer); INSERT INTO scratch VALUES (1);"
                             "CREATE OR REPLACE FUNCTION wipe() RETURNS integer LANGUAGE sql VOLATILE AS "
                             "'DELETE FROM scratch; SELECT 1';",
                             &err))
        << err;
    const std::string refused = ErrorOf([&] { OpenQuery("SELECT wipe() AS w"); });
    EXPECT_NE(refused.find("read-only transaction"), std::string::npos) << refused;
    // A query that turns the session's default off still runs in a transaction begun READ ONLY.
    EXPECT_NE(ErrorOf([&] {
                  OpenQuery("SELECT set_config('default_transaction_read_only', 'off', false), wipe() AS w");
              }).find("read-only transaction"),
              std::string::npos);
    EXPECT_NE(ErrorOf([&] { Db.ExecSQL("DELETE FROM scratch"); }).find("read-only transaction"), std::string::npos);
    EXPECT_EQ(OpenQuery("SELECT count(*) AS n FROM scratch")->FieldByName("n")->AsInteger(), 1);

    TPGConnection writer(nullptr);
    writer.SetConnectionString(Server->ConnInfo("shop"));
    writer.SetAllowWrites(true);
    EXPECT_EQ(ErrorOf([&] { writer.ExecSQL("INSERT INTO scratch VALUES (2)"); }), "(no error)");
    // A form that says AllowWrites is not taken.
    RegisterDataClasses();
    auto root = std::make_unique<TComponent>(nullptr);
    ReadFormInto("object F: TComponent\n  object C: TPGConnection\n    ConnectionString = '" + Server->ConnInfo("shop") +
                     "'\n    AllowWrites = True\n  end\nend\n",
                 "pg.lfm", *root);
    auto* fromForm = dynamic_cast<TPGConnection*>(root->FindComponent("C"));
    ASSERT_NE(fromForm, nullptr);
    EXPECT_FALSE(fromForm->AllowWrites());
    EXPECT_NE(ErrorOf([&] { fromForm->ExecSQL("DELETE FROM scratch"); }).find("read-only transaction"),
              std::string::npos);
}

// A server that asks for a password in clear text, on a Unix socket of a folder of its own: what
// the client sends in its password message, if anything, is kept.
class TCleartextServer {
public:
    TCleartextServer() {
        char tmpl[] = "/tmp/lg-fakepg.XXXXXX";
        Dir = ::mkdtemp(tmpl);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = Dir + "/.s.PGSQL." + std::to_string(Port);
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        FListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(FListen, 4);
        FThread = std::thread([this] { Serve(); });
    }
    ~TCleartextServer() {
        ::shutdown(FListen, SHUT_RDWR);
        FThread.join();
        ::close(FListen);
        std::filesystem::remove_all(Dir);
    }
    std::string ConnInfo() const { return "host=" + Dir + " port=" + std::to_string(Port) + " dbname=loja user=caixa"; }
    // Everything the clients sent after being asked for a password.
    std::string Received() {
        std::lock_guard lock(FMutex);
        return FReceived;
    }
    static constexpr int Port = 5999;
    std::string Dir;

private:
    static bool ReadFully(int Fd, char* Buf, size_t N) {
        while (N > 0) {
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) return false;
            const ssize_t r = ::read(Fd, Buf, N);
            if (r <= 0) return false;
            Buf += r;
            N -= static_cast<size_t>(r);
        }
        return true;
    }
    void Serve() {
        for (;;) {
            const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            char len[4];
            if (ReadFully(fd, len, 4)) {
                const uint32_t n = (uint32_t(uint8_t(len[0])) << 24) | (uint32_t(uint8_t(len[1])) << 16) |
                                   (uint32_t(uint8_t(len[2])) << 8) | uint8_t(len[3]);
                std::string startup(n > 4 && n < 10000 ? n - 4 : 0, '\0');
                if (ReadFully(fd, startup.data(), startup.size())) {
                    // AuthenticationCleartextPassword.
                    const char ask[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
                    (void)!::write(fd, ask, sizeof ask);
                    char head[5];
                    if (ReadFully(fd, head, 5)) {
                        const uint32_t m = (uint32_t(uint8_t(head[1])) << 24) | (uint32_t(uint8_t(head[2])) << 16) |
                                           (uint32_t(uint8_t(head[3])) << 8) | uint8_t(head[4]);
                        std::string body(m > 4 && m < 10000 ? m - 4 : 0, '\0');
                        if (ReadFully(fd, body.data(), body.size())) {
                            std::lock_guard lock(FMutex);
                            FReceived += std::string(1, head[0]) + body;
                        }
                    }
                }
            }
            ::close(fd);
        }
    }
    int FListen = -1;
    std::thread FThread;
    std::mutex FMutex;
    std::string FReceived;
};

// A server that only the form names never gets the user's password, from PGPASSWORD or from a
// wildcard line of the password file; the same string set by the application's code does.
TEST(PGPasswords, AServerOnlyTheFormNamesGetsNoPassword) {
    TCleartextServer fake;
    const std::string passfile = fake.Dir + "/pgpass";
    std::ofstream(passfile) << "*:*:*:*:senha-do-arquivo\n";
    ASSERT_EQ(::chmod(passfile.c_str(), 0600), 0);
    ::setenv("PGPASSFILE", passfile.c_str(), 1);
    RegisterDataClasses();
    auto formWith = [&](const std::string& Extra) {
        auto root = std::make_unique<TComponent>(nullptr);
        ReadFormInto("object F: TComponent\n  object C: TPGConnection\n    ConnectionString = '" + fake.ConnInfo() +
                         Extra + "'\n  end\nend\n",
                     "f.lfm", *root);
        return root;
    };
    for (const char* env : {"PGPASSWORD", "PGPASSFILE"}) {
        if (std::string_view(env) == "PGPASSWORD") ::setenv("PGPASSWORD", "senha-do-ambiente", 1);
        else ::unsetenv("PGPASSWORD");
        auto root = formWith("");
        auto* c = dynamic_cast<TPGConnection*>(root->FindComponent("C"));
        ASSERT_NE(c, nullptr);
        const std::string err = ErrorOf([&] { c->Open(); });
        EXPECT_NE(err.find("goes only to a server named outside the form"), std::string::npos) << env << ": " << err;
        EXPECT_EQ(err.find("senha"), std::string::npos) << err;
        EXPECT_EQ(fake.Received().find("senha"), std::string::npos) << env << ": " << fake.Received();
    }
    // SSL that would verify the server counts only where libpq uses it (not on a Unix socket)
    // and without root certificates the form names.
    for (const std::string& extra : {std::string(" sslmode=verify-full"), " sslmode=verify-full sslrootcert=" + fake.Dir + "/ca.crt"}) {
        auto root = formWith(extra);
        (void)ErrorOf([&] { dynamic_cast<TPGConnection*>(root->FindComponent("C"))->Open(); });
        EXPECT_EQ(fake.Received().find("senha"), std::string::npos) << extra << ": " << fake.Received();
    }
    // The same server named by the user (PGHOST, PGPORT) is the user's choice; so is a string
    // that the application sets in code. The fake server shows it would have got the password.
    ::setenv("PGPASSWORD", "senha-do-ambiente", 1);
    ::setenv("PGHOST", fake.Dir.c_str(), 1);
    ::setenv("PGPORT", std::to_string(TCleartextServer::Port).c_str(), 1);
    auto named = formWith("");
    (void)ErrorOf([&] { dynamic_cast<TPGConnection*>(named->FindComponent("C"))->Open(); });
    EXPECT_NE(fake.Received().find("senha-do-ambiente"), std::string::npos) << fake.Received();
    ::unsetenv("PGHOST");
    ::unsetenv("PGPORT");
    ::unsetenv("PGPASSWORD");
    TPGConnection inCode(nullptr);
    inCode.SetConnectionString(fake.ConnInfo());
    (void)ErrorOf([&] { inCode.Open(); });
    EXPECT_NE(fake.Received().find("senha-do-arquivo"), std::string::npos) << fake.Received();
    ::unsetenv("PGPASSFILE");
}

}  // namespace

#else
TEST(PGDataSetTest, NotBuilt) { GTEST_SKIP() << "built without LINHAGRAFO_WITH_PG"; }
#endif
