/*
 * Checks the page record that holds a printer model's name and commands: 29 strings, each a length
 * byte followed by a fixed space, 1469 bytes together. Values are set through the named members
 * and then read as raw bytes, through the field table and through the accessors, so the three
 * views must agree. Further tests cover damaged length bytes, comparison, records of the wrong
 * size, and the contents of the default and preview pages.
 */
#include "linhagrafo/printer/printer_page.h"
#include "linhagrafo/printer/printer_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace linhagrafo {
namespace {

// Every field with the offset the stored driver tables use, written through its named member so
// the check covers the record's declaration, not just the field table.
struct TFieldCase {
    const char* Name;
    // Position of the length byte. The next field starts at Offset + Capacity + 1: Name at 0 with
    // 40 puts DraftText at 41, and 41 + 50 + 1 puts DraftCmd at 92.
    std::size_t Offset;
    std::size_t Capacity;
    std::function<void(TPrinterPage&, std::string_view)> Set;
};

// Takes the name and the setter from the same member, so a row cannot be labelled as one field and
// write another.
#define FIELD(F, Off, Cap) TFieldCase{#F, Off, Cap, [](TPrinterPage& p, std::string_view v) { p.F.Set(v); }}
const TFieldCase kFields[] = {
    FIELD(Name, 0, 40),
    FIELD(DraftText, 41, 50),        FIELD(DraftCmd, 92, 50),
    FIELD(RomanText, 143, 50),       FIELD(RomanCmd, 194, 50),
    FIELD(SansSerifText, 245, 50),   FIELD(SansSerifCmd, 296, 50),
    FIELD(LetterText, 347, 50),      FIELD(LetterCmd, 398, 50),
    FIELD(Cpp5Text, 449, 50),        FIELD(Cpp5Cmd, 500, 50),
    FIELD(Cpp8Text, 551, 50),        FIELD(Cpp8Cmd, 602, 50),
    FIELD(Cpp10Text, 653, 50),       FIELD(Cpp10Cmd, 704, 50),
    FIELD(Cpp12Text, 755, 50),       FIELD(Cpp12Cmd, 806, 50),
    FIELD(CondensedOnText, 857, 50), FIELD(CondensedOffText, 908, 50),
    FIELD(CondensedOnCmd, 959, 50),  FIELD(CondensedOffCmd, 1010, 50),
    FIELD(ItalicOnText, 1061, 50),   FIELD(ItalicOffText, 1112, 50),
    FIELD(ItalicOnCmd, 1163, 50),    FIELD(ItalicOffCmd, 1214, 50),
    FIELD(BoldOnText, 1265, 50),     FIELD(BoldOffText, 1316, 50),
    FIELD(BoldOnCmd, 1367, 50),      FIELD(BoldOffCmd, 1418, 50),
};
#undef FIELD
// A field added to the record without a row here stops the build.
static_assert(std::size(kFields) == PrinterPageFieldCount);

// The loop index also serves as field number, so the rows must stand in record order.
TEST(PrinterPage, EveryFieldLandsAtItsOffsetAndNowhereElse) {
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        const auto& f = kFields[i];
        SCOPED_TRACE(f.Name);
        // Filling the field to capacity shows that its last byte is its own, not the next length.
        const std::string value(f.Capacity, static_cast<char>('A' + i % 26));
        TPrinterPage page;
        // The extra text must be cut off; if it were not, it would run into the next field's
        // length byte.
        f.Set(page, value + "overflow");
        const std::string raw = page.ToBytes();
        ASSERT_EQ(raw.size(), 1469u);
        // The length must count the 50 or 40 characters kept, not the 8 more that were given.
        EXPECT_EQ(static_cast<unsigned char>(raw[f.Offset]), f.Capacity);
        EXPECT_EQ(raw.substr(f.Offset + 1, f.Capacity), value);
        for (std::size_t b = 0; b < raw.size(); ++b)
            if (b < f.Offset || b > f.Offset + f.Capacity) {
                // ASSERT stops at the first stray byte instead of reporting up to a thousand of
                // them.
                ASSERT_EQ(raw[b], '\0') << "byte " << b;
            }

        const auto& info = PrinterPageFieldInfo(i);
        EXPECT_STREQ(info.Name, f.Name);
        EXPECT_EQ(info.Offset, f.Offset);
        EXPECT_EQ(info.Capacity, f.Capacity);
        EXPECT_EQ(GetPrinterPageField(page, i), value);
    }
}

