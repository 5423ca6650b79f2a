// The appending forms of fitting and accent conversion, which cells use to write into a line
// buffer: they must give what the string-returning forms give and leave the text before them alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "linhagrafo/core/text_utils.h"

using namespace linhagrafo;

namespace {

struct TFitCase {
    const char* Why;
    std::string Text;
    int Width;
    int Kind;  // 0 left, 1 centre, 2 right
    std::string Expected;
};

TEST(TextAppend, JustifiedTextIsAppendedAfterWhatTheLineHolds) {
    const TFitCase cases[] = {
        {"left, padded on the right", "abc", 6, 0, "abc   "},
        {"right, padded on the left", "abc", 6, 2, "   abc"},
        {"centre: 6/2 - 3/2 = 2 blanks in front, the odd one behind", "abc", 6, 1, "  abc "},
        {"exact width is the text", "abcd", 4, 1, "abcd"},
        {"left cut keeps the start", "abcdefgh", 3, 0, "abc"},
        {"right cut keeps the end", "abcdefgh", 3, 2, "fgh"},
        {"centre cut starts at 1-based 8/2 - 3/2 = 3", "abcdefgh", 3, 1, "cde"},
        {"centre cut never starts before the first character", "abcd", 3, 1, "abc"},
        {"empty text is all blanks", "", 4, 1, "    "},
        {"zero width writes nothing", "abc", 0, 2, ""},
        {"negative width counts as zero", "abc", -2, 0, ""},
    };
    for (const auto& c : cases) {
        std::string line = "[";
        AppendJustified(line, c.Text, c.Width, c.Kind);
        EXPECT_EQ(line, "[" + c.Expected) << c.Why;
        EXPECT_EQ(JustifyText(c.Text, c.Width, c.Kind), c.Expected) << c.Why;
    }
}

TEST(TextAppend, FittingIntoRoomIsAppendingTheSameText) {
    // Every length against every width and alignment, past the sizes copied without a call.
    const std::string source = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    for (size_t len = 0; len <= source.size(); ++len)
        for (int w = -1; w <= 42; ++w)
            for (int kind = 0; kind <= 2; ++kind) {
                std::string appended = "ab";
                AppendJustified(appended, std::string_view(source).substr(0, len), w, kind);
                // Written into room of exactly the width, after the same two bytes.
                for (const bool fresh : {false, true}) {
                    std::string room = "ab" + std::string(static_cast<size_t>(std::max(w, 0)), '?');
                    const size_t n = JustifyInto(room.data() + 2, std::string_view(source).substr(0, len), w, kind, fresh);
                    room.resize(2 + n);
                    ASSERT_EQ(room, appended) << "into: length " << len << ", width " << w << ", kind " << kind;
                }
            }
}

TEST(TextAppend, FittingIntoRoomConvertsTheAccentsAsItCopies) {
    // Accents at the edges of the words the copy moves (first, eighth, ninth, sixteenth byte...)
    // and a sign above 127 that has no base letter; every length against every width.
    const std::string source = "\xC1" "bcdef\xE7\xE3" "\xE9jklmno\xFA" "q\xA7stuvw\xC7" "yz01234\xF5" "6789";
    for (size_t len = 0; len <= source.size(); ++len)
        for (int w = 0; w <= 42; ++w)
            for (int kind = 0; kind <= 2; ++kind) {
                const std::string_view text = std::string_view(source).substr(0, len);
                const std::string expected = "ab" + ConverToASCIIPage(JustifyText(text, w, kind));
                for (const bool fresh : {false, true}) {
                    std::string room = "ab" + std::string(static_cast<size_t>(w), '?');
                    room.resize(2 + JustifyIntoASCII(room.data() + 2, text, w, kind, fresh));
                    ASSERT_EQ(room, expected) << "length " << len << ", width " << w << ", kind " << kind << (fresh ? ", byte by byte" : "");
                }
            }
}

TEST(TextAppend, UnknownAlignmentAppendsTheTextAsItIs) {
    std::string line = "x";
    AppendJustified(line, "abcdef", 3, 7);
    EXPECT_EQ(line, "xabcdef");
}

TEST(TextAppend, AccentsAreReplacedFromTheOffsetOnAtAnyPosition) {
    // Long enough for both the eight-byte steps and the tail; accents at the edges of the steps
    // (bytes 0, 7, 8 and the last one) and a plain run of eight bytes in between.
    const std::string tail = "\xE3" "bcdefg\xC7" "\xE9" "ABCDEFGH" "xy\xFA";
    std::string text = "\xE1\xE1" + tail;
    ToASCIIPageInPlace(text, 2);
    EXPECT_EQ(text, "\xE1\xE1" "abcdefgC" "eABCDEFGH" "xyu") << "the two bytes before the offset stay";
    EXPECT_EQ(ConverToASCIIPage(tail), "abcdefgCeABCDEFGHxyu");
}

TEST(TextAppend, EveryLengthIsConvertedToItsEndWhereverTheAccentsAre) {
    // Lengths around the eight-byte steps, an accent at every position in turn and one at both
    // ends; every byte is converted as the byte alone converts.
    for (size_t len = 0; len <= 20; ++len)
        for (size_t at = 0; at <= len; ++at) {
            std::string text(len, 'x');
            if (at < len) text[at] = '\xE9';
            if (len > 1) text[len - 1] = '\xC7';
            std::string expected;
            for (char c : text) expected += ConverToASCIIPage(std::string(1, c));
            ToASCIIPageAt(text.data(), text.size());
            ASSERT_EQ(text, expected) << "length " << len << ", accent at " << at;
        }
    // Converting what is converted changes nothing (the last eight bytes may be seen twice).
    for (int c = 0; c < 256; ++c) {
        const std::string once = ConverToASCIIPage(std::string(1, static_cast<char>(c)));
        EXPECT_EQ(ConverToASCIIPage(once), once) << c;
    }
}

TEST(TextAppend, BytesThatAreNoAccentedLettersPassUnchanged) {
    // High bytes without a base letter (a euro sign, a section sign, a degree sign) stay as they are.
    std::string text = "pre\x80\xA7\xB0" "12345678" "\xE7";
    ToASCIIPageInPlace(text, 0);
    EXPECT_EQ(text, "pre\x80\xA7\xB0" "12345678" "c");
    std::string none = "abc";
    ToASCIIPageInPlace(none, 3);
    EXPECT_EQ(none, "abc") << "an offset at the end converts nothing";
}

}  // namespace
