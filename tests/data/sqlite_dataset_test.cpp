#include <gtest/gtest.h>

#include "linhagrafo/config.h"
#ifdef LINHAGRAFO_HAVE_SQLITE

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/data/sqlite_dataset.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "data/dataset_test_util.h"

using namespace linhagrafo;
namespace fs = std::filesystem;

namespace {

using lgtest::ErrorOf;

// A database of customers and their orders in a private folder. Text is put in through SQLite's
// char() so that the stored bytes are UTF-8 whatever this file's encoding.
class SQLiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lgsqlite.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Dir = tmpl;
        DbName = Dir + "/shop.db";
        // The connection never creates a file, so the test makes an empty one to start from.
        std::ofstream(DbName).close();
        Db.SetName("Db");
        Db.SetDatabaseName(DbName);
        Db.SetAllowWrites(true);  // the fixture builds its tables
        Db.ExecSQL(
            "CREATE TABLE Customers (CustId INTEGER, Name VARCHAR(40), Notes MEMO, Since DATE, Balance NUMERIC(10,2));"
            "INSERT INTO Customers VALUES (1, 'Jo' || char(227) || 'o', 'x', '2024-03-05', 10.5);"
            "INSERT INTO Customers VALUES (2, 'Ana ' || char(937), NULL, '2023-12-31', 0);"
            "INSERT INTO Customers VALUES (3, 'Zeca', NULL, NULL, NULL);"
            "CREATE TABLE Orders (OrderId INTEGER, CustId INTEGER, Total REAL, Placed DATETIME);"
            "INSERT INTO Orders VALUES (10, 1, 5.25, '2024-03-06 10:30:00');"
            "INSERT INTO Orders VALUES (11, 2, 7, '2024-03-07 08:00:00');"
            "INSERT INTO Orders VALUES (12, 1, 1.75, '2024-03-08 09:15:00');");
        Customers.SetName("Customers");
        Customers.SetConnection(&Db);
        Customers.SQL().SetText("SELECT * FROM Customers ORDER BY CustId");
        Source.SetDataSet(&Customers);
    }
    void TearDown() override {
        Db.Close();
        fs::remove_all(Dir);
    }
    // The OrderId values of a dataset from its first record.
    static std::string Ids(TDataSet& DS, const char* Field = "OrderId") {
        std::string s;
        for (DS.First(); !DS.Eof(); DS.Next()) s += (s.empty() ? "" : ",") + DS.FieldByName(Field)->AsString();
        return s;
    }
    // A query over the test database with these parameter values, opened.
    std::unique_ptr<TSQLiteQuery> OpenQuery(const std::string& SQL,
                                            const std::map<std::string, TFieldValue>& Params = {}) {
        auto q = std::make_unique<TSQLiteQuery>(nullptr);
        q->SetConnection(&Db);
        q->SQL().SetText(SQL);
        for (const auto& [name, value] : Params) q->SetParamValue(name, value);
        q->Open();
        return q;
    }
    std::string Dir, DbName;
    TSQLiteConnection Db{nullptr};
    TSQLiteQuery Customers{nullptr};
    TDataSource Source{nullptr};
};