// Tag 0 goes to the name and to the byte form of each command, while the text forms carry 1 to 14.
// Fields 21 and 22 (italic) have 13 and 14, fields 25 and 26 (bold) have 11 and 12.
TEST(PrinterPage, EditorTagsFollowTheEditBoxes) {
    // The text fields in record order; bold (11, 12) comes after italic (13, 14) in the record.
    const int expected[] = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 10, 0, 0, 13, 14, 0, 0, 11, 12, 0, 0};
    for (std::size_t i = 0; i < PrinterPageFieldCount; ++i) EXPECT_EQ(PrinterPageFieldInfo(i).EditorTag, expected[i]) << i;
    // The first index past the table raises an error.
    EXPECT_THROW(PrinterPageFieldInfo(PrinterPageFieldCount), EPrinterError);
}

// A length byte is taken as at most the field's capacity: Name claims 255 but gives 40 characters,
// DraftCmd claims 51 and gives 50.
TEST(PrinterPage, LengthByteAboveCapacityReadsOnlyTheField) {
    std::string raw(TPrinterPage::RecordSize, '\0');
    raw[0] = static_cast<char>(255);          // Name claims 255 bytes
    raw.replace(1, 40, std::string(40, 'N'));
    raw[41] = 'X';                            // DraftText's length byte must not leak into Name
    raw[92] = static_cast<char>(51);          // DraftCmd one beyond its 50
    raw.replace(93, 50, std::string(50, 'c'));
    raw[143] = 'Y';                           // RomanText's length byte
    TPrinterPage page;
    // Only the record size decides here; an excessive length byte is no reason to refuse the
    // record.
    ASSERT_TRUE(page.FromBytes(raw));
    EXPECT_EQ(page.Name.Get(), std::string(40, 'N'));
    // Get, View and access by index must apply the same limit.
    EXPECT_EQ(page.DraftCmd.View(), std::string(50, 'c'));
    EXPECT_EQ(GetPrinterPageField(page, 0), std::string(40, 'N'));
    EXPECT_EQ(GetPrinterPageField(page, 2), std::string(50, 'c'));
}

TEST(PrinterPage, BytesAfterTheLengthAreIgnored) {
    TPrinterPage a = NewModelPage(1);
    std::string raw = a.ToBytes();
    // The length byte is at 41 and the nine characters at 42 to 50, so 51 is the first byte that
    // does not count.
    raw[41 + 1 + 9] = 'z';  // just after DraftText's 9 significant bytes
    TPrinterPage b;
    ASSERT_TRUE(b.FromBytes(raw));
    EXPECT_EQ(b.DraftText.Get(), "27;120;48");
    // Equality looks at the significant text, so leftovers behind it do not make two pages differ.
    EXPECT_TRUE(a == b);
    b.DraftText.Set("27;120;49");
    EXPECT_FALSE(a == b);
}

TEST(PrinterPage, RawBytesRoundTripAndWrongSizeIsRefused) {
    const TPrinterPage a = NewModelPage(3);
    // Starts from another page, so the match below can only come from the bytes read.
    TPrinterPage b = PreviewPage();
    ASSERT_TRUE(b.FromBytes(a.ToBytes()));
    EXPECT_EQ(b.ToBytes(), a.ToBytes());

    TPrinterPage c = PreviewPage();
    // One byte short, then one byte too long: both are refused.
    EXPECT_FALSE(c.FromBytes(a.ToBytes().substr(0, 1468)));
    EXPECT_FALSE(c.FromBytes(a.ToBytes() + '\0'));
    EXPECT_TRUE(c == PreviewPage());  // unchanged by the refused values
}

