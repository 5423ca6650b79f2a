// The SQLite read-ahead: a query read forward steps its statement on a worker thread while the
// caller reads records (the test command runs this under ThreadSanitizer too). Every case reads
// the same rows as a connection that never reads ahead (its handle was given out), record by
// record, while the other users of the connection come in at the worst moments: a move back, a
// count, another query, a write, a master's move, closing and freeing with the worker running.
#include <gtest/gtest.h>

#include "linhagrafo/config.h"
#ifdef LINHAGRAFO_HAVE_SQLITE

#include <sched.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "linhagrafo/data/sqlite_dataset.h"
#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {
namespace {

namespace fs = std::filesystem;

// Rows of the test query: enough for the read-ahead to start (at a few hundred) and to go round
// its blocks many times.
constexpr int Rows = 6000;

// Text with accents (UTF-8 through char()), NULLs, ISO dates, dates in the Brazilian form (which
// need the format settings), decimal text with a comma in a NUMERIC column, and numbers in a text
// column.
const char* const Query =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
    "SELECT i AS Id, 'Jo' || char(227) || 'o ' || i || CASE WHEN i % 5 = 0 THEN ' A' || char(231) || char(250) || "
    "'car' ELSE '' END AS Nome, CASE WHEN i % 7 = 0 THEN NULL ELSE i * 1.5 END AS Valor FROM n";

// The number of threads of this process.
int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
    return n;
}

bool SeveralProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}

class ThreadsReadAhead : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lg-readahead-XXXXXX";
        Dir = mkdtemp(tmpl);
        DbName = Dir + "/vendas.db";
        std::ofstream(DbName).close();
        Db.SetDatabaseName(DbName);
        Db.SetAllowWrites(true);  // the fixture builds its tables
        Db.ExecSQL(
            "CREATE TABLE Vendas (Id INTEGER, Dia DATE, Preco NUMERIC, Obs VARCHAR(20));"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
            "INSERT INTO Vendas SELECT i, CASE WHEN i % 100 = 0 THEN printf('%02d/03/2024', 1 + i % 28) "
            "ELSE date('2020-01-01', '+' || i || ' days') END, CASE WHEN i % 50 = 0 THEN i || ',5' ELSE i END, "
            "CASE WHEN i % 3 = 0 THEN i ELSE 'obs ' || char(233) || i END FROM n;"
            "CREATE TABLE Itens (Venda INTEGER, Qtd INTEGER);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
            "INSERT INTO Itens SELECT i, 1 FROM n WHERE i % 2 = 0 UNION ALL SELECT i, 2 FROM n WHERE i % 3 = 0;");
        Reference.SetDatabaseName(DbName);
        Reference.Open();
        ASSERT_NE(Reference.Handle(), nullptr);  // given out: no read-ahead on this connection
    }
    void TearDown() override {
        Db.Close();
        Reference.Close();
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    std::unique_ptr<TSQLiteQuery> Open(TSQLiteConnection& On, const std::string& SQL) {
        auto q = std::make_unique<TSQLiteQuery>(nullptr);
        q->SetName("Q");
        q->SetConnection(&On);
        q->SQL().SetText(SQL);
        q->Open();
        return q;
    }
    // The current record as text, every field.
    static std::string Record(TDataSet& DS) {
        std::string r;
        for (int f = 0; f < DS.FieldCount(); ++f) r += (f ? "|" : "") + DS.Fields(f)->AsString();
        return r;
    }
    // A detail query of Master over On, open.
    static std::unique_ptr<TSQLiteQuery> Detail(TSQLiteConnection& On, TDataSource& Master, const std::string& SQL) {
        auto d = std::make_unique<TSQLiteQuery>(nullptr);
        d->SetConnection(&On);
        d->SQL().SetText(SQL);
        d->SetDataSource(&Master);
        d->Open();
        return d;
    }
    // Every record of SQL as read without a read-ahead.
    std::vector<std::string> Expected(const std::string& SQL) {
        auto q = Open(Reference, SQL);
        std::vector<std::string> rows;
        for (; !q->Eof(); q->Next()) rows.push_back(Record(*q));
        return rows;
    }
    // Reads DS forward from where it is to record Until (from 1), checking each against Expected.
    static void ReadTo(TDataSet& DS, const std::vector<std::string>& Expected, int Until) {
        while (DS.RecNo() < Until && !DS.Eof()) {
            ASSERT_EQ(Record(DS), Expected[static_cast<size_t>(DS.RecNo() - 1)]) << "record " << DS.RecNo();
            DS.Next();
        }
    }

    std::string Dir, DbName;
    TSQLiteConnection Db{nullptr}, Reference{nullptr};
    TFormatSettingsPin Pin{BrazilianFormatSettings()};
};

