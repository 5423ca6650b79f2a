#include "linhagrafo/escp/interpreter.h"

#include <gtest/gtest.h>

#include <string>

namespace linhagrafo::escp {
namespace {

// Streams are written as text with "\x1b" for ESC, as a printer manual prints them.
TDocument Lay(const std::string& Stream, TDialect Dialect = TDialect::EscP2) {
    TOptions o;
    o.Dialect = Dialect;
    return Interpret(Stream, o);
}

// The font of the cell holding the character 'B' (the one printed after the command under test),
// in a stream "A" + command + "B".
struct TFontCase {
    const char* Name;
    std::string Command;
    TFont Expected;
};

TFont With(void (*Set)(TFont&)) {
    TFont f;
    Set(f);
    return f;
}

TEST(EscpInterpreter, EachFontCommandChangesTheNextCellOnly) {
    const TFontCase cases[] = {
        // Pitch commands of the ESC/P reference: P 10 cpi, M 12 cpi, g 15 cpi.
        {"ESC M", "\x1bM", With([](TFont& f) { f.Pitch = 12; })},
        {"ESC g", "\x1bg", With([](TFont& f) { f.Pitch = 15; })},
        {"ESC M then ESC P", "\x1bM\x1bP", TFont{}},
        {"SI", "\x0f", With([](TFont& f) { f.Condensed = true; })},
        {"ESC SI", "\x1b\x0f", With([](TFont& f) { f.Condensed = true; })},
        {"SI then DC2", std::string("\x0f\x12"), TFont{}},
        {"ESC W 1", std::string("\x1bW\x01", 3), With([](TFont& f) { f.DoubleWidth = true; })},
        // Parameters may be sent as digits: ESC W '1'.
        {"ESC W '1'", "\x1bW1", With([](TFont& f) { f.DoubleWidth = true; })},
        {"ESC W 1 then ESC W 0", std::string("\x1bW\x01\x1bW\x00", 6), TFont{}},
        {"ESC E", "\x1b" "E", With([](TFont& f) { f.Bold = true; })},
        {"ESC E then ESC F", "\x1b" "E\x1b" "F", TFont{}},
        {"ESC 4", "\x1b" "4", With([](TFont& f) { f.Italic = true; })},
        {"ESC 4 then ESC 5", "\x1b" "4\x1b" "5", TFont{}},
        {"ESC - 1", std::string("\x1b-\x01", 3), With([](TFont& f) { f.Underline = true; })},
        {"ESC x 1", std::string("\x1bx\x01", 3), With([](TFont& f) { f.LetterQuality = true; })},
        {"ESC x '0'", "\x1bx0", TFont{}},
        {"ESC k 1", std::string("\x1bk\x01", 3), With([](TFont& f) { f.Typeface = 1; })},
        {"ESC k 0", std::string("\x1bk\x00", 3), TFont{}},
        // ESC ! 32 is double width at 10 cpi; ESC ! sets all its attributes at once.
        {"ESC ! 32", "\x1b!\x20", With([](TFont& f) { f.DoubleWidth = true; })},
        {"ESC ! 0xFF", "\x1b!\xff", With([](TFont& f) {
             f.Pitch = 12;
             f.Proportional = f.Condensed = f.Bold = f.DoubleStrike = f.DoubleWidth = f.Italic = f.Underline = true;
         })},
        {"ESC E then ESC ! 0", std::string("\x1b" "E\x1b!\x00", 5), TFont{}},
        // ESC P sets the pitch only: double width from ESC ! 32 stays.
        {"ESC ! 32 then ESC P", "\x1b!\x20\x1bP", With([](TFont& f) { f.DoubleWidth = true; })},
        {"ESC G", "\x1bG", With([](TFont& f) { f.DoubleStrike = true; })},
        {"ESC E ESC M then ESC @", "\x1b" "E\x1bM\x1b@", TFont{}},
    };
    for (const auto& c : cases) {
        const TDocument d = Lay("A" + c.Command + "B");
        EXPECT_EQ(d.Unknown.size(), 0u) << c.Name << "\n" << d.UnknownText();
        const TCell* a = d.Cell(1, 1, 1);
        const TCell* b = d.Cell(1, 1, 2);
        ASSERT_TRUE(a && b) << c.Name;
        EXPECT_EQ(a->Char, 'A') << c.Name;
        EXPECT_TRUE(a->Font.IsDefault()) << c.Name << ": " << a->Font.Describe();
        EXPECT_EQ(b->Char, 'B') << c.Name;
        EXPECT_EQ(b->Font, c.Expected) << c.Name << ": got " << b->Font.Describe() << ", want "
                                       << c.Expected.Describe();
    }
}

TEST(EscpInterpreter, WidthsAndPositionsFollowThePitch) {
    struct TCase {
        const char* Name;
        std::string Command;
        int Advance;  // 1/360 inch
    } const cases[] = {
        {"10 cpi", "", 36},
        {"12 cpi", "\x1bM", 30},
        {"15 cpi", "\x1bg", 24},
        // Condensed 10 cpi is 17.14 cpi, condensed 12 cpi is 20 cpi.
        {"condensed", "\x0f", 21},
        {"condensed 12", "\x1bM\x0f", 18},
        // The printers have no condensed 15 cpi: it stays 15.
        {"condensed 15", "\x1bg\x0f", 24},
        {"double width", "\x1b!\x20", 72},
        {"double width condensed", "\x1b!\x24", 42},
        // ESC X 45 0 0: 45/360", exactly 8 cpi (ESC/P2).
        {"ESC X 45", std::string("\x1bX\x2d\x00\x00", 5), 45},
    };
    for (const auto& c : cases) {
        const TDocument d = Lay("A" + c.Command + "BC");
        ASSERT_EQ(d.Pages.size(), 1u) << c.Name;
        const TLine& l = d.Pages[0].Lines.at(0);
        ASSERT_EQ(l.Cells.size(), 3u) << c.Name;
        EXPECT_EQ(l.Cells[1].X, 36) << c.Name;
        EXPECT_EQ(l.Cells[1].Width, c.Advance) << c.Name;
        EXPECT_EQ(l.Cells[2].X, 36 + c.Advance) << c.Name;
        EXPECT_EQ(l.Cells[2].Column, 3) << c.Name;
        EXPECT_EQ(l.Width(), 36 + 2 * c.Advance) << c.Name;
    }
}

TEST(EscpInterpreter, DescribesFontsAsPeopleSayThem) {
    EXPECT_EQ(TFont{}.Describe(), "10 cpi");
    TFont f;
    f.Pitch = 12;
    f.Bold = true;
    EXPECT_EQ(f.Describe(), "bold 12 cpi");
    TFont g;
    g.Condensed = true;
    EXPECT_EQ(g.Describe(), "condensed 17.14 cpi");
    g.DoubleWidth = true;
    EXPECT_EQ(g.Describe(), "double-width condensed 8.57 cpi");
}

TEST(EscpInterpreter, LinesAndPagesFromCrLfAndFormFeed) {
    const TDocument d = Lay("one\r\ntwo\r\n\r\nfour\r\n\fpage two\r\n\f");
    ASSERT_EQ(d.Pages.size(), 2u);
    ASSERT_EQ(d.Pages[0].Lines.size(), 4u);
    EXPECT_EQ(d.Pages[0].Lines[0].Text(), "one");
    EXPECT_EQ(d.Pages[0].Lines[1].Text(), "two");
    EXPECT_EQ(d.Pages[0].Lines[2].Text(), "");
    EXPECT_EQ(d.Pages[0].Lines[3].Text(), "four");
    EXPECT_TRUE(d.Pages[0].EndedByFormFeed);
    ASSERT_EQ(d.Pages[1].Lines.size(), 1u);
    EXPECT_EQ(d.Line(2, 1)->Text(), "page two");
    EXPECT_EQ(d.Cell(2, 1, 6)->Char, 't');
    EXPECT_EQ(d.Cell(3, 1, 1), nullptr);
    EXPECT_EQ(d.Cell(2, 2, 1), nullptr);

    // A stream without a form feed still has its page.
    const TDocument open = Lay("a\r\nb");
    ASSERT_EQ(open.Pages.size(), 1u);
    EXPECT_FALSE(open.Pages[0].EndedByFormFeed);
    EXPECT_EQ(open.Line(1, 2)->Text(), "b");
}

TEST(EscpInterpreter, LineFeedReturnsToTheMarginAndCarriageReturnOverprints) {
    // LF alone starts the next line at the margin (ESC/P moves to the left margin on LF).
    const TDocument lf = Lay("ab\ncd");
    EXPECT_EQ(lf.Cell(1, 2, 1)->Char, 'c');
    EXPECT_EQ(lf.Cell(1, 2, 1)->X, 0);

    // CR without LF: the second pass lands on the first one's cells.
    const TDocument cr = Lay("abc\r__");
    const TLine& l = *cr.Line(1, 1);
    ASSERT_EQ(l.Cells.size(), 3u);
    EXPECT_EQ(l.Cells[0].Char, 'a');
    EXPECT_EQ(l.Cells[0].Marks, "_");
    EXPECT_EQ(l.Cells[1].Marks, "_");
    EXPECT_EQ(l.Cells[2].Marks, "");
}

TEST(EscpInterpreter, BackspaceOverprintsTheLastCharacter) {
    // The accent of a letter sent as base, BS, accent (how text without a national table is
    // printed overwritten).
    const TDocument d = Lay("ac\b,a");
    const TLine& l = *d.Line(1, 1);
    ASSERT_EQ(l.Cells.size(), 3u);
    EXPECT_EQ(l.Cells[1].Char, 'c');
    EXPECT_EQ(l.Cells[1].Marks, ",");
    EXPECT_EQ(l.Cells[2].Char, 'a');
    EXPECT_EQ(l.Cells[2].Column, 3);
    EXPECT_EQ(l.Cells[2].X, 72);
    // BS moves back by the width of what was printed: a double-width letter is overprinted whole.
    const TDocument w = Lay("\x1bW1M\x1bW0\b_");
    EXPECT_EQ(w.Line(1, 1)->Cells.size(), 1u);
    EXPECT_EQ(w.Line(1, 1)->Cells[0].Marks, "_");
    // Never past the left margin.
    EXPECT_EQ(Lay("\bx").Line(1, 1)->Cells[0].X, 0);
    // A letter printed over a blank takes its place.
    EXPECT_EQ(Lay(" \bx").Line(1, 1)->Text(), "x");
}

TEST(EscpInterpreter, PageLengthBreaksPagesWithoutFormFeed) {
    // ESC C 3: three lines a page, so the fourth line is line 1 of page 2.
    const TDocument d = Lay("\x1b" "C\x03" "1\r\n2\r\n3\r\n4\r\n");
    ASSERT_EQ(d.Pages.size(), 2u);
    EXPECT_EQ(d.Pages[0].LengthLines, 3);
    EXPECT_EQ(d.Pages[0].Lines.size(), 3u);
    EXPECT_FALSE(d.Pages[0].EndedByFormFeed);
    EXPECT_EQ(d.Line(2, 1)->Text(), "4");

    // ESC C NUL 2: two inches, 12 lines of 1/6".
    const TDocument inches = Lay(std::string("\x1b" "C\x00\x02", 4) + "x\f");
    EXPECT_EQ(inches.Pages[0].LengthLines, 12);
    EXPECT_TRUE(inches.Unknown.empty()) << inches.UnknownText();
    // Default: 66 lines of an 11" form.
    EXPECT_EQ(Lay("x\f").Pages[0].LengthLines, 66);
}

// A form feed with the paper at a top of form: after a feed past the page's end, after another
// form feed, or before anything. One reading feeds a blank sheet, the other does nothing; the
// pages that carry text are the same under both.
TEST(EscpInterpreter, AFormFeedAtTheTopOfFormIsReadBothWays) {
    using TReading = TOptions::TFormFeedAtTop;
    struct TCase {
        const char* Name;
        std::string Stream;
        size_t PagesFeeding, PagesIgnoring;  // pages under each reading
    } const cases[] = {
        // Two lines fill a page of ESC C 2: the form feed after them is at the next top of form.
        {"full page, LF then FF", "\x1b" "C\x02" "1\r\n2\r\n\f3\r\n\f", 3, 2},
        {"full page, CR then FF", "\x1b" "C\x02" "1\r\n2\r\f3\r\n\f", 2, 2},
        {"short page", "\x1b" "C\x02" "1\r\n\f3\r\n\f", 2, 2},
        {"two form feeds", "a\f\f", 2, 1},
        {"a form feed first", "\fa\f", 2, 1},
    };
    for (const auto& c : cases)
        for (const TReading reading : FormFeedReadings) {
            TOptions o;
            o.FormFeedAtTop = reading;
            const TDocument d = Interpret(c.Stream, o);
            const size_t want = reading == TReading::FeedsSheet ? c.PagesFeeding : c.PagesIgnoring;
            ASSERT_EQ(d.Pages.size(), want) << c.Name << ", " << FormFeedReadingName(reading);
            // The text pages are the first and the last, each ended by its form feed.
            EXPECT_TRUE(d.Pages.back().EndedByFormFeed) << c.Name;
            if (std::string(c.Name).starts_with("full") || std::string(c.Name).starts_with("short")) {
                EXPECT_EQ(d.Line(1, 1)->Text(), "1") << c.Name;
                EXPECT_EQ(d.Pages.back().Lines.at(0).Text(), "3") << c.Name;
                // The sheet fed for nothing is blank; the page before it ended by its length.
                if (d.Pages.size() == 3) {
                    EXPECT_TRUE(d.Pages[1].Lines.empty()) << c.Name;
                    EXPECT_FALSE(d.Pages[0].EndedByFormFeed) << c.Name;
                } else {
                    EXPECT_TRUE(d.Pages[0].EndedByFormFeed) << c.Name;
                }
            }
        }
}

TEST(EscpInterpreter, LineSpacingMovesLinesAndMeasuresThePage) {
    struct TCase {
        const char* Name;
        std::string Command;
        TDialect Dialect;
        int Spacing;  // 1/1080 inch
    } const cases[] = {
        {"default 1/6", "", TDialect::EscP2, 180},
        {"ESC 0: 1/8", "\x1b" "0", TDialect::EscP2, 135},
        {"ESC 2 after ESC 0", "\x1b" "0\x1b" "2", TDialect::EscP2, 180},
        // ESC 3 n is n/180" on 24 pins, n/216" on 9 pins; ESC A n is n/60" and n/72".
        {"ESC 3 30 on 24 pins", "\x1b" "3\x1e", TDialect::EscP2, 180},
        {"ESC 3 36 on 9 pins", "\x1b" "3\x24", TDialect::EscP, 180},
        {"ESC A 10 on 24 pins", "\x1b" "A\x0a", TDialect::EscP2, 180},
        {"ESC A 9 on 9 pins", "\x1b" "A\x09", TDialect::EscP, 135},
        // The Proprinter stores ESC A's n/72" and takes it at ESC 2.
        {"Proprinter ESC A 9 alone", "\x1b" "A\x09", TDialect::Proprinter, 180},
        {"Proprinter ESC A 9, ESC 2", "\x1b" "A\x09\x1b" "2", TDialect::Proprinter, 135},
    };
    for (const auto& c : cases) {
        const TDocument d = Lay(c.Command + "a\r\nb\r\n\r\nd", c.Dialect);
        ASSERT_TRUE(d.Unknown.empty()) << c.Name << "\n" << d.UnknownText();
        ASSERT_EQ(d.Pages.at(0).Lines.size(), 4u) << c.Name;
        EXPECT_EQ(d.Line(1, 2)->Y, c.Spacing) << c.Name;
        EXPECT_EQ(d.Line(1, 4)->Y, 3 * c.Spacing) << c.Name;
    }
    // ESC C n counts lines of the spacing in force: 88 lines of 1/8" are an 11" form.
    std::string lines;
    for (int i = 1; i <= 89; ++i) lines += std::to_string(i) + "\r\n";
    const TDocument d = Lay("\x1b" "0\x1b" "CX" + lines);
    ASSERT_EQ(d.Pages.size(), 2u);
    EXPECT_EQ(d.Pages[0].LengthLines, 88);
    EXPECT_EQ(d.Pages[0].Length, 11880);
    EXPECT_EQ(d.Line(2, 1)->Text(), "89");
}

TEST(EscpInterpreter, CharacterTablesDecodeTheUpperHalf) {
    // 0x87 is c cedilla in PC437 and PC850; 0xE7 is c cedilla in ISO 8859-1 and Windows-1252.
    EXPECT_EQ(Lay("\x87").Cell(1, 1, 1)->Utf8(), "\xC3\xA7");
    EXPECT_EQ(Lay("\x87").Cell(1, 1, 1)->Table, "PC437");
    // ESC ( t 3 0 1 3 0: PC850 into slot 1, ESC t 1 selects it.
    const std::string pc850 = std::string("\x1b(t\x03\x00\x01\x03\x00\x1bt\x01", 11);
    const TDocument d = Lay(pc850 + "\xa7\xf8");
    EXPECT_TRUE(d.Unknown.empty()) << d.UnknownText();
    EXPECT_EQ(d.Line(1, 1)->Utf8(), "\xC2\xBA\xC2\xB0");  // º°
    EXPECT_EQ(d.Final.Table, "PC850");
    // ESC t 0 is the italic table: the upper half prints the lower half in italics.
    EXPECT_EQ(Lay(std::string("\x1bt\x00\xc1", 4)).Cell(1, 1, 1)->Utf8(), "A");
    // ISO 8859-1 (127 1) and PC860 (7 0).
    EXPECT_EQ(Lay(std::string("\x1b(t\x03\x00\x02\x7f\x01\x1bt\x02\xe3", 12)).Cell(1, 1, 1)->Utf8(), "\xC3\xA3");
    EXPECT_EQ(Lay(std::string("\x1b(t\x03\x00\x03\x07\x00\x1bt3\x84", 12)).Cell(1, 1, 1)->Utf8(), "\xC3\xA3");
    // ESC @ returns to the panel's table.
    EXPECT_EQ(Lay(pc850 + "\x1b@\x87").Final.Table, "PC437");
    // A byte the table has no character for decodes as the replacement character.
    EXPECT_EQ(DecodeTable("ISO8859-1", 0x81), "\xC2\x81");
    EXPECT_EQ(DecodeTable("WINDOWS-1252", 0x81), "\xEF\xBF\xBD");
    EXPECT_EQ(DecodeTable("EBCDIC", 'A'), "\xEF\xBF\xBD");
}

TEST(EscpInterpreter, InternationalSetIsKept) {
    const TDocument d = Lay(std::string("\x1bR\x02#", 4));
    EXPECT_EQ(d.Final.Country, 2);
    EXPECT_TRUE(d.Unknown.empty());
}

TEST(EscpInterpreter, UnknownCommandsAreReportedWithTheirPlace) {
    struct TCase {
        const char* Name;
        std::string Stream;
        std::size_t Offset;
        std::string Message;
    } const cases[] = {
        {"unknown escape", "ab\x1bj", 2, "unknown command ESC j (0x6A)"},
        {"control code", "a\tb", 1, "unknown control code HT"},
        {"parameter out of range", "\x1bW\x05", 0, "ESC W with parameter 5"},
        {"ESC t 7", "\x1bt\x07", 0, "ESC t with parameter 7"},
        {"cut at the end", "abc\x1b!", 3, "incomplete command at the end of the stream"},
        {"ESC ( of unknown kind", std::string("\x1b(U\x01\x00\x0a", 6), 0, "unknown command ESC ( U"},
        {"unknown table", std::string("\x1b(t\x03\x00\x01\x63\x00", 8), 0, "ESC ( t with table 1 99 0"},
        // Proprinter commands are not ESC/P.
        {"ESC : on ESC/P", "\x1b:", 0, "unknown command ESC : (0x3A)"},
    };
    for (const auto& c : cases) {
        const TDocument d = Lay(c.Stream);
        ASSERT_EQ(d.Unknown.size(), 1u) << c.Name << "\n" << d.UnknownText();
        EXPECT_EQ(d.Unknown[0].Offset, c.Offset) << c.Name;
        EXPECT_EQ(d.Unknown[0].Message, c.Message) << c.Name;
    }
    // An extended command is skipped whole, so what follows it prints where it should.
    const TDocument d = Lay(std::string("\x1b(U\x01\x00\x0a", 6) + "x");
    EXPECT_EQ(d.Line(1, 1)->Text(), "x");
}

TEST(EscpInterpreter, CommandsSplitBetweenFeedsAreJoined) {
    TPrinter p;
    p.Feed("a\x1b");
    p.Feed("!");
    p.Feed(std::string("\x20" "b\x1b", 3));
    p.Feed("F");
    const TDocument d = p.Finish();
    EXPECT_TRUE(d.Unknown.empty()) << d.UnknownText();
    EXPECT_TRUE(d.Cell(1, 1, 2)->Font.DoubleWidth);
    EXPECT_FALSE(d.Final.Font.Bold);
}

TEST(EscpInterpreter, AStreamCutAnywhereLaysOutAsTheWholeStream) {
    // Every command of the table above and text, cut at every byte between two Feed calls.
    const std::string stream = std::string("ab\x1b!\x20" "c\x1bP\x1b(t\x03\x00\x01\x03\x00\x1bt\x01\xa7\x1b" "C\x00\x01", 24) +
                               "d\r\n\x0f" "e\x12\x1bW1f\x1bW0\b_\x1bj\f\x1bx\x01g";
    const TDocument whole = Lay(stream);
    ASSERT_EQ(whole.Unknown.size(), 1u) << whole.UnknownText();
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        TPrinter p;
        p.Feed(stream.substr(0, cut));
        p.Feed(stream.substr(cut));
        const TDocument d = p.Finish();
        ASSERT_EQ(d.Pages.size(), whole.Pages.size()) << cut;
        for (size_t i = 0; i < d.Pages.size(); ++i) {
            ASSERT_EQ(d.Pages[i].Lines.size(), whole.Pages[i].Lines.size()) << cut;
            for (size_t l = 0; l < d.Pages[i].Lines.size(); ++l) {
                EXPECT_EQ(d.Pages[i].Lines[l].Utf8(), whole.Pages[i].Lines[l].Utf8()) << cut;
                for (size_t c = 0; c < d.Pages[i].Lines[l].Cells.size(); ++c)
                    EXPECT_EQ(d.Pages[i].Lines[l].Cells[c].Font, whole.Pages[i].Lines[l].Cells[c].Font) << cut;
            }
        }
        ASSERT_EQ(d.Unknown.size(), 1u) << cut;
        EXPECT_EQ(d.Unknown[0].Offset, whole.Unknown[0].Offset) << cut;
        EXPECT_EQ(d.Final, whole.Final) << cut;
    }
}

TEST(EscpInterpreter, ProprinterCommandSet) {
    // ESC : 12 cpi; DC2 is 10 cpi and ends condensed; ESC I 2 letter quality; ESC [ T code page.
    const std::string cp850("\x1b[T\x04\x00\x00\x00\x03\x52", 9);
    const TDocument d = Lay("\x1b:a\x0f" "b\x12" "c" + std::string("\x1bI\x02", 3) + "d" + cp850 + "\xa7",
                            TDialect::Proprinter);
    EXPECT_TRUE(d.Unknown.empty()) << d.UnknownText();
    EXPECT_EQ(d.Cell(1, 1, 1)->Font.Pitch, 12);
    EXPECT_EQ(d.Cell(1, 1, 2)->Width, 18);
    EXPECT_TRUE(d.Cell(1, 1, 3)->Font.IsDefault());
    EXPECT_TRUE(d.Cell(1, 1, 4)->Font.LetterQuality);
    EXPECT_EQ(d.Cell(1, 1, 5)->Utf8(), "\xC2\xBA");
    // ESC P on a Proprinter is proportional spacing, not 10 cpi; ESC ! is not a Proprinter command.
    EXPECT_TRUE(Lay("\x1bP1x", TDialect::Proprinter).Cell(1, 1, 1)->Font.Proportional);
    EXPECT_EQ(Lay("\x1b!\x20", TDialect::Proprinter).Unknown.size(), 1u);
}

TEST(EscpInterpreter, EscXIsOfThe24PinPrintersAndEndsWithAPitchCommand) {
    const std::string escX("\x1bX\x2d\x00\x00", 5);
    const TDocument d = Lay(escX + "a\x1bP" "b");
    EXPECT_TRUE(d.Unknown.empty()) << d.UnknownText();
    EXPECT_EQ(d.Cell(1, 1, 1)->Font.PitchUnits, 45);
    EXPECT_DOUBLE_EQ(d.Cell(1, 1, 1)->Font.Cpi(), 8.0);
    EXPECT_TRUE(d.Cell(1, 1, 2)->Font.IsDefault());
    EXPECT_EQ(StateChange(escX), "pitch 45/360\"");
    // The 9-pin command set has no ESC X: its parameters then print (or are unknown codes).
    const TDocument nine = Lay(escX, TDialect::EscP);
    ASSERT_FALSE(nine.Unknown.empty());
    EXPECT_EQ(nine.Unknown.front().Message, "unknown command ESC X (0x58)");
}

TEST(EscpInterpreter, StateChangeTellsWhatCommandsLeaveBehind) {
    // The commands a font's start and end send: what remains is a fault of the table.
    EXPECT_EQ(StateChange("\x1bM\x1bP"), "");
    EXPECT_EQ(StateChange("\x1b!\x20\x1bP"), "double width");
    EXPECT_EQ(StateChange("\x1b" "E\x1b" "4\x1b" "5"), "bold");
    EXPECT_EQ(StateChange(std::string("\x1bx\x01\x1bk\x01", 6)), "letter quality, typeface 1");
    std::vector<TUnknown> unknown;
    EXPECT_EQ(StateChange("\x1bj", {}, &unknown), "");
    EXPECT_EQ(unknown.size(), 1u);
}

}  // namespace
}  // namespace linhagrafo::escp