// Each command is kept twice, as decimal codes parted by semicolons and as the bytes to send:
// 27;120;48 is 1B 78 30. The code 48 is the character 0, whereas 1 in 27;120;1 is the byte 01.
TEST(PrinterPage, NewModelPageHoldsTheFourteenCommands) {
    const TPrinterPage p = NewModelPage(2);
    EXPECT_EQ(p.Name.Get(), "NOVO MODELO2");  // the count follows without a space
    EXPECT_EQ(NewModelPage(0).Name.Get(), "NOVO MODELO0");
    struct Cmd {
        const char* What;
        // References into p, which therefore has to outlive the table.
        const TPrinterPage::TCommand& Text;
        const TPrinterPage::TCommand& Bytes;
        const char* ExpText;
        std::string ExpBytes;
    };
    const Cmd cmds[] = {
        {"Draft", p.DraftText, p.DraftCmd, "27;120;48", "\x1B\x78\x30"},
        {"Roman", p.RomanText, p.RomanCmd, "27;107;48", "\x1B\x6B\x30"},
        {"SansSerif", p.SansSerifText, p.SansSerifCmd, "27;107;1", std::string("\x1B\x6B\x01", 3)},
        {"Letter", p.LetterText, p.LetterCmd, "27;120;1", std::string("\x1B\x78\x01", 3)},
        {"5cpp", p.Cpp5Text, p.Cpp5Cmd, "27;33;32", "\x1B\x21\x20"},
        {"8cpp", p.Cpp8Text, p.Cpp8Cmd, "*", ""},  // "*" is no command
        {"10cpp", p.Cpp10Text, p.Cpp10Cmd, "27;80", "\x1B\x50"},
        {"12cpp", p.Cpp12Text, p.Cpp12Cmd, "27;77", "\x1B\x4D"},
        {"CondensedOn", p.CondensedOnText, p.CondensedOnCmd, "15", "\x0F"},
        {"CondensedOff", p.CondensedOffText, p.CondensedOffCmd, "18", "\x12"},
        {"ItalicOn", p.ItalicOnText, p.ItalicOnCmd, "27;52", "\x1B\x34"},
        {"ItalicOff", p.ItalicOffText, p.ItalicOffCmd, "27;53", "\x1B\x35"},
        {"BoldOn", p.BoldOnText, p.BoldOnCmd, "27;69", "\x1B\x45"},
        {"BoldOff", p.BoldOffText, p.BoldOffCmd, "27;70", "\x1B\x46"},
    };
    for (const auto& c : cmds) {
        EXPECT_EQ(c.Text.Get(), c.ExpText) << c.What;
        EXPECT_EQ(c.Bytes.Get(), c.ExpBytes) << c.What;
    }
}

TEST(PrinterPage, PreviewPageHasOnlyItsName) {
    const TPrinterPage p = PreviewPage();
    EXPECT_EQ(p.Name.Get(), "PREVIEW");
    // Starts at 1 because field 0 is the name.
    for (std::size_t i = 1; i < PrinterPageFieldCount; ++i) EXPECT_EQ(GetPrinterPageField(p, i), "") << i;
}

// Set keeps what fits and drops the rest: 45 characters become 40 in Name, and 60 become 50 in a
// command.
TEST(PrinterPage, SetCutsAtCapacityAndClearsLeftovers) {
    TPrinterPage p;
    p.Name.Set(std::string(45, 'M'));
    EXPECT_EQ(p.Name.Length(), 40u);
    p.BoldOnCmd.Set("abcdef");
    p.BoldOnCmd.Set("xy");
    const std::string raw = p.ToBytes();
    // Length 2, then x and y, then four zeros where cdef stood. The explicit count of 7 is needed
    // because the literal contains null bytes.
    EXPECT_EQ(raw.substr(1367, 7), std::string("\x02xy\0\0\0\0", 7));
    // Index 28 is the last field, BoldOffCmd, so the cut is also checked at the end of the record.
    SetPrinterPageField(p, 28, std::string(60, 'q'));
    EXPECT_EQ(p.BoldOffCmd.Get(), std::string(50, 'q'));
}

}  // namespace
}  // namespace linhagrafo
