// The report, its bands and lines on the design surface, measured with the recording canvas:
// Draft 10 cpp simulates as a 16-pixel font whose characters are 10 pixels wide.
#include <gtest/gtest.h>

#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/report/direct_print.h"
#include "linhagrafo/report/registration.h"
#include "report_fixture.h"

namespace linhagrafo {
namespace {

class DesignSurface : public testing::ReportFixture {
protected:
    TLNTextBand* Band() {
        auto* b = new TLNTextBand(form.get());
        b->SetParent(report);
        return b;
    }
    static std::vector<int> Tops(const TLinhagrafo& R) {
        std::vector<int> t;
        for (auto* b : R.Bands()) t.push_back(b->Top());
        return t;
    }
};

TEST_F(DesignSurface, TheSheetIsSizedByThePageWidthAndItsBands) {
    report->SetPageWidth(40);
    // 40 characters of 10 pixels: the sheet is 100 pixels wider, the band area 79.
    EXPECT_EQ(report->Width(), 500);
    EXPECT_EQ(report->Height(), 385) << "the least height";
    EXPECT_EQ(report->BandWidth(), 479);
    EXPECT_EQ(report->BandBottom(), 385 - 26);
    for (int i = 0; i < 6; ++i) Band();
    // Six 65-pixel bands one pixel apart from 15: the last ends at 410, plus 10, plus 60.
    EXPECT_EQ(report->Height(), 480);
    EXPECT_EQ(Tops(*report), (std::vector<int>{15, 81, 147, 213, 279, 345}));
    for (auto* b : report->Bands()) {
        EXPECT_EQ(b->Left(), 10);
        EXPECT_EQ(b->Width(), 479);
    }
}

// The sheet's size, every band as (left, top, width, height) and every line as (left, width).
// (Line heights are left out: a line read from a form is not resized by its cells' fonts as one
// whose cells are set by code is, which is a matter of the cells, not of the layout.)
std::vector<std::vector<int>> Geometry(const TLinhagrafo& R) {
    std::vector<std::vector<int>> g{{R.Width(), R.Height()}};
    for (auto* b : R.Bands()) {
        g.push_back({b->Left(), b->Top(), b->Width(), b->Height()});
        for (auto* c : b->ControlList()) g.push_back({c->Left(), c->Width()});
    }
    return g;
}

TEST_F(DesignSurface, AReadFormIsLaidOutAsTheSameFormBuiltByCode) {
    // Reading lays the bands out once at the end instead of once per band: the places must be
    // those that building the form band by band gives.
    RegisterReportClasses();
    report->SetName("Report1");
    report->SetPageWidth(40);
    for (int b = 0; b < 5; ++b) {
        TLNTextBand* band = Band();
        band->SetName("Band" + std::to_string(b));
        for (int l = 0; l <= b % 3; ++l) {
            auto* line = new TLNTextLine(form.get());
            line->SetName("Line" + std::to_string(b) + "_" + std::to_string(l));
            line->SetParent(band);
            line->TextCells()->Add()->SetText(std::string(static_cast<size_t>(l + 1), 'X'));
        }
    }
    const auto built = Geometry(*report);
    std::unique_ptr<TComponent> read(ReadForm(WriteForm(*form), "surface.lfm"));
    TLinhagrafo* copy = nullptr;
    for (auto* c : read->ComponentList())
        if (auto* r = dynamic_cast<TLinhagrafo*>(c)) copy = r;
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Bands().size(), 5u);
    EXPECT_EQ(Geometry(*copy), built);
}

TEST_F(DesignSurface, BandsMoveOnlyThroughTheReportAndKeepTheirOrderNumbers) {
    TLNTextBand* a = Band();
    TLNTextBand* b = Band();
    TLNTextBand* c = Band();
    report->ChangePos(c, 2, 0);
    EXPECT_EQ(report->Bands(), (std::vector<TLNCustomBand*>{c, a, b}));
    EXPECT_EQ(c->BandOrder(), 0);
    EXPECT_EQ(b->BandOrder(), 2);
    a->SetBandOrder(7);  // clamped to the last place
    EXPECT_EQ(report->Bands(), (std::vector<TLNCustomBand*>{c, b, a}));
    report->ChangePos(b, 99, 0);  // a wrong From is replaced by the band's index
    EXPECT_EQ(report->Bands(), (std::vector<TLNCustomBand*>{b, c, a}));

    b->SetBounds(300, 300, 300, 30);  // by hand only the height is taken
    EXPECT_EQ(b->Left(), 10);
    EXPECT_EQ(b->Top(), 15);
    EXPECT_EQ(b->Height(), 30);
    EXPECT_EQ(Tops(*report), (std::vector<int>{15, 46, 112})) << "the bands below follow";
    delete c;
    EXPECT_EQ(report->Bands(), (std::vector<TLNCustomBand*>{b, a}));
    EXPECT_EQ(a->BandOrder(), 1);
}

TEST_F(DesignSurface, LinesAreSizedByTheirBandAndTheirCells) {
    TLNTextBand* band = Band();
    auto* line = new TLNTextLine(form.get());
    line->SetParent(band);
    // Placed in a band of a report: the report font's height plus 3, the band's width.
    EXPECT_EQ(line->Height(), 19);
    EXPECT_EQ(line->Width(), band->Width());
    EXPECT_EQ(line->Left(), 0);
    line->SetBounds(5, 5, 5, 5);
    EXPECT_EQ(line->Height(), 19) << "a line cannot be moved or resized by hand";
    TTextCell* cell = line->TextCells()->Add();
    cell->SetText("AB");  // a cell's change resizes its line
    EXPECT_EQ(line->Height(), 20) << "the tallest cell's Q plus 4";
    cell->SetWidth(3);
    TTextCell* page = line->TextCells()->Add();
    page->SetDataType(ctRptPageNum);
    page->SetText("p");
    page->SetWidth(2);

    TRecordingCanvas canvas;
    line->Paint(canvas);
    const std::vector<std::string> expected = {
        // Each character at its own x, the top 2 pixels below the line's top (20 - 16 - 2).
        "TextOut 1,2 'A' font=Courier New,-16,0 color=#000000",
        "TextOut 11,2 'B' font=Courier New,-16,0 color=#000000",
        "TextOut 21,2 ' ' font=Courier New,-16,0 color=#000000",
        // The divider after the first cell (1 + 3 x 10): light, dark and shadow strokes.
        "MoveTo 31,1", "LineTo 31,17 pen=#FFFFFF", "MoveTo 32,0", "LineTo 32,19 pen=#000000",
        "MoveTo 33,1", "LineTo 33,17 pen=#808080",
        // The page-number cell shows its prefix and 1.
        "TextOut 34,2 'p' font=Courier New,-16,0 color=#000000",
        "TextOut 44,2 '1' font=Courier New,-16,0 color=#000000",
        // The total of the widths, in red (the recorder writes colour values, red in the lowest byte).
        "TextOut 54,2 ' [5C]' font=Courier New,-16,0 color=#0000FF",
    };
    EXPECT_EQ(canvas.Calls, expected);
}

TEST_F(DesignSurface, BandsPaintTheirNameAndType) {
    TLNTextBand* band = Band();
    band->SetName("Cabecalho");
    TRecordingCanvas canvas;
    band->Paint(canvas);
    ASSERT_EQ(canvas.Calls.size(), 3u);
    EXPECT_EQ(canvas.Calls[0], "Rectangle 0,0,878,64 pen=#000000 clear");
    EXPECT_EQ(canvas.Calls[1], "TextOut 1,1 'Cabecalho [btPageHeader]' font=Times New Roman,-11,0 color=#C0C0C0 clear");
    // At the bottom: the height of "A" and two pixels above the bottom edge.
    EXPECT_EQ(canvas.Calls[2], "TextOut 1,52 'Cabecalho [btPageHeader]' font=Times New Roman,-11,0 color=#C0C0C0 clear");
}

TEST_F(DesignSurface, LinesOutsideABandKeepTheirSizeThroughAFormFile) {
    RegisterReportClasses();
    // A report as the root of its own form, with one line placed on it in code and one never
    // placed: the form reader puts both on the report, and neither may change size for that.
    std::unique_ptr<TLinhagrafo> root(new TLinhagrafo(nullptr));
    root->SetName("Rel");
    auto* placed = new TLNTextLine(root.get());
    placed->SetName("Placed");
    placed->SetParent(root.get());
    auto* loose = new TLNTextLine(root.get());
    loose->SetName("Loose");
    ASSERT_EQ(loose->Width(), 0);
    const std::string text = WriteForm(*root);
    std::unique_ptr<TComponent> back(ReadForm(text, "rel.lfm"));
    for (const TLNTextLine* line : {placed, loose}) {
        const auto* read = dynamic_cast<const TControl*>(back->FindComponent(line->Name()));
        ASSERT_NE(read, nullptr) << line->Name();
        EXPECT_EQ(read->Width(), line->Width()) << line->Name();
        EXPECT_EQ(read->Height(), line->Height()) << line->Name();
    }
    EXPECT_EQ(WriteForm(*back), text);
}

// A page size that no paper has is refused with its line when a form is read (the setters ignore
// it, and the form would print on the default size without a word); 0 lines is continuous paper.
TEST(PageSizeOfAForm, OneThatCannotBeIsRefusedWhenTheFormIsRead) {
    RegisterReportClasses();
    struct TCase {
        const char* Name;
        const char* Properties;  // of R, a TLinhagrafo, and of its direct print P
        const char* Error;       // empty: the form reads
    } const cases[] = {
        {"NegativeWidth", "  PageWidth = -5\n", "page.lfm:2: bad value -5 for PageWidth: it must be at least 1"},
        {"NoWidth", "  PageWidth = 0\n", "page.lfm:2: bad value 0 for PageWidth: it must be at least 1"},
        {"NegativeLines", "  PageLines = -1\n", "page.lfm:2: bad value -1 for PageLines: it must be at least 0"},
        {"NegativeDirectPrintLines", "  P.PageLines = -2\n", "page.lfm:3: bad value -2 for PageLines: it must be at least 0"},
        {"OneColumnAndContinuousPaper", "  PageWidth = 1\n  PageLines = 0\n  P.PageLines = 0\n", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The direct print's own line goes inside its object.
        std::string report, direct;
        for (std::string_view rest = c.Properties; !rest.empty();) {
            const std::string line(rest.substr(0, rest.find('\n') + 1));
            rest.remove_prefix(line.size());
            if (line.find("P.") != std::string::npos)
                direct += "    " + line.substr(line.find("P.") + 2);
            else
                report += line;
        }
        const std::string text = "object R: TLinhagrafo\n" + report + "  object P: TLNDirectPrint\n" + direct +
                                 "  end\nend\n";
        if (*c.Error) {
            try {
                ReadForm(text, "page.lfm");
                ADD_FAILURE() << "read without an error";
            } catch (const EFormError& e) {
                EXPECT_STREQ(e.what(), c.Error);
            }
            continue;
        }
        std::unique_ptr<TComponent> form = ReadForm(text, "page.lfm");
        auto* r = dynamic_cast<TLinhagrafo*>(form.get());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->PageWidth(), 1);
        EXPECT_EQ(r->PageLines(), 0);
        auto* p = dynamic_cast<TLNDirectPrint*>(r->FindComponent("P"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->PageLines(), 0);
    }
    // Code that sets such a value is still ignored without an exception, as setters are.
    TLinhagrafo code(nullptr);
    code.SetPageWidth(-5);
    code.SetPageLines(-1);
    EXPECT_EQ(code.PageWidth(), 80);
    EXPECT_EQ(code.PageLines(), 57);
}

}  // namespace
}  // namespace linhagrafo
