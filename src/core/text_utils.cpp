#include "linhagrafo/core/text_utils.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

namespace {

// One entry per Windows-1252 byte: the base letter and the mark a printer strikes over it, or
// zeros for bytes that stay as they are. Built at compile time so a conversion is one lookup.
struct TAccent {
    char Base = 0;
    char Mark = 0;
};

constexpr std::array<TAccent, 256> MakeAccentTable() {
    std::array<TAccent, 256> t{};
    struct Row {
        char Base;
        unsigned char Grave, Acute, Circumflex, Tilde, Diaeresis, Cedilla;
    };
    constexpr Row rows[] = {
        {'A', 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0},    {'C', 0, 0, 0, 0, 0, 0xC7},
        {'E', 0xC8, 0xC9, 0xCA, 0, 0xCB, 0},       {'I', 0xCC, 0xCD, 0xCE, 0, 0xCF, 0},
        {'N', 0, 0, 0, 0xD1, 0, 0},                {'O', 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0},
        {'U', 0xD9, 0xDA, 0xDB, 0, 0xDC, 0},       {'Y', 0, 0xDD, 0, 0, 0x9F, 0},
        {'a', 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0},    {'c', 0, 0, 0, 0, 0, 0xE7},
        {'e', 0xE8, 0xE9, 0xEA, 0, 0xEB, 0},       {'i', 0xEC, 0xED, 0xEE, 0, 0xEF, 0},
        {'n', 0, 0, 0, 0xF1, 0, 0},                {'o', 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0},
        {'u', 0xF9, 0xFA, 0xFB, 0, 0xFC, 0},       {'y', 0, 0xFD, 0, 0, 0xFF, 0},
    };
    for (const Row& r : rows) {
        const unsigned char codes[] = {r.Grave, r.Acute, r.Circumflex, r.Tilde, r.Diaeresis, r.Cedilla};
        const char marks[] = {'`', '\'', '^', '~', '"', ','};
        for (int k = 0; k < 6; ++k)
            if (codes[k] != 0) t[codes[k]] = TAccent{r.Base, marks[k]};
    }
    return t;
}

constexpr std::array<TAccent, 256> kAccents = MakeAccentTable();

const TAccent& AccentOf(char c) { return kAccents[static_cast<unsigned char>(c)]; }

// Every byte to what the ASCII page prints for it: an accented letter to its base letter, any
// other byte to itself. Converting a line is then one load and one store per byte, with no
// test, which is what a whole report's worth of cells wants.
constexpr std::array<unsigned char, 256> MakeASCIIPageTable() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[static_cast<size_t>(i)] = kAccents[static_cast<size_t>(i)].Base != 0
                                        ? static_cast<unsigned char>(kAccents[static_cast<size_t>(i)].Base)
                                        : static_cast<unsigned char>(i);
    return t;
}

constexpr std::array<unsigned char, 256> kASCIIPage = MakeASCIIPageTable();

// The cutting rule on a view, so that StringToList walks its text without copying the rest after
// every line. Rest is what remains of the text after the line.
void CutView(std::string_view S, int W, std::string& Line, std::string_view& Rest) {
    Line.clear();
    const int len = static_cast<int>(S.size());
    if (W >= len) {
        Line.assign(S);
        Rest = {};
        return;
    }
    // A line break only counts inside the first W - 1 characters.
    const size_t crlf = S.find("\r\n");
    if (crlf != std::string_view::npos && static_cast<int>(crlf) + 1 < W) {
        Line.assign(S.substr(0, crlf));
        Rest = S.substr(crlf + 2);
        return;
    }
    // A lone line feed there reads as a blank. The blank search below always finds it or a later
    // blank before W, so the replaced byte never survives into Rest: it is patched in Line only.
    const size_t lf = S.find('\n');
    const bool lfIsBlank = lf != std::string_view::npos && static_cast<int>(lf) + 1 < W;
    int b = FindCharBackFrom(S, W, ' ');
    if (lfIsBlank) b = std::max(b, static_cast<int>(lf) + 1);
    if (b <= 0) {
        // No blank up to W (W <= 0 included): a word wider than the line is not broken.
        Line.assign(S);
        Rest = {};
        return;
    }
    Line.assign(S.substr(0, static_cast<size_t>(b - 1)));
    if (lfIsBlank && static_cast<int>(lf) < b - 1) Line[lf] = ' ';
    Rest = S.substr(static_cast<size_t>(b));
}

