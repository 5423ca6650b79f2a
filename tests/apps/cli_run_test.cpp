// linhagrafo print, preview and direct on the examples, compared byte for byte with expected files.
//
// Each expected file in tests/golden/apps was read once, page by page, after stripping the driver's
// escape sequences; what was checked is said at each test.
#include <algorithm>
#include <sys/stat.h>

#include "cli_fixture.h"
#include "linhagrafo/config.h"

namespace linhagrafo::testing {
namespace {

class CliRun : public CliFixture {};

// vendas.prn, checked by eye: four 66-line pages, each ending with its line 66, CR and a form feed
// (no line feed after a full page's last line, so no printer feeds a blank sheet). Page 1 has
// the title (bold escape ESC E ... ESC F around it, "Emitido em 31/01/2026 10:20:30"), the page
// header with "Data: 31/01/2026" and "Pagina 1", the column header, the group line of João da
// Conceição (accents printed as plain letters, the report's csASCII mode), order 101 whose memo
// wraps at 44 columns onto a continuation line ("campainha.") with the line break of the data
// printed as a blank, its two items from the sub-detail, order 102 with its item, the group footer
// "Total de Joao da Conceicao   2 pedido(s)   158,30" (62,30 + 96,00), blank lines, and the page
// footer at lines 65-66 with "Total da pagina 158,30". The group forces a new page for Márcia
// Araújo Müller (page 2, 39,00). The bakery's 60-item order fills page 3 up to the footer at line
// 66 (its amounts with thousands separators: 23.608,00, 1.092,00; the page's total 23.608,00) and
// goes on on page 4 under repeated page and column headers; page 4 ends with the group footer
// "3 pedido(s) 24.593,70", the column footer (a dashed line), the summary "TOTAL GERAL 6 pedido(s)"
// with 24.791,00 in bold, and the page total 985,70 (the orders 202 and 203 that start on page 4).
TEST_F(CliRun, PrintsTheSalesReportAsExpected) {
    const TCliRun r = Run({"print", Form("vendas.lfm"), "--file", Out("vendas.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The status line is on stderr, alone; stdout stays empty for printer data.
    EXPECT_EQ(r.Err, "printed 4 pages of RelVendas to Arquivo (" + Out("vendas.prn") +
                         ") with driver PADRAO\n"
                         "linhagrafo print: warning: 60 characters of the data do not print as written through the "
                         "printer's table PC437: '\xC2\xBA' as '\xE2\x95\x91' (60)\n");
    EXPECT_EQ(r.Out, "");
    const std::string got = Slurp(Out("vendas.prn")), want = Expected("vendas.prn");
    EXPECT_TRUE(got == want) << FirstDifference(got, want);
}

// vendas_paginas_2-3.prn, checked by eye: only pages 2 and 3 of the full report ("Pagina 2",
// "Pagina 3" in header and footer), the same bytes as those pages of vendas.prn; the title of page
// 1 is not there. The run ends with page 3's form feed: page 4, outside the range, is laid out
// but not written, and its end feeds no blank sheet.
TEST_F(CliRun, PrintsAPageRange) {
    const TCliRun r = Run({"print", Form("vendas.lfm"), "--file", Out("range.prn"), "--driver", "PADRAO",
                           "--no-spool", "--pages", "2-3"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("printed 2 pages"), std::string::npos) << r.Err;
    const std::string got = Slurp(Out("range.prn")), want = Expected("vendas_paginas_2-3.prn");
    EXPECT_TRUE(got == want) << FirstDifference(got, want);
    // Pages 2 and 3 of the whole run are these pages.
    const std::string all = Expected("vendas.prn");
    const size_t p2 = all.find('\f') + 1, p4 = all.find('\f', all.find('\f', p2) + 1) + 1;
    EXPECT_EQ(want.substr(0, p4 - p2), all.substr(p2, p4 - p2));
    // A list with a gap: pages 1 and 3 of the four, told as two and sent as two.
    const TCliRun list = Run({"print", Form("vendas.lfm"), "--file", Out("list.prn"), "--driver", "PADRAO",
                              "--no-spool", "--pages", "1,3"});
    ASSERT_EQ(list.Status, 0) << list.Err;
    EXPECT_NE(list.Err.find("printed 2 pages"), std::string::npos) << list.Err;
    const std::string sent = Slurp(Out("list.prn"));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\f'), 2) << sent;
}

// itens132.prn, checked by eye: two 66-line pages 132 columns wide, every cell condensed (SI before,
// DC2 after); the header line with
// "Emissao: 31/01/2026 10:20:30" and "Folha 1", column titles, a dashed line; 62 item lines on page
// 1 up to the centred footer "- pagina 1" on line 66; page 2 has the last five items and the
// summary (a line of '=').
TEST_F(CliRun, PrintsTheWideItemList) {
    const TCliRun r = Run({"print", Form("itens132.lfm"), "--file", Out("itens.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string got = Slurp(Out("itens.prn")), want = Expected("itens132.prn");
    EXPECT_TRUE(got == want) << FirstDifference(got, want);
}

// direto.prn, checked by eye: the twelve input lines, each wrapped in the bold commands of the
// driver (ESC x0 ESC P ESC E ... ESC P ESC F) and ending CR LF, accents as Windows-1252 bytes (direct
// print sends text as given); a form feed after line 9 (PageLines 12 - FooterLines 2 - 1) and one
// after the last page.
TEST_F(CliRun, DirectPrintsStandardInput) {
    const TCliRun r = Run({"direct", Form("direto.lfm"), "--file", Out("direto.prn"), "--driver", "PADRAO", "--no-spool"},
                          (ex / "data" / "direto.txt").string());
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("printed 12 lines on 2 pages"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
    const std::string got = Slurp(Out("direto.prn")), want = Expected("direto.prn");
    EXPECT_TRUE(got == want) << FirstDifference(got, want);
}

// --copies: each copy is the whole document again in the one output, for a report and for direct
// print (each copy from a new page); a count that is no number from 1 to 999 is refused.
TEST_F(CliRun, CopiesAreWholeDocumentsInOneOutput) {
    const TCliRun r = Run({"print", Form("vendas.lfm"), "--file", Out("two.prn"), "--driver", "PADRAO", "--no-spool",
                           "--copies", "2"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("printed 8 pages"), std::string::npos) << r.Err;
    EXPECT_TRUE(Slurp(Out("two.prn")) == Expected("vendas.prn") + Expected("vendas.prn"));
    const TCliRun d = Run({"direct", Form("direto.lfm"), "--file", Out("d.prn"), "--driver", "PADRAO", "--no-spool",
                           "--copies", "3"},
                          (ex / "data" / "direto.txt").string());
    ASSERT_EQ(d.Status, 0) << d.Err;
    const std::string one = Expected("direto.prn"), three = Slurp(Out("d.prn"));
    EXPECT_TRUE(three == one + one + one) << three.size() << " bytes, one copy " << one.size();
    for (const char* bad : {"0", "x", "1000", ""}) {
        const TCliRun b = Run({"print", Form("vendas.lfm"), "--file", Out("b.prn"), "--copies", bad});
        EXPECT_EQ(b.Status, 2) << bad;
        EXPECT_NE(b.Err.find("a number of copies from 1 to 999"), std::string::npos) << b.Err;
    }
}

// A print tells once, after the run, the characters of its data that the printer prints otherwise:
// through PADRAO (no table: the printer's PC437) the items' "Nº" sends BA, a box line in PC437;
// with csNormalChar the accented names go as Windows-1252 bytes too, which PC437 shows as other
// glyphs; through a driver with a PC850 table, nothing.
TEST_F(CliRun, APrintTellsTheDataCharactersThePrinterPrintsOtherwise) {
    const TCliRun plain = Run({"print", Form("vendas.lfm"), "--file", Out("a.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_NE(plain.Err.find("linhagrafo print: warning: 60 characters of the data do not print as written through the "
                             "printer's table PC437: '\xC2\xBA' as '\xE2\x95\x91' (60)\n"),
              std::string::npos)
        << plain.Err;
    ASSERT_EQ(Run({"drivers", "import", (fs::path(LG_EXAMPLES_DIR) / "drivers" / "escp-9-agulhas.reg").string()}).Status, 0);
    const TCliRun table =
        Run({"print", Form("vendas.lfm"), "--file", Out("t.prn"), "--driver", "ESCP 9 AGULHAS", "--no-spool"});
    ASSERT_EQ(table.Status, 0) << table.Err;
    EXPECT_EQ(table.Err.find("do not print as written"), std::string::npos) << table.Err;
    std::string text = Slurp(Form("vendas.lfm"));
    const std::string lines = "  PageLines = 66";
    text.replace(text.find(lines), lines.size(), lines + "\n  CharPage = csNormalChar");
    std::ofstream(ex / "acentos.lfm", std::ios::binary) << text;
    const TCliRun r = Run({"print", Form("acentos.lfm"), "--file", Out("b.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string head = "linhagrafo print: warning: ";
    ASSERT_NE(r.Err.find(head), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find(head), r.Err.rfind(head)) << "once";
    EXPECT_NE(r.Err.find("do not print as written through the printer's table PC437: "), std::string::npos) << r.Err;
    // ã is E3, which PC437 shows as π.
    EXPECT_NE(r.Err.find("'\xC3\xA3' as '\xCF\x80' ("), std::string::npos) << r.Err;
}

// vendas_preview.004, checked by eye: the page header line "#!LinhagrafoFile!##!Page(66,80)!#",
// then page 4's lines with a font marker before each cell (the same texts as page 4 printed), blank
// lines padding to the footer, CR LF line ends.
TEST_F(CliRun, PreviewKeepsThePageFiles) {
    const TCliRun all = Run({"preview", Form("vendas.lfm"), "--pages-dir", Out("pages")});
    ASSERT_EQ(all.Status, 0) << all.Err;
    EXPECT_NE(all.Err.find("wrote 4 page files"), std::string::npos) << all.Err;
    EXPECT_EQ(all.Out, "");
    // The base name comes from the pinned time of day (10:20:30).
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(fs::exists(dir / "pages" / ("LNP102030.00" + std::to_string(n)))) << n;
    EXPECT_EQ(Slurp(dir / "pages" / "LNP102030.004"), Expected("vendas_preview.004"));

    const TCliRun one = Run({"preview", Form("vendas.lfm"), "--pages-dir", Out("one"), "--pages", "4"});
    ASSERT_EQ(one.Status, 0) << one.Err;
    EXPECT_FALSE(fs::exists(dir / "one" / "LNP102030.001")) << "pages outside the range have no file";
    EXPECT_EQ(Slurp(dir / "one" / "LNP102030.004"), Expected("vendas_preview.004"));
}

// A print starts without the Qt layer, without the client libraries of database and print
// servers, without the symbol encoders and without iconv's modules (the character tables are the
// library's own) (the loader's own account of what it loads, LD_DEBUG=libs); listing the printers
// loads libcups, drawing pages loads Qt, a report with a QR code and a barcode loads the encoders.
TEST_F(CliRun, APrintLoadsNeitherQtNorTheServersClientLibraries) {
    const TCliRun print =
        RunWithEnv("LD_DEBUG=libs", {"print", Form("vendas.lfm"), "--file", Out("vendas.prn"), "--no-spool", "--quiet"});
    ASSERT_EQ(print.Status, 0) << print.Err;
    ASSERT_NE(print.Err.find("calling init:"), std::string::npos) << "the loader tells what it loads";
    for (const char* lib : {"libQt6", "linhagrafo-tool-qt", "libpq.so", "libodbc.so", "libcups.so", "libzint.so",
                            "libqrencode.so", "libpng", "/gconv/"})
        EXPECT_EQ(print.Err.find(lib), std::string::npos) << lib;
    const TCliRun symbols = RunWithEnv("LD_DEBUG=libs", {"html", Form("cupom.lfm"), "--out", Out("cupom.htm"), "--quiet"});
    ASSERT_EQ(symbols.Status, 0) << symbols.Err;
    for (const char* lib : {"libzint.so", "libqrencode.so"}) EXPECT_NE(symbols.Err.find(lib), std::string::npos) << lib;
    EXPECT_NE(Slurp(Out("cupom.htm")).find("<svg"), std::string::npos) << "the symbols were drawn";
#ifdef LINHAGRAFO_HAVE_CUPS
    // No server behind the socket named: the list falls back to the settings, libcups was asked.
    const TCliRun list = RunWithEnv("LD_DEBUG=libs CUPS_SERVER=" + lgtest::ShellQuote((dir / "no-cupsd").string()),
                                    {"printers"});
    ASSERT_EQ(list.Status, 0) << list.Err;
    EXPECT_NE(list.Err.find("libcups.so"), std::string::npos);
#endif
#ifdef LINHAGRAFO_HAVE_QT
    const TCliRun png = RunWithEnv("LD_DEBUG=libs", {"preview", Form("vendas.lfm"), "--png", Out("png"), "--quiet"});
    ASSERT_EQ(png.Status, 0) << png.Err;
    EXPECT_NE(png.Err.find("libQt6Gui"), std::string::npos);
#endif
}

// A form that declares its data source after the query that uses it as master: the report prints,
// and tearing the form down (the source goes first) neither re-reads the detail nor aborts.
TEST_F(CliRun, ADataSourceDeclaredAfterItsDetailTearsDownCleanly) {
    std::ofstream(ex / "fonte_por_ultimo.lfm") << "object Rel: TLinhagrafo\n"
                                                   "  DataSet = QPedidos\n"
                                                   "  PageLines = 0\n"
                                                   "  object Conexao: TSQLiteConnection\n"
                                                   "    DatabaseName = 'data/vendas.db'\n"
                                                   "  end\n"
                                                   "  object QPedidos: TSQLiteQuery\n"
                                                   "    Connection = Conexao\n"
                                                   "    SQL.Strings = ('SELECT id AS pedido FROM pedidos WHERE id <= 102 ORDER BY id')\n"
                                                   "  end\n"
                                                   "  object QItens: TSQLiteQuery\n"
                                                   "    Connection = Conexao\n"
                                                   "    DataSource = DsPedidos\n"
                                                   "    SQL.Strings = ('SELECT seq FROM itens_pedido WHERE pedido_id = :pedido ORDER BY seq')\n"
                                                   "  end\n"
                                                   "  object BandPedidos: TLNDetailBand\n"
                                                   "    DataSet = QPedidos\n"
                                                   "    object LinPedido: TLNDataLine\n"
                                                   "      DataCells = <item DataSet = QPedidos DataType = ctData FieldName = 'pedido' Width = 3 end>\n"
                                                   "    end\n"
                                                   "  end\n"
                                                   "  object BandItens: TLNSubDetailBand\n"
                                                   "    DataSet = QItens\n"
                                                   "    MasterBand = BandPedidos\n"
                                                   "    object LinItem: TLNDataLine\n"
                                                   "      DataCells = <item DataSet = QItens DataType = ctData FieldName = 'seq' Width = 2 end>\n"
                                                   "    end\n"
                                                   "  end\n"
                                                   "  object DsPedidos: TDataSource\n"
                                                   "    DataSet = QPedidos\n"
                                                   "  end\n"
                                                   "end\n";
    const TCliRun r = Run({"print", Form("fonte_por_ultimo.lfm"), "--file", Out("f.prn"), "--driver", "PREVIEW", "--no-spool"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err.find("terminate"), std::string::npos) << r.Err;
    // Order 101 with its items 1 and 2, order 102 with its item 1.
    EXPECT_EQ(Slurp(Out("f.prn")), "101\r\n1 \r\n2 \r\n102\r\n1 \r\n\f");
}

TEST_F(CliRun, ARunLeavesTheStoredPrinterSettingsAsTheyWere) {
    ASSERT_EQ(Run({"print", Form("vendas.lfm"), "--file", Out("a.prn"), "--driver", "PADRAO", "--no-spool"}).Status, 0);
    // The run's output file, driver and spool choice hold for the run only: kept in memory, so
    // they never reach the settings, and a second run does not even replace the file.
    const fs::path file = dir / "config" / "machine.reg";
    const std::string settings = Slurp(file);
    EXPECT_EQ(settings.find("a.prn"), std::string::npos) << settings;
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_EQ(Run({"print", Form("vendas.lfm"), "--file", Out("b.prn"), "--driver", "PREVIEW", "--no-spool"}).Status, 0);
    EXPECT_EQ(Slurp(file), settings);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the settings file was written again";
    EXPECT_FALSE(Slurp(Out("b.prn")).empty());
}

struct TErrorCase {
    const char* Name;
    std::vector<std::string> Args;  // "@" is replaced by the examples folder
    const char* FormText;           // written to bad.lfm when given
    int Status;
    const char* Message;  // expected in stderr
};

class CliErrors : public CliFixture, public ::testing::WithParamInterface<TErrorCase> {};

TEST_P(CliErrors, FailWithAOneLineMessage) {
    const TErrorCase& c = GetParam();
    if (c.FormText) {
        std::ofstream f(ex / "bad.lfm", std::ios::binary);
        f << c.FormText;
    }
    std::vector<std::string> args;
    for (std::string a : c.Args) {
        if (const size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, ex.string());
        args.push_back(a);
    }
    const TCliRun r = Run(args);
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliErrors,
    ::testing::Values(
        // The reader's line number reaches the user: the bad value is on line 3.
        TErrorCase{"BadValueLine3", {"print", "@/bad.lfm", "--file", "@/x.prn"},
                   "object R: TLinhagrafo\n  PageLines = 66\n  PageWidth = 'wide'\nend\n", 1, "bad.lfm:3:"},
        // An unknown class, on line 2.
        TErrorCase{"UnknownClassLine2", {"preview", "@/bad.lfm", "--pages-dir", "@/p"},
                   "object R: TLinhagrafo\n  object B: TNoSuchBand\n  end\nend\n", 1, "bad.lfm:2: unknown class"},
        // A handler that nobody registered, named on line 4.
        TErrorCase{"UnknownHandlerLine4", {"print", "@/bad.lfm", "--file", "@/x.prn"},
                   "object R: TLinhagrafo\n  object G: TLNGroupBand\n\n    OnEvaluateExpression = Whatever\n  end\nend\n",
                   1, "bad.lfm:4: unknown event handler 'Whatever'"},
        TErrorCase{"MissingFile", {"print", "@/nothing.lfm", "--file", "@/x.prn"}, nullptr, 1, "nothing.lfm"},
        TErrorCase{"NoSuchReport", {"print", "@/vendas.lfm", "--file", "@/x.prn", "--report", "Outro"}, nullptr, 1,
                   "has no TLinhagrafo called 'Outro'"},
        TErrorCase{"NoSuchDriver", {"print", "@/vendas.lfm", "--file", "@/x.prn", "--driver", "EPSONX"}, nullptr, 1,
                   "no driver called 'EPSONX'"},
        TErrorCase{"NoSuchPrinter", {"print", "@/vendas.lfm", "--printer", "99"}, nullptr, 1, "no printer number 99"},
        TErrorCase{"NoDirectPrintInAReport", {"direct", "@/vendas.lfm", "--file", "@/x.prn"}, nullptr, 1,
                   "has no TLNDirectPrint"},
        TErrorCase{"BadRange", {"print", "@/vendas.lfm", "--file", "@/x.prn", "--pages", "3-1"}, nullptr, 2,
                   "bad page list '3-1'"},
        TErrorCase{"PagesDirMissing", {"preview", "@/vendas.lfm"}, nullptr, 2,
                   "say where the pages go: --window, --png DIR, --pdf FILE or --pages-dir DIR"},
        TErrorCase{"UnknownOption", {"print", "@/vendas.lfm", "--colour"}, nullptr, 2, "unknown option '--colour'"},
        TErrorCase{"NoForm", {"direct"}, nullptr, 2, "missing the form file"}),
    [](const ::testing::TestParamInfo<TErrorCase>& I) { return std::string(I.param.Name); });

TEST_F(CliRun, EveryRunCommandHasHelp) {
    for (const char* c : {"print", "preview", "direct", "demo"}) {
        const TCliRun r = Run({c, "--help"});
        EXPECT_EQ(r.Status, 0) << c;
        EXPECT_EQ(r.Out.rfind(std::string("usage: linhagrafo ") + c, 0), 0u) << r.Out;
    }
}

}  // namespace
}  // namespace linhagrafo::testing