TEST_F(ThreadsReadAhead, AForwardReadGivesEveryRecordAsWithoutOne) {
    for (const char* sql : {Query, "SELECT * FROM Vendas ORDER BY Id"}) {
        const auto rows = Expected(sql);
        ASSERT_EQ(rows.size(), static_cast<size_t>(Rows));
        const int before = ThreadCount();
        auto q = Open(Db, sql);
        ReadTo(*q, rows, 1000);
        if (SeveralProcessors()) {
            EXPECT_GT(ThreadCount(), before) << "a worker steps the statement";
        }
        ReadTo(*q, rows, Rows + 1);
        EXPECT_TRUE(q->Eof());
        EXPECT_EQ(q->RecNo(), Rows);
        EXPECT_EQ(Record(*q), rows.back()) << "the last record stays current at the end";
        EXPECT_EQ(q->RecordCount(), Rows);
        q->First();
        EXPECT_EQ(Record(*q), rows.front()) << "First after the end runs the statement again";
        ReadTo(*q, rows, Rows + 1);
        EXPECT_TRUE(q->Eof());
    }
    // The kinds of the fields are the declared ones: a date, a number, text.
    auto q = Open(Db, "SELECT * FROM Vendas");
    EXPECT_EQ(q->FieldByName("Dia")->DataType(), ftDate);
    EXPECT_EQ(Expected("SELECT Dia, Preco FROM Vendas WHERE Id = 100").front(), "17/03/2024|100,5")
        << "a date in the settings' form and a decimal with a comma, put into their kinds";
}

TEST_F(ThreadsReadAhead, MovesBackAndBookmarksReadTheRightRecords) {
    const auto rows = Expected(Query);
    auto q = Open(Db, Query);
    ReadTo(*q, rows, 10);
    const TBookmark early = q->GetBookmark();
    ReadTo(*q, rows, 3000);
    const TBookmark late = q->GetBookmark();
    ReadTo(*q, rows, 4000);
    q->GotoBookmark(late);
    EXPECT_EQ(Record(*q), rows[2999]) << "a record still held";
    q->GotoBookmark(early);
    EXPECT_EQ(Record(*q), rows[9]) << "a record before those held";
    ReadTo(*q, rows, 2500);
    q->Prior();
    EXPECT_EQ(Record(*q), rows[2498]);
    EXPECT_EQ(q->MoveBy(2000), 2000);
    EXPECT_EQ(Record(*q), rows[4498]) << "a long move forward";
    q->SetRecNo(5999);
    EXPECT_EQ(Record(*q), rows[5998]);
    EXPECT_EQ(q->MoveBy(100), 1) << "past the end the last record stays";
    EXPECT_TRUE(q->Eof());
    q->SetRecNo(1);
    ReadTo(*q, rows, Rows + 1);
}

TEST_F(ThreadsReadAhead, OtherUsersOfTheConnectionStopTheWorkerFirst) {
    const auto rows = Expected(Query);
    const auto orders = Expected("SELECT * FROM Vendas ORDER BY Id");
    auto q = Open(Db, Query);
    ReadTo(*q, rows, 1500);
    EXPECT_EQ(q->RecordCount(), Rows) << "counted while the worker had stepped ahead";
    ReadTo(*q, rows, 2000);
    // Another query of the connection, read to its end while the first is halfway.
    auto other = Open(Db, "SELECT * FROM Vendas ORDER BY Id");
    ReadTo(*other, orders, Rows + 1);
    ReadTo(*q, rows, 2600);
    // Both read forward in turns, each stopping the other's worker.
    other->First();
    for (int i = 0; i < 800; ++i) {
        ASSERT_EQ(Record(*other), orders[static_cast<size_t>(other->RecNo() - 1)]);
        ASSERT_EQ(Record(*q), rows[static_cast<size_t>(q->RecNo() - 1)]);
        other->Next();
        q->Next();
    }
    Db.ExecSQL("CREATE TABLE Notas (N INTEGER); INSERT INTO Notas VALUES (1)");
    ReadTo(*q, rows, Rows + 1);
    EXPECT_TRUE(q->Eof());
}