TEST_F(SQLiteTest, FieldKindsComeFromTheDeclaredColumnTypes) {
    Customers.Open();
    EXPECT_EQ(Customers.RecordCount(), 3);
    struct Case {
        const char* Field;
        TFieldType Type;
        const char* Why;
    };
    const Case cases[] = {
        {"CustId", ftInteger, "INTEGER"},
        {"Name", ftString, "VARCHAR"},
        {"Notes", ftMemo, "MEMO"},
        {"Since", ftDate, "DATE, stored as ISO text"},
        {"Balance", ftBCD, "NUMERIC(10,2), an exact decimal"},
    };
    for (const Case& c : cases) EXPECT_EQ(Customers.FieldByName(c.Field)->DataType(), c.Type) << c.Why;
    EXPECT_EQ(Customers.FieldByName("Name")->Size(), 40);
    TField* since = Customers.FieldByName("Since");
    EXPECT_DOUBLE_EQ(since->AsDateTime(), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(Customers.FieldByName("Balance")->AsFloat(), 10.5);
    Customers.Last();
    EXPECT_TRUE(since->IsNull());

    TSQLiteQuery count(nullptr);
    count.SetConnection(&Db);
    count.SQL().SetText("SELECT count(*) AS N FROM Orders");
    count.Open();
    EXPECT_EQ(count.FieldByName("N")->AsInteger(), 3) << "an expression column takes the kind of its value";
    EXPECT_EQ(count.FieldByName("N")->DataType(), ftLargeint);
}

TEST_F(SQLiteTest, AnExpressionColumnTakesTheKindOfItsFirstValueThatIsNotNull) {
    TFormatSettingsPin pin;
    TSQLiteQuery q(nullptr);
    q.SetConnection(&Db);
    // The first row's total is NULL: a customer without orders.
    q.SQL().SetText(
        "SELECT c.CustId, (SELECT sum(o.Total) FROM Orders o WHERE o.CustId = c.CustId AND o.CustId > 1) AS T "
        "FROM Customers c ORDER BY c.CustId");
    q.Open();
    TField* t = q.FieldByName("T");
    EXPECT_EQ(t->DataType(), ftFloat) << "not text, from the NULL of the first row";
    EXPECT_TRUE(t->IsNull());
    q.Next();
    EXPECT_EQ(t->AsString(), "7");
    EXPECT_EQ(t->AsFloat(), 7.0);

    TSQLiteQuery totals(nullptr);
    totals.SetConnection(&Db);
    totals.SQL().SetText("SELECT NULL AS V UNION ALL SELECT 89.9 UNION ALL SELECT 2500.0");
    totals.Open();
    std::string texts;
    for (totals.First(); !totals.Eof(); totals.Next()) texts += totals.FieldByName("V")->AsString() + "|";
    EXPECT_EQ(texts, "|89,9|2500|") << "the locale's form, not SQLite's 89.9 and 2500.0";
}

TEST_F(SQLiteTest, AValueOfAnotherKindThanItsColumnPrintsInTheLocalesForm) {
    TFormatSettingsPin pin;
    // SQLite keeps a fraction in an INTEGER column and a number in a column of no affinity.
    Db.ExecSQL("CREATE TABLE Mixed (I INTEGER, N NUMERIC, B BLOB, D DATE);"
               "INSERT INTO Mixed VALUES (89.9, 12.5, 3.25, 'amanh' || char(227));");
    TSQLiteQuery q(nullptr);
    q.SetConnection(&Db);
    q.SQL().SetText("SELECT I, N, D FROM Mixed");
    q.Open();
    EXPECT_EQ(q.FieldByName("I")->DataType(), ftInteger);
    EXPECT_EQ(q.FieldByName("I")->AsString(), "89,9") << "not rounded to 90";
    EXPECT_EQ(q.FieldByName("N")->AsString(), "12,5");
    EXPECT_EQ(q.FieldByName("D")->AsString(), "amanh\xE3") << "text that is no date stays text";
}

TEST_F(SQLiteTest, Utf8TextReachesTheEngineAsWindows1252) {
    Customers.Open();
    // U+00E3 is the single byte E3 in Windows-1252.
    EXPECT_EQ(Customers.FieldByName("Name")->AsString(), "Jo\xE3o");
    Customers.Next();
    // U+03A9 (Omega) has no Windows-1252 form.
    EXPECT_EQ(Customers.FieldByName("Name")->AsString(), "Ana ?");
    // And the database really holds UTF-8.
    TSQLiteQuery hex(nullptr);
    hex.SetConnection(&Db);
    hex.SQL().SetText("SELECT hex(Name) AS H FROM Customers WHERE CustId = 1");
    hex.Open();
    EXPECT_EQ(hex.FieldByName("H")->AsString(), "4A6FC3A36F");
    // Windows-1252 text given as a parameter is matched as UTF-8 in the database.
    TSQLiteQuery byName(nullptr);
    byName.SetConnection(&Db);
    byName.SQL().SetText("SELECT CustId FROM Customers WHERE Name = :NAME");
    byName.SetParamValue("NAME", std::string("Jo\xE3o"));
    byName.Open();
    EXPECT_EQ(Ids(byName, "CustId"), "1");
}

TEST_F(SQLiteTest, QueryParametersComeFromTheMastersFields) {
    TSQLiteQuery orders(nullptr);
    orders.SetName("OrdersQ");
    orders.SetConnection(&Db);
    orders.SQL().SetText("SELECT * FROM Orders WHERE CustId = :custid ORDER BY OrderId");
    orders.SetDataSource(&Source);
    EXPECT_EQ(orders.MasterDataSource(), &Source);
    Customers.Open();
    orders.Open();
    TField* placed = orders.FieldByName("Placed");
    EXPECT_EQ(placed->DataType(), ftDateTime);
    EXPECT_EQ(Ids(orders), "10,12");
    Customers.Next();
    EXPECT_EQ(Ids(orders), "11") << "the query runs again when the master moves";
    EXPECT_EQ(orders.FieldByName("Placed"), placed) << "fields survive the re-run";
    Customers.Next();
    EXPECT_TRUE(orders.IsEmpty());

    // While the master's controls are disabled the detail keeps its records; enabling them again
    // brings it to the master's current record.
    Customers.First();
    Customers.DisableControls();
    Customers.Next();
    EXPECT_EQ(Ids(orders), "10,12");
    Customers.EnableControls();
    EXPECT_EQ(Ids(orders), "11");
}

TEST_F(SQLiteTest, TableFollowsItsMasterThroughMasterFields) {
    TSQLiteTable orders(nullptr);
    orders.SetName("OrdersT");
    orders.SetConnection(&Db);
    orders.SetTableName("orders");  // letter case of the stored name does not matter
    orders.SetMasterSource(&Source);
    orders.SetMasterFields("CustId");
    EXPECT_EQ(orders.MasterDataSource(), &Source);
    Customers.Open();
    orders.Open();
    EXPECT_EQ(Ids(orders), "10,12");
    Customers.Next();
    EXPECT_EQ(Ids(orders), "11");
    Customers.Close();
    EXPECT_TRUE(orders.IsEmpty()) << "a closed master has no current record";

    TSQLiteTable all(nullptr);
    all.SetConnection(&Db);
    all.SetTableName("Orders");
    all.Open();
    EXPECT_EQ(all.RecordCount(), 3);
}

// Records are read from the statement as the cursor reaches them; the moves of a dataset behave as
// over records held in memory.
TEST_F(SQLiteTest, AStreamedQueryMovesAsADatasetDoes) {
    Customers.Open();
    TField* id = Customers.FieldByName("CustId");
    EXPECT_EQ(Customers.RecordCount(), 3) << "counted before any record is stepped over";
    EXPECT_EQ(id->AsInteger(), 1);
    Customers.Next();
    const TBookmark second = Customers.GetBookmark();
    Customers.Next();
    EXPECT_FALSE(Customers.Eof());
    Customers.Next();
    EXPECT_TRUE(Customers.Eof());
    EXPECT_EQ(id->AsInteger(), 3) << "Next past the last record stays on it";
    Customers.First();
    EXPECT_EQ(id->AsInteger(), 1) << "First after the end runs the statement again";
    EXPECT_FALSE(Customers.Eof());
    Customers.Last();
    Customers.GotoBookmark(second);
    EXPECT_EQ(id->AsInteger(), 2);
    EXPECT_EQ(Customers.RecNo(), 2);
    Customers.Prior();
    EXPECT_EQ(id->AsInteger(), 1);
    EXPECT_EQ(Customers.MoveBy(10), 2) << "a long move forward stops on the last record";
    EXPECT_TRUE(Customers.Eof());
    Customers.SetRecNo(2);
    EXPECT_EQ(Customers.FieldByName("Name")->AsString(), "Ana ?");
    EXPECT_EQ(ErrorOf([&] { Customers.SetRecNo(4); }), "Customers: Record 4 not found");
    EXPECT_EQ(Customers.RecordCount(), 3);
    // A change on the same connection shows once the query runs again.
    Db.ExecSQL("INSERT INTO Customers VALUES (4, 'Bia', NULL, NULL, NULL)");
    Customers.Refresh();
    EXPECT_EQ(Customers.RecordCount(), 4);
    EXPECT_EQ(Ids(Customers, "CustId"), "1,2,3,4");
}

TEST_F(SQLiteTest, RecordCountIsTheCountOfTheStatementsOwnRows) {
    struct Case {
        const char* Why;
        const char* SQL;
        int Count;
    } cases[] = {
        {"a line comment at the end does not swallow the count's closing parenthesis",
         "SELECT * FROM Orders -- every order", 3},
        {"bound values count as they select", "SELECT * FROM Orders WHERE Total > :MIN", 2},
        {"a common table expression", "WITH big AS (SELECT * FROM Orders WHERE Total > 5) SELECT * FROM big", 2},
        {"no rows", "SELECT * FROM Orders WHERE 0", 0},
        {"a statement that cannot be counted inside FROM is stepped through", "PRAGMA table_info(Customers)", 5},
        {"a limit of the statement counts", "SELECT * FROM Orders ORDER BY OrderId LIMIT 2", 2},
    };
    for (const Case& c : cases) {
        auto query = OpenQuery(c.SQL, {{"MIN", static_cast<int64_t>(5)}});
        TSQLiteQuery& q = *query;
        EXPECT_EQ(q.RecordCount(), c.Count) << c.Why;
        int stepped = 0;
        for (q.First(); !q.Eof(); q.Next()) ++stepped;
        EXPECT_EQ(stepped, c.Count) << c.Why;
        EXPECT_EQ(q.IsEmpty(), c.Count == 0) << c.Why;
    }
}

TEST_F(SQLiteTest, AColumnNullForMoreRowsThanAreHeldStillTakesTheKindOfItsFirstValue) {
    // 100 rows; V is NULL up to row 70, more rows than the dataset holds while learning kinds.
    auto query = OpenQuery(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
        "SELECT i, CASE WHEN i > 70 THEN i * 2 END AS V, NULL AS Never FROM n");
    TSQLiteQuery& q = *query;
    TField* v = q.FieldByName("V");
    EXPECT_EQ(v->DataType(), ftLargeint);
    EXPECT_EQ(q.FieldByName("Never")->DataType(), ftString) << "only NULLs: text";
    std::string seen;
    for (q.First(); !q.Eof(); q.Next()) {
        const int64_t i = q.FieldByName("i")->AsInteger();
        if (i == 1 || i == 70 || i == 71 || i == 100) seen += std::to_string(i) + "=" + v->AsString() + ";";
    }
    EXPECT_EQ(seen, "1=;70=;71=142;100=200;");
    q.First();
    EXPECT_TRUE(v->IsNull()) << "a held row read again";
    EXPECT_EQ(q.RecordCount(), 100);
}

// A form's query only reads, whatever it says: each statement is refused before it runs, and the
// database and the folder are as they were.
TEST_F(SQLiteTest, AReportsStatementThatWouldWriteIsRefusedBeforeItRuns) {
    struct TCase {
        const char* Name;
        std::string SQL;
        const char* Reason;
    };
    const std::string copy = Dir + "/copy.db";
    const TCase cases[] = {
        // Runs on a read-only file too: stmt_readonly is what tells it.
        {"vacuum into", "VACUUM INTO '" + copy + "'", "may only read"},
        {"delete returning", "DELETE FROM Customers RETURNING CustId", "may only read"},
        {"update in a CTE", "WITH x AS (SELECT 1) UPDATE Customers SET Name = 'x' RETURNING 1", "may only read"},
        // ATTACH counts as reading for SQLite; a new file would be created beside the database.
        {"attach", "ATTACH '" + Dir + "/other.db' AS o", "attach"},
        {"pragma that sets", "PRAGMA query_only = 0", "PRAGMA query_only"},
        {"pragma that sets a journal", "PRAGMA journal_mode = DELETE", "PRAGMA journal_mode"},
    };
    TSQLiteConnection reader(nullptr);
    reader.SetDatabaseName(DbName);
    for (const TCase& c : cases) {
        TSQLiteQuery q(nullptr);
        q.SetConnection(&reader);
        q.SQL().SetText(c.SQL);
        const std::string err = ErrorOf([&] { q.Open(); });
        EXPECT_NE(err.find(c.Reason), std::string::npos) << c.Name << ": " << err;
    }
    // The same through a connection that allows ExecSQL to write: a dataset still only reads.
    for (const TCase& c : cases) {
        TSQLiteQuery q(nullptr);
        q.SetConnection(&Db);
        q.SQL().SetText(c.SQL);
        const std::string err = ErrorOf([&] { q.Open(); });
        EXPECT_NE(err.find(c.Reason), std::string::npos) << c.Name << " (writes allowed): " << err;
    }
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(Dir + "/other.db"));
    TSQLiteQuery all(nullptr);
    all.SetConnection(&reader);
    all.SQL().SetText("SELECT count(*) AS n FROM Customers");
    all.Open();
    EXPECT_EQ(all.FieldByName("n")->AsInteger(), 3);
    // Describing a table with an argument is reading.
    TSQLiteQuery info(nullptr);
    info.SetConnection(&reader);
    info.SQL().SetText("PRAGMA table_info(Customers)");
    EXPECT_EQ(ErrorOf([&] { info.Open(); }), "(no error)");
}

