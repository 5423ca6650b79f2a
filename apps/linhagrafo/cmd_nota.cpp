// linhagrafo nota: prints the invoice or billing note of a stored form on its preprinted form.
#include <iostream>
#include <string>

#include "cli.h"
#include "form_runner.h"
#include "linhagrafo/fiscal/nota_fiscal.h"
#include "linhagrafo/fiscal/registration.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/printer/channel.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp =
    "usage: linhagrafo nota FORM [--component NAME] [--file PATH] [--printer INDEX|NAME]\n"
    "                       [--driver NAME] [--no-spool]\n"
    "\n"
    "Prints one fiscal document of the form file FORM: an invoice (TLNNotaFiscal) or a billing\n"
    "note (TLNCob). Its model (ArquivoModelo, taken beside the form when relative) and the\n"
    "model's dictionary lay the values out on the preprinted form; the invoice's items come from\n"
    "the dataset of its item list, and its totals and amounts in words are computed first.\n"
    "A document without a date of issue is dated today (LINHAGRAFO_FIXED_DATE pins today).\n"
    "\n"
    "  --component NAME  the document component (default: the form's first one)\n"
    "  --file PATH       print to the file PATH instead of the selected printer; - is\n"
    "                    standard output\n"
    "  --printer WHICH   index in 'linhagrafo printers' or a printer's name\n"
    "  --driver NAME     printer driver model, e.g. PADRAO\n"
    "  --no-spool        write straight to the device, without the spool server\n";

int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << kHelp;
        return 0;
    }
    const TParsedArgs args = ParseArgs(Words, {"--component", "--file", "--printer", "--driver"}, {"--no-spool"});
    const std::string& formFile = SinglePositional(args, "the form file");
    ApplyRunEnvironment();
    RegisterFiscalClasses();
    // The component takes its driver when it is made, so the driver choice comes before loading.
    TOutputChoice choice = OutputChoiceFrom(args);
    const std::string file = choice.File.empty() ? std::string() : OutputFilePath(choice.File);
    choice.File.clear();
    TRunOutput output(choice);
    auto form = LoadRunForm(formFile);
    auto& nota = FindFormComponent<TLNCustomNotaFiscal>(*form, args.Get("--component"), formFile);
    const std::string name = Cp1252ToUtf8(nota.Name());
    if (!nota.ActiveDriver()) {
        // An inactive model would open the printer and send nothing: say why instead.
        if (nota.ArquivoModelo().empty()) throw Exception(name + " has no model (ArquivoModelo)");
        throw Exception(name + ": the model '" + Cp1252ToUtf8(nota.ArquivoModelo()) +
                        "' is missing, below level 30, without integrity, or its dictionary has no keys");
    }
    if (!file.empty()) {
        nota.SetFileName(file);
        nota.SetPrintToFile(true);
    } else {
        output.RequirePrinter();
    }
    if (nota.NTFIdent()->DataEmissao() == 0) nota.NTFIdent()->SetDataEmissao(Date());
    int lines = 0;
    if (!nota.OnPrint) nota.OnPrint = [&lines](TPersistent*, int, bool&) { ++lines; };
    if (!nota.PrintNota()) {
        const std::string why = nota.Channel()->LastError();
        if (!why.empty()) throw Exception("cannot open " + nota.Channel()->Device() + ": " + why);
        throw Exception(name + " was not printed: the products total is not positive, the output did not open, "
                               "or the document was cancelled");
    }
    Status() << "printed " << Cp1252ToUtf8(nota.Title);
    if (lines > 0) Status() << " (" << lines << (lines == 1 ? " line" : " lines") << ")";
    Status() << " through " << name << '\n';
    return 0;
}

const TCommandRegistration kRegistration{{"nota", "print the invoice or billing note of a form", Run}};

}  // namespace
}  // namespace linhagrafo::cli
