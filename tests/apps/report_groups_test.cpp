// Groups as report authors write them, run by the tool over SQLite: a group on a sub-detail band
// closes with each master record's items, groups nest to any depth on one query, and a page that
// breaks inside a memo keeps its own total. Every expected total is added up here from the rows
// the test puts in the database, never taken from what was printed.
#include <algorithm>
#include <map>

#include "cli_fixture.h"
#include "form_builder.h"

namespace linhagrafo::testing {
namespace {

struct TItem {
    int Order;
    const char* City;
    long Cents;
};

// Order 1 ends with Santos and order 2 begins with it; order 3 has no items; order 4 begins with
// the city order 2 ends with. 103,17 and 2.512,34 are the amounts that were once added together.
const TItem Items[] = {
    {1, "Campinas", 1000}, {1, "Campinas", 2550}, {1, "Santos", 10317},
    {2, "Santos", 251234}, {2, "Sorocaba", 500},
    {4, "Sorocaba", 750},  {4, "Atibaia", 12345},
};
const int Orders[] = {1, 2, 3, 4};

std::string Money(long Cents) { return BrazilianAmount(Cents); }

// A number right-aligned in Width columns, as a right-aligned cell prints it.
std::string Right(const std::string& Text, size_t Width) {
    return Text.size() >= Width ? Text : std::string(Width - Text.size(), ' ') + Text;
}
std::string Left(const std::string& Text, size_t Width) {
    return Text.size() >= Width ? Text : Text + std::string(Width - Text.size(), ' ');
}
std::string TrimRight(std::string S) {
    while (!S.empty() && S.back() == ' ') S.pop_back();
    return S;
}

class Groups : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        const fs::path db = dir / "grupos.db";
        { std::ofstream touch(db); }
        std::string sql =
            "CREATE TABLE pedidos (id INTEGER PRIMARY KEY);"
            "CREATE TABLE itens (seq INTEGER PRIMARY KEY, pedido INTEGER, cidade TEXT, valor NUMERIC(12,2));"
            "CREATE TABLE vendas (id INTEGER PRIMARY KEY, regiao TEXT, vendedor TEXT, valor NUMERIC(12,2),"
            " obs TEXT);";
        for (int o : Orders) sql += "INSERT INTO pedidos VALUES (" + std::to_string(o) + ");";
        for (const TItem& i : Items)
            sql += "INSERT INTO itens (pedido, cidade, valor) VALUES (" + std::to_string(i.Order) + ", '" + i.City +
                   "', " + std::to_string(i.Cents / 100) + "." + (i.Cents % 100 < 10 ? "0" : "") +
                   std::to_string(i.Cents % 100) + ");";
        TSQLiteConnection conn(nullptr);
        conn.SetDatabaseName(db.string());
        conn.SetAllowWrites(true);  // the test makes its own tables
        conn.ExecSQL(sql);
        conn.Close();
    }

    // Runs Text as a form file through print; the printed lines.
    std::vector<std::string> Print(const std::string& Text) {
        std::ofstream(dir / "grupos.lfm", std::ios::binary) << Text;
        const TCliRun r = Run({"print", (dir / "grupos.lfm").string(), "--file", Out("grupos.prn"), "--driver",
                               "PREVIEW", "--no-spool"});
        EXPECT_EQ(r.Status, 0) << r.Err;
        LastErr = r.Err;
        return PrintedLines(Slurp(Out("grupos.prn")));
    }
    TCliRun Check(const std::string& Text) {
        std::ofstream(dir / "grupos.lfm", std::ios::binary) << Text;
        return Run({"check", (dir / "grupos.lfm").string()});
    }
    std::string LastErr;

