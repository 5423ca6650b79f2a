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

// ---- receipt printers (ESC/POS)

std::string B(std::initializer_list<int> Bytes) {
    std::string s;
    for (int b : Bytes) s += static_cast<char>(b);
    return s;
}

TDocument Pos(const std::string& Stream, int PaperDots = 576) {
    TOptions o;
    o.Dialect = TDialect::EscPos;
    o.PaperDots = PaperDots;
    return Interpret(Stream, o);
}

// GS ( k with its length, cn 49 (QR) and fn.
std::string QRFunction(int Fn, const std::string& Parameters) {
    const size_t n = Parameters.size() + 2;
    return "\x1d(k" + B({static_cast<int>(n & 0xFF), static_cast<int>(n >> 8), 49, Fn}) + Parameters;
}

TEST(EscposInterpreter, FontCommandsSetTheWidthsOfReceiptFonts) {
    struct TCase {
        const char* Name;
        std::string Command;
        int Advance;  // dots
        std::string Describe;
    };
    const TCase cases[] = {
        {"power-on: Font A", "", 12, "12 dots"},
        {"ESC M 1: Font B", B({27, 'M', 1}), 9, "font B 9 dots"},
        {"ESC M '1' as a digit", B({27, 'M', '1'}), 9, "font B 9 dots"},
        {"ESC ! 0x30: double width and height", B({27, '!', 0x30}), 24, "2x2 24 dots"},
        {"ESC ! 0x08: bold", B({27, '!', 0x08}), 12, "bold 12 dots"},
        {"GS ! 0x10: twice as wide", B({29, '!', 0x10}), 24, "2x1 24 dots"},
        {"GS ! 0x01: twice as high, as wide as before", B({29, '!', 0x01}), 12, "1x2 12 dots"},
        {"GS ! 0x22 on Font B", B({27, 'M', 1, 29, '!', 0x22}), 27, "font B 3x3 27 dots"},
        {"ESC E 1: bold, no width change", B({27, 'E', 1}), 12, "bold 12 dots"},
        {"ESC - 2: thick underline", B({27, '-', 2}), 12, "underlined 12 dots"},
        {"ESC @ undoes everything", B({27, '!', 0x38, 27, '@'}), 12, "12 dots"},
    };
    for (const auto& c : cases) {
        const TDocument d = Pos("A" + c.Command + "B\n");
        ASSERT_TRUE(d.Unknown.empty()) << c.Name << "\n" << d.UnknownText();
        const TCell* b = d.Cell(1, 1, 2);
        ASSERT_NE(b, nullptr) << c.Name;
        EXPECT_EQ(b->Width, c.Advance) << c.Name;
        EXPECT_EQ(b->X, 12) << c.Name;  // after one Font A character
        EXPECT_EQ(b->Font.Describe(), c.Describe) << c.Name;
        EXPECT_TRUE(d.Cell(1, 1, 1)->Font.IsDefault()) << c.Name;
    }
    EXPECT_EQ(StateChange(B({29, '!', 0x11}), {.Dialect = TDialect::EscPos}),
              "2 times as wide, 2 times as high");
    EXPECT_EQ(StateChange(B({29, '!', 0x11, 29, '!', 0}), {.Dialect = TDialect::EscPos}), "");
    // ESC E takes a parameter on these printers (on ESC/P it has none): ESC E alone is cut short.
    EXPECT_EQ(Pos(B({27, 'E'})).Unknown.size(), 1u);
    EXPECT_EQ(Pos(B({29, '!', 0x80})).Unknown.size(), 1u);  // no 9 times as wide
}

