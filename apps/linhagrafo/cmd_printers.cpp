// linhagrafo printers: the driver manager's printer list.
#include <iostream>

#include "cli.h"
#include "form_runner.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/printer/driver_manager.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp = TrMark(
    "usage: linhagrafo printers\n"
    "\n"
    "Lists the printers a report can print to: the system's printers (the queues of the CUPS\n"
    "server when one answers, else the fixed list kept in the settings under\n"
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Linhagrafo\\Printers) and the file entry \"Arquivo\", whose port\n"
    "is the output file. One line per printer: index, name, port, and whether the port is usable\n"
    "(a port other than LPTn, \\\\host\\queue or FILE is listed as NUL: and is not). The current\n"
    "printer is marked with *.\n"
    "\n"
    "Settings are read from $LINHAGRAFO_CONFIG_DIR, else $XDG_CONFIG_HOME/linhagrafo.\n");

// Reads the manager's list and prints it without changing a setting. The list goes to standard
// output, while a problem in reading the system's printers goes to standard error.
int Run(const std::vector<std::string>& Args) {
    if (WantsHelp(Args)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    // No options are declared, and leftover plain words are refused just below, so a mistyped call
    // does not pass as a plain listing.
    const TParsedArgs args = ParseArgs(Args, {}, {});
    if (!args.Positional.empty()) throw TUsageError{TrFormat("unexpected argument '%1'", {args.Positional[0]})};
    TPrinterDriverManager& m = PrnManager();
    // An error of the printer list is a warning, not a failure: the entries that remain are still
    // listed and the exit status stays 0.
    if (!m.PrinterListError().empty())
        std::cerr << "linhagrafo printers: "
                  << TrFormat("%1 (only the file entry is listed)", {TerminalText(m.PrinterListError())}) << '\n';
    std::cout << TrFormat("printer list from: %1", {m.PrinterSourceName()}) << '\n';
    for (int i = 0; i < m.PrinterCount(); ++i) {
        const TOxPrinterInfo* p = m.PrinterInfo(i);
        // The columns are separated by tabs after a two-character marker that keeps the indexes
        // aligned. A current printer at index 0 starts with "* 0", the next line with two spaces
        // and 1.
        std::cout << (i == m.PrinterIndex() ? "* " : "  ") << i << '\t' << Cp1252ToUtf8(m.PrinterDisplayName(i)) << '\t'
                  << Cp1252ToUtf8(p->PortName) << '\t' << Tr(p->IsValid ? TrMark("valid") : TrMark("invalid")) << '\n';
    }
    return 0;
}

const TCommandRegistration kRegistration{{"printers", TrMark("list the printers and their ports"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