    static std::string Report(const std::string& DataSet, int PageLines, const std::string& Datasets,
                              const std::string& Bands) {
        return "object Rel: TLinhagrafo\n  DataSet = " + DataSet + "\n  PageLines = " + std::to_string(PageLines) +
               "\n  PageWidth = 40\n  object Con: TSQLiteConnection\n    DatabaseName = 'grupos.db'\n  end\n" +
               Datasets + Bands + "end\n";
    }
    static std::string Query(const std::string& Name, const std::string& Select, const std::string& Extra = "") {
        return "  object " + Name + ": TSQLiteQuery\n    Connection = Con\n" + Extra + "    SQL.Strings = (\n      '" +
               Select + "')\n    object " + Name + "Valor: TCurrencyField\n      FieldName = 'valor'\n"
               "      DisplayFormat = '#,##0.00'\n    end\n  end\n";
    }
};

// ---------------------------------------------------------------- a group on a sub-detail band

TEST_F(Groups, AGroupOnASubDetailClosesAtTheEndOfEachMastersItemsAndAtTheReportsEnd) {
    const std::string datasets =
        "  object QP: TSQLiteQuery\n    Connection = Con\n    SQL.Strings = (\n      'SELECT id FROM pedidos ORDER BY id')\n"
        "  end\n  object DsP: TDataSource\n    DataSet = QP\n  end\n" +
        Query("QI", "SELECT cidade, valor FROM itens WHERE pedido = :id ORDER BY seq", "    DataSource = DsP\n");
    const std::string bands =
        FormBand("Det", "TLNDetailBand", "    DataSet = QP\n",
                 {DataLine("LDet", {TypedCell("ctLabel", "Pedido ", 7), DataCell("QP", "id", 3)})}) +
        FormBand("Sub", "TLNSubDetailBand", "    DataSet = QI\n    MasterBand = Det\n",
                 {DataLine("LSub", {TypedCell("ctLabel", "  ", 2), DataCell("QI", "cidade", 10),
                                    DataCell("QI", "valor", 10, "", true)})}) +
        FormBand("Grupo", "TLNGroupBand",
                 "    DataBand = Sub\n    FooterBand = RodGrupo\n    OnEvaluateExpression = NewGroupOn_cidade\n",
                 {DataLine("LGrupo", {TypedCell("ctLabel", " [", 2), DataCell("QI", "cidade", 10)})}) +
        FormBand("RodGrupo", "TLNTextBand", "    BandType = btGroupFooter\n",
                 {DataLine("LRod", {TypedCell("ctLabel", " =", 2), DataCell("QI", "cidade", 10, "LastPrinted_cidade"),
                                    DataCell("QI", "valor", 10, "Sum_valor", true)})});
    const auto lines = Print(Report("QP", 0, datasets, bands));

    // What the report must be, from the rows: per order its items, a group per run of one city,
    // each closed by its total before the next order.
    std::vector<std::string> expected;
    for (int o : Orders) {
        expected.push_back("Pedido " + std::to_string(o));
        const char* city = nullptr;
        long total = 0;
        auto close = [&] {
            if (city) expected.push_back(TrimRight(" =" + Left(city, 10) + Right(Money(total), 10)));
        };
        for (const TItem& i : Items) {
            if (i.Order != o) continue;
            if (!city || std::string(city) != i.City) {
                close();
                city = i.City;
                total = 0;
                expected.push_back(" [" + std::string(i.City));
            }
            total += i.Cents;
            expected.push_back(TrimRight("  " + Left(i.City, 10) + Right(Money(i.Cents), 10)));
        }
        close();
    }
    expected.push_back("<FF>");  // the last page ends with its form feed
    EXPECT_EQ(JoinLines(lines), JoinLines(expected));
    const std::string text = JoinLines(lines);
    // The fault: Santos's two totals added up under one header.
    EXPECT_EQ(text.find(Money(10317 + 251234)), std::string::npos) << text;
    EXPECT_NE(text.find(" =Atibaia       123,45\n"), std::string::npos) << "the report's last group has its footer";
}

// ---------------------------------------------------------------- nested groups

