// The page renderer on the recording canvas: a character is (3 |Height| + 2) / 5 pixels wide and
// |Height| high, so the reference font (12-point Courier New, Height -16) has cells w = 10, h = 16
// and a line pitch L = 16 + 16 div 3 = 21. Every position below follows from those numbers.
#include "linhagrafo/preview/page_renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "linhagrafo/platform/text_file.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/preview/symbol_image.h"

namespace linhagrafo {
namespace {

constexpr int w = 10, h = 16, L = 21;

const std::string kHeader66x136 = "#!LinhagrafoFile!##!Page(66,136)!#";

// rfind from position 0 can match only at the start, so this is a prefix test; an empty prefix
// matches any call and returns the whole recording. The reference cast throws std::bad_cast if the
// bitmap is not a recording one.
std::vector<std::string> Calls(TBitmap& B, const std::string& Prefix) {
    std::vector<std::string> r;
    for (const auto& c : dynamic_cast<TRecordingBitmap&>(B).Recording().Calls)
        if (c.rfind(Prefix, 0) == 0) r.push_back(c);
    return r;
}

// Spells a call exactly as the recording canvas does, since the tests compare whole strings. The
// font part is face, height and style number; the colour is fixed to black.
std::string Text(int X, int Y, const std::string& S, const std::string& Font = "Courier New,-16,0") {
    return "TextOut " + std::to_string(X) + "," + std::to_string(Y) + " '" + S + "' font=" + Font + " color=#000000";
}

// Draws a page file given as its lines (the header first) and returns the text drawn.
std::vector<std::string> DrawPageText(TLNViewDraw& Draw, const std::string& File) {
    TPageFileReader reader(File);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    // After a failed load the calls recorded so far are still returned.
    EXPECT_TRUE(Draw.LoadPageFrom(reader));
    return Calls(Draw.PageBitmap(), "TextOut");
}

// A run's top is the bottom of its line less the height of its font. The first line ends at 21, so
// a 16-pixel font starts at 5, the 12-pixel one at 9 and the 29-pixel one at -8. Text starts three
// cells in, at x = 30, and moves on by the width of each run: "ABC" takes 30 pixels and puts "DEF"
// at 60.
TEST(PageRenderer, RunsOfALineStandOnOneBottomLineInTheirFonts) {
    struct Case {
        const char* Name;
        // In these cases the second number of FontDef sets the style, and the third picks height
        // and face: 0 gives -29, 2 gives -16, 3 gives -13 and 4 gives Terminal at -12. A number
        // that is missing or unreadable leaves its part alone, so the bold of FontDef(x,1)
        // survives FontDef(,,3).
        std::string Line;
        std::vector<std::string> Expected;
    } cases[] = {
        {"a marker of bold 10 cpp between two texts",
         "ABC#!FontDef(0,1,2)!#DEF",
         {Text(30, L - h, "ABC"), Text(60, L - h, "DEF", "Courier New,-16,1")}},
        {"5 cpp is taller (29 px): its top is higher, its bottom the same",
         "ab#!FontDef(0,0,0)!#CD",
         {Text(30, L - h, "ab"), Text(50, L - 29, "CD", "Courier New,-29,0")}},
        {"condensed is the narrow Terminal face (12 px high, 7 wide)",
         "#!FontDef(0,0,4)!#xy#!FontDef(0,2,2)!#z",
         {Text(30, L - 12, "xy", "Terminal,-12,0"), Text(44, L - h, "z", "Courier New,-16,2")}},
        {"a marker of another kind draws nothing",
         "ONE#!Other(1,2)!#TWO",
         {Text(30, L - h, "ONE"), Text(60, L - h, "TWO")}},
        {"an unterminated marker is drawn in full with its # as @",
         "A#!B",
         {Text(30, L - h, "A"), Text(40, L - h, "@!B")}},
        {"an unterminated font marker changes no font",
         "#!FontDef(0,1,2",
         {Text(30, L - h, "@!FontDef(0,1,2")}},
        {"only the #! without a later !# turns into @",
         "#!x!#a#!b",
         {Text(30, L - h, "a"), Text(40, L - h, "@!b")}},
        {"a marker in lower case still changes the font",
         "#!fontdef(0,3,2)!#q",
         {Text(30, L - h, "q", "Courier New,-16,3")}},
        {"missing and non-numeric numbers keep the font's values",
         "#!FontDef(x,1)!#a#!FontDef(,,3)!#b",
         {Text(30, L - h, "a", "Courier New,-16,1"), Text(40, L - 13, "b", "Courier New,-13,1")}},
        {"huge numbers keep or wrap to a size the faces do not have: face and size stay",
         "#!FontDef(99999999999,70000,1000)!#a",
         {Text(30, L - h, "a")}},
    };
    for (const auto& c : cases) {
        TLNViewDraw draw;
        EXPECT_EQ(DrawPageText(draw, kHeader66x136 + "\r\n" + c.Line + "\r\n"), c.Expected) << c.Name;
    }
}

TEST(PageRenderer, AFontStaysInForceAcrossLinesAndEveryPageStartsWithTheDefault) {
    TLNViewDraw draw;
    // The last line is a single blank, which is drawn as a run of its own. The lines end at 21, 42
    // and 63, so the 13-pixel font starts at 8, 29 and 50.
    const std::string page = kHeader66x136 + "\r\nA#!FontDef(0,1,3)!#B\r\nC\r\n \r\n";
    const std::vector<std::string> expected = {Text(30, L - h, "A"), Text(40, L - 13, "B", "Courier New,-13,1"),
                                               Text(30, 2 * L - 13, "C", "Courier New,-13,1"),
                                               Text(30, 3 * L - 13, " ", "Courier New,-13,1")};
    EXPECT_EQ(DrawPageText(draw, page), expected);
    // The same object draws again while bold at -13 is still in force from the first page. The
    // result holds D alone, so the recording has to start afresh with the page too.
    EXPECT_EQ(DrawPageText(draw, kHeader66x136 + "\r\nD\r\n"), std::vector<std::string>{Text(30, L - h, "D")});
}

// A symbol marker draws its symbol's modules black with the top at its line's text top, centred
// in its cell's width, at 12 printer dots to the 10-pixel reference character; the lines after it
// move down below it by whole line pitches; its cell's blanks are not drawn over it.
TEST(PageRenderer, ASymbolIsDrawnInItsCellAndTheLinesAfterItGoBelowIt) {
    TSymbolSettings symbol;
    symbol.Kind = syQRCode;
    symbol.ModuleSize = 6;  // 6 dots: 5 pixels
    TSymbolModules modules;
    std::string error;
    ASSERT_TRUE(EncodeSymbol(symbol, "https://x.example/1", modules, error)) << error;
    const TSymbolSize size = SymbolPictureSize(symbol, modules, 10.0 / 12, h);
    ASSERT_EQ(size.Width, modules.Columns * 5);
    const std::string marker = SymbolMarker(symbol, taCenter, 40, "https://x.example/1");
    TLNViewDraw draw;
    const std::vector<std::string> text =
        DrawPageText(draw, kHeader66x136 + "\r\nA\r\n" + marker + std::string(40, ' ') + "|\r\nB\r\n");
    const int top = 2 * L - h;
    const int left = 30 + (40 * w - size.Width) / 2;
    const int below = top + size.Height - 2 * L;
    const int next = 3 * L + (below + L - 1) / L * L;
    EXPECT_EQ(text, (std::vector<std::string>{Text(30, L - h, "A"), Text(30 + 40 * w, 2 * L - h, "|"),
                                              Text(30, next - h, "B")}));
    // The white box of the picture, then its dark modules inside it, row by row.
    const std::vector<std::string> fills = Calls(draw.PageBitmap(), "FillRect");
    const std::string box = "FillRect " + std::to_string(left) + "," + std::to_string(top) + "," +
                            std::to_string(left + size.Width) + "," + std::to_string(top + size.Height) + " brush=#FFFFFF";
    const auto at = std::find(fills.begin(), fills.end(), box);
    ASSERT_NE(at, fills.end()) << box;
    int dark = 0;
    for (auto it = at + 1; it != fills.end(); ++it) {
        ASSERT_NE(it->find("brush=#000000"), std::string::npos) << *it;
        int x1, y1, x2, y2;
        ASSERT_EQ(std::sscanf(it->c_str(), "FillRect %d,%d,%d,%d", &x1, &y1, &x2, &y2), 4);
        EXPECT_GE(x1, left);
        EXPECT_LE(x2, left + size.Width);
        EXPECT_GE(y1, top + 2 * 5);  // under the quiet zone of two modules
        EXPECT_LE(y2, top + size.Height - 2 * 5);
        dark += (x2 - x1) / 5;
    }
    int expected = 0;
    for (unsigned char m : modules.Cells) expected += m;
    EXPECT_EQ(dark, expected);
    EXPECT_EQ(draw.LineBelow(), 0);  // of the last line drawn, B

    // A marker that does not read draws nothing, and its blanks print as text.
    TLNViewDraw damaged;
    const std::vector<std::string> plain =
        DrawPageText(damaged, kHeader66x136 + "\r\n#!Symbol(1,1,4,80,1,2,3,4G)!#   x\r\n");
    EXPECT_EQ(plain, std::vector<std::string>{Text(30, L - h, "   x")});
    for (const auto& f : Calls(damaged.PageBitmap(), "FillRect")) EXPECT_EQ(f.find("#000000"), std::string::npos) << f;
}

TEST(PageRenderer, SheetOf66By136Is68LinePitchesBy142Cells) {
    TLNViewDraw draw;
    TRect text;
    draw.DimPage(kHeader66x136, text);
    TBitmap& b = draw.PageBitmap();
    EXPECT_EQ(b.Width(), 142 * w);
    EXPECT_EQ(b.Height(), 68 * L);
    // The text area is three cells in from the sides and one line pitch in from top and bottom:
    // 30, 21, 1390, 1407 on a sheet of 1420 by 1428 pixels.
    EXPECT_EQ(text, (TRect{3 * w, L, 142 * w - 3 * w, 68 * L - L}));
    const int W = 142 * w, H = 68 * L;
    const std::vector<std::string> drawn = dynamic_cast<TRecordingBitmap&>(b).Recording().Calls;
    // The whole list is compared, so the order counts: the white fill must come first or it would
    // cover the border and the guides.
    const std::vector<std::string> expected = {
        "FillRect 0,0," + std::to_string(W) + "," + std::to_string(H) + " brush=#FFFFFF",
        // grey border around the sheet
        "MoveTo 0,0", "LineTo " + std::to_string(W - 1) + ",0 pen=#808080",
        "LineTo " + std::to_string(W - 1) + "," + std::to_string(H - 1) + " pen=#808080",
        "LineTo 0," + std::to_string(H - 1) + " pen=#808080", "LineTo 0,0 pen=#808080",
        // silver guides at 2 w and W - 2 w, top to bottom
        "MoveTo 20,0", "LineTo 20," + std::to_string(H) + " pen=#C0C0C0",
        "MoveTo " + std::to_string(W - 20) + ",0", "LineTo " + std::to_string(W - 20) + "," + std::to_string(H) + " pen=#C0C0C0"};
    EXPECT_EQ(drawn, expected);
    // The recorded calls give a pen's colour but not its style, so the style is read from the
    // canvas itself.
    EXPECT_EQ(b.Canvas().Pen().Style, psSolid) << "the pen is solid again";
}

TEST(PageRenderer, HeaderSizesFromForeignFilesAreDefaultedOrCapped) {
    struct Case {
        const char* Name;
        std::string Header;
        // Lines and columns fall back separately: a line number that does not fit gives 60 and
        // leaves the 40 columns beside it in force.
        int Lines, Columns;
    } cases[] = {
        {"prefix alone", "#!LinhagrafoFile!#", 60, 80},
        {"empty numbers", "#!LinhagrafoFile!##!Page(,)!#", 60, 80},
        {"letter case of the page part", "#!LINHAGRAFOFILE!##!page(66,132)!#", 66, 132},
        {"zero lines and columns take the defaults", "#!LinhagrafoFile!##!Page(0,0)!#", 60, 80},
        {"negative sizes take the defaults", "#!LinhagrafoFile!##!Page(-5,-1)!#", 60, 80},
        {"huge sizes stop at the cap", "#!LinhagrafoFile!##!Page(2000000000,2000000000)!#", MaxSheetLines,
         MaxSheetColumns},
        {"a number beyond 32 bits is no number", "#!LinhagrafoFile!##!Page(99999999999,40)!#", 60, 40},
    };
    for (const auto& c : cases) {
        TLNViewDraw draw;
        TRect text;
        draw.DimPage(c.Header, text);
        // The size is read back from the pixels: two extra line pitches in height and six extra
        // cells in width. 60 lines by 80 columns make 62 × 21 = 1302 by 86 × 10 = 860.
        EXPECT_EQ(draw.PageBitmap().Height(), (c.Lines + 2) * L) << c.Name;
        EXPECT_EQ(draw.PageBitmap().Width(), (c.Columns + 6) * w) << c.Name;
    }
}

TEST(PageRenderer, TextPastTheSheetIsClippedAndNotEvenMeasured) {
    TLNViewDraw draw;
    // A line of a million characters on a sheet of 10 columns (160 px): the run is cut to the
    // cells that reach into the sheet, 13 from x = 30.
    const std::string longLine(1000000, 'x');
    std::string file = "#!LinhagrafoFile!##!Page(3,10)!#\r\n" + longLine + "#!FontDef(0,1,2)!#\r\nB\r\n";
    // A million more lines below a sheet of 3 lines: only those that can show are drawn.
    for (int i = 0; i < 1000000; ++i) file += "more\r\n";
    const auto drawn = DrawPageText(draw, file);
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], Text(30, L - h, std::string(13, 'x')));
    EXPECT_EQ(drawn[1], Text(30, 2 * L - h, "B", "Courier New,-16,1")) << "the marker past the edge still applies";
    // The sheet is 5 L high; lines whose top is at or below it are not drawn.
    for (const auto& d : drawn) {
        // The first comma in "TextOut x,y" stands before y, and stoi stops at the blank after the
        // number.
        const int y = std::stoi(d.substr(d.find(',') + 1));
        EXPECT_LT(y, 5 * L) << d;
    }
}