// ExecSQL writes only when the application said so in code; a form that says so is not taken.
TEST_F(SQLiteTest, WritesNeedAllowWritesWhichAFormCannotTurnOn) {
    TSQLiteConnection reader(nullptr);
    reader.SetDatabaseName(DbName);
    const std::string err = ErrorOf([&] { reader.ExecSQL("DELETE FROM Customers"); });
    EXPECT_NE(err.find("the connection only reads (AllowWrites is off)"), std::string::npos) << err;
    EXPECT_NE(ErrorOf([&] { reader.ExecSQL("ATTACH '" + Dir + "/o.db' AS o"); }).find("attach"), std::string::npos);
    EXPECT_FALSE(fs::exists(Dir + "/o.db"));

    TSQLiteConnection::StaticClassInfo();
    auto form = ReadForm(
        "object Conexao: TSQLiteConnection\n"
        "  DatabaseName = '" + DbName + "'\n"
        "  AllowWrites = True\n"
        "end\n",
        Dir + "/f.lfm");
    auto* conn = dynamic_cast<TSQLiteConnection*>(form.get());
    ASSERT_NE(conn, nullptr);
    EXPECT_FALSE(conn->AllowWrites());
    EXPECT_NE(ErrorOf([&] { conn->ExecSQL("DELETE FROM Customers"); }).find("only reads"), std::string::npos);
    EXPECT_EQ(WriteForm(*conn).find("AllowWrites"), std::string::npos) << "never stored";
    conn->SetAllowWrites(true);
    EXPECT_EQ(ErrorOf([&] { conn->ExecSQL("INSERT INTO Customers (CustId) VALUES (9)"); }), "(no error)");
}

