// linhagrafo drivers: lists, shows, exports and imports the printer drivers.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli.h"
#include "form_runner.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/settings.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/driver_transfer.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp =
    "usage: linhagrafo drivers list\n"
    "       linhagrafo drivers show NAME\n"
    "       linhagrafo drivers export FILE.reg\n"
    "       linhagrafo drivers import FILE.reg\n"
    "\n"
    "A driver is the table of escape sequences of one printer model.\n"
    "\n"
    "  list    every model name, the selected one marked with * (PREVIEW is built in and prints\n"
    "          plain text)\n"
    "  show    the fourteen commands of model NAME (letter case ignored), as typed and as bytes\n"
    "  export  writes every stored model to FILE.reg (REGEDIT4), as a Windows machine stores them\n"
    "  import  takes the models of the driver key of FILE.reg (REGEDIT4 or a Unicode regedit\n"
    "          export): each 1469-byte binary value becomes a model, replacing one of the same\n"
    "          name; every other value is reported and skipped. A file that does not parse\n"
    "          imports nothing.\n"
    "\n"
    "Settings are read from $LINHAGRAFO_CONFIG_DIR, else $XDG_CONFIG_HOME/linhagrafo.\n";

std::string Hex(std::string_view Bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : Bytes) {
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
        out += buf;
    }
    return out;
}

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in) throw Exception("cannot open " + Path);
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) throw Exception("cannot read " + Path);
    return s.str();
}

int List() {
    TPrinterDriverManager& m = PrnManager();
    for (int i = 0; i < m.DriverCount(); ++i) {
        const std::string name = m.GetDriverName(i);
        std::cout << (SameText(name, m.DriverName()) ? "* " : "  ") << Cp1252ToUtf8(name) << '\n';
    }
    return 0;
}

int Show(const std::string& Name) {
    TPrinterDriverManager& m = PrnManager();
    const std::string name = Utf8ToCp1252(Name);
    const TDrvItem* item = m.FindDriver(name);
    if (!item) throw Exception("no driver named \"" + Name + "\" (see 'linhagrafo drivers list')");
    const TPrinterPage& p = item->Page;
    struct Row {
        const char* Label;
        const TPrinterPage::TCommand& Text;
        const TPrinterPage::TCommand& Cmd;
    };
    const Row rows[] = {
        {"Draft", p.DraftText, p.DraftCmd},
        {"Roman", p.RomanText, p.RomanCmd},
        {"Sans Serif", p.SansSerifText, p.SansSerifCmd},
        {"Letter", p.LetterText, p.LetterCmd},
        {"5 cpp", p.Cpp5Text, p.Cpp5Cmd},
        {"8 cpp", p.Cpp8Text, p.Cpp8Cmd},
        {"10 cpp", p.Cpp10Text, p.Cpp10Cmd},
        {"12 cpp", p.Cpp12Text, p.Cpp12Cmd},
        {"Condensed on", p.CondensedOnText, p.CondensedOnCmd},
        {"Condensed off", p.CondensedOffText, p.CondensedOffCmd},
        {"Italic on", p.ItalicOnText, p.ItalicOnCmd},
        {"Italic off", p.ItalicOffText, p.ItalicOffCmd},
        {"Bold on", p.BoldOnText, p.BoldOnCmd},
        {"Bold off", p.BoldOffText, p.BoldOffCmd},
    };
    std::cout << "driver: " << Cp1252ToUtf8(p.Name.Get()) << '\n';
    for (const auto& r : rows) {
        std::string label = r.Label;
        label.resize(15, ' ');
        std::string text = Cp1252ToUtf8(r.Text.Get());
        std::cout << label << text;
        for (size_t i = text.size(); i < 24; ++i) std::cout << ' ';
        std::cout << ' ' << (r.Cmd.Empty() ? "(none)" : Hex(r.Cmd.View())) << '\n';
    }
    return 0;
}

int Export(const std::string& Path) {
    const std::string bytes = ExportDrivers(PrnManager());
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    if (!out) throw Exception("cannot create " + Path);
    out << bytes;
    out.close();
    if (!out) throw Exception("cannot write " + Path);
    return 0;
}

int Import(const std::string& Path) {
    const std::string bytes = ReadFile(Path);
    TDriverImportResult r = ImportDrivers(bytes, Path, SettingsFolder());
    for (const auto& s : r.Skipped) std::cerr << "linhagrafo drivers import: skipped " << Cp1252ToUtf8(s) << '\n';
    for (const auto& n : r.Imported) {
        const bool replaced = std::find(r.Replaced.begin(), r.Replaced.end(), n) != r.Replaced.end();
        Status() << (replaced ? "replaced " : "imported ") << Cp1252ToUtf8(n) << '\n';
    }
    Status() << r.Imported.size() << " driver(s) imported, " << r.Skipped.size() << " entr"
              << (r.Skipped.size() == 1 ? "y" : "ies") << " skipped\n";
    return 0;
}

int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << kHelp;
        return 0;
    }
    const std::vector<std::string> Args = ParseArgs(Words, {}, {}).Positional;
    if (Args.empty()) throw TUsageError{"a subcommand is needed: list, show, export or import"};
    const std::string& sub = Args[0];
    const size_t want = sub == "list" ? 1 : 2;
    if (sub != "list" && sub != "show" && sub != "export" && sub != "import")
        throw TUsageError{"unknown subcommand '" + sub + "'"};
    if (Args.size() < want) throw TUsageError{sub + " needs " + (sub == "show" ? "a driver name" : "a file name")};
    if (Args.size() > want) throw TUsageError{"unexpected argument '" + Args[want] + "'"};
    if (sub == "list") return List();
    if (sub == "show") return Show(Args[1]);
    if (sub == "export") return Export(Args[1]);
    return Import(Args[1]);
}

const TCommandRegistration kRegistration{{"drivers", "list, show, export and import printer drivers", Run}};

}  // namespace
}  // namespace linhagrafo::cli
