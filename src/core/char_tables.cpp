#include "linhagrafo/core/char_tables.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

namespace {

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
    iconv_t cd = iconv_open(info->IconvName, "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Exception(TrFormat("cannot convert Windows-1252 to %1: %2", {info->IconvName, std::strerror(errno)}));
    for (size_t i = 128; i < 256; ++i) {
        char in = static_cast<char>(i);
        char out[8];
        char* ip = &in;
        char* op = out;
        size_t il = 1, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && op - out == 1;
        if (ok) {
            FMap[i] = static_cast<unsigned char>(out[0]);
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
    iconv_close(cd);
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

// The Unicode characters of the 256 bytes of an iconv table (U+FFFD where it has none).
std::array<char32_t, 256> DecodeTable(const char* IconvName) {
    std::array<char32_t, 256> out{};
    for (int i = 0; i < 128; ++i) out[static_cast<size_t>(i)] = static_cast<char32_t>(i);
    iconv_t cd = iconv_open("UTF-32LE", IconvName);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Exception(TrFormat("cannot convert %1 to Unicode: %2", {IconvName, std::strerror(errno)}));
    for (int i = 128; i < 256; ++i) {
        char in = static_cast<char>(i);
        unsigned char buf[8];
        char* ip = &in;
        char* op = reinterpret_cast<char*>(buf);
        size_t il = 1, ol = sizeof buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && sizeof buf - ol == 4;
        out[static_cast<size_t>(i)] =
            ok ? static_cast<char32_t>(uint32_t{buf[0]} | uint32_t{buf[1]} << 8 | uint32_t{buf[2]} << 16 | uint32_t{buf[3]} << 24)
               : U'\uFFFD';
    }
    iconv_close(cd);
    return out;
}

}  // namespace

TPrintedGlyphs::TPrintedGlyphs(const TDriverCharTable& Table) {
    FWritten = DecodeTable("CP1252");
    // The five bytes Windows-1252 leaves unassigned are no character to print as written.
    const TCharTableInfo* info = FindCharTable(Table.Empty() ? std::string_view(DefaultPrinterTable) : Table.Name);
    if (!info) throw Exception(TrFormat("unknown character table \"%1\"", {Table.Name}));
    FPrinterTable = info->Name;
    const std::array<char32_t, 256> shown = DecodeTable(info->IconvName);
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