struct TSale {
    const char* Region;
    const char* Seller;
    long Cents;
};
// Ana sells in both regions, one after the other: the change of region must end her group.
const TSale Sales[] = {
    {"Norte", "Ana", 1050},   {"Norte", "Ana", 2000}, {"Norte", "Bia", 333},
    {"Sul", "Ana", 70000},    {"Sul", "Caio", 12},    {"Sul", "Caio", 88},
    {"Sul", "Caio", 100000},  {"Oeste", "Dan", 5},
};

class NestedGroups : public Groups {
protected:
    void SetUp() override {
        Groups::SetUp();
        std::string sql;
        int id = 0;
        for (const TSale& s : Sales)
            sql += "INSERT INTO vendas (id, regiao, vendedor, valor) VALUES (" + std::to_string(++id) + ", '" +
                   s.Region + "', '" + s.Seller + "', " + std::to_string(s.Cents / 100) + "." +
                   (s.Cents % 100 < 10 ? "0" : "") + std::to_string(s.Cents % 100) + ");";
        TSQLiteConnection conn(nullptr);
        conn.SetDatabaseName((dir / "grupos.db").string());
        conn.SetAllowWrites(true);  // the test makes its own tables
        conn.ExecSQL(sql);
        conn.Close();
    }
    // Region -> seller -> sale on one query, each footer with its own total and the summary with
    // the report's. The order of the bands in the file does not matter.
    static std::string Form(const std::string& GroupsFirst = "") {
        const std::string datasets = Query("Q", "SELECT id, regiao, vendedor, valor FROM vendas ORDER BY id");
        const std::string regiao =
            FormBand("GReg", "TLNGroupBand",
                     "    DataBand = GVend\n    FooterBand = RodReg\n    OnEvaluateExpression = NewGroupOn_regiao\n",
                     {DataLine("LReg", {TypedCell("ctLabel", "R ", 2), DataCell("Q", "regiao", 10)})}) +
            FormBand("RodReg", "TLNTextBand", "    BandType = btGroupFooter\n",
                     {DataLine("LRodReg", {TypedCell("ctLabel", "=R", 2), DataCell("Q", "regiao", 10, "LastPrinted_regiao"),
                                           DataCell("Q", "valor", 12, "Sum_valor", true)})});
        const std::string vendedor =
            FormBand("GVend", "TLNGroupBand",
                     "    DataBand = Det\n    FooterBand = RodVend\n    OnEvaluateExpression = NewGroupOn_vendedor\n",
                     {DataLine("LVend", {TypedCell("ctLabel", " V ", 3), DataCell("Q", "vendedor", 10)})}) +
            FormBand("RodVend", "TLNTextBand", "    BandType = btGroupFooter\n",
                     {DataLine("LRodVend", {TypedCell("ctLabel", " =V", 3),
                                            DataCell("Q", "vendedor", 9, "LastPrinted_vendedor"),
                                            DataCell("Q", "valor", 12, "Sum_valor", true)})});
        const std::string det = FormBand("Det", "TLNDetailBand", "    DataSet = Q\n",
                                         {DataLine("LDet", {TypedCell("ctLabel", "   ", 3), DataCell("Q", "id", 9),
                                                            DataCell("Q", "valor", 12, "", true)})});
        const std::string summary = FormBand("Resumo", "TLNTextBand", "    BandType = btSumary\n",
                                             {DataLine("LRes", {TypedCell("ctLabel", "TOTAL", 12),
                                                                DataCell("Q", "valor", 12, "Sum_valor", true)})});
        return Report("Q", 0, datasets, GroupsFirst == "inner" ? vendedor + regiao + det + summary
                                                               : regiao + vendedor + det + summary);
    }
    // The report the rows make, each total added up here.
    static std::vector<std::string> Expected() {
        std::vector<std::string> e;
        std::string region, seller;
        long regionTotal = 0, sellerTotal = 0, all = 0;
        bool open = false;
        auto closeSeller = [&] { e.push_back(TrimRight(" =V" + Left(seller, 9) + Right(Money(sellerTotal), 12))); };
        auto closeRegion = [&] { e.push_back(TrimRight("=R" + Left(region, 10) + Right(Money(regionTotal), 12))); };
        int id = 0;
        for (const TSale& s : Sales) {
            ++id;
            const bool newRegion = !open || region != s.Region;
            const bool newSeller = newRegion || seller != s.Seller;
            if (open && newSeller) closeSeller();
            if (open && newRegion) closeRegion();
            if (newRegion) {
                region = s.Region;
                regionTotal = 0;
                e.push_back("R " + region);
            }
            if (newSeller) {
                seller = s.Seller;
                sellerTotal = 0;
                e.push_back(" V " + seller);
            }
            open = true;
            regionTotal += s.Cents;
            sellerTotal += s.Cents;
            all += s.Cents;
            e.push_back("   " + Left(std::to_string(id), 9) + Right(Money(s.Cents), 12));
        }
        closeSeller();
        closeRegion();
        e.push_back(TrimRight(Left("TOTAL", 12) + Right(Money(all), 12)));
        return e;
    }
};

