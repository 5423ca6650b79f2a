// Symbol cells in an HTML export: each QR code or barcode is an inline SVG of its modules in the
// cell's table cell. The SVG's rectangles are painted into a picture and read back with zbar, so
// the page carries the symbol itself, not a picture of something else.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "html_fixture.h"
#include "linhagrafo/preview/symbol_image.h"
#include "tool_run.h"

namespace linhagrafo::testing {
namespace {

// The SVGs of a page, in order.
std::vector<std::string> Svgs(const std::string& Page) {
    std::vector<std::string> r;
    for (size_t at = Page.find("<svg"); at != std::string::npos; at = Page.find("<svg", at + 1))
        r.push_back(Page.substr(at, Page.find("</svg>", at) + 6 - at));
    return r;
}

// Paints the rectangles of the SVG's path ("M x yhWvHh-Wz" each) black on white, Scale pixels a
// unit, into a PGM picture; returns its size.
std::pair<int, int> Paint(const std::string& Svg, int Scale, const std::string& File) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(Svg, m, std::regex("width=\"(\\d+)\" height=\"(\\d+)\""))) << Svg;
    const int w = std::stoi(m[1]) * Scale, h = std::stoi(m[2]) * Scale;
    std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h), 255);
    const std::regex rect("M(\\d+) (\\d+)h(\\d+)v(\\d+)h-\\d+z");
    for (auto it = std::sregex_iterator(Svg.begin(), Svg.end(), rect); it != std::sregex_iterator(); ++it) {
        const int x = std::stoi((*it)[1]) * Scale, y = std::stoi((*it)[2]) * Scale;
        const int rw = std::stoi((*it)[3]) * Scale, rh = std::stoi((*it)[4]) * Scale;
        for (int j = y; j < y + rh && j < h; ++j)
            for (int i = x; i < x + rw && i < w; ++i) px[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)] = 0;
    }
    // A white margin around it, as paper has.
    const int margin = 20 * Scale;
    const int W = w + 2 * margin, H = h + 2 * margin;
    std::ofstream out(File, std::ios::binary);
    out << "P5\n" << W << " " << H << "\n255\n";
    std::vector<unsigned char> row(static_cast<size_t>(W), 255);
    for (int j = 0; j < H; ++j) {
        std::fill(row.begin(), row.end(), 255);
        if (j >= margin && j < margin + h)
            std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(j - margin) * w, w, row.begin() + margin);
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    return {W, H};
}

class SymbolExport : public HtmlFixture {};

TEST_F(SymbolExport, EachSymbolIsAnSvgThatReadsBackToTheCellsText) {
    struct TCase {
        TLNSymbol Kind;
        std::string Text;
    };
    const TCase cases[] = {
        {syQRCode, "https://loja.example/nfce?pedido=101&x=<1>"},
        {syCode128, "PED-000101"},
        {syEAN13, "7891000315507"},
    };
    auto* band = AddTextBand(btTitle, {});
    for (const auto& c : cases) {
        TTextCell* cell = AddLine(band, {c.Text})->TextCells()->GetItem(0);
        cell->SetSymbol(c.Kind);
        cell->SetModuleSize(c.Kind == syQRCode ? 4 : 2);
    }
    exporter->Execute();
    const std::string page = Page("vendas.htm");
    const std::vector<std::string> svgs = Svgs(page);
    ASSERT_EQ(svgs.size(), 3u) << page;
    // The text is in no place of the page but the barcode's readable line (escaped as XML).
    EXPECT_EQ(page.find("pedido=101&x=<1>"), std::string::npos);
    EXPECT_NE(svgs[1].find(">PED-000101</text>"), std::string::npos) << svgs[1];
    for (size_t i = 0; i < svgs.size(); ++i) {
        const std::string file = dir + "/symbol" + std::to_string(i) + ".pgm";
        Paint(svgs[i], 2, file);
        const lgtest::TToolRun z = lgtest::RunTool("", "zbarimg", {"--quiet", "--raw", file}, dir);
        ASSERT_EQ(z.Status, 0) << z.Err << "\n" << svgs[i];
        EXPECT_EQ(z.Out, cases[i].Text + "\n");
    }
    // The page with its SVGs parses under the HTML5 rules, as browsers read it.
    const std::string cmd = "python3 '" + std::string(LG_GOLDEN_DIR) + "/../html/check_html.py' '" + htmlDir + "' 1";
    const int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0);
}

TEST_F(SymbolExport, TextThatCannotBeItsSymbolStopsTheExport) {
    auto* band = AddTextBand(btTitle, {});
    AddLine(band, {"12345"})->TextCells()->GetItem(0)->SetSymbol(syEAN13);
    try {
        exporter->Execute();
        FAIL() << "exported";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Linhagrafo Erro: 12345: EAN-13 takes 12 or 13 digits !");
    }
    EXPECT_EQ(report->State(), stNone);
}

}  // namespace
}  // namespace linhagrafo::testing
