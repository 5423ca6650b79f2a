#include "linhagrafo/html/htm_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "html/html_fixture.h"
#include "linhagrafo/printer/channel.h"
#include "linhagrafo/printer/transports.h"

namespace linhagrafo::testing {
namespace {

using Export = HtmlFixture;


// A bar is a table of one row: BarOpen, two left cells, two right-aligned cells, BarClose. The
// four cells take 25 % each, and a link that is not offered leaves an empty cell of the same
// width, so the others keep their places.
const std::string BarOpen =
    "<p>&nbsp;</p>\r\n<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\">\r\n<tr>\r\n";
const std::string BarClose = "</tr>\r\n</table>\r\n";
const std::string EmptyLeft = "<td valign=\"top\" width=\"25%\">&nbsp;</td>\r\n";
const std::string EmptyRight = "<td align=\"right\" valign=\"top\" width=\"25%\">&nbsp;</td>\r\n";
// Target and Text go in unchanged, so a caller must pass them already escaped. The font tag is the
// default one, which fits as long as the font map has no entry for the link font.
std::string LeftLink(const std::string& Target, const std::string& Text) {
    return "<td valign=\"top\" width=\"25%\">\r\n<a href=\"" + Target + "\"><font size=\"3\" face=\"verdana\">" + Text +
           "</font></a>\r\n</td>\r\n";
}
std::string RightLink(const std::string& Target, const std::string& Text) {
    return "<td align=\"right\" valign=\"top\" width=\"25%\">\r\n<a href=\"" + Target +
           "\"><font size=\"3\" face=\"verdana\">" + Text + "</font></a>\r\n</td>\r\n";
}
// The texts are single Latin-1 bytes, as the pages are declared iso-8859-1. A hex escape in C++
// swallows every hex digit after it; these work because g, x and l are not hex digits, while a
// letter from a to f would need a split literal.
const std::string First = "P\xE1gina Inicial";
const std::string Prior = "P\xE1gina Anterior";
const std::string Next = "Pr\xF3xima P\xE1gina";
const std::string Last = "\xDAltima P\xE1gina";

// Eight lines at three a page give pages of 3, 3 and 2 lines, the smallest layout with a first, a
// middle and a last page that have different bars.
TEST_F(Export, ThreePagesWithBars) {
    EightRowsOnThreeLinePages();
    exporter->Execute();

    EXPECT_FALSE(exporter->Active());
    EXPECT_EQ(exporter->PageCount(), 3);
    EXPECT_EQ(exporter->GetHtmSeqFileName(1), htmlDir + "/vendas.htm");
    EXPECT_EQ(exporter->GetHtmSeqFileName(2), htmlDir + "/vendas2.htm");
    EXPECT_EQ(exporter->GetHtmSeqFileName(3), htmlDir + "/vendas3.htm");
    EXPECT_FALSE(Exists("vendas4.htm"));

    // The first page has nothing before it, so both left cells are empty. Its title is the bare
    // report title; the page number is added from the second page on.
    const std::string page1 = Head("Vendas") + Row("1", 10) + Row("2", 10) + Row("3", 10) + BarOpen + EmptyLeft +
                              EmptyLeft + RightLink("vendas2.htm", Next) + RightLink("vendas3.htm", Last) + BarClose +
                              Closing;
    // A middle page links to the first, the prior, the next and the last page.
    const std::string page2 = Head("Vendas Pag.:2") + Row("4", 10) + Row("5", 10) + Row("6", 10) + BarOpen +
                              LeftLink("vendas.htm", First) + LeftLink("vendas.htm", Prior) +
                              RightLink("vendas3.htm", Next) + RightLink("vendas3.htm", Last) + BarClose + Closing;
    // On the last page the right cells are empty, and the prior link leads to vendas2.htm, where
    // on page 2 both left links led to vendas.htm.
    const std::string page3 = Head("Vendas Pag.:3") + Row("7", 10) + Row("8", 10) + BarOpen +
                              LeftLink("vendas.htm", First) + LeftLink("vendas2.htm", Prior) + EmptyRight + EmptyRight +
                              BarClose + Closing;
    EXPECT_EQ(Bytes(Page("vendas.htm")), Bytes(page1));
    EXPECT_EQ(Bytes(Page("vendas2.htm")), Bytes(page2));
    EXPECT_EQ(Bytes(Page("vendas3.htm")), Bytes(page3));
}

// With two pages the neighbour is also the first or the last page, so one link is enough. It takes
// the outer cell: the fourth on page 1, the first on page 2.
TEST_F(Export, TwoPagesLinkOnlyToEachOther) {
    report->SetPageLines(3);
    Numbers(4);
    exporter->Execute();
    ASSERT_EQ(exporter->PageCount(), 2);
    EXPECT_EQ(Bytes(Page("vendas.htm")), Bytes(Head("Vendas") + Row("1", 10) + Row("2", 10) + Row("3", 10) + BarOpen +
                                               EmptyLeft + EmptyLeft + EmptyRight + RightLink("vendas2.htm", Next) +
                                               BarClose + Closing));
    // The last of two pages links back with the prior-page text.
    EXPECT_EQ(Bytes(Page("vendas2.htm")), Bytes(Head("Vendas Pag.:2") + Row("4", 10) + BarOpen +
                                                LeftLink("vendas.htm", Prior) + EmptyLeft + EmptyRight + EmptyRight +
                                                BarClose + Closing));
}

// A single page has nothing to link to, yet the navigation step still visits it, because the
// closing lines are written there while page links are on.
TEST_F(Export, OnePageGetsNoBarButTheClosingLines) {
    Numbers(2);
    exporter->Execute();
    EXPECT_EQ(exporter->PageCount(), 1);
    EXPECT_EQ(Bytes(Page("vendas.htm")), Bytes(Head("Vendas") + Row("1", 10) + Row("2", 10) + Closing));
    EXPECT_FALSE(Exists("vendas2.htm"));
}

TEST_F(Export, WithoutLinksEveryPageClosesItself) {
    EightRowsOnThreeLinePages();
    exporter->SetLinkPages(false);
    exporter->Execute();
    // The ending is spelled out here because Closing starts with an empty paragraph that belongs
    // to the navigation step; a page that closes itself does not have it.
    EXPECT_EQ(Bytes(Page("vendas2.htm")),
              Bytes(Head("Vendas Pag.:2") + Row("4", 10) + Row("5", 10) + Row("6", 10) + "</body>\r\n</html>\r\n"));
    EXPECT_EQ(Bytes(Page("vendas3.htm")), Bytes(Head("Vendas Pag.:3") + Row("7", 10) + Row("8", 10) + "</body>\r\n</html>\r\n"));
}

// In this mode the eight rows must follow each other in one file although the report breaks after
// three lines. The exporter changes the report's page length for the run and puts it back
// afterwards.
TEST_F(Export, SingleFileKeepsTheReportsPageLines) {
    EightRowsOnThreeLinePages();
    exporter->SetMultiplePages(false);
    exporter->Execute();
    EXPECT_EQ(report->PageLines(), 3) << "the page length is the report's again";
    EXPECT_EQ(exporter->PageCount(), 1);
    EXPECT_FALSE(Exists("vendas2.htm"));
    std::string rows;
    for (int i = 1; i <= 8; ++i) rows += Row(std::to_string(i), 10);
    // The one page ends with the page separator, then the navigation step's closing lines.
    EXPECT_EQ(Bytes(Page("vendas.htm")), Bytes(Head("Vendas") + rows + "<p>&nbsp;</p>\r\n<p>&nbsp;</p>\r\n" + Closing));

    // The same exporter runs again over its own file. The two separator paragraphs stay, as they
    // come from the report run; the third one goes with the navigation step.
    exporter->SetLinkPages(false);
    exporter->Execute();
    EXPECT_EQ(Bytes(Page("vendas.htm")),
              Bytes(Head("Vendas") + rows + "<p>&nbsp;</p>\r\n<p>&nbsp;</p>\r\n</body>\r\n</html>\r\n"));
    EXPECT_EQ(report->PageLines(), 3);
}

TEST_F(Export, BodyTagAttributes) {
    struct Case {
        const char* name;
        int top, left;
        TColor text, back;
        const char* body;
    };
    // A margin of -1 leaves the attribute out, while 0 is a real margin and is written. TColor
    // keeps red in its lowest byte, so 0x332211 has red 11, green 22 and blue 33 and becomes
    // #112233.
    const std::vector<Case> cases = {
        {"defaults write only the background", -1, -1, clBlack, clWhite, "<body bgcolor=\"#FFFFFF\">"},
        {"a margin of 0 is written", 0, -1, clBlack, clWhite, "<body bgcolor=\"#FFFFFF\" topmargin=\"0\">"},
        {"both margins, in that order", 4, 0, clBlack, clWhite,
         "<body bgcolor=\"#FFFFFF\" topmargin=\"4\" leftmargin=\"0\">"},
        {"a text colour other than black, red first", -1, -1, clRed, clWhite,
         "<body bgcolor=\"#FFFFFF\" text=\"#FF0000\">"},
        {"background in red, green, blue order", -1, 7, clBlack, TColor(0x332211),
         "<body bgcolor=\"#112233\" leftmargin=\"7\">"},
    };
    for (const auto& c : cases) {
        // Each case starts from new objects, so a margin or colour of the case before cannot show
        // up. The records must be set after this call, since the new report has none.
        NewExporter();
        Numbers(1);
        exporter->SetTopMargin(c.top);
        exporter->SetLeftMargin(c.left);
        exporter->SetTextColor(c.text);
        exporter->SetBackGndColor(c.back);
        exporter->Execute();
        EXPECT_EQ(Bytes(Page("vendas.htm")), Bytes(Head("Vendas", c.body) + Row("1", 10) + Closing)) << c.name;
    }
}

// The pages declare the charset their bytes are in (Windows-1252: in ISO-8859-1 the bytes of
// "€", "–" or "œ" are control characters); a charset the user sets is named as set.
TEST_F(Export, CharSetNamedInTheHeader) {
    EXPECT_EQ(exporter->CharSet(), "windows-1252");
    exporter->SetHtmCharSet("iso-8859-15");
    Numbers(1);
    exporter->Execute();
    EXPECT_NE(Page("vendas.htm").find("content=\"text/html; charset=iso-8859-15\">\r\n"), std::string::npos);
    exporter->SetHtmCharSet("");
    EXPECT_EQ(exporter->CharSet(), "windows-1252");
}

TEST_F(Export, LongExtensionIsCutInEveryName) {
    report->SetPageLines(3);
    Numbers(4);
    // The extension is cut to five characters with its dot, so .htmlxy becomes .html. The cut
    // applies to the name returned, to the file created and to the link target alike.
    exporter->SetHtmFileName(htmlDir + "/rel.htmlxy");  // ".htmlxy": 7 characters
    EXPECT_EQ(exporter->GetHtmSeqFileName(1), htmlDir + "/rel.html");
    exporter->Execute();
    EXPECT_TRUE(Exists("rel.html")) << "the first name is cut too";
    EXPECT_TRUE(Exists("rel2.html"));
    EXPECT_FALSE(Exists("rel.htmlxy"));
    EXPECT_NE(Page("rel.html").find("<a href=\"rel2.html\">"), std::string::npos);

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/x/a.htmlx", "/x/a2.html"},  // six characters cut to five
        {"/x/a.html", "/x/a2.html"},   // five kept
        {"/x/a.b/rel", "/x/a.b/rel2"},  // a dot in a folder is no extension
        {"rel", "rel2"},
    };
    // No export runs here: the names are worked out from the text alone, so the folders need not
    // exist. In the first pass the count has the two pages of the run above to clear.
    for (const auto& [name, second] : cases) {
        exporter->SetHtmFileName(name);
        EXPECT_EQ(exporter->GetHtmSeqFileName(2), second) << name;
        EXPECT_EQ(exporter->PageCount(), 0) << "a new name starts the count again";
    }
}

TEST_F(Export, MappedFontsStylesAndEscapingInCells) {
    TFontListItem* bold = exporter->FontList()->Add();
    bold->SetHtmFontName("Arial");
    bold->SetHtmFontSize(2);
    auto* band = AddTextBand(btTitle, {});
    auto* line = AddLine(band, {"<b>", "a>b"});
    TTextCell* mapped = line->TextCells()->GetItem(0);
    mapped->Font()->SetFontStyle(pfsBold);
    mapped->SetHTMFontColor(clRed);
    mapped->SetAlignment(taRightJustify);
    TTextCell* unmapped = line->TextCells()->GetItem(1);
    unmapped->Font()->SetFontSize(fsz12Cpp);  // no entry for 12 cpp
    unmapped->SetAlignment(taCenter);
    line->SetHTMRowColor(clYellow);
    exporter->Execute();
    // Widths: 3 columns at 10 cpp are 3.75 % (3); at 12 cpp 80 % of that (3).
    const std::string expected =
        "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\" bgcolor=\"#FFFF00\">\r\n<tr>\r\n"
        "<td align=\"right\" valign=\"Top\" width=\"3%\">\r\n"
        "<font color=\"#FF0000\" size=\"2\" face=\"Arial\"><strong>\r\n&lt;b&gt;</strong></font>\r\n\r\n</td>\r\n"
        "<td align=\"center\" valign=\"Top\" width=\"3%\">\r\n"
        "<font size=\"3\" face=\"verdana\">a&gt;b</font>\r\n</td>\r\n"
        "</tr>\r\n</table>\r\n";
    EXPECT_EQ(Bytes(Page("vendas.htm")), Bytes(Head("Vendas") + expected + Closing));
}

TEST_F(Export, LinkTextsEscapedAndWrappedByTheLinkFontsEntry) {
    report->SetPageLines(3);
    // Four lines at three a page give a second page whose single link is the prior one, so the
    // text replaced below is the one that page shows.
    Numbers(4);
    exporter->LinkOptions()->SetPriorPageText("<< Voltar");
    // The link font gets the same type as the map entry added next. Without that match the link
    // would be written in the default markup, which names no colour.
    exporter->LinkOptions()->LinkFont()->SetFontType(pftRoman);
    TFontListItem* roman = exporter->FontList()->Add();
    roman->PrnFont()->SetFontType(pftRoman);
    roman->SetHtmFontName("Times");
    exporter->Execute();
    // The entry for the link font applies, so the link is blue.
    EXPECT_NE(Page("vendas2.htm").find("<a href=\"vendas.htm\"><font color=\"#0000FF\" size=\"3\" face=\"Times\">\r\n"
                                       "&lt;&lt; Voltar</font>\r\n</a>\r\n"),
              std::string::npos)
        << Bytes(Page("vendas2.htm"));
}

TEST_F(Export, SeparatorLinesAndReplicatedCharacters) {
    auto* band = AddTextBand(btTitle, {});
    auto* line = AddLine(band, {"x"});
    TTextCell* cell = line->TextCells()->GetItem(0);
    // The character fills the width of the cell and takes the place of its text: '=' over a width
    // of 4 gives ====, and the x is not printed.
    cell->SetReplicateChar('=');
    cell->SetWidth(4);
    exporter->Execute();
    EXPECT_NE(Page("vendas.htm").find(">====</font>"), std::string::npos);
    // With replication disabled the cell counts as empty; its text x does not come back.
    exporter->SetDisableReplicateChars(true);
    exporter->Execute();
    EXPECT_NE(Page("vendas.htm").find(">&nbsp;</font>"), std::string::npos) << "the entity of an empty cell is kept";
}

TEST_F(Export, PageFooterParagraphAndLines) {
    report->SetPageLines(4);
    Numbers(3);
    AddTextBand(btPageFooter, {"Rodape"});
    exporter->SetLinkPages(false);
    exporter->Execute();
    // The three records fill the page: no second page of a footer alone follows.
    ASSERT_EQ(exporter->PageCount(), 1);
    // 3 body lines, then the footer's paragraph and line.
    EXPECT_EQ(Bytes(Page("vendas.htm")), Bytes(Head("Vendas") + Row("1", 10) + Row("2", 10) + Row("3", 10) +
                                               "<p>&nbsp;</p>\r\n" + Row("Rodape", 7) + "</body>\r\n</html>\r\n"));
}

TEST_F(Export, SettersDuringTheExport) {
    Numbers(1);
    bool checked = false;
    report->OnStartPage = [&](TPersistent*) {
        checked = true;
        EXPECT_TRUE(exporter->Active());
        try {
            exporter->SetHtmFileName("outro.htm");
            ADD_FAILURE() << "the name changed during the export";
        } catch (const EHtmExport& e) {
            EXPECT_STREQ(e.what(), "LNHtmExport Erro: O nome do arquivo não pode ser alterado durante o processo !");
        }
        try {
            exporter->SetMultiplePages(false);
            ADD_FAILURE() << "the mode changed during the export";
        } catch (const EHtmExport& e) {
            EXPECT_STREQ(e.what(), "LNHtmExport Erro: O modo de geração não pode ser alterado durante o processo !");
        }
        EXPECT_THROW(exporter->SetLinkPages(false), EHtmExport);
        exporter->SetBackGndColor(clRed);
        exporter->SetTopMargin(3);
        exporter->SetHtmCharSet("utf-8");
        TLinhagrafo other(nullptr);
        exporter->SetReport(&other);
        TLNHTMLink link;
        link.SetNextPageText("Adiante");
        exporter->SetLinkOptions(&link);
        // A second Execute returns at once: no nested run, no error.
        exporter->Execute();
        EXPECT_EQ(exporter->PageCount(), 0) << "the first page file is not started yet";
    };
    exporter->Execute();
    EXPECT_TRUE(checked);
    EXPECT_EQ(exporter->HtmFileName(), htmlDir + "/vendas.htm");
    EXPECT_TRUE(exporter->MultiplePages());
    EXPECT_TRUE(exporter->LinkPages());
    EXPECT_EQ(exporter->BackGroundColor(), clWhite);
    EXPECT_EQ(exporter->TopMargin(), -1);
    EXPECT_EQ(exporter->CharSet(), "windows-1252");
    EXPECT_EQ(exporter->Report(), report);
    EXPECT_EQ(exporter->LinkOptions()->NextPageText(), Next);
    EXPECT_EQ(exporter->PageCount(), 1);
    EXPECT_EQ(Bytes(Page("vendas.htm")), Bytes(Head("Vendas") + Row("1", 10) + Closing));
}

// Two preconditions fail at different depths: a missing report is refused by the exporter with its
// own error, while the missing file name surfaces as an output error from the report's printing.
TEST_F(Export, WithoutReportOrFileName) {
    exporter->SetReport(nullptr);
    try {
        exporter->Execute();
        ADD_FAILURE() << "no error without a report";
    } catch (const EHtmExport& e) {
        EXPECT_STREQ(e.what(), "LNHtmExport Erro: Não foi especificado o relatório !");
    }
    // The exporter must be idle again after the error; while it is active, the SetReport call
    // below would be ignored and the second half would test nothing new.
    EXPECT_FALSE(exporter->Active());

    exporter->SetReport(report);
    exporter->SetHtmFileName("");
    Numbers(1);
    try {
        exporter->Execute();
        ADD_FAILURE() << "no error for an empty file name";
    } catch (const EOutputError& e) {
        EXPECT_STREQ(e.what(), "Linhagrafo Erro: Nenhuma impressora selecionada !");
    }
    EXPECT_FALSE(exporter->Active());
    // The failure came up while the report was being started, so the report too must be back in
    // its resting state, or it could not be run again.
    EXPECT_EQ(report->State(), stNone);
}

// The run fails on page 2: the error reaches the caller, the exporter is idle, the report's page
// length is back, no bar is appended, and the next export works.
TEST_F(Export, ErrorDuringTheRunLeavesTheExporterUsable) {
    EightRowsOnThreeLinePages();
    // Single-file mode is what changes the report's page length, so it gives the check for the
    // restored value of 3 something to prove.
    exporter->SetMultiplePages(false);
    // The handler holds this flag by reference, so clearing it later disarms the same handler for
    // the second run.
    bool fail = true;
    report->OnEndPage = [&](TPersistent*) {
        if (fail) throw std::runtime_error("falha do manipulador");
    };
    EXPECT_THROW(exporter->Execute(), std::runtime_error);
    EXPECT_FALSE(exporter->Active());
    EXPECT_EQ(report->State(), stNone);
    EXPECT_EQ(report->PageLines(), 3);
    const std::string partial = Page("vendas.htm");
    // The closing lines belong to the navigation step, which is not reached when the report run
    // throws.
    EXPECT_EQ(partial.find("</html>"), std::string::npos) << "no closing lines after an error";

    fail = false;
    exporter->Execute();
    EXPECT_EQ(report->PageLines(), 3);
    const std::string whole = Page("vendas.htm");
    // The size is checked first because the subtraction below is unsigned: for a shorter text it
    // would wrap to a huge position and substr would throw.
    ASSERT_GE(whole.size(), std::string(Closing).size());
    EXPECT_EQ(whole.substr(whole.size() - std::string(Closing).size()), Closing);
}

// An export that fails on a later page leaves the earlier export's pages as they were, and none
// of its own.
TEST_F(Export, ErrorOnALaterPageLeavesTheEarlierExport) {
    EightRowsOnThreeLinePages();
    std::ofstream(htmlDir + "/vendas.htm") << "earlier first page";
    int starts = 0;
    report->OnStartPage = [&](TPersistent*) {
        if (++starts == 2) throw std::runtime_error("falha");
    };
    EXPECT_THROW(exporter->Execute(), std::runtime_error);
    EXPECT_FALSE(exporter->Active());
    EXPECT_EQ(Page("vendas.htm"), "earlier first page");
    EXPECT_FALSE(Exists("vendas2.htm"));
    std::filesystem::remove(htmlDir + "/vendas.htm");
    starts = 0;
    EXPECT_THROW(exporter->Execute(), std::runtime_error);
    EXPECT_FALSE(Exists("vendas.htm"));
    for (const auto& e : std::filesystem::directory_iterator(htmlDir)) ADD_FAILURE() << "left behind: " << e.path();
}

TEST_F(Export, CancelSuppressesTheBars) {
    EightRowsOnThreeLinePages();
    report->OnEndPage = [&](TPersistent*) {
        // Cancel comes while a page is still to be written. Bars are added after the whole run, so
        // the pages finished before this moment get none either.
        if (report->PageNumber() == 2) exporter->Cancel();
    };
    exporter->Execute();
    // The export is not stopped by the report's Cancel: all pages are written, without bars.
    EXPECT_EQ(exporter->PageCount(), 3);
    // With links on, the closing lines are part of the suppressed step, so the page ends right
    // after its last row.
    EXPECT_EQ(Bytes(Page("vendas3.htm")), Bytes(Head("Vendas Pag.:3") + Row("7", 10) + Row("8", 10)));
    // A new export is not cancelled.
    report->OnEndPage = nullptr;
    exporter->Execute();
    EXPECT_NE(Page("vendas3.htm").find("</html>"), std::string::npos);
}

TEST_F(Export, PageRangeNumbersTheFilesFromOne) {
    EightRowsOnThreeLinePages();
    report->SetPageRange(2, 3);
    exporter->Execute();
    EXPECT_EQ(exporter->PageCount(), 2);
    // The files are named by their count, the lines they hold are those of report pages 2 and 3,
    // and their titles name those pages, as a page-number cell on them would.
    EXPECT_EQ(Bytes(Page("vendas.htm")), Bytes(Head("Vendas Pag.:2") + Row("4", 10) + Row("5", 10) + Row("6", 10) + BarOpen +
                                               EmptyLeft + EmptyLeft + EmptyRight + RightLink("vendas2.htm", Next) +
                                               BarClose + Closing));
    EXPECT_EQ(Page("vendas2.htm").find(Head("Vendas Pag.:3")), 0u) << Bytes(Page("vendas2.htm"));
    EXPECT_FALSE(Exists("vendas3.htm"));
}

TEST_F(Export, AFileThatCannotBeCreatedFailsTheNavigationStep) {
    EightRowsOnThreeLinePages();
    // The folder nada does not exist. The report run itself goes through without an error; the
    // navigation step, which has to open each page again, is the one that fails.
    exporter->SetHtmFileName(htmlDir + "/nada/vendas.htm");
    try {
        exporter->Execute();
        ADD_FAILURE() << "no error for missing page files";
    } catch (const EHtmExport& e) {
        // The system's reason follows the name, so the person knows what to mend.
        EXPECT_EQ(std::string(e.what()), "Erro gravando arquivo " + htmlDir + "/nada/vendas.htm: No such file or directory");
    }
    EXPECT_FALSE(exporter->Active());
    // Without bars there is nothing to fail on.
    exporter->SetLinkPages(false);
    EXPECT_NO_THROW(exporter->Execute());
}

TEST_F(Export, ExistingFilesAreReplaced) {
    // A longer file of an earlier export: nothing of it stays. (A link in the way is refused,
    // not followed: APageNameThatIsNoRegularFileIsRefusedAndLeftAsItIs.)
    std::ofstream(htmlDir + "/vendas.htm") << std::string(10000, 'x');
    // One short page is far below 10000 bytes, so any remainder of the old file would show up
    // after the closing lines.
    Numbers(1);
    exporter->Execute();
    EXPECT_EQ(Bytes(Page("vendas.htm")), Bytes(Head("Vendas") + Row("1", 10) + Closing));
}

// A name that the output channel would take for a printer queue or port is no file: no page is
// sent there, and the navigation step reports it as a file it cannot write.
TEST_F(Export, PrinterNamesAreNotPageFiles) {
    Numbers(1);
    // The four backslashes in the source are two in the name, the form in which a shared printer
    // queue is addressed.
    exporter->SetHtmFileName("\\\\127.0.0.1\\fila.htm");
    try {
        exporter->Execute();
        ADD_FAILURE() << "no error for a printer queue name";
    } catch (const EHtmExport& e) {
        EXPECT_STREQ(e.what(), "Erro gravando arquivo \\\\127.0.0.1\\fila.htm: a printer or port name, not a file");
    }
    EXPECT_FALSE(report->GetComDevice()->Active());
    // A channel that is not active could still have been pointed at the queue, so its device name
    // is checked as well.
    EXPECT_EQ(report->GetComDevice()->Device().find("\\\\"), std::string::npos);
}

TEST_F(Export, LinksUseTheBareNameOfARelativeFolder) {
    report->SetPageLines(3);
    Numbers(4);
    // The working directory belongs to the whole process. It is put back on the normal path and
    // before the exception goes on, as later tests in this process would otherwise run from the
    // temporary folder.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // The name holds two characters that a URL must escape: the blank becomes %20 and # becomes
    // %23. In the link to page 2, the 12 after %23 is the 1 of the name followed by the page
    // number 2.
    exporter->SetHtmFileName("html/a b#1.htm");
    try {
        exporter->Execute();
    } catch (...) {
        std::filesystem::current_path(cwd);
        throw;
    }
    std::filesystem::current_path(cwd);
    // The pages lie in one folder, so the link names the file alone, written as a URL.
    EXPECT_NE(Page("a b#1.htm").find("<a href=\"a%20b%2312.htm\">"), std::string::npos)
        << Bytes(Page("a b#1.htm"));
}

// The name's bytes are the file system's (UTF-8), the page is read in its own 8-bit charset: a
// link holding "ó" as two raw bytes reads as "Ã³" there and resolves to no file.
TEST_F(Export, LinksPercentEncodeEveryByteOutsideAscii) {
    report->SetPageLines(3);
    Numbers(4);
    exporter->SetHtmFileName(htmlDir + "/relat\xC3\xB3rio&1.htm");
    exporter->Execute();
    ASSERT_TRUE(Exists("relat\xC3\xB3rio&12.htm"));
    EXPECT_NE(Page("relat\xC3\xB3rio&1.htm").find("<a href=\"relat%C3%B3rio&amp;12.htm\">"), std::string::npos)
        << Bytes(Page("relat\xC3\xB3rio&1.htm"));
    EXPECT_NE(Page("relat\xC3\xB3rio&12.htm").find("<a href=\"relat%C3%B3rio&amp;1.htm\">"), std::string::npos);
}

// Texts from the data, the labels and the title show as written and never become markup.
TEST_F(Export, TitleAndCellTextsAreEscapedCompletely) {
    report->SetTitle("P&D <Vendas>");
    auto* band = AddTextBand(btTitle, {});
    AddLine(band, {"&amp; <b>x</b> \"q\""});
    exporter->Execute();
    const std::string page = Page("vendas.htm");
    EXPECT_NE(page.find("<title>P&amp;D &lt;Vendas&gt;</title>"), std::string::npos) << Bytes(page);
    EXPECT_NE(page.find(">&amp;amp; &lt;b&gt;x&lt;/b&gt; &quot;q&quot;</font>"), std::string::npos) << Bytes(page);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

// A report that prints no page still leaves its first file at the named path, so the path never
// holds the file of an earlier export: one empty page closed as a one-page export is.
TEST_F(Export, AReportWithNoPageLeavesOneEmptyPage) {
    std::ofstream(htmlDir + "/vendas.htm") << "an earlier export";
    Numbers(0);
    exporter->Execute();
    EXPECT_EQ(exporter->PageCount(), 1);
    EXPECT_EQ(Bytes(Page("vendas.htm")), Bytes(Head("Vendas") + Closing));
    EXPECT_FALSE(Exists("vendas2.htm"));
}

TEST_F(Export, RemovingTheReportClearsTheReference) {
    // Deleting the report must reach the exporter without help from the test; otherwise it would
    // keep a dangling pointer, and Execute would use it instead of raising its error.
    delete report;
    report = nullptr;
    EXPECT_EQ(exporter->Report(), nullptr);
    EXPECT_THROW(exporter->Execute(), EHtmExport);
}

TEST_F(Export, APageNameThatIsNoRegularFileIsRefusedAndLeftAsItIs) {
    // A FIFO, a link (to a file that must keep its bytes) and a folder where the first page goes:
    // each is refused with its name, and stands as it stood.
    const std::string target = dir + "/precious.txt";
    std::ofstream(target) << "keep me";
    const std::string page = htmlDir + "/vendas.htm";
    // Make puts the obstacle in place and StillThere checks it afterwards. The checks use lstat,
    // which looks at the name itself, where stat would follow the link. Opening a FIFO for writing
    // normally waits for a reader, so an exporter that opens before it looks could make this test
    // hang.
    struct TCase {
        const char* Kind;
        std::function<void()> Make;
        std::function<bool()> StillThere;
    } cases[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(page.c_str(), 0600), 0); },
         [&] { struct stat st {}; return ::lstat(page.c_str(), &st) == 0 && S_ISFIFO(st.st_mode); }},
        {"symlink", [&] { ASSERT_EQ(::symlink(target.c_str(), page.c_str()), 0); },
         [&] { struct stat st {}; return ::lstat(page.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ReadFile(target) == "keep me"; }},
        {"folder", [&] { std::filesystem::create_directory(page); },
         [&] { return std::filesystem::is_directory(page); }},
    };
    for (const auto& c : cases) {
        NewExporter();
        Numbers(2);
        // A failed ASSERT inside Make leaves the lambda and not the test, so the export below
        // would still run for that case.
        c.Make();
        try {
            exporter->Execute();
            ADD_FAILURE() << c.Kind << ": exported";
        } catch (const EHtmExport& e) {
            // The text is searched for and not compared whole, since what matters is that the
            // message names the page and says why it was refused.
            EXPECT_NE(std::string(e.what()).find(page + " não é um arquivo comum"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(c.StillThere()) << c.Kind;
        EXPECT_EQ(report->State(), stNone) << c.Kind;
        // The name must be free for the next case, as mkfifo and symlink fail on an existing one.
        // For the link this removes the link itself and leaves its target.
        std::filesystem::remove(page);
    }
}

}  // namespace
}  // namespace linhagrafo::testing
