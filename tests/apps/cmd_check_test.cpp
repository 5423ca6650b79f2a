// linhagrafo check: each fault a form can hold, found without printing; the examples are clean.
#include "cli_fixture.h"

namespace linhagrafo::testing {
namespace {

// A report over the sample database: Q reads nome and cidade of the customers. Bands are
// put in after the detail band D's DataSet, on line 13.
std::string FormText(const std::string& Bands, int PageWidth = 80) {
    return "object R: TLinhagrafo\n"
           "  DataSet = Q\n"
           "  PageWidth = " +
           std::to_string(PageWidth) +
           "\n"
           "  object Conexao: TSQLiteConnection\n"
           "    DatabaseName = 'data/vendas.db'\n"
           "  end\n"
           "  object Q: TSQLiteQuery\n"
           "    Connection = Conexao\n"
           "    SQL.Strings = ('SELECT nome, cidade FROM clientes')\n"
           "  end\n"
           "  object D: TLNDetailBand\n"
           "    DataSet = Q\n" +
           Bands +
           "  end\n"
           "end\n";
}
// The line closes itself, so D stays open for FormText to end. Being nested in D under the name L
// gives the cell findings their path R.D.L.
std::string Cells(const std::string& Items) {
    return "    object L: TLNDataLine\n      DataCells = <" + Items + ">\n    end\n";
}
// A cell starts with a line break and ends without one, so cells can be joined with + and the
// list's closing ">" follows the last "end" directly. Props must end with its own line break, or
// "end" would run into the last property.
std::string Cell(const std::string& Props) { return "\n        item\n" + Props + "        end"; }

class CmdCheck : public CliFixture {
protected:
    TCliRun Check(const std::string& Text) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool reads it. Each call replaces the form of the call before.
        std::ofstream(ex / "f.lfm", std::ios::binary) << Text;
        // The driver is fixed because the font findings depend on it: the fsz8Cpp case expects
        // PADRAO by name in its warning.
        return Run({"check", (ex / "f.lfm").string(), "--driver", "PADRAO"});
    }
};

TEST_F(CmdCheck, TheExamplesAreClean) {
    fs::copy(fs::path(LG_EXAMPLES_DIR) / "fiscal", ex / "fiscal");
    for (const char* f : {"vendas.lfm", "itens132.lfm", "grupos.lfm", "direto.lfm", "fiscal/nota.lfm"}) {
        const TCliRun r = Run({"check", (ex / f).string(), "--driver", "PADRAO"});
        EXPECT_EQ(r.Status, 0) << f << ": " << r.Out;
        EXPECT_EQ(r.Out, "") << f;
        EXPECT_EQ(r.Err, (ex / f).string() + ": 0 errors, 0 warnings\n");
    }
}

struct TFault {
    // It also becomes the last part of the test's name through the lambda at the end of the suite,
    // so it must be unique and made of letters, digits or underscores, as GoogleTest demands.
    const char* Name;
    std::string Text;     // the form
    int Status;           // 1 with an error, 0 with warnings only
    const char* Finding;  // the line of stdout, after "f.lfm: "
};

// CmdCheck already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class CmdCheckFaults : public CmdCheck, public ::testing::WithParamInterface<TFault> {};

// Each fault alone gives exactly its finding, the right kind and the right status.
TEST_P(CmdCheckFaults, FoundAndNamed) {
    const TFault& c = GetParam();
    const TCliRun r = Check(c.Text);
    EXPECT_EQ(r.Status, c.Status) << r.Out << r.Err;
    // The whole of stdout is compared, so a second finding or a changed word fails the case, not
    // just a missing finding.
    EXPECT_EQ(r.Out, (ex / "f.lfm").string() + ": " + c.Finding + "\n");
    // The status alone picks the expected summary, which works because a case holds a single
    // finding: 1 means one error, 0 means one warning. A form with two findings does not fit this
    // table.
    EXPECT_EQ(r.Err, (ex / "f.lfm").string() + (c.Status ? ": 1 error, 0 warnings\n" : ": 0 errors, 1 warning\n"));
}

// A cell with nothing wrong in it, indented to go straight into Cell. Put first, it moves the
// faulty cell to number 2, and its Width of 30 is part of the 90 columns in the width cases.
const std::string kNome = "          DataSet = Q\n          FieldName = 'nome'\n          Width = 30\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CmdCheckFaults,
    ::testing::Values(
        // The misspelt field would print "nme" on every line.
        TFault{"FieldNotInItsDataset", FormText(Cells(Cell("          DataSet = Q\n          FieldName = 'nme'\n"))), 1,
               "error: R.D.L cell 1: dataset Q has no field 'nme', so the cell prints 'nme' on every line (its fields: "
               "nome, cidade)"},
        TFault{"DataCellWithoutDataset",
               FormText(Cells(Cell(kNome) + Cell("          DataSet = nil\n          FieldName = 'cidade'\n"))), 1,
               "error: R.D.L cell 2: the data cell of field 'cidade' has no DataSet, so it prints the name 'cidade' on "
               "every line"},
        // 30 + 60 columns on an 80-column page.
        TFault{"LineWiderThanThePage",
               FormText(Cells(Cell(kNome) + Cell("          DataType = ctLabel\n          Width = 60\n"))), 0,
               "warning: R.D.L: the line is 90 columns wide, 10 more than the report's PageWidth of 80"},
        TFault{"FontWithoutADriverCommand", FormText(Cells(Cell(kNome + "          Font.FontSize = fsz8Cpp\n"))), 0,
               "warning: R.D.L cell 1: driver PADRAO has no command for 8 cpp, so it prints in the printer's current "
               "font"},
        // PADRAO's 5 cpp is ESC ! 32, which its end (ESC P) does not cancel: everything after the
        // cell would print double width.
        TFault{"FontThatTheDriverDoesNotSwitchOff", FormText(Cells(Cell(kNome + "          Font.FontSize = fsz5Cpp\n"))),
               0,
               "warning: R.D.L cell 1: driver PADRAO does not switch off what the cell's font turns on (Cpp5Text "
               "27;33;32) before the next cell, so the printer stays double width for the text after it"},
        // PADRAO names no table: the byte of º reaches a printer reading PC437, which prints a box
        // line; the accented letter is the report's CharPage's to strip (csASCII), so not named.
        TFault{"LabelCharacterThePrinterPrintsOtherwise",
               FormText(Cells(Cell("          DataType = ctLabel\n          Text = 'N'#186' '#227\n          Width = 4\n"))),
               0, "warning: R.D.L cell 1: '\xC2\xBA' prints as '\xE2\x95\x91' through driver PADRAO (no character table: "
               "the printer's PC437)"},
        TFault{"GroupWithoutDataBand",
               FormText("  end\n  object G: TLNGroupBand\n    OnEvaluateExpression = NewGroupOn_nome\n"), 0,
               "warning: R.G: the group band has no DataBand, so it never prints"},
        TFault{"GroupWithoutHandler", FormText("  end\n  object G: TLNGroupBand\n    DataBand = D\n"), 0,
               "warning: R.G: the group band has no OnEvaluateExpression handler, so neither it nor its group footer "
               "ever prints"},
        TFault{"UnlinkedGroupFooter", FormText("  end\n  object F: TLNTextBand\n    BandType = btGroupFooter\n"), 0,
               "warning: R.F: no group band has this group footer as its FooterBand, so it never prints"},
        TFault{"UnlinkedColumnHeader", FormText("  end\n  object H: TLNTextBand\n    BandType = btColumnHeader\n"), 0,
               "warning: R.H: no detail band has this column header as its HeaderBand, so it never prints"},
        TFault{"UnlinkedChild", FormText("  end\n  object C: TLNChildBand\n"), 0,
               "warning: R.C: no band has this child band as its ChildBand, so it never prints"},
        TFault{"SubDetailWithoutMaster", FormText("  end\n  object S: TLNSubDetailBand\n    DataSet = Q\n"), 0,
               "warning: R.S: the sub-detail band has no MasterBand, so it never prints"},
        TFault{"SecondDetail", FormText("  end\n  object D2: TLNDetailBand\n    DataSet = Q\n"), 0,
               "warning: R.D2: only the report's first detail band runs its records, and no band has this one as its "
               "ChildBand, so it never prints"},
        TFault{"SecondSummary",
               FormText("  end\n  object S1: TLNTextBand\n    BandType = btSumary\n  end\n  object S2: TLNTextBand\n   "
                        " BandType = btSumary\n"),
               0, "warning: R.S2: only the report's first summary band prints"},
        // The handler named on line 13 is nobody's; the run would fail there.
        TFault{"HandlerNothingRegisters", FormText("    BeforePrint = SoNoMeu\n"), 1,
               "error: line 13: nothing registers the handler 'SoNoMeu' for BeforePrint (a program that loads this "
               "form must; the tool itself knows NewGroupOn_<FIELD> and PrintWhenFilled_<FIELD>)"},
        // A total over a field the dataset lacks fails the run when the first record prints,
        // after the page header went to paper; so does a sum over names.
        TFault{"TotalOfAFieldTheDatasetLacks",
               FormText(Cells(Cell(kNome + "          OnPrint = Min_valr\n"))), 1,
               "error: R.D.L cell 1: handler Min_valr: dataset Q has no field 'valr' (its fields: nome, cidade)"},
        TFault{"SumOfText", FormText(Cells(Cell(kNome + "          OnPrint = Sum_nome\n"))), 1,
               "error: R.D.L cell 1: handler Sum_nome: field 'nome' of Q holds text that is no number ('Jo\xC3\xA3o da "
               "Concei\xC3\xA7\xC3\xA3o'), "
               "which cannot be added up"},
        TFault{"GroupOnAFieldTheDatasetLacks",
               FormText("  end\n  object G: TLNGroupBand\n    DataBand = D\n    OnEvaluateExpression = NewGroupOn_cidad\n"),
               1, "error: R.G: handler NewGroupOn_cidad: dataset Q has no field 'cidad' (its fields: nome, cidade)"},
        TFault{"DatasetThatDoesNotOpen",
               FormText("  end\n  object Q2: TSQLiteQuery\n    Connection = Conexao\n    SQL.Strings = ('SELECT x FROM "
                        "nada')\n"),
               1, "error: dataset Q2 does not open: Q2: SQL error: no such table: nada"}),
    [](const ::testing::TestParamInfo<TFault>& I) { return std::string(I.param.Name); });

