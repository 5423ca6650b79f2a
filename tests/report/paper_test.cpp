// What the paper gets: report streams laid out by the ESC/P interpreter on a printer whose page
// length is the report's PageLines, under both readings of a form feed at the top of form (some
// printers feed a blank sheet for it, others nothing). The sheets must be the same under both.
#include <gtest/gtest.h>

#include "linhagrafo/core/char_tables.h"
#include "linhagrafo/escp/interpreter.h"
#include "report_fixture.h"

namespace linhagrafo {
namespace {

using testing::Bytes;

class Paper : public testing::ReportFixture {
protected:
    // The sheets of the last print, one string per sheet, its lines joined by "|" with the blank
    // lines at its end left out (what a person sees on each sheet).
    std::vector<std::string> Sheets(escp::TOptions::TFormFeedAtTop Reading) const {
        escp::TOptions o;
        o.PageLengthLines = report->PageLines();
        o.FormFeedAtTop = Reading;
        const escp::TDocument d = escp::Interpret(Printed(), o);
        std::vector<std::string> sheets;
        for (const auto& p : d.Pages) {
            std::vector<std::string> lines;
            for (const auto& l : p.Lines) lines.push_back(l.Text());
            while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
            std::string s;
            for (const auto& l : lines) s += (s.empty() ? "" : "|") + l;
            sheets.push_back(s);
        }
        return sheets;
    }
};

TEST_F(Paper, FullShortAndExactlyFilledPagesGiveNoBlankSheetUnderEitherReading) {
    struct TCase {
        const char* Name;
        int PageLines;
        int Records;
        bool Header, Footer, Summary;
        std::vector<std::string> Sheets;
    } const cases[] = {
        // A footer fills every page to its last line.
        {"full pages with a footer", 4, 5, false, true, false, {"1|2|3|F", "4|5| |F"}},
        {"a short last page", 4, 4, false, false, false, {"1|2|3|4"}},
        {"one short page", 4, 2, false, false, false, {"1|2"}},
        // The records fill the last page exactly: no sheet of a header alone follows.
        {"records fill the last page", 3, 4, true, false, false, {"H|1|2", "H|3|4"}},
        {"records fill it, with a footer", 4, 4, true, true, false, {"H|1|2|F", "H|3|4|F"}},
        // A summary after such a page is printed on a page of its own, under its header.
        {"a summary after a full page", 3, 2, true, false, true, {"H|1|2", "H|TOTAL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        report->SetPageLines(c.PageLines);
        auto* data = Rows(c.Records);
        report->SetDataSet(data);
        if (c.Header) AddTextBand(btPageHeader, {"H"});
        if (c.Footer) AddTextBand(btPageFooter, {"F"});
        auto* detail = AddDetail(data, {});
        auto* line = new TLNDataLine(form.get());
        line->SetParent(detail);
        TTextCell* n = line->DataCells()->Add();
        n->SetFieldName("N");
        n->SetWidth(1);
        if (c.Summary) AddTextBand(btSumary, {"TOTAL"});
        report->Print();
        for (const auto reading : escp::FormFeedReadings)
            EXPECT_EQ(Sheets(reading), c.Sheets) << escp::FormFeedReadingName(reading) << "\n" << Bytes(Printed());
    }
}

// The bytes of a page end: a full page's last line goes out CR and form feed (the line feed would
// put the paper at the next top of form already); a short page's lines keep CR LF before theirs.
TEST_F(Paper, AFullPageEndsWithCarriageReturnAndFormFeed) {
    report->SetPageLines(3);
    auto* data = Rows(4);
    report->SetDataSet(data);
    AddDetail(data, {"R"});
    report->Print();
    EXPECT_EQ(Bytes(Printed()), Bytes("R\r\nR\r\nR\r\fR\r\n\f"));
}

// Copies: the whole document once for each, in the one run and the one output (collated), each
// starting on a page of its own with its start and end commands, the dataset walked again.
TEST_F(Paper, CopiesPrintTheWholeDocumentOnceEachInOneRun) {
    report->SetPageLines(3);
    auto* data = Rows(4);
    report->SetDataSet(data);
    AddTextBand(btPageHeader, {"H"});
    AddDetailField(data, "N", 1);
    report->SetStartCmd("27;64");
    report->SetEndCmd("18");
    int after = 0;
    report->AfterPrint = [&](TPersistent*) { ++after; };
    report->Print();
    const std::string one = Printed();
    ASSERT_EQ(Bytes(one), Bytes("\x1b@H\r\n1\r\n2\r\fH\r\n3\r\n4\r\f\x12"));
    report->SetCopies(2);
    report->Print();
    EXPECT_EQ(Bytes(Printed()), Bytes(one + one));
    EXPECT_EQ(after, 2) << "AfterPrint once a run";
    for (const auto reading : escp::FormFeedReadings)
        EXPECT_EQ(Sheets(reading), (std::vector<std::string>{"H|1|2", "H|3|4", "H|1|2", "H|3|4"}));
    report->SetCopies(0);
    EXPECT_EQ(report->Copies(), 1);
}

// The characters of data values that the printer prints otherwise are counted by the run that
// prints them: º and — through a driver without a table (PC437 shows BA and 97 as a box line and
// ù); the accented letters only with csNormalChar, since csASCII prints them plain on purpose.
TEST_F(Paper, ARunCountsTheDataCharactersThePrinterPrintsOtherwise) {
    auto* data = Strings({"N\xBA 5 \x97 Jo\xE3o", "ok"});
    report->SetDataSet(data);
    AddDetailField(data, "V", 16);
    AddTextBand(btPageHeader, {"N\xBA"});  // a label: check's to name, not counted here
    report->CountUnprintable(std::make_shared<const TPrintedGlyphs>(TDriverCharTable{}));
    report->Print();
    const auto& found = report->UnprintableFound();
    EXPECT_EQ(found[0xBA], 1);
    EXPECT_EQ(found[0x97], 1);
    EXPECT_EQ(found[0xE3], 0);
    report->SetCharPage(csNormalChar);
    report->Print();
    EXPECT_EQ(found[0xE3], 1);
    EXPECT_EQ(found[0xBA], 1) << "counted afresh by every run";
    // A preview counts nothing, nor does a run without glyphs.
    report->OnShowPreview = [](TPersistent*) {};
    report->CountUnprintable(nullptr);
    report->Print();
    EXPECT_EQ(found[0xBA], 0);
}

}  // namespace
}  // namespace linhagrafo
