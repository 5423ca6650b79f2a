#pragma once
// Character tables: the code page a printer is set to, which decides the glyph each byte from
// 128 up prints as. Text is Windows-1252 everywhere in the engine; a driver that names its
// printer's table has its printed text converted to that table, so "nº" prints as "nº" and not as
// whatever the printer's table holds at those bytes. A letter the table lacks prints as its plain
// base letter (as the csASCII conversion gives it), and any other character it lacks as "?":
// never as a wrong glyph, and never wider (one byte stays one byte, so columns stay).
#include "linhagrafo/config.h"
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace linhagrafo {

struct LINHAGRAFO_EXPORT TCharTableInfo {
    const char* Name;         // canonical name, as stored: "PC850"
    const char* IconvName;    // glibc iconv name: "CP850"
    // The command text ("27;40;116;...") that selects the table on an ESC/P or ESC/P2 printer
    // (assign it to table slot 1 with ESC ( t, select slot 1 with ESC t 1); "*" when the ESC/P
    // command references give the table no code, so it is chosen on the printer's panel.
    const char* EscPSelectText;
    // The same for the IBM Proprinter command set: character set 2 (ESC 6), then the code page
    // by its IBM number (ESC [ T).
    const char* ProprinterSelectText;
    // The same for a receipt printer (ESC/POS): its code page by ESC t n; "*" for a table ESC t
    // has no number for.
    const char* EscPosSelectText;
    const char* Description;  // "Multilingual (Latin 1), the usual table of Brazilian printers"
};

// Every table a driver may name, in the order help texts list them.
LINHAGRAFO_EXPORT const std::vector<TCharTableInfo>& CharTables();
// The table of that name or alias ("pc850", "CP850", "ISO-8859-1", "latin1", "CP1252"), letter
// case ignored; null when unknown.
LINHAGRAFO_EXPORT const TCharTableInfo* FindCharTable(std::string_view Name);

// Windows-1252 to one character table, a byte at a time (a table of 256 bytes built once).
class LINHAGRAFO_EXPORT TCharTableConverter {
public:
    // Raises Exception for an unknown table or one iconv cannot open.
    explicit TCharTableConverter(std::string_view TableName);

    const std::string& TableName() const { return FName; }
    // True for Windows-1252 itself: nothing to change.
    bool Identity() const { return FIdentity; }
    unsigned char Convert(unsigned char C) const { return FMap[C]; }
    // Converts Text from index From (0-based) on, in place; the length never changes.
    void ConvertInPlace(std::string& Text, std::size_t From = 0) const;
    std::string Convert(std::string_view Text) const;
    // Whether the table has the character of Windows-1252 byte C (false when it prints a stand-in).
    bool Has(unsigned char C) const { return FHas[C]; }

private:
    std::string FName;
    bool FIdentity = false;
    std::array<unsigned char, 256> FMap{};
    std::array<bool, 256> FHas{};
};

// The character table a driver names, kept in the settings beside its command page.
struct LINHAGRAFO_EXPORT TDriverCharTable {
    std::string Name;        // canonical table name; empty: none named (text goes out as it is)
    std::string SelectText;  // command text that selects it at the start of a document ("*": none)

    bool Empty() const { return Name.empty(); }
    // The bytes of SelectText (StrToPrnCommand); empty for "*" or no table.
    std::string SelectCmd() const;
    bool operator==(const TDriverCharTable&) const = default;
};

// The table a printer reads bytes in when its driver names none: the factory setting of most
// dot-matrix printers. Text then goes out as Windows-1252 bytes, read in this table.
inline constexpr const char* DefaultPrinterTable = "PC437";

// What each Windows-1252 byte of a printed text comes out as on paper through a driver: a driver
// that names a table converts the text to it (TCharTableConverter) and the printer shows the
// converted byte in that table; a driver that names none sends the byte as it is, which the
// printer shows in DefaultPrinterTable. The preview draws with these glyphs, and check compares
// them with the text written.
class LINHAGRAFO_EXPORT TPrintedGlyphs {
public:
    // For Table (empty: a driver without a table). Raises Exception for a table it does not know.
    explicit TPrintedGlyphs(const TDriverCharTable& Table);

    // The table the printer shows the bytes in ("PC850", or DefaultPrinterTable).
    const std::string& PrinterTable() const { return FPrinterTable; }
    // The Unicode character Windows-1252 byte C prints as (U+FFFD for a byte the table lacks).
    char32_t Glyph(unsigned char C) const { return FGlyphs[C]; }
    const std::array<char32_t, 256>& Glyphs() const { return FGlyphs; }
    // The Unicode character C is in Windows-1252 itself (what the text says).
    char32_t Written(unsigned char C) const { return FWritten[C]; }
    // Whether C prints as written.
    bool AsWritten(unsigned char C) const { return FGlyphs[C] == FWritten[C]; }
    // True when every byte prints as written (a Windows-1252 table): nothing to draw otherwise.
    bool Identity() const { return FIdentity; }

private:
    std::string FPrinterTable;
    std::array<char32_t, 256> FGlyphs{};
    std::array<char32_t, 256> FWritten{};
    bool FIdentity = true;
};

// A Unicode character as UTF-8.
LINHAGRAFO_EXPORT std::string Utf8Of(char32_t C);

}  // namespace linhagrafo
