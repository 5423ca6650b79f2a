// Totals of stored reports (Sum_, Count_, Avg_, Min_, Max_, RunningSum_, LastPrinted_) and field
// display formats, on small forms over SQLite run by the tool as a user runs it. The PREVIEW driver
// sends no font commands, so the printed lines are the cells' texts alone.
#include "cli_fixture.h"
#include "form_builder.h"

namespace linhagrafo::testing {
namespace {

// Orders of four customers. Ana, Bruno and Carla are the report that shows the fault: per
// customer 1000.00 + 324.40 = 1324.40, 2500.00 + 89.90 + 236.25 = 2826.15, and 99.99; 4250.54 in
// all. Dora has an order without an amount.
const char* const Sales =
    "CREATE TABLE clientes (id INTEGER PRIMARY KEY, nome TEXT);"
    "CREATE TABLE pedidos (id INTEGER PRIMARY KEY, cliente INTEGER, valor NUMERIC(12,2), obs TEXT, emissao DATE);"
    "INSERT INTO clientes VALUES (1, 'Ana'), (2, 'Bruno'), (3, 'Carla'), (4, 'Dora'), (5, 'Eva');"
    "INSERT INTO pedidos VALUES (1, 1, 1000.00, '', '2026-01-05'),"
    " (2, 1, 324.40, 'entregar pela manha no portao azul', '2025-12-30'),"
    " (3, 2, 2500.00, '', '2026-01-07'), (4, 2, 89.90, '', '2026-01-14'), (5, 2, 236.25, '', '2026-01-21'),"
    " (6, 3, 99.99, '', '2026-01-09'), (7, 4, NULL, '', NULL), (8, 4, 50.00, '', '2026-02-01'),"
    " (9, 4, 25.00, '', '2026-01-31'), (10, 5, NULL, '', NULL);";

std::string Cell(const std::string& Field, int Width, const std::string& Handler = "", bool Right = false) {
    return DataCell("Q", Field, Width, Handler, Right);
}
std::string Line(const std::string& Name, const std::vector<std::string>& Cells) { return DataLine(Name, Cells); }
std::string Band(const std::string& Name, const std::string& Class, const std::string& Props,
                 const std::vector<std::string>& Lines) {
    return FormBand(Name, Class, Props, Lines);
}

class Totals : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        const fs::path db = dir / "totais.db";
        { std::ofstream touch(db); }
        TSQLiteConnection conn(nullptr);
        conn.SetDatabaseName(db.string());
        conn.SetAllowWrites(true);
        conn.ExecSQL(Sales);
        conn.Close();
    }

    // A report over the rows of Select, grouped by customer, amounts formatted; Bands
    // are the bands besides the query's.
    static std::string Form(const std::string& Select, const std::string& Bands, int PageLines = 0,
                            const std::string& ReportProps = "") {
        return "object Rel: TLinhagrafo\n  DataSet = Q\n  PageLines = " + std::to_string(PageLines) +
               "\n  PageWidth = 40\n" + ReportProps +
               "  object Con: TSQLiteConnection\n    DatabaseName = 'totais.db'\n  end\n"
               "  object Q: TSQLiteQuery\n    Connection = Con\n    SQL.Strings = (\n      '" + Select + "')\n"
               "    object QValor: TCurrencyField\n      FieldName = 'valor'\n      DisplayFormat = '#,##0.00'\n    end\n"
               "  end\n" + Bands + "end\n";
    }
    static std::string Orders(const std::string& Where) {
        return "SELECT c.nome, p.id, p.valor, p.obs FROM pedidos p JOIN clientes c ON c.id = p.cliente WHERE " + Where +
               " ORDER BY c.nome, p.id";
    }
    // The group of customers with a line of their name, over detail band Det.
    static std::string Group(const std::string& FooterLine) {
        return Band("Grupo", "TLNGroupBand",
                    "    DataBand = Det\n    FooterBand = RodGrupo\n    OnEvaluateExpression = NewGroupOn_nome\n",
                    {Line("LGrupo", {Cell("nome", 10)})}) +
               Band("RodGrupo", "TLNTextBand", "    BandType = btGroupFooter\n", {FooterLine});
    }
    static std::string Detail(const std::vector<std::string>& Cells) {
        return Band("Det", "TLNDetailBand", "    DataSet = Q\n", Cells.empty() ? std::vector<std::string>{}
                                                                              : std::vector<std::string>{Line("LDet", Cells)});
    }
    static std::string Summary(const std::vector<std::string>& Cells) {
        return Band("Resumo", "TLNTextBand", "    BandType = btSumary\n", {Line("LResumo", Cells)});
    }

