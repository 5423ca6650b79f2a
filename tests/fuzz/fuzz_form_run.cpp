// A form from someone else, run as the tool runs it: read, checked, its data opened, then its
// first report previewed (every page file reads back), printed to a file and exported as HTML,
// and its first invoice or billing note printed to a file. Input: the form's text.
//
// A fuzzed form names its own databases, files, models and outputs. Every run writes only into
// this process's scratch folder, where the outputs go as a command line names them (the form's
// own FileName and PrintToFile are not what a run writes, as for the tool); every database and
// file it reads is the fixture's, made once in the scratch folder: a form naming another one, or
// a server (PostgreSQL, ODBC, Firebird: no server is started here, and no address is dialled),
// is not run. The fixture must come out of every run as it went in.
#include <sys/stat.h>

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "form_lint.h"
#include "form_runner.h"
#include "fuzz_support.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/file_dataset.h"
#include "linhagrafo/data/sql_dataset.h"
#include "linhagrafo/data/sqlite_dataset.h"
#include "linhagrafo/fiscal/nota_fiscal.h"
#include "linhagrafo/html/htm_export.h"
#include "linhagrafo/html/registration.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/text_file.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/report/report.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;
namespace fs = std::filesystem;

// The tool's main.cpp (which holds main) defines this for the run code linked in here: the run is
// quiet.
namespace linhagrafo::cli {
bool Quiet() { return true; }
}  // namespace linhagrafo::cli