TEST(PageRenderer, ManyUnterminatedMarkersTakeLinearTime) {
    // Every "#!" here lacks a "!#": each would search the rest of the line for one.
    std::string line;
    // This makes 600000 characters. A search to the end of the line from each marker would take
    // about 200000 × 300000 steps, 60 thousand million, and the test would seem to hang.
    for (int i = 0; i < 200000; ++i) line += "#!a";
    TLNViewDraw draw;
    const auto drawn = DrawPageText(draw, "#!LinhagrafoFile!##!Page(2,20)!#\r\n" + line + "\r\n");
    ASSERT_FALSE(drawn.empty());
    // An unterminated marker starts a run of its own, so the first run stops at the second "#!"
    // after three characters.
    EXPECT_EQ(drawn[0], Text(30, L - h, "@!a"));
}

TEST(PageRenderer, AFileWithoutTheHeaderIsNotDrawn) {
    // The second text has a good header, but on its second line, where it does not count. The
    // third lacks the end of the prefix.
    for (const std::string file : {"", "hello\r\n#!LinhagrafoFile!#\r\n", "#!LinhagrafoFil\r\n", "\x89PNG\r\n\x1a\n"}) {
        TLNViewDraw draw;
        TPageFileReader reader(file);
        EXPECT_FALSE(draw.LoadPageFrom(reader)) << file;
        EXPECT_EQ(draw.PageBitmap().Width(), 0);
    }
}