    // Prints Text as a form file; the printed lines without their trailing blanks, a form feed
    // as a line "<FF>" of its own.
    std::vector<std::string> Print(const std::string& Text, const char* Name = "totais.lfm") {
        std::ofstream(dir / Name, std::ios::binary) << Text;
        const TCliRun r = Run({"print", (dir / Name).string(), "--file", Out("totais.prn"), "--driver", "PREVIEW",
                               "--no-spool"});
        EXPECT_EQ(r.Status, 0) << r.Err;
        LastErr = r.Err;
        return PrintedLines(Slurp(Out("totais.prn")));
    }
    std::string LastErr;
};

std::string Join(const std::vector<std::string>& Lines) { return JoinLines(Lines); }

TEST_F(Totals, EachCustomersTotalUnderItsOwnNameAndTheReportsTotal) {
    const auto lines = Print(Form(Orders("c.id <= 3"),
                                  Group(Line("LRod", {Cell("nome", 10, "LastPrinted_nome"),
                                                      Cell("valor", 12, "Sum_valor", true)})) +
                                      Detail({Cell("id", 10), Cell("valor", 12, "", true)}) +
                                      Summary({Cell("nome", 10), Cell("valor", 12, "Sum_valor", true)})));
    // The footer prints when the dataset already stands on the next customer: its name comes from
    // the last record printed, its total from the records printed since it last printed.
    EXPECT_EQ(Join(lines), Join({"Ana",
                                 "1             1.000,00",
                                 "2               324,40",
                                 "Ana           1.324,40",
                                 "Bruno",
                                 "3             2.500,00",
                                 "4                89,90",
                                 "5               236,25",
                                 "Bruno         2.826,15",
                                 "Carla",
                                 "6                99,99",
                                 "Carla            99,99",
                                 "Carla         4.250,54"}))
        << "continuous paper (PageLines 0): no form feed";
}

TEST_F(Totals, AGroupAcrossAPageBreakKeepsItsTotalAndEachPageTotalsItsOwnRecords) {
    const std::string pageFooter =
        Band("Rodape", "TLNTextBand", "    BandType = btPageFooter\n",
             {Line("LRodape", {Cell("nome", 10), Cell("valor", 12, "Sum_valor", true)})});
    // Six body lines a page: Bruno's three orders start on page 2 and end on page 3.
    const auto lines = Print(Form(Orders("c.id <= 3"),
                                  Group(Line("LRod", {Cell("nome", 10, "LastPrinted_nome"),
                                                      Cell("valor", 12, "Sum_valor", true)})) +
                                      Detail({Cell("id", 10), Cell("valor", 12, "", true)}) + pageFooter +
                                      Summary({Cell("nome", 10, "Count_valor", true), Cell("valor", 12, "Sum_valor", true)}),
                                  7));
    ASSERT_FALSE(lines.empty());
    // Pages, split at their form feeds; each page's footer is its last line.
    std::vector<std::vector<std::string>> pages(1);
    for (const auto& l : lines) {
        if (l.size() >= 4 && l.compare(l.size() - 4, 4, "<FF>") == 0) {
            if (l.size() > 4) pages.back().push_back(l.substr(0, l.size() - 5));
            pages.emplace_back();
        } else {
            pages.back().push_back(l);
        }
    }
    pages.pop_back();
    ASSERT_GE(pages.size(), 2u) << Join(lines);
    auto amount = [](const std::string& l) {
        std::string digits;
        for (char c : l.substr(10))
            if (c >= '0' && c <= '9') digits += c;
        return digits.empty() ? 0L : std::stol(digits);  // in cents
    };
    // Order lines start with their number; no other line does.
    long all = 0;
    size_t pageOfOrder3 = 0, pageOfOrder5 = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        long orders = 0;
        for (const auto& l : pages[p])
            if (!l.empty() && l[0] >= '0' && l[0] <= '9') {
                orders += amount(l);
                if (l[0] == '3') pageOfOrder3 = p;
                if (l[0] == '5') pageOfOrder5 = p;
            }
        all += orders;
        // A page's total is the sum of the orders printed on it.
        EXPECT_EQ(amount(pages[p].back()), orders) << "page " << p + 1 << "\n" << Join(pages[p]);
    }
    EXPECT_EQ(all, 425054);
    EXPECT_NE(pageOfOrder3, pageOfOrder5) << "Bruno's orders span two pages\n" << Join(lines);
    const std::string text = Join(lines);
    EXPECT_NE(text.find("Bruno         2.826,15\n"), std::string::npos) << text;
    EXPECT_NE(text.find("         6    4.250,54\n"), std::string::npos) << "6 orders, the report's total\n" << text;
}

