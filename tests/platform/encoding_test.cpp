/*
 * Checks the conversions between UTF-8, Windows-1252 and little-endian UTF-16, mostly with tables
 * whose rows hold an input, the expected result and a reason printed on failure. The strict
 * conversion to Windows-1252 raises an error that names the character and its byte offset, while
 * the lossy one puts in a replacement and counts it. Where the lossy conversion takes short paths,
 * the strict result is the reference. The tests share no state, only the helper that turns a
 * raised error into its message.
 */
#include "linhagrafo/platform/encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {
namespace {

using namespace std::string_literals;

// The message of the EConvertError F raises, or a note that it raised none.
template <class F>
std::string ErrorOf(F&& Call) {
    // Only EConvertError is caught. Another exception type passes through and fails the calling
    // test.
    try {
        Call();
    } catch (const EConvertError& e) {
        return e.what();
    }
    // This text equals no expected message, so a call that wrongly succeeds fails the comparison.
    return "<no error>";
}

TEST(Cp1252, MapsTheWindowsBytesAsWindowsDoes) {
    struct Case {
        // Unsigned, because a brace initializer may not narrow 0x80 and above into a signed char.
        unsigned char Byte;
        const char* Utf8;
        const char* Why;
    } cases[] = {
        {0x41, "A", "ASCII is itself"},
        {0x80, "\u20AC", "euro sign"},
        {0x81, "\xC2\x81", "undefined byte keeps its C1 control"},
        {0x8D, "\xC2\x8D", "undefined"},
        {0x8F, "\xC2\x8F", "undefined"},
        {0x90, "\xC2\x90", "undefined"},
        {0x9D, "\xC2\x9D", "undefined"},
        {0x85, "\u2026", "ellipsis"},
        {0x8C, "\u0152", "OE ligature"},
        {0x93, "\u201C", "left double quote"},
        {0x96, "\u2013", "en dash"},
        {0x99, "\u2122", "trade mark"},
        {0x9F, "\u0178", "Y diaeresis"},
        {0xA0, "\u00A0", "no-break space: Latin-1 from here on"},
        {0xE3, "\u00E3", "a tilde"},
        {0xFF, "\u00FF", "y diaeresis"},
    };
    for (const auto& c : cases) {
        const std::string b(1, static_cast<char>(c.Byte));
        EXPECT_EQ(Cp1252ToUtf8(b), c.Utf8) << c.Why;
        EXPECT_EQ(Utf8ToCp1252(c.Utf8), b) << c.Why;
    }
}

TEST(Cp1252, RoundTripsEveryByte) {
    // Built byte by byte, so the zero byte is kept as data and does not end the string.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
    EXPECT_EQ(Utf8ToCp1252Lossy(utf8), all);
    // The result is compared as a number from 0 to 255. A signed char coming back would fail from
    // 128 on.
    for (int b = 0; b < 256; ++b) EXPECT_EQ(UnicodeToCp1252(Cp1252ToUnicode(static_cast<unsigned char>(b))), b);
}

TEST(Cp1252, StrictConversionNamesTheCharacterAndItsOffset) {
    struct Case {
        std::string Utf8;
        const char* Message;
        const char* Why;
    } cases[] = {
        {"ab\u4E2D", "Character U+4E2D at byte offset 2 has no Windows-1252 form", "a CJK letter"},
        {"\u00E7\U0001F600", "Character U+1F600 at byte offset 2 has no Windows-1252 form", "beyond the BMP"},
        {"x\xC2\x80", "Character U+0080 at byte offset 1 has no Windows-1252 form",
         "a C1 control that Windows does not keep"},
        {"ab\xC3", "Malformed UTF-8: byte 0xC3 at byte offset 2", "truncated sequence"},
        {"\xC0\xAF", "Malformed UTF-8: byte 0xC0 at byte offset 0", "overlong form of '/'"},
        {"a\xED\xA0\x80", "Malformed UTF-8: byte 0xED at byte offset 1", "an encoded surrogate"},
        {"\xF4\x90\x80\x80", "Malformed UTF-8: byte 0xF4 at byte offset 0", "beyond U+10FFFF"},
        {"\x80", "Malformed UTF-8: byte 0x80 at byte offset 0", "a stray continuation byte"},
    };
    // Offsets count bytes, not characters: the c cedilla takes two bytes, so the emoji after it is
    // at offset 2. For a truncated sequence the offset is that of its lead byte.
    for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { Utf8ToCp1252(c.Utf8); }), c.Message) << c.Why;
}

