// linhagrafo print: a report of a form file printed through the driver manager.
#include <iostream>
#include <vector>

#include "cli.h"
#include "linhagrafo/core/char_tables.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/preview/page_renderer.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/printable.h"
#include "form_check.h"
#include "form_runner.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp = TrMark(
    "usage: linhagrafo print FORM [--report NAME] [--printer INDEX|NAME] [--file PATH]\n"
    "                        [--driver NAME] [--no-spool] [--pages LIST] [--data NAME=FILE]\n"
    "                        [--param NAME=VALUE]... [--drawer] [--copies N] [--align [N]]\n"
    "\n"
    "Runs a report of the form file FORM against its data and prints it, with the printer\n"
    "commands of the driver, to the current printer or to the one chosen here.\n"
    "\n"
    "  --report NAME     the report component to run (default: the form's first report)\n"
    "  --data NAME=FILE  the file the form's CSV or JSON dataset NAME reads instead of its own\n"
    "                    (- for standard input: erp-export | linhagrafo print F --data pedidos=-);\n"
    "                    may be given for several datasets\n"
    "  --printer WHICH   index in 'linhagrafo printers' or a printer's name\n"
    "  --file PATH       print to the file PATH (the file entry \"Arquivo\"); written from empty;\n"
    "                    - writes the printer stream to standard output (without the spool)\n"
    "  --driver NAME     printer driver model (see 'linhagrafo drivers list'), e.g. PADRAO\n"
    "  --no-spool        write straight to the device, without the spool server\n"
    "  --copies N        print N copies (1 to 999), each the whole document, in one job\n"
    "  --align [N]       the alignment test instead of the report: its first page with X (text)\n"
    "                    and 9 (numbers, dates, page numbers) to each data cell's width in place\n"
    "                    of its value; N times, or, without N on a terminal, again until the\n"
    "                    answer to \"Aligned? [y/N]\" is y. No value of the data is printed\n"
    "  --pages LIST      print only these pages: FROM-TO, one page N, or a list such as 1-3,5;\n"
    "                    pages the report does not have are an error, found before anything\n"
    "                    is printed\n"
    "  --param NAME=VALUE  the value of the parameter :NAME of the form's queries (again for\n"
    "                    each parameter), typed as the query declares it (Params), else text;\n"
    "                    dates as 2026-01-31 or as the locale writes them\n"
    "  --drawer          open the cash drawer after the document (the driver's DrawerText;\n"
    "                    a driver without one is an error, found before anything is printed)\n"
    "\n"
    "The choices hold for this run only; the stored printer settings are left as they were.\n"
    "Environment: LINHAGRAFO_LOCALE=pt_BR pins Brazilian dates and numbers;\n"
    "LINHAGRAFO_FIXED_DATE=2026-01-31T10:20:30 pins the date and time the report prints.\n"
    "See docs/cli.md for the generic event handlers a form may name.\n");

// Once, on stderr: the characters of the run's data values that the printer does not print as
// written, how often each, and what prints instead.
void ReportUnprintable(const TLinhagrafo& Report) {
    const TPrintedGlyphs* g = Report.UnprintableGlyphs();
    if (!g || Quiet()) return;
    int total = 0;
    std::string which;
    for (int c = 128; c < 256; ++c) {
        const int n = Report.UnprintableFound()[static_cast<size_t>(c)];
        if (n == 0) continue;
        total += n;
        const unsigned char b = static_cast<unsigned char>(c);
        which += (which.empty() ? "" : ", ") + TrFormat("'%1' as '%2' (%3)", {Utf8Of(g->Written(b)), Utf8Of(g->Glyph(b)),
                                                                           std::to_string(n)});
    }
    if (total == 0) return;
    std::cerr << "linhagrafo print: "
              << TrFormatPlural("warning: %1 character of the data does not print as written through the printer's "
                                "table %2: %3",
                                "warning: %1 characters of the data do not print as written through the printer's "
                                "table %2: %3",
                                static_cast<unsigned long>(total), {std::to_string(total), g->PrinterTable(), which})
              << '\n';
}