TEST_F(ThreadsReadAhead, AnErrorInTheMiddleOfTheRowsReachesTheCallerWhereItWouldWithoutOne) {
    // abs() of the smallest integer fails at row 3000 as the statement is stepped.
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
        "SELECT i, CASE WHEN i = 3000 THEN abs(-9223372036854775807 - 1) ELSE i END AS V FROM n";
    auto failing = [&](TSQLiteConnection& On, std::string& Message) {
        auto q = Open(On, sql);
        try {
            while (!q->Eof()) q->Next();
        } catch (const EDatabaseError& e) {
            Message = e.what();
        }
        return std::make_pair(q->RecNo(), Record(*q));
    };
    std::string expected, got;
    const auto without = failing(Reference, expected);
    const auto with = failing(Db, got);
    EXPECT_EQ(expected, "Q: SQL error: integer overflow");
    EXPECT_EQ(got, expected);
    EXPECT_EQ(with, without) << "the same record is current after the error";
    EXPECT_EQ(without.first, 2999);
}

TEST_F(ThreadsReadAhead, ReadingOnAfterAnErrorGivesItAgainNotTheFirstRowsAsLaterRecords) {
    // A statement that failed is not left where SQLite starts it again at its next step: moving
    // on again (a retry after SQLITE_BUSY, a loop that catches and goes on) must not give the
    // first rows as the records after the one that failed.
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
        "SELECT i, CASE WHEN i = 3000 THEN abs(-9223372036854775807 - 1) ELSE i END AS V FROM n";
    // Counted first too: a known count does not let a move go onto a record that could not be
    // reached (the error is raised by the move, which leaves the record before it current).
    const std::pair<TSQLiteConnection*, bool> cases[] = {{&Reference, false}, {&Db, false}, {&Reference, true}, {&Db, true}};
    for (const auto& [on, counted] : cases) {
        SCOPED_TRACE(std::string(on == &Db ? "with a read-ahead" : "without one") + (counted ? ", counted" : ""));
        auto q = Open(*on, sql);
        if (counted) {
            EXPECT_EQ(q->RecordCount(), 6000);
        }
        while (q->RecNo() < 2999) q->Next();
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_THROW(q->Next(), EDatabaseError) << "attempt " << attempt;
            EXPECT_EQ(q->RecNo(), 2999);
            EXPECT_EQ(Record(*q), "2999|2999");
        }
        q->Prior();
        EXPECT_EQ(Record(*q), "2998|2998") << "a move back reads the record before";
        q->First();
        EXPECT_EQ(Record(*q), "1|1");
    }
}

// Last and back from it, a move back, a scroll handler that writes and reads on the connection
// every few records while the worker reads ahead, and a new text while it runs.
TEST_F(ThreadsReadAhead, TheEndsAHandlerUsingTheConnectionAndANewTextReadTheRightRecords) {
    const auto rows = Expected(Query);
    auto q = Open(Db, Query);
    ReadTo(*q, rows, 1000);
    q->Last();
    EXPECT_EQ(Record(*q), rows.back());
    q->Prior();
    EXPECT_EQ(Record(*q), rows[Rows - 2]);
    q->First();
    ReadTo(*q, rows, 700);
    q->MoveBy(-300);
    EXPECT_EQ(Record(*q), rows[399]);
    ReadTo(*q, rows, 3000);
    int seen = 0;
    auto other = Open(Db, "SELECT count(*) FROM Vendas");
    q->AfterScroll = [&](TDataSet*) {
        if (++seen % 97 != 0) return;
        Db.ExecSQL("CREATE TABLE IF NOT EXISTS Log (N INTEGER); INSERT INTO Log VALUES (1)");
        other->Refresh();
    };
    ReadTo(*q, rows, Rows + 1);
    EXPECT_TRUE(q->Eof());
    q->AfterScroll = nullptr;
    q->First();
    ReadTo(*q, rows, 2000);
    q->SQL().SetText("SELECT Id FROM Vendas ORDER BY Id");
    q->Open();
    int n = 0;
    for (; !q->Eof(); q->Next()) ASSERT_EQ(q->Fields(0)->AsString(), IntToStr(++n));
    EXPECT_EQ(n, Rows);
}

// The last row number that lg_row(i) saw, whichever thread stepped the statement.
std::atomic<int> LastRowStepped{0};

void LgRow(sqlite3_context* Context, int, sqlite3_value** Values) {
    const int i = sqlite3_value_int(Values[0]);
    LastRowStepped.store(i);
    sqlite3_result_int(Context, i);
}

int RegisterLgRow(sqlite3* Db, char**, const sqlite3_api_routines*) {
    return sqlite3_create_function(Db, "lg_row", 1, SQLITE_UTF8, nullptr, LgRow, nullptr, nullptr);
}