// Through a driver that names a table: a character the table lacks is named with the stand-in
// that prints, and a CharPage that strips accents the table prints is said as a note only.
TEST_F(CmdCheck, CharactersATableLacksAndACharPageThatStripsWhatItPrints) {
    ASSERT_EQ(Run({"drivers", "new", "LX", "--from", "PADRAO"}).Status, 0);
    ASSERT_EQ(Run({"drivers", "set", "LX", "CharTable=PC850"}).Status, 0);
    std::ofstream(ex / "f.lfm", std::ios::binary)
        << FormText(Cells(Cell("          DataType = ctLabel\n          Text = 'N'#186' '#151' '#227\n"
                               "          Width = 6\n")));
    const TCliRun r = Run({"check", (ex / "f.lfm").string(), "--driver", "LX"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string f = (ex / "f.lfm").string() + ": ";
    EXPECT_EQ(r.Out, f + "note: R: CharPage csASCII prints accented letters plain, though driver LX prints them through "
                         "its table PC850 (\xC3\x80\xC3\x81\xC3\x82\xC3\x83\xC3\x84\xC3\x87\xC3\x88\xC3\x89"
                         "\xC3\x8A\xC3\x8B\xC3\x8C\xC3\x8D...); CharPage = csNormalChar sends them as written\n" +
                         f + "warning: R.D.L cell 1: '\xE2\x80\x94' prints as '?' through driver LX (character table "
                         "PC850)\n");
    EXPECT_EQ(r.Err, f + "0 errors, 1 warning\n");
}

// A cell of width -5 would vanish from its line, and one of 800 million columns would make every
// line of the run take gigabytes: the form does not load, and the message names the file and the
// line, for check and for print alike; print sends nothing.
TEST_F(CmdCheck, ACellWidthOutsideItsColumnsIsAnErrorWithItsLine) {
    const struct {
        const char* width;
        const char* why;
    } cases[] = {
        {"-5", "the width of a cell is a number of columns, 1 or more; -5 is not"},
        {"800000000", "the width of a cell is at most 999 columns; 800000000 is more"},
    };
    for (const auto& c : cases) {
        const std::string text = FormText(Cells(Cell("          DataSet = Q\n          FieldName = 'nome'\n"
                                                     "          Width = " + std::string(c.width) + "\n")));
        const TCliRun r = Check(text);
        EXPECT_EQ(r.Status, 1) << c.width;
        const std::string message = (ex / "f.lfm").string() + ":18: cannot set Width: " + c.why;
        EXPECT_NE(r.Err.find(message), std::string::npos) << r.Err;
        const TCliRun p = Run({"print", (ex / "f.lfm").string(), "--file", Out("f.prn"), "--driver", "PADRAO"});
        EXPECT_EQ(p.Status, 1) << c.width;
        EXPECT_NE(p.Err.find(message), std::string::npos) << p.Err;
        EXPECT_FALSE(fs::exists(Out("f.prn"))) << c.width;
    }
}

// The form is looked at before the printer: a missing form is what the message says, whatever
// printer is (not) selected, and so is a form whose check finds an error.
TEST_F(CmdCheck, TheFormIsLookedAtBeforeThePrinter) {
    const TCliRun missing = Run({"print", (ex / "nada.lfm").string()});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("nada.lfm"), std::string::npos) << missing.Err;
    EXPECT_EQ(missing.Err.find("printer"), std::string::npos) << missing.Err;
    std::ofstream(ex / "f.lfm", std::ios::binary)
        << FormText(Cells(Cell("          DataSet = Q\n          FieldName = 'nme'\n")));
    const TCliRun faulty = Run({"print", (ex / "f.lfm").string()});
    EXPECT_EQ(faulty.Status, 1);
    EXPECT_NE(faulty.Err.find("dataset Q has no field 'nme'"), std::string::npos) << faulty.Err;
    EXPECT_EQ(faulty.Err.find("printer"), std::string::npos) << faulty.Err;
}

// A page width no paper has stops check and print at its line, named with its value; nothing is
// printed on the default width instead.
TEST_F(CmdCheck, APageWidthThatCannotBeIsAnErrorWithItsValue) {
    const std::string form = FormText(Cells(Cell(kNome)), -5);
    const TCliRun r = Check(form);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "linhagrafo check: " + (ex / "f.lfm").string() + ":3: bad value -5 for PageWidth: it must be at least 1\n");
    const TCliRun printed = Run({"print", (ex / "f.lfm").string(), "--file", (ex / "f.prn").string()});
    EXPECT_EQ(printed.Status, 1);
    EXPECT_NE(printed.Err.find("bad value -5 for PageWidth"), std::string::npos) << printed.Err;
    EXPECT_FALSE(fs::exists(ex / "f.prn"));
}

