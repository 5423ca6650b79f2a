/*
 * Turns a choice of font type, size and style into printer commands, a text marker and a similar
 * screen font. The values sit in three byte fields: the setters refuse numbers outside the
 * enumerations and call OnChange, while SetFontByView stores a marker's low bytes unchecked and
 * makes no call. Code that reads the fields therefore has to cope with numbers no enumerator has.
 * Start and end commands are built from the same fields, so the font must not change between the
 * two.
 */
#include "linhagrafo/printer/printer_font.h"

#include <charconv>
#include <cstdio>

#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

namespace {

// These counts rest on pftLetter, pfsBoldItalic and fszCondensed being the last enumerators; the
// setters would refuse one added after them.
constexpr int kTypeCount = pftLetter + 1;
constexpr int kStyleCount = pfsBoldItalic + 1;
constexpr int kSizeCount = fszCondensed + 1;

void Append(std::string& Out, const TPrinterPage::TCommand& Cmd) { Out.append(Cmd.View()); }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Position of Needle (upper-case ASCII) in Text compared without letter case, or npos. Only ASCII
// letters fold, so positions are those of the text as received.
std::size_t FindNoCase(std::string_view Text, std::string_view Needle) {
    if (Needle.size() > Text.size()) return std::string_view::npos;
    for (std::size_t i = 0; i + Needle.size() <= Text.size(); ++i) {
        std::size_t k = 0;
        while (k < Needle.size() && UpperAscii(Text[i + k]) == Needle[k]) ++k;
        if (k == Needle.size()) return i;
    }
    return std::string_view::npos;
}

// A decimal integer with optional leading blanks and sign, and nothing after it; false for
// anything else (empty, letters, trailing characters, a value beyond 32 bits).
bool ToInt(std::string_view S, int& Value) {
    std::size_t i = 0;
    while (i < S.size() && S[i] == ' ') ++i;
    S.remove_prefix(i);
    // from_chars accepts a minus sign but no plus, so the plus is dropped first.
    if (!S.empty() && S.front() == '+') S.remove_prefix(1);
    if (S.empty()) return false;
    int v = 0;
    const auto [end, ec] = std::from_chars(S.data(), S.data() + S.size(), v);
    if (ec != std::errc() || end != S.data() + S.size()) return false;
    // Written only on success, so after a failure the caller still has its previous number.
    Value = v;
    return true;
}

}  // namespace

// Each writer tests the plain int before the cast, so a number outside the enumeration leaves the
// property as it was.
LG_DEFINE_CLASS(TPrinterFont, TPersistent, [](auto& c) {
    // No defaults given: the three values are always written to forms.
    c.template Enumeration<int>(
        "FontType", PrinterFontTypeInfo(), &TPrinterFont::FontTypeOrd,
        [](TPrinterFont& f, int v) { if (v >= 0 && v < kTypeCount) f.SetFontType(static_cast<TPrinterFontType>(v)); });
    c.template Enumeration<int>(
        "FontStyle", PrinterFontStyleInfo(), &TPrinterFont::FontStyleOrd,
        [](TPrinterFont& f, int v) { if (v >= 0 && v < kStyleCount) f.SetFontStyle(static_cast<TPrinterFontStyle>(v)); });
    c.template Enumeration<int>(
        "FontSize", PrinterFontSizeInfo(), &TPrinterFont::FontSizeOrd,
        [](TPrinterFont& f, int v) { if (v >= 0 && v < kSizeCount) f.SetFontSize(static_cast<TPrinterFontSize>(v)); });
})

void TPrinterFont::SetFontType(TPrinterFontType Value) {
    const int v = Value;
    // Setting the value already held returns here too, so OnChange follows only a real change.
    if (v < 0 || v >= kTypeCount || v == FFontType) return;
    FFontType = static_cast<std::uint8_t>(v);
    ChangedFont();
}

void TPrinterFont::SetFontStyle(TPrinterFontStyle Value) {
    const int v = Value;
    if (v < 0 || v >= kStyleCount || v == FFontStyle) return;
    FFontStyle = static_cast<std::uint8_t>(v);
    ChangedFont();
}

