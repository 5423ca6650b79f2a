// Receipt printers end to end: the shipped ESC/POS tables, the receipt example (examples/cupom.lfm)
// printed through them and read back by the test printer (src/escp) in its ESC/POS dialect, the
// drawer kick of --drawer, the preview's QR code and barcode read by zbar, and check refusing a
// symbol on a driver without the command.
#include <algorithm>

#include "cli_fixture.h"
#include "linhagrafo/escp/interpreter.h"
#include "linhagrafo/platform/encoding.h"

namespace linhagrafo::testing {
namespace {

struct TTable {
    const char* File;
    const char* Model;
    int PaperDots;      // 80 mm: 576 dots; 58 mm: 384
    const char* Table;  // the character table it selects with ESC t
};
const TTable kTables[] = {
    {"escpos-80mm.reg", "TERMICA 80MM", 576, "PC850"},
    {"escpos-58mm.reg", "TERMICA 58MM", 384, "PC860"},
};

const char* const kAddress = "https://loja.example/nfce?pedido=101";
const char* const kOrder = "PED-000101";

class Receipt : public CliFixture {
protected:
    void Import(const TTable& T) {
        const TCliRun r = Run({"drivers", "import", (fs::path(LG_EXAMPLES_DIR) / "drivers" / T.File).string()});
        ASSERT_EQ(r.Status, 0) << r.Err;
    }
    // The receipt printed through Model, as a receipt printer of PaperDots reads it.
    escp::TDocument Print(const TTable& T, const std::vector<std::string>& More = {}) {
        std::vector<std::string> args = {"print", Form("cupom.lfm"), "--driver", T.Model, "--file", Out("cupom.prn"),
                                         "--no-spool"};
        args.insert(args.end(), More.begin(), More.end());
        const TCliRun r = Run(args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        // A roll has no page length, and its one page is still a page printed.
        EXPECT_NE((r.Out + r.Err).find("printed 1 page of Cupom"), std::string::npos) << r.Out << r.Err;
        escp::TOptions o;
        o.Dialect = escp::TDialect::EscPos;
        o.PaperDots = T.PaperDots;
        return escp::Interpret(Slurp(Out("cupom.prn")), o);
    }
};

TEST_F(Receipt, TheShippedTablesCheckCleanAsReceiptPrinters) {
    for (const auto& t : kTables) {
        Import(t);
        const TCliRun r = Run({"drivers", "check", t.Model});
        EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
        EXPECT_NE(r.Out.find("read as ESC/POS (receipt printer) commands, character table " + std::string(t.Table)),
                  std::string::npos)
            << r.Out;
        EXPECT_NE(r.Out.find("0 errors"), std::string::npos) << r.Out;
        // Read as ESC/P, their commands are not understood: the language decides the reading.
        const TCliRun escp = Run({"drivers", "check", t.Model, "--dialect", "escp2"});
        EXPECT_EQ(escp.Status, 1) << escp.Out;
        // The receipt through it: nothing to mend, its fonts read in the table's language from the
        // state the table's own start commands leave (Font B on 58 mm).
        const TCliRun form = Run({"check", Form("cupom.lfm"), "--driver", t.Model});
        EXPECT_EQ(form.Status, 0) << form.Out << form.Err;
        EXPECT_NE((form.Out + form.Err).find("0 errors, 0 warnings"), std::string::npos) << form.Out << form.Err;
        const TCliRun show = Run({"drivers", "show", t.Model});
        for (const char* value : {"Language", "EndText", "DrawerText", "InitText"})
            EXPECT_NE(show.Out.find(value), std::string::npos) << value << "\n" << show.Out;
    }
}

TEST_F(Receipt, PrintsWithinThePaperWithItsAccentsSymbolsAndOneCut) {
    for (const auto& t : kTables) {
        SCOPED_TRACE(t.Model);
        Import(t);
        const escp::TDocument d = Print(t);
        ASSERT_TRUE(d.Unknown.empty()) << d.UnknownText();
        // One ticket, cut once, at the very end; no drawer without --drawer.
        ASSERT_EQ(d.Cuts.size(), 1u);
        EXPECT_EQ(d.Pages.size(), 1u);
        EXPECT_TRUE(d.Pages[0].EndedByCut);
        EXPECT_EQ(d.Cuts[0].Offset + 4, Slurp(Out("cupom.prn")).size()) << "GS V 66 n is the last command";
        EXPECT_TRUE(d.DrawerKicks.empty());
        // Every line within the paper, none wrapped; the text through the table ESC t chose.
        std::string all;
        for (const auto& line : d.Pages[0].Lines) {
            EXPECT_FALSE(line.Wrapped) << line.Utf8();
            EXPECT_LE(line.Width(), t.PaperDots) << line.Utf8();
            for (const auto& c : line.Cells) {
                if (c.Char > 127) {
                    EXPECT_EQ(c.Table, t.Table) << line.Utf8();
                }
            }
            all += line.Utf8() + "\n";
        }
        for (const char* text : {"Cliente: João da Conceição", "Café torrado 500 g", "Açúcar cristal 5 kg",
                                 "Cupom Nº  000101", "Cartão de débito", "Obrigado pela preferência!"})
            EXPECT_NE(all.find(text), std::string::npos) << text << " in\n" << all;
        // The shop's name twice as wide and high, centred in the 42 columns.
        const auto name = std::find_if(d.Pages[0].Lines.begin(), d.Pages[0].Lines.end(),
                                       [](const escp::TLine& L) { return L.Utf8().find("PADARIA") != std::string::npos; });
        ASSERT_NE(name, d.Pages[0].Lines.end());
        const escp::TCell& p = *std::find_if(name->Cells.begin(), name->Cells.end(),
                                              [](const escp::TCell& C) { return C.Char == 'P'; });
        EXPECT_EQ(p.Font.WidthTimes, 2);
        EXPECT_EQ(p.Font.HeightTimes, 2);
        // The QR code and the barcode carry the order's address and number.
        ASSERT_EQ(d.Symbols.size(), 2u);
        EXPECT_EQ(d.Symbols[0].Kind, "QR");
        EXPECT_EQ(d.Symbols[0].Data, kAddress);
        EXPECT_EQ(d.Symbols[0].Align, 1);
        EXPECT_EQ(d.Symbols[1].Kind, "CODE128");
        EXPECT_EQ(d.Symbols[1].Data, kOrder);
        EXPECT_TRUE(d.Symbols[1].HumanReadable);
        // Back in the table's 10 cpp at the end: Font A on 80 mm, Font B on 58 mm.
        EXPECT_EQ(d.Final.Font.FontB, t.PaperDots == 384) << d.Final.Font.Describe();
        EXPECT_EQ(d.Final.Font.WidthTimes, 1);
        EXPECT_FALSE(d.Final.Font.Bold);
    }
}

TEST_F(Receipt, TheDrawerOpensOnlyWhenAskedAndAfterTheDocument) {
    Import(kTables[0]);
    const escp::TDocument d = Print(kTables[0], {"--drawer"});
    ASSERT_TRUE(d.Unknown.empty()) << d.UnknownText();
    ASSERT_EQ(d.DrawerKicks.size(), 1u);
    ASSERT_EQ(d.Cuts.size(), 1u);
    EXPECT_GT(d.DrawerKicks[0].Offset, d.Cuts[0].Offset);
    EXPECT_EQ(d.DrawerKicks[0].Pin, 2);
    EXPECT_EQ(d.DrawerKicks[0].OnMs, 50);
    // A driver without a drawer command is refused before anything is sent.
    ASSERT_EQ(Run({"drivers", "new", "SEM GAVETA", "--from", "TERMICA 80MM"}).Status, 0);
    ASSERT_EQ(Run({"drivers", "set", "SEM GAVETA", "DrawerText=*"}).Status, 0);
    const TCliRun r = Run({"print", Form("cupom.lfm"), "--driver", "SEM GAVETA", "--file", Out("none.prn"), "--drawer",
                           "--no-spool"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("SEM GAVETA não tem o comando da gaveta (DrawerText)"), std::string::npos) << r.Err;
    EXPECT_EQ(Slurp(Out("none.prn")), "");
}

TEST_F(Receipt, ThePreviewsSymbolsReadBackWithZbar) {
    const TCliRun pv = Run({"preview", Form("cupom.lfm"), "--png", Out("png")});
    ASSERT_EQ(pv.Status, 0) << pv.Err;
    const TCliRun z = lgtest::RunTool("", "zbarimg", {"--quiet", "--raw", Out("png/page-001.png")}, dir);
    ASSERT_EQ(z.Status, 0) << z.Err;
    std::vector<std::string> got;
    for (size_t at = 0; at < z.Out.size();) {
        const size_t end = z.Out.find('\n', at);
        got.push_back(z.Out.substr(at, end - at));
        at = end == std::string::npos ? z.Out.size() : end + 1;
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{kOrder, kAddress}));
}

TEST_F(Receipt, CheckRefusesASymbolOnADriverWithoutItsCommand) {
    const TCliRun r = Run({"check", Form("cupom.lfm"), "--driver", "PADRAO"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("Cupom.BandTotal.LinQR cell 1: driver PADRAO cannot print the QR code: the driver names no "
                         "printer language, so no QR code can be printed through it"),
              std::string::npos)
        << r.Out;
    // Named ESC/P2, the barcode prints (ESC ( B) and the QR code still cannot.
    ASSERT_EQ(Run({"drivers", "set", "PADRAO", "Language=ESC/P2"}).Status, 0);
    const TCliRun p2 = Run({"check", Form("cupom.lfm"), "--driver", "PADRAO"});
    EXPECT_EQ(p2.Status, 1);
    EXPECT_NE(p2.Out.find("cannot print the QR code: ESC/P2 has no QR code command"), std::string::npos) << p2.Out;
    EXPECT_EQ(p2.Out.find("CODE128"), std::string::npos) << p2.Out;
    // print refuses the same form before sending anything.
    const TCliRun print = Run({"print", Form("cupom.lfm"), "--driver", "PADRAO", "--file", Out("p.prn"), "--no-spool"});
    EXPECT_EQ(print.Status, 1);
    EXPECT_EQ(Slurp(Out("p.prn")), "");
    // A language the tool does not know is refused by drivers set.
    const TCliRun bad = Run({"drivers", "set", "PADRAO", "Language=PCL"});
    EXPECT_NE(bad.Status, 0);
    EXPECT_NE(bad.Err.find("Language=PCL: not a printer language (ESC/P, ESC/P2, Proprinter or ESC/POS)"), std::string::npos)
        << bad.Err;
}

}  // namespace
}  // namespace linhagrafo::testing