// Pages of a real store, in a system folder of the test's own.
class PageRendererStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lgrender.XXXXXX").string();
        // mkdtemp fills in the X's inside the string's own buffer, so tmpl holds the final name
        // afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Root = tmpl;
        // Has to be set before the store is made, because the store creates its folder on
        // construction.
        setenv("LINHAGRAFO_SYSDIR", Root.c_str(), 1);
        Store = std::make_unique<TLNViewCtrl>();
        Store->SetStartPage(1);
        Store->StartPreview();
    }
    void TearDown() override {
        // The store deletes its own files and folder when it is destroyed, so it goes while the
        // root folder still exists.
        Store.reset();
        unsetenv("LINHAGRAFO_SYSDIR");
        std::filesystem::remove_all(Root);
    }
    // Follows the order the store asks for: CreateNewPage hands out a descriptor, the caller
    // writes and closes it, and PostPage then counts the page.
    void PostPage(const std::string& Content) {
        const int fd = Store->CreateNewPage();
        ASSERT_EQ(write(fd, Content.data(), Content.size()), static_cast<ssize_t>(Content.size()));
        close(fd);
        Store->PostPage();
    }
    std::string Root;
    std::unique_ptr<TLNViewCtrl> Store;
};

TEST_F(PageRendererStoreTest, DrawPageCopiesTheSheetOfAValidPageAndABlankSheetOtherwise) {
    PostPage(kHeader66x136 + "\r\nHELLO\r\n");
    // The store counts this page although it has no header; the content matters only when the page
    // is drawn.
    PostPage("not a page file\r\n");
    TLNViewDraw draw;
    TRecordingBitmap shown;
    draw.DrawPage(nullptr, 1);  // no bitmap: nothing happens
    draw.DrawPage(&shown, 1);
    EXPECT_EQ(shown.Width(), 80 * w) << "no store: a blank sheet of 80 cells";
    EXPECT_EQ(shown.Height(), 60 * h) << "and 60 character heights, without the line pitch";

    draw.SetViewControl(Store.get());
    EXPECT_TRUE(draw.Active());
    EXPECT_EQ(draw.GetStartPage(), 1);
    EXPECT_EQ(draw.GetPageCount(), 2);
    draw.DrawPage(&shown, 1);
    EXPECT_EQ(shown.Width(), 142 * w);
    EXPECT_EQ(shown.Height(), 68 * L);
    EXPECT_EQ(Calls(shown, "TextOut"), std::vector<std::string>{Text(30, L - h, "HELLO")});

    // A file without the header: the sheet drawn before, cleared, at its size.
    draw.DrawPage(&shown, 2);
    EXPECT_EQ(shown.Width(), 142 * w);
    // The empty prefix matches any call, so not even the white fill or the border may be left in
    // the recording.
    EXPECT_TRUE(Calls(shown, "").empty());

    // A page that is not valid (beyond the count, or its file gone) is the blank sheet.
    draw.DrawPage(&shown, 3);
    EXPECT_EQ(shown.Width(), 80 * w);
    // Page 1 was drawn before. Taking its file away shows that validity is looked up at the draw
    // and not remembered.
    std::filesystem::remove(Store->GetPage(1));
    draw.DrawPage(&shown, 1);
    EXPECT_EQ(shown.Height(), 60 * h);
}

