// linhagrafo html on the sample sales report, every page read back by python's html.parser.
#include <fstream>

#include "apps/cli_fixture.h"

namespace linhagrafo::testing {
namespace {

using HtmlCommand = CliFixture;

const std::string Checker = std::string(LG_GOLDEN_DIR) + "/../html/check_html.py";

int CheckPages(const std::string& Folder, int MinPages) {
    // The quotes let the paths hold spaces; MinPages is handed to the script as its second
    // argument.
    const std::string cmd = "python3 '" + Checker + "' '" + Folder + "' " + std::to_string(MinPages);
    // std::system gives a wait status, not an exit code: on Linux an exit with 1 arrives as 256,
    // and WEXITSTATUS turns it back into 1. A shell ended by a signal gives -1, which fails the
    // callers' comparison with 0.
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

TEST_F(HtmlCommand, SampleReportExportsLinkedPages) {
    if (!HavePython()) GTEST_SKIP() << "python3 is not installed; the pages cannot be parsed";
    const TCliRun r = Run({"html", Form("vendas.lfm"), "--out", Out("site/vendas.htm")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("pages of RelVendas in "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(Out("site/vendas.htm") + " first"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(fs::exists(Out("site/vendas2.htm")));
    EXPECT_EQ(CheckPages(Out("site"), 2), 0);
    EXPECT_NE(Slurp(Out("site/vendas2.htm")).find("<title>Vendas por cliente Pag.:2</title>"), std::string::npos);
}

// Every report of the examples, exported under a name that needs every kind of link escape: each
// page parses under the HTML5 rules without one parse error, and every link finds its file.
TEST_F(HtmlCommand, EveryExampleReportGivesPagesAParserAcceptsAndLinksThatResolve) {
    if (!HavePython()) GTEST_SKIP() << "python3 is not installed; the pages cannot be parsed";
    for (const char* form : {"vendas.lfm", "itens132.lfm"}) {
        const std::string folder = Out((std::string("site-") + form).c_str());
        const TCliRun r = Run({"html", Form(form), "--out", folder + "/relat\xC3\xB3rio de ven#das&%.htm"});
        ASSERT_EQ(r.Status, 0) << form << ": " << r.Err;
        EXPECT_EQ(CheckPages(folder, 1), 0) << form;
    }
}

// The status line names the files really written: a long extension is cut to five characters.
TEST_F(HtmlCommand, StatusNamesTheFilesReallyWritten) {
    const TCliRun r = Run({"html", Form("vendas.lfm"), "--out", Out("x/t.htmlx")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(fs::exists(Out("x/t.html")));
    EXPECT_FALSE(fs::exists(Out("x/t.htmlx")));
    EXPECT_NE(r.Err.find(Out("x/t.html") + " first"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("t.htmlx"), std::string::npos) << r.Err;
}

// --pages exports a range as print prints it; the titles give the report's page numbers, as the
// page-number cells do, while the files are named from the first on.
TEST_F(HtmlCommand, PagesExportsARangeWithTheReportsPageNumbers) {
    const TCliRun r = Run({"html", Form("vendas.lfm"), "--out", Out("r/v.htm"), "--pages", "2-3"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("wrote 2 pages of RelVendas in 2 files"), std::string::npos) << r.Err;
    EXPECT_NE(Slurp(Out("r/v.htm")).find("<title>Vendas por cliente Pag.:2</title>"), std::string::npos);
    EXPECT_NE(Slurp(Out("r/v2.htm")).find("<title>Vendas por cliente Pag.:3</title>"), std::string::npos);
    EXPECT_FALSE(fs::exists(Out("r/v3.htm")));

    const TCliRun past = Run({"html", Form("vendas.lfm"), "--out", Out("p/v.htm"), "--pages", "90-91"});
    EXPECT_EQ(past.Status, 1);
    EXPECT_NE(past.Err.find("--pages 90-91"), std::string::npos) << past.Err;
    EXPECT_FALSE(fs::exists(Out("p/v.htm"))) << "nothing is written for a range the report does not have";
    EXPECT_EQ(Run({"html", Form("vendas.lfm"), "--out", Out("p/v.htm"), "--pages", "a-b"}).Status, 2);
}

// A report without records leaves one empty page at the named path, and says so.
TEST_F(HtmlCommand, AReportWithNoPageLeavesAnEmptyPageAndSaysSo) {
    std::string text = Slurp(Form("vendas.lfm"));
    const std::string order = "' ORDER BY c.nome, p.id'";
    const auto at = text.find(order);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, order.size(), "' WHERE 1 = 0 ORDER BY c.nome, p.id'");
    std::ofstream(Form("vazio.lfm"), std::ios::binary) << text;
    const TCliRun r = Run({"html", Form("vazio.lfm"), "--out", Out("e/v.htm")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("wrote an empty page to " + Out("e/v.htm") + ": RelVendas has no page to export"),
              std::string::npos)
        << r.Err;
    const std::string page = Slurp(Out("e/v.htm"));
    EXPECT_NE(page.find("<title>Vendas por cliente</title>"), std::string::npos);
    const std::string closing = "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n<p>&nbsp;</p>\r\n</body>\r\n</html>\r\n";
    ASSERT_GE(page.size(), closing.size());
    EXPECT_EQ(page.substr(page.size() - closing.size()), closing) << "no line, no bar: an empty page";
}

TEST_F(HtmlCommand, SinglePageWithoutLinks) {
    if (!HavePython()) GTEST_SKIP() << "python3 is not installed; the pages cannot be parsed";
    const TCliRun r = Run({"html", Form("vendas.lfm"), "--out", Out("um/vendas.htm"), "--single-page", "--no-links"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The same report gives a vendas2.htm by default, so its absence shows that --single-page took
    // effect.
    EXPECT_FALSE(fs::exists(Out("um/vendas2.htm")));
    const std::string page = Slurp(Out("um/vendas.htm"));
    EXPECT_EQ(page.find("<a href"), std::string::npos);
    // Each closing tag is 7 characters plus CR LF, so the two lines are the last 2 × 9 = 18 bytes.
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

    // A system colour is written as the light desktop theme shows it, not from its low bytes.
    const auto at = text.find("clSilver");
    text.replace(at, 8, "clBtnFace");
    std::ofstream(Form("html.lfm"), std::ios::binary) << text;
    ASSERT_EQ(Run({"html", Form("html.lfm"), "--exporter", "Html1", "--out", Out("b/v.htm")}).Status, 0);
    EXPECT_NE(Slurp(Out("b/v.htm")).find("<body bgcolor=\"#F0F0F0\">"), std::string::npos);
    EXPECT_EQ(page.find("<a href"), std::string::npos) << "the stored exporter links no pages";
}

TEST_F(HtmlCommand, UsageErrors) {
    // A missing option is a usage error, status 2; an exporter name the form does not hold is
    // found only after reading it and gives 1.
    EXPECT_EQ(Run({"html", Form("vendas.lfm")}).Status, 2) << "--out is needed";
    const TCliRun r = Run({"html", Form("vendas.lfm"), "--exporter", "Nada", "--out", Out("x.htm")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("no TLNHtmExport called 'Nada'"), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace linhagrafo::testing
