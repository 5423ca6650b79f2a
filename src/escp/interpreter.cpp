#include "linhagrafo/escp/interpreter.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

namespace linhagrafo::escp {
namespace {

constexpr unsigned char ESC = 27;
constexpr unsigned char GS = 29;
std::string HexByte(unsigned char C);
// A receipt printer's roll has no page length: only a cut ends a page.
constexpr int kRoll = 1 << 30;
// ESC/POS: the default line spacing, 1/6 inch in dots of 1/203 inch.
constexpr int kPosSpacing = 34;

// ESC t n of receipt printers: the code pages we decode.
struct TPosTable {
    int N;
    const char* Name;
};
constexpr TPosTable kPosTables[] = {
    {0, "PC437"}, {2, "PC850"}, {3, "PC860"}, {4, "PC863"}, {5, "PC865"}, {16, "WINDOWS-1252"},
};

// The check digit of the first 12 digits of an EAN-13.
char Ean13Check(std::string_view D) {
    int sum = 0;
    for (size_t i = 0; i < 12; ++i) sum += (D[i] - '0') * (i % 2 ? 3 : 1);
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

bool Digits(std::string_view D) {
    return !D.empty() && std::all_of(D.begin(), D.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// The text a Code 128 of ESC/POS carries: "{A", "{B", "{C" change the code set, "{{" is a brace,
// "{S" shifts one character, "{1" to "{4" are function characters (left out of the text). Code
// set C takes each byte as two digits. Empty Error when the data is sound.
std::string DecodePosCode128(std::string_view D, std::string& Error) {
    std::string text;
    char set = 0;
    if (D.size() < 2 || D[0] != '{' || (D[1] != 'A' && D[1] != 'B' && D[1] != 'C')) {
        Error = "CODE128 data must begin with a code set ({A, {B or {C)";
        return text;
    }
    bool shift = false;
    for (size_t i = 0; i < D.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(D[i]);
        if (c == '{' && i + 1 < D.size()) {
            const char f = D[++i];
            if (f == 'A' || f == 'B' || f == 'C') set = f;
            else if (f == '{') text += '{';
            else if (f == 'S') shift = true;
            else if (f < '1' || f > '4') {
                Error = std::string("CODE128 with unknown function {") + f;
                return text;
            }
            continue;
        }
        const char use = shift ? (set == 'A' ? 'B' : 'A') : set;
        shift = false;
        if (use == 'C') {
            if (c > 99) {
                Error = "CODE128 code set C with a value above 99";
                return text;
            }
            text += static_cast<char>('0' + c / 10);
            text += static_cast<char>('0' + c % 10);
        } else if (use == 'A' ? c > 95 : (c < 32 || c > 127)) {
            Error = std::string("CODE128 code set ") + use + " without byte " + HexByte(c);
            return text;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

std::string HexByte(unsigned char C) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", C);
    return b;
}

// How a byte is named in messages: "ESC", "SI", "0x1C", 'W'.
std::string ByteName(unsigned char C) {
    static const char* const kControls[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                              "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                              "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                              "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    if (C < 32) return kControls[C];
    if (C < 127) return std::string(1, static_cast<char>(C));
    return HexByte(C);
}

// The iconv name of each character table the printers offer and we decode.
const std::map<std::string, std::string, std::less<>>& IconvNames() {
    static const std::map<std::string, std::string, std::less<>> names = {
        {"PC437", "CP437"},         {"PC850", "CP850"},           {"PC860", "CP860"},
        {"PC863", "CP863"},         {"PC865", "CP865"},           {"ISO8859-1", "ISO-8859-1"},
        {"WINDOWS-1252", "CP1252"},
    };
    return names;
}

using TDecodeTable = std::array<std::string, 256>;

TDecodeTable BuildTable(const std::string& IconvName) {
    TDecodeTable t;
    iconv_t cd = iconv_open("UTF-8", IconvName.c_str());
    for (size_t i = 0; i < 256; ++i) {
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            t[i] = "\xEF\xBF\xBD";
            continue;
        }
        char in = static_cast<char>(i);
        char out[8];
        char* ip = &in;
        char* op = out;
        size_t il = 1, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1))
            t[i] = "\xEF\xBF\xBD";
        else
            t[i] = std::string(out, static_cast<size_t>(op - out));
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return t;
}

// ESC ( t assigns a table to a slot by two code bytes (ESC/P and ESC/P2 command references).
struct TTableCode {
    unsigned char D2, D3;
    const char* Name;
};
constexpr TTableCode kEscPTables[] = {
    {0, 0, "Italic"}, {1, 0, "PC437"}, {3, 0, "PC850"},     {4, 0, "PC863"},
    {5, 0, "PC865"},  {7, 0, "PC860"}, {127, 1, "ISO8859-1"},
};

// ESC [ T names a code page by its IBM number (Proprinter command references).
struct TCodePage {
    int Number;
    const char* Name;
};
constexpr TCodePage kCodePages[] = {
    {437, "PC437"}, {850, "PC850"}, {860, "PC860"}, {863, "PC863"},
    {865, "PC865"}, {819, "ISO8859-1"}, {1252, "WINDOWS-1252"},
};

}  // namespace

int TFont::Advance() const {
    if (Pos) return (FontB ? 9 : 12) * WidthTimes;
    // Condensed does not apply to a pitch set by ESC X (the references select it by the point).
    if (PitchUnits > 0) return DoubleWidth ? 2 * PitchUnits : PitchUnits;
    int a = Pitch == 12 ? 30 : Pitch == 15 ? 24 : 36;
    if (Condensed && Pitch == 10) a = 21;
    if (Condensed && Pitch == 12) a = 18;
    return DoubleWidth ? 2 * a : a;
}

std::string TFont::Describe() const {
    std::string s;
    auto add = [&](bool On, const char* Word) {
        if (!On) return;
        s += Word;
        s += ' ';
    };
    if (Pos) {
        add(FontB, "font B");
        add(Bold, "bold");
        add(DoubleStrike, "double-strike");
        add(Underline, "underlined");
        if (WidthTimes > 1 || HeightTimes > 1)
            s += std::to_string(WidthTimes) + "x" + std::to_string(HeightTimes) + " ";
        return s + std::to_string(Advance()) + " dots";
    }
    add(LetterQuality, "letter-quality");
    if (Typeface != 0) s += "typeface " + std::to_string(Typeface) + ' ';
    add(Bold, "bold");
    add(DoubleStrike, "double-strike");
    add(Italic, "italic");
    add(Underline, "underlined");
    add(Proportional, "proportional");
    add(DoubleWidth, "double-width");
    add(Condensed && Pitch != 15 && PitchUnits == 0, "condensed");
    char cpi[16];
    const double c = Cpi();
    if (c == static_cast<int>(c))
        std::snprintf(cpi, sizeof cpi, "%d cpi", static_cast<int>(c));
    else
        std::snprintf(cpi, sizeof cpi, "%.2f cpi", c);
    return s + cpi;
}

std::string DecodeTable(std::string_view Table, unsigned char Byte) {
    if (Table == "Italic") {
        // The italic table prints the lower half's characters, in italics, in the upper half.
        return std::string(1, static_cast<char>(Byte & 0x7F));
    }
    const auto& names = IconvNames();
    const auto it = names.find(Table);
    if (it == names.end()) return "\xEF\xBF\xBD";
    static std::mutex lock;
    static std::map<std::string, TDecodeTable> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto c = cache.find(it->first);
    if (c == cache.end()) c = cache.emplace(it->first, BuildTable(it->second)).first;
    return c->second[Byte];
}

std::string TCell::Utf8() const {
    std::string s = DecodeTable(Table, Char);
    for (const char m : Marks) s += DecodeTable(Table, static_cast<unsigned char>(m));
    return s;
}

std::string TLine::Text() const {
    std::string s;
    int x = 0;
    for (const auto& c : Cells) {
        // Gaps (after a CR that printed further right) show as blanks of the cell's own width.
        while (x + c.Width <= c.X && c.Width > 0) {
            s += ' ';
            x += c.Width;
        }
        s += static_cast<char>(c.Char);
        x = c.Right();
    }
    return s;
}

std::string TLine::Utf8() const {
    std::string s;
    for (const auto& c : Cells) s += DecodeTable(c.Table, c.Char);
    return s;
}

int TLine::Width() const {
    for (auto it = Cells.rbegin(); it != Cells.rend(); ++it)
        if (it->Char != ' ' || !it->Marks.empty()) return it->Right();
    return 0;
}

const TCell* TLine::At(int Column) const {
    for (const auto& c : Cells)
        if (c.Column == Column) return &c;
    return nullptr;
}

const TLine* TDocument::Line(int Page, int LineNo) const {
    if (Page < 1 || Page > static_cast<int>(Pages.size())) return nullptr;
    const auto& lines = Pages[static_cast<size_t>(Page - 1)].Lines;
    if (LineNo < 1 || LineNo > static_cast<int>(lines.size())) return nullptr;
    return &lines[static_cast<size_t>(LineNo - 1)];
}

const TCell* TDocument::Cell(int Page, int LineNo, int Column) const {
    const TLine* l = Line(Page, LineNo);
    return l ? l->At(Column) : nullptr;
}

std::string TDocument::UnknownText() const {
    std::string s;
    for (const auto& u : Unknown) s += "at byte " + std::to_string(u.Offset) + ": " + u.Message + '\n';
    return s;
}

TPrinter::TPrinter(TOptions Options) : FOptions(std::move(Options)) { Reset(); }

void TPrinter::Reset() {
    // ESC @ and power-on: every font attribute off, 10 cpi, the panel's table in slot 1.
    FState = TState{};
    FState.Table = FOptions.PanelTable;
    FSlots[0] = "Italic";
    FSlots[1] = FOptions.PanelTable;
    FSlots[2] = "User-defined";
    FSlots[3] = FOptions.PanelTable;
    FSpacing = FSpacingA = 180;
    FPageLength = FOptions.PageLengthLines * FSpacing;
    if (Pos()) {
        FState.Font.Pos = true;
        FSpacing = kPosSpacing;
        FPageLength = kRoll;
        FAlign = 0;
        FQRModule = 3;
        FQRLevel = 'L';
        FBarHeight = 162;
        FBarModule = 3;
        FBarText = false;
    }
}

void TPrinter::Report(std::size_t Pos, std::size_t Len, std::string Message) {
    FDoc.Unknown.push_back({FOffset + Pos, FPending.substr(Pos, Len), std::move(Message)});
}

const char* FormFeedReadingName(TOptions::TFormFeedAtTop Reading) {
    return Reading == TOptions::TFormFeedAtTop::Ignored ? "form feed at the top of form ignored"
                                                        : "form feed at the top of form feeds a sheet";
}

TPage& TPrinter::CurrentPage() {
    FAtTopAfterBreak = false;
    FAtTop = false;
    if (!FPageOpen) {
        FDoc.Pages.emplace_back();
        FPageOpen = true;
        FLineIndex = 0;
        FY = 0;
    }
    auto& page = FDoc.Pages.back();
    while (static_cast<int>(page.Lines.size()) <= FLineIndex) {
        page.Lines.emplace_back();
        page.Lines.back().Y = FY;
    }
    return page;
}

void TPrinter::Print(unsigned char C) {
    const int adv = FState.Font.Advance();
    if (Pos() && FOptions.PaperDots > 0 && FX > 0 && FX + adv > FOptions.PaperDots) {
        // Past the paper's edge a receipt printer prints what it has and goes on on a new line.
        NewLine();
        CurrentPage().Lines[static_cast<size_t>(FLineIndex)].Wrapped = true;
    }
    TLine& line = CurrentPage().Lines[static_cast<size_t>(FLineIndex)];
    if (Pos() && line.Cells.empty()) line.Align = FAlign;
    // A character printed where one already is (after BS or CR) overprints it: the base keeps its
    // font, the new byte becomes a mark. A blank over a blank adds nothing visible.
    auto it = std::find_if(line.Cells.begin(), line.Cells.end(), [&](const TCell& c) { return c.X == FX; });
    if (it != line.Cells.end()) {
        if (it->Char == ' ' && C != ' ') {
            it->Char = C;
            it->Font = FState.Font;
            it->Table = FState.Table;
        } else if (C != ' ') {
            it->Marks += static_cast<char>(C);
        }
    } else {
        TCell cell;
        cell.Column = FColumn + 1;
        cell.X = FX;
        cell.Width = adv;
        cell.Char = C;
        cell.Font = FState.Font;
        cell.Table = FState.Table;
        const auto pos = std::lower_bound(line.Cells.begin(), line.Cells.end(), FX,
                                          [](const TCell& c, int X) { return c.X < X; });
        line.Cells.insert(pos, cell);
    }
    ++FColumn;
    FX += adv;
    FLastAdvance = adv;
}

void TPrinter::NewLine() {
    CurrentPage();
    FX = 0;
    FColumn = 0;
    ++FLineIndex;
    FY += FSpacing;
    // Past the page length the printer is at the top of the next form.
    if (FY >= FPageLength) {
        EndPage(false);
        FAtTopAfterBreak = true;
        FAtTop = true;
    }
}

void TPrinter::EndPage(bool ByFormFeed) {
    if (!FPageOpen) CurrentPage();
    TPage& page = FDoc.Pages.back();
    page.LengthLines = FSpacing ? FPageLength / FSpacing : 0;
    page.Length = FPageLength;
    page.EndedByFormFeed = ByFormFeed;
    DropCurrentBlankLine(page);
    FPageOpen = false;
    FLineIndex = 0;
    FY = 0;
    FX = 0;
    FColumn = 0;
}

void TPrinter::DropCurrentBlankLine(TPage& Page) const {
    // The line the head stands on after the last LF was never printed on: it is not part of the
    // page (lines fed blank before it are).
    if (static_cast<int>(Page.Lines.size()) == FLineIndex + 1 && Page.Lines.back().Cells.empty())
        Page.Lines.pop_back();
}

void TPrinter::SetMaster(unsigned char N) {
    // ESC ! sets every attribute it has a bit for, on or off.
    TFont& f = FState.Font;
    f.Pitch = (N & 1) ? 12 : 10;
    f.PitchUnits = 0;
    f.Proportional = N & 2;
    f.Condensed = N & 4;
    f.Bold = N & 8;
    f.DoubleStrike = N & 16;
    f.DoubleWidth = N & 32;
    f.Italic = N & 64;
    f.Underline = N & 128;
}

std::size_t TPrinter::Command(std::size_t Pos, bool AtEnd) {
    const unsigned char c = static_cast<unsigned char>(FPending[Pos]);
    const bool ibm = FOptions.Dialect == TDialect::Proprinter;
    if (this->Pos()) {
        switch (c) {
            case ESC: return PosEscape(Pos, AtEnd);
            case GS: return Group(Pos, AtEnd);
            case 10: NewLine(); return 1;
            case 13: return 1;  // automatic line feed off: CR does nothing
            case 12:
                Report(Pos, 1, "form feed on a receipt printer (a command of page mode only)");
                return 1;
            default: break;
        }
        if (c < 32 || c == 127) {
            Report(Pos, 1, "unknown control code " + ByteName(c));
            return 1;
        }
        Print(c);
        return 1;
    }
    switch (c) {
        case ESC:
            return Escape(Pos, AtEnd);
        case 8: {  // BS: back one character of the last width, never past the margin
            FX = std::max(0, FX - (FLastAdvance ? FLastAdvance : FState.Font.Advance()));
            FColumn = std::max(0, FColumn - 1);
            return 1;
        }
        case 13:
            FX = 0;
            FColumn = 0;
            return 1;
        case 10:
            NewLine();
            return 1;
        case 12:
            if (FAtTop && FOptions.FormFeedAtTop == TOptions::TFormFeedAtTop::Ignored) {
                // The paper is at a top of form already: this printer does nothing. After a
                // break, the form feed is taken as the end of the page the break ended.
                if (FAtTopAfterBreak) FDoc.Pages.back().EndedByFormFeed = true;
                FAtTopAfterBreak = false;
                return 1;
            }
            if (!FPageOpen) CurrentPage();
            EndPage(true);
            FAtTop = true;
            return 1;
        case 15:
            FState.Font.Condensed = true;
            return 1;
        case 18:
            FState.Font.Condensed = false;
            // On the Proprinter DC2 is "10 cpi": it ends 12 cpi as well as condensed.
            if (ibm) FState.Font.Pitch = 10;
            return 1;
        default:
            break;
    }
    if (c < 32 || c == 127) {
        Report(Pos, 1, "unknown control code " + ByteName(c));
        return 1;
    }
    Print(c);
    return 1;
}

std::size_t TPrinter::Escape(std::size_t Pos, bool AtEnd) {
    const std::size_t avail = FPending.size() - Pos;
    // Needs N bytes in all (ESC included); 0 asks for more input unless the stream has ended.
    auto need = [&](std::size_t N) -> bool { return avail >= N; };
    auto incomplete = [&]() -> std::size_t {
        if (!AtEnd) return 0;
        Report(Pos, avail, "incomplete command at the end of the stream");
        return avail;
    };
    if (!need(2)) return incomplete();
    const unsigned char cmd = static_cast<unsigned char>(FPending[Pos + 1]);
    const unsigned char n = avail >= 3 ? static_cast<unsigned char>(FPending[Pos + 2]) : 0;
    const std::string name = "ESC " + ByteName(cmd);
    const bool ibm = FOptions.Dialect == TDialect::Proprinter;
    TFont& f = FState.Font;
    auto bad = [&](std::size_t Len) -> std::size_t {
        Report(Pos, Len, name + " with parameter " + std::to_string(n));
        return Len;
    };
    // Parameters given either as 0/1 or as the digits '0'/'1'.
    auto flag = [&](bool& Target) -> std::size_t {
        if (!need(3)) return incomplete();
        if (n == 0 || n == '0') Target = false;
        else if (n == 1 || n == '1') Target = true;
        else return bad(3);
        return 3;
    };
    // ESC [ c and ESC ( c carry the length of their data in two bytes (low first) after c.
    auto extended = [&](unsigned char& Sub, std::size_t& Total) -> bool {
        if (!need(5)) return false;
        Sub = static_cast<unsigned char>(FPending[Pos + 2]);
        Total = 5 + std::size_t{static_cast<unsigned char>(FPending[Pos + 3])} +
                256 * std::size_t{static_cast<unsigned char>(FPending[Pos + 4])};
        return need(Total);
    };
    auto unknown = [&]() -> std::size_t {
        Report(Pos, 2, "unknown command " + name + " (" + HexByte(cmd) + ")");
        return 2;
    };

    // Commands both command sets share.
    switch (cmd) {
        case 'E': f.Bold = true; return 2;
        case 'F': f.Bold = false; return 2;
        case 'G': f.DoubleStrike = true; return 2;
        case 'H': f.DoubleStrike = false; return 2;
        case 'W': return flag(f.DoubleWidth);
        case '-': return flag(f.Underline);
        case 'C': {
            if (!need(3)) return incomplete();
            if (n == 0) {  // ESC C NUL n: length in inches
                if (!need(4)) return incomplete();
                const int inches = static_cast<unsigned char>(FPending[Pos + 3]);
                if (inches < 1 || inches > 22) {
                    Report(Pos, 4, "ESC C NUL with parameter " + std::to_string(inches));
                    return 4;
                }
                FPageLength = inches * 1080;
                return 4;
            }
            if (n > 127) return bad(3);
            FPageLength = n * FSpacing;
            return 3;
        }
        case 15:  // ESC SI: condensed, as SI
            f.Condensed = true;
            return 2;
        case '0':  // 1/8" line spacing
            FSpacing = 135;
            return 2;
        case '3': {  // n/216" (9-pin, Proprinter), n/180" (24-pin)
            if (!need(3)) return incomplete();
            FSpacing = n * (FOptions.Dialect == TDialect::EscP2 ? 6 : 5);
            return 3;
        }
        case 'A': {  // n/72" (9-pin; stored until ESC 2 on a Proprinter), n/60" (24-pin)
            if (!need(3)) return incomplete();
            if (n > 127 || (n > 85 && FOptions.Dialect != TDialect::Proprinter)) return bad(3);
            const int units = n * (FOptions.Dialect == TDialect::EscP2 ? 18 : 15);
            if (ibm)
                FSpacingA = units;
            else
                FSpacing = units;
            return 3;
        }
        case '2':  // 1/6" (on a Proprinter: the spacing ESC A stored, 1/6" until one did)
            FSpacing = ibm ? FSpacingA : 180;
            return 2;
        case 'J':  // feed n/216" (9-pin, Proprinter) or n/180" (24-pin), no carriage return
            if (!need(3)) return incomplete();
            FeedBy(n * (FOptions.Dialect == TDialect::EscP2 ? 6 : 5));
            return 3;
        default:
            break;
    }

    if (ibm) {
        switch (cmd) {
            case ':': f.Pitch = 12; return 2;
            case 'P': return flag(f.Proportional);
            case 'I': {  // print mode: 0 draft, 2 letter quality
                if (!need(3)) return incomplete();
                if (n == 0 || n == '0') f.LetterQuality = false;
                else if (n == 2 || n == '2') f.LetterQuality = true;
                else return bad(3);
                return 3;
            }
            case '6':  // character set 2: the upper half prints (where set 1 has controls)
            case '7':
                return 2;
            case '4':  // top of form here
                return 2;
            case '[': {
                unsigned char sub;
                std::size_t total;
                if (!extended(sub, total)) return incomplete();
                if (sub == 'T' && total == 9) {
                    const int cp = 256 * static_cast<unsigned char>(FPending[Pos + 7]) +
                                   static_cast<unsigned char>(FPending[Pos + 8]);
                    for (const auto& p : kCodePages)
                        if (p.Number == cp) {
                            FState.Table = p.Name;
                            return total;
                        }
                    Report(Pos, total, "ESC [ T with unknown code page " + std::to_string(cp));
                    return total;
                }
                Report(Pos, total, "unknown command ESC [ " + ByteName(sub));
                return total;
            }
            default:
                return unknown();
        }
    }

    switch (cmd) {
        case 'P': f.Pitch = 10; f.PitchUnits = 0; return 2;
        case 'M': f.Pitch = 12; f.PitchUnits = 0; return 2;
        case 'g': f.Pitch = 15; f.PitchUnits = 0; return 2;
        case 'X': {
            // ESC X m nL nH: pitch m/360 inch (m >= 5; 0 keeps it, 1 is proportional), point
            // size (nL + 256 nH) / 2, 0 keeping it. Only the 24-pin printers have it.
            if (FOptions.Dialect != TDialect::EscP2) return unknown();
            if (!need(5)) return incomplete();
            if (n >= 5) {
                f.PitchUnits = n;
                f.Proportional = false;
            } else if (n == 1) {
                f.Proportional = true;
            } else if (n != 0) {
                return bad(5);
            }
            return 5;
        }
        case '4': f.Italic = true; return 2;
        case '5': f.Italic = false; return 2;
        case '@': Reset(); return 2;
        case '!':
            if (!need(3)) return incomplete();
            SetMaster(n);
            return 3;
        case 'x': {
            if (!need(3)) return incomplete();
            bool lq = f.LetterQuality;
            const std::size_t r = flag(lq);
            f.LetterQuality = lq;
            return r;
        }
        case 'k':
            if (!need(3)) return incomplete();
            // 0 Roman, 1 Sans Serif, 2 Courier, ... up to the 31 of the references; not as digits.
            if (n > 31) return bad(3);
            f.Typeface = n;
            return 3;
        case 'R':
            if (!need(3)) return incomplete();
            if (n > 13 && n != 64) return bad(3);
            FState.Country = n;
            return 3;
        case 't': {
            if (!need(3)) return incomplete();
            const int slot = n >= '0' ? n - '0' : n;
            if (slot < 0 || slot > 3) return bad(3);
            FState.Table = FSlots[slot];
            return 3;
        }
        case '(': {
            // ESC ( c nL nH data: every extended command carries its length, so even one we do
            // not know is skipped whole (and reported).
            unsigned char sub;
            std::size_t total;
            if (!extended(sub, total)) return incomplete();
            if (sub == 'B' && FOptions.Dialect == TDialect::EscP2) return EscP2Barcode(Pos, total);
            if (sub == 't' && total == 8) {
                const auto d1 = static_cast<unsigned char>(FPending[Pos + 5]),
                           d2 = static_cast<unsigned char>(FPending[Pos + 6]),
                           d3 = static_cast<unsigned char>(FPending[Pos + 7]);
                if (d1 <= 3) {
                    for (const auto& t : kEscPTables)
                        if (t.D2 == d2 && t.D3 == d3) {
                            FSlots[d1] = t.Name;
                            // Reassigning the slot in use changes the characters at once.
                            return total;
                        }
                }
                Report(Pos, total,
                       "ESC ( t with table " + std::to_string(d1) + " " + std::to_string(d2) + " " +
                           std::to_string(d3));
                return total;
            }
            Report(Pos, total, "unknown command ESC ( " + ByteName(sub));
            return total;
        }
        default:
            return unknown();
    }
}

std::size_t TPrinter::Incomplete(std::size_t Pos, bool AtEnd) {
    // More bytes may still come; at the stream's end the rest is what the command had.
    if (!AtEnd) return 0;
    const std::size_t avail = FPending.size() - Pos;
    Report(Pos, avail, "incomplete command at the end of the stream");
    return avail;
}

bool TPrinter::LineHasText() {
    if (!FPageOpen) return false;
    const auto& lines = FDoc.Pages.back().Lines;
    return FLineIndex < static_cast<int>(lines.size()) && !lines[static_cast<size_t>(FLineIndex)].Cells.empty();
}

void TPrinter::FeedBy(int Units) {
    CurrentPage();
    // ESC/P keeps the horizontal position; a receipt printer prints its line and starts anew.
    if (Pos()) {
        FX = 0;
        FColumn = 0;
    }
    ++FLineIndex;
    FY += Units;
    if (FY >= FPageLength) {
        EndPage(false);
        FAtTopAfterBreak = true;
        FAtTop = true;
    }
}

bool TPrinter::PrintSymbol(std::size_t Pos, std::size_t Len, TSymbol Symbol) {
    if (this->Pos() && LineHasText()) {
        // Printers differ here: some print the line first, some print the symbol's data as text,
        // some ignore the command. No reading is safe, so it is reported.
        Report(Pos, Len, Symbol.Kind + " after text on the same line");
        return false;
    }
    TPage& page = CurrentPage();
    Symbol.Offset = FOffset + Pos;
    Symbol.Page = static_cast<int>(FDoc.Pages.size());
    Symbol.Line = FLineIndex + 1;
    page.Lines[static_cast<size_t>(FLineIndex)].Symbol = static_cast<int>(FDoc.Symbols.size());
    FDoc.Symbols.push_back(std::move(Symbol));
    // A receipt printer feeds past the symbol and stands at the start of the next line; an
    // ESC/P2 printer leaves the print position where it was (the stream feeds past the bars).
    if (this->Pos()) FeedBy(FSpacing);
    return true;
}

void TPrinter::SetPosMaster(unsigned char N) {
    // ESC ! of receipt printers: font B, bold, double height, double width, underline.
    TFont& f = FState.Font;
    f.FontB = N & 1;
    f.Bold = N & 8;
    f.HeightTimes = (N & 16) ? 2 : 1;
    f.WidthTimes = (N & 32) ? 2 : 1;
    f.Underline = N & 128;
}

std::size_t TPrinter::PosEscape(std::size_t Pos, bool AtEnd) {
    const std::size_t avail = FPending.size() - Pos;
    auto incomplete = [&] { return Incomplete(Pos, AtEnd); };
    if (avail < 2) return incomplete();
    const unsigned char cmd = static_cast<unsigned char>(FPending[Pos + 1]);
    const std::string name = "ESC " + ByteName(cmd);
    TFont& f = FState.Font;
    // Every command below but ESC @ and ESC 2 takes one parameter byte, ESC p three.
    if (cmd == '@') {
        Reset();
        return 2;
    }
    if (cmd == '2') {
        FSpacing = kPosSpacing;
        return 2;
    }
    static constexpr std::string_view kOneParameter = "!EG-Matd3JR=";
    if (cmd != 'p' && kOneParameter.find(static_cast<char>(cmd)) == std::string_view::npos) {
        Report(Pos, 2, "unknown command " + name + " (" + HexByte(cmd) + ")");
        return 2;
    }
    const std::size_t len = cmd == 'p' ? 5 : 3;
    if (avail < len) return incomplete();
    const unsigned char n = static_cast<unsigned char>(FPending[Pos + 2]);
    auto bad = [&]() -> std::size_t {
        Report(Pos, len, name + " with parameter " + std::to_string(n));
        return len;
    };
    // 0 to Max, or the same as the digits '0' to Max.
    auto choice = [&](int Max, int& Value) -> bool {
        const int v = n >= '0' ? n - '0' : n;
        if (v < 0 || v > Max) return false;
        Value = v;
        return true;
    };
    int v = 0;
    switch (cmd) {
        case '!': SetPosMaster(n); return 3;
        case 'E': f.Bold = n & 1; return 3;
        case 'G': f.DoubleStrike = n & 1; return 3;
        case '-':
            if (!choice(2, v)) return bad();
            f.Underline = v != 0;
            return 3;
        case 'M':
            if (!choice(1, v)) return bad();
            f.FontB = v == 1;
            return 3;
        case 'a':
            if (!choice(2, v)) return bad();
            if (LineHasText()) {
                // Alignment takes effect at the start of a line only.
                Report(Pos, 3, "ESC a in the middle of a line");
                return 3;
            }
            FAlign = v;
            return 3;
        case 't':
            for (const auto& t : kPosTables)
                if (t.N == n) {
                    FState.Table = t.Name;
                    return 3;
                }
            return bad();
        case 'R':
            if (n > 15) return bad();
            FState.Country = n;
            return 3;
        case '=': return 3;  // the printer is the device data goes to
        case 'd': FeedBy(n * FSpacing); return 3;
        case 'J': FeedBy(n); return 3;
        case '3': FSpacing = n; return 3;
        case 'p': {
            if (!choice(1, v)) return bad();
            TDrawerKick k;
            k.Offset = FOffset + Pos;
            k.Pin = v == 0 ? 2 : 5;
            k.OnMs = 2 * static_cast<unsigned char>(FPending[Pos + 3]);
            k.OffMs = 2 * static_cast<unsigned char>(FPending[Pos + 4]);
            FDoc.DrawerKicks.push_back(k);
            return 5;
        }
        default: break;
    }
    return bad();
}

std::size_t TPrinter::Group(std::size_t Pos, bool AtEnd) {
    const std::size_t avail = FPending.size() - Pos;
    auto incomplete = [&] { return Incomplete(Pos, AtEnd); };
    if (avail < 2) return incomplete();
    const unsigned char cmd = static_cast<unsigned char>(FPending[Pos + 1]);
    const std::string name = "GS " + ByteName(cmd);
    if (cmd == 'k') return PosBarcode(Pos, AtEnd);
    if (cmd == '(') {
        // GS ( c pL pH ...: the length is known, so even a function we do not know is skipped whole.
        if (avail < 5) return incomplete();
        const unsigned char sub = static_cast<unsigned char>(FPending[Pos + 2]);
        const std::size_t total = 5 + static_cast<unsigned char>(FPending[Pos + 3]) +
                                  256u * static_cast<unsigned char>(FPending[Pos + 4]);
        if (avail < total) return incomplete();
        if (sub == 'k') return PosQR(Pos, total);
        Report(Pos, total, "unknown command GS ( " + ByteName(sub));
        return total;
    }
    static constexpr std::string_view kOneParameter = "!hwHf";
    if (cmd != 'V' && kOneParameter.find(static_cast<char>(cmd)) == std::string_view::npos) {
        Report(Pos, 2, "unknown command " + name + " (" + HexByte(cmd) + ")");
        return 2;
    }
    if (avail < 3) return incomplete();
    const unsigned char n = static_cast<unsigned char>(FPending[Pos + 2]);
    auto bad = [&](std::size_t Len) -> std::size_t {
        Report(Pos, Len, name + " with parameter " + std::to_string(n));
        return Len;
    };
    TFont& f = FState.Font;
    switch (cmd) {
        case '!':
            if ((n & 0x0F) > 7 || (n >> 4) > 7) return bad(3);
            f.WidthTimes = (n >> 4) + 1;
            f.HeightTimes = (n & 0x0F) + 1;
            return 3;
        case 'h':
            if (n == 0) return bad(3);
            FBarHeight = n;
            return 3;
        case 'w':
            if (n < 1 || n > 6) return bad(3);
            FBarModule = n;
            return 3;
        case 'H':
            if ((n > 3 && n < 48) || n > 51) return bad(3);
            FBarText = (n & 2) != 0;  // 2 below the bars, 3 above and below
            return 3;
        case 'f':
            if (n > 1 && n != 48 && n != 49) return bad(3);
            return 3;
        default: break;
    }
    // GS V m, or GS V m n for the functions that feed first.
    TCut cut;
    std::size_t len = 3;
    switch (n) {
        case 0: case 48: break;
        case 1: case 49: cut.Partial = true; break;
        case 65: case 66: case 97: case 98: case 103: case 104:
            if (avail < 4) return incomplete();
            len = 4;
            cut.Partial = n % 2 == 0;
            cut.Feed = static_cast<unsigned char>(FPending[Pos + 3]);
            break;
        default: return bad(3);
    }
    if (LineHasText()) {
        // A cut takes effect at the start of a line only: the line before it was never fed out.
        Report(Pos, len, "GS V in the middle of a line");
        return len;
    }
    cut.Offset = FOffset + Pos;
    if (!FPageOpen) CurrentPage();
    cut.Page = static_cast<int>(FDoc.Pages.size());
    FDoc.Cuts.push_back(cut);
    EndPage(false);
    FDoc.Pages.back().EndedByCut = true;
    return len;
}

std::size_t TPrinter::PosQR(std::size_t Pos, std::size_t Total) {
    // GS ( k pL pH cn fn parameters: cn 49 is the QR code.
    auto report = [&](const std::string& What) {
        Report(Pos, Total, What);
        return Total;
    };
    if (Total < 7) return report("GS ( k without a function");
    const unsigned char cn = static_cast<unsigned char>(FPending[Pos + 5]);
    const unsigned char fn = static_cast<unsigned char>(FPending[Pos + 6]);
    if (cn != 49) return report("GS ( k of symbol " + std::to_string(cn) + " (only the QR code, 49, is read)");
    const std::size_t params = Total - 7;
    const unsigned char p0 = params > 0 ? static_cast<unsigned char>(FPending[Pos + 7]) : 0;
    switch (fn) {
        case 65:  // model: 49 model 1, 50 model 2, 51 micro
            if (params != 2 || p0 < 49 || p0 > 51) return report("GS ( k QR model " + std::to_string(p0));
            return Total;
        case 67:
            if (params != 1 || p0 < 1 || p0 > 16) return report("GS ( k QR module size " + std::to_string(p0));
            FQRModule = p0;
            return Total;
        case 69:
            if (params != 1 || p0 < 48 || p0 > 51) return report("GS ( k QR error correction " + std::to_string(p0));
            FQRLevel = "LMQH"[p0 - 48];
            return Total;
        case 80:
            if (params < 1 || p0 != 48) return report("GS ( k QR store with parameter " + std::to_string(p0));
            FQRData = FPending.substr(Pos + 8, Total - 8);
            FQRStored = !FQRData.empty();
            return Total;
        case 81: {
            if (params != 1 || p0 != 48) return report("GS ( k QR print with parameter " + std::to_string(p0));
            if (!FQRStored) return report("GS ( k QR print without data stored");
            TSymbol q;
            q.Kind = "QR";
            q.Data = FQRData;
            q.ModuleSize = FQRModule;
            q.Level = FQRLevel;
            q.Align = FAlign;
            PrintSymbol(Pos, Total, std::move(q));
            return Total;
        }
        case 82: return Total;  // asks for the symbol's size: no effect on the paper
        default: break;
    }
    return report("GS ( k QR function " + std::to_string(fn));
}

std::size_t TPrinter::PosBarcode(std::size_t Pos, bool AtEnd) {
    const std::size_t avail = FPending.size() - Pos;
    auto incomplete = [&] { return Incomplete(Pos, AtEnd); };
    if (avail < 3) return incomplete();
    const unsigned char m = static_cast<unsigned char>(FPending[Pos + 2]);
    static const char* const kKinds[] = {"UPC-A",  "UPC-E",   "EAN13",  "EAN8",   "CODE39",
                                         "ITF",    "CODABAR", "CODE93", "CODE128"};
    std::string data;
    std::size_t total = 0;
    std::string kind;
    if (m <= 6) {
        // The first form: the data ends with NUL (a printer takes at most 255 bytes of it).
        const std::size_t end = FPending.find('\0', Pos + 3);
        if (end == std::string::npos) {
            if (avail < 3 + 256) return incomplete();
            Report(Pos, 3, "GS k " + std::to_string(m) + " without the NUL that ends its data");
            return 3;
        }
        data = FPending.substr(Pos + 3, end - Pos - 3);
        total = end + 1 - Pos;
        kind = kKinds[m];
    } else if (m >= 65 && m <= 73) {
        if (avail < 4) return incomplete();
        total = 4 + static_cast<unsigned char>(FPending[Pos + 3]);
        if (avail < total) return incomplete();
        data = FPending.substr(Pos + 4, total - 4);
        kind = kKinds[m - 65];
    } else {
        Report(Pos, 3, "GS k with barcode system " + std::to_string(m));
        return 3;
    }
    std::string error;
    if (kind == "EAN13") {
        if ((data.size() != 12 && data.size() != 13) || !Digits(data))
            error = "EAN13 of other than 12 or 13 digits";
        else if (data.size() == 13 && data[12] != Ean13Check(data))
            error = "EAN13 with a wrong check digit";
        else if (data.size() == 12)
            data += Ean13Check(data);
    } else if (kind == "ITF") {
        if (!Digits(data) || data.size() % 2 != 0) error = "ITF of other than an even number of digits";
    } else if (kind == "CODE128") {
        data = DecodePosCode128(data, error);
    }
    if (!error.empty()) {
        Report(Pos, total, "GS k: " + error);
        return total;
    }
    TSymbol b;
    b.Kind = kind;
    b.Data = std::move(data);
    b.ModuleSize = FBarModule;
    b.Height = FBarHeight;
    b.HumanReadable = FBarText;
    b.Align = FAlign;
    PrintSymbol(Pos, total, std::move(b));
    return total;
}

std::size_t TPrinter::EscP2Barcode(std::size_t Pos, std::size_t Total) {
    // ESC ( B nL nH k m s v1 v2 c data: type, module width (dots), space adjustment, bar length
    // (1/180"), control flags (bit 1: no text under the bars).
    auto report = [&](const std::string& What) {
        Report(Pos, Total, What);
        return Total;
    };
    if (Total < 11) return report("ESC ( B without its parameters");
    const auto at = [&](std::size_t I) { return static_cast<unsigned char>(FPending[Pos + I]); };
    static const char* const kKinds[] = {"EAN13", "EAN8", "ITF", "UPC-A", "UPC-E", "CODE39", "CODE128", "POSTNET"};
    const unsigned char k = at(5), m = at(6);
    const int s = static_cast<signed char>(at(7));
    if (k > 7) return report("ESC ( B with bar code type " + std::to_string(k));
    if (m < 2 || m > 6) return report("ESC ( B with module width " + std::to_string(m));
    if (s < -3 || s > 3) return report("ESC ( B with space adjustment " + std::to_string(s));
    std::string data = FPending.substr(Pos + 11, Total - 11);
    const std::string kind = kKinds[k];
    if (kind == "CODE128") {
        if (data.empty() || (data[0] != 'A' && data[0] != 'B' && data[0] != 'C'))
            return report("ESC ( B CODE128 data must begin with its code set (A, B or C)");
        data.erase(0, 1);
    } else if (kind == "EAN13") {
        if ((data.size() != 12 && data.size() != 13) || !Digits(data)) return report("ESC ( B EAN13 of other than 12 or 13 digits");
        if (data.size() == 13 && data[12] != Ean13Check(data)) return report("ESC ( B EAN13 with a wrong check digit");
        if (data.size() == 12) data += Ean13Check(data);
    } else if (kind == "ITF") {
        if (!Digits(data) || data.size() % 2 != 0) return report("ESC ( B ITF of other than an even number of digits");
    }
    TSymbol b;
    b.Kind = kind;
    b.Data = std::move(data);
    b.ModuleSize = m;
    b.Height = at(8) + 256 * at(9);
    b.HumanReadable = (at(10) & 2) == 0;
    PrintSymbol(Pos, Total, std::move(b));
    return Total;
}

void TPrinter::Feed(std::string_view Bytes) {
    FPending.append(Bytes);
    std::size_t pos = 0;
    while (pos < FPending.size()) {
        const std::size_t n = Command(pos, false);
        if (n == 0) break;
        pos += n;
    }
    FPending.erase(0, pos);
    FOffset += pos;
}

TDocument TPrinter::Finish() {
    std::size_t pos = 0;
    while (pos < FPending.size()) pos += Command(pos, true);
    FOffset += pos;
    FPending.clear();
    if (FPageOpen) {
        TPage& page = FDoc.Pages.back();
        page.LengthLines = FSpacing ? FPageLength / FSpacing : 0;
        page.Length = FPageLength;
        DropCurrentBlankLine(page);
        // A stream that only moved the paper after its last form feed printed no page.
        if (page.Lines.empty()) FDoc.Pages.pop_back();
    }
    FPageOpen = false;
    FDoc.Final = FState;
    TDocument d = std::move(FDoc);
    FDoc = TDocument{};
    return d;
}

TDocument Interpret(std::string_view Stream, const TOptions& Options) {
    TPrinter p(Options);
    p.Feed(Stream);
    return p.Finish();
}

std::string Difference(const TState& From, const TState& To) {
    std::string s;
    auto add = [&](bool Differs, const std::string& What) {
        if (!Differs) return;
        if (!s.empty()) s += ", ";
        s += What;
    };
    const TFont& a = From.Font;
    const TFont& b = To.Font;
    add(a.Pitch != b.Pitch, std::to_string(b.Pitch) + " cpi");
    add(a.PitchUnits != b.PitchUnits, b.PitchUnits ? "pitch " + std::to_string(b.PitchUnits) + "/360\"" : "pitch of ESC X ended");
    add(a.Condensed != b.Condensed, b.Condensed ? "condensed" : "not condensed");
    add(a.DoubleWidth != b.DoubleWidth, b.DoubleWidth ? "double width" : "not double width");
    add(a.Proportional != b.Proportional, b.Proportional ? "proportional" : "not proportional");
    add(a.Bold != b.Bold, b.Bold ? "bold" : "not bold");
    add(a.DoubleStrike != b.DoubleStrike, b.DoubleStrike ? "double-strike" : "not double-strike");
    add(a.Italic != b.Italic, b.Italic ? "italic" : "not italic");
    add(a.Underline != b.Underline, b.Underline ? "underlined" : "not underlined");
    add(a.LetterQuality != b.LetterQuality, b.LetterQuality ? "letter quality" : "draft");
    add(a.Typeface != b.Typeface, "typeface " + std::to_string(b.Typeface));
    add(a.FontB != b.FontB, b.FontB ? "font B" : "font A");
    add(a.WidthTimes != b.WidthTimes, std::to_string(b.WidthTimes) + " times as wide");
    add(a.HeightTimes != b.HeightTimes, std::to_string(b.HeightTimes) + " times as high");
    add(From.Table != To.Table, "character table " + To.Table);
    add(From.Country != To.Country, "international set " + std::to_string(To.Country));
    return s;
}

std::string StateChange(std::string_view Commands, const TOptions& Options, std::vector<TUnknown>* Unknown) {
    TPrinter p(Options);
    const TState start = p.State();
    p.Feed(Commands);
    TDocument d = p.Finish();
    if (Unknown) *Unknown = d.Unknown;
    return Difference(start, d.Final);
}

}  // namespace linhagrafo::escp
