// Report parameters: linhagrafo print|check FORM --param NAME=VALUE fills the :NAME parameters of
// the form's queries, typed as a query declares them, and a cell shows a value through Param_NAME.
// Values are bound, never put into the statement's text.
#include "cli_fixture.h"
#include "form_builder.h"

namespace linhagrafo::testing {
namespace {

struct TMove {
    int Id;
    const char* Day;  // ISO, as the table holds dates
    const char* Who;
};
const TMove Moves[] = {
    {1, "2026-01-30", "Ana"}, {2, "2026-01-31", "O'Brien"}, {3, "2026-02-01", "Ana"},
    {4, "2026-02-02", "O'Brien"}, {5, "2026-02-03", "x' OR '1'='1"},
};

class ReportParams : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        const fs::path db = dir / "param.db";
        { std::ofstream touch(db); }
        std::string sql = "CREATE TABLE mov (id INTEGER PRIMARY KEY, dia DATE, quem TEXT);";
        for (const TMove& m : Moves) {
            std::string who = m.Who;
            for (size_t p = who.find('\''); p != std::string::npos; p = who.find('\'', p + 2)) who.insert(p, "'");
            sql += "INSERT INTO mov VALUES (" + std::to_string(m.Id) + ", '" + m.Day + "', '" + who + "');";
        }
        TSQLiteConnection conn(nullptr);
        conn.SetDatabaseName(db.string());
        conn.SetAllowWrites(true);  // the test makes its own tables
        conn.ExecSQL(sql);
        conn.Close();
        std::ofstream(dir / "param.lfm", std::ios::binary) << FormText();
    }
    // Moves from :inicio (a date) of :quem (text, not declared), with the start date in the title.
    static std::string FormText() {
        return "object Rel: TLinhagrafo\n  DataSet = Q\n  PageLines = 0\n  PageWidth = 40\n"
               "  object Con: TSQLiteConnection\n    DatabaseName = 'param.db'\n  end\n"
               "  object Q: TSQLiteQuery\n    Connection = Con\n    SQL.Strings = (\n"
               "      'SELECT id, quem FROM mov WHERE dia >= :inicio AND quem = :quem ORDER BY id')\n"
               "    Params = <\n      item\n        DataType = ftDate\n        Name = 'inicio'\n      end>\n  end\n" +
               FormBand("Titulo", "TLNTextBand", "    BandType = btTitle\n",
                        {DataLine("LTit", {TypedCell("ctLabel", "Desde ", 6), DataCell("Q", "id", 10, "Param_inicio")})}) +
               FormBand("Det", "TLNDetailBand", "    DataSet = Q\n",
                        {DataLine("LDet", {DataCell("Q", "id", 3), DataCell("Q", "quem", 20)})}) +
               "end\n";
    }
    TCliRun Print(const std::vector<std::string>& Values) {
        std::vector<std::string> args{"print", (dir / "param.lfm").string(), "--file", Out("param.prn"), "--driver",
                                      "PREVIEW", "--no-spool"};
        for (const auto& p : Values) args.insert(args.end(), {"--param", p});
        fs::remove(Out("param.prn"));
        return Run(args);
    }
    // The lines the report must print for moves from Day of Who, from the rows above.
    static std::vector<std::string> Expected(const std::string& Title, const char* Day, const std::string& Who) {
        std::vector<std::string> e{"Desde " + Title};
        for (const TMove& m : Moves)
            if (std::string(m.Day) >= Day && Who == m.Who) {
                std::string id = std::to_string(m.Id);
                e.push_back(id + std::string(3 - id.size(), ' ') + m.Who);
            }
        e.push_back("<FF>");
        return e;
    }
};

TEST_F(ReportParams, ValuesAreBoundTypedAsDeclaredAndShownByParam) {
    struct Case {
        const char* Why;
        std::vector<std::string> Given;
        const char* Day;  // what the date means
        const char* Who;
    };
    const Case cases[] = {
        {"a date in ISO 8601", {"inicio=2026-01-31", "quem=Ana"}, "2026-01-31", "Ana"},
        {"the same date as the locale writes it (pt_BR)", {"inicio=31/01/2026", "quem=Ana"}, "2026-01-31", "Ana"},
        {"letter case of the name ignored", {"INICIO=2026-01-31", "Quem=Ana"}, "2026-01-31", "Ana"},
        // A quote is part of the value: the rows of O'Brien, no SQL error.
        {"a quote in the value", {"inicio=2026-01-01", "quem=O'Brien"}, "2026-01-01", "O'Brien"},
        // Text that would widen the statement if pasted into it matches only the row that holds it.
        {"a value that reads as SQL", {"inicio=2026-01-01", "quem=x' OR '1'='1"}, "2026-01-01", "x' OR '1'='1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const TCliRun r = Print(c.Given);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string title = std::string(c.Day).substr(8, 2) + "/" + std::string(c.Day).substr(5, 2) + "/" +
                                  std::string(c.Day).substr(0, 4);
        EXPECT_EQ(JoinLines(PrintedLines(Slurp(Out("param.prn")))), JoinLines(Expected(title, c.Day, c.Who)));
    }
}

TEST_F(ReportParams, AMissingOrBadValueIsAnErrorNamingTheParameterAndNothingIsPrinted) {
    struct Case {
        const char* Why;
        std::vector<std::string> Given;
        const char* Message;
    };
    const Case cases[] = {
        {"no value for quem", {"inicio=2026-01-31"},
         "query Q has no value for parameter :QUEM (give it with --param QUEM=VALUE)"},
        {"a date that is none", {"inicio=31/02/2026", "quem=Ana"},
         "parameter inicio: '31/02/2026' is not a date (2026-01-31, or 31/01/2026 as the locale writes it)"},
        {"a date with a day of one digit", {"inicio=2026-01-1", "quem=Ana"},
         "parameter inicio: '2026-01-1' is not a date"},
        {"a name no query has", {"inicio=2026-01-31", "quem=Ana", "fim=2026-02-01"},
         "no query of Rel has a parameter :fim (its parameters: INICIO, QUEM)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const TCliRun r = Print(c.Given);
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        EXPECT_FALSE(fs::exists(Out("param.prn")));
    }
    const TCliRun bad = Print({"inicio"});
    EXPECT_EQ(bad.Status, 2) << bad.Err;
    EXPECT_NE(bad.Err.find("--param inicio: write NAME=VALUE"), std::string::npos) << bad.Err;
    // check says the same of the missing one, as an error, and nothing else with both given.
    const TCliRun check = Run({"check", (dir / "param.lfm").string(), "--param", "inicio=2026-01-31"});
    EXPECT_EQ(check.Status, 1);
    EXPECT_NE(check.Out.find("error: query Q has no value for parameter :QUEM"), std::string::npos) << check.Out;
    const TCliRun clean =
        Run({"check", (dir / "param.lfm").string(), "--param", "inicio=2026-01-31", "--param", "quem=Ana"});
    EXPECT_EQ(clean.Status, 0) << clean.Out;
    EXPECT_EQ(clean.Out, "");
}

}  // namespace
}  // namespace linhagrafo::testing
