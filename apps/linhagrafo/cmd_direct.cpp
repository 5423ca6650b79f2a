// linhagrafo direct: the lines of standard input printed through a direct-print component.
#include <iostream>
#include <vector>
#include <string>

#include "cli.h"
#include "form_runner.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/printer/channel.h"
#include "linhagrafo/report/direct_print.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp = TrMark(
    "usage: linhagrafo direct FORM [--component NAME] [--file PATH] [--printer INDEX|NAME]\n"
    "                         [--driver NAME] [--no-spool] [--cp1252] [--copies N]\n"
    "\n"
    "Prints the lines of standard input through a direct-print component (TLNDirectPrint) of\n"
    "the form file FORM: each line in the component's font, with the driver's commands, pages\n"
    "fed by its AutoFeed, PageLines and FooterLines settings, and a form feed after the last\n"
    "page that has lines.\n"
    "\n"
    "  --component NAME  the direct-print component (default: the form's first one)\n"
    "  --file PATH       print to the file PATH instead of the component's printer or file; - is\n"
    "                    standard output\n"
    "  --printer WHICH   index in 'linhagrafo printers' or a printer's name\n"
    "  --driver NAME     printer driver model, e.g. PADRAO\n"
    "  --no-spool        write straight to the device, without the spool server\n"
    "  --cp1252          standard input is Windows-1252 already (default: UTF-8)\n"
    "  --copies N        print the input N times (1 to 999), each copy from a new page, in one job\n");

int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    const TParsedArgs args =
        ParseArgs(Words, {"--component", "--file", "--printer", "--driver", "--copies"}, {"--no-spool", "--cp1252"});
    const std::string& formFile = SinglePositional(args, TrMark("the form file"));
    const int copies = CopiesFrom(args);
    ApplyRunEnvironment();
    // The component takes its driver when it is made, so the driver choice comes before loading.
    TOutputChoice choice = OutputChoiceFrom(args);
    const std::string file = choice.File.empty() ? std::string() : OutputFilePath(choice.File);
    choice.File.clear();
    TRunOutput output(choice);
    auto form = LoadRunForm(formFile);
    auto& direct = FindFormComponent<TLNDirectPrint>(*form, args.Get("--component"), formFile);
    // Output goes only where the command line says: a form (someone else's file) that names a
    // file of its own (PrintToFile, FileName) does not write it.
    if (!file.empty()) {
        direct.SetFileName(file);
        direct.SetPrintToFile(true);
    } else {
        direct.SetPrintToFile(false);
        output.RequirePrinter();
    }
    if (!direct.Open()) throw Exception(OpenFailure(*direct.Channel()));
    int lines = 0;
    try {
        const bool utf8 = args.Flags.count("--cp1252") == 0;
        std::string line;
        // The input is kept only when it is printed more than once.
        std::vector<std::string> kept;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (utf8) {
                try {
                    line = Utf8ToCp1252(line);
                } catch (const std::exception& e) {
                    throw Exception(TrFormat("line %1 of the input: %2 (use --cp1252 for Windows-1252 input)",
                                             {std::to_string(lines + 1), e.what()}));
                }
            }
            direct.InsertFont(line);
            if (copies > 1) kept.push_back(line);
            direct.PrintLine(line);
            ++lines;
        }
        if (direct.CurrentLine() > 1) direct.Eject();
        for (int copy = 2; copy <= copies; ++copy) {
            for (const auto& l : kept) direct.PrintLine(l);
            if (direct.CurrentLine() > 1) direct.Eject();
        }
        const int pages = direct.CurrentPage() - 1;
        direct.Close(true);
        // The count of lines and the count of pages each take their own plural.
        const std::string onPages =
            TrFormatPlural("%1 page", "%1 pages", static_cast<unsigned long>(pages), {std::to_string(pages)});
        Status() << TrFormatPlural("printed %1 line on %2 through %3", "printed %1 lines on %2 through %3",
                                   static_cast<unsigned long>(lines),
                                   {std::to_string(lines), onPages, Cp1252ToUtf8(direct.Name())})
                 << '\n';
    } catch (...) {
        direct.DiscardOutput();  // a failed run leaves an earlier output file as it was
        throw;
    }
    return 0;
}

const TCommandRegistration kRegistration{
    {"direct", TrMark("print standard input through a direct-print component"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
