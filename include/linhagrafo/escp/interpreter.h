#pragma once
// A printer of our own, for the tests and for `linhagrafo drivers check`: it reads the byte stream
// that a dot-matrix printer would get and lays it out as pages of character cells, each with the
// font the printer was in when it printed it. It follows the printers' public command references (ESC/P for the 9-pin family,
// ESC/P2 for the 24-pin family, the IBM Proprinter command set), not the code that produced the
// stream, so a test can tell whether a driver table does what its author meant: "this cell is
// bold 12 cpi at column 30 of line 5 of page 2, and the next one is back to 10 cpi normal".
//
// Only the commands that driver tables and report streams use are understood. Every other
// command (and a known command with a parameter outside its range) is reported in Unknown,
// never skipped in silence: a test that expects none says so with one assertion.
//
// Positions: horizontal positions are in 1/360 inch from the left margin, a unit in which every
// pitch of these printers is a whole number (10 cpi = 36, 12 cpi = 30, 15 cpi = 24, condensed
// 17.14 cpi = 21, 20 cpi = 18, doubled by double width). Pages, lines and columns count from 1.
//
// Pages: a form feed ends a page; so does feeding past the page length (ESC C, 66 lines by
// default). Line feeds move the paper by the line spacing (1/6" by default; ESC 0, ESC 2, ESC 3,
// ESC A), and ESC C n takes n lines of the spacing in force; vertical positions are in 1/1080
// inch, in which every spacing of these printers is a whole number.
//
// A form feed at the top of form (after such a break, after another form feed, or before anything
// was fed) is where printers differ: some take it for nothing, others feed a whole blank sheet
// (and one emulator does either, by a dot of rounding). TOptions::FormFeedAtTop chooses the
// reading; a stream that is right on paper comes out the same under both, so tests run both.
//
// Receipt printers (the ESC/POS dialect) print a roll: a line is printed when it is fed (LF,
// ESC d, ESC J), CR does nothing (the usual setting, automatic line feed off), a form feed is not
// a command of their standard mode (reported), and a paper cut (GS V) ends the page instead. Their
// widths are in printer dots (Font A 12, Font B 9, times the width of GS !), their vertical
// positions in dots too (1/6" = 34 dots); a line longer than the paper (PaperDots) goes on on a
// line of its own, marked Wrapped, as the printers do. QR codes (GS ( k) and barcodes (GS k; ESC
// ( B on ESC/P2) are read back to the text they carry (Symbols), as are cuts and drawer kicks.
//
// No dependency on the rest of the library (config.h only marks what the module exports);
// character tables are decoded with iconv (glibc).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/config.h"

namespace linhagrafo::escp {

enum class TDialect {
    EscP,        // 9-pin ESC/P (FX/LX family)
    EscP2,       // 24-pin ESC/P2 (LQ family)
    Proprinter,  // IBM Proprinter command set (the emulation of most dot-matrix printers)
    EscPos,      // receipt printers (thermal, 58 and 80 mm rolls)
};

// The font state of the printer: what a character printed now would look like.
struct LINHAGRAFO_EXPORT TFont {
    int Pitch = 10;              // base pitch chosen by ESC P / ESC M / ESC g (ESC : on a Proprinter)
    bool Condensed = false;      // SI, ESC SI, ESC ! bit 2; cancelled by DC2
    bool DoubleWidth = false;    // ESC W, ESC ! bit 5
    bool Proportional = false;   // ESC ! bit 1 (ESC P n on a Proprinter)
    bool Bold = false;           // ESC E / ESC F, ESC ! bit 3
    bool DoubleStrike = false;   // ESC G / ESC H, ESC ! bit 4
    bool Italic = false;         // ESC 4 / ESC 5, ESC ! bit 6
    bool Underline = false;      // ESC -, ESC ! bit 7
    bool LetterQuality = false;  // ESC x 1 (NLQ on 9 pins, LQ on 24); ESC I 2 on a Proprinter
    int Typeface = 0;            // ESC k n: 0 Roman, 1 Sans Serif, ...
    // ESC X m (ESC/P2 only): a character width of m/360 inch in place of Pitch, until ESC P, M,
    // g or ! choose a pitch again; 0 when Pitch rules.
    int PitchUnits = 0;
    // Receipt printers (ESC/POS): Pos is set, widths are in dots, and these hold the font.
    bool Pos = false;
    bool FontB = false;   // ESC M 1, ESC ! bit 0: 9 dots wide instead of Font A's 12
    int WidthTimes = 1;   // GS ! high nibble + 1, ESC ! bit 5 (2)
    int HeightTimes = 1;  // GS ! low nibble + 1, ESC ! bit 4 (2)