void TPrinterFont::SetFontSize(TPrinterFontSize Value) {
    const int v = Value;
    if (v < 0 || v >= kSizeCount || v == FFontSize) return;
    FFontSize = static_cast<std::uint8_t>(v);
    ChangedFont();
}

// Callers store the new values first, so a handler can read them from the font it is given.
void TPrinterFont::ChangedFont() { OnChange(this); }

void TPrinterFont::Assign(const TPersistent* Source) {
    if (const auto* f = dynamic_cast<const TPrinterFont*>(Source)) {
        // Copied raw, out-of-range bytes included, with one notification for all three, even if
        // nothing differs.
        FFontType = f->FFontType;
        FFontStyle = f->FFontStyle;
        FFontSize = f->FFontSize;
        ChangedFont();
        return;
    }
    TPersistent::Assign(Source);
}

// A value out of range is replaced by the target's own, which its setter then ignores. The target
// notifies once for each value that changes, so up to three times.
void TPrinterFont::AssignTo(TPersistent* Dest) const {
    if (auto* f = dynamic_cast<TPrinterFont*>(Dest)) {
        // Through the setters, so a value that a marker left out of range is not copied.
        f->SetFontType(static_cast<TPrinterFontType>(FFontType < kTypeCount ? FFontType : f->FFontType));
        f->SetFontStyle(static_cast<TPrinterFontStyle>(FFontStyle < kStyleCount ? FFontStyle : f->FFontStyle));
        f->SetFontSize(static_cast<TPrinterFontSize>(FFontSize < kSizeCount ? FFontSize : f->FFontSize));
        return;
    }
    TPersistent::AssignTo(Dest);
}

// Appends type, size, then style, and keeps what Out already holds. With the NewModelPage
// commands, Roman at 12 cpp in bold gives 1B 6B 30, 1B 4D, 1B 45.
void TPrinterFont::AppendStartCmd(const TPrinterPage& Page, std::string& Out) const {
    switch (FFontType) {
        case pftDraft: Append(Out, Page.DraftCmd); break;
        case pftRoman: Append(Out, Page.RomanCmd); break;
        case pftSansSerif: Append(Out, Page.SansSerifCmd); break;
        case pftLetter: Append(Out, Page.LetterCmd); break;
        default: break;
    }
    switch (FFontSize) {
        case fsz5Cpp: Append(Out, Page.Cpp5Cmd); break;
        case fsz8Cpp: Append(Out, Page.Cpp8Cmd); break;
        case fsz10Cpp: Append(Out, Page.Cpp10Cmd); break;
        case fsz12Cpp: Append(Out, Page.Cpp12Cmd); break;
        case fszCondensed: Append(Out, Page.CondensedOnCmd); break;
        default: break;
    }
    switch (FFontStyle) {
        case pfsBold: Append(Out, Page.BoldOnCmd); break;
        case pfsItalic: Append(Out, Page.ItalicOnCmd); break;
        case pfsBoldItalic:
            Append(Out, Page.ItalicOnCmd);
            Append(Out, Page.BoldOnCmd);
            break;
        default: break;
    }
}

// Returns the printer to draft, 10 cpp and no style, not to whatever was in force before the start
// commands. Roman at 12 cpp in bold ends with 1B 78 30, 1B 50, 1B 46 on a NewModelPage.
void TPrinterFont::AppendEndCmd(const TPrinterPage& Page, std::string& Out) const {
    if (FFontType != pftDraft) Append(Out, Page.DraftCmd);
    switch (FFontSize) {
        case fsz5Cpp:
        case fsz8Cpp:
        case fsz10Cpp:
        case fsz12Cpp: Append(Out, Page.Cpp10Cmd); break;
        // Condensed is a mode on top of the pitch: switching it off restores the pitch in force.
        case fszCondensed: Append(Out, Page.CondensedOffCmd); break;
        default: break;
    }
    switch (FFontStyle) {
        case pfsBold: Append(Out, Page.BoldOffCmd); break;
        case pfsItalic: Append(Out, Page.ItalicOffCmd); break;
        case pfsBoldItalic:
            Append(Out, Page.ItalicOffCmd);
            Append(Out, Page.BoldOffCmd);
            break;
        default: break;
    }
}

