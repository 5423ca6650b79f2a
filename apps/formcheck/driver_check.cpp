#include "driver_check.h"

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/printer/printer_font.h"

namespace linhagrafo::cli {
namespace {

const char* const kTypes[] = {"Draft", "Roman", "Sans Serif", "Letter"};
// Types are named as the driver's fields name them; styles and the condensed size are words, in the
// person's language where they are used.
const char* const kStyles[] = {TrMark("normal"), TrMark("bold"), TrMark("italic"), TrMark("bold italic")};
const char* const kSizes[] = {TrMark("5 cpp"), TrMark("8 cpp"), TrMark("10 cpp"), TrMark("12 cpp"),
                              TrMark("condensed")};

struct TFontId {
    int Type, Style, Size;
    std::string Label() const {
        std::string s = kTypes[Type];
        if (Style != pfsNormal) s += std::string(" ") + Tr(kStyles[Style]);
        return s + " " + Tr(kSizes[Size]);
    }
};

std::vector<TFontId> AllFonts() {
    std::vector<TFontId> fonts;
    for (int t = 0; t < 4; ++t)
        for (int s = 0; s < 4; ++s)
            for (int z = 0; z < 5; ++z) fonts.push_back({t, s, z});
    return fonts;
}

std::string Cpi(double C) {
    char b[16];
    if (C == static_cast<int>(C))
        std::snprintf(b, sizeof b, "%d cpi", static_cast<int>(C));
    else
        std::snprintf(b, sizeof b, "%.2f cpi", C);
    return b;
}

// What a character printed in Font looks like when it does not look as the font says; empty
// problems when it does. Pitches are those the printers have: 8 cpp is met by 8 cpi (ESC/P2's
// ESC X) or by condensed double width, 8.57 cpi.
// A receipt printer has two fonts (A, 12 dots wide, and B, 9) and no typefaces or print
// qualities. Its paper decides what 10 cpp is: Font A gives the 48 columns of 80 mm paper, Font
// B the 42 of 58 mm. The other pitches are met relative to the table's 10 cpp (Base dots): 5 cpp
// twice as wide, 8 cpp wider but not twice, 12 cpp and condensed narrower.
std::vector<std::string> PosMismatches(const TFontId& F, const escp::TFont& Got, int Base) {
    std::vector<std::string> m;
    const int dots = Got.Advance();
    bool pitchOk = true;
    switch (F.Size) {
        case fsz5Cpp: pitchOk = dots == 2 * Base; break;
        case fsz8Cpp: pitchOk = dots > Base && dots < 2 * Base; break;
        case fsz10Cpp: pitchOk = dots == 12 || dots == 9; break;
        case fsz12Cpp:
        case fszCondensed: pitchOk = dots < Base; break;
    }
    if (!pitchOk) m.push_back(TrFormat("prints %1 dots wide", {std::to_string(dots)}));
    const bool bold = F.Style == pfsBold || F.Style == pfsBoldItalic;
    const bool italic = F.Style == pfsItalic || F.Style == pfsBoldItalic;
    if (bold && !Got.Bold && !Got.DoubleStrike) m.push_back(Tr("prints without bold"));
    if (italic && !Got.Italic) m.push_back(Tr("prints without italic"));
    return m;
}

std::vector<std::string> Mismatches(const TFontId& F, const escp::TFont& Got, escp::TDialect Dialect, int PosBase) {
    if (Dialect == escp::TDialect::EscPos) return PosMismatches(F, Got, PosBase);
    // The Proprinter command set has print qualities but no typefaces to choose.
    const bool typefaces = Dialect != escp::TDialect::Proprinter;
    std::vector<std::string> m;
    const double cpi = Got.Cpi();
    bool pitchOk = true;
    switch (F.Size) {
        case fsz5Cpp: pitchOk = cpi == 5; break;
        case fsz8Cpp: pitchOk = cpi >= 8 && cpi < 8.6; break;
        case fsz10Cpp: pitchOk = cpi == 10; break;
        case fsz12Cpp: pitchOk = cpi == 12; break;
        case fszCondensed: pitchOk = cpi >= 15; break;
    }
    if (!pitchOk) m.push_back(TrFormat("prints at %1", {Cpi(cpi)}));
    const bool bold = F.Style == pfsBold || F.Style == pfsBoldItalic;
    const bool italic = F.Style == pfsItalic || F.Style == pfsBoldItalic;
    if (bold && !Got.Bold && !Got.DoubleStrike) m.push_back(Tr("prints without bold"));
    if (italic && !Got.Italic) m.push_back(Tr("prints without italic"));
    if (F.Type == pftDraft && Got.LetterQuality) m.push_back(Tr("prints in letter quality"));
    if (F.Type != pftDraft && !Got.LetterQuality)
        m.push_back(F.Type == pftLetter || !typefaces
                        ? Tr("prints in draft")
                        : Tr("prints in draft (the typeface shows in letter quality only)"));
    if (!typefaces) return m;
    if (F.Type == pftRoman && Got.Typeface != 0)
        m.push_back(TrFormat("prints in typeface %1", {std::to_string(Got.Typeface)}));
    if (F.Type == pftSansSerif && Got.Typeface != 1)
        m.push_back(TrFormat("prints in typeface %1, not Sans Serif (1)", {std::to_string(Got.Typeface)}));
    return m;
}

// Names a set of fonts as a person would: "every 5 cpp font", "every Roman and Sans Serif font",
// "every bold font", or a few of their labels.
std::string Describe(const std::vector<TFontId>& Fonts) {
    const std::vector<TFontId> all = AllFonts();
    auto same = [&](const std::function<bool(const TFontId&)>& In) {
        size_t n = 0;
        for (const auto& f : all)
            if (In(f)) ++n;
        if (n != Fonts.size()) return false;
        for (const auto& f : Fonts)
            if (!In(f)) return false;
        return true;
    };
    if (Fonts.size() == all.size()) return Tr("every font");
    if (same([](const TFontId& f) { return f.Style == pfsBold || f.Style == pfsBoldItalic; }))
        return Tr("every bold font");
    if (same([](const TFontId& f) { return f.Style == pfsItalic || f.Style == pfsBoldItalic; }))
        return Tr("every italic font");
    // Whole groups of one kind (sizes, types, styles): "every Roman and Sans Serif font".
    auto groups = [&](int TFontId::*Kind, const char* const* Names, int Count) -> std::string {
        bool used[5] = {};
        for (const auto& f : Fonts) used[f.*Kind] = true;
        if (!same([&](const TFontId& f) { return used[f.*Kind]; })) return {};
        std::string s;
        int n = 0;
        for (int v = 0; v < Count; ++v) n += used[v];
        for (int v = 0, k = 0; v < Count; ++v) {
            if (!used[v]) continue;
            // Types are field names; sizes and styles are words of the language.
            s += (k == 0       ? std::string()
                  : k == n - 1 ? std::string(Tr(" and "))
                               : std::string(", ")) +
                 (Names == kTypes ? std::string(Names[v]) : std::string(Tr(Names[v])));
            ++k;
        }
        return TrFormat("every %1 font", {s});
    };
    for (auto [kind, names, count] : {std::tuple{&TFontId::Size, kSizes, 5}, std::tuple{&TFontId::Type, kTypes, 4},
                                      std::tuple{&TFontId::Style, kStyles, 4}})
        if (std::string g = groups(kind, names, count); !g.empty()) return g;
    for (int t = 0; t < 4; ++t)
        for (int z = 0; z < 5; ++z)
            if (same([&](const TFontId& f) { return f.Type == t && f.Size == z; }))
                return TrFormat("every %1 font", {std::string(kTypes[t]) + " " + Tr(kSizes[z])});
    std::string s;
    for (size_t i = 0; i < Fonts.size() && i < 3; ++i) s += (i ? ", " : "") + Fonts[i].Label();
    if (Fonts.size() > 3) s = TrFormat("%1 and %2 more", {s, std::to_string(Fonts.size() - 3)});
    return s;
}

}  // namespace

const std::vector<TPageCommand>& PageCommands() {
    using P = TPrinterPage;
    static const std::vector<TPageCommand> commands = {
        {"DraftText", "Draft", &P::DraftText, &P::DraftCmd},
        {"RomanText", "Roman", &P::RomanText, &P::RomanCmd},
        {"SansSerifText", "Sans Serif", &P::SansSerifText, &P::SansSerifCmd},
        {"LetterText", "Letter", &P::LetterText, &P::LetterCmd},
        {"Cpp5Text", "5 cpp", &P::Cpp5Text, &P::Cpp5Cmd},
        {"Cpp8Text", "8 cpp", &P::Cpp8Text, &P::Cpp8Cmd},
        {"Cpp10Text", "10 cpp", &P::Cpp10Text, &P::Cpp10Cmd},
        {"Cpp12Text", "12 cpp", &P::Cpp12Text, &P::Cpp12Cmd},
        {"CondensedOnText", "condensed on", &P::CondensedOnText, &P::CondensedOnCmd},
        {"CondensedOffText", "condensed off", &P::CondensedOffText, &P::CondensedOffCmd},
        {"ItalicOnText", "italic on", &P::ItalicOnText, &P::ItalicOnCmd},
        {"ItalicOffText", "italic off", &P::ItalicOffText, &P::ItalicOffCmd},
        {"BoldOnText", "bold on", &P::BoldOnText, &P::BoldOnCmd},
        {"BoldOffText", "bold off", &P::BoldOffText, &P::BoldOffCmd},
    };
    return commands;
}

bool TDriverCheck::HasErrors() const {
    for (const auto& f : Findings)
        if (f.Error) return true;
    return false;
}

std::string DialectName(escp::TDialect Dialect) {
    switch (Dialect) {
        case escp::TDialect::EscP: return "ESC/P (9-pin)";
        case escp::TDialect::EscP2: return "ESC/P2 (24-pin)";
        case escp::TDialect::Proprinter: return "IBM Proprinter";
        case escp::TDialect::EscPos: return "ESC/POS (receipt printer)";
    }
    return "?";
}

namespace {

// Prologue: what every document sends before its first font (the driver's own start commands),
// the state the fonts must leave the printer in.
TDriverCheck Run(const TPrinterPage& Page, const TDriverCharTable& Table, escp::TDialect Dialect, int& Unknown,
                 const std::string& Prologue = {}) {
    TDriverCheck r;
    r.Dialect = Dialect;
    Unknown = 0;
    for (const auto& c : PageCommands()) {
        const std::string_view t = (Page.*c.Text).View();
        if (t.empty() || t == "*") r.EmptyCommands.push_back(std::string(c.Field) + " (" + c.What + ")");
    }
    // Findings in the order they first occur, each with the fonts it occurs in.
    std::vector<std::pair<TDriverFinding, std::vector<TFontId>>> found;
    auto note = [&](bool Error, const std::string& Message, const TFontId& F) {
        for (auto& [finding, fonts] : found)
            if (finding.Error == Error && finding.Message == Message) {
                const TFontId& last = fonts.back();
                if (last.Type != F.Type || last.Style != F.Style || last.Size != F.Size) fonts.push_back(F);
                return;
            }
        found.push_back({{Error, Message}, {F}});
    };
    escp::TOptions options;
    options.Dialect = Dialect;
    const std::string select = Table.SelectCmd();
    const std::string start = Prologue + select;
    // The character table's command on its own: it must be understood and choose that table.
    if (!select.empty()) {
        const escp::TDocument d = escp::Interpret(select, options);
        Unknown += static_cast<int>(d.Unknown.size());
        if (!d.Unknown.empty())
            r.Findings.push_back({true, TrFormat("the character table's command: sends a command the printer does "
                                                 "not know: %1",
                                                 {d.Unknown.front().Message})});
        else if (d.Final.Table != Table.Name)
            r.Findings.push_back(
                {false, TrFormat("the character table's command selects %1, not %2", {d.Final.Table, Table.Name})});
    }
    // On a receipt printer: the width of the table's 10 cpp, which the other pitches are met by.
    int posBase = 12;
    if (Dialect == escp::TDialect::EscPos) {
        TPrinterFont ten;
        const escp::TDocument d = escp::Interpret(start + ten.GetStartCmd(Page) + "X", options);
        if (const escp::TCell* x = d.Cell(1, 1, 1)) posBase = x->Width;
    }
    for (const TFontId& f : AllFonts()) {
        TPrinterFont font;
        font.SetFontType(static_cast<TPrinterFontType>(f.Type));
        font.SetFontStyle(static_cast<TPrinterFontStyle>(f.Style));
        font.SetFontSize(static_cast<TPrinterFontSize>(f.Size));
        escp::TPrinter printer(options);
        printer.Feed(start);
        const size_t selectUnknown = printer.Unknown().size();  // told above (or below)
        const escp::TState before = printer.State();
        printer.Feed(font.GetStartCmd(Page) + "X" + font.GetEndCmd(Page) + "Y");
        const escp::TDocument d = printer.Finish();
        Unknown += static_cast<int>(d.Unknown.size() - selectUnknown);
        // The first one only: after a command it does not know, a printer takes the parameters
        // for text or for other commands, and so would the list.
        if (d.Unknown.size() > selectUnknown)
            note(true, TrFormat("sends a command the printer does not know: %1", {d.Unknown[selectUnknown].Message}),
                 f);
        // One finding per attribute left behind, so that each is told with the fonts it comes from.
        std::string left = escp::Difference(before, d.Final);
        while (!left.empty()) {
            const size_t comma = left.find(", ");
            note(true, TrFormat("leaves the printer %1 after its end command", {left.substr(0, comma)}), f);
            left = comma == std::string::npos ? std::string() : left.substr(comma + 2);
        }
        const escp::TCell* x = d.Cell(1, 1, 1);
        if (x && x->Char == 'X')
            for (const auto& m : Mismatches(f, x->Font, Dialect, posBase)) note(false, m, f);
    }
    for (auto& [finding, fonts] : found) {
        finding.Message = Describe(fonts) + ": " + finding.Message;
        r.Findings.push_back(finding);
    }
    return r;
}

}  // namespace

TDriverCheck CheckDriver(const TPrinterPage& Page, const TDriverCharTable& Table, escp::TDialect Dialect) {
    int unknown = 0;
    return Run(Page, Table, Dialect, unknown);
}

escp::TDialect DialectOf(TPrinterLanguage Language) {
    switch (Language) {
        case plEscP: return escp::TDialect::EscP;
        case plProprinter: return escp::TDialect::Proprinter;
        case plEscPos: return escp::TDialect::EscPos;
        case plEscP2:
        case plNone: break;
    }
    return escp::TDialect::EscP2;
}

TDriverCheck CheckDriver(const TPrinterPage& Page, const TDriverCharTable& Table, escp::TDialect Dialect,
                         const TDriverValues& Values) {
    int unknown = 0;
    TDriverCheck r = Run(Page, Table, Dialect, unknown,
                         Values.Commands(TDriverValueWhen::BeforeStart, 0) + Values.Commands(TDriverValueWhen::AfterStart, 0));
    escp::TOptions options;
    options.Dialect = Dialect;
    for (const auto& info : DriverValues()) {
        const std::string bytes = DriverValueBytes(info, Values.Get(info.Name), 1);
        if (bytes.empty()) continue;
        const escp::TDocument d = escp::Interpret(bytes, options);
        if (!d.Unknown.empty())
            r.Findings.push_back({true, TrFormat("%1: sends a command the printer does not know: %2",
                                                 {info.Name, d.Unknown.front().Message})});
    }
    return r;
}

namespace {

// Whether a printer of Dialect meets a command it does not know in the bytes Run reads: the
// character table's command alone, then each font's start and end commands after it. Only that
// is asked, so no finding is made, and fonts whose commands are the same bytes are read once.
bool SendsUnknownCommands(const TPrinterPage& Page, const TDriverCharTable& Table, escp::TDialect Dialect) {
    escp::TOptions options;
    options.Dialect = Dialect;
    const std::string select = Table.SelectCmd();
    if (!select.empty() && !escp::Interpret(select, options).Unknown.empty()) return true;
    std::set<std::string> read;
    for (const TFontId& f : AllFonts()) {
        TPrinterFont font;
        font.SetFontType(static_cast<TPrinterFontType>(f.Type));
        font.SetFontStyle(static_cast<TPrinterFontStyle>(f.Style));
        font.SetFontSize(static_cast<TPrinterFontSize>(f.Size));
        std::string bytes = font.GetStartCmd(Page) + "X" + font.GetEndCmd(Page) + "Y";
        if (!read.insert(bytes).second) continue;
        escp::TPrinter printer(options);
        printer.Feed(select);
        const size_t selectUnknown = printer.Unknown().size();
        printer.Feed(bytes);
        if (printer.Finish().Unknown.size() > selectUnknown) return true;
    }
    return false;
}

}  // namespace

escp::TDialect DriverDialect(const TPrinterPage& Page, const TDriverCharTable& Table) {
    if (!SendsUnknownCommands(Page, Table, escp::TDialect::EscP2))
        // A table of 9-pin commands only is a 9-pin table: ESC/P2 has every one of them, so it
        // would read it as well, and miss what 9-pin printers lack (the 24-pin ESC X, say).
        return SendsUnknownCommands(Page, Table, escp::TDialect::EscP) ? escp::TDialect::EscP2 : escp::TDialect::EscP;
    return SendsUnknownCommands(Page, Table, escp::TDialect::Proprinter) ? escp::TDialect::EscP2
                                                                          : escp::TDialect::Proprinter;
}

TDriverCheck CheckDriver(const TPrinterPage& Page, const TDriverCharTable& Table) {
    return CheckDriver(Page, Table, DriverDialect(Page, Table));
}

}  // namespace linhagrafo::cli