    // Width of one character in 1/360 inch (in dots on a receipt printer). Condensed has no effect at 15 cpi, as the printers do.
    int Advance() const;
    // Characters per inch of this font (17.14 for condensed 10 cpi); on a receipt printer of
    // 203 dots an inch.
    double Cpi() const { return (Pos ? 203.0 : 360.0) / Advance(); }
    // The font the printer starts in (of its kind).
    bool IsDefault() const {
        TFont d;
        d.Pos = Pos;
        return *this == d;
    }
    // "bold 12 cpi", "double-width condensed 17.14 cpi", "10 cpi" for messages.
    std::string Describe() const;
    bool operator==(const TFont&) const = default;
};

// The whole printer state that a driver table may leave behind.
struct LINHAGRAFO_EXPORT TState {
    TFont Font;
    std::string Table = "PC437";  // character table in effect (see DecodeTable)
    int Country = 0;              // ESC R international character set (0 USA)
    bool operator==(const TState&) const = default;
};

// One character position of a line.
struct LINHAGRAFO_EXPORT TCell {
    int Column = 0;        // 1-based: the Nth character printed on the line, whatever its width
    int X = 0;             // left edge, 1/360 inch from the left margin
    int Width = 0;         // advance, 1/360 inch
    unsigned char Char = ' ';
    TFont Font;            // of the first character printed here
    std::string Table;     // character table it was printed with
    std::string Marks;     // bytes printed later on the same place (after BS or CR)