// A token is a decimal number when the platform's TryStrToInt reads it and it has no hexadecimal
// prefix: blanks in front and a sign are accepted as TryStrToInt accepts them, trailing blanks are
// not, and values outside the 32-bit range are rejected. "-1" thus names byte 255. Command texts are
// decimal by definition, so "$1B" and "0x1B" are not numbers here even though TryStrToInt reads them.
bool ReadDecimalToken(std::string_view Token, int32_t& Value) {
    if (Token.find_first_of("$xX") != std::string_view::npos) return false;
    const auto v = TryStrToInt(Token);
    if (!v) return false;
    Value = *v;
    return true;
}

}  // namespace

const std::array<unsigned char, 256> ASCIIPageTable = kASCIIPage;

std::string RPChar(char Ch, int N) { return N > 0 ? std::string(static_cast<size_t>(N), Ch) : std::string(); }

int FindCharBackFrom(std::string_view S, int From, char Ch) {
    if (S.empty()) return -1;
    for (int p = std::min(From, static_cast<int>(S.size())); p >= 1; --p)
        if (S[static_cast<size_t>(p - 1)] == Ch) return p;
    return 0;
}

void CutLine(std::string& S, int W, std::string& Line) {
    std::string_view rest;
    CutView(S, W, Line, rest);
    // rest is a tail of S, so erasing the front leaves exactly it.
    S.erase(0, S.size() - rest.size());
}

void StringToList(std::string_view S, int W, TStringList& List) {
    List.Clear();
    std::string line;
    do {
        CutView(S, W, line, S);
        List.Add(line);
    } while (!S.empty());
}

void StringToMemoLines(std::string_view S, int W, TStringList& List) {
    List.Clear();
    std::string line;
    do {
        const std::string_view whole = S;
        CutView(S, W, line, S);
        if (W > 0 && static_cast<int>(line.size()) > W) {
            // Only the rule for a word without a blank up to W yields a line this wide, and it
            // hands over the whole remainder unchanged: break it at the cell's edge instead.
            const size_t edge = static_cast<size_t>(W);
            line.resize(edge);
            S = whole.substr(whole[edge] == ' ' ? edge + 1 : edge);
        }
        List.Add(line);
    } while (!S.empty());
}

std::string ConverToASCIIPage(std::string_view S) {
    std::string r(S);
    ToASCIIPageInPlace(r, 0);
    return r;
}

void ToASCIIPageInPlace(std::string& Text, size_t From) {
    if (From >= Text.size()) return;
    ToASCIIPageAt(Text.data() + From, Text.size() - From);
}

std::string ConvertToASCIIOverWrite(std::string_view S) {
    std::string r;
    AppendASCIIOverWrite(r, S);
    return r;
}

void AppendASCIIOverWrite(std::string& Out, std::string_view S) {
    size_t extra = 0;
    for (char c : S)
        if (AccentOf(c).Base != 0) extra += 2;
    Out.reserve(Out.size() + S.size() + extra);
    for (char c : S) {
        const TAccent& a = AccentOf(c);
        if (a.Base == 0) {
            Out.push_back(c);
        } else {
            Out.push_back(a.Base);
            Out.push_back('\b');
            Out.push_back(a.Mark);
        }
    }
}

std::string JustifyText(std::string_view S, int W, int Kind) {
    std::string r;
    AppendJustified(r, S, W, Kind);
    return r;
}

void AppendJustified(std::string& Out, std::string_view S, int W, int Kind) {
    if (Kind < 0 || Kind > 2) {
        Out.append(S);
        return;
    }
    // One growth of Out per cell: room for the width, the fitted text written into it.
    const size_t at = Out.size();
    Out.resize(at + static_cast<size_t>(std::max(W, 0)));
    Out.resize(at + JustifyInto(Out.data() + at, S, W, Kind));
}

std::string StrToPrnCommand(std::string_view S) {
    std::string r;
    while (!S.empty()) {
        const size_t semi = S.find(';');
        const std::string_view token = S.substr(0, semi);
        S = semi == std::string_view::npos ? std::string_view() : S.substr(semi + 1);
        int32_t v;
        if (ReadDecimalToken(token, v)) r.push_back(static_cast<char>(static_cast<uint32_t>(v) & 0xFFu));
    }
    return r;
}

}  // namespace linhagrafo
