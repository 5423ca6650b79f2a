// The examples fit the paper they say they are for: their printer streams, through the driver
// PADRAO, laid out by the test printer (an ESC/P interpreter written from the printers' command
// references) on an 80-column (8") printer, whose line is 80 characters of 10 cpi.
#include <cstring>

#include "cli_fixture.h"
#include "linhagrafo/escp/interpreter.h"

namespace linhagrafo::testing {
namespace {

// 8" of line, in the interpreter's 1/360 inch.
constexpr int kLineOf80Columns = 80 * 36;

class ExamplePaper : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        fs::copy(fs::path(LG_EXAMPLES_DIR) / "fiscal", ex / "fiscal");
    }
    // The stream of a command that prints to standard output, as the printer lays it out.
    escp::TDocument Printed(std::vector<std::string> Args) {
        Args.insert(Args.end(), {"--file", "-", "--driver", "PADRAO"});
        const TCliRun r = Run(Args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        escp::TOptions o;
        o.Dialect = escp::TDialect::EscP;  // the 9-pin family: the plainest 80-column printers
        // Whichever way the printer takes a form feed at the top of form, the same sheets.
        o.FormFeedAtTop = escp::TOptions::TFormFeedAtTop::Ignored;
        const size_t lenient = escp::Interpret(r.Out, o).Pages.size();
        o.FormFeedAtTop = escp::TOptions::TFormFeedAtTop::FeedsSheet;
        escp::TDocument doc = escp::Interpret(r.Out, o);
        EXPECT_EQ(doc.Pages.size(), lenient) << "a blank sheet under one reading of a form feed at the top of form";
        return doc;
    }
    // The pages, each of which must have got ink: no sheet is fed for nothing.
    static std::vector<const escp::TPage*> InkedPages(const escp::TDocument& Doc) {
        std::vector<const escp::TPage*> pages;
        for (const auto& p : Doc.Pages) {
            bool ink = false;
            for (const auto& l : p.Lines) ink = ink || l.Width() > 0;
            EXPECT_TRUE(ink) << "a blank sheet, page " << pages.size() + 1;
            if (ink) pages.push_back(&p);
        }
        return pages;
    }
    // The fiscal document Component of the example printed into Doc: one form of Length lines,
    // ended by its form feed, within 8". Null when it is not one form.
    const escp::TPage* OneForm(const char* Component, int Length, escp::TDocument& Doc) {
        Doc = Printed({"nota", (ex / "fiscal" / "nota.lfm").string(), "--component", Component});
        ExpectLinesFit(Doc, Component);
        const auto pages = InkedPages(Doc);
        EXPECT_EQ(pages.size(), 1u) << Component;
        if (pages.size() != 1) return nullptr;
        EXPECT_EQ(pages[0]->LengthLines, Length) << Component;
        EXPECT_TRUE(pages[0]->EndedByFormFeed) << Component;
        return pages[0];
    }
    // Every line of Doc within 8"; the widest one and where it is, for a failure.
    static void ExpectLinesFit(const escp::TDocument& Doc, const char* What) {
        ASSERT_FALSE(Doc.Pages.empty()) << What;
        EXPECT_TRUE(Doc.Unknown.empty()) << What << ": " << Doc.UnknownText();
        for (size_t p = 0; p < Doc.Pages.size(); ++p)
            for (size_t l = 0; l < Doc.Pages[p].Lines.size(); ++l) {
                const escp::TLine& line = Doc.Pages[p].Lines[l];
                EXPECT_LE(line.Width(), kLineOf80Columns)
                    << What << ": page " << p + 1 << " line " << l + 1 << " is " << line.Width() / 36.0
                    << " columns of 10 cpi wide: " << line.Utf8();
            }
    }
};

// The item list is 132 columns: every character of it prints condensed (17.14 cpi), so its
// widest line, the dashed one of 132, is 132 x 21/360" = 7.7".
TEST_F(ExamplePaper, TheWideItemListPrintsCondensedWithin8Inches) {
    const escp::TDocument doc = Printed({"print", Form("itens132.lfm")});
    ExpectLinesFit(doc, "itens132");
    EXPECT_EQ(InkedPages(doc).size(), 2u);
    int widest = 0;
    for (const auto& page : doc.Pages)
        for (const auto& line : page.Lines) {
            widest = std::max(widest, line.Width());
            for (const auto& cell : line.Cells)
                if (cell.Char != ' ') {
                    EXPECT_TRUE(cell.Font.Condensed) << cell.Column << ": " << line.Utf8();
                }
        }
    EXPECT_EQ(widest, 132 * 21);
    EXPECT_TRUE(doc.Final.Font.IsDefault()) << "left condensed: " << doc.Final.Font.Describe();
}

TEST_F(ExamplePaper, TheSalesReportIs80ColumnsOf10Cpi) {
    const escp::TDocument doc = Printed({"print", Form("vendas.lfm")});
    ExpectLinesFit(doc, "vendas");
    const auto pages = InkedPages(doc);
    EXPECT_EQ(pages.size(), 4u);
    for (const auto* page : pages) EXPECT_EQ(page->Lines.size(), 66u);
}

// The invoice's model is 132 columns on a 66-line form: it turns condensed on at its first line
// and off at its last, and sets the page length of its form.
TEST_F(ExamplePaper, TheInvoicePrintsCondensedOnItsForm) {
    escp::TDocument doc;
    const escp::TPage* form = OneForm("Nota1", 66, doc);
    ASSERT_NE(form, nullptr);
    int wide = 0;  // lines longer than 80 columns of 10 cpi would be, had they not been condensed
    for (const auto& line : form->Lines) {
        for (const auto& cell : line.Cells)
            if (cell.Char != ' ') {
                EXPECT_TRUE(cell.Font.Condensed) << line.Utf8();
            }
        wide += line.Cells.size() > 80;
    }
    EXPECT_GT(wide, 0) << "the model has lines beyond column 80, which only condensed print fits";
    EXPECT_TRUE(doc.Final.Font.IsDefault()) << "left " << doc.Final.Font.Describe();
}

// The billing note's form is 33 lines (5.5"): its form feed moves to the next form, not 11" on.
TEST_F(ExamplePaper, TheBillingNoteSetsItsPageLength) {
    escp::TDocument doc;
    const escp::TPage* form = OneForm("Cob1", 33, doc);
    ASSERT_NE(form, nullptr);
    EXPECT_LE(form->Lines.size(), 33u);
}

// Every example form and model says which paper and printer it is for, in its first lines; a new
// one that does not fails here.
TEST_F(ExamplePaper, EveryExampleNamesItsPaperAndPrinter) {
    int seen = 0;
    for (const auto& e : fs::recursive_directory_iterator(LG_EXAMPLES_DIR)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".lfm" && ext != ".NTF" && ext != ".DUP" && ext != ".MPD") continue;
        ++seen;
        // The comment's lines joined into one text.
        std::string head;
        for (char c : Slurp(e.path()).substr(0, 600))
            if (c != '\r') head += c;
        for (const char* wrap : {"\n// ", "\n; "})
            for (size_t at = head.find(wrap); at != std::string::npos; at = head.find(wrap, at))
                head.replace(at, std::strlen(wrap), " ");
        EXPECT_TRUE(head.find("80-column (8\") ESC/P dot-matrix printer") != std::string::npos ||
                    head.find("ESC/POS receipt printer on 80 mm or 58 mm paper") != std::string::npos)
            << e.path() << " does not say in its first comment which paper and printer it is for:\n"
            << head;
    }
    EXPECT_GE(seen, 6);
}

