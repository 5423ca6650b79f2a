// linhagrafo classes: the reference of the form format, from the property tables themselves.
#include <iostream>

#include "cli.h"
#include "form_reference.h"
#include "form_runner.h"
#include "linhagrafo/platform/i18n.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp = TrMark(
    "usage: linhagrafo classes [CLASS | --markdown]\n"
    "\n"
    "Without CLASS: every class a form may name or hold, one per line: its name, its parent, and\n"
    "\"held\" for one that no object line names (an ancestor, or an object or item its owner\n"
    "makes).\n"
    "With CLASS: its class tree, every published property with its type, default (\"-\" when it\n"
    "is always stored) and the names of its enumeration values, and every event with the generic\n"
    "handlers a form may bind to it without code.\n"
    "--markdown writes the reference of the form format (docs/forms.md) on standard output.\n"
    "All of it comes from the tables the form reader itself uses.\n");

// Picks one of three texts by the arguments: the whole reference, the list of classes, or one
// class. Every normal return is 0; a wrong command line leaves as TUsageError, which ends the tool
// with status 2.
int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    const TParsedArgs args = ParseArgs(Words, {}, {"--markdown"});
    // At most one CLASS is accepted, and index 1 is the first surplus word: "classes A B" reports
    // B.
    if (args.Positional.size() > 1) throw TUsageError{TrFormat("unexpected argument '%1'", {args.Positional[1]})};
    if (args.Has("--markdown")) {
        // A CLASS given together with --markdown is refused, not silently ignored.
        if (!args.Positional.empty()) throw TUsageError{Tr("--markdown writes every class: give no CLASS")};
        std::cout << FormsMarkdown();
    } else if (args.Positional.empty()) {
        std::cout << ClassListText();
    } else {
        // Exactly one word is left here, since more than one was refused above and none took the
        // branch before, so front() has an element.
        std::cout << ClassText(args.Positional.front());
    }
    return 0;
}

const TCommandRegistration kRegistration{
    {"classes", TrMark("list the classes and properties a form file may hold"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
