// The driver tables shipped in examples/drivers and the tool's driver commands, checked on the
// test printer (src/escp): every example printed through every shipped table lands each
// character at its column in the font its cell asks for, and the printer is back in its default
// state wherever a cell asks for the default font.
#include <algorithm>
#include <map>
#include <tuple>

#include "cli_fixture.h"
#include "linhagrafo/escp/interpreter.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_font.h"

namespace linhagrafo::testing {
namespace {

struct TShipped {
    const char* File;
    const char* Model;
    escp::TDialect Dialect;
    const char* DialectFlag;
};
const TShipped kShipped[] = {
    {"escp-9-agulhas.reg", "ESCP 9 AGULHAS", escp::TDialect::EscP, "escp"},
    {"escp2-24-agulhas.reg", "ESCP2 24 AGULHAS", escp::TDialect::EscP2, "escp2"},
    {"proprinter.reg", "PROPRINTER", escp::TDialect::Proprinter, "proprinter"},
};

std::string Hex(std::string_view Bytes) {
    std::string out;
    char b[4];
    for (const char c : Bytes) {
        std::snprintf(b, sizeof b, "%s%02X", out.empty() ? "" : " ", static_cast<unsigned char>(c));
        out += b;
    }
    return out;
}

fs::path Shipped(const TShipped& S) { return fs::path(LG_EXAMPLES_DIR) / "drivers" / S.File; }

// One character of a preview page line with the font its marker set (type, style, size).
struct TMarked {
    char Char;
    std::tuple<int, int, int> Font;
};

// The lines of a preview page file, font markers taken off and kept per character.
std::vector<std::vector<TMarked>> PreviewLines(const std::string& File) {
    std::vector<std::vector<TMarked>> lines;
    std::string text = Slurp(File);
    size_t pos = text.find("\r\n");  // the first line is the page header
    pos = pos == std::string::npos ? text.size() : pos + 2;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        std::vector<TMarked> marked;
        std::tuple<int, int, int> font{0, 0, 2};
        for (size_t i = 0; i < line.size();) {
            if (line.compare(i, 10, "#!FontDef(") == 0) {
                const size_t close = line.find(")!#", i);
                int t = 0, s = 0, z = 0;
                std::sscanf(line.c_str() + i + 10, "%d,%d,%d", &t, &s, &z);
                font = {t, s, z};
                i = close + 3;
                continue;
            }
            marked.push_back({line[i], font});
            ++i;
        }
        lines.push_back(std::move(marked));
        pos = end + 2;
    }
    return lines;
}

class DriverTables : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        fs::create_directories(ex / "fiscal");
        for (const auto& e : fs::directory_iterator(fs::path(LG_EXAMPLES_DIR) / "fiscal"))
            fs::copy_file(e.path(), ex / "fiscal" / e.path().filename());
    }
    void Import(const TShipped& S) {
        const TCliRun r = Run({"drivers", "import", Shipped(S).string()});
        ASSERT_EQ(r.Status, 0) << r.Err;
    }
    // The page of a stored model, as the library reads it from the test's settings.
    TPrinterPage StoredPage(const std::string& Model) {
        TPrinterDriverManager m((dir / "config").string(), std::make_unique<TFixedPrinterList>(TSystemPrinterList{}));
        TPrinterPage p;
        m.GetDriver(Model, p);
        return p;
    }
    // What the printer's font is after the start command of font (type, style, size), on a
    // printer that got the character table's command first.
    escp::TFont Wanted(const TPrinterPage& Page, const std::string& Select, escp::TDialect Dialect,
                       const std::tuple<int, int, int>& F) {
        TPrinterFont font;
        font.SetFontType(static_cast<TPrinterFontType>(std::get<0>(F)));
        font.SetFontStyle(static_cast<TPrinterFontStyle>(std::get<1>(F)));
        font.SetFontSize(static_cast<TPrinterFontSize>(std::get<2>(F)));
        escp::TOptions o;
        o.Dialect = Dialect;
        escp::TPrinter p(o);
        p.Feed(Select + font.GetStartCmd(Page));
        return p.State().Font;
    }
    // Compares the printed stream with the preview pages of the same report, line by line.
    void ExpectSameAsPreview(const std::string& Stream, const std::vector<std::string>& PageFiles,
                             const TShipped& S, const std::string& Form) {
        const TPrinterPage page = StoredPage(S.Model);
        const std::string select = PrnManagerCharTable(S.Model).SelectCmd();
        escp::TOptions o;
        o.Dialect = S.Dialect;
        const escp::TDocument d = escp::Interpret(Stream, o);
        const std::string what = Form + " through " + S.Model;
        ASSERT_TRUE(d.Unknown.empty()) << what << "\n" << d.UnknownText();
        ASSERT_EQ(d.Pages.size(), PageFiles.size()) << what;
        std::map<std::tuple<int, int, int>, escp::TFont> wanted;
        int checked = 0;
        for (size_t p = 0; p < PageFiles.size(); ++p) {
            const auto lines = PreviewLines(PageFiles[p]);
            ASSERT_LE(lines.size(), d.Pages[p].Lines.size()) << what << " page " << p + 1;
            for (size_t l = 0; l < lines.size(); ++l) {
                const escp::TLine& got = d.Pages[p].Lines[l];
                ASSERT_EQ(got.Cells.size(), lines[l].size()) << what << " page " << p + 1 << " line " << l + 1;
                for (size_t c = 0; c < lines[l].size(); ++c) {
                    const TMarked& m = lines[l][c];
                    const escp::TCell& cell = got.Cells[c];
                    if (!wanted.count(m.Font)) wanted[m.Font] = Wanted(page, select, S.Dialect, m.Font);
                    const std::string at = what + " page " + std::to_string(p + 1) + " line " + std::to_string(l + 1) +
                                           " column " + std::to_string(c + 1);
                    ASSERT_EQ(cell.Column, static_cast<int>(c) + 1) << at;
                    ASSERT_EQ(cell.Utf8(), Cp1252ToUtf8(std::string(1, m.Char))) << at;
                    ASSERT_TRUE(cell.Marks.empty()) << at;
                    ASSERT_EQ(cell.Font, wanted[m.Font]) << at << ": prints " << cell.Font.Describe() << ", its cell asks for "
                                                         << wanted[m.Font].Describe();
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 1000) << what;
        EXPECT_TRUE(d.Final.Font.IsDefault()) << what << ": ends " << d.Final.Font.Describe();
        EXPECT_EQ(d.Final.Table, "PC850") << what;
    }
    TDriverCharTable PrnManagerCharTable(const std::string& Model) {
        TPrinterDriverManager m((dir / "config").string(), std::make_unique<TFixedPrinterList>(TSystemPrinterList{}));
        return m.GetCharTable(Model);
    }
    std::vector<std::string> PageFiles(const fs::path& Dir) {
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(Dir)) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(DriverTables, ShippedTablesImportAndCheckClean) {
    for (const auto& s : kShipped) {
        Import(s);
        const TCliRun r = Run({"drivers", "check", s.Model, "--dialect", s.DialectFlag});
        EXPECT_EQ(r.Status, 0) << s.Model << "\n" << r.Out << r.Err;
        EXPECT_NE(r.Out.find("0 errors"), std::string::npos) << r.Out;
        // Without --dialect the check finds the command set by itself: the 9-pin table is read as
        // ESC/P, the 24-pin one (ESC X) as ESC/P2, and says so.
        const TCliRun guessed = Run({"drivers", "check", s.Model});
        EXPECT_EQ(guessed.Status, 0) << guessed.Out;
        const char* language = s.Dialect == escp::TDialect::EscP    ? "ESC/P (9-pin)"
                               : s.Dialect == escp::TDialect::EscP2 ? "ESC/P2 (24-pin)"
                                                                    : "IBM Proprinter";
        EXPECT_NE(guessed.Out.find(std::string("read as ") + language + " commands"), std::string::npos)
            << guessed.Out;
    }
    // The Proprinter has no italic and no second typeface: said, not hidden.
    const TCliRun ibm = Run({"drivers", "check", "PROPRINTER"});
    EXPECT_NE(ibm.Out.find("warning: empty command ItalicOnText (italic on)"), std::string::npos) << ibm.Out;
    EXPECT_NE(ibm.Out.find("warning: every italic font: prints without italic"), std::string::npos) << ibm.Out;
}

TEST_F(DriverTables, CheckShowsTheDefaultTablesExpandedCarryOver) {
    ASSERT_EQ(Run({"drivers", "list"}).Status, 0);  // makes PADRAO
    const TCliRun r = Run({"drivers", "check", "PADRAO"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("error: every 5 cpp font: leaves the printer double width after its end command"), std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("warning: empty command Cpp8Text (8 cpp)"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("error: every Sans Serif font: leaves the printer typeface 1 after its end command"),
              std::string::npos)
        << r.Out;
    // A character table command of another command set is told apart from the fonts.
    ASSERT_EQ(Run({"drivers", "set", "PADRAO", "CharTable=PC850", "CharTableText=27;54;27;91;84;4;0;0;0;3;82"}).Status, 0);
    const TCliRun table = Run({"drivers", "check", "PADRAO", "--dialect", "escp2"});
    EXPECT_NE(table.Out.find("error: the character table's command: sends a command the printer does not know: "
                             "unknown command ESC 6"),
              std::string::npos)
        << table.Out;
    EXPECT_EQ(table.Out.find("every font: sends a command"), std::string::npos) << table.Out;
    // The 9-pin command set has no ESC X: the 24-pin table's 8 cpp is an error there.
    Import(kShipped[1]);
    const TCliRun nine = Run({"drivers", "check", "ESCP2 24 AGULHAS", "--dialect", "escp"});
    EXPECT_EQ(nine.Status, 1);
    EXPECT_NE(nine.Out.find("every 8 cpp font: sends a command the printer does not know: unknown command ESC X"),
              std::string::npos)
        << nine.Out;
}

TEST_F(DriverTables, ExampleReportsPrintThroughEveryShippedTableAsTheirCellsSay) {
    for (const auto& s : kShipped) Import(s);
    for (const char* form : {"vendas.lfm", "itens132.lfm"}) {
        const fs::path pages = dir / (std::string("pages-") + form);
        const TCliRun pv = Run({"preview", Form(form), "--pages-dir", pages.string()});
        ASSERT_EQ(pv.Status, 0) << pv.Err;
        const auto files = PageFiles(pages);
        ASSERT_FALSE(files.empty());
        for (const auto& s : kShipped) {
            const std::string out = Out("out.prn");
            const TCliRun r = Run({"print", Form(form), "--file", out, "--driver", s.Model, "--no-spool"});
            ASSERT_EQ(r.Status, 0) << r.Err;
            ExpectSameAsPreview(Slurp(out), files, s, form);
        }
    }
}

TEST_F(DriverTables, DirectPrintAndFiscalDocumentsThroughEveryShippedTable) {
    for (const auto& s : kShipped) Import(s);
    // The reference is the same run through PREVIEW: plain Windows-1252 text, no commands.
    auto run = [&](const std::vector<std::string>& Args, const std::string& Driver, const std::string& Stdin) {
        std::vector<std::string> a = Args;
        const std::string out = Out(("doc-" + Driver + ".prn").c_str());
        a.insert(a.end(), {"--file", out, "--driver", Driver, "--no-spool"});
        const TCliRun r = Run(a, Stdin);
        EXPECT_EQ(r.Status, 0) << r.Err;
        return Slurp(out);
    };
    const std::string direto = (ex / "data" / "direto.txt").string();
    const std::vector<std::pair<std::string, std::vector<std::string>>> docs = {
        {"direct", {"direct", Form("direto.lfm")}},
        {"invoice", {"nota", (ex / "fiscal" / "nota.lfm").string(), "--component", "Nota1"}},
        {"billing note", {"nota", (ex / "fiscal" / "nota.lfm").string(), "--component", "Cob1"}},
    };
    for (const auto& [name, args] : docs) {
        const std::string stdin_ = name == "direct" ? direto : "/dev/null";
        const escp::TDocument plain = escp::Interpret(run(args, "PREVIEW", stdin_));
        ASSERT_TRUE(plain.Unknown.empty()) << name;
        ASSERT_FALSE(plain.Pages.empty()) << name;
        for (const auto& s : kShipped) {
            escp::TOptions o;
            o.Dialect = s.Dialect;
            const escp::TDocument d = escp::Interpret(run(args, s.Model, stdin_), o);
            // direto.lfm prints every line in its bold font; the fiscal documents take no font of
            // the driver, only what their model sends itself (as in the plain run).
            const bool direct = name == "direct";
            const escp::TFont bold =
                Wanted(StoredPage(s.Model), PrnManagerCharTable(s.Model).SelectCmd(), s.Dialect, {pftDraft, pfsBold, fsz10Cpp});
            const std::string what = name + " through " + s.Model;
            ASSERT_TRUE(d.Unknown.empty()) << what << "\n" << d.UnknownText();
            ASSERT_EQ(d.Pages.size(), plain.Pages.size()) << what;
            for (size_t p = 0; p < d.Pages.size(); ++p) {
                ASSERT_EQ(d.Pages[p].Lines.size(), plain.Pages[p].Lines.size()) << what;
                for (size_t l = 0; l < d.Pages[p].Lines.size(); ++l) {
                    const escp::TLine& got = d.Pages[p].Lines[l];
                    const escp::TLine& want = plain.Pages[p].Lines[l];
                    // The same characters at the same columns, read as Windows-1252 on the plain
                    // run and through PC850 on this one, in the component's font.
                    ASSERT_EQ(got.Cells.size(), want.Cells.size()) << what << " page " << p + 1 << " line " << l + 1;
                    for (size_t c = 0; c < got.Cells.size(); ++c) {
                        ASSERT_EQ(got.Cells[c].Table, "PC850") << what;
                        ASSERT_EQ(got.Cells[c].Utf8(), Cp1252ToUtf8(std::string(1, static_cast<char>(want.Cells[c].Char))))
                            << what << " page " << p + 1 << " line " << l + 1 << " column " << c + 1;
                        ASSERT_EQ(got.Cells[c].Column, want.Cells[c].Column) << what;
                        const escp::TFont& font = direct ? bold : want.Cells[c].Font;
                        ASSERT_EQ(got.Cells[c].Font, font) << what << " page " << p + 1 << " line " << l + 1 << ": "
                                                           << got.Cells[c].Font.Describe() << ", not " << font.Describe();
                    }
                }
            }
            EXPECT_TRUE(d.Final.Font.IsDefault()) << what << ": ends " << d.Final.Font.Describe();
        }
    }
}

// The shipped tables tell the printer the page length and line spacing at the start of every
// document, after the form's start command and the character table (and the ESC/P tables reset
// the printer before all of it): a printer whose panel says 12" still cuts 66-line pages, under
// either reading of a form feed at the top of form. A report on continuous paper (PageLines 0)
// sends no page length.
TEST_F(DriverTables, TheShippedTablesSetThePageLengthAtTheStartOfEveryDocument) {
    for (const auto& s : kShipped) Import(s);
    std::string continuous = Slurp(Form("vendas.lfm"));
    continuous.replace(continuous.find("PageLines = 66"), 14, "PageLines = 0");
    std::ofstream(ex / "continuo.lfm", std::ios::binary) << continuous;
    for (const auto& s : kShipped) {
        SCOPED_TRACE(s.Model);
        const bool escp = s.Dialect != escp::TDialect::Proprinter;
        const std::string init = escp ? "\x1b@" : "";
        const std::string spacing = escp ? "\x1b" "2" : "\x1b" "A\x0c\x1b" "2";
        const std::string select = PrnManagerCharTable(s.Model).SelectCmd();
        const TCliRun r = Run({"print", Form("vendas.lfm"), "--file", Out("v.prn"), "--driver", s.Model, "--no-spool"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string stream = Slurp(Out("v.prn"));
        // vendas.lfm has no start command of its own.
        const std::string start = init + select + spacing + "\x1b" "C\x42";
        EXPECT_EQ(Hex(stream.substr(0, start.size())), Hex(start));
        for (const auto reading : escp::FormFeedReadings) {
            escp::TOptions o;
            o.Dialect = s.Dialect;
            o.PageLengthLines = 72;
            o.FormFeedAtTop = reading;
            const escp::TDocument d = escp::Interpret(stream, o);
            EXPECT_TRUE(d.Unknown.empty()) << d.UnknownText();
            ASSERT_EQ(d.Pages.size(), 4u) << escp::FormFeedReadingName(reading);
            for (const auto& page : d.Pages) {
                EXPECT_EQ(page.LengthLines, 66);
                EXPECT_EQ(page.Lines.size(), 66u);
                EXPECT_TRUE(page.EndedByFormFeed);
            }
        }
        const TCliRun c = Run({"print", Form("continuo.lfm"), "--file", Out("c.prn"), "--driver", s.Model, "--no-spool"});
        ASSERT_EQ(c.Status, 0) << c.Err;
        const std::string cont = Slurp(Out("c.prn"));
        EXPECT_EQ(Hex(cont.substr(0, init.size() + select.size() + spacing.size() + 1)),
                  Hex(init + select + spacing + cont[init.size() + select.size() + spacing.size()]));
        EXPECT_EQ(cont.find("\x1b" "C"), std::string::npos) << "no page length on continuous paper";
    }
}

TEST_F(DriverTables, ADriverMadeWithNewAndSetTravelsByteForByte) {
    ASSERT_EQ(Run({"drivers", "new", "minha lx", "--from", "PADRAO"}).Status, 0);
    const TCliRun set = Run({"drivers", "set", "MINHA LX", "Cpp5Text=27;87;1", "Cpp10Text=27;80;27;87;0", "CharTable=pc850",
                             "pagelengthtext=27;67;n", "InitText=27;64"});
    ASSERT_EQ(set.Status, 0) << set.Err;
    const TCliRun show = Run({"drivers", "show", "minha lx"});
    EXPECT_NE(show.Out.find("PageLengthText 27;67;n                  1B 43 n"), std::string::npos) << show.Out;
    EXPECT_NE(show.Out.find("InitText       27;64                    1B 40"), std::string::npos) << show.Out;
    EXPECT_NE(show.Out.find("5 cpp          27;87;1                  1B 57 01"), std::string::npos) << show.Out;
    EXPECT_NE(show.Out.find("Char table     PC850 27;40;116;3;0;1;3;0;27;116;1"), std::string::npos) << show.Out;
    // The expanded carry-over of the page it came from is mended: no 5 cpp error any more.
    const TCliRun check = Run({"drivers", "check", "MINHA LX"});
    EXPECT_EQ(check.Out.find("every 5 cpp font"), std::string::npos) << check.Out;

    ASSERT_EQ(Run({"drivers", "export", Out("a.reg"), "MINHA LX"}).Status, 0);
    // Another machine: a fresh settings folder imports it and exports the same bytes.
    const std::string other = "LINHAGRAFO_CONFIG_DIR=" + lgtest::ShellQuote((dir / "other").string());
    const TCliRun imp = RunWithEnv(other, {"drivers", "import", Out("a.reg")});
    ASSERT_EQ(imp.Status, 0) << imp.Err;
    ASSERT_EQ(RunWithEnv(other, {"drivers", "export", Out("b.reg"), "MINHA LX"}).Status, 0);
    const std::string a = Slurp(Out("a.reg")), b = Slurp(Out("b.reg"));
    EXPECT_TRUE(a == b) << FirstDifference(a, b);
    EXPECT_EQ(RunWithEnv(other, {"drivers", "show", "MINHA LX"}).Out, show.Out);

    // Refusals that say why.
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        const char* Message;
    } const cases[] = {
        {{"drivers", "new", "MINHA LX"}, 1, "a driver named \"MINHA LX\" exists"},
        {{"drivers", "new", "X", "--from", "NADA"}, 1, "no driver named \"NADA\""},
        {{"drivers", "set", "MINHA LX", "DraftText=27;x"}, 1, "'x' is not a byte value"},
        {{"drivers", "set", "MINHA LX", "Cpp12Text=27;256"}, 1, "256 is more than a byte"},
        {{"drivers", "set", "MINHA LX", "InitText=27;n"}, 1, "InitText=27;n: 'n' is not a byte value"},
        {{"drivers", "set", "MINHA LX", "CharTable=PC999"}, 1, "no such character table"},
        {{"drivers", "set", "MINHA LX", "Negrito=1"}, 2, "unknown field 'Negrito'"},
        {{"drivers", "set", "PREVIEW", "DraftText=1"}, 1, "PREVIEW is built in"},
        {{"drivers", "set", "PADRAO", "CharTableText=27;116;1"}, 1, "PADRAO names no character table"},
        {{"drivers", "delete", "PADRAO"}, 1, "o Modelo PADRAO n\xC3\xA3o pode ser excluido !"},
        {{"drivers", "delete", "preview"}, 1, "o Modelo preview n\xC3\xA3o pode ser excluido !"},
        {{"drivers", "check", "MINHA LX", "--dialect", "pcl"}, 2, "escp, escp2, proprinter or escpos"},
    };
    for (const auto& c : cases) {
        const TCliRun r = Run(c.Args);
        EXPECT_EQ(r.Status, c.Status) << c.Args[1] << " " << c.Args[2] << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    }
    ASSERT_EQ(Run({"drivers", "delete", "minha lx"}).Status, 0);
    EXPECT_EQ(Run({"drivers", "show", "MINHA LX"}).Status, 1);
}

// An import into settings that hold no driver yet keeps the default table beside the imported
// ones: a print without --driver runs through PADRAO, sends its commands and says so.
TEST_F(DriverTables, PadraoStaysAfterAnImportIntoEmptySettings) {
    Import(kShipped[0]);
    const TCliRun list = Run({"drivers", "list"});
    EXPECT_NE(list.Out.find("* PADRAO\n"), std::string::npos) << list.Out;
    EXPECT_NE(list.Out.find("  ESCP 9 AGULHAS\n"), std::string::npos) << list.Out;
    const TCliRun r = Run({"print", Form("vendas.lfm"), "--file", Out("p.prn"), "--no-spool"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("with driver PADRAO\n"), std::string::npos) << r.Err;
    // PADRAO's draft command (ESC x 0) around the cells.
    EXPECT_NE(Slurp(Out("p.prn")).find("\x1bx0"), std::string::npos);
    EXPECT_EQ(Run({"print", Form("vendas.lfm"), "--file", Out("q.prn"), "--no-spool", "--driver", "PADRAO"}).Status, 0);
    EXPECT_EQ(Slurp(Out("q.prn")), Slurp(Out("p.prn")));
    // A second import into the now populated settings adds only what it carries.
    Import(kShipped[2]);
    const TCliRun again = Run({"drivers", "list"});
    EXPECT_EQ(again.Out, "* PADRAO\n  ESCP 9 AGULHAS\n  PROPRINTER\n  PREVIEW\n");
}

TEST_F(DriverTables, ImportOfNothingImportableExitsOne) {
    const std::string reg =
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Enum\\Printers]\r\n\"CURTO\"=hex:01,02\r\n"
        "\"TEXTO\"=\"27;120;48\"\r\n";
    std::ofstream(Out("nada.reg"), std::ios::binary) << reg;
    const TCliRun r = Run({"drivers", "import", Out("nada.reg")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("skipped \"CURTO\": 2 bytes, a driver has 1469"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("nothing imported from " + Out("nada.reg")), std::string::npos) << r.Err;
    // One good value among them imports, with status 0.
    std::ofstream(Out("um.reg"), std::ios::binary) << Slurp(Shipped(kShipped[0])) << reg.substr(reg.find("[HKEY"));
    EXPECT_EQ(Run({"drivers", "import", Out("um.reg")}).Status, 0);
}

}  // namespace
}  // namespace linhagrafo::testing
