// A form from someone else, opened with check or printed: its queries only read, whatever they say.
#include <sqlite3.h>

#include "cli_fixture.h"

namespace linhagrafo::testing {
namespace {

// Each test writes a form into the example folder, runs the command-line tool on it, then looks at
// what is on disk. For queries, WriteForm puts one statement into a report form and Customers
// counts rows over its own connection, so the count does not depend on the tool under test. Direct
// printing is judged by the bytes of a file written beforehand.
class FormTrust : public CliFixture {
protected:
    // A report whose query is SQL, over the sample database.
    void WriteForm(const std::string& SQL) {
        // SQL lands inside a quoted form string, so the caller doubles its single quotes: ''x'' in
        // the form stands for 'x' in the statement. The form itself asks for AllowWrites, so a
        // refusal has to hold despite that setting. The temporary stream closes at the end of the
        // statement, before the tool reads the file.
        std::ofstream(ex / "f.lfm", std::ios::binary) << "object R: TLinhagrafo\n"
                                                          "  DataSet = Q\n"
                                                          "  object Conexao: TSQLiteConnection\n"
                                                          "    DatabaseName = 'data/vendas.db'\n"
                                                          "    AllowWrites = True\n"
                                                          "  end\n"
                                                          "  object Q: TSQLiteQuery\n"
                                                          "    Connection = Conexao\n"
                                                          "    SQL.Strings = ('"
                                                       << SQL
                                                       << "')\n"
                                                          "  end\n"
                                                          "  object D: TLNDetailBand\n"
                                                          "    DataSet = Q\n"
                                                          "  end\n"
                                                          "end\n";
    }
    // The customers of the sample database, counted straight through SQLite.
    int Customers() const {
        sqlite3* db = nullptr;
        // Stays -1 if the open or the query fails, which the caller's ASSERT_GT on the first count
        // turns into a failure.
        int n = -1;
        if (sqlite3_open_v2((ex / "data" / "vendas.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            sqlite3_exec(
                db, "SELECT count(*) FROM clientes",
                [](void* N, int, char** V, char**) {
                    *static_cast<int*>(N) = std::atoi(V[0]);
                    // A nonzero return would make sqlite3_exec abort.
                    return 0;
                },
                &n, nullptr);
        sqlite3_close(db);
        return n;
    }
};

TEST_F(FormTrust, HostileQueriesUnderCheckAndPrintChangeNothing) {
    const int before = Customers();
    ASSERT_GT(before, 0);
    const std::string copy = (dir / "copy.db").string();
    // The DELETE returns rows through RETURNING, as a SELECT does, yet changes the table; the
    // other two name a database file outside the sample one.
    const std::string statements[] = {
        "VACUUM INTO ''" + copy + "''",
        "DELETE FROM clientes RETURNING nome",
        "ATTACH ''" + copy + "'' AS c",
    };
    for (const std::string& sql : statements) {
        WriteForm(sql);
        const TCliRun check = Run({"check", (ex / "f.lfm").string(), "--driver", "PADRAO"});
        EXPECT_NE(check.Status, 0) << sql << ": " << check.Out << check.Err;
        const TCliRun print = Run({"print", (ex / "f.lfm").string(), "--driver", "PADRAO", "--file", Out("out.prn")});
        EXPECT_NE(print.Status, 0) << sql << ": " << print.Err;
        // Ties the failure to the query, since a nonzero status alone could also come from a form
        // that does not load.
        EXPECT_NE((print.Out + print.Err).find("SQL error"), std::string::npos) << sql << ": " << print.Err;
        EXPECT_FALSE(fs::exists(copy)) << sql;
        EXPECT_EQ(Customers(), before) << sql;
    }
}

// A direct print's form that names a file of its own (PrintToFile, FileName) does not write it:
// output goes only where the command line says.
TEST_F(FormTrust, ADirectPrintFormWritesNoFileOfItsOwn) {
    const std::string victim = Out("victim.txt");
    std::ofstream(victim) << "kept";
    std::ofstream(ex / "d.lfm", std::ios::binary) << "object Impressao: TLNDirectPrint\n"
                                                      "  PrintToFile = True\n"
                                                      "  FileName = '"
                                                   << victim << "'\n"
                                                                "end\n";
    std::ofstream(Out("in.txt")) << "linha\n";
    const TCliRun r = Run({"direct", (ex / "d.lfm").string(), "--driver", "PADRAO"}, Out("in.txt"));
    EXPECT_EQ(Slurp(victim), "kept") << r.Err;
    // The same form with --file must succeed and carry the input line, which shows that the form
    // does print.
    const TCliRun named = Run({"direct", (ex / "d.lfm").string(), "--driver", "PADRAO", "--file", Out("named.prn")}, Out("in.txt"));
    EXPECT_EQ(named.Status, 0) << named.Err;
    EXPECT_NE(Slurp(Out("named.prn")).find("linha"), std::string::npos);
    EXPECT_EQ(Slurp(victim), "kept");
}

}  // namespace
}  // namespace linhagrafo::testing
