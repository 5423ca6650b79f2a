/*
 * Builds, as plain strings, the two inputs of one report run: a SQL script that creates and fills
 * clientes and pedidos, and the text of a form whose queries Q and P read them. ReportForm
 * assembles the form, with Cell writing each column of its lines. Nothing is shared or kept
 * between calls, but the table and column names appear in both texts and must change together. The
 * script has to run before the form's queries can open.
 */
#pragma once
// The master/detail report that prints the same bytes over every database: its tables (accents,
// nulls, negatives, the calendar's ends, booleans, a memo of 10 000 characters, decimals of 18
// digits) and its form, with the detail's parameter bound from the master.
#include <string>

namespace linhagrafo::testing {

// The tables in the SQL every database reads; BoolB is each one's one-bit boolean, Stamp its type
// of a date and time, Memo its type of long text.
inline std::string ShopSQL(const std::string& BoolB, const std::string& Stamp = "DATETIME",
                           const std::string& Memo = "TEXT") {
    // Each piece carries the byte offset at which it starts (0, 20, 41, ...), so lost or repeated
    // text shows in the output.
    std::string memo;
    while (memo.size() < 10000) memo += "Observa\xC3\xA7\xC3\xA3o n\xC2\xBA " + std::to_string(memo.size()) + "; ";
    // The size counts bytes, and the accented letters take two each. The last piece starts at byte
    // 9999, so only its "O" stays; another wording or size could cut a letter in half.
    memo.resize(10000);
    // Customer 1 has two orders, customer 2 none and customer 3 one, so the detail is also tried
    // empty. Customer 2's obs is NULL while customer 3's is an empty string. The memo holds
    // semicolons inside its quotes, so the script cannot be split at every semicolon.
    return "CREATE TABLE clientes (id INTEGER, nome VARCHAR(60), ativo BOOLEAN, vip " + BoolB +
           ", saldo NUMERIC(18,2), grande NUMERIC(18,0), nascimento DATE, visto " + Stamp + ", obs " + Memo + ");\n"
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

// Returns one item without a newline after it: the caller adds the newline between items and the
// ">" after the last. Field goes between quotes unescaped, so it must hold no apostrophe.
inline std::string Cell(const char* DataSet, const char* Field, int Width, bool MultLine = false) {
    return std::string("        item\n          DataSet = ") + DataSet + "\n          DataType = ctData\n          FieldName = '" +
           Field + "'\n" + (MultLine ? "          MultLine = True\n" : "") + "          Width = " + std::to_string(Width) +
           "\n        end";
}

// The report, over the connection Conn and the query class Query.
inline std::string ReportForm(const std::string& Conn, const std::string& Query) {
    // Conn is pasted in whole, so it must be a complete child object named Conn that ends in a
    // newline; Query is only a class name. P takes :id from Q's current record through DsQ, not
    // from its own id column. Linha1's widths add up to the page's 80 (4+24+4+6+12+30). In grande,
    // 18 digits with five separators take 23 places, which fit the cell of 30 but not the one of
    // 20.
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

}  // namespace linhagrafo::testing
