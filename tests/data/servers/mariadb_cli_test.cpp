// One master/detail report over SQLite and over MariaDB through its ODBC driver prints the same
// bytes: accents, nulls, negatives, the calendar's ends, booleans (BOOLEAN, which MariaDB keeps as
// TINYINT(1), and BIT(1)), a memo of 10 000 characters, decimals of 18 digits, and the detail's
// parameter bound from the master.
#include <gtest/gtest.h>

#include "linhagrafo/config.h"
#if defined(LINHAGRAFO_HAVE_ODBC) && defined(LINHAGRAFO_HAVE_SQLITE)

#include "apps/cli_fixture.h"
#include "data/servers/shop_report.h"
#include "mariadb_test_server.h"
#include "server_policy.h"

namespace linhagrafo::testing {
namespace {

class MariaDBCliTest : public CliFixture {
protected:
    void SetUp() override {
        std::string why;
        Server = lgtest::TMariaDBTestServer::Get(why);
        if (!Server) LG_SKIP_WITHOUT_SERVER("no MariaDB server for the tests: " + why);
        CliFixture::SetUp();
        static bool loaded = false;
        if (!loaded) {
            std::string err;
            ASSERT_TRUE(Server->Sql("", "CREATE DATABASE relatorio CHARACTER SET utf8mb4;", &err)) << err;
            ASSERT_TRUE(Server->Sql("relatorio", ShopSQL("BIT(1)"), &err)) << err;
            loaded = true;
        }
    }
    lgtest::TMariaDBTestServer* Server = nullptr;
};

TEST_F(MariaDBCliTest, TheMasterDetailReportPrintsTheBytesItPrintsOverSQLite) {
    const fs::path db = dir / "loja.db";
    {
        std::ofstream touch(db);
    }
    TSQLiteConnection conn(nullptr);
    conn.SetDatabaseName(db.string());
    conn.SetAllowWrites(true);
    conn.ExecSQL(Utf8ToCp1252(ShopSQL("BOOLEAN")));
    conn.Close();
    std::ofstream(dir / "sqlite.lfm") << ReportForm("  object Conn: TSQLiteConnection\n    DatabaseName = 'loja.db'\n  end\n",
                                                    "TSQLiteQuery");
    std::ofstream(dir / "mariadb.lfm") << ReportForm("  object Conn: TODBCConnection\n    ConnectionString = '" +
                                                         Server->OdbcConnection("relatorio") + ";NO_CACHE=1'\n  end\n",
                                                     "TODBCQuery");
    const TCliRun a = Run({"print", (dir / "sqlite.lfm").string(), "--file", Out("sqlite.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(a.Status, 0) << a.Err;
    const TCliRun b = Run({"print", (dir / "mariadb.lfm").string(), "--file", Out("mariadb.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(b.Status, 0) << b.Err;
    const std::string sqlite = Slurp(Out("sqlite.prn"));
    EXPECT_EQ(FirstDifference(Slurp(Out("mariadb.prn")), sqlite), "equal");
    // What the report prints, so that two equal faults would not pass: booleans as booleans
    // (never blank, never 1), every digit of the 18, the calendar's ends, the detail's rows.
    for (const char* text : {"Sim ", "True  ", "Nao ", "False ", "999.999.999.999.999.999", "-123.456.789.012.345.678",
                             "(1.234,56)", "01/01/0001", "31/12/9999", "21/01/2026 13:45:30", "-7,00", "1,75"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(sqlite.find(text), std::string::npos);
    }
    EXPECT_NE(sqlite.find("n\xBA 9"), std::string::npos) << "the memo runs to its end";
}

TEST_F(MariaDBCliTest, AnErrorNamesTheServersMessage) {
    std::string form = ReportForm("  object Conn: TODBCConnection\n    ConnectionString = '" + Server->OdbcConnection("relatorio") +
                                      "'\n  end\n",
                                  "TODBCQuery");
    const size_t at = form.find("FROM clientes");
    form.replace(at, 13, "FROM clientez");
    std::ofstream(dir / "erro.lfm") << form;
    const TCliRun r = Run({"check", (dir / "erro.lfm").string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("Table 'relatorio.clientez' doesn't exist"), std::string::npos) << r.Out;
}

}  // namespace
}  // namespace linhagrafo::testing

#endif
