// linhagrafo check: the lint of a form file, before it wastes paper.
#include <iostream>

#include "cli.h"
#include "form_check.h"
#include "form_runner.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/printer/driver_manager.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp = TrMark(
    "usage: linhagrafo check FORM [--driver NAME] [--data NAME=FILE] [--param NAME=VALUE]...\n"
    "\n"
    "Loads the form file FORM with its data, as print does, and reports without printing:\n"
    "  errors    every handler name that nothing registers, every dataset that does not open\n"
    "            (with the database's message), every data cell whose field is not in its\n"
    "            dataset (it would print the field's name on every line) or that has no dataset,\n"
    "            every generic handler whose field is not in its dataset or, for Sum_, Avg_ and\n"
    "            RunningSum_, cannot be added up\n"
    "  warnings  every line wider than its report's PageWidth, every band that can never print\n"
    "            (a group band without DataBand or OnEvaluateExpression, two group bands on one\n"
    "            data band that are not nested, a group footer, column header or footer, child\n"
    "            or sub-detail band that nothing links, a detail band after the first that is no\n"
    "            band's child, a second summary or page footer), and every font of a cell that\n"
    "            the driver has no command for\n"
    "One finding per line on standard output (FORM: error: ... / FORM: warning: ...), and a count\n"
    "on stderr. Exit status 1 when there is an error, 0 with warnings only or none.\n"
    "print, preview, html and nota print the same findings on stderr before they run, and do not\n"
    "run a form with an error: nothing is sent.\n"
    "\n"
    "  --driver NAME     the driver whose commands the fonts need (default: the current one;\n"
    "                    PREVIEW, which prints plain text, checks no fonts)\n"
    "  --data NAME=FILE  the file the CSV or JSON dataset NAME reads, as for 'linhagrafo print';\n"
    "                    the first records of every such dataset are read to check their fields\n"
    "  --param NAME=VALUE  a value of a parameter of the form's queries, as for print\n"
    "\n"
    "Environment: LINHAGRAFO_LOCALE as for 'linhagrafo print'.\n");

// Collects the findings of loading the form and those of CheckForm in one list, so that a single
// pass prints them and a single pass counts them. A finding does not stop the command; a wrong
// command line or another failure leaves as an exception.
int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    const TParsedArgs args = ParseArgs(Words, {"--driver"}, {}, {"--data", "--param"});
    const std::string& formFile = SinglePositional(args, TrMark("the form file"));
    ApplyRunEnvironment();
    TOutputChoice choice;
    choice.Driver = args.Get("--driver");
    // The driver of the check holds for this run only, as for print.
    TRunOutput output(choice);
    std::vector<TFormFinding> findings;
    auto form = LoadFormForCheck(formFile, findings, DataFilesFrom(args), RunParamsFrom(args));
    // Appended after the findings of the load, so those are printed first. RunDriverPage takes no
    // driver name, which is why the output object above has to exist, and stay alive, while this
    // runs.
    for (const TFormFinding& f : CheckForm(*form, RunDriverPage())) findings.push_back(f);
    // The findings are what this command produces, so they go to standard output instead of the
    // default standard error, and can be piped apart from the count written below.
    PrintFindings(formFile, findings, std::cout);
    int errors = 0;
    size_t notes = 0;
    for (const TFormFinding& f : findings) {
        errors += f.Error;
        notes += f.Note;
    }
    // Warnings have no flag of their own: they are what is neither error nor note, so 5 findings
    // with 2 errors and 1 note leave 2 warnings. This relies on no finding having both Error and
    // Note set, since it would be subtracted twice and the unsigned result could wrap around.
    const size_t warnings = findings.size() - static_cast<size_t>(errors) - notes;
    // Each count needs its own plural form, so the error part is built first and then inserted as
    // %1 of the whole: "2 errors, 1 warning". Notes are printed above but not mentioned in this
    // line.
    const std::string errorCount =
        TrFormatPlural("%1 error", "%1 errors", static_cast<unsigned long>(errors), {std::to_string(errors)});
    Status() << TerminalText(formFile) << ": "
             << TrFormatPlural("%1, %2 warning", "%1, %2 warnings", warnings, {errorCount, std::to_string(warnings)})
             << '\n';
    return errors > 0 ? 1 : 0;
}

const TCommandRegistration kRegistration{{"check", TrMark("check a form file for faults without printing"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
