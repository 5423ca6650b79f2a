// linhagrafo html: a report of a form file exported as linked HTML pages.
#include <filesystem>
#include <iostream>

#include "cli.h"
#include "form_check.h"
#include "form_runner.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/html/htm_export.h"
#include "linhagrafo/html/registration.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo::cli {
namespace {

// Turns the words after the command into one configured run of an HTML exporter. Run checks the
// options first, then loads the form, refuses one whose check finds errors, settles on an exporter
// and a report, and puts the options on those two objects before the exporter writes its pages.
// The loaded form ties the steps together: exporter and report are plain pointers into it, so it
// has to live until the status line is out. The registration at the end hands Run to the rest of
// the program.
const char* const kHelp = TrMark(
    "usage: linhagrafo html FORM [--report NAME] [--exporter NAME] --out FILE\n"
    "                       [--single-page] [--no-links] [--pages FROM-TO] [--data NAME=FILE]\n"
    "                       [--param NAME=VALUE]...\n"
    "\n"
    "Exports a report of the form file FORM as HTML: one file per report page, the first named\n"
    "FILE and the others with the page number before the extension (vendas.htm, vendas2.htm,\n"
    "...), linked by a navigation bar at the foot of each page. The exporter stored in the form\n"
    "gives its font map, colours, margins and link texts; without one the defaults are used.\n"
    "Existing files of those names are replaced. A report with no page leaves one empty page.\n"
    "\n"
    "  --report NAME    the report to export (default: the exporter's report, else the form's\n"
    "                   first report)\n"
    "  --data NAME=FILE the file the form's CSV or JSON dataset NAME reads instead of its own\n"
    "                   (- for standard input), as for 'linhagrafo print'\n"
    "  --exporter NAME  the HTML exporter of the form to use (default: its first one)\n"
    "  --out FILE       the first page file (its folder is made when missing)\n"
    "  --single-page    the whole report as one file\n"
    "  --no-links       no navigation bars\n"
    "  --pages FROM-TO  export only these pages (or one page N), as 'linhagrafo print' does;\n"
    "                   the files are still named from FILE on, and their titles give the\n"
    "                   report's page numbers\n"
    "\n"
    "Environment: LINHAGRAFO_LOCALE, LINHAGRAFO_FIXED_DATE as for 'linhagrafo print'.\n");

// The form's first exporter, or null.
TLNHtmExport* FirstExporter(TComponent& Form) {
    // The form object is tested before its components, so a root that is itself an exporter wins
    // over the ones it holds.
    if (auto* e = dynamic_cast<TLNHtmExport*>(&Form)) return e;
    for (TComponent* c : Form.ComponentList())
        if (auto* e = dynamic_cast<TLNHtmExport*>(c)) return e;
    // Null is an ordinary result here: Run then makes an exporter of its own.
    return nullptr;
}

int Run(const std::vector<std::string>& Words) {
    // Help is answered before parsing, so it works without FORM and --out.
    if (WantsHelp(Words)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    const TParsedArgs args = ParseArgs(Words, {"--report", "--exporter", "--out", "--pages"}, {"--single-page", "--no-links"}, {"--data", "--param"});
    const std::string& formFile = SinglePositional(args, TrMark("the form file"));
    // A missing --out and an empty one are refused alike, because the folder and the page file
    // names are both taken from it.
    if (!args.Has("--out") || args.Get("--out").empty()) throw TUsageError{Tr("--out FILE is needed")};
    const std::string out = args.Get("--out");
    const TPageRange pages = args.Has("--pages") ? ParsePageRange(args.Get("--pages")) : TPageRange{};
    ApplyRunEnvironment();
    // The form may hold an exporter component, so the HTML classes are registered before the form
    // is loaded.
    RegisterHtmlClasses();
    auto form = LoadRunForm(formFile, DataFilesFrom(args), RunParamsFrom(args));
    // What check would report, said before files are spent on it (fonts are the printer's
    // business, not this command's); an error stops the run.
    RefuseOnErrors(formFile, CheckForm(*form, nullptr));

    // With --exporter the result is the address of a found component and so not null; only the
    // search for the first exporter can leave null for the next step.
    TLNHtmExport* exporter = args.Has("--exporter")
                                 ? &FindFormComponent<TLNHtmExport>(*form, args.Get("--exporter"), formFile)
                                 : FirstExporter(*form);
    if (!exporter) exporter = new TLNHtmExport(form.get());  // owned by the form
    TLinhagrafo* report = nullptr;
    // --report wins over the report stored in the exporter. When neither is there, the search runs
    // without a name and gives the form's first report.
    if (args.Has("--report") || !exporter->Report())
        report = &FindFormComponent<TLinhagrafo>(*form, args.Get("--report"), formFile);
    else
        report = exporter->Report();

    // A bare name such as vendas.htm has an empty parent path and needs no folder. For
    // out/html/vendas.htm both out and out/html are made when missing; folders that exist already
    // are no error.
    const std::filesystem::path folder = std::filesystem::path(out).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    exporter->SetReport(report);
    exporter->SetHtmFileName(out);
    // The two flags can only switch a setting off. Without them the exporter keeps what the form
    // stored, or its defaults.
    if (args.Has("--single-page")) exporter->SetMultiplePages(false);
    if (args.Has("--no-links")) exporter->SetLinkPages(false);
    if (InstallTerminalProgress()) report->SetShowProgres(true);
    // The range belongs to the report, not to the exporter, and must be set before the preview run
    // and the export, which both work on this report.
    report->SetPageRange(pages.From, pages.To);
    // A range past the report's end is refused before any file is written, as print does.
    if (!pages.All()) CheckPageRange(pages, RunPreview(*report), report->Name());
    exporter->Execute();

    // The status line names the files really written (a long extension is cut to five
    // characters), and says when the one file is an empty page.
    const int files = exporter->PageCount();
    const std::string count = std::to_string(files), name = Cp1252ToUtf8(report->Name());
    const std::string first = exporter->GetHtmSeqFileName(1);
    // The empty page is tested first: one file was written in that case too, and the last branch
    // would report it as a page of the report.
    if (exporter->WroteEmptyPage())
        Status() << TrFormat("wrote an empty page to %1: %2 has no page to export", {first, name});
    else if (files > 1)
        Status() << TrFormat("wrote %1 pages of %2 in %1 files, %3 first", {count, name, first});
    else
        Status() << TrFormatPlural("wrote %1 page of %2 to %3", "wrote %1 pages of %2 to %3",
                                   static_cast<unsigned long>(files), {count, name, first});
    Status() << '\n';
    return 0;
}

// Run is local to this file, so this entry is the way the program reaches it by the word html.
const TCommandRegistration kRegistration{{"html", TrMark("export a report of a form file as linked HTML pages"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
