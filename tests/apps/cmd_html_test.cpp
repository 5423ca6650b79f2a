// linhagrafo html on the sample sales report, every page read back by python's html.parser.
#include <fstream>

#include "apps/cli_fixture.h"

namespace linhagrafo::testing {
namespace {

using HtmlCommand = CliFixture;

const std::string Checker = std::string(LG_GOLDEN_DIR) + "/../html/check_html.py";

int CheckPages(const std::string& Folder, int MinPages) {
    const std::string cmd = "python3 '" + Checker + "' '" + Folder + "' " + std::to_string(MinPages);
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

TEST_F(HtmlCommand, SampleReportExportsLinkedPages) {
    if (!HavePython()) GTEST_SKIP() << "python3 is not installed; the pages cannot be parsed";
    const TCliRun r = Run({"html", Form("vendas.lfm"), "--out", Out("site/vendas.htm")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("pages of RelVendas"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(fs::exists(Out("site/vendas2.htm")));
    EXPECT_EQ(CheckPages(Out("site"), 2), 0);
    EXPECT_NE(Slurp(Out("site/vendas2.htm")).find("<title>Vendas por cliente Pag.:2</title>"), std::string::npos);
}

TEST_F(HtmlCommand, SinglePageWithoutLinks) {
    if (!HavePython()) GTEST_SKIP() << "python3 is not installed; the pages cannot be parsed";
    const TCliRun r = Run({"html", Form("vendas.lfm"), "--out", Out("um/vendas.htm"), "--single-page", "--no-links"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_FALSE(fs::exists(Out("um/vendas2.htm")));
    const std::string page = Slurp(Out("um/vendas.htm"));
    EXPECT_EQ(page.find("<a href"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 18), "</body>\r\n</html>\r\n");
    EXPECT_EQ(CheckPages(Out("um"), 1), 0);
}

// An exporter stored in the form brings its settings; the command names it.
TEST_F(HtmlCommand, StoredExporterIsUsed) {
    std::string text = Slurp(Form("vendas.lfm"));
    const auto last = text.rfind("end");
    ASSERT_NE(last, std::string::npos);
    text.insert(last,
                "  object Html1: TLNHtmExport\n"
                "    BackGroundColor = clSilver\n"
                "    LinkPages = False\n"
                "    Report = RelVendas\n"
                "  end\n");
    std::ofstream(Form("html.lfm"), std::ios::binary) << text;
    const TCliRun r = Run({"html", Form("html.lfm"), "--exporter", "Html1", "--out", Out("s/v.htm")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string page = Slurp(Out("s/v.htm"));
    EXPECT_NE(page.find("<body bgcolor=\"#C0C0C0\">"), std::string::npos);
    EXPECT_EQ(page.find("<a href"), std::string::npos) << "the stored exporter links no pages";
}

TEST_F(HtmlCommand, UsageErrors) {
    EXPECT_EQ(Run({"html", Form("vendas.lfm")}).Status, 2) << "--out is needed";
    const TCliRun r = Run({"html", Form("vendas.lfm"), "--exporter", "Nada", "--out", Out("x.htm")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("no TLNHtmExport called 'Nada'"), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace linhagrafo::testing
