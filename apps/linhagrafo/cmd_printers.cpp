// linhagrafo printers: the driver manager's printer list.
#include <iostream>

#include "cli.h"
#include "form_runner.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/driver_manager.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp = TrMark(
    "usage: linhagrafo printers\n"
    "       linhagrafo printers set NAME LineOffset=N ColumnOffset=N\n"
    "\n"
    "Lists the printers a report can print to: the system's printers (the queues of the CUPS\n"
    "server when one answers, else the fixed list kept in the settings under\n"
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Linhagrafo\\Printers) and the file entry \"Arquivo\", whose port\n"
    "is the output file. One line per printer: index, name, port, and whether the port is usable\n"
    "(a port other than LPTn, \\\\host\\queue or FILE is listed as NUL: and is not). The current\n"
    "printer is marked with *, and a printer's offsets follow its line.\n"
    "\n"
    "set stores the offsets of printer NAME (its name as listed): every page sent to it (report,\n"
    "direct print, fiscal document) starts LineOffset lines lower (0 or more) and every line\n"
    "ColumnOffset columns to the right (negative: to the left, leaving out leading blanks), so a\n"
    "form set up on one printer prints in place on another. 0 and 0 remove them.\n"
    "\n"
    "Settings are read from $LINHAGRAFO_CONFIG_DIR, else $XDG_CONFIG_HOME/linhagrafo.\n");

// printers set NAME LineOffset=N ColumnOffset=N: a field left out keeps its value.
int Set(TPrinterDriverManager& M, const std::vector<std::string>& Words) {
    // Words still begins with "set" itself, so three is the least that holds a name and one offset
    // word.
    if (Words.size() < 3) throw TUsageError{Tr("set needs a printer name and LineOffset=N or ColumnOffset=N")};
    // The command line is taken as UTF-8 and the manager's names as Windows-1252, so the name is
    // converted before it is compared; the messages below convert back or quote the word as typed.
    const std::string wanted = Utf8ToCp1252(Words[1]);
    std::string name;
    // The loop keeps the manager's own spelling of the name, not the typed one, because that
    // spelling is the key the offsets are stored under and the one the listing in Run looks them
    // up by. It runs to the end, so of several names that match, the last is taken.
    for (int i = 0; i < M.PrinterCount(); ++i)
        if (SameText(M.PrinterDisplayName(i), wanted)) name = M.PrinterDisplayName(i);
    if (name.empty()) throw Exception(TrFormat("no printer called '%1' (see 'linhagrafo printers')", {Words[1]}));
    // The stored offsets are the starting point, so with LineOffset=2 stored, "ColumnOffset=3"
    // alone gives 2 and 3. The offset words start at the third word, after "set" and the name.
    const TPrinterOffsets o =
        ApplyOffsetWords(M.GetPrinterOffsets(name), std::vector<std::string>(Words.begin() + 2, Words.end()));
    M.SetPrinterOffsets(name, o);
    Status() << TrFormat("printer %1: LineOffset=%2 ColumnOffset=%3",
                         {Cp1252ToUtf8(name), std::to_string(o.Line), std::to_string(o.Column)})
             << '\n';
    return 0;
}

// Help is answered before the arguments are parsed and before the driver manager is touched. After
// that the first positional word decides: "set" hands over to Set, another word is a usage error,
// and none gives the listing.
int Run(const std::vector<std::string>& Args) {
    if (WantsHelp(Args)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    const TParsedArgs args = ParseArgs(Args, {}, {});
    TPrinterDriverManager& m = PrnManager();
    // The whole list goes on, "set" included; Set counts its words from there.
    if (!args.Positional.empty() && args.Positional[0] == "set") return Set(m, args.Positional);
    if (!args.Positional.empty()) throw TUsageError{TrFormat("unexpected argument '%1'", {args.Positional[0]})};
    // A failed printer list does not end the command: the reason goes to stderr, the entries that
    // remain are still listed on stdout, and the exit status stays 0.
    if (!m.PrinterListError().empty())
        std::cerr << "linhagrafo printers: "
                  << TrFormat("%1 (only the file entry is listed)", {TerminalText(m.PrinterListError())}) << '\n';
    std::cout << TrFormat("printer list from: %1", {m.PrinterSourceName()}) << '\n';
    for (int i = 0; i < m.PrinterCount(); ++i) {
        const TOxPrinterInfo* p = m.PrinterInfo(i);
        // Fields are separated by tabs. The mark is two characters wide on every line, so the
        // index starts in the same column whether or not the printer is the current one.
        std::cout << (i == m.PrinterIndex() ? "* " : "  ") << i << '\t' << Cp1252ToUtf8(m.PrinterDisplayName(i)) << '\t'
                  << Cp1252ToUtf8(p->PortName) << '\t' << Tr(p->IsValid ? TrMark("valid") : TrMark("invalid"));
        // The offsets are a further tab field, written just for a printer that has some, so a line
        // has four fields or five.
        if (const TPrinterOffsets o = m.GetPrinterOffsets(m.PrinterDisplayName(i)); !o.Empty())
            std::cout << '\t'
                      << TrFormat("LineOffset=%1 ColumnOffset=%2", {std::to_string(o.Line), std::to_string(o.Column)});
        std::cout << '\n';
    }
    return 0;
}

// Run is local to this file; this object is what hands it out under the command's name.
const TCommandRegistration kRegistration{{"printers", TrMark("list the printers and their ports"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