    int Right() const { return X + Width; }
    // The character as UTF-8, decoded through Table (and then its marks, each through its table,
    // which is the one of the base: a table change inside one overprint is not tracked).
    std::string Utf8() const;
};

struct LINHAGRAFO_EXPORT TLine {
    std::vector<TCell> Cells;  // in the order of their X
    int Y = 0;                 // from the top of the form, 1/1080 inch (1/6" = 180, 1/8" = 135)
    // The bytes of the line, one per cell, blanks where nothing was printed.
    std::string Text() const;
    // The decoded text (UTF-8) of the line, marks left out.
    std::string Utf8() const;
    // Right edge of the last non-blank cell, 1/360 inch (0 for a blank line).
    int Width() const;
    const TCell* At(int Column) const;
    // ESC/POS: the alignment in force as the line was printed (ESC a: 0 left, 1 centre, 2 right);
    // Wrapped: the line is the rest of one that was longer than the paper.
    int Align = 0;
    bool Wrapped = false;
    // The symbol (index in TDocument::Symbols) printed in the place of this line; -1 for none.
    int Symbol = -1;
};

struct LINHAGRAFO_EXPORT TPage {
    std::vector<TLine> Lines;  // every line fed on the page, blank ones included
    int LengthLines = 66;      // page length in force when the page ended (ESC C), in lines of the
                               // line spacing then in force
    int Length = 11880;        // the same in 1/1080 inch (11")
    bool EndedByFormFeed = false;
    bool EndedByCut = false;  // ESC/POS: GS V
};

// A QR code or a barcode, as the command that printed it carries it.
struct LINHAGRAFO_EXPORT TSymbol {
    std::size_t Offset = 0;  // of its (print) command in the stream
    int Page = 0, Line = 0;  // where it printed, counting from 1
    std::string Kind;        // "QR", "CODE128", "EAN13", "ITF", "EAN8", "UPC-A", "CODE39", ...
    std::string Data;        // the text it carries (Code 128's code set changes decoded away)
    int ModuleSize = 0;      // dots: a QR module's side, a barcode's narrowest bar
    int Height = 0;          // barcodes: dots
    char Level = 0;          // QR: 'L', 'M', 'Q' or 'H'
    bool HumanReadable = false;  // barcodes: the text printed under the bars
    int Align = 0;           // ESC/POS: 0 left, 1 centre, 2 right
};

struct LINHAGRAFO_EXPORT TCut {
    std::size_t Offset = 0;
    int Page = 0;          // the page (ticket) it ended
    bool Partial = false;  // one point left uncut
    int Feed = 0;          // dots fed before the cut (GS V 65/66 n)
};

struct LINHAGRAFO_EXPORT TDrawerKick {
    std::size_t Offset = 0;
    int Pin = 2;             // connector pin 2 (drawer 1) or 5 (drawer 2)
    int OnMs = 0, OffMs = 0; // pulse: t1 and t2 times 2 ms
};

struct LINHAGRAFO_EXPORT TUnknown {
    std::size_t Offset = 0;  // of the first byte of the command in the stream
    std::string Bytes;       // the bytes taken as that command
    std::string Message;     // "ESC W with parameter 5", "unknown command ESC 0x6A"
};

struct LINHAGRAFO_EXPORT TOptions {
    TDialect Dialect = TDialect::EscP2;
    // The table the printer's panel is set to (what ESC @ returns to, and slot 1 of ESC t).
    std::string PanelTable = "PC437";
    int PageLengthLines = 66;  // 11" at 6 lines per inch
    // ESC/POS: the printable width in dots (576 on 80 mm paper, 384 on 58 mm); 0 for no limit.
    int PaperDots = 576;
    // What a form feed does with the paper at the top of form (see above).
    enum class TFormFeedAtTop {
        FeedsSheet,  // it feeds a whole blank sheet: a blank page ended by a form feed
        Ignored,     // it does nothing (after a break it marks the page it ended as ended by it)
    };
    TFormFeedAtTop FormFeedAtTop = TFormFeedAtTop::FeedsSheet;
};

// Both readings of a form feed at the top of form, for tests that must hold under each.
inline constexpr TOptions::TFormFeedAtTop FormFeedReadings[] = {TOptions::TFormFeedAtTop::FeedsSheet,
                                                                TOptions::TFormFeedAtTop::Ignored};
LINHAGRAFO_EXPORT const char* FormFeedReadingName(TOptions::TFormFeedAtTop Reading);

struct LINHAGRAFO_EXPORT TDocument {
    std::vector<TPage> Pages;
    std::vector<TUnknown> Unknown;
    std::vector<TSymbol> Symbols;
    std::vector<TCut> Cuts;
    std::vector<TDrawerKick> DrawerKicks;
    TState Final;  // state after the last byte

    // Null when there is no such page, line or cell.
    const TCell* Cell(int Page, int Line, int Column) const;
    const TLine* Line(int Page, int Line) const;
    // All unknown commands, one per line, for a failure message.
    std::string UnknownText() const;
};

// Decodes one byte of a character table to UTF-8 ("PC437", "PC850", "PC860", "PC863", "PC865",
// "ISO8859-1", "WINDOWS-1252", "Italic" (upper half prints the lower half in italics)). Bytes
// that the table lacks and unknown tables give U+FFFD.
LINHAGRAFO_EXPORT std::string DecodeTable(std::string_view Table, unsigned char Byte);

// The printer itself: feed it bytes (in any number of pieces), read the document when done.
class LINHAGRAFO_EXPORT TPrinter {
public:
    explicit TPrinter(TOptions Options = {});

    void Feed(std::string_view Bytes);
    // Ends the stream: an incomplete command at the end is reported, the last page kept.
    TDocument Finish();