TEST(EscposInterpreter, CodePagesAlignmentAndTheLineFeedThatPrints) {
    // ESC t 2 (PC850): 0x87 is "ç", 0xC6 "ã"; ESC t 3 (PC860): 0x84 is "ã".
    const TDocument d = Pos(B({27, 't', 2}) + "a\x87\xc6o\r\n" + B({27, 't', 3, 27, 'a', 1}) + "\x84\n");
    ASSERT_TRUE(d.Unknown.empty()) << d.UnknownText();
    EXPECT_EQ(d.Line(1, 1)->Utf8(), "ação");  // CR did nothing: still one line
    EXPECT_EQ(d.Line(1, 1)->Align, 0);
    EXPECT_EQ(d.Line(1, 2)->Utf8(), "ã");
    EXPECT_EQ(d.Line(1, 2)->Align, 1);
    EXPECT_EQ(d.Pages.size(), 1u);
    // Alignment is taken at the start of a line only; a form feed is no command of a roll.
    const TDocument late = Pos("ab" + B({27, 'a', 1}) + "\n\x0c");
    ASSERT_EQ(late.Unknown.size(), 2u);
    EXPECT_EQ(late.Unknown[0].Message, "ESC a in the middle of a line");
    EXPECT_EQ(late.Unknown[0].Offset, 2u);
    EXPECT_EQ(late.Unknown[1].Message, "form feed on a receipt printer (a command of page mode only)");
    EXPECT_EQ(Pos(B({27, 't', 99})).Unknown.size(), 1u);
}

TEST(EscposInterpreter, ALineWiderThanThePaperGoesOnBelow) {
    const std::string fortyNine(49, 'x');
    const TDocument d = Pos(fortyNine + "\n");  // 49 × 12 dots > 576
    ASSERT_EQ(d.Pages[0].Lines.size(), 2u);
    EXPECT_EQ(d.Line(1, 1)->Width(), 576);
    EXPECT_FALSE(d.Line(1, 1)->Wrapped);
    EXPECT_TRUE(d.Line(1, 2)->Wrapped);
    EXPECT_EQ(d.Line(1, 2)->Text(), "x");
    // 42 columns of Font B fit 58 mm paper (378 of 384 dots); 43 do not.
    EXPECT_EQ(Pos(B({27, 'M', 1}) + std::string(42, 'y') + "\n", 384).Pages[0].Lines.size(), 1u);
    EXPECT_EQ(Pos(B({27, 'M', 1}) + std::string(43, 'y') + "\n", 384).Pages[0].Lines.size(), 2u);
}

TEST(EscposInterpreter, CutsEndTicketsAndDrawerKicksAreCounted) {
    const TDocument d = Pos("one\n" + B({29, 'V', 66, 3}) + "two\n" + B({29, 'V', 0}) +
                            B({27, 'p', 0, 25, 250}) + B({27, 'p', '1', 50, 50}));
    ASSERT_TRUE(d.Unknown.empty()) << d.UnknownText();
    ASSERT_EQ(d.Cuts.size(), 2u);
    EXPECT_TRUE(d.Cuts[0].Partial);
    EXPECT_EQ(d.Cuts[0].Feed, 3);
    EXPECT_EQ(d.Cuts[0].Page, 1);
    EXPECT_EQ(d.Cuts[0].Offset, 4u);
    EXPECT_FALSE(d.Cuts[1].Partial);
    ASSERT_EQ(d.Pages.size(), 2u);
    EXPECT_TRUE(d.Pages[0].EndedByCut);
    EXPECT_EQ(d.Line(2, 1)->Text(), "two");
    ASSERT_EQ(d.DrawerKicks.size(), 2u);
    EXPECT_EQ(d.DrawerKicks[0].Pin, 2);
    EXPECT_EQ(d.DrawerKicks[0].OnMs, 50);
    EXPECT_EQ(d.DrawerKicks[0].OffMs, 500);
    EXPECT_EQ(d.DrawerKicks[1].Pin, 5);
    // A cut before the line was fed would cut through it.
    const TDocument early = Pos("no feed" + B({29, 'V', 1}));
    ASSERT_EQ(early.Unknown.size(), 1u);
    EXPECT_EQ(early.Unknown[0].Message, "GS V in the middle of a line");
    EXPECT_TRUE(early.Cuts.empty());
    EXPECT_EQ(Pos(B({29, 'V', 7})).Unknown.size(), 1u);
    EXPECT_EQ(Pos(B({27, 'p', 3, 1, 1})).Unknown.size(), 1u);
}

