/*
 * Checks the text helpers down to single bytes: repeating a character, searching back for one,
 * cutting text into lines, replacing accents, fitting into a width and building printer commands
 * from typed numbers. The searching, cutting, fitting and command tests are tables of cases run by
 * one loop, with Why printed on a failure, so a new rule is a new row. Cutting is checked in
 * layers: a single CutLine step first, then StringToList and StringToMemoLines over whole texts.
 * Two accent tests share kAccentTable, one taking the bytes in it and the other the bytes outside
 * it.
 */
#include "linhagrafo/core/text_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linhagrafo {
namespace {

using namespace std::string_literals;

TEST(RPChar, RepeatsOrGivesNothing) {
    EXPECT_EQ(RPChar('-', 5), "-----");
    // The s suffix carries both NULs into the expected value; a plain literal would be compared as
    // a C string that ends at the first one.
    EXPECT_EQ(RPChar('\0', 2), "\0\0"s);  // a NUL is a byte like any other
    EXPECT_EQ(RPChar('=', 0), "");
    EXPECT_EQ(RPChar('=', -3), "");
}

// Positions count from 1, which leaves 0 free for a miss and -1 for an empty text. In "ab cd ef"
// the blanks are at 3 and 6, so a search from 5 looks at 5, 4 and then finds 3.
TEST(FindCharBackFrom, SearchesDownFromTheGivenPosition) {
    struct Case {
        const char* S;
        int From;
        int Expected;
        const char* Why;
    } cases[] = {
        {"", 1, -1, "an empty text is told apart from a miss"},
        {"abcdef", 6, 0, "no blank anywhere"},
        {"ab cd ef", 8, 6, "the last blank at or before 8"},
        {"ab cd ef", 5, 3, "the blank at 6 lies beyond From"},
        {"ab cd ef", 6, 6, "From itself counts"},
        {" abc", 1, 1, "position 1 is searched"},
        {" abc", 0, 0, "From below 1 finds nothing"},
        {"ab c", -4, 0, "negative From finds nothing"},
        {"ab c", 99, 3, "a From past the end searches from the last character"},
    };
    for (const auto& c : cases) EXPECT_EQ(FindCharBackFrom(c.S, c.From, ' '), c.Expected) << c.Why;
}

// A text that fits is taken first, then a CR LF below W, then the last blank up to W. "hello world
// again" at 10 has its last usable blank at 6: the line is the five bytes before it and the rest
// starts at 7. The limits differ by one: a blank at W itself is a cut, while a CR LF or a lone LF
// counts only below W.
TEST(CutLine, FollowsTheCuttingRules) {
    struct Case {
        std::string S;
        int W;
        std::string Line;
        std::string Rest;
        const char* Why;
    } cases[] = {
        {"abc", 10, "abc", "", "a text within the width is the line"},
        {"abcdefghij", 10, "abcdefghij", "", "exactly the width fits"},
        {"", 5, "", "", "nothing to cut"},
        {"abcdefghijklmnopqrstuvwxyz0123", 10, "abcdefghijklmnopqrstuvwxyz0123", "",
         "a word wider than the line is not broken"},
        {"hello world again", 10, "hello", "world again", "cut at the last blank up to 10, blank dropped"},
        {"hello wor again", 10, "hello wor", "again", "a blank exactly at W is the cut"},
        {" abcdefghijkl", 5, "", "abcdefghijkl", "a first blank at 1 gives an empty line and is dropped"},
        {"ab\r\ncd ef gh", 10, "ab", "cd ef gh", "a CR LF at 3 < 10 ends the line"},
        {"abcdefgh\r\nij", 10, "abcdefgh", "ij", "a CR LF at 9 is still below the width"},
        {"abc defgh\r\nxyz", 10, "abc", "defgh\r\nxyz", "a CR LF at 10 is no break: cut at the blank"},
        {"ab\ncd efghij", 10, "ab cd", "efghij", "a lone LF inside the width reads as a blank"},
        {"abcd\nefghijkl", 10, "abcd", "efghijkl", "a lone LF that is the last blank is the cut"},
        {"abcdefghi\njk", 10, "abcdefghi\njk", "", "an LF at 10 is not a blank"},
        {"ab cd\r\nef", 3, "ab", "cd\r\nef", "CR LF at 6 is beyond width 3"},
        {"some text here", 0, "some text here", "", "width 0 hands over the whole text"},
        {"some text here", -1, "some text here", "", "width -1 likewise (amounts in words rely on it)"},
        {"", -1, "", "", "an empty text at width -1 stays empty"},
    };
    for (const auto& c : cases) {
        // CutLine removes what it cut from its first argument, so it works on a copy and the table
        // row stays as written.
        std::string s = c.S;
        // The old content shows that the line is replaced and not appended to, also in the rows
        // where the result is empty.
        std::string line = "stale";
        CutLine(s, c.W, line);
        EXPECT_EQ(line, c.Line) << c.Why;
        EXPECT_EQ(s, c.Rest) << c.Why;
    }
}

// Each line is cut from what the previous one left. "the quick brown fox jumps" at 10 is cut at
// the blank at 10, then "brown fox jumps" again at its blank at 10, and "jumps" fits. Fitting is
// tested before breaks are looked for, so "two\r\nthree", exactly 10 bytes, stays one line with
// its CR LF inside.
TEST(StringToList, CutsTheWholeText) {
    struct Case {
        std::string S;
        int W;
        std::vector<std::string> Lines;
        const char* Why;
    } cases[] = {
        {"", 10, {""}, "an empty text gives one empty line"},
        {"short", 10, {"short"}, "one line"},
        {"the quick brown fox jumps", 10, {"the quick", "brown fox", "jumps"}, "word wrapping"},
        {"one\r\ntwo\r\nthree", 5, {"one", "two", "three"}, "CR LF breaks"},
        {"one\r\ntwo\r\nthree", 10, {"one", "two\r\nthree"}, "a rest that fits is taken whole, breaks and all"},
        {"aaa bbbbbbbbbbbbbbbb cc", 5, {"aaa", "bbbbbbbbbbbbbbbb cc"}, "a long word takes the rest"},
        {"a  b", 2, {"a", " b"}, "the second blank stays once the rest fits"},
        {"x\xE7\xE3o y", 5, {"x\xE7\xE3o", "y"}, "Windows-1252 bytes are single characters"},
    };
    for (const auto& c : cases) {
        // The entry put in beforehand must be gone afterwards: the list is refilled, not added to.
        TStringList list{"old"};
        StringToList(c.S, c.W, list);
        EXPECT_EQ(list.Lines(), c.Lines) << c.Why;
    }
}

// Where no blank or break allows a cut, the line is filled to W bytes and the cutting goes on. At
// width 5 the sixteen b's give three full lines, and the one left over joins the text after it as
// "b cc". The blank dropped after a forced break is the same single blank an ordinary cut drops.
TEST(StringToMemoLines, BreaksWordsWiderThanTheCellAndLosesNothing) {
    struct Case {
        std::string S;
        int W;
        std::vector<std::string> Lines;
        const char* Why;
    } cases[] = {
        {"supercalifragilistico", 12, {"supercalifra", "gilistico"}, "one word wider than the cell"},
        {"ver http://exemplo.com.br/caminho fim", 12, {"ver", "http://exemp", "lo.com.br/ca", "minho fim"},
         "a long word inside a memo: the text after it is cut on as usual"},
        {"abcdefghijkl mno", 12, {"abcdefghijkl", "mno"}, "the one blank right after the break is dropped"},
        {"abcdefghijkl  mno", 12, {"abcdefghijkl", " mno"}, "only one blank is dropped"},
        {"abcdefghijkl ", 12, {"abcdefghijkl"}, "a trailing blank after the break leaves nothing"},
        {"aaa bbbbbbbbbbbbbbbb cc", 5, {"aaa", "bbbbb", "bbbbb", "bbbbb", "b cc"}, "a word of several widths"},
        {"the quick brown fox jumps", 10, {"the quick", "brown fox", "jumps"}, "short words cut as StringToList"},
        {"one\r\ntwo\r\nthree", 5, {"one", "two", "three"}, "line breaks as StringToList"},
        {"", 10, {""}, "an empty text gives one empty line"},
        {"some long text", 0, {"some long text"}, "no width: the whole text, as StringToList"},
    };
    for (const auto& c : cases) {
        TStringList list{"old"};
        StringToMemoLines(c.S, c.W, list);
        EXPECT_EQ(list.Lines(), c.Lines) << c.Why;
    }
    // StringToList itself keeps its rule: the long word stays whole.
    TStringList list;
    // The same word and width as the first row above, where the memo form gives two lines.
    StringToList("supercalifragilistico", 12, list);
    EXPECT_EQ(list.Lines(), std::vector<std::string>{"supercalifragilistico"});
}

// Every letter of the accent table: code, base letter, mark.
struct AccentCase {
    // Unsigned, so that codes above 127 compare equal to the int counter 0 to 255 further down; a
    // signed 0xE9 would be -23 and never match 233.
    unsigned char Code;
    char Base;
    // The ASCII sign struck over the base letter after a backspace: a comma serves as the cedilla,
    // a double quote as the diaeresis.
    char Mark;
};
// Each code may appear only once, because the size check in LeavesEveryOtherByteAlone subtracts
// the number of rows from 256. The capital Y with diaeresis is 0x9F, away from the other capitals,
// as Windows-1252 has it.
const AccentCase kAccentTable[] = {
    {0xC0, 'A', '`'}, {0xC1, 'A', '\''}, {0xC2, 'A', '^'}, {0xC3, 'A', '~'}, {0xC4, 'A', '"'},
    {0xC7, 'C', ','},
    {0xC8, 'E', '`'}, {0xC9, 'E', '\''}, {0xCA, 'E', '^'}, {0xCB, 'E', '"'},
    {0xCC, 'I', '`'}, {0xCD, 'I', '\''}, {0xCE, 'I', '^'}, {0xCF, 'I', '"'},
    {0xD1, 'N', '~'},
    {0xD2, 'O', '`'}, {0xD3, 'O', '\''}, {0xD4, 'O', '^'}, {0xD5, 'O', '~'}, {0xD6, 'O', '"'},
    {0xD9, 'U', '`'}, {0xDA, 'U', '\''}, {0xDB, 'U', '^'}, {0xDC, 'U', '"'},
    {0xDD, 'Y', '\''}, {0x9F, 'Y', '"'},
    {0xE0, 'a', '`'}, {0xE1, 'a', '\''}, {0xE2, 'a', '^'}, {0xE3, 'a', '~'}, {0xE4, 'a', '"'},
    {0xE7, 'c', ','},
    {0xE8, 'e', '`'}, {0xE9, 'e', '\''}, {0xEA, 'e', '^'}, {0xEB, 'e', '"'},
    {0xEC, 'i', '`'}, {0xED, 'i', '\''}, {0xEE, 'i', '^'}, {0xEF, 'i', '"'},
    {0xF1, 'n', '~'},
    {0xF2, 'o', '`'}, {0xF3, 'o', '\''}, {0xF4, 'o', '^'}, {0xF5, 'o', '~'}, {0xF6, 'o', '"'},
    {0xF9, 'u', '`'}, {0xFA, 'u', '\''}, {0xFB, 'u', '^'}, {0xFC, 'u', '"'},
    {0xFD, 'y', '\''}, {0xFF, 'y', '"'},
};

TEST(AccentConversion, ConvertsEveryLetterOfTheTableInBothModes) {
    for (const auto& c : kAccentTable) {
        const std::string letter(1, static_cast<char>(c.Code));
        EXPECT_EQ(ConverToASCIIPage(letter), std::string(1, c.Base)) << std::hex << int(c.Code);
        // The braces build a three-byte string, for 0xE7 "c", backspace, comma. The parentheses
        // around it keep the macro from splitting its arguments at those commas.
        EXPECT_EQ(ConvertToASCIIOverWrite(letter), (std::string{c.Base, '\b', c.Mark})) << std::hex << int(c.Code);
    }
}

TEST(AccentConversion, LeavesEveryOtherByteAlone) {
    // Rings, ligatures, eth, thorn, sharp s, strokes and the other Windows-1252 letters have no
    // base letter plus mark a printer could strike, so they pass through.
    std::string keep;
    for (int b = 0; b < 256; ++b) {
        bool inTable = false;
        for (const auto& c : kAccentTable) inTable = inTable || c.Code == b;
        if (!inTable) keep.push_back(static_cast<char>(b));
    }
    // The 52 rows leave 204 bytes. A code listed twice would be left out of keep once but
    // subtracted twice, and the test stops here.
    ASSERT_EQ(keep.size(), 256u - std::size(kAccentTable));
    EXPECT_EQ(ConverToASCIIPage(keep), keep);
    EXPECT_EQ(ConvertToASCIIOverWrite(keep), keep);
    // keep is built from the table, so a row added for one of these letters would silently take it
    // out of the two checks above; this loop notices that.
    for (const unsigned char stays : std::initializer_list<unsigned char>{0xC5, 0xE5, 0xC6, 0xE6, 0x8C, 0x9C, 0xD0, 0xF0, 0xDE, 0xFE, 0xDF, 0xD8, 0xF8, 0x8A, 0x9A})
        EXPECT_NE(keep.find(static_cast<char>(stays)), std::string::npos) << std::hex << int(stays);
}

TEST(AccentConversion, ConvertsWithinText) {
    EXPECT_EQ(ConverToASCIIPage("a\xE7\xE3o"), "acao");
    // Each accented letter grows from one byte to three, so these four bytes become eight.
    EXPECT_EQ(ConvertToASCIIOverWrite("a\xE7\xE3o"), "ac\b,a\b~o");
    EXPECT_EQ(ConvertToASCIIOverWrite("x\0\xE9"s), "x\0e\b'"s);  // NUL kept, length grows by two
    EXPECT_EQ(ConverToASCIIPage(""), "");
}

// Centring halves the width and the length separately, each rounded down, before subtracting. For
// "abc" in 10 that is 5 - 1 = 4 blanks in front and 3 behind, where halving the difference would
// give 3 in front. The same formula with the two swapped gives the 1-based start when the text is
// too long, raised to 1 if it comes out as 0.
TEST(JustifyText, FitsIntoTheWidth) {
    struct Case {
        std::string S;
        int W;
        // 0 is left, 1 centre and 2 right; with another value the width is ignored and nothing is
        // padded or cut.
        int Kind;
        std::string Expected;
        const char* Why;
    } cases[] = {
        {"abc", 6, 0, "abc   ", "left pads on the right"},
        {"abcdefgh", 4, 0, "abcd", "left keeps the first W"},
        {"abc", 6, 2, "   abc", "right pads in front"},
        {"abcdefgh", 4, 2, "efgh", "right keeps the last W"},
        {"abc", 10, 1, "    abc   ", "centre: 10 div 2 - 3 div 2 = 4 blanks in front"},
        {"ab", 7, 1, "  ab   ", "centre: 7 div 2 - 1 = 2 blanks in front"},
        {"abcdefghij", 4, 1, "cdef", "centre: from position 10 div 2 - 4 div 2 = 3"},
        {"abcde", 4, 1, "abcd", "centre: position 5 div 2 - 2 = 0 counts as 1"},
        {"abcd", 4, 1, "abcd", "exact length unchanged"},
        {"abcdefgh", 4, 3, "abcdefgh", "an unknown kind returns the text even when longer"},
        {"ab", 4, -1, "ab", "negative kinds are unknown too"},
        {"abc", 0, 0, "", "width 0 leaves nothing"},
        {"abc", -2, 2, "", "a negative width leaves nothing"},
        {"abc", -2, 1, "", "for the centre as well"},
    };
    for (const auto& c : cases) EXPECT_EQ(JustifyText(c.S, c.W, c.Kind), c.Expected) << c.Why;
}

// The text is split at ';' and each token must be a whole decimal integer; one that is not adds no
// byte and the tokens after it still count. Of a number only the low byte is sent: 300 - 256 = 44,
// which is 0x2C.
TEST(StrToPrnCommand, TurnsDecimalTokensIntoBytes) {
    struct Case {
        std::string S;
        // Rows with a zero byte need the s suffix: without it "\0" would become an empty string,
        // and the row for 256 would expect no output.
        std::string Expected;
        const char* Why;
    } cases[] = {
        {"27;120;48", "\x1B\x78\x30", "the usual command"},
        {"*", "", "no command"},
        {"", "", "nothing typed"},
        {"300", "\x2C", "300 keeps its low byte, 44"},
        {"256", "\0"s, "a zero byte is kept"},
        {"27;0;0;15", "\x1B\0\0\x0F"s, "NUL bytes inside are kept"},
        {"27;;48", "\x1B\x30", "an empty token adds nothing"},
        {"27;48;", "\x1B\x30", "a trailing ';' adds nothing"},
        {";;;", "", "only separators"},
        {"27;x;48", "\x1B\x30", "letters are skipped silently"},
        {"27; 48", "\x1B\x30", "blanks in front are read, as TryStrToInt does"},
        {"27 ;48", "\x30", "trailing blanks are not"},
        {" ", "", "a blank token"},
        {"+15;-1", "\x0F\xFF", "signs are read; -1 is byte 255"},
        {"$1B;0x1B;27", "\x1B", "hexadecimal is not decimal"},
        {"99999999999;27", "\x1B", "beyond 32 bits is no number"},
        {"1.5;27", "\x1B", "fractions are no integers"},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToPrnCommand(c.S), c.Expected) << c.Why;
}

}  // namespace
}  // namespace linhagrafo