namespace {

// The files a fuzzed form may read: a database, the CSV and JSON files, the models.
struct TFixture {
    std::string Folder;  // the forms' folder, where their relative names start
    std::vector<std::pair<std::string, std::string>> Files;  // path, bytes as made
    std::string Out;     // the outputs' folder
};

void Copy(const fs::path& From, const fs::path& To) {
    std::ifstream in(From, std::ios::binary);
    std::ofstream out(To, std::ios::binary);
    out << in.rdbuf();
    if (!in || !out) throw std::runtime_error("cannot copy " + From.string());
}

const TFixture& Fixture() {
    static const TFixture fixture = [] {
        TFixture f;
        f.Folder = ScratchFolder() + "/fixture";
        f.Out = ScratchFolder() + "/out";
        const fs::path src(LG_SOURCE_DIR "/examples");
        fs::create_directories(f.Folder + "/data");
        fs::create_directories(f.Out);
        for (const char* n : {"pedidos.csv", "pedidos.json", "direto.txt"}) Copy(src / "data" / n, f.Folder + "/data/" + n);
        for (const char* n : {"NOTA.NTF", "NOTA.DNF", "DUPLICATA.DUP", "DUPLICATA.DNF"}) Copy(src / "fiscal" / n, f.Folder + "/" + n);
        // The examples' database, made from its SQL as the tests make it.
        const std::string db = f.Folder + "/data/vendas.db";
        sqlite3* h = nullptr;
        const std::string sql = ReadFileBytes((src / "data" / "sample.sql").string());
        if (sqlite3_open(db.c_str(), &h) != SQLITE_OK || sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot make the fixture's database");
        sqlite3_close(h);
        for (const auto& e : fs::recursive_directory_iterator(f.Folder))
            if (e.is_regular_file()) f.Files.emplace_back(e.path().string(), ReadFileBytes(e.path().string()));
        return f;
    }();
    return fixture;
}

// Whether a name of the form (relative ones start at its folder) is a file of the fixture.
bool InFixture(const std::string& Name) {
    if (Name.empty()) return true;
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::path(Name).is_absolute() ? fs::path(Name) : fs::path(Fixture().Folder) / Name, ec);
    if (ec) return false;
    const std::string s = p.string();
    return s.rfind(Fixture().Folder + "/", 0) == 0;
}

// Whether the form reads only the fixture and dials no server.
bool ReadsOnlyTheFixture(TComponent& Form) {
    std::vector<TComponent*> all{&Form};
    for (TComponent* c : Form.ComponentList()) all.push_back(c);
    for (TComponent* c : all) {
        // A dataset of a server, or a connection to one (these exist only when built in).
        if (dynamic_cast<TSQLDataSet*>(c) && !dynamic_cast<TSQLiteDataSet*>(c)) return false;
        for (const char* server : {"TPGConnection", "TODBCConnection", "TFBConnection"})
            if (SameText(c->ClassName(), server)) return false;
        if (auto* s = dynamic_cast<TSQLiteConnection*>(c); s && !InFixture(s->DatabaseName())) return false;
        if (auto* d = dynamic_cast<TFileDataSet*>(c); d && !InFixture(d->FileName())) return false;
        if (auto* n = dynamic_cast<TLNCustomNotaFiscal*>(c); n && !InFixture(n->ArquivoModelo())) return false;
    }
    return true;
}

template <class T>
T* First(TComponent& Form) {
    if (auto* t = dynamic_cast<T*>(&Form)) return t;
    for (TComponent* c : Form.ComponentList())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

// A report that runs on past a few pages is stopped: the fixture's data fills fewer, and a form
// may ask for any number of empty ones.
constexpr int kMostPages = 12;

void StopLongRuns(TLinhagrafo& Report, int& Pages) {
    Pages = 0;
    Report.OnEndPage = [&Report, &Pages](TPersistent*) {
        if (++Pages > kMostPages) Report.Cancel();
    };
}

void Run(TLinhagrafo& Report, TComponent& Form) {
    const TFixture& f = Fixture();
    int pages = 0;
    StopLongRuns(Report, pages);
    // The preview's pages: each page file the store names reads back as a page.
    try {
        cli::RunPreview(Report);
        const TLNViewCtrl& store = *Report.PageStore();
        for (int n = store.StartPage(); n >= 1 && n <= store.PageCount(); ++n) {
            const std::string page = store.GetPage(n);
            if (!page.empty()) LG_FUZZ_CHECK(ReadPageFile(page).has_value(), "a page file of the preview does not read: " + page);
        }
    } catch (const std::exception&) {
    }
    // Printed to a file, as print --file does.
    try {
        cli::TRunOutput output({.Printer = {}, .File = f.Out + "/print.prn", .Driver = "PADRAO", .NoSpool = true});
        StopLongRuns(Report, pages);
        Report.Print();
    } catch (const std::exception&) {
    }
    // Exported as HTML, as html --out does.
    try {
        auto* exporter = new TLNHtmExport(&Form);  // owned by the form
        exporter->SetReport(&Report);
        exporter->SetHtmFileName(f.Out + "/r.htm");
        StopLongRuns(Report, pages);
        exporter->Execute();
    } catch (const std::exception&) {
    }
}

void RunNota(TLNCustomNotaFiscal& Nota) {
    const TFixture& f = Fixture();
    if (!Nota.ActiveDriver()) return;
    try {
        cli::TRunOutput output({.Printer = {}, .File = {}, .Driver = "PADRAO", .NoSpool = true});
        Nota.SetFileName(f.Out + "/nota.prn");
        Nota.SetPrintToFile(true);
        if (Nota.NTFIdent()->DataEmissao() == 0) Nota.NTFIdent()->SetDataEmissao(46000);
        (void)Nota.PrintNota();
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool ready = [] {
        PrivateEnvironment();
        cli::RegisterRunClasses();
        RegisterHtmlClasses();
        SetFixedClock(46000.5);
        (void)Fixture();
        return true;
    }();
    (void)ready;
    if (Size > 16384) return 0;
    const TFixture& f = Fixture();
    std::string text(AsText(Data, Size));
    std::unique_ptr<TComponent> form;
    try {
        RegisterGenericHandlers(text);
        form = cli::ReadRunForm(text, f.Folder + "/form.lfm");
    } catch (const std::exception&) {
        return 0;
    }
    if (!ReadsOnlyTheFixture(*form)) return 0;
    try {
        for (TComponent* c : form->ComponentList())
            if (auto* d = dynamic_cast<TDataSet*>(c)) cli::OpenWithMasters(*d);
        for (const auto& finding : cli::CheckForm(*form, nullptr))
            if (finding.Error) return 0;  // the tool runs no form that check finds errors in
    } catch (const std::exception&) {
        // What the tool says and stops at: the file readers' errors are no Exception (a folder
        // named as a CSV file: "read error: Is a directory").
        return 0;
    }
    if (auto* report = First<TLinhagrafo>(*form)) Run(*report, *form);
    if (auto* nota = First<TLNCustomNotaFiscal>(*form)) RunNota(*nota);
    form.reset();
    // What the form read is as it was.
    for (const auto& [path, bytes] : f.Files)
        LG_FUZZ_CHECK(ReadFileBytes(path) == bytes, "a run of the form changed its data: " + path);
    return 0;
}
