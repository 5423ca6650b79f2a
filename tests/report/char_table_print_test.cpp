// Printing through a driver that names its printer's character table: reports and direct print
// send the command that selects the table first and every letter in the table's codes, read back
// by the test printer (src/escp).
#include <gtest/gtest.h>

#include "linhagrafo/escp/interpreter.h"
#include "linhagrafo/core/char_tables.h"
#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/report/direct_print.h"
#include "report_fixture.h"

namespace linhagrafo {
namespace {

using testing::Bytes;

// Every character of Windows-1252 from 160 up (the letters, ª º and the signs), and the letters
// of 128 to 159: Š Œ Ž š œ ž Ÿ, with the euro sign, which no PC table has.
std::string AllLetters() {
    std::string s = "\x80\x8A\x8C\x8E\x9A\x9C\x9E\x9F";
    for (int b = 0xA1; b <= 0xFF; ++b) s += static_cast<char>(b);
    return s;
}

// What a printer set to Table shows for Windows-1252 byte C: the character when the table has it
// (found by reading every byte of the table as the test printer does), else the base letter of
// the csASCII conversion, else "?".
std::string Expected(const std::string& Table, unsigned char C) {
    const std::string want = Cp1252ToUtf8(std::string(1, static_cast<char>(C)));
    for (int b = 0; b < 256; ++b)
        if (escp::DecodeTable(Table, static_cast<unsigned char>(b)) == want) return want;
    const std::string base = ConverToASCIIPage(std::string(1, static_cast<char>(C)));
    return static_cast<unsigned char>(base[0]) < 128 ? base : "?";
}

// The printed line decoded cell by cell, compared with Expected for each letter.
void ExpectLetters(const escp::TDocument& D, const std::string& Table, const std::string& Letters) {
    ASSERT_TRUE(D.Unknown.empty()) << Table << "\n" << D.UnknownText();
    const escp::TLine* line = D.Line(1, 1);
    ASSERT_NE(line, nullptr) << Table;
    ASSERT_EQ(line->Cells.size(), Letters.size()) << Table << ": one byte per letter, columns kept";
    EXPECT_EQ(D.Final.Table, Table);
    for (size_t i = 0; i < Letters.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(Letters[i]);
        EXPECT_EQ(line->Cells[i].Utf8(), Expected(Table, c)) << Table << ", Windows-1252 byte " << int(c);
        EXPECT_TRUE(line->Cells[i].Marks.empty());
    }
}

class CharTablePrint : public testing::ReportFixture {
protected:
    // Names Table for PADRAO and starts a new form: a report takes its driver's page and table
    // when it is made, as it takes the page.
    void Name(const std::string& Table) {
        UseDriver("PADRAO");
        ASSERT_TRUE(manager->Manager().SetCharTable("PADRAO", {Table, ""}));
        Reset();
    }
    // The printed stream as the test printer sets it; the panel is at PC437, the factory default,
    // so a Windows-1252 driver (no ESC/P code) is read as what the user set on the panel.
    escp::TDocument Paper(const std::string& Table) {
        escp::TOptions o;
        o.PanelTable = Table == "WINDOWS-1252" ? "WINDOWS-1252" : "PC437";
        return escp::Interpret(Printed(), o);
    }
    void OneLabel(const std::string& Text) {
        auto* band = AddTextBand(btTitle, {});
        AddLine(band, {Text});
    }
};

TEST_F(CharTablePrint, EveryLetterOfAReportThroughEveryTable) {
    const std::string letters = AllLetters();
    for (const auto& info : CharTables()) {
        Name(info.Name);
        OneLabel(letters);
        report->SetCharPage(csNormalChar);
        report->Print();
        // The select command comes first, before any cell.
        const std::string select = TDriverCharTable{info.Name, info.EscPSelectText}.SelectCmd();
        EXPECT_EQ(Printed().substr(0, select.size()), select) << info.Name;
        ExpectLetters(Paper(info.Name), info.Name, letters);
    }
}

TEST_F(CharTablePrint, TheSelectCommandFollowsTheReportsStartCommand) {
    // A start command that resets the printer (ESC @) would undo a table chosen before it.
    Name("PC850");
    OneLabel("N\xBA");
    report->SetStartCmd("27;64");
    report->SetCharPage(csNormalChar);
    report->Print();
    EXPECT_EQ(Bytes(Printed()), Bytes("\x1b@" + TDriverCharTable{"PC850", "27;40;116;3;0;1;3;0;27;116;1"}.SelectCmd() +
                                      "\x1bx0\x1bPN\xA7\x1bP\r\n\f"));
}

TEST_F(CharTablePrint, WithASCIIAccentsTheSignsLeftAreStillConverted) {
    // csASCII makes "ação" plain, but leaves "º": through PC850 it prints as "º", not as "║".
    Name("PC850");
    OneLabel("a\xE7\xE3o n\xBA");
    report->SetCharPage(csASCII);
    report->Print();
    const escp::TDocument d = Paper("PC850");
    ASSERT_TRUE(d.Unknown.empty()) << d.UnknownText();
    EXPECT_EQ(d.Line(1, 1)->Utf8(), "acao n\xC2\xBA");
}

TEST_F(CharTablePrint, WithoutATableTheBytesAreAsBefore) {
    UseDriver("PADRAO");
    OneLabel("a\xE7\xE3o n\xBA");
    report->SetCharPage(csNormalChar);
    report->Print();
    EXPECT_EQ(Bytes(Printed()), Bytes("\x1bx0\x1bP" "a\xE7\xE3o n\xBA" "\x1bP\r\n\f"));
}

TEST_F(CharTablePrint, DirectPrintSelectsTheTableAndConvertsTextButNotTheDriversCommands) {
    const std::string letters = AllLetters();
    for (const auto& info : CharTables()) {
        Name(info.Name);
        auto* p = new TLNDirectPrint(form.get());
        p->SetFileName(outFile);
        p->SetPrintToFile(true);
        ASSERT_TRUE(p->Open());
        std::string line = letters;
        p->InsertFont(line);
        p->PrintLine(line);
        p->Close(true);
        ExpectLetters(Paper(info.Name), info.Name, letters);
    }

    // A driver command holding a byte above 127 (ESC ! 128: underline) is sent as it is.
    TDrvItem* item = const_cast<TDrvItem*>(manager->Manager().FindDriver("PADRAO"));
    item->Page.BoldOnText.Set("27;33;128");
    TPrinterDriverManager::Translate(item->Page);
    Name("PC850");
    auto* p = new TLNDirectPrint(form.get());
    p->SetFileName(outFile);
    p->SetPrintToFile(true);
    TPrinterFont bold;
    bold.SetFontStyle(pfsBold);
    p->SetFont(&bold);
    ASSERT_TRUE(p->Open());
    std::string line = "\xBA";
    p->InsertFont(line);
    p->PrintLine(line);
    p->Close(true);
    const escp::TDocument d = Paper("PC850");
    ASSERT_TRUE(d.Unknown.empty()) << d.UnknownText();
    EXPECT_EQ(d.Line(1, 1)->Utf8(), "\xC2\xBA");
    EXPECT_TRUE(d.Cell(1, 1, 1)->Font.Underline);
}

}  // namespace
}  // namespace linhagrafo