TEST(EscposInterpreter, QRCodesAreReadBackToTheirData) {
    const std::string url = "https://loja.example/nfce?p=123|2|1";
    const std::string qr = QRFunction(65, B({50, 0})) + QRFunction(67, B({5})) + QRFunction(69, B({50})) +
                           QRFunction(80, "0" + url) + QRFunction(81, "0");
    const TDocument d = Pos(B({27, 'a', 1}) + qr + B({27, 'a', 0}) + "\r\nafter\n");
    ASSERT_TRUE(d.Unknown.empty()) << d.UnknownText();
    ASSERT_EQ(d.Symbols.size(), 1u);
    const TSymbol& s = d.Symbols[0];
    EXPECT_EQ(s.Kind, "QR");
    EXPECT_EQ(s.Data, url);
    EXPECT_EQ(s.ModuleSize, 5);
    EXPECT_EQ(s.Level, 'Q');
    EXPECT_EQ(s.Align, 1);
    EXPECT_EQ(s.Line, 1);
    EXPECT_EQ(d.Line(1, 1)->Symbol, 0);
    // The printer stands below the symbol: the CR LF after it feeds one blank line.
    EXPECT_EQ(d.Line(1, 3)->Text(), "after");

    struct TBad {
        const char* Name;
        std::string Stream;
        const char* Message;
    };
    const TBad bad[] = {
        {"print before any store", QRFunction(81, "0"), "GS ( k QR print without data stored"},
        {"module of 17 dots", QRFunction(67, B({17})), "GS ( k QR module size 17"},
        {"level 52", QRFunction(69, B({52})), "GS ( k QR error correction 52"},
        {"PDF417 (cn 48) is skipped whole", "\x1d(k" + B({3, 0, 48, 65, 0}) + "x\n",
         "GS ( k of symbol 48 (only the QR code, 49, is read)"},
        {"QR after text on its line", "text" + QRFunction(80, "0abc") + QRFunction(81, "0"),
         "QR after text on the same line"},
    };
    for (const auto& b : bad) {
        const TDocument e = Pos(b.Stream);
        ASSERT_EQ(e.Unknown.size(), 1u) << b.Name << "\n" << e.UnknownText();
        EXPECT_EQ(e.Unknown[0].Message, b.Message) << b.Name;
        EXPECT_TRUE(e.Symbols.empty()) << b.Name;
    }
    EXPECT_EQ(Pos("\x1d(k" + B({3, 0, 48, 65, 0}) + "x\n").Line(1, 1)->Text(), "x");
}