TEST_F(SQLiteTest, ErrorsNameWhatFailed) {
    TSQLiteConnection missing(nullptr);
    missing.SetDatabaseName(Dir + "/nosuch.db");
    EXPECT_EQ(ErrorOf([&] { missing.Open(); }),
              "Cannot open database \"" + Dir + "/nosuch.db\": unable to open database file");
    EXPECT_FALSE(fs::exists(Dir + "/nosuch.db")) << "a mistyped name never creates a database";

    std::ofstream(Dir + "/junk.db") << "this is no database file, only some text long enough to be read";
    TSQLiteConnection junk(nullptr);
    junk.SetDatabaseName(Dir + "/junk.db");
    EXPECT_EQ(ErrorOf([&] { junk.Open(); }),
              "Cannot open database \"" + Dir + "/junk.db\": file is not a database");

    TSQLiteQuery bad(nullptr);
    bad.SetName("Bad");
    bad.SetConnection(&Db);
    bad.SQL().SetText("SELEC * FROM Orders");
    EXPECT_EQ(ErrorOf([&] { bad.Open(); }), "Bad: SQL error: near \"SELEC\": syntax error");
    EXPECT_FALSE(bad.Active());
    bad.SQL().SetText("SELECT * FROM Nowhere");
    EXPECT_EQ(ErrorOf([&] { bad.Open(); }), "Bad: SQL error: no such table: Nowhere");
    bad.SQL().SetText("SELECT * FROM Orders WHERE OrderId = :ID");
    EXPECT_EQ(ErrorOf([&] { bad.Open(); }), "Bad: Parameter 'ID' has no value");

    TSQLiteTable table(nullptr);
    table.SetName("T");
    table.SetConnection(&Db);
    table.SetTableName("Invoices");
    EXPECT_EQ(ErrorOf([&] { table.Open(); }), "T: Table 'Invoices' not found in \"" + DbName + "\"");
    EXPECT_EQ(ErrorOf([&] { table.Edit(); }), "T: Cannot perform this operation on a closed dataset");
    table.SetTableName("Orders");
    table.Open();
    EXPECT_EQ(ErrorOf([&] { table.Edit(); }), "T: Cannot modify a read-only dataset");
}

