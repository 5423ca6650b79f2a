// Symbol cells: a label or data cell that prints its text as a QR code or a barcode. A print run
// sends the command of the driver's printer language, read back by the test printer (src/escp)
// to the cell's text; a language without the command stops the run with the reason; a preview
// carries the symbol in its page file, an HTML export writes it as SVG.
#include <gtest/gtest.h>

#include <algorithm>

#include "linhagrafo/escp/interpreter.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/preview/symbol_image.h"
#include "linhagrafo/report/report_error.h"
#include "report_fixture.h"

namespace linhagrafo {
namespace {

class SymbolCells : public testing::ReportFixture {
protected:
    // PADRAO speaking Language, on a new form (a report takes its driver when it is made).
    void Speak(TPrinterLanguage Language) {
        UseDriver("PADRAO");
        ASSERT_TRUE(manager->Manager().SetLanguage("PADRAO", Language));
        Reset();
    }
    // A title line of one label cell printing Text as Kind, 48 characters wide and centred.
    TTextCell* SymbolLabel(const std::string& Text, TLNSymbol Kind) {
        auto* band = AddTextBand(btTitle, {});
        TLNTextLine* line = AddLine(band, {Text});
        TTextCell* c = line->TextCells()->GetItem(0);
        c->SetWidth(48);
        c->SetAlignment(taCenter);
        c->SetSymbol(Kind);
        return c;
    }
    escp::TDocument Paper(escp::TDialect Dialect) {
        escp::TOptions o;
        o.Dialect = Dialect;
        return escp::Interpret(Printed(), o);
    }
    // The message of the error the print run raised; empty when it printed.
    std::string PrintError() {
        try {
            report->Print();
        } catch (const EReportError& e) {
            return e.Message();
        }
        return {};
    }
};

TEST_F(SymbolCells, APrintRunSendsTheSymbolInTheDriversLanguage) {
    struct TCase {
        const char* Name;
        TPrinterLanguage Language;
        escp::TDialect Dialect;
        TLNSymbol Kind;
        std::string Text;
        const char* ReadKind;
        std::string ReadData;  // EAN-13 of 12 digits reads with its check digit
    };
    const TCase cases[] = {
        {"QR code, ESC/POS", plEscPos, escp::TDialect::EscPos, syQRCode, "https://loja.example/?p=12&q=a b",
         "QR", "https://loja.example/?p=12&q=a b"},
        {"CODE128 with a brace, ESC/POS", plEscPos, escp::TDialect::EscPos, syCode128, "PED-{0042}", "CODE128",
         "PED-{0042}"},
        {"EAN-13 of 13 digits, ESC/POS", plEscPos, escp::TDialect::EscPos, syEAN13, "7891000315507", "EAN13",
         "7891000315507"},
        {"EAN-13 of 12 digits, ESC/POS", plEscPos, escp::TDialect::EscPos, syEAN13, "789100031550", "EAN13",
         "7891000315507"},
        {"ITF, ESC/POS", plEscPos, escp::TDialect::EscPos, syITF, "00123456", "ITF", "00123456"},
        {"CODE128, ESC/P2", plEscP2, escp::TDialect::EscP2, syCode128, "PED-42", "CODE128", "PED-42"},
        {"EAN-13, ESC/P2", plEscP2, escp::TDialect::EscP2, syEAN13, "7891000315507", "EAN13", "7891000315507"},
        {"ITF, ESC/P2", plEscP2, escp::TDialect::EscP2, syITF, "1234", "ITF", "1234"},
    };
    for (const auto& c : cases) {
        Speak(c.Language);
        TTextCell* cell = SymbolLabel(c.Text, c.Kind);
        cell->SetModuleSize(c.Kind == syQRCode ? 6 : 3);
        cell->SetQRLevel(qrLevelQ);
        cell->SetBarHeight(70);
        cell->SetHumanReadable(false);
        // A receipt is a roll: no page length, no form feed.
        if (c.Language == plEscPos) report->SetPageLines(0);
        report->Print();
        const escp::TDocument d = Paper(c.Dialect);
        ASSERT_TRUE(d.Unknown.empty()) << c.Name << "\n" << d.UnknownText();
        ASSERT_EQ(d.Symbols.size(), 1u) << c.Name;
        const escp::TSymbol& s = d.Symbols[0];
        EXPECT_EQ(s.Kind, c.ReadKind) << c.Name;
        EXPECT_EQ(s.Data, c.ReadData) << c.Name;
        EXPECT_EQ(s.ModuleSize, c.Kind == syQRCode ? 6 : 3) << c.Name;
        if (c.Kind == syQRCode) {
            EXPECT_EQ(s.Level, 'Q') << c.Name;
        } else {
            EXPECT_EQ(s.Height, 70) << c.Name;
            EXPECT_FALSE(s.HumanReadable) << c.Name;
        }
        // Centred on a receipt printer; nothing of the text printed beside the symbol.
        if (c.Dialect == escp::TDialect::EscPos) {
            EXPECT_EQ(s.Align, 1) << c.Name;
        }
        for (const auto& page : d.Pages)
            for (const auto& line : page.Lines) EXPECT_EQ(line.Width(), 0) << c.Name << ": " << line.Text();
    }
}

TEST_F(SymbolCells, ADataCellPrintsEachRecordsOwnSymbol) {
    Speak(plEscPos);
    TMemDataSet* data = Strings({"PED-1", "PED-22", "PED-333"});
    auto* band = AddDetailField(data, "V", 40);
    TTextCell* cell = static_cast<TLNDataLine*>(band->CompoList().back())->DataCells()->GetItem(0);
    cell->SetSymbol(syCode128);
    cell->SetModuleSize(2);
    report->SetDataSet(data);
    report->SetPageLines(0);
    report->Print();
    const escp::TDocument d = Paper(escp::TDialect::EscPos);
    ASSERT_TRUE(d.Unknown.empty()) << d.UnknownText();
    ASSERT_EQ(d.Symbols.size(), 3u);
    EXPECT_EQ(d.Symbols[0].Data, "PED-1");
    EXPECT_EQ(d.Symbols[1].Data, "PED-22");
    EXPECT_EQ(d.Symbols[2].Data, "PED-333");
}

TEST_F(SymbolCells, ALanguageWithoutTheCommandStopsTheRunWithTheReason) {
    struct TCase {
        const char* Name;
        TPrinterLanguage Language;
        TLNSymbol Kind;
        std::string Text;
        const char* Reason;
    };
    const TCase cases[] = {
        {"QR code on a driver that names no language (PADRAO as shipped)", plNone, syQRCode, "abc",
         "the driver names no printer language, so no QR code can be printed through it"},
        {"QR code on ESC/P2", plEscP2, syQRCode, "abc", "ESC/P2 has no QR code command"},
        {"barcode on ESC/P", plEscP, syCode128, "abc", "ESC/P (9-pin) has no barcode command"},
        {"barcode on the Proprinter", plProprinter, syITF, "12", "the Proprinter has no barcode command"},
        {"a wrong EAN-13 check digit", plEscPos, syEAN13, "7891000315508", "EAN-13 check digit should be 7"},
        {"an ITF of odd length", plEscPos, syITF, "123", "ITF takes an even number of digits"},
        {"a CODE128 of an accented letter", plEscPos, syCode128, "A\xc7" "O", "CODE128 takes printable ASCII characters only"},
    };
    for (const auto& c : cases) {
        Speak(c.Language);
        SymbolLabel(c.Text, c.Kind);
        EXPECT_EQ(PrintError(), "Linhagrafo Erro: " + c.Text + ": " + c.Reason + " !") << c.Name;
        EXPECT_EQ(report->State(), stNone) << c.Name;
        // Never the text in the symbol's place.
        EXPECT_EQ(Printed().find(c.Text), std::string::npos) << c.Name;
    }
}

TEST_F(SymbolCells, AReceiptPrinterGetsNoFormFeed) {
    // The same report of two pages through ESC/P2 and through ESC/POS: the roll has no pages.
    for (TPrinterLanguage language : {plEscP2, plEscPos}) {
        Speak(language);
        report->SetPageLines(3);
        TMemDataSet* rows = Rows(4);
        AddDetail(rows, {"line"});
        report->SetDataSet(rows);
        report->Print();
        const std::string out = Printed();
        const auto feeds = std::count(out.begin(), out.end(), '\f');
        EXPECT_EQ(feeds, language == plEscPos ? 0 : 2) << PrinterLanguageName(language);
        // A full page's last line feed is its form feed on paper; on a roll it is a line feed.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), language == plEscPos ? 4 : 3)
            << PrinterLanguageName(language);
    }
}

TEST_F(SymbolCells, APreviewCarriesTheSymbolInItsPageFile) {
    TTextCell* cell = SymbolLabel("https://x.example/a?b=c!#d", syQRCode);
    cell->SetQRLevel(qrLevelH);
    report->Preview();
    const std::vector<std::string> pages = PreviewPages();
    ASSERT_EQ(pages.size(), 1u);
    const size_t at = pages[0].find("#!Symbol(");
    ASSERT_NE(at, std::string::npos) << pages[0];
    const size_t end = pages[0].find(")!#", at);
    ASSERT_NE(end, std::string::npos);
    TSymbolSettings symbol;
    TAlignment alignment = taLeftJustify;
    int width = 0;
    std::string data;
    ASSERT_TRUE(ReadSymbolMarker(std::string_view(pages[0]).substr(at, end + 3 - at), symbol, alignment, width, data));
    EXPECT_EQ(data, "https://x.example/a?b=c!#d");  // "!#" inside cannot end the marker
    EXPECT_EQ(symbol.Kind, syQRCode);
    EXPECT_EQ(symbol.Level, qrLevelH);
    EXPECT_EQ(alignment, taCenter);
    EXPECT_EQ(width, 48);
    // The cell's width stays blank after the marker, so that later cells keep their columns.
    EXPECT_EQ(pages[0].substr(end + 3, 48), std::string(48, ' '));
}

TEST_F(SymbolCells, FormsWithoutSymbolsStoreNothingNewAndSymbolsReadBack) {
    TTextCell* plain = SymbolLabel("abc", syNone);
    const std::string without = WriteForm(*form);
    for (const char* name : {"Symbol", "QRLevel", "ModuleSize", "BarHeight", "HumanReadable"})
        EXPECT_EQ(without.find(name), std::string::npos) << name << " stored for a text cell:\n" << without;
    plain->SetSymbol(syQRCode);
    plain->SetQRLevel(qrLevelL);
    plain->SetModuleSize(7);
    const std::string with = WriteForm(*form);
    EXPECT_NE(with.find("Symbol = syQRCode"), std::string::npos) << with;
    std::unique_ptr<TComponent> back = ReadForm(with, "symbols.lfm");
    ASSERT_TRUE(back);
    EXPECT_NE(WriteForm(*back).find("Symbol = syQRCode\n            QRLevel = qrLevelL\n            ModuleSize = 7\n"),
              std::string::npos)
        << WriteForm(*back);
    // Out-of-range sizes are ignored, as every setter of a cell does.
    plain->SetModuleSize(17);
    plain->SetBarHeight(0);
    EXPECT_EQ(plain->ModuleSize(), 7);
    EXPECT_EQ(plain->BarHeight(), 80);
    // Only labels and data cells print symbols; a page number stays a page number.
    plain->SetDataType(ctRptPageNum);
    EXPECT_FALSE(plain->IsSymbol());
    EXPECT_EQ(plain->SymbolSettings().Kind, syNone);
}

}  // namespace
}  // namespace linhagrafo