std::string TPrinterFont::GetStartCmd(const TPrinterPage& Page) const {
    std::string s;
    AppendStartCmd(Page, s);
    return s;
}

std::string TPrinterFont::GetEndCmd(const TPrinterPage& Page) const {
    std::string s;
    AppendEndCmd(Page, s);
    return s;
}

void TPrinterFont::AppendStartStrFormat(std::string& Out) const {
    char buf[40];
    const int n = std::snprintf(buf, sizeof buf, FontMarkerFormat, FFontType, FFontStyle, FFontSize);
    // snprintf returns the full length even when it cuts the text, so the marker has to stay
    // within 39 characters.
    Out.append(buf, static_cast<std::size_t>(n));
}

std::string TPrinterFont::GetStartStrFormat() const {
    std::string s;
    AppendStartStrFormat(s);
    return s;
}

// Reads the first marker in Text, and changes nothing if there is none. "#!FONTDEF(2,,4)!#" sets
// type 2 and size 4 and keeps the style, because an empty part is no number. Without the closing
// mark the rest of Text is parsed, so in "1,2,3 abc" the third part is refused.
void TPrinterFont::SetFontByView(std::string_view Text) {
    static constexpr std::string_view kOpen = "#!FONTDEF(";
    const std::size_t at = FindNoCase(Text, kOpen);
    if (at == std::string_view::npos) return;
    std::string_view rest = Text.substr(at + kOpen.size());
    if (const std::size_t close = rest.find(")!#"); close != std::string_view::npos) rest = rest.substr(0, close);

    int values[3] = {FFontType, FFontStyle, FFontSize};
    for (int& value : values) {
        const std::size_t comma = rest.find(',');
        int v = 0;
        if (ToInt(rest.substr(0, comma), v)) value = v;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // The low byte as it is: the renderer that reads markers back checks the ranges itself.
    FFontType = static_cast<std::uint8_t>(values[0] & 0xFF);
    FFontStyle = static_cast<std::uint8_t>(values[1] & 0xFF);
    FFontSize = static_cast<std::uint8_t>(values[2] & 0xFF);
}

void TPrinterFont::AssignFont(TFont* Font) const {
    if (!Font) return;
    struct TScreen {
        std::uint8_t Charset;
        int Height;
        const char* Face;
        int Points;
    };
    // Indexed by FFontSize, so the rows must keep the order of the enumeration. Each height is the
    // negated point size at 96 dots per inch: 14 * 96 / 72 = 18.7, hence -19.
    static constexpr TScreen kScreen[kSizeCount] = {
        {ANSI_CHARSET, -29, "Courier New", 22},  // 5 cpp
        {ANSI_CHARSET, -19, "Courier New", 14},  // 8 cpp
        {ANSI_CHARSET, -16, "Courier New", 12},  // 10 cpp
        {ANSI_CHARSET, -13, "Courier New", 10},  // 12 cpp
        {OEM_CHARSET, -12, "Terminal", 9},       // condensed
    };
    // A size out of range leaves face and height alone, but the style below is still applied.
    if (FFontSize < kSizeCount) {
        const TScreen& s = kScreen[FFontSize];
        Font->SetCharset(s.Charset);
        if (FFontSize == fszCondensed) Font->SetColor(clWindowText);
        Font->SetHeight(s.Height);
        Font->SetName(s.Face);
        Font->SetPitch(fpFixed);
        Font->SetStyle(0);
        Font->SetSize(s.Points);
    }
    TFontStyles style = 0;
    switch (FFontStyle) {
        case pfsBold: style = fsBold; break;
        case pfsItalic: style = fsItalic; break;
        case pfsBoldItalic: style = fsBold | fsItalic; break;
        default: break;
    }
    Font->SetStyle(style);
}

}  // namespace linhagrafo