// A report's connection makes no value of more than 64 MiB (an error of the statement, or
// SQLite's printf giving none), instead of gigabytes and their Windows-1252 copy: a form's query
// can ask for any width of printf.
TEST_F(SQLiteTest, AReportsValueOfMoreThan64MiBIsAnErrorNotGigabytes) {
    TSQLiteConnection report(nullptr);
    report.SetDatabaseName(DbName);
    TSQLiteQuery q(nullptr);
    q.SetName("Q");
    q.SetConnection(&report);
    q.SQL().SetText("SELECT hex(zeroblob(40000000)) AS v");
    EXPECT_EQ(ErrorOf([&] { q.Open(); }), "Q: SQL error: string or blob too big");
    // SQLite's printf gives no value at all beyond the limit.
    q.SQL().SetText("SELECT printf('%070000000d', 1) AS v");
    q.Open();
    EXPECT_TRUE(q.FieldByName("v")->IsNull());
    q.Close();
    // A value of a megabyte, and the same 70 MB on the application's own connection that writes,
    // keep reading.
    q.SQL().SetText("SELECT length(printf('%01048576d', 1)) AS n");
    q.Open();
    EXPECT_EQ(q.FieldByName("n")->AsString(), "1048576");
    q.Close();
    q.SetConnection(&Db);
    q.SQL().SetText("SELECT length(printf('%070000000d', 1)) AS n");
    q.Open();
    EXPECT_EQ(q.FieldByName("n")->AsString(), "70000000");
}