// Every finding at once, not only the first: two unknown handlers, a dataset that fails, a bad
// field. The findings of a run that goes on are also printed by print before it prints.
TEST_F(CmdCheck, ReportsEveryFindingAndPrintSaysThemToo) {
    const TCliRun r = Check(FormText("    BeforePrint = Um\n    AfterPrint = Dois\n" +
                                     Cells(Cell("          DataSet = Q\n          FieldName = 'nme'\n"))));
    EXPECT_EQ(r.Status, 1);
    // Searching for pieces leaves the order of the findings open; the exact summary on stderr then
    // makes sure there is no fourth.
    EXPECT_NE(r.Out.find("line 13: nothing registers the handler 'Um'"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("line 14: nothing registers the handler 'Dois'"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("dataset Q has no field 'nme'"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err, (ex / "f.lfm").string() + ": 3 errors, 0 warnings\n");

    // This form has just a warning, 30 + 60 = 90 columns against a PageWidth of 80, so print can
    // still finish with status 0.
    std::ofstream(ex / "g.lfm", std::ios::binary)
        << FormText(Cells(Cell(kNome) + Cell("          DataType = ctLabel\n          Width = 60\n")));
    const TCliRun p = Run({"print", (ex / "g.lfm").string(), "--file", Out("g.prn"), "--driver", "PADRAO"});
    EXPECT_EQ(p.Status, 0) << p.Err;
    // rfind from position 0 that returns 0 means "starts with". The warning must be the first
    // thing on stderr, with "printed " right after it; whatever follows that word is not checked.
    EXPECT_EQ(
        p.Err.rfind((ex / "g.lfm").string() +
                        ": warning: R.D.L: the line is 90 columns wide, 10 more than the report's PageWidth of 80\n"
                        "printed ",
                    0),
        0u)
        << p.Err;
    const TCliRun v = Run({"preview", (ex / "g.lfm").string(), "--pages-dir", Out("p")});
    EXPECT_NE(v.Err.find("warning: R.D.L: the line is 90 columns wide"), std::string::npos) << v.Err;
}

}  // namespace
}  // namespace linhagrafo::testing