TEST(PageRenderer, WithoutAStoreEverythingIsNoneOrZero) {
    TLNViewDraw draw;
    EXPECT_EQ(draw.GetViewControl(), nullptr);
    EXPECT_FALSE(draw.Active());
    EXPECT_FALSE(draw.ValidPage(1));
    EXPECT_EQ(draw.GetPageCount(), 0);
    EXPECT_EQ(draw.GetStartPage(), 0);
    // LoadPage leaves the bitmap without a size here, whereas DrawPage without a store supplies a
    // blank sheet.
    draw.LoadPage(1);
    EXPECT_EQ(draw.PageBitmap().Width(), 0);
}

TEST(ViewImage, ZoomHasAFloorOf20AndScalesTheSheet) {
    TLNViewImage image(nullptr);
    EXPECT_EQ(image.Zoom(), 100);
    // The blank sheet: 86 cells by 62 rows of 1.5 character heights.
    EXPECT_EQ(image.Bitmap().Width(), 86 * w);
    EXPECT_EQ(image.Bitmap().Height(), 62 * (h + h / 2));
    EXPECT_EQ(image.Width(), 86 * w);

    TRecordingBitmap sheet;
    sheet.SetSize(961, 1441);
    image.SetBitmap(&sheet);
    EXPECT_EQ(image.Width(), 86 * w) << "a new picture alone does not resize the control";
    struct Case {
        // Sizes are cut down to whole pixels: at zoom 20, 961 gives 192 and 1441 gives 288. In the
        // last case the zoom is kept as asked and only the size stops at the cap. 961 × 2000000000
        // does not fit in 32 bits, so a plain int product would go wrong before the cap is
        // applied.
        int Asked, Zoom, Width, Height;
    } cases[] = {
        {50, 50, 480, 720},    // 961 × 50 div 100 = 480, 1441 × 50 div 100 = 720
        {5, 20, 192, 288},     // below 20: 20
        {300, 300, 2883, 4323},
        {100, 100, 961, 1441},
        {2000000000, 2000000000, TLNViewImage::MaxImageSize, TLNViewImage::MaxImageSize},
    };
    for (const auto& c : cases) {
        image.SetZoom(c.Asked);
        EXPECT_EQ(image.Zoom(), c.Zoom) << c.Asked;
        EXPECT_EQ(image.Width(), c.Width) << c.Asked;
        EXPECT_EQ(image.Height(), c.Height) << c.Asked;
    }
    image.SetBounds(7, 9, 1, 1);
    image.SetZoom(50);
    EXPECT_EQ(image.Left(), 7) << "the position stays";
    EXPECT_EQ(image.Top(), 9);

    image.SetBitmap(nullptr);
    EXPECT_EQ(image.Bitmap().Width(), 86 * w) << "no bitmap: the blank sheet again";
}