TEST_F(NestedGroups, ThreeLevelsBreakOuterFirstAndEachFooterTotalsItsOwnRecords) {
    for (const char* order : {"outer", "inner"}) {
        SCOPED_TRACE(std::string("group bands written ") + order + " first");
        const auto lines = Print(Form(order));
        EXPECT_EQ(JoinLines(lines), JoinLines(Expected()));
    }
    const std::string text = JoinLines(Print(Form()));
    // Ana's sales in the north and in the south are two groups, with two totals.
    EXPECT_NE(text.find(" =V" + Left("Ana", 9) + Right("30,50", 12) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" =V" + Left("Ana", 9) + Right("700,00", 12) + "\n"), std::string::npos) << text;
}

TEST_F(NestedGroups, AGroupHeaderShowsItsWholeGroupsTotalsAsItsFooterDoes) {
    // The region's header and footer both show the region's sum; the seller's header how many
    // sales follow and their sum. Nothing else changes.
    std::string form = Form();
    auto addCells = [&form](const std::string& Line, const std::string& Cells) {
        const size_t at = form.find("object " + Line + ": TLNDataLine");
        ASSERT_NE(at, std::string::npos) << Line;
        const size_t end = form.find(">\n", at);
        form.insert(end, "\n" + Cells);
    };
    addCells("LReg", DataCell("Q", "valor", 12, "GroupSum_valor", true));
    addCells("LVend", DataCell("Q", "id", 4, "GroupCount_id", true) + "\n" +
                          DataCell("Q", "valor", 12, "GroupSum_valor", true));
    addCells("LRodReg", DataCell("Q", "valor", 12, "GroupSum_valor", true));
    const auto lines = Print(form);
    // The expected report: the headers gain their groups' totals, added up here from the rows.
    std::map<std::string, long> regions;
    std::vector<std::pair<int, long>> sellers;  // count and sum, group by group
    std::string region, seller;
    for (const TSale& s : Sales) {
        regions[s.Region] += s.Cents;
        if (sellers.empty() || region != s.Region || seller != s.Seller) sellers.emplace_back(0, 0);
        region = s.Region;
        seller = s.Seller;
        ++sellers.back().first;
        sellers.back().second += s.Cents;
    }
    std::vector<std::string> expected;
    size_t sellerGroup = 0;
    std::string current;
    for (std::string l : Expected()) {
        if (l.rfind("R ", 0) == 0) {
            current = l.substr(2);
            l = Left(l, 12) + Right(Money(regions[current]), 12);
        } else if (l.rfind(" V ", 0) == 0) {
            const auto& [count, sum] = sellers[sellerGroup++];
            l = Left(l, 13) + Right(std::to_string(count), 4) + Right(Money(sum), 12);
        } else if (l.rfind("=R", 0) == 0) {
            l += Right(Money(regions[current]), 12);
        }
        expected.push_back(l);
    }
    EXPECT_EQ(JoinLines(lines), JoinLines(expected));
}

