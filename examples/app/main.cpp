// pedidos: an application that prints its own reports through Linhagrafo.
//
// It binds event handlers by name in code before it loads its forms, as a desktop application
// binds its form's methods:
//   - pedidos.lfm, over the sample SQLite database: the detail band's BeforePrint lists only the
//     orders above R$ 90,00, and every order counts in a total per customer (group footer) and a
//     grand total (summary), summed exactly (TDecimal);
//   - estoque.lfm, a report without any dataset: the detail band's need-data event (OnGetData)
//     walks a C++ vector and the cells' OnPrint handlers give each record's texts.
// Each report is printed to a file through the driver PADRAO, previewed (page files) and exported
// as HTML, all into the folder given with --out.
//
//   pedidos --forms DIR --db FILE --out DIR
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/decimal.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/data/sqlite_dataset.h"
#include "linhagrafo/html/htm_export.h"
#include "linhagrafo/html/registration.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/report.h"

namespace fs = std::filesystem;
using namespace linhagrafo;

namespace {

// ------------------------------------------------------------------ money

// An amount as the library keeps it exact: a sum of TDecimal never drifts the way a running double
// does. A field's value is read into one at the value's own digits.
TDecimal Amount(const TField& Field) {
    TDecimal d;
    if (!DecimalOfValue(Field.Value(), d))
        throw std::runtime_error("field " + Field.FieldName() + " holds no amount: " + Field.AsString());
    return d;
}

// "1.234,56", in the separators of the format settings in force.
std::string Money(const TDecimal& D) { return FormatFloat("#,##0.00", D.ToExtended()); }

// ------------------------------------------------------------------ the sales report's handlers

// Orders above this amount are listed; every order counts in the totals.
const TDecimal kListedAbove = TDecimal::FromInteger(90);

struct TTotals {
    TDecimal Customer;         // the customer's orders so far
    TDecimal Report;           // every order
    int Orders = 0;            // the customer's orders so far, listed or not
    std::string CustomerName;  // Windows-1252, as the dataset gives it
    std::string LastCustomer;  // the customer NovoCliente saw last
    bool GroupOpen = false;
};

TField& Field(TDataSet* Data, const char* Name) {
    if (!Data) throw std::runtime_error(std::string("no dataset to read ") + Name + " from");
    return *Data->FieldByName(Name);
}

void BindSalesHandlers(TTotals& T, TDataSet*& Orders, TLinhagrafo*& Report) {
    auto& events = TEventRegistry::Instance();
    using TAccept = std::function<void(TPersistent*, bool&)>;
    using TText = std::function<void(TPersistent*, std::string&)>;
    using TNotify = std::function<void(TPersistent*)>;

    // A group starts when the customer changes; once the data ends it accepts once more, so the
    // footer of the last customer prints too.
    events.Register("NovoCliente", TAccept([&](TPersistent*, bool& Accept) {
        if (!Report->MoreData()) {
            Accept = T.GroupOpen;
            T.GroupOpen = false;
            return;
        }
        const std::string id = Field(Orders, "cliente_id").AsString();
        Accept = !T.GroupOpen || id != T.LastCustomer;
        T.LastCustomer = id;
        T.GroupOpen = true;
    }));

    // The detail band asks before each record whether to print it: the place where every order
    // is seen once, listed or not, so the totals are summed here. A memo cell that runs on to more
    // lines asks again for the same record (the line state then is not lsNormal): not summed twice.
    events.Register("PedidoAcimaDoLimite", TAccept([&](TPersistent*, bool& PrintBand) {
        const TDecimal amount = Amount(Field(Orders, "total"));
        PrintBand = kListedAbove < amount;
        if (Report->LineState() != lsNormal) return;
        T.Customer += amount;
        T.Report += amount;
        ++T.Orders;
        T.CustomerName = Field(Orders, "nome").AsString();
    }));

    // Cell texts: a cell's OnPrint may run more than once for one printed cell (it is also given
    // the text about to be aligned), so these handlers only write, they never count.
    events.Register("ValorDoPedido", TText([&](TPersistent*, std::string& Text) {
        Text = Money(Amount(Field(Orders, "total")));
    }));
    // The footer prints when the dataset already stands on the next customer, so the name and the
    // sum come from what the detail band saw, not from the dataset.
    events.Register("TotalDoCliente", TText([&](TPersistent*, std::string& Text) {
        Text = "Total de " + T.CustomerName + " (" + std::to_string(T.Orders) + " pedidos): " + Money(T.Customer);
    }));
    events.Register("FimDoCliente", TNotify([&](TPersistent*) {
        T.Customer = TDecimal();
        T.Orders = 0;
    }));
    events.Register("TotalGeral", TText([&](TPersistent*, std::string& Text) {
        Text = "Total geral: " + Money(T.Report);
    }));
}

// ------------------------------------------------------------------ the stock report's handlers

struct TStockItem {
    std::string Code;
    std::string Description;  // UTF-8, as the program holds its texts
    int Balance;
};

void BindStockHandlers(const std::vector<TStockItem>& Items, size_t& Next) {
    auto& events = TEventRegistry::Instance();
    // Next is the item the current record shows, plus one: the band's need-data event moves on,
    // the cells read.
    events.Register("ProximoItem", std::function<void(TPersistent*, bool&)>([&](TPersistent*, bool& More) {
        More = Next < Items.size();
        if (More) ++Next;
    }));
    auto cell = [&](auto Text) {
        return std::function<void(TPersistent*, std::string&)>(
            [&, Text](TPersistent*, std::string& Out) { Out = Text(Items[Next - 1]); });
    };
    events.Register("CodigoDoItem", cell([](const TStockItem& I) { return I.Code; }));
    // The engine prints Windows-1252: the program's UTF-8 text is converted at this edge.
    events.Register("DescricaoDoItem", cell([](const TStockItem& I) { return Utf8ToCp1252(I.Description); }));
    events.Register("SaldoDoItem", cell([](const TStockItem& I) { return std::to_string(I.Balance); }));
}

// ------------------------------------------------------------------ running

std::string ReadFile(const fs::path& P) {
    std::ifstream in(P, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + P.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::unique_ptr<TComponent> LoadForm(const fs::path& File) {
    // Relative names in the form (the database) are taken from the form's own folder.
    return ReadForm(ReadFile(File), File.string(), File.parent_path().string());
}

template <class T>
T& Find(TComponent& Form, const std::string& Name) {
    for (TComponent* c : Form.ComponentList())
        if (c->Name() == Name)
            if (auto* t = dynamic_cast<T*>(c)) return *t;
    if (auto* t = dynamic_cast<T*>(&Form); t && Form.Name() == Name) return *t;
    throw std::runtime_error("the form has no " + Name);
}

// Print, preview and HTML of one report, into Out/<base>.txt, Out/<base>-pages/, Out/<base>.htm.
void Run(TLinhagrafo& Report, const fs::path& Out, const std::string& Base, const std::function<void()>& Rewind) {
    TPrinterDriverManager& m = PrnManager();
    m.SetDriverName("PADRAO");
    m.SetUseSpool(false);
    m.SetOutFileName((Out / (Base + ".txt")).string());
    m.RefresPrinters();
    for (int i = 0; i < m.PrinterCount(); ++i)
        if (m.PrinterInfo(i)->DeviceName == FileDeviceName) m.SetPrinterIndex(i);
    Rewind();
    Report.Print();

    Rewind();
    Report.OnShowPreview = [](TPersistent*) {};  // the pages are read below; no window is asked for
    Report.Preview();
    const fs::path pages = Out / (Base + "-pages");
    fs::create_directories(pages);
    const TLNViewCtrl& store = *Report.PageStore();
    for (int n = 1; n <= store.PageCount(); ++n)
        fs::copy_file(store.GetPage(n), pages / fs::path(store.GetPage(n)).filename(),
                      fs::copy_options::overwrite_existing);

    Rewind();
    TLNHtmExport html(nullptr);
    html.SetReport(&Report);
    html.SetHtmFileName((Out / (Base + ".htm")).string());
    html.Execute();
    std::cout << Base << ": printed to " << Base << ".txt, " << store.PageCount() << " preview page(s), "
              << html.PageCount() << " HTML page(s)\n";
}

}  // namespace

int main(int argc, char** argv) {
    fs::path forms, db, out = "pedidos-out";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--forms") forms = argv[i + 1];
        else if (a == "--db") db = argv[i + 1];
        else if (a == "--out") out = argv[i + 1];
    }
    if (forms.empty() || db.empty()) {
        std::cerr << "usage: pedidos --forms DIR --db FILE [--out DIR]\n";
        return 2;
    }
    try {
        fs::create_directories(out);
        out = fs::absolute(out);
        SetFormatSettings(BrazilianFormatSettings());
        RegisterHtmlClasses();

        // The sales report.
        TTotals totals;
        TDataSet* orders = nullptr;
        TLinhagrafo* sales = nullptr;
        BindSalesHandlers(totals, orders, sales);
        auto salesForm = LoadForm(forms / "pedidos.lfm");
        sales = &dynamic_cast<TLinhagrafo&>(*salesForm);
        Find<TSQLiteConnection>(*salesForm, "Conexao").SetDatabaseName(fs::absolute(db).string());
        orders = &Find<TDataSet>(*salesForm, "QPedidos");
        orders->Open();
        Run(*sales, out, "pedidos", [&] { totals = TTotals{}; });

        // The stock report, fed from a vector.
        const std::vector<TStockItem> stock = {
            {"CF-500", "Café torrado 500 g", 42},
            {"AC-5K", "Açúcar cristal 5 kg", 7},
            {"PQ-1K", "Pão de queijo congelado 1 kg", 0},
        };
        size_t next = 0;
        BindStockHandlers(stock, next);
        auto stockForm = LoadForm(forms / "estoque.lfm");
        Run(dynamic_cast<TLinhagrafo&>(*stockForm), out, "estoque", [&] { next = 0; });
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "pedidos: " << e.what() << '\n';
        return 1;
    }
}