TEST(EscposInterpreter, BarcodesAreReadBackToTheirText) {
    struct TCase {
        const char* Name;
        std::string Stream;
        const char* Kind;
        std::string Data;
    };
    const TCase cases[] = {
        {"CODE128 in code set B, a brace doubled", B({29, 'k', 73, 10}) + "{BPED-{{12", "CODE128", "PED-{12"},
        {"CODE128 in code set C: two digits a byte", B({29, 'k', 73, 5, '{', 'C', 12, 34, 5}), "CODE128", "123405"},
        {"CODE128 B then C", B({29, 'k', 73, 7, '{', 'B', 'N', '{', 'C', 99, 0}), "CODE128", "N9900"},
        {"EAN13 of 12 digits gets its check digit", B({29, 'k', 67, 12}) + "789100031550", "EAN13", "7891000315507"},
        {"EAN13 of 13 digits", B({29, 'k', 67, 13}) + "7891000315507", "EAN13", "7891000315507"},
        {"EAN13, NUL-ended form", B({29, 'k', 2}) + "7891000315507" + B({0}), "EAN13", "7891000315507"},
        {"ITF", B({29, 'k', 70, 6}) + "123456", "ITF", "123456"},
    };
    for (const auto& c : cases) {
        const TDocument d = Pos(B({29, 'h', 60, 29, 'w', 2, 29, 'H', 2}) + c.Stream + "\n");
        ASSERT_TRUE(d.Unknown.empty()) << c.Name << "\n" << d.UnknownText();
        ASSERT_EQ(d.Symbols.size(), 1u) << c.Name;
        EXPECT_EQ(d.Symbols[0].Kind, c.Kind) << c.Name;
        EXPECT_EQ(d.Symbols[0].Data, c.Data) << c.Name;
        EXPECT_EQ(d.Symbols[0].Height, 60) << c.Name;
        EXPECT_EQ(d.Symbols[0].ModuleSize, 2) << c.Name;
        EXPECT_TRUE(d.Symbols[0].HumanReadable) << c.Name;
    }
    const TCase bad[] = {
        {"EAN13 with a wrong check digit", B({29, 'k', 67, 13}) + "7891000315508", "GS k: EAN13 with a wrong check digit", ""},
        {"ITF of odd length", B({29, 'k', 70, 3}) + "123", "GS k: ITF of other than an even number of digits", ""},
        {"CODE128 without a code set", B({29, 'k', 73, 3}) + "abc", "GS k: CODE128 data must begin with a code set ({A, {B or {C)", ""},
        {"barcode system 80", B({29, 'k', 80}), "GS k with barcode system 80", ""},
    };
    for (const auto& c : bad) {
        const TDocument d = Pos(c.Stream);
        ASSERT_EQ(d.Unknown.size(), 1u) << c.Name << "\n" << d.UnknownText();
        EXPECT_EQ(d.Unknown[0].Message, c.Kind) << c.Name;
        EXPECT_TRUE(d.Symbols.empty()) << c.Name;
    }
}

TEST(EscposInterpreter, CommandsSplitAcrossWritesReadAsWhole) {
    const std::string stream = "x\n" + QRFunction(80, "0hello") + QRFunction(81, "0") + B({29, 'k', 73, 4}) +
                               "{Bab\n" + B({29, 'V', 66, 0});
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        TOptions o;
        o.Dialect = TDialect::EscPos;
        TPrinter p(o);
        p.Feed(stream.substr(0, cut));
        p.Feed(stream.substr(cut));
        const TDocument d = p.Finish();
        ASSERT_TRUE(d.Unknown.empty()) << cut << "\n" << d.UnknownText();
        ASSERT_EQ(d.Symbols.size(), 2u) << cut;
        EXPECT_EQ(d.Symbols[0].Data, "hello");
        EXPECT_EQ(d.Symbols[1].Data, "ab");
        EXPECT_EQ(d.Cuts.size(), 1u);
    }
}

TEST(EscpInterpreter, EscP2BarcodesAndTheFeedPastThem) {
    // ESC ( B nL nH k m s v1 v2 c data: CODE128 (6), module 2, bar length 100/180", text under it.
    const std::string data = "BPED-7";
    const std::string bar = "\x1b(B" + B({static_cast<int>(6 + data.size()), 0, 6, 2, 0, 100, 0, 0}) + data;
    const TDocument d = Lay(bar + B({27, 'J', 130}) + "\r\nnext\r\n");
    ASSERT_TRUE(d.Unknown.empty()) << d.UnknownText();
    ASSERT_EQ(d.Symbols.size(), 1u);
    EXPECT_EQ(d.Symbols[0].Kind, "CODE128");
    EXPECT_EQ(d.Symbols[0].Data, "PED-7");
    EXPECT_EQ(d.Symbols[0].Height, 100);
    EXPECT_TRUE(d.Symbols[0].HumanReadable);
    // ESC J fed 130/180" below the symbol's line, then the line feed 1/6" more.
    const TLine* next = d.Line(1, 3);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Text(), "next");
    EXPECT_EQ(next->Y, 130 * 6 + 180);
    // 9-pin printers have no barcode command.
    EXPECT_EQ(Lay(bar, TDialect::EscP).Unknown.size(), 1u);
    EXPECT_TRUE(Lay(bar, TDialect::EscP).Symbols.empty());
}

}  // namespace
}  // namespace linhagrafo::escp
