// linhagrafo nota: prints the invoice or billing note of a stored form on its preprinted form.
#include <cstdio>
#include <iostream>
#include <string>


#include "cli.h"
#include "form_check.h"
#include "form_runner.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/fiscal/model_check.h"
#include "linhagrafo/fiscal/layout_dialog.h"
#include "dialogs.h"
#include "linhagrafo/fiscal/nota_fiscal.h"
#include "linhagrafo/fiscal/registration.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/printer/channel.h"

namespace linhagrafo::cli {
namespace {

// Prints one fiscal document, tests its alignment on the paper, or checks a model file without any
// form. Run separates the three: --check goes straight to RunCheck, while the other two share the
// steps that set up the output, load the form, find the document component and make sure its model
// is usable. The output choice has to be in place before the form is loaded, and the model has to
// be final before it is tested. PrintedLine words the result once the document is out.
const char* const kHelp = TrMark(
    "usage: linhagrafo nota FORM [--component NAME] [--file PATH] [--printer INDEX|NAME]\n"
    "                       [--driver NAME] [--no-spool] [--param NAME=VALUE]... [--copies N]\n"
    "                       [--align [N]] [--choose]\n"
    "       linhagrafo nota --check MODEL [--columns N]\n"
    "\n"
    "Prints one fiscal document of the form file FORM: an invoice (TLNNotaFiscal) or a billing\n"
    "note (TLNCob). Its model (ArquivoModelo, taken beside the form when relative) and the\n"
    "model's dictionary lay the values out on the preprinted form; the invoice's items come from\n"
    "the dataset of its item list, and its totals and amounts in words are computed first.\n"
    "A document without a date of issue is dated today (LINHAGRAFO_FIXED_DATE pins today).\n"
    "What the model check finds is printed on stderr before the document.\n"
    "\n"
    "--check lists every token of the model file MODEL that its dictionary knows: the block and\n"
    "line it stands in, the columns it prints in, its key, width and format. It warns about keys\n"
    "without a width (they print in one column), keys that share a token or a \"#\", tokens the\n"
    "dictionary lacks, values past the model's columns and dictionary names no key uses.\n"
    "\n"
    "  --component NAME  the document component (default: the form's first one)\n"
    "  --file PATH       print to the file PATH instead of the selected printer; - is\n"
    "                    standard output\n"
    "  --printer WHICH   index in 'linhagrafo printers' or a printer's name\n"
    "  --driver NAME     printer driver model, e.g. PADRAO\n"
    "  --no-spool        write straight to the device, without the spool server\n"
    "  --copies N        print N copies (1 to 999) of the document, one after the other, in one job\n"
    "  --align [N]       the alignment test instead of the document: the form with X (text) and 9\n"
    "                    (numbers, dates) to each key's width in place of its value, and every\n"
    "                    item line; N times, or, without N on a terminal, again until the answer\n"
    "                    to \"Aligned? [y/N]\" is y. Nothing of the data is printed\n"
    "  --choose          open the model dialog (\"Abrir Modelo...\") on the models folder and print\n"
    "                    with the model chosen there instead of the form's ArquivoModelo; exit\n"
    "                    status 1 when it is cancelled. Needs a display\n"
    "  --check MODEL     check the model file MODEL and its dictionary; prints nothing\n"
    "  --columns N       the form's width for --check (default: the widest line of the model)\n");

// The model check's warnings, one "warning:" line each on stderr; --quiet keeps them, as they are
// not about the run but about the model.
void PrintWarnings(const TModelCheck& Check) {
    // The warning's text goes in as an argument, so it is not looked up as a translatable string
    // itself. These lines go to stderr directly instead of through Status().
    for (const auto& w : Check.Warnings) std::cerr << TrFormat("warning: %1", {w}) << '\n';
}

// Checks a model without loading a form or touching a printer. The table goes to standard output
// and the warnings to stderr, so the table can be redirected on its own.
int RunCheck(const TParsedArgs& Args) {
    // With --check the model is the option's value, so a word left over is taken as a form given
    // by mistake and refused.
    if (!Args.Positional.empty()) throw TUsageError{Tr("--check takes a model file, not a form")};
    int columns = 0;
    if (Args.Has("--columns")) {
        // Text that is no number gives an empty result, so "abc", "0" and "-5" all end in the same
        // usage error. That keeps 0 free to mean that no width was given.
        const auto n = TryStrToInt(Args.Get("--columns"));
        if (!n || *n <= 0) throw TUsageError{Tr("--columns takes a number of columns above 0")};
        columns = *n;
    }
    const TModelCheck check = CheckModelFile(Args.Get("--check"), columns);
    // Both texts show the width the check worked with. The second adds that it came from the
    // model's widest line, which is the case when columns is still 0.
    std::cout << TrFormat(columns > 0 ? TrMark("model %1, dictionary %2, %3 columns, left margin %4")
                                      : TrMark("model %1, dictionary %2, %3 columns (its widest line), left margin %4"),
                          {check.Model, check.Dictionary, std::to_string(check.Columns), std::to_string(check.Margin)})
              << '\n';
    // TRANSLATORS: the heading of the table's columns, each as wide as its column.
    std::cout << Tr("block     line  columns  token            key                              width  format\n");
    for (const auto& u : check.Uses) {
        char row[256];
        // A value that prints nothing (the blank line) takes no columns.
        const std::string cols = u.Width == 0 ? std::string("-")
                                              : std::to_string(u.FirstColumn) + "-" + std::to_string(u.LastColumn);
        // A question mark flags a width the dictionary did not give: a key without one that prints
        // in a single column shows as "1?". Keys of the format "empty" are left unmarked, since a
        // width means nothing for them.
        const std::string width = std::to_string(u.Width) + (u.HasWidth || u.Format == "empty" ? "" : "?");
        // The field widths repeat the spacing of the heading above, for instance 9 characters and
        // a space for the block, then 4 for the line number. A change to one needs the same change
        // to the other, in the translated headings too. A key with an empty format gets a phrase
        // instead of a blank cell.
        std::snprintf(row, sizeof row, "%-9s %4d  %-8s %-16s %-32s %5s  %s\n", u.Block.c_str(), u.Line, cols.c_str(),
                      Cp1252ToUtf8(u.Token).c_str(), Cp1252ToUtf8(u.Key).c_str(), width.c_str(),
                      u.Format.empty() ? Tr("printed as written") : u.Format.c_str());
        std::cout << row;
    }
    if (!check.Unused.empty()) {
        std::cout << Tr("not used by the model:");
        for (const auto& k : check.Unused) std::cout << ' ' << Cp1252ToUtf8(k);
        std::cout << '\n';
    }
    PrintWarnings(check);
    const size_t n = check.Warnings.size();
    // The closing sentence holds two counts, but a plural form is chosen by one number. The token
    // part is therefore worded first and put in whole: 1 use and 2 warnings give "1 token" inside
    // a sentence chosen for 2.
    const std::string tokens =
        TrFormatPlural("%1 token", "%1 tokens", check.Uses.size(), {std::to_string(check.Uses.size())});
    Status() << (n == 0 ? TrFormat("checked %1: %2, no warnings", {check.Model, tokens})
                         : TrFormatPlural("checked %1: %2, %3 warning", "checked %1: %2, %3 warnings", n,
                                          {check.Model, tokens, std::to_string(n)}))
             << '\n';
    // Warnings do not change the exit status; a script has to read stderr to notice them.
    return 0;
}

// The status line after printing. The document's title is the job's name for the spool server
// and is the invoice's for both kinds, so a billing note is named here by its own title number
// (the invoice number when it has none), not as an invoice.
std::string PrintedLine(const TLNCustomNotaFiscal& Nota, int Lines, const std::string& Name) {
    const auto count = static_cast<unsigned long>(Lines);
    const std::string lines = std::to_string(Lines);
    // Only a billing note has a title number of its own, so the cast decides which wording is
    // used. An invoice falls through to the lines after this block.
    if (const auto* cob = dynamic_cast<const TLNCob*>(&Nota)) {
        std::string number = cob->Titulo()->NumTitulo();
        // The fallback is tried before the conversion to UTF-8, so whichever number is found is
        // converted once.
        if (number.empty()) number = cob->Ident()->NtfNum();
        number = Cp1252ToUtf8(number);
        // Both numbers may be empty, and the sentence then leaves the number out instead of
        // showing a gap.
        if (number.empty())
            return Lines > 0 ? TrFormatPlural("printed a billing note (%1 line) through %2",
                                              "printed a billing note (%1 lines) through %2", count, {lines, Name})
                             : TrFormat("printed a billing note through %1", {Name});
        return Lines > 0 ? TrFormatPlural("printed billing note %1 (%2 line) through %3",
                                          "printed billing note %1 (%2 lines) through %3", count,
                                          {number, lines, Name})
                         : TrFormat("printed billing note %1 through %2", {number, Name});
    }
    // Zero lines means that no count was taken, as happens when the form has its own OnPrint
    // handler. The sentence then says nothing about lines.
    if (Lines > 0)
        return TrFormatPlural("printed %1 (%2 line) through %3", "printed %1 (%2 lines) through %3", count,
                              {Cp1252ToUtf8(Nota.Title), lines, Name});
    return TrFormat("printed %1 through %2", {Cp1252ToUtf8(Nota.Title), Name});
}

// Returns 0 when the work is done and 1 when the model dialog is cancelled; other failures leave
// as exceptions. Everything that can be refused from the words alone is tested before the form is
// loaded.
int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    // --align takes an optional count: "--align 3", or "--align" alone (ask on a terminal).
    std::vector<std::string> words = Words;
    // The option is taken out of a copy of the words before the general parsing, whose option
    // lists do not know it. A negative result means it was not given, which is what the test on
    // align further down relies on.
    const int align = TakeAlignOption(words);
    const TParsedArgs args = ParseArgs(words, {"--component", "--file", "--printer", "--driver", "--check", "--columns", "--copies"},
                                       {"--no-spool", "--choose"}, {"--param"});
    // This comes before the form file is asked for, because a model check has none.
    if (args.Has("--check")) return RunCheck(args);
    // Reached only without --check, where a width would have no effect; it is refused instead of
    // being ignored.
    if (args.Has("--columns")) throw TUsageError{Tr("--columns goes with --check")};
    const std::string& formFile = SinglePositional(args, TrMark("the form file"));
    const int copies = CopiesFrom(args);
    ApplyRunEnvironment();
    RegisterFiscalClasses();
    // The component takes its driver when it is made, so the driver choice comes before loading.
    TOutputChoice choice = OutputChoiceFrom(args);
    // The file is taken out of the choice and the choice's own field cleared, so the run's output
    // is set up without it. The path is given to the document component later, and an empty one
    // there means the printer.
    const std::string file = choice.File.empty() ? std::string() : OutputFilePath(choice.File);
    choice.File.clear();
    // Declared before the form on purpose: locals are destroyed in reverse order, so the output
    // outlives the component that took its driver while loading.
    TRunOutput output(choice);
    auto form = LoadRunForm(formFile, {}, RunParamsFrom(args));
    // This command does print, so the check is given the page of the run's driver, where the HTML
    // export and the preview pass null.
    RefuseOnErrors(formFile, CheckForm(*form, RunDriverPage()));
    // The search is by the common base class, so an invoice or a billing note is found the same
    // way.
    auto& nota = FindFormComponent<TLNCustomNotaFiscal>(*form, args.Get("--component"), formFile);
    const std::string name = Cp1252ToUtf8(nota.Name());
    if (args.Has("--choose")) {
        // The model the person picks in the model dialog, of the kind the component prints.
        RequireDialogs("linhagrafo nota --choose");
        TLayOutDialog dialog(nullptr);
        // The dialog is set to the kind of model that fits the component: billing models for a
        // TLNCob, invoice models otherwise.
        dialog.SetLayoutType(dynamic_cast<TLNCob*>(&nota) ? ltCobranca : ltNotaFiscal);
        // A cancelled dialog is a decision and not an error, so it gives a message and status 1
        // without an exception.
        if (!dialog.Execute()) {
            std::cerr << "linhagrafo nota: " << Tr("no model was chosen: nothing was printed") << '\n';
            return 1;
        }
        // Changes the loaded component only. It must come before the test of the model below, so
        // that the chosen model is the one tested.
        nota.SetArquivoModelo(dialog.FileName());
    }
    if (!nota.ActiveDriver()) {
        // An inactive model would open the printer and send nothing: say why instead.
        if (nota.ArquivoModelo().empty()) throw Exception(TrFormat("%1 has no model (ArquivoModelo)", {name}));
        throw Exception(
            TrFormat("%1: the model '%2' is missing, below level 30, without integrity, or its dictionary has no keys",
                     {name, Cp1252ToUtf8(nota.ArquivoModelo())}));
    }
    // Uses the component's resolved model path, so the file checked is the one it will print with.
    // The warnings do not stop the printing.
    PrintWarnings(CheckModelFile(nota.ModelPath()));
    // Output goes only where the command line says: the form's own FileName is not written.
    if (!file.empty()) {
        // Each branch sets the print-to-file switch, so a value stored in the form cannot decide
        // where the output goes.
        nota.SetFileName(file);
        nota.SetPrintToFile(true);
    } else {
        nota.SetPrintToFile(false);
        // Needed in this branch only: output to a file does not depend on a selected printer.
        output.RequirePrinter();
    }
    if (align >= 0) {
        // The alignment test: the form with patterns in place of the values, as often as asked.
        const int printed = RunAlignmentTests(align, [&nota](int Times) {
            // The repeating and the question on the terminal are left to RunAlignmentTests, which
            // calls this for the number of forms it wants. Throwing ends the series at the first
            // failure, with the reason taken from the channel.
            if (!nota.PrintAlignment(Times)) throw Exception(OpenFailure(*nota.Channel()));
        });
        Status() << TrFormatPlural("printed %1 alignment test of %2", "printed %1 alignment tests of %2",
                                   static_cast<unsigned long>(printed), {std::to_string(printed), name})
                 << '\n';
        return 0;
    }
    // Zero stands for a document without a date. A date stored in the form is kept, and the
    // alignment test has returned before this point, so it leaves the date alone.
    if (nota.NTFIdent()->DataEmissao() == 0) nota.NTFIdent()->SetDataEmissao(Date());
    nota.SetCopies(copies);
    int lines = 0;
    // The counter is hooked in only when the form has no handler, so the form's own one is never
    // replaced. The hook holds a reference to the local variable and is meant for the PrintNota
    // call just below, while that variable is alive.
    if (!nota.OnPrint) nota.OnPrint = [&lines](TPersistent*, int, bool&) { ++lines; };
    if (!nota.PrintNota()) {
        // A false result has several causes. An error recorded by the channel is the most exact
        // one and is told first; without it the message can only list the possibilities.
        if (!nota.Channel()->LastError().empty()) throw Exception(OpenFailure(*nota.Channel()));
        throw Exception(
            TrFormat("%1 was not printed: the products total is not positive, the output did not open, or the document "
                     "was cancelled",
                     {name}));
    }
    Status() << PrintedLine(nota, lines, name) << '\n';
    return 0;
}

// Makes the command known by the word nota, with the short text that describes it.
const TCommandRegistration kRegistration{{"nota", TrMark("print the invoice or billing note of a form"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