TEST_F(Totals, CountAverageMinimumAndMaximumLeaveNullsOut) {
    const auto lines = Print(Form(Orders("c.id >= 3"),
                                  Group(Line("LRod", {Cell("nome", 6, "Count_valor", true),
                                                      Cell("valor", 10, "Avg_valor", true),
                                                      Cell("valor", 10, "Min_valor", true),
                                                      Cell("valor", 10, "Max_valor", true)})) +
                                      Detail({})));
    // Dora: 50 and 25 count, NULL does not; Eva has only a NULL: no average, no least or greatest.
    EXPECT_EQ(Join(lines), Join({"Carla", "     1     99,99     99,99     99,99", "Dora",
                                 "     2     37,50     25,00     50,00", "Eva", "     0", "<FF>"}));
}

TEST_F(Totals, DatesPrintInTheirDisplayFormatAndTheirLeastAndGreatestAreDates) {
    const std::string select = "SELECT c.nome, p.id, p.valor, p.emissao FROM pedidos p JOIN clientes c ON c.id = p.cliente"
                               " WHERE c.id IN (1, 4) ORDER BY c.nome, p.id";
    std::string form = Form(select, Group(Line("LRod", {Cell("emissao", 11, "Min_emissao", true),
                                                        Cell("emissao", 11, "Max_emissao", true)})) +
                                        Detail({Cell("id", 3), Cell("emissao", 11, "", true)}));
    // The query's persistent field is the amount's; the dates get one of their own.
    form.replace(form.find("    object QValor"), 0,
                 "    object QEmissao: TDateField\n      FieldName = 'emissao'\n      DisplayFormat = 'dd/mm/yy'\n"
                 "    end\n");
    // ISO text in the database; 30/12/25 is the least of Ana's dates though it comes second.
    EXPECT_EQ(Join(Print(form)), Join({"Ana", "1     05/01/26", "2     30/12/25", "   30/12/25   05/01/26", "Dora",
                                       "7", "8     01/02/26", "9     31/01/26", "   31/01/26   01/02/26", "<FF>"}));
}

TEST_F(Totals, AMemoContinuationIsNotCountedAgain) {
    // Order 2's memo takes four lines of 10 columns; the running sum shows on its first line only.
    const auto lines = Print(Form(Orders("c.id = 1"),
                                  Detail({Cell("id", 3), Cell("valor", 12, "RunningSum_valor", true), Cell("obs", 10)}) +
                                      Summary({Cell("id", 3, "Count_id", true), Cell("valor", 12, "Sum_valor", true)})));
    EXPECT_EQ(Join(lines), Join({"1      1.000,00",
                                 "2      1.324,40entregar",
                                 "               pela",
                                 "               manha no",
                                 "               portao",
                                 "               azul",
                                 "  2    1.324,40"}));
}

TEST_F(Totals, AmountsAddUpExactlyWhereABinarySumRoundsWrong) {
    struct Case {
        const char* Why;
        const char* Value;
        int Count;
        const char* Total;
    };
    const Case cases[] = {
        // A running double gives 1000.0000000001588.
        {"0.1 added ten thousand times", "0.1", 10000, "1.000,00"},
        // A running double gives 5.0049999999999155, which rounds to 5,00.
        {"a half cent at the end", "0.005", 1001, "5,01"},
    };
    for (const Case& c : cases) {
        const std::string select = std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                                   std::to_string(c.Count) + ") SELECT i AS id, " + c.Value + " AS valor FROM n";
        const auto lines = Print(Form(select, Detail({}) + Summary({Cell("valor", 12, "Sum_valor", true)})));
        EXPECT_EQ(Join(lines), Join({std::string(12 - std::string(c.Total).size(), ' ') + c.Total})) << c.Why;
    }
}