    const TState& State() const { return FState; }
    // Unknown commands so far.
    const std::vector<TUnknown>& Unknown() const { return FDoc.Unknown; }

private:
    // Returns the length of the command starting at Pos of FPending, 0 when more bytes are needed.
    std::size_t Command(std::size_t Pos, bool AtEnd);
    std::size_t Escape(std::size_t Pos, bool AtEnd);
    // The commands of receipt printers after ESC (PosEscape) and GS (Group).
    std::size_t PosEscape(std::size_t Pos, bool AtEnd);
    std::size_t Group(std::size_t Pos, bool AtEnd);
    std::size_t PosQR(std::size_t Pos, std::size_t Total);
    std::size_t PosBarcode(std::size_t Pos, bool AtEnd);
    std::size_t EscP2Barcode(std::size_t Pos, std::size_t Total);
    // Records a symbol printed at the head's line; false (reported) when the line holds text.
    bool PrintSymbol(std::size_t Pos, std::size_t Len, TSymbol Symbol);
    // Feeds the paper by Units of the vertical unit without a carriage return (ESC J), or with
    // one on a receipt printer, which prints its line buffer as it feeds.
    void FeedBy(int Units);
    bool LineHasText();
    // A receipt printer's command cut short at Pos: 0 (wait for more) unless AtEnd, when the rest
    // is reported and taken.
    std::size_t Incomplete(std::size_t Pos, bool AtEnd);
    void Print(unsigned char C);
    void NewLine();
    void EndPage(bool ByFormFeed);
    void DropCurrentBlankLine(TPage& Page) const;
    TPage& CurrentPage();
    void Reset();
    void Report(std::size_t Pos, std::size_t Len, std::string Message);
    void SetMaster(unsigned char N);
    void SetPosMaster(unsigned char N);
    bool Pos() const { return FOptions.Dialect == TDialect::EscPos; }

    TOptions FOptions;
    TState FState;
    std::string FSlots[4];  // tables assigned to ESC t 0..3
    TDocument FDoc;
    bool FPageOpen = false;
    int FLineIndex = 0;  // 0-based line on the current page
    int FX = 0;          // 1/360 inch
    int FColumn = 0;     // characters printed on the line since its start or the last CR
    int FLastAdvance = 0;
    int FPageLength = 11880;  // 1/1080 inch
    int FSpacing = 180;       // line spacing, 1/1080 inch
    int FSpacingA = 180;      // Proprinter: the n/72" stored by ESC A, taken by ESC 2
    int FY = 0;               // of the current line from the top of the form
    // ESC/POS: alignment, the QR code stored by GS ( k and the barcode settings of GS h, w, H.
    int FAlign = 0;
    std::string FQRData;
    bool FQRStored = false;
    int FQRModule = 3;
    char FQRLevel = 'L';
    int FBarHeight = 162;
    int FBarModule = 3;
    bool FBarText = false;
    // At a top of form, nothing fed or printed since: at the start, after a form feed, or after
    // feeding past a page's end (FAtTopAfterBreak, whose page a form feed may still end).
    bool FAtTop = true;
    bool FAtTopAfterBreak = false;
    std::string FPending;       // bytes of a command split between two Feed calls
    std::size_t FOffset = 0;    // stream offset of FPending[0]
};

// The whole stream at once.
LINHAGRAFO_EXPORT TDocument Interpret(std::string_view Stream, const TOptions& Options = {});

// Runs Commands on a printer in its initial state and tells what they leave different from it:
// empty when the printer is back where it started, else "double width" and the like. Unknown
// commands come back in Unknown (when given).
LINHAGRAFO_EXPORT std::string StateChange(std::string_view Commands, const TOptions& Options = {},
                                          std::vector<TUnknown>* Unknown = nullptr);
// Describes the difference between two states ("double width, bold"); empty when equal.
LINHAGRAFO_EXPORT std::string Difference(const TState& From, const TState& To);

}  // namespace linhagrafo::escp