TEST_F(NestedGroups, CheckWarnsOfTwoGroupsOnOneDataBandThatAreNotNested) {
    std::string form = Form();
    // The region group on the detail band too, beside the seller group instead of around it.
    form.replace(form.find("DataBand = GVend"), 16, "DataBand = Det");
    const TCliRun r = Check(form);
    // One of the two took the detail band's one place; which, the order of the file decides.
    const bool regionLost = r.Out.find("warning: Rel.GReg: group bands GReg and GVend both group the records of Det "
                                       "without being nested, so GReg never prints") != std::string::npos;
    const bool sellerLost = r.Out.find("warning: Rel.GVend: group bands GVend and GReg both group the records of Det "
                                       "without being nested, so GVend never prints") != std::string::npos;
    EXPECT_TRUE(regionLost != sellerLost) << r.Out;
    const TCliRun nested = Check(Form());
    EXPECT_EQ(nested.Out.find("nested"), std::string::npos) << nested.Out;
    EXPECT_EQ(nested.Status, 0) << nested.Out;
}

// The example of three nested groups over the sample data: each footer's total is the one the
// database adds up for its city, customer and order.
TEST_F(Groups, TheNestedGroupsExampleTotalsAgreeWithTheDatabase) {
    const TCliRun r = Run({"print", Form("grupos.lfm"), "--file", Out("grupos.prn"), "--driver", "PREVIEW",
                           "--no-spool"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto sums = [&](const std::string& By) {
        TSQLiteConnection conn(nullptr);
        conn.SetDatabaseName((ex / "data" / "vendas.db").string());
        TSQLiteQuery q(nullptr);
        q.SetConnection(&conn);
        q.SQL().SetText("SELECT CAST(round(sum(i.quantidade * i.preco) * 100) AS INTEGER) AS cents"
                        "  FROM itens_pedido i JOIN pedidos p ON p.id = i.pedido_id"
                        "  JOIN clientes c ON c.id = p.cliente_id" +
                        (By.empty() ? std::string() : " GROUP BY " + By + " ORDER BY " + By));
        q.Open();
        std::vector<long> found;
        for (q.First(); !q.Eof(); q.Next()) found.push_back(static_cast<long>(q.FieldByName("cents")->AsInteger()));
        return found;
    };
    // The footers as printed, by level, in the order they come.
    std::vector<long> cities, cityHeaders, customers, orders, all;
    std::vector<std::string> pageHeads;
    auto cents = [](const std::string& Line) {
        const std::string amount = Line.substr(Line.find_last_of(' ') + 1);
        std::string digits;
        for (char c : amount)
            if (c >= '0' && c <= '9') digits += c;
        return std::stol(digits);
    };
    for (const std::string& l : PrintedLines(Slurp(Out("grupos.prn")))) {
        if (l.rfind("Total de ", 0) == 0) cities.push_back(cents(l));
        if (l.rfind("Cidade: ", 0) == 0) cityHeaders.push_back(cents(l));
        // CharPage csASCII: the accented letter prints as its base letter.
        if (l.rfind("VENDAS POR CIDADE", 0) == 0) pageHeads.push_back(l.substr(l.find("Pagina")));
        if (l.rfind("  Total de ", 0) == 0) customers.push_back(cents(l));
        if (l.rfind("    Total do pedido", 0) == 0) orders.push_back(cents(l));
        if (l.rfind("TOTAL GERAL", 0) == 0) all.push_back(cents(l));
    }
    EXPECT_EQ(cities, sums("c.cidade"));
    // Each city's header shows its whole total before its sales, as its footer does after them.
    EXPECT_EQ(cityHeaders, sums("c.cidade"));
    // "Página N de M" on every page, M the pages printed.
    ASSERT_FALSE(pageHeads.empty());
    for (size_t p = 0; p < pageHeads.size(); ++p)
        EXPECT_EQ(pageHeads[p], "Pagina " + std::to_string(p + 1) + " de " + std::to_string(pageHeads.size()));
    EXPECT_EQ(customers, sums("c.cidade, c.nome, c.id"));
    EXPECT_EQ(orders, sums("c.cidade, c.nome, c.id, p.id"));
    EXPECT_EQ(all, sums(""));
    EXPECT_EQ(orders.size(), 6u) << "every order of the sample has items";
}

// ---------------------------------------------------------------- page N of M

TEST_F(Groups, EveryPageSaysItsNumberAndTheReportsPageCount) {
    // 23 items, 5 body lines a page: a count only the whole run knows.
    std::string sql;
    for (int i = 0; i < 16; ++i) sql += "INSERT INTO itens (pedido, cidade, valor) VALUES (9, 'Extra', 1.00);";
    {
        TSQLiteConnection conn(nullptr);
        conn.SetDatabaseName((dir / "grupos.db").string());
        conn.SetAllowWrites(true);  // the test makes its own rows
        conn.ExecSQL(sql);
        conn.Close();
    }
    int items = 0;
    {
        TSQLiteConnection conn(nullptr);
        conn.SetDatabaseName((dir / "grupos.db").string());
        TSQLiteQuery q(nullptr);
        q.SetConnection(&conn);
        q.SQL().SetText("SELECT count(*) AS n FROM itens");
        q.Open();
        items = static_cast<int>(q.FieldByName("n")->AsInteger());
    }
    const int bodyLines = 5;
    const int pages = (items + bodyLines - 1) / bodyLines;
    const std::string bands =
        FormBand("Cab", "TLNTextBand", "    BandType = btPageHeader\n",
                 {DataLine("LCab", {TypedCell("ctLabel", "P'#225'gina {page} de {pages}", 20, "PageCount"),
                                    TypedCell("ctLabel", "de ", 8, "PageCount")})}) +
        FormBand("Det", "TLNDetailBand", "    DataSet = QI\n", {DataLine("LDet", {DataCell("QI", "seq", 4)})});
    const std::string form =
        "object Rel: TLinhagrafo\n  DataSet = QI\n  PageLines = 6\n  PageWidth = 40\n  CharPage = csNormalChar\n"
        "  object Con: TSQLiteConnection\n    DatabaseName = 'grupos.db'\n  end\n" +
        Query("QI", "SELECT seq, valor FROM itens ORDER BY seq") + bands + "end\n";
    const auto lines = Print(form);
    std::vector<std::string> headers;
    for (const auto& l : lines)
        if (l.rfind("P\xE1gina", 0) == 0) headers.push_back(l);
    ASSERT_EQ(headers.size(), static_cast<size_t>(pages)) << JoinLines(lines);
    for (int p = 1; p <= pages; ++p)
        EXPECT_EQ(headers[static_cast<size_t>(p - 1)],
                  TrimRight(Left("P\xE1gina " + std::to_string(p) + " de " + std::to_string(pages), 20) + "de " +
                            std::to_string(pages)));
    // The first run sends nothing: one page's lines per page, no more.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.size() >= 4 && l.compare(l.size() - 4, 4, "<FF>") == 0; }),
              pages)
        << JoinLines(lines);
    // A range prints its pages with the whole report's count.
    std::ofstream(dir / "grupos.lfm", std::ios::binary) << form;
    const TCliRun r = Run({"print", (dir / "grupos.lfm").string(), "--file", Out("faixa.prn"), "--driver", "PREVIEW",
                           "--no-spool", "--pages", "2-3"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string range = Slurp(Out("faixa.prn"));
    EXPECT_EQ(range.rfind("P\xE1gina 2 de " + std::to_string(pages), 0), 0u) << range;
    EXPECT_NE(range.find("P\xE1gina 3 de " + std::to_string(pages)), std::string::npos) << range;
    EXPECT_NE(r.Err.find("printed 2 pages of Rel"), std::string::npos) << r.Err;
    // The preview's page files and the HTML pages count the same, and their first run leaves no
    // page file or HTML file of its own.
    const TCliRun pv = Run({"preview", (dir / "grupos.lfm").string(), "--pages-dir", Out("paginas")});
    ASSERT_EQ(pv.Status, 0) << pv.Err;
    int files = 0;
    for (const auto& e : fs::directory_iterator(Out("paginas"))) {
        ++files;
        EXPECT_NE(Slurp(e.path()).find(" de " + std::to_string(pages)), std::string::npos) << e.path();
    }
    EXPECT_EQ(files, pages);
    const TCliRun h = Run({"html", (dir / "grupos.lfm").string(), "--out", Out("html/rel.htm")});
    ASSERT_EQ(h.Status, 0) << h.Err;
    int htmls = 0;
    for (const auto& e : fs::directory_iterator(Out("html"))) {
        ++htmls;
        EXPECT_NE(Slurp(e.path()).find(" de " + std::to_string(pages)), std::string::npos) << e.path();
    }
    EXPECT_EQ(htmls, pages);
}

// ---------------------------------------------------------------- memo over a page end

TEST_F(Groups, APageBrokenInsideAMemoEndsWithItsOwnTotalAndTheNextStartsWithItsHeader) {
    struct TOrder {
        int Id;
        long Cents;
        const char* Obs;
    };
    // Order 2's note takes four lines of 10 columns: it starts on page 1 and ends on page 2.
    const TOrder orders[] = {{1, 1000, ""}, {2, 2000, "entregar pela manha no portao azul"}, {3, 4000, ""},
                             {4, 8000, ""}};
    std::string sql;
    for (const TOrder& o : orders)
        sql += "INSERT INTO vendas (id, regiao, vendedor, valor, obs) VALUES (" + std::to_string(o.Id) + ", '', '', " +
               std::to_string(o.Cents / 100) + ", '" + o.Obs + "');";
    {
        TSQLiteConnection conn(nullptr);
        conn.SetDatabaseName((dir / "grupos.db").string());
        conn.SetAllowWrites(true);  // the test makes its own tables
        conn.ExecSQL(sql);
        conn.Close();
    }
    const std::string bands =
        FormBand("Cab", "TLNTextBand", "    BandType = btPageHeader\n",
                 {DataLine("LCab", {TypedCell("ctLabel", "CABECALHO", 9)})}) +
        FormBand("Det", "TLNDetailBand", "    DataSet = Q\n",
                 {DataLine("LDet", {DataCell("Q", "id", 3), DataCell("Q", "valor", 10, "", true),
                                    TypedCell("ctLabel", " ", 1), DataCell("Q", "obs", 10)})}) +
        FormBand("Rod", "TLNTextBand", "    BandType = btPageFooter\n",
                 {DataLine("LRod", {TypedCell("ctLabel", "PAGINA", 6), DataCell("Q", "valor", 10, "Sum_valor", true)})});
    // Six lines a page: the header, four body lines, the footer.
    const auto lines = Print(Report("Q", 6, Query("Q", "SELECT id, valor, obs FROM vendas ORDER BY id"), bands));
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
    ASSERT_GE(pages.size(), 2u) << JoinLines(lines);
    std::map<int, long> cents;
    for (const TOrder& o : orders) cents[o.Id] = o.Cents;
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1) + "\n" + JoinLines(pages[p]));
        ASSERT_EQ(pages[p].size(), 6u);
        EXPECT_EQ(pages[p].front(), "CABECALHO");
        // A record counts on the page where it starts: the lines that begin with its number.
        long total = 0;
        for (const auto& l : pages[p])
            if (!l.empty() && l[0] >= '1' && l[0] <= '9') total += cents[l[0] - '0'];
        EXPECT_EQ(pages[p].back(), TrimRight("PAGINA" + Right(Money(total), 10)));
    }
    // The note goes on after page 2's header, where page 1 left it.
    EXPECT_EQ(pages[1][1], std::string(14, ' ') + "portao");
}

}  // namespace
}  // namespace linhagrafo::testing