TEST_F(Totals, AFieldTheDatasetLacksOrANonNumberIsAnErrorOfTheFormAndNothingIsPrinted) {
    struct Case {
        const char* Handler;
        const char* Message;
    };
    const Case cases[] = {
        {"Sum_valr", "handler Sum_valr: dataset Q has no field 'valr' (its fields: nome, id, valor, obs)"},
        // The least of a field needs the field, whatever its kind.
        {"Min_valr", "handler Min_valr: dataset Q has no field 'valr'"},
        {"Sum_nome", "handler Sum_nome: field 'nome' of Q holds text that is no number ('Ana')"},
        {"Avg_nome", "handler Avg_nome: field 'nome' of Q holds text that is no number ('Ana')"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "erro.lfm", std::ios::binary)
            << Form(Orders("c.id = 1"), Detail({}) + Summary({Cell("valor", 12, c.Handler, true)}));
        const TCliRun check = Run({"check", (dir / "erro.lfm").string()});
        EXPECT_EQ(check.Status, 1) << c.Handler;
        EXPECT_NE(check.Out.find(std::string("error: Rel.Resumo.LResumo cell 1: ") + c.Message), std::string::npos)
            << check.Out;
        // print refuses before it opens its output: no file, not even an empty one.
        fs::remove(Out("erro.prn"));
        const TCliRun r = Run({"print", (dir / "erro.lfm").string(), "--file", Out("erro.prn"), "--driver", "PREVIEW",
                               "--no-spool"});
        EXPECT_EQ(r.Status, 1) << c.Handler;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("1 error above, so nothing was sent"), std::string::npos) << r.Err;
        EXPECT_FALSE(fs::exists(Out("erro.prn"))) << c.Handler;
    }
    // A text column of numbers adds up: check has nothing against it.
    std::string text = Form("SELECT CAST(valor AS TEXT) AS v FROM pedidos WHERE id <= 2",
                            Detail({}) + Summary({Cell("v", 12, "Sum_v", true)}));
    // Without the form's amount field: the column's own kind, text.
    const std::string amountField = "    object QValor: TCurrencyField\n      FieldName = 'valor'\n"
                                    "      DisplayFormat = '#,##0.00'\n    end\n";
    ASSERT_NE(text.find(amountField), std::string::npos);
    text.erase(text.find(amountField), amountField.size());
    std::ofstream(dir / "texto.lfm", std::ios::binary) << text;
    const TCliRun ok = Run({"check", (dir / "texto.lfm").string()});
    EXPECT_EQ(ok.Status, 0) << ok.Out << ok.Err;
}

TEST_F(Totals, AUtf8FormWithOrWithoutAMarkPrintsLikeAWindows1252One) {
    // "Página" in the summary's label: the same printed bytes from the three encodings.
    auto form = [&](const std::string& Label) {
        return Form(Orders("c.id = 3"),
                    Detail({}) + Band("Resumo", "TLNTextBand", "    BandType = btSumary\n",
                                      {"    object LResumo: TLNTextLine\n      TextCells = <\n        item\n"
                                       "          DataType = ctLabel\n          Text = '" +
                                       Label + "'\n          Width = 8\n        end>\n    end\n"}),
                    0, "  CharPage = csNormalChar\n");
    };
    std::vector<std::string> printed;
    for (const std::string& text : {form("P\xE1gina"), form("P\xC3\xA1gina"), "\xEF\xBB\xBF" + form("P\xC3\xA1gina")}) {
        Print(text);
        printed.push_back(Slurp(Out("totais.prn")));
    }
    // csNormalChar: the bytes as the engine holds them, Windows-1252.
    EXPECT_EQ(printed[0], "P\xE1gina  \r\n");
    EXPECT_EQ(printed[1], printed[0]);
    EXPECT_EQ(printed[2], printed[0]);
}

}  // namespace
}  // namespace linhagrafo::testing