// The demo pins the Brazilian settings itself: run in a C locale, without LINHAGRAFO_LOCALE,
// its printouts carry Brazilian dates (31/01/2026), byte for byte those of the tests; and its
// account goes to stderr like every status line.
TEST_F(ExamplePaper, TheDemoPrintsBrazilianDatesWhateverTheLocale) {
    const TCliRun r = RunWithEnv("LINHAGRAFO_LOCALE= LC_ALL= LC_TIME= LANG=C.UTF-8",
                                 {"demo", "--examples", LG_EXAMPLES_DIR, "--out", Out("demo")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find("The demo produced"), std::string::npos) << r.Err;
    // One account, after the last step: the fiscal documents and the HTML pages are in it.
    const size_t account = r.Err.find("The demo produced");
    EXPECT_EQ(r.Err.find("The demo produced", account + 1), std::string::npos) << r.Err;
    EXPECT_LT(r.Err.rfind("$ linhagrafo "), account) << r.Err;
    for (const char* f : {"nota-fiscal.prn", "duplicata-203-1.prn", "grupos.prn", "html/vendas.htm"}) {
        EXPECT_TRUE(fs::exists(dir / "demo" / f)) << f;
        EXPECT_NE(r.Err.find(fs::path(f).filename().string(), account), std::string::npos) << f << "\n" << r.Err;
    }
    for (const char* f : {"vendas.prn", "itens132.prn"}) {
        const std::string got = Slurp(dir / "demo" / f), want = Expected(f);
        EXPECT_TRUE(got == want) << f << ": " << FirstDifference(got, want);
    }
}

// The offsets of a printer (printers set) move every page of a report and of a fiscal document
// sent to it: one line down (the page keeps that line for itself, so a full page still fits its
// sheet) and two columns right; the sheets are the same under either reading of a form feed at
// the top of form, and the stored settings of other printers are untouched.
TEST_F(ExamplePaper, PrinterOffsetsMoveReportsAndInvoicesOnTheirSheets) {
    const escp::TDocument plainReport = Printed({"print", Form("vendas.lfm")});
    const escp::TDocument plainNote = Printed({"nota", (ex / "fiscal" / "nota.lfm").string(), "--component", "Cob1"});
    const TCliRun set = Run({"printers", "set", "arquivo", "LineOffset=1", "ColumnOffset=2"});
    ASSERT_EQ(set.Status, 0) << set.Err;
    EXPECT_NE(Run({"printers"}).Out.find("LineOffset=1 ColumnOffset=2"), std::string::npos);
    const escp::TDocument report = Printed({"print", Form("vendas.lfm")});
    const escp::TDocument note = Printed({"nota", (ex / "fiscal" / "nota.lfm").string(), "--component", "Cob1"});
    ASSERT_FALSE(report.Pages.empty());
    for (const auto& page : report.Pages) {
        EXPECT_EQ(page.Lines.size(), 66u) << "every sheet full, none longer";
        EXPECT_EQ(page.Lines.at(0).Width(), 0) << "the offset line";
        EXPECT_TRUE(page.EndedByFormFeed);
    }
    // The first line of the report, two columns to the right, on the second line of the sheet.
    EXPECT_EQ(report.Pages[0].Lines[1].Text(), "  " + plainReport.Pages[0].Lines[0].Text());
    // The billing note: every line one lower and two columns right.
    ASSERT_EQ(note.Pages.size(), plainNote.Pages.size());
    const auto& a = plainNote.Pages[0].Lines;
    const auto& b = note.Pages[0].Lines;
    ASSERT_EQ(b.size(), a.size() + 1);
    EXPECT_EQ(b[0].Width(), 0);
    for (size_t l = 0; l < a.size(); ++l)
        if (a[l].Width() > 0) {
            EXPECT_EQ(b[l + 1].Text(), "  " + a[l].Text()) << "line " << l + 1;
        }
    // A value with a blank or a '+' is no whole number as the offsets are written: refused.
    for (const char* word : {"LineOffset= 1", "ColumnOffset=+2", "LineOffset=1 "}) {
        const TCliRun odd = Run({"printers", "set", "Arquivo", word});
        EXPECT_EQ(odd.Status, 1) << word;
        EXPECT_NE(odd.Err.find("is not a whole number"), std::string::npos) << word << ": " << odd.Err;
    }
    EXPECT_NE(Run({"printers"}).Out.find("LineOffset=1 ColumnOffset=2"), std::string::npos) << "nothing stored";
    // A negative line offset cannot be printed: refused, nothing stored.
    const TCliRun up = Run({"printers", "set", "Arquivo", "LineOffset=-1"});
    EXPECT_EQ(up.Status, 1);
    EXPECT_NE(up.Err.find("a line offset cannot be negative"), std::string::npos) << up.Err;
    // Leftwards, a column offset takes leading blanks only; 0 and 0 remove the offsets.
    ASSERT_EQ(Run({"printers", "set", "Arquivo", "LineOffset=0", "ColumnOffset=-2"}).Status, 0);
    const escp::TDocument left = Printed({"nota", (ex / "fiscal" / "nota.lfm").string(), "--component", "Cob1"});
    for (size_t l = 0; l < a.size(); ++l) {
        const std::string t = a[l].Text();
        const size_t blanks = std::min<size_t>(t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '), 2);
        EXPECT_EQ(left.Pages[0].Lines.at(l).Text(), t.substr(blanks)) << "line " << l + 1;
    }
    ASSERT_EQ(Run({"printers", "set", "Arquivo", "ColumnOffset=0"}).Status, 0);
    EXPECT_EQ(Run({"printers"}).Out.find("Offset="), std::string::npos);
}

// nota --align: the billing note's form with X and 9 in place of its values, twice in one job,
// each on its own form under either reading of a form feed at the top of form; no value of the
// document (the customer's name, the amount) is printed, and the lines stand where the
// document's do.
TEST_F(ExamplePaper, TheAlignmentTestOfABillingNote) {
    const escp::TDocument real = Printed({"nota", (ex / "fiscal" / "nota.lfm").string(), "--component", "Cob1"});
    const TCliRun r = Run({"nota", (ex / "fiscal" / "nota.lfm").string(), "--component", "Cob1", "--align", "2",
                           "--file", "-", "--driver", "PADRAO"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("printed 2 alignment tests of Cob1"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out.find("Padaria"), std::string::npos);
    EXPECT_EQ(r.Out.find("629,08"), std::string::npos);
    for (const auto reading : escp::FormFeedReadings) {
        escp::TOptions o;
        o.Dialect = escp::TDialect::EscP;
        o.FormFeedAtTop = reading;
        const escp::TDocument d = escp::Interpret(r.Out, o);
        ASSERT_EQ(d.Pages.size(), 2u);
        for (const auto& page : d.Pages) {
            ASSERT_EQ(page.Lines.size(), real.Pages[0].Lines.size());
            for (size_t l = 0; l < page.Lines.size(); ++l) {
                // Where the document prints, the test prints too (and where a value could, such as
                // the second line of an amount in words).
                if (real.Pages[0].Lines[l].Width() > 0) {
                    EXPECT_GT(page.Lines[l].Width(), 0) << "line " << l + 1;
                }
            }
        }
        EXPECT_NE(d.Line(1, 4)->Text().find("999999"), std::string::npos) << d.Line(1, 4)->Text();
        EXPECT_NE(d.Line(1, 8)->Text().find("XXXXXXXX"), std::string::npos) << d.Line(1, 8)->Text();
    }
}

// print --align: the report's first page with X and 9 in place of every value, twice in one job,
// each a whole sheet under either reading of a form feed at the top of form; no value of the data
// is printed, the labels are, and a value prints where the real first page has one (until its
// first memo, which a pattern does not continue onto a second line).
TEST_F(ExamplePaper, TheAlignmentTestOfAReport) {
    const escp::TDocument real = Printed({"print", Form("vendas.lfm")});
    const TCliRun r = Run({"print", Form("vendas.lfm"), "--align", "2", "--file", "-", "--driver", "PADRAO"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("printed 2 alignment tests of RelVendas"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out.find("Joao"), std::string::npos);
    EXPECT_EQ(r.Out.find("158,30"), std::string::npos);
    for (const auto reading : escp::FormFeedReadings) {
        escp::TOptions o;
        o.Dialect = escp::TDialect::EscP;
        o.FormFeedAtTop = reading;
        const escp::TDocument d = escp::Interpret(r.Out, o);
        ASSERT_EQ(d.Pages.size(), 2u) << escp::FormFeedReadingName(reading);
        for (const auto& page : d.Pages) {
            ASSERT_EQ(page.Lines.size(), 66u);
            // Up to the first memo, whose pattern takes one line where the real text took two.
            for (size_t l = 0; l < 13; ++l)
                if (real.Pages[0].Lines[l].Width() > 0) {
                    EXPECT_GT(page.Lines[l].Width(), 0) << "line " << l + 1;
                }
        }
        std::string all;
        for (const auto& l : d.Pages[0].Lines) all += l.Text() + "\n";
        EXPECT_NE(all.find("XXXXXXXX"), std::string::npos) << all;
        EXPECT_NE(all.find("999"), std::string::npos) << all;
    }
}

}  // namespace
}  // namespace linhagrafo::testing
