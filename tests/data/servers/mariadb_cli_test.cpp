// One master/detail report over SQLite and over MariaDB through its ODBC driver prints the same
// bytes: accents, nulls, negatives, the calendar's ends, booleans (BOOLEAN, which MariaDB keeps as
// TINYINT(1), and BIT(1)), a memo of 10 000 characters, decimals of 18 digits, and the detail's
// parameter bound from the master.
#include <gtest/gtest.h>

#include "linhagrafo/config.h"
#if defined(LINHAGRAFO_HAVE_ODBC) && defined(LINHAGRAFO_HAVE_SQLITE)

#include "apps/cli_fixture.h"
#include "mariadb_test_server.h"

namespace linhagrafo::testing {
namespace {

// The tables in the SQL both databases read; BOOLB is each one's one-bit boolean.
std::string ShopSQL(const std::string& BoolB) {
    std::string memo;
    while (memo.size() < 10000) memo += "Observa\xC3\xA7\xC3\xA3o n\xC2\xBA " + std::to_string(memo.size()) + "; ";
    memo.resize(10000);
    return "CREATE TABLE clientes (id INTEGER, nome VARCHAR(60), ativo BOOLEAN, vip " + BoolB +
           ", saldo NUMERIC(18,2), grande NUMERIC(18,0), nascimento DATE, visto DATETIME, obs TEXT);\n"
           "INSERT INTO clientes VALUES (1, 'Jo\xC3\xA3o A\xC3\xA7\xC3\xA3o M\xC3\xBCller', TRUE, TRUE, -1234.56, "
           "999999999999999999, '0001-01-01', '2026-01-21 13:45:30', '" + memo + "');\n"
           "INSERT INTO clientes VALUES (2, NULL, FALSE, FALSE, 0, -123456789012345678, '9999-12-31', "
           "'1999-12-31 23:59:59', NULL);\n"
           "INSERT INTO clientes VALUES (3, 'Z\xC3\xA9', NULL, NULL, NULL, NULL, NULL, NULL, '');\n"
           "CREATE TABLE pedidos (id INTEGER, cliente_id INTEGER, valor NUMERIC(12,2), pago " + BoolB + ");\n"
           "INSERT INTO pedidos VALUES (10, 1, 5.25, TRUE);\n"
           "INSERT INTO pedidos VALUES (11, 1, -7.00, FALSE);\n"
           "INSERT INTO pedidos VALUES (12, 3, 1.75, NULL);\n";
}

std::string Cell(const char* DataSet, const char* Field, int Width, bool MultLine = false) {
    return std::string("        item\n          DataSet = ") + DataSet + "\n          DataType = ctData\n          FieldName = '" +
           Field + "'\n" + (MultLine ? "          MultLine = True\n" : "") + "          Width = " + std::to_string(Width) +
           "\n        end";
}

// The report, over the connection Conn and the query class Query.
std::string ReportForm(const std::string& Conn, const std::string& Query) {
    return "object Rel: TLinhagrafo\n"
           "  DataSet = Q\n"
           "  PageLines = 66\n"
           "  PageWidth = 80\n"
           "  ReformatMemo = True\n" +
           Conn +
           "  object Q: " + Query + "\n"
           "    Connection = Conn\n"
           "    SQL.Strings = (\n"
           "      'SELECT id, nome, ativo, vip, saldo, grande, nascimento, visto, obs FROM clientes ORDER BY id')\n"
           "    object QAtivo: TBooleanField\n      FieldName = 'ativo'\n      DisplayFormat = 'Sim;N'#227'o'\n    end\n"
           "    object QSaldo: TBCDField\n      FieldName = 'saldo'\n      DisplayFormat = '#,##0.00;(#,##0.00)'\n    end\n"
           "    object QGrande: TBCDField\n      FieldName = 'grande'\n      DisplayFormat = '#,##0'\n    end\n"
           "    object QNascimento: TDateField\n      FieldName = 'nascimento'\n      DisplayFormat = 'dd/mm/yyyy'\n    end\n"
           "  end\n"
           "  object DsQ: TDataSource\n    DataSet = Q\n  end\n"
           "  object P: " + Query + "\n"
           "    Connection = Conn\n"
           "    DataSource = DsQ\n"
           "    SQL.Strings = (\n"
           "      'SELECT id, valor, pago FROM pedidos WHERE cliente_id = :id ORDER BY id')\n"
           "    object PValor: TBCDField\n      FieldName = 'valor'\n      DisplayFormat = '#,##0.00'\n    end\n"
           "  end\n"
           "  object BandaClientes: TLNDetailBand\n"
           "    DataSet = Q\n"
           "    object Linha1: TLNDataLine\n"
           "      DataCells = <\n" +
           Cell("Q", "id", 4) + "\n" + Cell("Q", "nome", 24) + "\n" + Cell("Q", "ativo", 4) + "\n" + Cell("Q", "vip", 6) + "\n" +
           Cell("Q", "saldo", 12) + "\n" + Cell("Q", "grande", 30) + ">\n"
           "    end\n"
           "    object Linha2: TLNDataLine\n"
           "      DataCells = <\n" +
           Cell("Q", "nascimento", 12) + "\n" + Cell("Q", "visto", 20) + "\n" + Cell("Q", "grande", 20) + ">\n"
           "    end\n"
           "    object Linha3: TLNDataLine\n"
           "      DataCells = <\n" +
           Cell("Q", "obs", 80, true) + ">\n"
           "    end\n"
           "  end\n"
           "  object BandaPedidos: TLNSubDetailBand\n"
           "    DataSet = P\n"
           "    MasterBand = BandaClientes\n"
           "    object LinhaP: TLNDataLine\n"
           "      DataCells = <\n" +
           Cell("P", "id", 6) + "\n" + Cell("P", "valor", 12) + "\n" + Cell("P", "pago", 6) + ">\n"
           "    end\n"
           "  end\n"
           "end\n";
}

class MariaDBCliTest : public CliFixture {
protected:
    void SetUp() override {
        std::string why;
        Server = lgtest::TMariaDBTestServer::Get(why);
        if (!Server) GTEST_SKIP() << "no MariaDB server for the tests: " << why;
        CliFixture::SetUp();
        static bool loaded = false;
        if (!loaded) {
            std::string err;
            ASSERT_TRUE(Server->Sql("", "CREATE DATABASE relatorio CHARACTER SET utf8mb4;", &err)) << err;
            ASSERT_TRUE(Server->Sql("relatorio", ShopSQL("BIT(1)"), &err)) << err;
            loaded = true;
        }
    }
    lgtest::TMariaDBTestServer* Server = nullptr;
};

TEST_F(MariaDBCliTest, TheMasterDetailReportPrintsTheBytesItPrintsOverSQLite) {
    const fs::path db = dir / "loja.db";
    {
        std::ofstream touch(db);
    }
    TSQLiteConnection conn(nullptr);
    conn.SetDatabaseName(db.string());
    conn.SetAllowWrites(true);
    conn.ExecSQL(Utf8ToCp1252(ShopSQL("BOOLEAN")));
    conn.Close();
    std::ofstream(dir / "sqlite.lfm") << ReportForm("  object Conn: TSQLiteConnection\n    DatabaseName = 'loja.db'\n  end\n",
                                                    "TSQLiteQuery");
    std::ofstream(dir / "mariadb.lfm") << ReportForm("  object Conn: TODBCConnection\n    ConnectionString = '" +
                                                         Server->OdbcConnection("relatorio") + ";NO_CACHE=1'\n  end\n",
                                                     "TODBCQuery");
    const TCliRun a = Run({"print", (dir / "sqlite.lfm").string(), "--file", Out("sqlite.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(a.Status, 0) << a.Err;
    const TCliRun b = Run({"print", (dir / "mariadb.lfm").string(), "--file", Out("mariadb.prn"), "--driver", "PADRAO", "--no-spool"});
    ASSERT_EQ(b.Status, 0) << b.Err;
    const std::string sqlite = Slurp(Out("sqlite.prn"));
    EXPECT_EQ(FirstDifference(Slurp(Out("mariadb.prn")), sqlite), "equal");
    // What the report prints, so that two equal faults would not pass: booleans as booleans
    // (never blank, never 1), every digit of the 18, the calendar's ends, the detail's rows.
    for (const char* text : {"Sim ", "True  ", "Nao ", "False ", "999.999.999.999.999.999", "-123.456.789.012.345.678",
                             "(1.234,56)", "01/01/0001", "31/12/9999", "21/01/2026 13:45:30", "-7,00", "1,75"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(sqlite.find(text), std::string::npos);
    }
    EXPECT_NE(sqlite.find("n\xBA 9"), std::string::npos) << "the memo runs to its end";
}

TEST_F(MariaDBCliTest, AnErrorNamesTheServersMessage) {
    std::string form = ReportForm("  object Conn: TODBCConnection\n    ConnectionString = '" + Server->OdbcConnection("relatorio") +
                                      "'\n  end\n",
                                  "TODBCQuery");
    const size_t at = form.find("FROM clientes");
    form.replace(at, 13, "FROM clientez");
    std::ofstream(dir / "erro.lfm") << form;
    const TCliRun r = Run({"check", (dir / "erro.lfm").string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("Table 'relatorio.clientez' doesn't exist"), std::string::npos) << r.Out;
}

}  // namespace
}  // namespace linhagrafo::testing

#endif