// The alignment test of a report: its first page, every data cell (and page number, date and
// time) printing a pattern of its width, 9 for numbers and dates and X for the rest, in place of
// its value; the labels and separators as they are. Times test prints, or one at a time until
// the person answers y.
int PrintAlignment(TLinhagrafo& Report, int Times) {
    for (const TLNCustomBand* band : Report.Bands())
        for (const TLNCustomPrintable* line : band->CompoList()) {
            TTextCells* cells = line->Cells();
            if (!cells) continue;
            for (int i = 0; i < cells->Count(); ++i) {
                TTextCell* cell = cells->GetItem(i);
                if (!cell || cell->DataType() == ctLabel || cell->DataType() == ctSeparator) continue;
                bool digits = cell->DataType() != ctData;
                if (!digits && cell->DataSet())
                    if (const TField* f = cell->DataSet()->FindField(cell->FieldName()))
                        digits = IsNumericFieldType(f->DataType()) || IsDateFieldType(f->DataType());
                const std::string pattern(static_cast<size_t>(std::max(cell->Width(), 1)), digits ? '9' : 'X');
                // After any handler of the form's: the value it made is not printed either.
                const auto handler = cell->OnPrint.Handler();
                cell->OnPrint = [handler, pattern](TPersistent* Sender, std::string& Text) {
                    if (handler) handler(Sender, Text);
                    Text = pattern;
                };
            }
        }
    Report.SetPageRange(1, 1);
    const int printed = RunAlignmentTests(Times, [&Report](int N) {
        Report.SetCopies(N);
        Report.Print();
    });
    Status() << TrFormatPlural("printed %1 alignment test of %2", "printed %1 alignment tests of %2",
                               static_cast<unsigned long>(printed), {std::to_string(printed), Cp1252ToUtf8(Report.Name())})
             << '\n';
    return 0;
}

int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    // --align takes an optional count: "--align 3", or "--align" alone (ask on a terminal).
    std::vector<std::string> words = Words;
    const int align = TakeAlignOption(words);
    const TParsedArgs args =
        ParseArgs(words, {"--report", "--printer", "--file", "--driver", "--pages", "--copies"}, {"--no-spool", "--drawer"},
                  {"--data", "--param"});
    const std::string& formFile = SinglePositional(args, TrMark("the form file"));
    const std::vector<TPageSpan> pageList = args.Has("--pages") ? ParsePageSpans(args.Get("--pages")) : std::vector<TPageSpan>{};
    const TPageRange pages = pageList.empty() ? TPageRange{} : TPageRange{pageList.front().From, pageList.back().To};
    const int copies = CopiesFrom(args);
    ApplyRunEnvironment();
    TRunOutput output(OutputChoiceFrom(args));
    // The form first: a form that does not load, or whose check finds an error, is what to mend
    // before a printer matters; nothing is sent for it.
    auto form = LoadRunForm(formFile, DataFilesFrom(args), RunParamsFrom(args));
    RefuseOnErrors(formFile, CheckForm(*form, RunDriverPage()));
    output.RequirePrinter();
    auto& report = FindFormComponent<TLinhagrafo>(*form, args.Get("--report"), formFile);
    if (InstallTerminalProgress()) report.SetShowProgres(true);
    report.SetPageList(pageList);
    if (args.Flags.count("--drawer")) report.SetOpenDrawer(true);
    report.SetCopies(copies);
    // A range beyond the report's end would print nothing but the run's form feed: the pages
    // are counted by a run that sends nothing to the printer first.
    if (!pages.All()) CheckPageRange(pages, RunPreview(report), report.Name());
    if (align >= 0) return PrintAlignment(report, align);
    // What the data holds that the printer will print otherwise, told once after the run.
    const TPrinterDriverManager& m = PrnManager();
    // Only when it can be told: a quiet run says nothing and so counts nothing.
    if (!Quiet() && !SameText(m.DriverName(), PreviewDriverName))
        report.CountUnprintable(SharedPrintedGlyphs(m.GetCharTable(m.DriverName())));
    report.Print();
    // The driver whose commands the run sent: the report's own choice, taken from the manager's
    // when it names a driver there (a name that names none leaves the text without commands).
    const std::string used = report.Printer()->PrnDriverName();
    const std::string driver = m.FindDriver(used) ? Cp1252ToUtf8(used) : std::string(Tr("none (plain text)"));
    const int printed = report.PagesPrinted();
    Status() << TrFormatPlural("printed %1 page of %2 to %3 (%4) with driver %5",
                               "printed %1 pages of %2 to %3 (%4) with driver %5", static_cast<unsigned long>(printed),
                               {std::to_string(printed), Cp1252ToUtf8(report.Name()),
                                Cp1252ToUtf8(m.SelectedDisplayName()), Cp1252ToUtf8(m.PrinterPort()),
                                driver})
             << '\n';
    ReportUnprintable(report);
    return 0;
}

// Run has internal linkage, so this object is what makes it reachable as a command. Its name,
// summary and function belong together.
const TCommandRegistration kRegistration{{"print", TrMark("print a report of a form file"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
