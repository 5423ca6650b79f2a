// The page renderer on the Qt backend: real pixels of a drawn sheet.
#include <gtest/gtest.h>

#include "linhagrafo/preview/page_renderer.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/qt/canvas.h"

namespace linhagrafo {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

// A grey level below 96 counts as ink; the guides' silver (192) and the border's grey (128) both
// stay above it.
bool Dark(QRgb P) { return qGray(P) < 96; }

// A drawn sheet with its measures in pixels: the text rectangle, the width w of one cell and the
// pitch L of one line.
struct TDrawnPage {
    QImage Image;
    TRect Text;
    int w = 0, L = 0;
};

TDrawnPage Draw(const std::string& File) {
    TLNViewDraw draw;
    TPageFileReader reader(File);
    EXPECT_TRUE(draw.LoadPageFrom(reader));
    TDrawnPage page;
    // The cast to a reference throws if the bitmap is not the Qt one. The image is taken out here
    // because draw is gone once the function returns.
    page.Image = dynamic_cast<TQtBitmap&>(draw.PageBitmap()).Image();
    TRect text;
    // Only the header line goes in, cut at the first carriage return.
    draw.DimPage(File.substr(0, File.find('\r')), text);
    page.Text = text;
    // The text begins three cells from the left and one line from the top, so a left edge of 30
    // means cells of 10 pixels.
    page.w = text.Left / 3;
    page.L = text.Top;
    return page;
}

// The rightmost dark pixel of the band of text line k (1-based), or -1.
int RightmostInk(const TDrawnPage& P, int k) {
    int right = -1;
    for (int y = (k - 1) * P.L + 1; y <= k * P.L; ++y)
        for (int x = P.Text.Left; x < P.Text.Right; ++x)
            if (Dark(P.Image.pixel(x, y))) right = std::max(right, x);
    return right;
}

TEST(QtPageRenderer, SheetHasAGreyBorderAndDottedSilverGuides) {
    const TDrawnPage p = Draw("#!LinhagrafoFile!##!Page(20,40)!#\r\n");
    const int W = p.Image.width(), H = p.Image.height();
    // 40 columns plus 6 cells of margin; the height below is 20 lines plus 2.
    ASSERT_EQ(W, 46 * p.w);
    ASSERT_EQ(H, 22 * p.L);
    const QRgb grey = qRgb(128, 128, 128), silver = qRgb(192, 192, 192);
    for (int x : {0, 1, W / 2, W - 1}) {
        EXPECT_EQ(p.Image.pixel(x, 0), grey) << "top edge at " << x;
        EXPECT_EQ(p.Image.pixel(x, H - 1), grey) << "bottom edge at " << x;
    }
    // Rows 0 and H - 1 belong to the top and bottom edges, so the sides are sampled between them.
    for (int y : {1, H / 2, H - 2}) {
        EXPECT_EQ(p.Image.pixel(0, y), grey) << "left edge at " << y;
        EXPECT_EQ(p.Image.pixel(W - 1, y), grey) << "right edge at " << y;
    }
    for (int x : {2 * p.w, W - 2 * p.w}) {
        int dots = 0;
        for (int y = 1; y < H - 1; ++y) {
            const QRgb c = p.Image.pixel(x, y);
            EXPECT_TRUE(c == silver || c == kWhite) << "guide at " << x << "," << y;
            dots += c == silver;
            // The first row has no guide pixel above it, only the border.
            if (y > 1) {
                EXPECT_NE(c, p.Image.pixel(x, y - 1)) << "dots alternate at " << x << "," << y;
            }
        }
        // Strict alternation colours about half of the rows; a third leaves room for either
        // starting colour.
        EXPECT_GT(dots, H / 3) << x;
        EXPECT_EQ(p.Image.pixel(x - 1, H / 2), kWhite);
        EXPECT_EQ(p.Image.pixel(x + 1, H / 2), kWhite);
    }
}

TEST(QtPageRenderer, TextInkStaysInsideTheTextRectangle) {
    std::string file = "#!LinhagrafoFile!##!Page(6,20)!#\r\n";
    for (int i = 0; i < 6; ++i) file += "#!FontDef(0,1,2)!#" + std::string(20, 'M') + "\r\n";
    const TDrawnPage p = Draw(file);
    const int W = p.Image.width(), H = p.Image.height();
    int inside = 0, outside = 0;
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            if (x == 2 * p.w || x == W - 2 * p.w) continue;  // the guides
            const bool in = x >= p.Text.Left && x < p.Text.Right && y >= p.Text.Top - p.L && y < p.Text.Bottom;
            const QRgb c = p.Image.pixel(x, y);
            if (in && Dark(c)) ++inside;
            // Stricter than inside: even a faint tint outside counts, while inside a pixel has to
            // be dark.
            if (!in && c != kWhite) ++outside;
        }
    // 6 lines of 20 letters at 10 dark pixels each make 1200.
    EXPECT_GT(inside, 6 * 20 * 10) << "bold M's are ink";
    EXPECT_EQ(outside, 0);
    // Line 1 stands with its bottom at one line pitch: the band above it holds no ink.
    for (int x = p.Text.Left; x < p.Text.Right; ++x) EXPECT_FALSE(Dark(p.Image.pixel(x, 1)));
}

TEST(QtPageRenderer, CondensedRunIsNarrowerThanATenPitchRunOfTheSameLength) {
    const TDrawnPage p = Draw("#!LinhagrafoFile!##!Page(3,40)!#\r\n"
                              "#!FontDef(0,0,2)!#XXXXXXXXXXXXXXXXXXXX\r\n"
                              "#!FontDef(0,0,4)!#XXXXXXXXXXXXXXXXXXXX\r\n");
    const int tenPitch = RightmostInk(p, 1) - p.Text.Left, condensed = RightmostInk(p, 2) - p.Text.Left;
    // A line without ink gives -1 and would pass the ratio test below as very narrow.
    ASSERT_GT(condensed, 0);
    // Condensed must be under three quarters of the other, in whole numbers: 120 against 200 gives
    // 480 < 600.
    EXPECT_LT(condensed * 4, tenPitch * 3) << "condensed " << condensed << " px against " << tenPitch;
    // The last X need not fill its cell, so 19 full cells are asked for and not 20.
    EXPECT_GE(tenPitch, 19 * p.w) << "twenty 10 cpp cells";
}

}  // namespace
}  // namespace linhagrafo
