#include "linhagrafo/core/char_tables.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

namespace {

// The characters of the upper halves of the tables (the lower halves are ASCII), as glibc's iconv
// converts each byte (the tests compare every one with it). Read from here, a run never opens
// iconv and the modules it loads for each pair of tables, which cost a short print more time than
// its printing.
// CP437, bytes 128 to 255 (0: no character).
constexpr char16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// CP850, bytes 128 to 255 (0: no character).
constexpr char16_t kCp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};
// CP860, bytes 128 to 255 (0: no character).
constexpr char16_t kCp860[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E3, 0x00E0, 0x00C1, 0x00E7, 0x00EA, 0x00CA, 0x00E8, 0x00CD,
    0x00D4, 0x00EC, 0x00C3, 0x00C2, 0x00C9, 0x00C0, 0x00C8, 0x00F4, 0x00F5, 0x00F2, 0x00DA, 0x00F9,
    0x00CC, 0x00D5, 0x00DC, 0x00A2, 0x00A3, 0x00D9, 0x20A7, 0x00D3, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00D2, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// ISO-8859-1, bytes 128 to 255 (0: no character).
constexpr char16_t kLatin1[128] = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087, 0x0088, 0x0089, 0x008A, 0x008B,
    0x008C, 0x008D, 0x008E, 0x008F, 0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097,
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};
// CP1252, bytes 128 to 255 (0: no character).
constexpr char16_t kCp1252[128] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// The upper half of the table of a TCharTableInfo's IconvName.
const char16_t* UpperHalf(std::string_view IconvName) {
    if (IconvName == "CP437") return kCp437;
    if (IconvName == "CP850") return kCp850;
    if (IconvName == "CP860") return kCp860;
    if (IconvName == "ISO-8859-1") return kLatin1;
    if (IconvName == "CP1252") return kCp1252;
    return nullptr;
}

const char16_t* UpperHalfOf(const TCharTableInfo& Info) {
    const char16_t* upper = UpperHalf(Info.IconvName);
    if (!upper) throw Exception(TrFormat("unknown character table \"%1\"", {Info.Name}));
    return upper;
}

// ESC ( t 3 0 1 d2 d3 puts the table of code d2 d3 into slot 1, ESC t 1 prints with slot 1.
// ESC 6 lets a Proprinter print the upper half; ESC [ T 4 0 0 0 h l picks code page h*256+l.
// A receipt printer takes its code page by number with ESC t n (0 PC437, 2 PC850, 3 PC860, 16
// Windows-1252).
const std::vector<TCharTableInfo> kTables = {
    {"PC437", "CP437", "27;40;116;3;0;1;1;0;27;116;1", "27;54;27;91;84;4;0;0;0;1;181", "27;116;0",
     "USA, the factory setting of most printers; few accented capitals"},
    {"PC850", "CP850", "27;40;116;3;0;1;3;0;27;116;1", "27;54;27;91;84;4;0;0;0;3;82", "27;116;2",
     "Multilingual: every Portuguese letter, the usual choice in Brazil"},
    {"PC860", "CP860", "27;40;116;3;0;1;7;0;27;116;1", "27;54;27;91;84;4;0;0;0;3;92", "27;116;3",
     "Portuguese: every Portuguese letter, few other symbols"},
    {"ISO8859-1", "ISO-8859-1", "27;40;116;3;0;1;127;1;27;116;1", "27;54;27;91;84;4;0;0;0;3;51", "*",
     "ISO Latin 1: Windows-1252 less the characters from 128 to 159"},
    // The ESC/P references give Windows-1252 no table code: it is chosen on the printer's panel.
    {"WINDOWS-1252", "CP1252", "*", "27;54;27;91;84;4;0;0;0;4;228", "27;116;16",
     "Windows-1252 itself: text is sent unchanged"},
};

struct TAlias {
    const char* Alias;
    const char* Name;
};
const TAlias kAliases[] = {
    {"CP437", "PC437"},           {"IBM437", "PC437"},     {"CP850", "PC850"},      {"IBM850", "PC850"},
    {"CP860", "PC860"},           {"IBM860", "PC860"},     {"ISO-8859-1", "ISO8859-1"},
    {"ISO_8859-1", "ISO8859-1"},  {"LATIN1", "ISO8859-1"}, {"CP1252", "WINDOWS-1252"},
    {"WINDOWS1252", "WINDOWS-1252"},
};

}  // namespace

