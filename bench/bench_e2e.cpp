// (f): the path users run. `linhagrafo print` of an 80-column report over a SQLite query (a page
// header and footer, a group per customer, a detail line of five fields, accented names) and, in
// the same iteration, `sqlite3 -list` dumping the same query to a file: each a process of its
// own (started through lg_peak_run), timed from start to exit, with its peak resident memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_report.h"
#include "linhagrafo/config.h"
#ifdef LINHAGRAFO_HAVE_PG
#include "pg_test_server.h"
#endif
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/printer/driver_manager.h"

namespace lgbench {
namespace {

using namespace linhagrafo;

const char* const Query =
    "SELECT v.id, v.cliente_id, c.nome, v.emissao, v.descricao, v.quantidade, v.valor "
    "FROM vendas v JOIN clientes c ON c.id = v.cliente_id ORDER BY v.id";

// Rows per customer: one group of this many detail lines each.
constexpr int RowsPerCustomer = 25;

// Customer names and products with the accents of Portuguese text (Windows-1252 here, stored as
// UTF-8 in the database).
const char* const CustomerNames[] = {
    "Jo\xE3o da Concei\xE7\xE3o", "Padaria P\xE3o de A\xE7\xFA\x63\x61r Ltda.", "M\xE1rcia Ara\xFAjo M\xFCller",
    "Ant\xF4nio Magalh\xE3\x65s", "Cora\xE7\xE3o de Jesus Com\xE9rcio S.A.", "In\xEAs Guimar\xE3\x65s"};
const char* const Products[] = {"Caf\xE9 torrado 500 g", "A\xE7\xFA\x63\x61r cristal", "P\xE3o de queijo",
                                "Feij\xE3o carioca 1 kg", "Ma\xE7\xE3 fuji", "Requeij\xE3o cremoso",
                                "Lim\xE3o taiti", "Pa\xE7oca rolha"};

void Check(int Rc, sqlite3* Db, const char* What) {
    if (Rc != SQLITE_OK && Rc != SQLITE_DONE) throw std::runtime_error(std::string(What) + ": " + sqlite3_errmsg(Db));
}

// The database: N sales in customer order, N / RowsPerCustomer customers.
void MakeDatabase(const std::string& Path, int N) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot create " + Path);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close);
    Check(sqlite3_exec(db,
                       "CREATE TABLE clientes (id INTEGER PRIMARY KEY, nome VARCHAR(40) NOT NULL);"
                       "CREATE TABLE vendas (id INTEGER PRIMARY KEY, cliente_id INTEGER NOT NULL,"
                       " emissao DATE NOT NULL, descricao VARCHAR(40) NOT NULL, quantidade INTEGER NOT NULL,"
                       " valor INTEGER NOT NULL);"
                       "BEGIN",
                       nullptr, nullptr, nullptr),
          db, "schema");
    auto insert = [&](const char* Sql, auto&& Bind, int Count) {
        sqlite3_stmt* s = nullptr;
        Check(sqlite3_prepare_v2(db, Sql, -1, &s, nullptr), db, Sql);
        for (int i = 0; i < Count; ++i) {
            Bind(s, i);
            Check(sqlite3_step(s), db, Sql);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    };
    const int customers = (N + RowsPerCustomer - 1) / RowsPerCustomer;
    insert(
        "INSERT INTO clientes VALUES (?1, ?2)",
        [](sqlite3_stmt* S, int I) {
            const std::string name = Cp1252ToUtf8(CustomerNames[I % std::size(CustomerNames)]) + " " + std::to_string(I + 1);
            sqlite3_bind_int(S, 1, I + 1);
            sqlite3_bind_text(S, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        },
        customers);
    insert(
        "INSERT INTO vendas VALUES (?1, ?2, date('2023-01-01', '+' || ?3 || ' days'), ?4, ?5, ?6)",
        [](sqlite3_stmt* S, int I) {
            const std::string product = Cp1252ToUtf8(Products[I % std::size(Products)]);
            sqlite3_bind_int(S, 1, I + 1);
            sqlite3_bind_int(S, 2, I / RowsPerCustomer + 1);
            sqlite3_bind_int(S, 3, I % 3650);
            sqlite3_bind_text(S, 4, product.data(), static_cast<int>(product.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(S, 5, 1 + I % 17);
            sqlite3_bind_int(S, 6, 100 + (I * 37) % 100000);
        },
        N);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

// Cell widths of the report: the detail line (72 columns) and the group line.
constexpr int WId = 8, WDate = 12, WProduct = 30, WQty = 8, WValue = 14, WLabel = 9, WName = 40;

// Connection and query are the backend's: Connection is the connection object's text, Query the
// query's class.
std::string FormText(const std::string& Connection, const char* QueryClass) {
    auto cell = [](const char* Type, const char* What, int Width, bool Right = false) {
        std::string c = "        item\n          DataType = " + std::string(Type) + "\n";
        if (std::string(Type) == "ctData")
            c += "          DataSet = QVendas\n          FieldName = '" + std::string(What) + "'\n";
        else if (*What)
            c += "          Text = '" + std::string(What) + "'\n";
        if (Right) c += "          Alignment = taRightJustify\n";
        return c + "          Width = " + std::to_string(Width) + "\n        end";
    };
    auto line = [](const char* Class, const char* Name, const char* Prop, const std::vector<std::string>& Cells) {
        std::string l = "    object " + std::string(Name) + ": " + Class + "\n      " + Prop + " = <\n";
        for (size_t i = 0; i < Cells.size(); ++i) l += Cells[i] + (i + 1 == Cells.size() ? ">\n" : "\n");
        return l + "    end\n";
    };
    std::string t = "object Relatorio: TLinhagrafo\n  DataSet = QVendas\n  PageLines = 66\n  PageWidth = 80\n";
    t += Connection;
    t += "  object QVendas: " + std::string(QueryClass) + "\n    Connection = Conexao\n    SQL.Strings = (\n      '" +
         std::string(Query) + "')\n  end\n";
    t += "  object Cabecalho: TLNTextBand\n    BandType = btPageHeader\n";
    t += line("TLNTextLine", "LinCabecalho", "TextCells",
              {cell("ctLabel", "RELAT'#211'RIO DE VENDAS POR CLIENTE", 60), cell("ctRptPageNum", "P'#225'gina ", 20, true)});
    t += "  end\n";
    t += "  object Rodape: TLNTextBand\n    BandType = btPageFooter\n";
    t += line("TLNTextLine", "LinRodape", "TextCells",
              {"        item\n          DataType = ctLabel\n          ReplicateChar = '-'\n          Width = 80\n        end"});
    t += "  end\n";
    t += "  object Cliente: TLNGroupBand\n    DataBand = Detalhe\n    OnEvaluateExpression = NewGroupOn_cliente_id\n";
    t += line("TLNDataLine", "LinCliente", "DataCells", {cell("ctLabel", "Cliente: ", WLabel), cell("ctData", "nome", WName)});
    t += "  end\n";
    t += "  object Detalhe: TLNDetailBand\n    DataSet = QVendas\n";
    t += line("TLNDataLine", "LinVenda", "DataCells",
              {cell("ctData", "id", WId, true), cell("ctData", "emissao", WDate), cell("ctData", "descricao", WProduct),
               cell("ctData", "quantidade", WQty, true), cell("ctData", "valor", WValue, true)});
    t += "  end\nend\n";
    return t;
}

std::string ReadAll(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the report holds, in order and byte for byte, a group line for every customer and a
// detail line for every row of the dump (fields split at '|'), each cell between the printer's
// commands; Why gets the first line missing.
bool ReportHoldsEveryRow(const std::string& Report, const std::string& Dump, const std::string& Start,
                         const std::string& End, std::string& Why) {
    TLineOut line;
    auto cell = [&](const std::string& S, int W, int Kind) {
        line.Raw(Start);
        line.Fit(S.data(), S.size(), W, Kind);
        line.Raw(End);
    };
    std::vector<std::string> expected;
    std::string lastCustomer;
    std::istringstream rows(Dump);
    for (std::string row; std::getline(rows, row);) {
        std::vector<std::string> f;
        for (size_t p = 0;;) {
            const size_t bar = row.find('|', p);
            f.push_back(Utf8ToCp1252Lossy(row.substr(p, bar == std::string::npos ? std::string::npos : bar - p)));
            if (bar == std::string::npos) break;
            p = bar + 1;
        }
        if (f.size() != 7) {
            Why = "dump row of " + std::to_string(f.size()) + " fields: " + row;
            return false;
        }
        if (f[1] != lastCustomer) {
            line.Reset();
            cell("Cliente: ", WLabel, 0);
            cell(f[2], WName, 0);
            expected.emplace_back(line.Data(), line.Size());
            lastCustomer = f[1];
        }
        // The date as the Brazilian settings print it: dd/mm/yyyy from the stored yyyy-mm-dd.
        const std::string date = f[3].substr(8, 2) + "/" + f[3].substr(5, 2) + "/" + f[3].substr(0, 4);
        line.Reset();
        cell(f[0], WId, 2);
        cell(date, WDate, 0);
        cell(f[4], WProduct, 0);
        cell(f[5], WQty, 2);
        cell(f[6], WValue, 2);
        expected.emplace_back(line.Data(), line.Size());
    }
    size_t next = 0;
    for (size_t p = 0; p < Report.size() && next < expected.size();) {
        size_t e = Report.find("\r\n", p);
        if (e == std::string::npos) e = Report.size();
        if (Report.compare(p, e - p, expected[next]) == 0) ++next;
        p = e + 2;
    }
    if (next == expected.size()) return true;
    Why = "line " + std::to_string(next + 1) + " of " + std::to_string(expected.size()) + " not found";
    return false;
}

// Each iteration runs the tool's print of Form and then the limit program (whose standard output is
// the dump of the same query's rows, fields split at '|'), each timed as a process of its own;
// then checks the report against the dump and sets the counters, the limit's under LimitName.
void RunAgainstLimit(benchmark::State& State, const std::string& Dir, const std::string& Form,
                     const std::vector<std::string>& Limit, const std::string& LimitName) {
    const int n = static_cast<int>(State.range(0));
    const std::string report = Dir + "/report.prn", dump = Dir + "/dump.txt", err = Dir + "/stderr.txt";
    const std::string result = Dir + "/run.txt";
    ::setenv("LINHAGRAFO_CONFIG_DIR", (Dir + "/config").c_str(), 1);
    ::setenv("LINHAGRAFO_SYSDIR", (Dir + "/sys").c_str(), 1);
    ::setenv("LINHAGRAFO_LOCALE", "pt_BR", 1);
    ::setenv("LINHAGRAFO_FIXED_DATE", "2026-01-31T10:20:30", 1);
    const std::vector<std::string> print = {LG_LINHAGRAFO_EXE, "print", Form, "--file", report, "--no-spool", "--quiet"};
    double engine = 0, limit = 0;
    long enginePeak = 0, limitPeak = 0;
    try {
        for (auto _ : State) {
            ::unlink(report.c_str());
            ::unlink(dump.c_str());
            const TChildRun e = RunMeasured(print, "/dev/null", err, result);
            const TChildRun l = RunMeasured(Limit, dump, err, result);
            engine += e.Seconds;
            limit += l.Seconds;
            enginePeak = std::max(enginePeak, e.PeakKb);
            limitPeak = std::max(limitPeak, l.PeakKb);
            State.SetIterationTime(e.Seconds);
        }
    } catch (const std::exception& e) {
        MarkFailed();
        State.SkipWithError(e.what());
        return;
    }
    TPrinterControl printer;
    std::string why;
    std::string rows = ReadAll(dump);
    // LINHAGRAFO_BENCH_TAMPER=1: one byte more in the first row's value, which the check must see.
    if (TamperRequested()) rows.insert(rows.find('\n'), "!");
    if (!ReportHoldsEveryRow(ReadAll(report), rows, printer.Font()->GetStartCmd(printer.Page()),
                             printer.Font()->GetEndCmd(printer.Page()), why)) {
        MarkFailed();
        State.SkipWithError(("the report does not hold the dump's rows: " + why).c_str());
        return;
    }
    const double it = static_cast<double>(State.iterations());
    State.counters["ratio"] = engine / limit;
    State.counters[LimitName + "_ms"] = limit * 1000 / it;
    State.counters["peak_kb"] = static_cast<double>(enginePeak);
    State.counters[LimitName + "_peak_kb"] = static_cast<double>(limitPeak);
    State.counters["rows_per_s"] = static_cast<double>(n) * it / engine;
}

void BM_EndToEndSQLite(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    TBenchFolder folder;
    const std::string dir = folder.Path();
    const std::string db = dir + "/vendas.db", form = dir + "/vendas.lfm";
    try {
        MakeDatabase(db, n);
        std::ofstream(form, std::ios::binary)
            << FormText("  object Conexao: TSQLiteConnection\n    DatabaseName = '" + db + "'\n  end\n", "TSQLiteQuery");
    } catch (const std::exception& e) {
        MarkFailed();
        State.SkipWithError(e.what());
        return;
    }
    RunAgainstLimit(State, dir, form, {"sqlite3", "-list", db, Query}, "sqlite3");
}
BENCHMARK(BM_EndToEndSQLite)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef LINHAGRAFO_HAVE_PG
// The same report over PostgreSQL (a server of the benchmark's own, on a Unix socket), against
// psql writing the same query's rows with COPY ... TO STDOUT.
std::string InList(const char* const* Texts, size_t Count) {
    std::string a = "ARRAY[";
    for (size_t i = 0; i < Count; ++i) {
        a += i ? ", '" : "'";
        for (const char* p = Texts[i]; *p; ++p) a += *p == '\'' ? std::string("''") : std::string(1, *p);
        a += "'";
    }
    return Cp1252ToUtf8(a + "]");
}

// The benchmark's server with the database of N sales (made at the first call: Google Benchmark
// calls a case more than once), or null with the reason given to State.
lgtest::TPGTestServer* SalesServer(benchmark::State& State, int N, std::string& Database) {
    std::string why;
    lgtest::TPGTestServer* server = lgtest::TPGTestServer::Get(why);
    if (!server) {
        State.SkipWithError(("no PostgreSQL server: " + why).c_str());
        return nullptr;
    }
    // The same rows as MakeDatabase, made by the server (row i is sale i - 1 there).
    Database = "vendas_" + std::to_string(N);
    static std::set<int> made;
    if (made.count(N)) return server;
    const std::string script =
        "CREATE DATABASE " + Database + ";\n\\c " + Database + "\n" +
        "CREATE TABLE clientes (id integer PRIMARY KEY, nome varchar(40) NOT NULL);\n"
        "CREATE TABLE vendas (id integer PRIMARY KEY, cliente_id integer NOT NULL, emissao date NOT NULL,"
        " descricao varchar(40) NOT NULL, quantidade integer NOT NULL, valor integer NOT NULL);\n"
        "INSERT INTO clientes SELECT i, (" + InList(CustomerNames, std::size(CustomerNames)) + ")[1 + (i - 1) % " +
        std::to_string(std::size(CustomerNames)) + "] || ' ' || i FROM generate_series(1, " +
        std::to_string((N + RowsPerCustomer - 1) / RowsPerCustomer) + ") i;\n"
        "INSERT INTO vendas SELECT i, (i - 1) / " + std::to_string(RowsPerCustomer) +
        " + 1, date '2023-01-01' + (i - 1) % 3650, (" + InList(Products, std::size(Products)) + ")[1 + (i - 1) % " +
        std::to_string(std::size(Products)) + "], 1 + (i - 1) % 17, 100 + ((i - 1) * 37) % 100000 FROM generate_series(1, " +
        std::to_string(N) + ") i;\nANALYZE;\n";
    std::string err;
    if (!server->Psql("postgres", script, &err)) {
        MarkFailed();
        State.SkipWithError(("cannot load the data: " + err).c_str());
        return nullptr;
    }
    made.insert(N);
    return server;
}

// psql writing the query's rows with COPY, the limit of both cases over the server.
std::vector<std::string> CopyCommand(const lgtest::TPGTestServer& Server, const std::string& Database) {
    return {Server.BinPath("psql"), "-X", "-q", "-h", Server.SocketDir(), "-U", "postgres", "-d", Database, "-c",
            std::string("COPY (") + Query + ") TO STDOUT WITH (DELIMITER '|')"};
}

void BM_EndToEndPostgreSQL(benchmark::State& State) {
    std::string database;
    lgtest::TPGTestServer* server = SalesServer(State, static_cast<int>(State.range(0)), database);
    if (!server) return;
    TBenchFolder folder;
    const std::string dir = folder.Path(), form = dir + "/vendas.lfm";
    std::ofstream(form, std::ios::binary) << FormText("  object Conexao: TPGConnection\n    ConnectionString = '" +
                                                          server->ConnInfo(database) + "'\n  end\n",
                                                      "TPGQuery");
    RunAgainstLimit(State, dir, form, CopyCommand(*server, database), "psql_copy");
}
BENCHMARK(BM_EndToEndPostgreSQL)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef LINHAGRAFO_HAVE_ODBC
// The same over ODBC: the PostgreSQL driver on the same server, reading with a cursor of 1000 rows,
// against psql's COPY (Driver false) or against lg_odbc_dump, the tightest plain read of the same
// rows through the same driver (Driver true).
void EndToEndODBC(benchmark::State& State, bool Driver) {
    std::string database;
    lgtest::TPGTestServer* server = SalesServer(State, static_cast<int>(State.range(0)), database);
    if (!server) return;
    TBenchFolder folder;
    const std::string dir = folder.Path(), form = dir + "/vendas.lfm";
    const std::string conn = "Driver={PostgreSQL Unicode};Servername=" + server->SocketDir() + ";Port=" +
                             std::to_string(server->Port) + ";Database=" + database +
                             ";Username=postgres;UseDeclareFetch=1;Fetch=1000";
    std::ofstream(form, std::ios::binary)
        << FormText("  object Conexao: TODBCConnection\n    ConnectionString = '" + conn + "'\n  end\n", "TODBCQuery");
    if (Driver)
        RunAgainstLimit(State, dir, form, {LG_ODBC_DUMP_EXE, conn + ";ReadOnly=1", Query}, "odbc_dump");
    else
        RunAgainstLimit(State, dir, form, CopyCommand(*server, database), "psql_copy");
}
void BM_EndToEndODBC(benchmark::State& State) { EndToEndODBC(State, false); }
void BM_EndToEndODBCAgainstDriver(benchmark::State& State) { EndToEndODBC(State, true); }
BENCHMARK(BM_EndToEndODBC)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndToEndODBCAgainstDriver)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif
#endif

}  // namespace
}  // namespace lgbench