TEST_F(SQLiteTest, InjectionAttemptsStayData) {
    // A value that would end the statement and drop a table if it were pasted into the SQL.
    TSQLiteQuery q(nullptr);
    q.SetConnection(&Db);
    q.SQL().SetText("SELECT CustId FROM Customers WHERE Name = :NAME");
    q.SetParamValue("NAME", std::string("x'; DROP TABLE Orders; --"));
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    q.Close();
    q.SetParamValue("NAME", std::string("' OR '1'='1"));
    q.Open();
    EXPECT_TRUE(q.IsEmpty()) << "the quote is compared as text, not read as SQL";

    // A table name that tries to extend the statement is no table of the database.
    TSQLiteTable t(nullptr);
    t.SetConnection(&Db);
    t.SetTableName("Orders; DROP TABLE Orders");
    EXPECT_NE(ErrorOf([&] { t.Open(); }).find("not found"), std::string::npos);

    TSQLiteTable orders(nullptr);
    orders.SetConnection(&Db);
    orders.SetTableName("Orders");
    orders.Open();
    EXPECT_EQ(orders.RecordCount(), 3) << "nothing was dropped";

    // Several statements in one query are refused rather than run in part.
    TSQLiteQuery two(nullptr);
    two.SetConnection(&Db);
    two.SQL().SetText("SELECT 1; DELETE FROM Orders");
    EXPECT_EQ(ErrorOf([&] { two.Open(); }), "SQL error: only one statement may be run by a dataset");
}