const std::vector<TCharTableInfo>& CharTables() { return kTables; }

const TCharTableInfo* FindCharTable(std::string_view Name) {
    std::string name = UpperCase(Name);
    for (const auto& a : kAliases)
        if (name == a.Alias) name = a.Name;
    for (const auto& t : kTables)
        if (name == t.Name) return &t;
    return nullptr;
}

TCharTableConverter::TCharTableConverter(std::string_view TableName) {
    const TCharTableInfo* info = FindCharTable(TableName);
    if (!info) throw Exception(TrFormat("unknown character table \"%1\"", {std::string(TableName)}));
    FName = info->Name;
    FIdentity = FName == "WINDOWS-1252";
    for (size_t i = 0; i < 128; ++i) {
        FMap[i] = static_cast<unsigned char>(i);
        FHas[i] = true;
    }
    if (FIdentity) {
        // Bytes go out as they are; the five that Windows-1252 leaves unassigned have no
        // character to have.
        for (size_t i = 128; i < 256; ++i) {
            FMap[i] = static_cast<unsigned char>(i);
            FHas[i] = i != 0x81 && i != 0x8D && i != 0x8F && i != 0x90 && i != 0x9D;
        }
        return;
    }
    // A byte of Windows-1252 goes out as the byte of the table with the same character.
    const char16_t* table = UpperHalfOf(*info);
    for (size_t i = 128; i < 256; ++i) {
        const char16_t c = kCp1252[i - 128];
        const char16_t* found = c ? std::find(table, table + 128, c) : table + 128;
        if (found != table + 128) {
            FMap[i] = static_cast<unsigned char>(128 + (found - table));
            FHas[i] = true;
            continue;
        }
        // Not in the table: the base letter of the csASCII conversion, else a question mark, so
        // that no byte prints as a glyph it does not mean.
        std::string base(1, static_cast<char>(i));
        ToASCIIPageInPlace(base, 0);
        const unsigned char b = static_cast<unsigned char>(base[0]);
        FMap[i] = b < 128 ? b : static_cast<unsigned char>('?');
        FHas[i] = false;
    }
}

void TCharTableConverter::ConvertInPlace(std::string& Text, std::size_t From) const {
    if (FIdentity) return;
    for (std::size_t i = From; i < Text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(Text[i]);
        if (c >= 128) Text[i] = static_cast<char>(FMap[c]);
    }
}

std::string TCharTableConverter::Convert(std::string_view Text) const {
    std::string s(Text);
    ConvertInPlace(s);
    return s;
}

namespace {

// The Unicode characters of the 256 bytes of a table (U+FFFD where it has none).
std::array<char32_t, 256> DecodeTable(const char16_t* Upper) {
    std::array<char32_t, 256> out{};
    for (size_t i = 0; i < 128; ++i) out[i] = static_cast<char32_t>(i);
    for (size_t i = 128; i < 256; ++i) out[i] = Upper[i - 128] ? static_cast<char32_t>(Upper[i - 128]) : U'\uFFFD';
    return out;
}

}  // namespace

TPrintedGlyphs::TPrintedGlyphs(const TDriverCharTable& Table) {
    FWritten = DecodeTable(kCp1252);
    // The five bytes Windows-1252 leaves unassigned are no character to print as written.
    const TCharTableInfo* info = FindCharTable(Table.Empty() ? std::string_view(DefaultPrinterTable) : Table.Name);
    if (!info) throw Exception(TrFormat("unknown character table \"%1\"", {Table.Name}));
    FPrinterTable = info->Name;
    const std::array<char32_t, 256> shown = DecodeTable(UpperHalfOf(*info));
    std::unique_ptr<TCharTableConverter> converter;
    if (!Table.Empty()) converter = std::make_unique<TCharTableConverter>(info->Name);
    for (int i = 0; i < 256; ++i) {
        const unsigned char c = static_cast<unsigned char>(i);
        FGlyphs[c] = shown[converter ? converter->Convert(c) : c];
        if (FGlyphs[c] != FWritten[c]) FIdentity = false;
    }
}

std::string Utf8Of(char32_t C) {
    std::string s;
    const uint32_t c = static_cast<uint32_t>(C);
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

std::string TDriverCharTable::SelectCmd() const {
    if (Name.empty()) return {};
    return StrToPrnCommand(SelectText);
}

}  // namespace linhagrafo
