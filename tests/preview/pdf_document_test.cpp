// PDF documents written from page files: sheets of the paper named, the lines at six an inch and
// the columns at their fonts' pitch, text operators over the embedded face, and a file whose
// cross-reference table finds every object.
#include "linhagrafo/preview/pdf_document.h"
#include "linhagrafo/preview/symbol_image.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "linhagrafo/platform/text_file.h"

namespace linhagrafo {
namespace {

namespace fs = std::filesystem;

class PdfDocument : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lg-pdf-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        Dir = tmpl;
        if (PdfFaceFiles()[0].empty()) GTEST_SKIP() << "Liberation Mono is not installed";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    std::string Page(const std::string& Name, const std::string& Bytes) {
        const std::string f = (Dir / Name).string();
        std::ofstream(f, std::ios::binary) << Bytes;
        return f;
    }
    static std::string Slurp(const fs::path& P) {
        std::ifstream in(P, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The document's bytes, after checking that its cross-reference table points at each object.
    std::string Written(const std::vector<std::string>& Pages, const std::string& Paper = "") {
        const std::string out = (Dir / "out.pdf").string();
        WritePdfDocument(Pages, out, "Relat\xC3\xB3rio", PdfPaperByName(Paper));
        const std::string pdf = Slurp(out);
        const size_t sx = pdf.rfind("startxref\n");
        EXPECT_NE(sx, std::string::npos);
        if (sx == std::string::npos) return pdf;
        const size_t xref = std::stoul(pdf.substr(sx + 10));
        EXPECT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
        std::istringstream table(pdf.substr(xref + 5));
        int first = 0, count = 0;
        table >> first >> count;
        EXPECT_EQ(first, 0);
        for (int n = 0; n < count; ++n) {
            std::string offset, gen, kind;
            table >> offset >> gen >> kind;
            if (n == 0) continue;
            EXPECT_EQ(kind, "n") << n;
            EXPECT_EQ(pdf.compare(std::stoul(offset), std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0)
                << "object " << n;
        }
        EXPECT_NE(pdf.find("/Size " + std::to_string(count)), std::string::npos);
        return pdf;
    }
    fs::path Dir;
};

std::vector<std::string> All(const std::string& Text, const std::string& Pattern) {
    std::vector<std::string> out;
    const std::regex re(Pattern);
    for (auto it = std::sregex_iterator(Text.begin(), Text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(it->size() > 1 ? (*it)[1].str() : it->str());
    return out;
}

const std::string kHeader80 = "#!LinhagrafoFile!##!Page(66,80)!#\r\n";

TEST_F(PdfDocument, SheetsOfThePaperNamed) {
    const std::string p80 = Page("a.001", kHeader80 + "linha\r\n");
    const std::string p132 = Page("b.001", "#!LinhagrafoFile!##!Page(66,132)!#\r\nlinha larga\r\n");
    struct Case {
        const char* Paper;
        std::vector<std::string> Boxes;
    } cases[] = {
        {"", {"612 792", "1071 792"}},  // the continuous form: 8.5 x 11 in, 14.875 x 11 in for 132 columns
        {"continuous", {"612 792", "1071 792"}},
        {"Letter", {"612 792", "612 792"}},
        {"a4", {"595.28 841.89", "595.28 841.89"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Paper);
        const std::string pdf = Written({p80, p132}, c.Paper);
        EXPECT_EQ(All(pdf, "/MediaBox \\[0 0 ([0-9. ]+)\\]"), c.Boxes);
        EXPECT_NE(pdf.find("/Type /Pages /Count 2 "), std::string::npos);
    }
    EXPECT_THROW(PdfPaperByName("legal"), EInOutError);
}

TEST_F(PdfDocument, LinesAtSixAnInchAndColumnsAtTheirPitch) {
    // 10 cpp, then condensed bold, then 12 cpp italic; a marker holds across the line end.
    const std::string page =
        Page("p.001", kHeader80 + "#!FontDef(0,0,2)!#Dez#!FontDef(0,1,4)!#Condensado\r\nainda\r\n"
                                  "#!FontDef(0,2,3)!#Doze (e) \\ fim\r\n\r\n#!FontDef(0,0,0)!#Cinco\r\n");
    const std::string pdf = Written({page});
    // 66 lines of 12 points fill the 11 inches; a line's baseline 12 points below the one before.
    EXPECT_EQ(All(pdf, "1 0 0 1 ([0-9.]+ [0-9.]+) Tm"),
              (std::vector<std::string>{"18 782.64", "18 770.64", "18 758.64", "18 734.64"}));
    // The face for each style, narrowed or widened to the pitch: 100 % at ten an inch, 58.33 %
    // condensed (4.2 points), 83.33 % at twelve, 200 % at five.
    EXPECT_EQ(All(pdf, "(/F[0-3] 12 Tf [0-9.]+ Tz)"),
              (std::vector<std::string>{"/F0 12 Tf 100 Tz", "/F1 12 Tf 58.33 Tz", "/F2 12 Tf 83.33 Tz",
                                        "/F0 12 Tf 200 Tz"}));
    EXPECT_EQ(All(pdf, "\\((.*)\\) Tj"),
              (std::vector<std::string>{"Dez", "Condensado", "ainda", "Doze \\(e\\) \\\\ fim", "Cinco"}));
    // Each style used is embedded whole, with the map of its codes to Unicode.
    EXPECT_EQ(All(pdf, "/BaseFont /([A-Za-z-]+)").size(), 3u);
    EXPECT_EQ(All(pdf, "/FontFile2").size(), 3u);
    EXPECT_NE(pdf.find("/Encoding /WinAnsiEncoding"), std::string::npos);
    EXPECT_NE(pdf.find("/ToUnicode"), std::string::npos);
    EXPECT_NE(pdf.find("<E7> <00E7>"), std::string::npos) << "c cedilla copies as itself";
    EXPECT_NE(pdf.find("/Title <FEFF00520065006C0061007400F300720069006F>"), std::string::npos);
}

// A symbol marker is drawn as the symbol's modules, filled rectangles over the page: painted
// into a picture and read by zbar they give the cell's text back; the line after a symbol goes
// below it.
TEST_F(PdfDocument, QRCodesAndBarcodesAreDrawnAndTheLinesAfterThemGoBelow) {
    TSymbolSettings qr;
    qr.Kind = syQRCode;
    TSymbolSettings bar;
    bar.Kind = syCode128;
    bar.ModuleSize = 2;
    const std::string page = Page("p.001", kHeader80 + "before\r\n" + SymbolMarker(qr, taCenter, 80, "https://x.example/?a=1") +
                                               std::string(80, ' ') + "\r\n" + SymbolMarker(bar, taLeftJustify, 40, "PED-42") +
                                               std::string(40, ' ') + "\r\nafter\r\n");
    const std::string pdf = Written({page});
    // The lines: "before" on the first, "after" far below the second line's place.
    const std::vector<std::string> at = All(pdf, "1 0 0 1 [0-9.]+ ([0-9.]+) Tm");
    ASSERT_GE(at.size(), 3u);
    const double first = std::stod(at.front()), after = std::stod(at[at.size() - 1]);
    EXPECT_LT(after, first - 3 * 12) << pdf.substr(0, 400);
    // Every rectangle painted black at 4 pixels a point, into a PGM picture of the sheet (612 x 792).
    const int scale = 4, W = 612 * scale, H = 792 * scale;
    std::vector<unsigned char> px(static_cast<size_t>(W) * static_cast<size_t>(H), 255);
    const std::regex re("([0-9.-]+) ([0-9.-]+) ([0-9.]+) ([0-9.]+) re");
    int rects = 0;
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), re); it != std::sregex_iterator(); ++it, ++rects) {
        const double x = std::stod((*it)[1]), y = std::stod((*it)[2]), w = std::stod((*it)[3]), h = std::stod((*it)[4]);
        for (int j = static_cast<int>(std::lround((792 - y - h) * scale)); j < std::lround((792 - y) * scale); ++j)
            for (int i = static_cast<int>(std::lround(x * scale)); i < std::lround((x + w) * scale); ++i)
                if (i >= 0 && j >= 0 && i < W && j < H) px[static_cast<size_t>(j) * static_cast<size_t>(W) + static_cast<size_t>(i)] = 0;
    }
    EXPECT_GT(rects, 20);
    const std::string pgm = (Dir / "sheet.pgm").string();
    {
        std::ofstream out(pgm, std::ios::binary);
        out << "P5\n" << W << " " << H << "\n255\n";
        out.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
    }
    const std::string cmd = "zbarimg --quiet --raw '" + pgm + "' > '" + (Dir / "read.txt").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<std::string> read;
    std::istringstream lines(Slurp(Dir / "read.txt"));
    for (std::string l; std::getline(lines, l);) read.push_back(l);
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<std::string>{"PED-42", "https://x.example/?a=1"}));
    // The barcode's text is text of the document, under its bars.
    EXPECT_NE(pdf.find("(PED-42) Tj"), std::string::npos);
}

TEST_F(PdfDocument, WhatALineHoldsShowsAsOnTheScreen) {
    struct Case {
        const char* Name;
        std::string Line;
        std::vector<std::string> Shown;
    } cases[] = {
        {"an unterminated marker shows its # as @", "a #!FontDef(0,1", {"a ", "@", "!FontDef\\(0,1"}},
        {"markers of other kinds are left out", "x#!Nada!#y", {"x", "y"}},
        {"control characters as blanks, a soft hyphen as a hyphen", std::string("t\tu\x01v\xAD"), {"t u v-"}},
        {"accents in Windows-1252 as they are", "a\xE7\xE3o", {"a\xE7\xE3o"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string pdf = Written({Page("c.001", kHeader80 + c.Line + "\r\n")});
        EXPECT_EQ(All(pdf, "\\((.*)\\) Tj"), c.Shown);
    }
}

TEST_F(PdfDocument, APageOfMoreLinesThanTheSheetHoldsHasThemCloserAndAWideOneNarrower) {
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "l\r\n";
    const std::string pdf = Written({Page("d.001", "#!LinhagrafoFile!##!Page(100,132)!#\r\n" + lines)}, "letter");
    const auto at = All(pdf, "1 0 0 1 [0-9.]+ ([0-9.]+) Tm");
    ASSERT_EQ(at.size(), 100u) << "every line is on the sheet";
    EXPECT_NEAR(std::stod(at[0]) - std::stod(at[1]), 7.92, 0.011) << "792 points for 100 lines";
    // 132 columns at ten an inch are 13.2 inches: narrowed to the 8 inches between the margins
    // (4.36 points a character, the glyphs of 7.92 points at 91.83 %).
    EXPECT_EQ(All(pdf, "/F0 ([0-9.]+ Tf [0-9.]+) Tz"), (std::vector<std::string>{"7.92 Tf 91.83"}));
}

TEST_F(PdfDocument, NothingIsLeftWhenAPageFileIsBad) {
    const std::string good = Page("g.001", kHeader80 + "ok\r\n");
    const std::string bad = Page("b.001", "no header\r\n");
    const std::string out = (Dir / "bad.pdf").string();
    EXPECT_THROW(WritePdfDocument({good, bad}, out, "t"), EInOutError);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_THROW(WritePdfDocument({}, out, "t"), EInOutError);
    EXPECT_THROW(WritePdfDocument({good}, (Dir / "no" / "such.pdf").string(), "t"), EInOutError);
}

}  // namespace
}  // namespace linhagrafo