TEST_F(SQLiteTest, ARelativeNameInAFormIsTheFormsFolderAndIsWrittenBackAsStored) {
    TSQLiteConnection::StaticClassInfo();
    TSQLiteQuery::StaticClassInfo();
    const std::string form =
        "object Db2: TSQLiteConnection\n"
        "  DatabaseName = 'shop.db'\n"
        "  Connected = True\n"
        "end\n";
    // Read from another working folder: the name must not be taken against it.
    std::unique_ptr<TComponent> read(ReadForm(form, Dir + "/conn.lfm", Dir));
    auto* conn = dynamic_cast<TSQLiteConnection*>(read.get());
    ASSERT_NE(conn, nullptr);
    EXPECT_TRUE(conn->Connected());
    EXPECT_EQ(conn->DatabaseName(), "shop.db");
    EXPECT_NE(WriteForm(*conn).find("DatabaseName = 'shop.db'"), std::string::npos);
}

// The connection reference is resolved after the form has read Active: the query still opens.
TEST_F(SQLiteTest, AQueryStoredActiveOpensWhenItsFormIsRead) {
    TSQLiteConnection::StaticClassInfo();
    TSQLiteQuery::StaticClassInfo();
    const std::string form =
        "object Root: TSQLiteConnection\n"
        "  DatabaseName = 'shop.db'\n"
        "  object Q: TSQLiteQuery\n"
        "    Connection = Root\n"
        "    SQL.Strings = (\n"
        "      'SELECT OrderId FROM Orders ORDER BY OrderId')\n"
        "    Active = True\n"
        "  end\n"
        "end\n";
    std::unique_ptr<TComponent> read(ReadForm(form, Dir + "/active.lfm", Dir));
    auto* q = dynamic_cast<TSQLiteQuery*>(read->FindComponent("Q"));
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(q->Active());
    EXPECT_EQ(Ids(*q), "10,11,12");
}

