// The tool runs forms over CSV and JSON files: the sales report over the example JSON document
// prints the bytes it prints over the sample database, from the file or from standard input
// (--data), and a bad record stops the run before anything is sent.
#include <gtest/gtest.h>

#include "apps/cli_fixture.h"
#include "linhagrafo/config.h"

namespace linhagrafo::testing {
namespace {

class FileDataCliTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        for (const char* sub : {"json", "csv"}) {
            fs::create_directories(ex / sub);
            fs::copy_file(fs::path(LG_EXAMPLES_DIR) / sub / "vendas.lfm", ex / sub / "vendas.lfm");
        }
        for (const char* f : {"pedidos.json", "pedidos.csv"})
            fs::copy_file(fs::path(LG_EXAMPLES_DIR) / "data" / f, ex / "data" / f);
    }
    void Write(const std::string& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }
};

#ifdef LINHAGRAFO_HAVE_JSON
TEST_F(FileDataCliTest, TheSalesReportOverJSONPrintsTheBytesItPrintsOverSQLite) {
    const TCliRun r = Run({"print", Form("json/vendas.lfm"), "--file", Out("json.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(FirstDifference(Slurp(Out("json.prn")), Expected("vendas.prn")), "equal");
    // The same document from standard input, as a pipeline hands it over.
    const TCliRun s = Run({"print", Form("json/vendas.lfm"), "--data", "QPedidos=-", "--file", Out("stdin.prn"), "--driver",
                           "PADRAO", "--no-spool"},
                          (ex / "data" / "pedidos.json").string());
    ASSERT_EQ(s.Status, 0) << s.Err;
    EXPECT_EQ(FirstDifference(Slurp(Out("stdin.prn")), Expected("vendas.prn")), "equal");
    // The preview's page files and the HTML pages alike.
    for (const char* cmd : {"preview", "html"}) {
        SCOPED_TRACE(cmd);
        const bool preview = std::string(cmd) == "preview";
        const TCliRun a = Run({cmd, Form("vendas.lfm"), preview ? "--pages-dir" : "--out", preview ? Out("p1") : Out("h1/v.htm")});
        const TCliRun b = Run({cmd, Form("json/vendas.lfm"), preview ? "--pages-dir" : "--out", preview ? Out("p2") : Out("h2/v.htm")});
        ASSERT_EQ(a.Status, 0) << a.Err;
        ASSERT_EQ(b.Status, 0) << b.Err;
        int files = 0;
        for (const auto& e : fs::directory_iterator(dir / (preview ? "p1" : "h1"))) {
            ++files;
            EXPECT_EQ(FirstDifference(Slurp(dir / (preview ? "p2" : "h2") / e.path().filename()), Slurp(e.path())), "equal")
                << e.path().filename();
        }
        EXPECT_GT(files, 1);
    }
}

TEST_F(FileDataCliTest, ABadRecordStopsTheRunBeforeAnythingIsSentAndCheckFindsIt) {
    // The third order's total is text: the run fails naming the file, the record and the field.
    std::string json = Slurp(ex / "data" / "pedidos.json");
    const size_t at = json.find("\"total\": 39.00");
    ASSERT_NE(at, std::string::npos);
    json.replace(at, 14, "\"total\": \"39,00 reais\"");
    const std::string bad = Out("ruim.json");
    Write(bad, json);
    const TCliRun c = Run({"check", Form("json/vendas.lfm"), "--data", "QPedidos=" + bad});
    EXPECT_EQ(c.Status, 1);
    EXPECT_NE(c.Out.find("dataset QPedidos does not open: QPedidos: " + bad + ": record 3 (byte "), std::string::npos) << c.Out;
    EXPECT_NE(c.Out.find("field 'total': '39,00 reais' is not a number"), std::string::npos) << c.Out;
    const TCliRun p = Run({"print", Form("json/vendas.lfm"), "--data", "QPedidos=" + bad, "--file", Out("ruim.prn"), "--driver",
                           "PADRAO", "--no-spool"});
    EXPECT_NE(p.Status, 0);
    EXPECT_NE(p.Err.find("field 'total': '39,00 reais' is not a number"), std::string::npos) << p.Err;
    EXPECT_EQ(p.Err.find("printed"), std::string::npos) << p.Err;
    // The orders before it went out as the run reached them; nothing of the bad one did.
    const std::string prn = fs::exists(Out("ruim.prn")) ? Slurp(Out("ruim.prn")) : std::string();
    EXPECT_EQ(prn.find("Marcia"), std::string::npos);
    EXPECT_EQ(prn.find("301 "), std::string::npos);
}
#endif

TEST_F(FileDataCliTest, TheSalesReportOverCSVPrintsItsOrders) {
    const TCliRun r = Run({"print", Form("csv/vendas.lfm"), "--file", Out("csv.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string prn = Slurp(Out("csv.prn"));
    // The lines of the orders and totals, as the report over the database prints them (the
    // driver writes accented letters without their accents).
    const std::string sql = Expected("vendas.prn");
    for (const char* text : {"Padaria Pao de Acucar Ltda.", "23.608,00", "24.791,00", "Entregar pela manha."}) {
        SCOPED_TRACE(text);
        EXPECT_NE(sql.find(text), std::string::npos);
        EXPECT_NE(prn.find(text), std::string::npos);
    }
    // A file of the same layout from standard input, in place of the form's own.
    Write(Out("um.csv"), "pedido;cliente_id;nome;cidade;emissao;observacao;total\n7;9;Z\xC3\xA9;Ub\xC3\xA1;01/02/2026;;1234,5\n");
    const TCliRun s = Run({"print", Form("csv/vendas.lfm"), "--data", "qpedidos=-", "--file", Out("um.prn"), "--driver", "PADRAO",
                           "--no-spool"},
                          Out("um.csv"));
    ASSERT_EQ(s.Status, 0) << s.Err;
    EXPECT_NE(Slurp(Out("um.prn")).find("\x1b" "EZe "), std::string::npos);
    EXPECT_NE(Slurp(Out("um.prn")).find("1.234,50"), std::string::npos);
}

TEST_F(FileDataCliTest, DataOptionsAreCheckedBeforeAnythingRuns) {
    struct Case {
        std::vector<std::string> Args;
        const char* Error;
    };
    const Case cases[] = {
        {{"--data", "QPedidos"}, "--data QPedidos: give NAME=FILE (FILE - for standard input)"},
        {{"--data", "QPedidos=a.csv", "--data", "qpedidos=b.csv"}, "--data names qpedidos twice"},
        {{"--data", "Nada=a.csv"}, "has no TFileDataSet called 'Nada'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"print", Form("csv/vendas.lfm"), "--file", Out("x.prn"), "--driver", "PADRAO", "--no-spool"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TCliRun r = Run(args);
        EXPECT_NE(r.Status, 0);
        EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
    }
}

}  // namespace
}  // namespace linhagrafo::testing
