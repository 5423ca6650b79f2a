// Cells and lines inside whole report runs, byte for byte.
#include <gtest/gtest.h>

#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/registration.h"
#include "report_fixture.h"

namespace linhagrafo {
namespace {

using testing::Bytes;

// Builds small reports out of bands, lines and cells, runs them, and compares the printed stream
// or the preview page with exact text; a few cases check only what a cell's setters keep, refuse
// or clear. The tests work on the fixture's form and report, and cells reach the output through a
// line whose parent is a band. Settings go on the cells before the run, because Print() and
// Preview() produce what is then read back. Loops that print call Reset() before building the next
// case, so that bands of the case before do not print along with it.
class Cells : public testing::ReportFixture {
protected:
    // A title band holding one line with one cell, printed once.
    TTextCell* OneCell() {
        // Each call adds another title band. To put a second cell on the same line, callers go
        // through the returned cell's Collection() instead of calling this again.
        auto* band = AddTextBand(btTitle, {});
        auto* line = new TLNTextLine(form.get());
        line->SetParent(band);
        return line->TextCells()->Add();
    }
};

TEST_F(Cells, ADataSetOfAnotherFormIsForgottenWhenFreed) {
    // The cell's line is told of the dataset's end at the moment the cell takes it, whoever owns
    // the dataset; the form writer then finds no reference to a freed object.
    auto other = std::make_unique<TComponent>(nullptr);
    // Its owner is outside the form, so the link held by the cell is what has to be cleared when
    // the dataset goes.
    auto* data = new TMemDataSet(other.get());
    data->SetName("Dados");
    TTextCell* cell = OneCell();
    cell->SetDataSet(data);
    delete data;
    EXPECT_EQ(cell->DataSet(), nullptr);
    EXPECT_NO_THROW(WriteForm(*form));
}

TEST_F(Cells, AWidthBelowOneIsAnErrorOfTheForm) {
    // Such a cell would print nothing at all and move every cell after it: it is refused, and the
    // cell keeps the width it had.
    TTextCell* cell = OneCell();
    // A valid width goes in first, so that a refused value can be told from one stored before the
    // exception: 7 must survive both attempts.
    cell->SetWidth(7);
    // 0 is the nearest value below the least width of 1; -5 stands for the negatives and is used
    // again in the form text.
    for (int bad : {0, -5}) {
        EXPECT_THROW(cell->SetWidth(bad), EReportError) << bad;
        EXPECT_EQ(cell->Width(), 7);
    }
    // A form file that holds one fails to load, naming itself and the line.
    RegisterReportClasses();
    // One literal per line of the form file: Width is on the seventh, which is the line number the
    // error must give.
    const std::string text =
        "object R: TLinhagrafo\n"
        "  object B: TLNTextBand\n"
        "    object L: TLNTextLine\n"
        "      TextCells = <\n"
        "        item\n"
        "          Text = 'x'\n"
        "          Width = -5\n"
        "        end>\n"
        "    end\n"
        "  end\n"
        "end\n";
    // Caught by hand rather than with EXPECT_THROW, since the line number and the message are
    // examined as well.
    try {
        ReadForm(text, "largura.lfm");
        ADD_FAILURE() << "a width of -5 was read";
    } catch (const EFormError& e) {
        EXPECT_EQ(e.Line(), 7) << e.what();
        EXPECT_NE(std::string(e.what()).find("largura.lfm:7:"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("1 or more; -5 is not"), std::string::npos) << e.what();
    }
}

// All cases use width 5, so "ABC" leaves two blanks to place and "ABCDEFGH" has three characters
// to drop. Positions count from 1: a centred cut from position 2 starts at B and takes BCDEF.
TEST_F(Cells, LabelsAreFittedByTheirAlignment) {
    struct Case {
        const char* Text;
        TAlignment Alignment;
        const char* Expected;
        const char* Why;
    } cases[] = {
        {"ABC", taLeftJustify, "ABC  ", "blanks appended"},
        {"ABC", taRightJustify, "  ABC", "blanks in front"},
        {"ABC", taCenter, " ABC ", "5 div 2 - 3 div 2 = 1 blank in front"},
        {"ABCDEFGH", taLeftJustify, "ABCDE", "the first five"},
        {"ABCDEFGH", taRightJustify, "DEFGH", "the last five"},
        {"ABCDEFGH", taCenter, "BCDEF", "from position 8 div 2 - 5 div 2 = 2"},
    };
    for (const auto& c : cases) {
        Reset();
        TTextCell* cell = OneCell();
        cell->SetText(c.Text);
        cell->SetWidth(5);
        cell->SetAlignment(c.Alignment);
        report->Print();
        EXPECT_EQ(Printed(), std::string(c.Expected) + "\r\n\f") << c.Why;
    }
}

TEST_F(Cells, ReplicateCharsSeparatorsAndPageNumbers) {
    TTextCell* rule = OneCell();
    rule->SetText("ignored");
    rule->SetReplicateChar('-');
    EXPECT_EQ(rule->Text(), "") << "setting a replicate character clears the text";
    rule->SetWidth(4);
    // Collection() is cast to the cell list so that the next cells join the same line and print to
    // the right of the rule.
    auto* cells = static_cast<TTextCells*>(rule->Collection());
    TTextCell* sep = cells->Add();
    sep->SetDataType(ctSeparator);
    sep->SetWidth(3);
    TTextCell* page = cells->Add();
    // The text of a page-number cell is a prefix: "Pag. " and "1" make 6 characters, padded to the
    // width of 8. With the 4 dashes and 3 separator blanks the line is 15 columns.
    page->SetDataType(ctRptPageNum);
    page->SetText("Pag. ");
    page->SetWidth(8);
    report->Print();
    EXPECT_EQ(Printed(), "----   Pag. 1  \r\n\f");

    rule->SetDataType(ctData);
    EXPECT_EQ(rule->ReplicateChar(), 0) << "a type other than label clears the replicate character";
}

TEST_F(Cells, AccentsFollowTheReportCharPage) {
    const std::string text = "a\xE7\xE3o";  // ação
    struct Case {
        TLNCharSet Mode;
        std::string Expected;
    } cases[] = {
        {csASCII, "acao"},
        {csOverWrite, "ac\b,a\b~o"},
        {csNormalChar, text},
    };
    // Width 4 equals the length of the unconverted text. The overwrite form takes 8 bytes with its
    // backspaces, yet must be neither cut nor padded, because it still covers 4 columns.
    for (const auto& c : cases) {
        Reset();
        TTextCell* cell = OneCell();
        cell->SetText(text);
        cell->SetWidth(4);
        report->SetCharPage(c.Mode);
        report->Print();
        EXPECT_EQ(Bytes(Printed()), Bytes(c.Expected + "\r\n\f")) << LNCharSetInfo().NameOf(c.Mode);
    }
}

TEST_F(Cells, FontCommandsWrapEveryCellWithTheDefaultDriverAndNoneWithPreview) {
    UseDriver("PADRAO");
    TTextCell* a = OneCell();
    a->SetText("A");
    a->SetWidth(1);
    TTextCell* b = static_cast<TTextCells*>(a->Collection())->Add();
    b->SetText("B");
    b->SetWidth(1);
    TPrinterFont bold;
    bold.SetFontStyle(pfsBold);
    bold.SetFontSize(fszCondensed);
    b->SetFont(&bold);
    // In the expected bytes the literals are split before E and F because a hex escape takes in
    // every hex digit after it: "\x1bE" would be read as one number, not as ESC and a letter.
    report->Print();
    // Draft 10 cpp: start 1B 78 30 1B 50, end 1B 50. Condensed bold: start 1B 78 30 0F 1B 45,
    // end 12 1B 46.
    EXPECT_EQ(Bytes(Printed()), Bytes("\x1bx0\x1bP" "A" "\x1bP" "\x1bx0\x0f\x1b" "E" "B" "\x12\x1b" "F" "\r\n\f"));

    // The same cells are printed again with only the driver changed, so the missing commands are
    // due to the driver and not to the fonts.
    UseDriver("PREVIEW");
    report->Print();
    EXPECT_EQ(Printed(), "AB\r\n\f");
}

TEST_F(Cells, PreviewPagesCarryAFontMarkerBeforeEveryCell) {
    TTextCell* a = OneCell();
    a->SetText("A");
    a->SetWidth(2);
    TPrinterFont roman;
    roman.SetFontType(pftRoman);
    roman.SetFontStyle(pfsBold);
    roman.SetFontSize(fsz12Cpp);
    a->SetFont(&roman);
    // The handler does nothing; the pages are read afterwards through PreviewPages().
    report->OnShowPreview = [](TPersistent*) {};
    report->Preview();
    const auto pages = PreviewPages();
    ASSERT_EQ(pages.size(), 1u);
    // The marker holds 1,1,3 for this font, where the default font gives 0,0,2 in the memo tests
    // below. Unlike the printed stream, the page ends without a form feed.
    EXPECT_EQ(pages[0], "#!LinhagrafoFile!##!Page(57,80)!#\r\n#!FontDef(1,1,3)!#A \r\n");
}

TEST_F(Cells, MemoCellsSpreadOverPasses) {
    // 8 characters, CR LF and 10 characters make 20 in all. Width 20 is therefore the exact fit
    // and 15 forces a cut; two blanks in place of CR LF keep the length at 20.
    const std::string memo = "linha um\r\nlinha dois";
    struct Case {
        int Width;
        bool Reformat;
        std::string Expected;
        const char* Why;
    } cases[] = {
        {15, false, "linha um       \r\nlinha dois     \r\n", "cut at the line break"},
        {20, false, memo + "\r\n", "fits: not cut, the CR LF goes out inside the line"},
        {20, true, "linha um  linha dois\r\n", "reformatted: the CR LF became two blanks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        Reset();
        auto* data = Strings({memo});
        report->SetDataSet(data);
        report->SetReformatMemo(c.Reformat);
        auto* d = AddDetailField(data, "V", c.Width);
        static_cast<TLNDataLine*>(d->CompoList()[0])->DataCells()->GetItem(0)->SetMultLine(true);
        report->Print();
        EXPECT_EQ(Bytes(Printed()), Bytes(c.Expected + "\f"));
    }
}

// A word wider than a memo cell (a URL, an e-mail address) is broken at the cell's edge; the run
// neither fails nor loses what follows it.
TEST_F(Cells, MemoWordsWiderThanTheCellAreBrokenAtItsEdge) {
    // At width 12 the 21-letter word splits into 12 and 9. In the longer memo "ver" stays alone,
    // as the address does not fit beside it, and the address's last piece "minho" shares its line
    // with "fim".
    struct Case {
        std::string Memo;
        std::string Expected;
        const char* Why;
    } cases[] = {
        {"supercalifragilistico", "supercalifra\r\ngilistico   \r\nx           \r\n",
         "the value is that one word"},
        {"ver http://exemplo.com.br/caminho fim",
         "ver         \r\nhttp://exemp\r\nlo.com.br/ca\r\nminho fim   \r\nx           \r\n",
         "the word inside a longer memo"},
        {"abcdefghijkl ", "abcdefghijkl\r\nx           \r\n", "only a blank after the edge: one line, no continuation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        Reset();
        // The second record shows that the run goes on after the broken word.
        auto* data = Strings({c.Memo, "x"});
        report->SetDataSet(data);
        auto* d = AddDetailField(data, "V", 12);
        static_cast<TLNDataLine*>(d->CompoList()[0])->DataCells()->GetItem(0)->SetMultLine(true);
        report->Print();
        EXPECT_EQ(Bytes(Printed()), Bytes(c.Expected + "\f"));
        report->OnShowPreview = [](TPersistent*) {};
        report->Preview();
        const auto pages = PreviewPages();
        ASSERT_EQ(pages.size(), 1u);
        std::string marked;
        // Takes Expected apart at each CR LF and puts the default font's marker before each piece,
        // continuation lines included. The form feed is not in Expected, so the same text serves
        // both the printed and the preview check.
        for (size_t from = 0, eol; (eol = c.Expected.find("\r\n", from)) != std::string::npos; from = eol + 2)
            marked += "#!FontDef(0,0,2)!#" + c.Expected.substr(from, eol - from) + "\r\n";
        EXPECT_EQ(Bytes(pages[0]), Bytes("#!LinhagrafoFile!##!Page(57,80)!#\r\n" + marked));
    }
}

TEST_F(Cells, AMemoWordWiderThanTheCellGoesOnOnTheNextPage) {
    // Header, "a" and the first 12 letters fill the 3 lines, so the page ends in the middle of the
    // 24-letter word.
    report->SetPageLines(3);
    auto* data = Strings({"a", "supercalifragilisticoexp"});
    report->SetDataSet(data);
    AddTextBand(btPageHeader, {"H"});
    auto* d = AddDetailField(data, "V", 12);
    static_cast<TLNDataLine*>(d->CompoList()[0])->DataCells()->GetItem(0)->SetMultLine(true);
    report->Print();
    // The new page starts as every page does, with its header, inside the continuation too; the
    // rest of the word follows it. The full first page ends CR and form feed.
    EXPECT_EQ(Bytes(Printed()), Bytes("H\r\na           \r\nsupercalifra\r\f"
                                      "H\r\ngilisticoexp\r\n\f"));
}

TEST_F(Cells, AMemoInTheMiddleLineOfAThreeLineBand) {
    auto* data = Strings({"um dois tres", "x"});  // cut at width 5: "um", "dois", "tres"
    report->SetDataSet(data);
    auto* d = AddDetail(data, {"L1"});
    // Built by hand between the two text lines, because lines print in the order in which they
    // join the band.
    auto* memoLine = new TLNDataLine(form.get());
    memoLine->SetParent(d);
    TTextCell* m = memoLine->DataCells()->Add();
    m->SetFieldName("V");
    m->SetWidth(5);
    m->SetMultLine(true);
    AddLine(d, {"L3"});
    report->Print();
    // Lines 1 and 2, then the memo's second and third lines (other lines skipped), then line 3;
    // the next record prints whole.
    EXPECT_EQ(Bytes(Printed()), Bytes("L1\r\num   \r\ndois \r\ntres \r\nL3\r\nL1\r\nx    \r\nL3\r\n\f"));
}

TEST_F(Cells, TwoMemoCellsOfDifferentLengthsInOneLine) {
    // At width 3 the first memo gives two pieces and the second four, so the third and fourth
    // lines have blanks in the first cell's columns.
    auto* data = new TMemDataSet(form.get());
    data->AddFieldDef("A", ftMemo);
    data->AddFieldDef("B", ftMemo);
    data->AppendRecord({std::string("aa bb"), std::string("cc dd ee ff")});
    data->Open();
    report->SetDataSet(data);
    auto* d = AddDetailField(data, "A", 3);
    auto* line = static_cast<TLNDataLine*>(d->CompoList()[0]);
    line->DataCells()->GetItem(0)->SetMultLine(true);
    TTextCell* b = line->DataCells()->Add();
    b->SetFieldName("B");
    b->SetWidth(3);
    b->SetMultLine(true);
    report->Print();
    // The continuation lasts until the longest memo is done; the shorter prints blanks.
    EXPECT_EQ(Bytes(Printed()), Bytes("aa cc \r\nbb dd \r\n   ee \r\n   ff \r\n\f"));
}

TEST_F(Cells, DataCellsOverAMissingFieldOrAClosedDataSetPrintTheirName) {
    auto* data = Strings({"x"});
    // The report runs over its own one-row dataset, not the one the cells read. Closing the cells'
    // dataset later therefore still leaves one detail line to print.
    report->SetDataSet(Rows(1));
    auto* d = AddDetailField(data, "NOPE", 6);
    auto* cells = static_cast<TLNDataLine*>(d->CompoList()[0])->DataCells();
    // Without a field name the cell prints "DataCell" and its index in the line, counted from 0;
    // width 11 holds "DataCell[1]" exactly.
    TTextCell* unnamed = cells->Add();
    unnamed->SetWidth(11);
    TTextCell* closed = cells->Add();
    closed->SetFieldName("V");
    closed->SetWidth(2);
    report->Print();
    EXPECT_EQ(Printed(), "NOPE  DataCell[1]x \r\n\f");
    data->Close();
    report->Print();
    EXPECT_EQ(Printed(), "NOPE  DataCell[1]V \r\n\f") << "a closed dataset prints the field name";
}

// The expected widths are 2.5, 1.5, 1.2, 1 and 0.625 times the cell's width. Condensed uses 40
// because it gives a whole number, 25, where 10 would give 6.25.
TEST_F(Cells, HtmWidthFollowsThePitch) {
    struct Case {
        TPrinterFontSize Size;
        int Width;
        int Expected;
    } cases[] = {
        {fsz5Cpp, 10, 25}, {fsz8Cpp, 10, 15}, {fsz10Cpp, 10, 12}, {fsz12Cpp, 10, 10}, {fszCondensed, 40, 25},
    };
    for (const auto& c : cases) {
        // No Reset() is needed here: nothing is printed, and each pass looks only at the cell it
        // has just added.
        TTextCell* cell = OneCell();
        cell->SetWidth(c.Width);
        TPrinterFont f;
        f.SetFontSize(c.Size);
        cell->SetFont(&f);
        cell->Prepare();
        EXPECT_EQ(cell->HtmWidth(), c.Expected) << PrinterFontSizeInfo().NameOf(c.Size);
    }
}

}  // namespace
}  // namespace linhagrafo
