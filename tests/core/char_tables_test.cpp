#include "linhagrafo/core/char_tables.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "linhagrafo/escp/interpreter.h"
#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/platform/encoding.h"

namespace linhagrafo {
namespace {

// Every byte of Windows-1252 from 128 up, converted to each table and read back as the printer
// reads it (the test printer's decoding, which knows nothing of the converter): the character
// itself where the table has it, else its plain base letter or "?", and never another glyph.
TEST(CharTables, EveryWindows1252CharacterPrintsAsItselfOrItsBaseLetter) {
    for (const auto& info : CharTables()) {
        const TCharTableConverter conv(info.Name);
        int kept = 0;
        for (int b = 128; b < 256; ++b) {
            const std::string original(1, static_cast<char>(b));
            const unsigned char out = conv.Convert(static_cast<unsigned char>(b));
            const std::string utf8 = Cp1252ToUtf8(original);
            // Five bytes (81 8D 8F 90 9D) are no character of Windows-1252 at all.
            const bool assigned = !(utf8.size() == 2 && utf8[0] == '\xC2' && static_cast<unsigned char>(utf8[1]) < 0xA0);
            if (!assigned) {
                EXPECT_FALSE(conv.Has(static_cast<unsigned char>(b))) << info.Name << " byte " << b;
                if (!conv.Identity()) {
                    EXPECT_EQ(out, '?') << info.Name << " byte " << b;
                }
                continue;
            }
            const std::string printed = escp::DecodeTable(info.Name, out);
            if (conv.Has(static_cast<unsigned char>(b))) {
                EXPECT_EQ(printed, utf8) << info.Name << " byte " << b;
                ++kept;
                continue;
            }
            const std::string base = ConverToASCIIPage(original);
            const auto want = static_cast<unsigned char>(static_cast<unsigned char>(base[0]) < 128 ? base[0] : '?');
            EXPECT_EQ(out, want) << info.Name << " byte " << b;
        }
        // Each table has at least the Portuguese letters but no table of the printers has all of
        // Windows-1252 but itself; a table that "has" nothing would mean iconv did not convert.
        EXPECT_GT(kept, 40) << info.Name;
        EXPECT_EQ(kept == 123, conv.Identity()) << info.Name;
    }
}

TEST(CharTables, PortugueseTextInTheUsualTables) {
    // "Nº" and "Ação" as Windows-1252 bytes.
    const std::string text = "N\xBA A\xE7\xE3o \xC9 \xC0 \xF4";
    struct TCase {
        const char* Table;
        const char* Expected;  // bytes in that table
    } const cases[] = {
        // PC850 and PC860 have every Portuguese letter and the ordinal sign.
        {"PC850", "N\xA7 A\x87\xC6o \x90 \xB7 \x93"},
        {"PC860", "N\xA7 A\x87\x84o \x90 \x91 \x93"},
        // PC437 lacks ã and the capitals with grave: base letters; it has º, ç, É and ô.
        {"PC437", "N\xA7 A\x87" "ao \x90 A \x93"},
        {"ISO8859-1", "N\xBA A\xE7\xE3o \xC9 \xC0 \xF4"},
        {"WINDOWS-1252", "N\xBA A\xE7\xE3o \xC9 \xC0 \xF4"},
    };
    for (const auto& c : cases) EXPECT_EQ(TCharTableConverter(c.Table).Convert(text), c.Expected) << c.Table;
}

// The tables are the library's own: each must say what glibc's iconv says, byte by byte. The
// character of every byte of each table (what the printer shows, TPrintedGlyphs), and the byte
// each Windows-1252 character goes out as (TCharTableConverter), against iconv's conversions.
char32_t IconvCharacter(const char* From, unsigned char Byte) {
    iconv_t cd = iconv_open("UTF-32LE", From);
    if (cd == reinterpret_cast<iconv_t>(-1)) ADD_FAILURE() << "iconv has no " << From;
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in = static_cast<char>(Byte);
    unsigned char out[8];
    char* ip = &in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof out;
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && sizeof out - ol == 4;
    iconv_close(cd);
    return ok ? static_cast<char32_t>(uint32_t{out[0]} | uint32_t{out[1]} << 8 | uint32_t{out[2]} << 16 |
                                      uint32_t{out[3]} << 24)
              : U'\uFFFD';
}

// The byte of To that the Windows-1252 byte Byte converts to, -1 when iconv has none.
int IconvByte(const char* To, unsigned char Byte) {
    iconv_t cd = iconv_open(To, "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) ADD_FAILURE() << "iconv has no " << To;
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    char in = static_cast<char>(Byte);
    char out[8];
    char* ip = &in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && op - out == 1;
    iconv_close(cd);
    return ok ? static_cast<unsigned char>(out[0]) : -1;
}

TEST(CharTables, EveryByteOfEveryTableAsIconvConvertsIt) {
    const TPrintedGlyphs written(TDriverCharTable{"WINDOWS-1252", "*"});
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        EXPECT_EQ(written.Written(c), b < 128 ? static_cast<char32_t>(b) : IconvCharacter("CP1252", c)) << b;
    }
    for (const auto& info : CharTables()) {
        const TPrintedGlyphs glyphs(TDriverCharTable{info.Name, "*"});
        const TCharTableConverter conv(info.Name);
        for (int b = 128; b < 256; ++b) {
            const auto c = static_cast<unsigned char>(b);
            // What the printer shows for the byte the text's character is sent as.
            const unsigned char sent = conv.Convert(c);
            EXPECT_EQ(glyphs.Glyph(c), sent < 128 ? static_cast<char32_t>(sent) : IconvCharacter(info.IconvName, sent))
                << info.Name << " byte " << b;
            const int expected = IconvByte(info.IconvName, c);
            EXPECT_EQ(conv.Has(c), expected >= 0) << info.Name << " byte " << b;
            if (expected >= 0) {
                EXPECT_EQ(sent, expected) << info.Name << " byte " << b;
            }
        }
    }
}

TEST(CharTables, SignsATableLacksBecomeAQuestionMark) {
    // The euro sign is in none of the PC tables nor in ISO 8859-1; the per mille sign neither.
    for (const char* t : {"PC437", "PC850", "PC860", "ISO8859-1"}) {
        const TCharTableConverter c(t);
        EXPECT_EQ(c.Convert("\x80\x89"), "??") << t;
        EXPECT_FALSE(c.Has(0x80)) << t;
    }
    // The lower half never changes, control codes included.
    std::string low;
    for (int i = 0; i < 128; ++i) low += static_cast<char>(i);
    EXPECT_EQ(TCharTableConverter("PC850").Convert(low), low);
}

TEST(CharTables, NamesAndAliases) {
    struct TCase {
        const char* Given;
        const char* Name;
    } const cases[] = {
        {"PC850", "PC850"},     {"pc850", "PC850"},         {"CP850", "PC850"},
        {"IBM437", "PC437"},    {"latin1", "ISO8859-1"},     {"ISO-8859-1", "ISO8859-1"},
        {"cp1252", "WINDOWS-1252"}, {"Windows-1252", "WINDOWS-1252"}, {"PC860", "PC860"},
    };
    for (const auto& c : cases) {
        const TCharTableInfo* t = FindCharTable(c.Given);
        ASSERT_NE(t, nullptr) << c.Given;
        EXPECT_STREQ(t->Name, c.Name) << c.Given;
    }
    EXPECT_EQ(FindCharTable("PC858"), nullptr);
    EXPECT_EQ(FindCharTable(""), nullptr);
    EXPECT_THROW(TCharTableConverter("EBCDIC"), Exception);
}

TEST(CharTables, SelectCommandsChooseTheTableOnTheTestPrinter) {
    // The ESC/P command of each table, run through the test printer, leaves that table in force;
    // the Proprinter command does the same in that command set.
    for (const auto& info : CharTables()) {
        TDriverCharTable escp{info.Name, info.EscPSelectText};
        const escp::TDocument d = escp::Interpret(escp.SelectCmd());
        EXPECT_TRUE(d.Unknown.empty()) << info.Name << "\n" << d.UnknownText();
        // Windows-1252 has no ESC/P code: the panel's table stays.
        EXPECT_EQ(d.Final.Table, std::string(info.Name) == "WINDOWS-1252" ? "PC437" : info.Name) << info.Name;

        TDriverCharTable ibm{info.Name, info.ProprinterSelectText};
        escp::TOptions o;
        o.Dialect = escp::TDialect::Proprinter;
        const escp::TDocument p = escp::Interpret(ibm.SelectCmd(), o);
        EXPECT_TRUE(p.Unknown.empty()) << info.Name << "\n" << p.UnknownText();
        EXPECT_EQ(p.Final.Table, info.Name);
    }
    EXPECT_EQ(TDriverCharTable{}.SelectCmd(), "");
    EXPECT_EQ((TDriverCharTable{"PC850", "*"}.SelectCmd()), "");
}

}  // namespace
}  // namespace linhagrafo
