// Every page of an export read back by a real HTML parser: links resolve, tables close.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "html/html_fixture.h"

namespace linhagrafo::testing {
namespace {

const std::string Checker = std::string(LG_GOLDEN_DIR) + "/../html/check_html.py";

bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// Runs the checker over Folder; its exit status (0 when every page is sound).
int Check(const std::string& Folder, int MinPages) {
    const std::string cmd = "python3 '" + Checker + "' '" + Folder + "' " + std::to_string(MinPages);
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

class Structure : public HtmlFixture {
protected:
    void SetUp() override {
        HtmlFixture::SetUp();
        if (!HavePython()) GTEST_SKIP() << "python3 is not installed; the pages cannot be parsed";
    }
    // A sales report as applications lay it out: title, page header and footer on every page,
    // detail lines with a page break falling inside a line, a summary, memo-free cells of every
    // alignment and mapped and unmapped fonts.
    void SalesReport(int Records) {
        report->SetPageLines(8);
        AddTextBand(btTitle, {"Relat\xF3rio de vendas <2024>"});
        auto* header = AddTextBand(btPageHeader, {"C\xF3" "digo  Valor"});
        header->SetEachPage(true);
        TMemDataSet* data = Rows(Records);
        report->SetDataSet(data);
        auto* detail = AddDetailField(data, "N", 6);
        auto* line = AddLine(detail, {"R$", "&", "fim"});
        line->TextCells()->GetItem(0)->SetAlignment(taRightJustify);
        line->TextCells()->GetItem(1)->Font()->SetFontStyle(pfsBold);
        line->TextCells()->GetItem(2)->SetAlignment(taCenter);
        auto* footer = AddTextBand(btPageFooter, {"P\xE1g. "}, /*PageNumber=*/true);
        footer->SetEachPage(true);
        AddTextBand(btSumary, {"Total"});
        TFontListItem* entry = exporter->FontList()->Add();
        entry->SetHtmFontName("Courier New");
        entry->SetHtmFontSizeAuto(true);
    }
};

TEST_F(Structure, MultiPageExportParses) {
    SalesReport(20);
    exporter->Execute();
    ASSERT_GE(exporter->PageCount(), 4) << "a bar of four links needs a middle page";
    EXPECT_EQ(Check(htmlDir, exporter->PageCount()), 0);
}

TEST_F(Structure, SingleFileAndUnlinkedExportsParse) {
    SalesReport(20);
    exporter->SetMultiplePages(false);
    exporter->Execute();
    EXPECT_EQ(Check(htmlDir, 1), 0);

    std::filesystem::remove_all(htmlDir);
    std::filesystem::create_directories(htmlDir);
    exporter->SetMultiplePages(true);
    exporter->SetLinkPages(false);
    exporter->Execute();
    EXPECT_EQ(Check(htmlDir, 3), 0);
}

// The checker is no formality: a page with an open table and a dangling link fails it.
TEST_F(Structure, CheckerRejectsBrokenPages) {
    SalesReport(20);
    exporter->Execute();
    std::filesystem::remove(htmlDir + "/vendas3.htm");
    EXPECT_EQ(Check(htmlDir, 1), 1) << "links to the removed page";

    const std::string head = "<!DOCTYPE html>\r\n<html><head><meta http-equiv=\"Content-Type\" "
                             "content=\"text/html; charset=windows-1252\"><title>t</title></head><body>";
    struct Case {
        const char* Why;
        std::string Page;
    } cases[] = {
        {"the page as written, to show the cases below fail for their fault alone",
         head + "<table><tr><td>x &lt;b&gt;</td></tr></table></body></html>\r\n"},
        {"a table left open", head + "<table><tr><td>x</td></tr>\r\n</body></html>\r\n"},
        {"no doctype: quirks mode",
         head.substr(std::string("<!DOCTYPE html>\r\n").size()) + "<p>x</p></body></html>\r\n"},
        {"a character reference without its semicolon", head + "<p>&ltb&gt</p></body></html>\r\n"},
        {"a charset other than the bytes'",
         "<!DOCTYPE html>\r\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
         "<title>t</title></head><body><p>x</p></body></html>\r\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = dir + "/page" + std::to_string(n);
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/a.htm", std::ios::binary) << c.Page;
        EXPECT_EQ(Check(folder, 1), n == 0 ? 0 : 1) << c.Why;
        ++n;
    }
}

}  // namespace
}  // namespace linhagrafo::testing