TEST(ViewImage, PaintsWhiteThenStretchesTheSheetOverItself) {
    TLNViewImage image(nullptr);
    TRecordingBitmap sheet;
    sheet.SetSize(961, 1441);
    image.SetBitmap(&sheet);
    int changes = 0;
    // Attached after SetBitmap, so the single change counted below comes from SetZoom.
    image.OnChange = [&](TLNViewImage*) { ++changes; };
    image.SetZoom(50);
    EXPECT_EQ(changes, 1);
    TRecordingCanvas canvas;
    image.Paint(canvas);
    // The fill must come before the stretch, or it would wipe out the sheet.
    EXPECT_EQ(canvas.Calls, (std::vector<std::string>{"FillRect 0,0,480,720 brush=#FFFFFF",
                                                      "StretchDraw 0,0,480,720 from 961x1441"}));
}

// CR followed by LF is one line end, and either alone is one as well, which is why LF CR leaves an
// empty line between them. Text after the last end is still a line, but an end at the very end of
// the data starts no further one.
TEST(PageFileReader, LinesEndAtCrLfLfOrCr) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> Lines;
    } cases[] = {
        {"empty", "", {}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF and a last line without an end", "a\nb", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"empty lines", "\r\n\r\n", {"", ""}},
    };
    for (const auto& c : cases) {
        TPageFileReader r(c.Bytes);
        std::vector<std::string> got;
        std::string line;
        while (r.ReadLine(line)) got.push_back(line);
        EXPECT_EQ(got, c.Lines) << c.Name;
    }
}

TEST(PageFileReader, FilesAreReadInBlocksWithoutSplittingACrLf) {
    // The process number keeps test runs that share the temporary folder apart.
    const auto dir = std::filesystem::temp_directory_path() / ("lgreader" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "page.001").string();
    // A CR LF across the reader's 64 KiB block boundary, a line longer than a block, no final end.
    const std::string first(64 * 1024 - 1, 'a'), second(200000, 'b');
    {
        std::ofstream out(file, std::ios::binary);
        out << first << "\r\n" << second << "\r\nlast";
    }
    auto reader = TPageFileReader::Open(file);
    ASSERT_TRUE(reader.has_value());
    // Reading starts after the move, so the open file and the reading position must travel with
    // the object.
    auto moved = std::move(*reader);
    std::vector<std::string> got;
    std::string line;
    while (moved.ReadLine(line)) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{first, second, "last"}));
    // Linux lets a folder be opened for reading, so a successful open alone does not prove that
    // there is a file.
    EXPECT_FALSE(TPageFileReader::Open(dir.string()).has_value()) << "a folder is no page file";
    EXPECT_FALSE(TPageFileReader::Open((dir / "missing").string()).has_value());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace linhagrafo
