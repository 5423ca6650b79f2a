// The tool runs forms over PostgreSQL as it runs them over SQLite: the example sales report over the
// same sample data prints the same bytes, and a connection that drops mid-run fails the run.
#include <gtest/gtest.h>

#include "linhagrafo/config.h"
#ifdef LINHAGRAFO_HAVE_PG

#include "apps/cli_fixture.h"
#include "pg_test_server.h"
#include "server_policy.h"

namespace linhagrafo::testing {
namespace {

class PGCliTest : public CliFixture {
protected:
    void SetUp() override {
        std::string why;
        Server = lgtest::TPGTestServer::Get(why);
        if (!Server) LG_SKIP_WITHOUT_SERVER("no PostgreSQL server for the tests: " + why);
        CliFixture::SetUp();
        static bool loaded = false;
        if (!loaded) {
            std::string err;
            ASSERT_TRUE(Server->Psql("postgres", "CREATE DATABASE linhagrafo_demo", &err)) << err;
            ASSERT_TRUE(Server->Psql("linhagrafo_demo", Slurp(fs::path(LG_EXAMPLES_DIR) / "pg" / "sample.sql"), &err)) << err;
            loaded = true;
        }
        fs::create_directories(ex / "pg");
        fs::copy_file(fs::path(LG_EXAMPLES_DIR) / "pg" / "vendas.lfm", ex / "pg" / "vendas.lfm");
    }
    // The tool with libpq's settings pointing at the test's server.
    TCliRun RunPG(const std::vector<std::string>& Args) {
        return RunWithEnv("PGHOST=" + lgtest::ShellQuote(Server->SocketDir()) + " PGPORT=" +
                              std::to_string(Server->Port) + " PGUSER=postgres",
                          Args);
    }
    lgtest::TPGTestServer* Server = nullptr;
};

TEST_F(PGCliTest, TheSalesReportOverPostgreSQLPrintsTheBytesItPrintsOverSQLite) {
    const TCliRun r = RunPG({"print", Form("pg/vendas.lfm"), "--file", Out("vendas-pg.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(FirstDifference(Slurp(Out("vendas-pg.prn")), Expected("vendas.prn")), "equal");
    // The other commands that run a form read it alike: preview page files, HTML pages, check.
    for (const auto& [sqlite, pg] : {std::pair<std::vector<std::string>, std::vector<std::string>>{
                                         {"preview", Form("vendas.lfm"), "--pages-dir", Out("p1")},
                                         {"preview", Form("pg/vendas.lfm"), "--pages-dir", Out("p2")}},
                                     {{"html", Form("vendas.lfm"), "--out", Out("h1/v.htm")},
                                      {"html", Form("pg/vendas.lfm"), "--out", Out("h2/v.htm")}}}) {
        SCOPED_TRACE(pg[0]);
        const TCliRun a = Run(sqlite), b = RunPG(pg);
        ASSERT_EQ(a.Status, 0) << a.Err;
        ASSERT_EQ(b.Status, 0) << b.Err;
        const fs::path da = fs::path(sqlite[3]).has_extension() ? fs::path(sqlite[3]).parent_path() : fs::path(sqlite[3]);
        const fs::path db = fs::path(pg[3]).has_extension() ? fs::path(pg[3]).parent_path() : fs::path(pg[3]);
        int files = 0;
        for (const auto& e : fs::directory_iterator(da)) {
            ++files;
            EXPECT_EQ(FirstDifference(Slurp(db / e.path().filename()), Slurp(e.path())), "equal") << e.path().filename();
        }
        EXPECT_GT(files, 1);
    }
    const TCliRun c = RunPG({"check", Form("pg/vendas.lfm")});
    EXPECT_EQ(c.Status, 0) << c.Err;
}

TEST_F(PGCliTest, AConnectionThatDropsMidRunFailsTheRunAndNothingIsReportedPrinted) {
    // The server ends the session at row 2500 of 5000, pages into the run.
    const std::string form =
        "object Rel: TLinhagrafo\n"
        "  DataSet = Q\n"
        "  PageLines = 66\n"
        "  PageWidth = 80\n"
        "  object Conn: TPGConnection\n"
        "    ConnectionString = 'dbname=linhagrafo_demo'\n"
        "  end\n"
        "  object Q: TPGQuery\n"
        "    Connection = Conn\n"
        "    SQL.Strings = (\n"
        "      'SELECT g, CASE WHEN g = 2500 THEN pg_terminate_backend(pg_backend_pid()) END AS bye'\n"
        "      '  FROM generate_series(1, 5000) g')\n"
        "  end\n"
        "  object Banda: TLNDetailBand\n"
        "    DataSet = Q\n"
        "    object Linha: TLNDataLine\n"
        "      DataCells = <\n"
        "        item\n"
        "          DataSet = Q\n"
        "          DataType = ctData\n"
        "          FieldName = 'g'\n"
        "          Width = 10\n"
        "        end>\n"
        "    end\n"
        "  end\n"
        "end\n";
    std::ofstream(ex / "pg" / "queda.lfm") << form;
    const TCliRun r = RunPG({"print", Form("pg/queda.lfm"), "--file", Out("queda.prn"), "--driver", "PADRAO", "--no-spool"});
    EXPECT_NE(r.Status, 0);
    EXPECT_TRUE(r.Err.find("terminating connection due to administrator command") != std::string::npos ||
                r.Err.find("server closed the connection unexpectedly") != std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("printed"), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace linhagrafo::testing

#endif