// A form is torn down last created first, so the order in which it declares a connection, a
// master, the data source over it and the detail that uses the source decides what goes first.
// In no order may freeing them refresh a detail (a source being freed says nothing) or throw out
// of a destructor.
TEST_F(SQLiteTest, AFormWithAMasterAndDetailIsTornDownInAnyDeclarationOrder) {
    enum { kConn, kMaster, kSource, kDetail };
    std::array<int, 4> order{kConn, kMaster, kSource, kDetail};
    do {
        std::string named;
        for (int k : order) named += "CMSD"[k];
        SCOPED_TRACE("declared " + named);
        auto form = std::make_unique<TComponent>(nullptr);
        TSQLiteConnection* conn = nullptr;
        TSQLiteQuery* master = nullptr;
        TSQLiteQuery* detail = nullptr;
        TDataSource* source = nullptr;
        for (int k : order) {
            switch (k) {
                case kConn: conn = new TSQLiteConnection(form.get()); break;
                case kMaster: master = new TSQLiteQuery(form.get()); break;
                case kSource: source = new TDataSource(form.get()); break;
                case kDetail: detail = new TSQLiteQuery(form.get()); break;
            }
        }
        detail->SetName("Detail");
        conn->SetDatabaseName(DbName);
        master->SetConnection(conn);
        master->SQL().SetText("SELECT * FROM Customers ORDER BY CustId");
        source->SetDataSet(master);
        detail->SetConnection(conn);
        detail->SQL().SetText("SELECT * FROM Orders WHERE CustId = :CustId ORDER BY OrderId");
        detail->SetDataSource(source);
        master->Open();
        detail->Open();
        master->Next();
        EXPECT_EQ(Ids(*detail), "11");
        // A source over the detail that outlives the form sees every re-read of the detail.
        TDataSource watch(nullptr);
        watch.SetDataSet(detail);
        int refreshed = 0;
        watch.OnDataChange = [&](TPersistent*, TField*) { ++refreshed; };
        EXPECT_NO_THROW(form.reset());
        EXPECT_EQ(refreshed, 0) << "nothing re-read the detail while the form went";
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(SQLiteTest, DisconnectingClosesTheDatasetsAndPropertiesArePublished) {
    Customers.Open();
    Db.Close();
    EXPECT_FALSE(Customers.Active());
    const TClassInfo& q = TSQLiteQuery::StaticClassInfo();
    for (const char* p : {"Connection", "SQL", "DataSource", "Active"}) EXPECT_NE(q.FindProp(p), nullptr) << p;
    const TClassInfo& t = TSQLiteTable::StaticClassInfo();
    for (const char* p : {"Connection", "TableName", "MasterSource", "MasterFields", "Active"})
        EXPECT_NE(t.FindProp(p), nullptr) << p;
    const TClassInfo& c = TSQLiteConnection::StaticClassInfo();
    for (const char* p : {"DatabaseName", "Connected"}) EXPECT_NE(c.FindProp(p), nullptr) << p;
    EXPECT_EQ(q.FindProp("SQL")->Kind, TPropKind::Strings);
}

TEST_F(SQLiteTest, FreeingAConnectionRunsNoHandlerOfTheQueriesItCloses) {
    // As with every backend: its queries' handlers do not run inside the connection's destructor.
    auto db = std::make_unique<TSQLiteConnection>(nullptr);
    db->SetDatabaseName(DbName);
    TSQLiteQuery orders(nullptr);
    orders.SetConnection(db.get());
    orders.SQL().SetText("SELECT * FROM Orders");
    orders.Open();
    lgtest::ExpectFreeingTheConnectionRunsNoHandler(std::move(db), orders);
}

}  // namespace

#else
TEST(SQLiteDataSetTest, NotBuilt) { GTEST_SKIP() << "built without LINHAGRAFO_WITH_SQLITE"; }
#endif

// Numbers of 18 digits in NUMERIC columns keep every digit to the cell's text, with or without a
// display format; one of more digits is refused naming the column.
TEST_F(SQLiteTest, DecimalsOfEighteenDigitsKeepEveryDigit) {
    TFormatSettingsPin pin;
    for (const std::string& s : lgtest::WideDecimalsSQL(true)) Db.ExecSQL(s);
    for (const lgtest::TWideDecimal& c : lgtest::WideDecimals) {
        if (!c.Whole) continue;
        auto q = OpenQuery(lgtest::WideDecimalSelect(c));
        lgtest::ExpectWideDecimal(*q, c);
    }
    TSQLiteQuery over(nullptr);
    over.SetName("Q");
    over.SetConnection(&Db);
    over.SQL().SetText("SELECT v FROM wide_over");
    lgtest::ExpectTooWideDecimalRefused(ErrorOf([&] { over.Open(); }));
    EXPECT_FALSE(over.Active());
    // The largest integer SQLite holds has 19 digits: more than the column's kind holds, too.
    Db.ExecSQL("INSERT INTO wide_0 VALUES (99, 9223372036854775807)");
    over.SQL().SetText("SELECT v FROM wide_0 WHERE id = 99");
    EXPECT_EQ(ErrorOf([&] { over.Open(); }),
              "Q: Field 'v': 9223372036854775807 has more digits than a decimal field holds (18)");
}
