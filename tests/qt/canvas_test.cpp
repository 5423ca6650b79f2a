/*
 * Draws text, lines, shapes and bitmaps through TQtCanvas and TQtBitmap and checks the outcome in
 * pixels. A drawing case makes a small bitmap, sets font, pen or brush on its Canvas(), draws,
 * then reads Image() back and compares exact colours or counts what is not white. That count works
 * because a new bitmap starts white. The font cases measure text widths instead, and their results
 * depend on the fonts the machine has.
 */
#include "linhagrafo/qt/canvas.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImageReader>
#include <filesystem>
#include <unistd.h>

namespace linhagrafo {
namespace {

// Sets the style on each call, so a font reused in a loop loses the bold or italic of the round
// before. Colour is not touched. Heights here are negative and their absolute value is the pixel
// size: -16 asks for 16 pixels.
void SetScreenFont(TFont& F, const std::string& Face, int Height, TFontStyles Style = 0) {
    F.SetName(Face);
    F.SetHeight(Height);
    F.SetPitch(fpFixed);
    F.SetStyle(Style);
}

// Alpha counts too: QImage::pixel returns 0xAARRGGBB, so a transparent pixel would be taken for
// ink.
constexpr QRgb kWhite = 0xFFFFFFFF;

// Pixels of Rect that are not white.
int InkIn(const QImage& Image, QRect Rect) {
    int n = 0;
    // Clipping lets callers pass areas that run past the edge. If nothing is left, bottom() is
    // less than top() and the count stays 0.
    Rect &= Image.rect();
    // bottom() and right() are the last row and column inside the rectangle, hence <=: height 20
    // from y 0 covers rows 0 to 19.
    for (int y = Rect.top(); y <= Rect.bottom(); ++y)
        for (int x = Rect.left(); x <= Rect.right(); ++x)
            if (Image.pixel(x, y) != kWhite) ++n;
    return n;
}

TEST(QtScreenFont, PrinterFacesResolveToAFixedPitchFace) {
    struct Case {
        const char* Face;
        int Height;
    } cases[] = {{"Courier New", -29}, {"Courier New", -16}, {"Courier New", -13}, {"Terminal", -12},
                 {"No Such Face At All", -16}};
    for (const auto& c : cases) {
        TFont f;
        SetScreenFont(f, c.Face, c.Height);
        const QFont q = ToQFont(f);
        // QFont only holds what was requested; QFontInfo describes the font that was really found.
        const QFontInfo info(q);
        EXPECT_TRUE(info.fixedPitch()) << c.Face << " resolved to " << info.family().toStdString();
        EXPECT_EQ(q.pixelSize(), -c.Height) << c.Face;
    }
    // Liberation Mono (fonts-liberation) is the face with Courier New's metrics.
    TFont courier;
    SetScreenFont(courier, "Courier New", -16);
    EXPECT_EQ(QFontInfo(ToQFont(courier)).family(), "Liberation Mono");
}

TEST(QtScreenFont, CellsAreWholePixelsSoRunsStayOnTheGrid) {
    TQtCanvas c;
    for (int height : {-29, -19, -16, -13, -12}) {
        SetScreenFont(c.Font(), "Courier New", height);
        const int w = c.TextWidth("W");
        EXPECT_GT(w, 0);
        // Guards against fractional advances: at 9.6 pixels a letter, 136 letters would end near
        // 1306 instead of 1360, and columns would drift from the grid. The narrow i also shows
        // that the width comes from the cell and not from the glyph.
        EXPECT_EQ(c.TextWidth(std::string(136, 'i')), 136 * w) << "height " << height;
        c.Font().SetStyle(fsBold | fsItalic);
        EXPECT_EQ(c.TextWidth("W"), w) << "bold italic keeps the cell, height " << height;
    }
}

TEST(QtScreenFont, EveryByteTakesOneCellOfAFixedPitchFace) {
    TQtBitmap b(400, 30);
    TCanvas& c = b.Canvas();
    SetScreenFont(c.Font(), "Courier New", -16);
    c.Font().SetColor(clBlack);
    const int w = c.TextWidth("W");
    // A tab would jump to a tab stop and a soft hyphen take no room: here they are one cell each,
    // drawn as a blank and a hyphen, so the text after them stays in its column.
    const std::string text = "a\tb\xAD" "c\x80\xE7";
    // Seven bytes fill cells 0 to 6: a, tab, b, 0xAD, c, 0x80, 0xE7. The literal is split after
    // \xAD because the hex escape would otherwise swallow the c as another digit.
    EXPECT_EQ(c.TextWidth(text), 7 * w);
    c.TextOut(0, 0, text);
    const QImage& img = b.Image();
    EXPECT_EQ(InkIn(img, QRect(w, 0, w, 20)), 0) << "the tab is a blank cell";
    EXPECT_GT(InkIn(img, QRect(3 * w, 0, w, 20)), 0) << "the soft hyphen shows";
    EXPECT_GT(InkIn(img, QRect(6 * w, 0, w, 20)), 0) << "c cedilla in the seventh cell";
    EXPECT_EQ(InkIn(img, QRect(7 * w, 0, 400, 30)), 0);
}

TEST(QtScreenFont, CondensedFaceIsVisiblyNarrowerThanTenPitch) {
    TQtCanvas c;
    SetScreenFont(c.Font(), "Courier New", -16);
    const int tenPitch = c.TextWidth(std::string(40, 'x'));
    SetScreenFont(c.Font(), "Terminal", -12);
    const int condensed = c.TextWidth(std::string(40, 'x'));
    // Asks for less than three quarters of the width without dividing. If forty letters at ten
    // pitch take 400 pixels, the condensed ones must stay below 300, so a 7 pixel cell passes
    // (280) and an 8 pixel cell fails (320).
    EXPECT_LT(condensed * 4, tenPitch * 3) << "condensed " << condensed << " against " << tenPitch;
}

TEST(QtBitmap, NewSizeIsWhite) {
    TQtBitmap b(5, 4);
    b.Canvas().Brush().Color = clBlack;
    // Blackens the whole picture first, so that white after SetSize proves the old content is
    // gone.
    b.Canvas().FillRect({0, 0, 5, 4});
    b.SetSize(7, 3);
    EXPECT_EQ(b.Width(), 7);
    EXPECT_EQ(b.Height(), 3);
    EXPECT_EQ(InkIn(b.Image(), b.Image().rect()), 0);
    b.SetSize(-3, 2);
    EXPECT_EQ(b.Width(), 0) << "a negative size counts as 0";
    b.Canvas().TextOut(0, 0, "drawing on an empty picture is harmless");
}

TEST(QtCanvas, TextStaysInsideItsCellsOnTheBrush) {
    TQtBitmap b(200, 60);
    TCanvas& c = b.Canvas();
    SetScreenFont(c.Font(), "Courier New", -16);
    c.Font().SetColor(clBlack);
    const int w = c.TextWidth("W"), h = c.TextHeight("Q");
    c.Brush().Color = clWhite;
    c.TextOut(20, 10, "ABC");
    const QImage& img = b.Image();
    const QRect text(20, 10, 3 * w, h);
    EXPECT_GT(InkIn(img, text), 20);
    // Equal counts over the whole image and over the text's rectangle mean that no pixel outside
    // the rectangle was touched.
    EXPECT_EQ(InkIn(img, img.rect()), InkIn(img, text)) << "no ink outside the text's cells";
    // Opaque: the brush fills the cells behind the text.
    c.Brush().Color = clYellow;
    // Blanks have no ink of their own, so the pixel read next shows the brush alone.
    c.TextOut(100, 10, "   ");
    EXPECT_EQ(b.Image().pixel(100, 10), qRgb(255, 255, 0));
    c.Brush().Style = bsClear;
    c.TextOut(150, 10, "   ");
    EXPECT_EQ(b.Image().pixel(150, 10), kWhite) << "a clear brush leaves the background";
}

TEST(QtCanvas, LinesLeaveOutTheirEndPointInEveryDirection) {
    struct Case {
        const char* Name;
        TPoint From, To, LastDrawn, Left;
    } cases[] = {
        {"rightward", {0, 0}, {5, 0}, {4, 0}, {5, 0}},
        {"leftward", {5, 2}, {0, 2}, {1, 2}, {0, 2}},
        {"downward", {3, 1}, {3, 6}, {3, 5}, {3, 6}},
        {"upward", {3, 8}, {3, 2}, {3, 3}, {3, 2}},
        {"one pixel long", {7, 7}, {8, 7}, {7, 7}, {8, 7}},
    };
    // A new bitmap per case keeps Left white unless this line drew it. Leftward from (5, 2) to (0,
    // 2) colours x 5 down to 1.
    for (const auto& c : cases) {
        TQtBitmap b(10, 10);
        TCanvas& canvas = b.Canvas();
        canvas.Pen().Color = clGray;
        canvas.MoveTo(c.From.X, c.From.Y);
        canvas.LineTo(c.To.X, c.To.Y);
        const QImage& img = b.Image();
        EXPECT_EQ(img.pixel(c.From.X, c.From.Y), qRgb(128, 128, 128)) << c.Name;
        EXPECT_EQ(img.pixel(c.LastDrawn.X, c.LastDrawn.Y), qRgb(128, 128, 128)) << c.Name;
        EXPECT_EQ(img.pixel(c.Left.X, c.Left.Y), kWhite) << c.Name;
    }
}

TEST(QtCanvas, AClosedOutlineCoversEveryCornerOnce) {
    TQtBitmap b(6, 5);
    TCanvas& c = b.Canvas();
    c.Pen().Color = clGray;
    c.MoveTo(0, 0);
    // Each LineTo also moves the pen to its end point, so the corner one line leaves out is the
    // first pixel of the next: (5, 0) is drawn by the second line. The last line stops short of
    // (0, 0), which the first has drawn.
    c.LineTo(5, 0);
    c.LineTo(5, 4);
    c.LineTo(0, 4);
    c.LineTo(0, 0);
    const QImage& img = b.Image();
    for (const QPoint corner : {QPoint(0, 0), QPoint(5, 0), QPoint(5, 4), QPoint(0, 4)})
        EXPECT_EQ(img.pixel(corner), qRgb(128, 128, 128)) << corner.x() << "," << corner.y();
    EXPECT_EQ(InkIn(img, QRect(1, 1, 4, 3)), 0) << "nothing inside";
}

TEST(QtCanvas, DottedPenPaintsEveryOtherPixel) {
    TQtBitmap b(4, 12);
    TCanvas& c = b.Canvas();
    c.Pen().Color = clSilver;
    c.Pen().Style = psDot;
    c.MoveTo(2, 0);
    // The end point y 12 is left out, so the line fills rows 0 to 11, starting with a painted
    // pixel.
    c.LineTo(2, 12);
    const QImage& img = b.Image();
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(img.pixel(2, y), y % 2 == 0 ? qRgb(192, 192, 192) : kWhite) << "y " << y;
    EXPECT_EQ(InkIn(img, QRect(0, 0, 2, 12)), 0);
}

TEST(QtCanvas, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    TQtBitmap b(10, 10);
    TCanvas& c = b.Canvas();
    c.Pen().Color = clRed;
    c.Brush().Color = clBlue;
    // X2 and Y2 are exclusive: the shape covers x 1 to 5 and y 1 to 4.
    c.Rectangle(1, 1, 6, 5);
    const QImage& img = b.Image();
    EXPECT_EQ(img.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(5, 4), qRgb(255, 0, 0)) << "the outline ends one pixel inside X2, Y2";
    EXPECT_EQ(img.pixel(3, 2), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(6, 5), kWhite);
}

TEST(QtBitmap, AssignCopiesSizeAndPictureAndStaysApart) {
    TQtBitmap a(8, 6), b(2, 2);
    a.Canvas().Brush().Color = clRed;
    a.Canvas().FillRect({0, 0, 4, 6});
    b.Assign(a);
    EXPECT_EQ(b.Image().size(), QSize(8, 6));
    // b began as 2 by 2, so the pixel at x 6 exists only if the size was copied along with the
    // picture.
    EXPECT_EQ(b.Image().pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(b.Image().pixel(6, 1), kWhite);
    a.Canvas().Brush().Color = clBlue;
    a.Canvas().FillRect({0, 0, 8, 6});
    EXPECT_EQ(b.Image().pixel(6, 1), kWhite) << "drawing on the source later does not reach the copy";
}

TEST(QtCanvas, StretchDrawScalesAQtBitmap) {
    TQtBitmap src(20, 10), dst(10, 5);
    src.Canvas().Brush().Color = clBlack;
    src.Canvas().FillRect({0, 0, 10, 10});  // left half black
    // Halving puts the black edge at x 5. The pixels read, 1 and 8, lie well away from it, where
    // scaling cannot blend the two colours.
    dst.Canvas().StretchDraw({0, 0, 10, 5}, src);
    EXPECT_EQ(dst.Image().pixel(1, 2), qRgb(0, 0, 0));
    EXPECT_EQ(dst.Image().pixel(8, 2), kWhite);
    TRecordingBitmap recording;
    recording.SetSize(3, 3);
    dst.Canvas().StretchDraw({0, 0, 10, 5}, recording);  // nothing to draw from: no effect
    EXPECT_EQ(dst.Image().pixel(8, 2), kWhite);
}

TEST(QtBitmap, SavesAPngThatReadsBack) {
    // The process id keeps test runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("lg_qt_png_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    TQtBitmap b(30, 20);
    b.Canvas().Brush().Color = clGreen;
    b.Canvas().FillRect({0, 0, 15, 20});
    const std::string file = (dir / "page.png").string();
    b.SaveToPNG(file);
    QImage back;
    ASSERT_TRUE(back.load(QString::fromStdString(file), "PNG"));
    EXPECT_EQ(back.size(), QSize(30, 20));
    EXPECT_EQ(back.pixel(3, 3), qRgb(0, 128, 0));
    // PNG stores resolution as whole dots per metre; 96 per inch is about 3779.5.
    EXPECT_EQ(back.dotsPerMeterX(), QtDotsPerMeter) << "96 pixels per inch travel with the file";
    std::filesystem::remove_all(dir);
}

TEST(QtBitmap, AnUnwritablePngNamesTheFile) {
    TQtBitmap b(3, 3);
    try {
        b.SaveToPNG("/nonexistent-folder/page.png");
        // Reached only when SaveToPNG did not throw. The try block is used because the message has
        // to be read, not just the error's type.
        FAIL() << "no error";
    } catch (const EQtError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot write /nonexistent-folder/page.png"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace linhagrafo
