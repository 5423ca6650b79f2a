/*
 * Checks the conversions between Windows-1252 or UTF-8 bytes and QString, and between TColor and
 * QColor. Tables give the expected result for single values, while round trips show that nothing
 * is lost on the way back. Where a character has no byte, the caller's replacement is used and
 * counted.
 */
#include "linhagrafo/qt/convert.h"

#include <gtest/gtest.h>

namespace linhagrafo {
namespace {

TEST(QtConvert, EveryWindows1252ByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const QString q = Cp1252ToQString(all);
    ASSERT_EQ(q.size(), 256);
    // Starts at a value the call must overwrite, so the 0 expected below proves that the counter
    // is set even when nothing is replaced.
    size_t replaced = 99;
    EXPECT_EQ(QStringToCp1252(q, '?', &replaced), all);
    EXPECT_EQ(replaced, 0u);
}

TEST(QtConvert, BytesBecomeTheirCharacters) {
    struct Case {
        const char* Name;
        std::string Bytes;
        char16_t Expected;
    } cases[] = {
        {"latin small e acute", "\xE9", u'\u00E9'},
        {"euro sign lives at 0x80", "\x80", u'\u20AC'},
        {"left double quote at 0x93", "\x93", u'\u201C'},
        {"undefined 0x81 is the C1 control", "\x81", u'\u0081'},
        {"NUL stays a character", std::string(1, '\0'), u'\0'},
    };
    for (const auto& c : cases) {
        const QString q = Cp1252ToQString(c.Bytes);
        ASSERT_EQ(q.size(), 1) << c.Name;
        EXPECT_EQ(q.at(0).unicode(), c.Expected) << c.Name;
    }
}

TEST(QtConvert, CharactersWithoutAByteAreReplacedAndCounted) {
    size_t replaced = 0;
    // CJK, a character beyond the BMP (one replacement for its surrogate pair) and a lone surrogate.
    const QString text = QString::fromUtf8("a\xE4\xB8\xAD" "b\xF0\x9F\x98\x80" "c") + QChar(0xD800) + "\u00E7";
    // Eight UTF-16 units become seven bytes, since the surrogate pair yields a single #.
    EXPECT_EQ(QStringToCp1252(text, '#', &replaced), "a#b#c#\xE7");
    EXPECT_EQ(replaced, 3u);
}

TEST(QtConvert, Utf8TextsOfMessagesPassUnchanged) {
    const std::string s = "P\xC3\xA1gina 1 de 0";
    EXPECT_EQ(Utf8ToQString(s), QString::fromUtf8("P\xC3\xA1gina 1 de 0"));
    EXPECT_EQ(QStringToUtf8(Utf8ToQString(s)), s);
}

TEST(QtConvert, ColoursKeepTheirChannels) {
    struct Case {
        TColor Color;
        QColor Expected;
    } cases[] = {
        {clRed, QColor(255, 0, 0)},          // red is the lowest byte of a TColor
        {clBlue, QColor(0, 0, 255)},
        {0x123456, QColor(0x56, 0x34, 0x12)},
        {clGray, QColor(128, 128, 128)},
        {clBtnFace, QColor(192, 192, 192)},  // a system colour takes its usual value
        {clWindowText, QColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToQColor(c.Color), c.Expected) << std::hex << c.Color;
        // Compared with ColorToRGB because a system colour comes back as its plain RGB value, not
        // as the system constant.
        EXPECT_EQ(FromQColor(c.Expected), ColorToRGB(c.Color)) << std::hex << c.Color;
    }
    // Red 1 lands in the lowest byte and blue 3 in the highest of the three.
    EXPECT_EQ(FromQColor(QColor(1, 2, 3, 4)), 0x030201) << "alpha is dropped";
}

}  // namespace
}  // namespace linhagrafo
