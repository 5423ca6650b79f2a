// Page pictures as PNG files: each picture in the smallest form that keeps it (a palette, sixteen
// greys, RGB), read back by Qt's own reader pixel for pixel.
#include "png_pages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <functional>
#include <string>

#include "linhagrafo/qt/canvas.h"

namespace linhagrafo {
namespace {

struct TPngHeader {
    int Depth = -1, ColourType = -1;
};

TPngHeader HeaderOf(const std::string& Png) {
    // IHDR is the first chunk: bit depth and colour type at bytes 24 and 25.
    if (Png.size() < 26 || Png.compare(12, 4, "IHDR") != 0) return {};
    return {static_cast<unsigned char>(Png[24]), static_cast<unsigned char>(Png[25])};
}

// The nearest of the shades 0, 17, ..., 255.
int Shade(int V) { return (V * 15 + 127) / 255 * 17; }

TEST(PagePng, EachPictureInTheSmallestFormThatKeepsIt) {
    struct Case {
        const char* Name;
        std::function<QRgb(int X, int Y)> Pixel;
        TPngHeader Header;
        std::function<QRgb(QRgb)> Expected;  // what reads back for a pixel
    };
    auto same = [](QRgb P) { return P; };
    const Case cases[] = {
        {"two colours: a palette of four bits",
         [](int X, int) { return X < 20 ? qRgb(0, 128, 0) : qRgb(255, 255, 255); }, {4, 3}, same},
        {"a single colour", [](int, int) { return qRgb(10, 20, 30); }, {4, 3}, same},
        {"sixteen greys that are not the sixteen shades: a palette keeps them exact",
         [](int X, int Y) { return qRgb((X + Y) % 16 * 3, (X + Y) % 16 * 3, (X + Y) % 16 * 3); }, {4, 3}, same},
        {"seventeen colours, not all grey: a palette of eight bits",
         [](int X, int) { return X % 17 == 0 ? qRgb(200, 0, 0) : qRgb(X % 17, X % 17, X % 17); }, {8, 3}, same},
        {"smoothed text in every grey: sixteen shades, black and white exact",
         [](int X, int Y) { return qRgb((X * 7 + Y) % 256, (X * 7 + Y) % 256, (X * 7 + Y) % 256); }, {4, 0},
         [](QRgb P) { return qRgb(Shade(qRed(P)), Shade(qRed(P)), Shade(qRed(P))); }},
        {"more than 256 colours: RGB",
         [](int X, int Y) { return qRgb(X * 5 % 256, Y * 11 % 256, (X + Y) % 256); }, {8, 2}, same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QImage image(61, 37, QImage::Format_RGB32);  // an odd width: the last byte holds one pixel
        image.setDotsPerMeterX(QtDotsPerMeter);
        image.setDotsPerMeterY(QtDotsPerMeter);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, c.Pixel(x, y));
        const std::string png = EncodePagePng(image);
        const TPngHeader h = HeaderOf(png);
        EXPECT_EQ(h.Depth, c.Header.Depth);
        EXPECT_EQ(h.ColourType, c.Header.ColourType);
        QImage back;
        ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
        ASSERT_EQ(back.size(), image.size());
        EXPECT_EQ(back.dotsPerMeterX(), QtDotsPerMeter);
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((back.pixel(x, y) & 0xFFFFFF) != (c.Expected(image.pixel(x, y)) & 0xFFFFFF)) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    // Black and white are two of the shades.
    EXPECT_EQ(Shade(0), 0);
    EXPECT_EQ(Shade(255), 255);
}

TEST(PagePng, AnEmptyPictureIsNotWritten) {
    const std::string file = (std::filesystem::temp_directory_path() / ("lg_empty_" + std::to_string(getpid()) + ".png")).string();
    TQtBitmap empty;
    EXPECT_THROW(empty.SaveToPNG(file), EQtError);
    EXPECT_FALSE(std::filesystem::exists(file)) << "a PNG has at least one pixel";
}

}  // namespace
}  // namespace linhagrafo