TEST_F(ThreadsReadAhead, WideRowsAreReadAheadByTheBytesTheyHoldNotOnlyByTheirCount) {
    // Rows of 200 000 bytes: a queue of a few thousand of them would hold hundreds of megabytes
    // where reading without it holds one. The rows the worker stepped past the current record are
    // counted by a function of the query, once the worker has stopped stepping.
    ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(RegisterLgRow)), SQLITE_OK);
    TSQLiteConnection on(nullptr);
    on.SetDatabaseName(DbName);
    auto q = Open(on,
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                  "SELECT lg_row(i) AS I, zeroblob(200000) AS B, 'x' AS T FROM n");
    while (q->RecNo() < 600) q->Next();
    ASSERT_EQ(q->Fields(0)->AsInteger(), 600);
    // The worker stops when its blocks are full: waited for until it has stepped no further for a
    // while (a bound on the wait, not on the time anything takes).
    int seen = -1;
    for (int i = 0; i < 200 && LastRowStepped.load() != seen; ++i) {
        seen = LastRowStepped.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_LE(LastRowStepped.load() - 600, 100) << "rows of 200 000 bytes stepped ahead of the current one";
    int n = 600;
    while (!q->Eof()) {
        q->Next();
        if (!q->Eof()) {
            ASSERT_EQ(q->Fields(0)->AsInteger(), ++n);
        }
    }
    EXPECT_EQ(n, 6000);
    EXPECT_EQ(q->FieldByName("B")->AsString().size(), 200000u);
    q.reset();
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(RegisterLgRow));
}

TEST_F(ThreadsReadAhead, AMasterReadAheadAndItsDetailShareTheConnection) {
    const std::string master = "SELECT Id FROM Vendas ORDER BY Id LIMIT 1200";
    const std::string detail = "SELECT Qtd FROM Itens WHERE Venda = :Id ORDER BY Qtd";
    auto expectedOf = [&](TSQLiteConnection& On) {
        auto m = Open(On, master);
        TDataSource source(nullptr);
        source.SetDataSet(m.get());
        auto d = Detail(On, source, detail);
        std::string all;
        for (; !m->Eof(); m->Next()) {
            all += Record(*m) + ":";
            for (d->First(); !d->Eof(); d->Next()) all += Record(*d) + ",";
        }
        return all;
    };
    EXPECT_EQ(expectedOf(Db), expectedOf(Reference));
}

TEST_F(ThreadsReadAhead, ClosingAndFreeingWithTheWorkerRunningWaitForIt) {
    const auto rows = Expected(Query);
    {
        auto q = Open(Db, Query);
        ReadTo(*q, rows, 700);
        q->Close();
        EXPECT_FALSE(q->Active());
        q->Open();
        ReadTo(*q, rows, 900);
        q->Refresh();
        ReadTo(*q, rows, 1200);
        q.reset();  // freed with its worker running
    }
    {
        auto q = Open(Db, Query);
        ReadTo(*q, rows, 700);
        Db.Close();  // the connection closes its datasets
        EXPECT_FALSE(q->Active());
    }
    auto own = std::make_unique<TSQLiteConnection>(nullptr);
    own->SetDatabaseName(DbName);
    auto q = Open(*own, Query);
    ReadTo(*q, rows, 700);
    own.reset();  // freed: the dataset is left without a connection, closed
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(q->Connection(), nullptr);
}

TEST_F(ThreadsReadAhead, NoWorkerOnOneProcessorForADetailOrAfterTheHandleWasGivenOut) {
    const auto rows = Expected(Query);
    const int before = ThreadCount();
    {
        auto q = Open(Db, Query);
        Db.Handle();
        ReadTo(*q, rows, 1000);
        EXPECT_EQ(ThreadCount(), before) << "the handle was given out";
    }
    TSQLiteConnection other(nullptr);
    other.SetDatabaseName(DbName);
    cpu_set_t saved, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    CPU_ZERO(&one);
    for (size_t c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &saved)) {
            CPU_SET(c, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    auto q = Open(other, Query);
    ReadTo(*q, rows, 1000);
    EXPECT_EQ(ThreadCount(), before) << "one processor";
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    ReadTo(*q, rows, Rows + 1);
    // A detail's statement runs again for every master record: never read ahead.
    auto m = Open(other, "SELECT 1 AS Id");
    TDataSource source(nullptr);
    source.SetDataSet(m.get());
    auto d = Detail(other, source, "SELECT Id FROM Vendas WHERE Id >= :Id ORDER BY Id");
    for (int i = 0; i < 1000; ++i) d->Next();
    EXPECT_EQ(d->RecNo(), 1001);
    EXPECT_EQ(ThreadCount(), before) << "a detail";
}

}  // namespace
}  // namespace linhagrafo

#else
TEST(ThreadsReadAhead, NotBuilt) { GTEST_SKIP() << "built without LINHAGRAFO_WITH_SQLITE"; }
#endif
