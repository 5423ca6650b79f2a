// linhagrafo demo: the examples run end to end on the sample data, in a folder of their own.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "page_images.h"
#include "form_runner.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/config.h"
#include "linhagrafo/data/sqlite_dataset.h"
#ifdef LINHAGRAFO_HAVE_PG
#include "linhagrafo/data/pg_dataset.h"
#endif
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/printer/driver_manager.h"

namespace linhagrafo::cli {
namespace {

namespace fs = std::filesystem;

const char* const kUsage = TrMark(
    "usage: linhagrafo demo [--examples DIR] [--out DIR]\n"
    "\n"
    "Runs the examples end to end in the folder --out (default: linhagrafo-demo):\n"
    "  1. builds the sample database examples/data/vendas.db from examples/data/sample.sql\n"
    "  2. prints the sales report (vendas.lfm, 80 columns, with each customer's total, each\n"
    "     page's total and the grand total) and the item list (itens132.lfm,\n"
    "     132 columns in condensed print) to files through the driver PADRAO, escape sequences\n"
    "     included, for an 80-column (8\") printer\n"
    "  3. writes the preview page files of the sales report, and its pages as PNG pictures\n"
    "     and a PDF (when the tool was built with the Qt layer)\n"
    "  4. prints examples/data/direto.txt through the direct-print example (direto.lfm)\n"
    "  5. when a PostgreSQL server is reachable through libpq's settings (PGHOST, PGPORT, PGUSER,\n"
    "     ~/.pgpass), loads examples/pg/sample.sql into its database linhagrafo_demo (made when\n"
    "     missing; the script replaces the sample tables there) and prints the sales report over\n"
    "     PostgreSQL (examples/pg/vendas.lfm); without a server this step is left out\n"
    "  6. prints the invoice of order 202 and its billing note (examples/fiscal/nota.lfm), and\n"
    "     order 203's invoice and its three billing notes (examples/fiscal/parcelas.lfm), on\n"
    "     their preprinted-form models\n"
    "  7. prints the report of three nested groups (grupos.lfm) and exports the sales report as\n"
    "     linked HTML pages\n"
    "  8. prints a receipt of order 101 (cupom.lfm) through the ESC/POS table of 80 mm receipt\n"
    "     printers (examples/drivers/escpos-80mm.reg, imported into the demo's settings), with its\n"
    "     QR code and barcode and the paper cut, and writes its preview as a PNG picture\n"
    "and ends with one account of everything it produced. The demo keeps its printer settings and its\n"
    "system folder inside --out, so the user's own settings are not touched, and prints dates\n"
    "and numbers with the Brazilian settings (LINHAGRAFO_LOCALE=pt_BR), as the examples are.\n"
    "\n"
    "  --examples DIR  the examples folder of the source tree (default: the installed examples,\n"
    "                  %1)\n"
    "  --out DIR       where everything goes (made when missing)\n");

// Reads the whole file in binary mode, so line ends and bytes reach the caller unchanged. It
// throws when the file cannot be opened; an empty file gives an empty string.
std::string ReadAll(const fs::path& P) {
    std::ifstream in(P, std::ios::binary);
    if (!in) throw Exception(TrFormat("cannot read %1", {P.string()}));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs another command of the tool as if typed, with standard input from Stdin when given.
void RunCommand(const std::vector<std::string>& Words, const fs::path& Stdin = {}) {
    for (const auto& c : Commands()) {
        if (c.Name != Words.front()) continue;
        std::ifstream in;
        std::streambuf* saved = nullptr;
        if (!Stdin.empty()) {
            in.open(Stdin, std::ios::binary);
            if (!in) throw Exception(TrFormat("cannot read %1", {Stdin.string()}));
            saved = std::cin.rdbuf(in.rdbuf());
        }
        Status() << "$ linhagrafo";
        for (const auto& w : Words) Status() << ' ' << w;
        Status() << (Stdin.empty() ? "" : " < " + Stdin.string()) << '\n';
        int status = 1;
        try {
            status = c.Run(std::vector<std::string>(Words.begin() + 1, Words.end()));
        } catch (...) {
            if (saved) std::cin.rdbuf(saved);
            throw;
        }
        if (saved) std::cin.rdbuf(saved);
        if (status != 0)
            throw Exception(TrFormat("linhagrafo %1 ended with status %2", {Words.front(), std::to_string(status)}));
        return;
    }
    throw Exception(TrFormat("no command %1", {Words.front()}));
}

#ifdef LINHAGRAFO_HAVE_PG
// The database the demo loads its sample into, made when missing; reached through libpq's own
// settings. False, with the reason on the status stream, when no server answers.
bool LoadPostgreSQLSample(const fs::path& Script) {
    const std::string database = "linhagrafo_demo";
    TPGConnection server(nullptr);
    server.SetConnectionString("dbname=postgres");
    try {
        server.Open();
    } catch (const EDatabaseError& e) {
        Status() << TrFormat("cannot connect to PostgreSQL (%1): the sales report over PostgreSQL is left out",
                             {e.what()})
                 << "\n\n";
        return false;
    }
    bool missing = false;
    {
        TPGQuery exists(nullptr);
        exists.SetConnection(&server);
        exists.SQL().SetText("SELECT 1 FROM pg_database WHERE datname = :name");
        exists.SetParamValue("name", database);
        exists.Open();
        missing = exists.IsEmpty();
    }
    // Outside any dataset's transaction, where CREATE DATABASE cannot run.
    // The demo builds its own sample database: these two connections write.
    server.SetAllowWrites(true);
    if (missing) server.ExecSQL("CREATE DATABASE " + database);
    TPGConnection conn(nullptr);
    conn.SetAllowWrites(true);
    conn.SetConnectionString("dbname=" + database);
    // The script drops its tables first: the server's notices of tables that were not there are
    // nothing the person running the demo needs to read.
    conn.ExecSQL("SET client_min_messages = warning;\n" + Utf8ToCp1252(ReadAll(Script)));
    Status() << TrFormat("loaded %1 into the PostgreSQL database %2", {Script.string(), database}) << "\n\n";
    return true;
}
#endif

int RunDemo(const std::vector<std::string>& Args) {
    if (WantsHelp(Args)) {
        std::cout << TrFormat(kUsage, {LINHAGRAFO_EXAMPLES_DIR});
        return 0;
    }
    const TParsedArgs args = ParseArgs(Args, {"--out", "--examples"}, {});
    if (!args.Positional.empty()) throw TUsageError{TrFormat("unexpected argument '%1'", {args.Positional[0]})};
    fs::path out = args.Get("--out", "linhagrafo-demo"), examples = args.Get("--examples");
    // An installed tool finds the examples the package put beside its documents.
    if (examples.empty() && fs::is_directory(LINHAGRAFO_EXAMPLES_DIR)) examples = LINHAGRAFO_EXAMPLES_DIR;
    if (examples.empty())
        throw TUsageError{TrFormat("--examples DIR is needed (the examples folder of the source tree; installed: %1)",
                                   {std::string(LINHAGRAFO_EXAMPLES_DIR)})};
    out = fs::absolute(out);
    const fs::path ex = out / "examples";
    fs::create_directories(ex / "data");

    // 1. Settings, spool-free output and page files stay inside the demo folder. The examples
    // are Brazilian: their system dates and numbers print as their field dates do (31/01/2026),
    // whatever the machine's locale.
    setenv("LINHAGRAFO_CONFIG_DIR", (out / "config").c_str(), 1);
    setenv("LINHAGRAFO_SYSDIR", (out / "sys").c_str(), 1);
    setenv("LINHAGRAFO_LOCALE", "pt_BR", 1);

    // 2. A fresh copy of the examples and the database built from the script.
    for (const char* f : {"vendas.lfm", "itens132.lfm", "grupos.lfm", "direto.lfm", "cupom.lfm"})
        fs::copy_file(examples / f, ex / f, fs::copy_options::overwrite_existing);
    fs::create_directories(ex / "fiscal");
    for (const char* f : {"nota.lfm", "parcelas.lfm", "NOTA.NTF", "NOTA.DNF", "DUPLICATA.DUP", "DUPLICATA.DNF"})
        fs::copy_file(examples / "fiscal" / f, ex / "fiscal" / f, fs::copy_options::overwrite_existing);
    for (const char* f : {"sample.sql", "direto.txt"})
        fs::copy_file(examples / "data" / f, ex / "data" / f, fs::copy_options::overwrite_existing);
    const fs::path db = ex / "data" / "vendas.db";
    fs::remove(db);
    { std::ofstream touch(db); }  // the connection opens existing files only
    {
        TSQLiteConnection conn(nullptr);
        conn.SetDatabaseName(db.string());
        conn.SetAllowWrites(true);  // the demo builds its own sample database
        conn.ExecSQL(Utf8ToCp1252(ReadAll(ex / "data" / "sample.sql")));
    }
    Status() << TrFormat("built the sample database %1", {db.string()}) << "\n\n";

    // 3. The runs, as a user types them.
    const std::string pages = (out / "paginas").string();
    fs::remove_all(pages);
    RunCommand({"print", (ex / "vendas.lfm").string(), "--file", (out / "vendas.prn").string(), "--driver", "PADRAO",
                "--no-spool"});
    RunCommand({"print", (ex / "itens132.lfm").string(), "--file", (out / "itens132.prn").string(), "--driver",
                "PADRAO", "--no-spool"});
    RunCommand({"preview", (ex / "vendas.lfm").string(), "--pages-dir", pages});
    // The same preview as pictures and a PDF, when the tool can draw (it was built with Qt).
    const std::string pictures = (out / "previa").string(), pdf = (out / "vendas.pdf").string();
    if (CanDrawPages()) RunCommand({"preview", (ex / "vendas.lfm").string(), "--png", pictures, "--pdf", pdf});
    RunCommand({"direct", (ex / "direto.lfm").string(), "--file", (out / "direto.prn").string(), "--driver", "PADRAO",
                "--no-spool"},
               ex / "data" / "direto.txt");
    bool overPostgreSQL = false;
#ifdef LINHAGRAFO_HAVE_PG
    if (fs::exists(examples / "pg" / "vendas.lfm")) {
        fs::create_directories(ex / "pg");
        for (const char* f : {"vendas.lfm", "sample.sql"})
            fs::copy_file(examples / "pg" / f, ex / "pg" / f, fs::copy_options::overwrite_existing);
        overPostgreSQL = LoadPostgreSQLSample(ex / "pg" / "sample.sql");
        if (overPostgreSQL)
            RunCommand({"print", (ex / "pg" / "vendas.lfm").string(), "--file", (out / "vendas-pg.prn").string(),
                        "--driver", "PADRAO", "--no-spool"});
    }
#endif
    // Fiscal documents on their preprinted-form models: order 202's invoice (its items from the
    // order's items) and billing note; order 203 sold in three instalments, its invoice and the
    // three billing notes.
    const std::pair<const char*, const char*> documents[] = {
        {"nota.lfm", "Nota1:nota-fiscal.prn"},        {"nota.lfm", "Cob1:duplicata.prn"},
        {"parcelas.lfm", "NotaPrazo:nota-fiscal-203.prn"}, {"parcelas.lfm", "Dup1:duplicata-203-1.prn"},
        {"parcelas.lfm", "Dup2:duplicata-203-2.prn"}, {"parcelas.lfm", "Dup3:duplicata-203-3.prn"},
    };
    for (const auto& [form, doc] : documents) {
        const std::string d = doc;
        RunCommand({"nota", (ex / "fiscal" / form).string(), "--component", d.substr(0, d.find(':')), "--file",
                    (out / d.substr(d.find(':') + 1)).string(), "--driver", "PADRAO", "--no-spool"});
    }
    RunCommand({"print", (ex / "grupos.lfm").string(), "--file", (out / "grupos.prn").string(), "--driver", "PADRAO",
                "--no-spool"});
    RunCommand({"html", (ex / "vendas.lfm").string(), "--out", (out / "html" / "vendas.htm").string()});
    // A receipt through the table of receipt printers on 80 mm paper, and its preview drawn as that
    // printer prints it (its driver the current one of the demo's settings from here on).
    RunCommand({"drivers", "import", (examples / "drivers" / "escpos-80mm.reg").string()});
    PrnManager().LoadDriverList();  // the import wrote the settings file; the tool's list reads it again
    RunCommand({"print", (ex / "cupom.lfm").string(), "--file", (out / "cupom.prn").string(), "--driver",
                "TERMICA 80MM", "--no-spool"});
    const std::string receiptPictures = (out / "cupom-previa").string();
    if (CanDrawPages()) {
        PrnManager().SetDriverName("TERMICA 80MM");
        RunCommand({"preview", (ex / "cupom.lfm").string(), "--png", receiptPictures});
    }

    // 4. The account.
    auto size = [](const fs::path& P) {
        return TrFormatPlural("%1 byte", "%1 bytes", fs::file_size(P), {std::to_string(fs::file_size(P))});
    };
    int pageFiles = 0;
    for (const auto& e : fs::directory_iterator(pages)) pageFiles += e.is_regular_file();
    Status() << '\n'
             << TrFormat(
                    "The demo produced, in %1:\n"
                    "  vendas.prn    %2: sales by customer, 66-line pages of 80 columns, printer bytes of driver\n"
                    "                PADRAO (title, page header and footer with page numbers and date, column\n"
                    "                header and footer, a group per customer with its footer and a forced page\n"
                    "                break, orders with their items as a sub-detail, wrapped memo notes, a summary)\n"
                    "  itens132.prn  %3: every item sold, 66-line pages of 132 columns in condensed print\n"
                    "  paginas/      %4 preview page files of the sales report (text, with font markers)\n",
                    {out.string(), size(out / "vendas.prn"), size(out / "itens132.prn"), std::to_string(pageFiles)});
    if (CanDrawPages())
        Status() << TrFormat(
            "  previa/       the sales report's preview pages as PNG pictures (%1 first)\n"
            "  vendas.pdf    %2: the same pages as one PDF, its text searchable\n",
            {PagePngName(1), size(pdf)});
    if (overPostgreSQL)
        Status() << TrFormat(
            "  vendas-pg.prn %1: the sales report over PostgreSQL (examples/pg/vendas.lfm), the same\n"
            "                bytes as vendas.prn from the same data\n",
            {size(out / "vendas-pg.prn")});
    Status() << TrFormat(
        "  nota-fiscal.prn %1: the invoice of order 202 on examples/fiscal/NOTA.NTF (132 columns)\n"
        "  duplicata.prn   %2: its billing note on examples/fiscal/DUPLICATA.DUP (80 columns)\n"
        "  nota-fiscal-203.prn, duplicata-203-1.prn to -3.prn: order 203 in three instalments\n"
        "  grupos.prn      %3: sales by city, customer and order, each group with its own total\n"
        "  html/           the sales report as linked HTML pages (html/vendas.htm first)\n",
        {size(out / "nota-fiscal.prn"), size(out / "duplicata.prn"), size(out / "grupos.prn")});
    Status() << TrFormat("  cupom.prn       %1: a receipt of order 101 through the ESC/POS table TERMICA 80MM (QR code,\n"
                         "                  barcode, the paper cut at the end)\n",
                         {size(out / "cupom.prn")});
    if (CanDrawPages())
        Status() << TrFormat("  cupom-previa/   its preview as a PNG picture (%1)\n", {PagePngName(1)});
    Status() << TrFormat(
        "  direto.prn    %1: examples/data/direto.txt through the direct-print example, a page\n"
        "                fed every 9 lines\n"
        "  examples/     the forms and the sample database they ran against\n"
        "Look at a printout with: cat -v %2 | less\n",
        {size(out / "direto.prn"), (out / "vendas.prn").string()});
    return 0;
}

const TCommandRegistration kDemo{{"demo", TrMark("run the examples end to end on the sample data"), RunDemo}};

}  // namespace
}  // namespace linhagrafo::cli