TEST(Cp1252, LossyConversionReplacesAndCounts) {
    struct Case {
        std::string Utf8;
        std::string Expected;
        size_t Replaced;
        const char* Why;
    } cases[] = {
        {"a\u00E7\u00E3o", "a\xE7\xE3o", 0, "nothing to replace"},
        {"\u4E2D\u6587.", "??.", 2, "each character counts once"},
        {"a\xE2\x82z", "a?z", 1, "a truncated sequence is one replacement, the next byte survives"},
        {"\xFF\xFE", "??", 2, "bytes that never start a sequence"},
        {"", "", 0, "empty"},
    };
    for (const auto& c : cases) {
        // Starting at 99 shows that the count is written even when nothing was replaced.
        size_t n = 99;
        EXPECT_EQ(Utf8ToCp1252Lossy(c.Utf8, '?', &n), c.Expected) << c.Why;
        EXPECT_EQ(n, c.Replaced) << c.Why;
    }
    EXPECT_EQ(Utf8ToCp1252Lossy("\u4E2D", '#'), "#");
}

// The lossy conversion copies ASCII eight bytes at a time and takes the accented letters (C3 xx)
// on a short path: around every place where those paths meet (runs of 0 to 17 ASCII bytes, so
// word boundaries fall before, on and after the other characters) it must agree with the strict
// conversion, which decodes one character at a time.
TEST(Cp1252, LossyConversionAgreesWithTheStrictOneAcrossItsShortPaths) {
    // Every piece has a Windows-1252 form, so the strict conversion must succeed and the lossy
    // count must be 0.
    const std::string pieces[] = {"\u00E3", "\u00C7", "\u00FF", "\u20AC", "\u00A0", "\u0081", "\u00C0\u00E9"};
    for (const std::string& piece : pieces)
        for (size_t before = 0; before <= 17; ++before)
            for (size_t after : {0u, 1u, 7u, 8u, 9u}) {
                const std::string utf8 = std::string(before, 'a') + piece + std::string(after, 'z');
                const TCp1252Conversion strict = TryUtf8ToCp1252(utf8);
                ASSERT_TRUE(strict.Ok) << utf8;
                size_t replaced = 99;
                // The output starts with text of its own, so overwriting instead of appending
                // would show.
                std::string out = "kept:";
                AppendUtf8ToCp1252Lossy(out, utf8, '?', &replaced);
                EXPECT_EQ(out, "kept:" + strict.Text) << before << " + " << after;
                EXPECT_EQ(replaced, 0u);
            }
    // A lead byte of the short path without its continuation, at the end and before ASCII.
    struct Case {
        std::string Utf8;
        // In the last row the first C3 is followed by another lead byte, so it is replaced alone
        // and the pair C3 A3 still gives E3.
        std::string Expected;
    } broken[] = {{"abcdefgh\xC3", "abcdefgh?"}, {"\xC3zzzzzzzzz", "?zzzzzzzzz"}, {"\xC3\xC3\xA3", "?\xE3"}};
    for (const Case& c : broken) EXPECT_EQ(Utf8ToCp1252Lossy(c.Utf8), c.Expected);
}

TEST(Utf16Le, ConvertsUnitsAndSurrogatePairs) {
    struct Case {
        // The s suffix keeps the zero bytes that a plain literal would end at. The literals split
        // before "A" because A is a hex digit and would join the escape.
        std::string Utf16;
        std::string Utf8;
        const char* Why;
    } cases[] = {
        {"A\0"s, "A", "ASCII"},
        {"\xFF\xFE" "A\0"s, "\uFEFFA", "a byte order mark is an ordinary character"},
        {"\xE3\x00\xAC\x20"s, "\u00E3\u20AC", "two BMP characters"},
        {"\x3D\xD8\x00\xDE"s, "\U0001F600", "a surrogate pair"},
        {"", "", "empty"},
    };
    for (const auto& c : cases) {
        // The pair 3D D8 00 DE is the units D83D and DE00: 0x10000 + 0x3D * 0x400 + 0x200 =
        // 0x1F600.
        EXPECT_EQ(Utf16LeToUtf8(c.Utf16), c.Utf8) << c.Why;
        EXPECT_EQ(Utf8ToUtf16Le(c.Utf8), c.Utf16) << c.Why;
    }
}

TEST(Utf16Le, RejectsMalformedInput) {
    struct Case {
        std::string Utf16;
        const char* Message;
        const char* Why;
    } cases[] = {
        {"A\0B"s, "UTF-16 text has an odd number of bytes (3)", "half a unit"},
        {"A\0\x3D\xD8"s, "Unpaired UTF-16 surrogate U+D83D at byte offset 2", "high surrogate at the end"},
        {"\x3D\xD8" "A\0"s, "Unpaired UTF-16 surrogate U+D83D at byte offset 0", "high surrogate without its pair"},
        {"\x00\xDE"s, "Unpaired UTF-16 surrogate U+DE00 at byte offset 0", "a low surrogate alone"},
    };
    // Offsets are in bytes here too: a surrogate in the second unit is reported at offset 2.
    for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { Utf16LeToUtf8(c.Utf16); }), c.Message) << c.Why;
    EXPECT_EQ(ErrorOf([] { Utf8ToUtf16Le("\xC3"); }), "Malformed UTF-8: byte 0xC3 at byte offset 0");
}

}  // namespace
}  // namespace linhagrafo
