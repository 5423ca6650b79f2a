// linhagrafo preview: a report of a form file run as a preview, its page files kept in a folder.
#include <iostream>
#include <optional>

#include "cli.h"
#include "form_check.h"
#include "form_runner.h"
#include "linhagrafo/preview/pdf_document.h"
#include "page_images.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo::cli {
namespace {

// Runs a report once and passes its pages to as many outputs as the command line asks for. Run
// tests the options and the display before the costly part, then loads the form, makes the
// preview, and collects the page files with their numbers in two lists that the folder, PNG and
// PDF steps share. The folder step comes first because it may move the files and correct both
// lists. The window comes last and reads the page files where the store left them.
const char* const kHelp = TrMark(
    "usage: linhagrafo preview FORM [--report NAME] [--pages FROM-TO] [--data NAME=FILE]\n"
    "                          (--window | --png DIR | --pdf FILE [--paper NAME] | --pages-dir DIR)...\n"
    "                          [--printer INDEX|NAME] [--file PATH] [--driver NAME] [--no-spool]\n"
    "                          [--window-size WIDTHxHEIGHT] [--param NAME=VALUE]...\n"
    "\n"
    "Runs a report of the form file FORM as a preview and shows or keeps its pages:\n"
    "  --window          the preview window: pages, zoom, full screen, and printing from it\n"
    "                    (to the printer of the run: the current one, or --printer, --file,\n"
    "                    --driver and --no-spool as for 'linhagrafo print'); the run shows a\n"
    "                    progress window whose \"Cancelar\" ends it. Needs a display (DISPLAY or\n"
    "                    WAYLAND_DISPLAY); --window-size opens it at that size in pixels\n"
    "  --png DIR         one PNG picture per page, DIR/page-001.png and on (numbered as the\n"
    "                    report numbers its pages), drawn as the preview window draws them:\n"
    "                    the sheet, its margin guides and the text in fixed-pitch faces at 96\n"
    "                    pixels per inch; they replace the PNGs of an earlier run (page-NNN.png)\n"
    "                    as a set once every one is written: a failed run leaves those as they were\n"
    "  --pdf FILE        one PDF document with a sheet of paper per page, the lines at six an\n"
    "                    inch and the columns at their fonts' pitch, as the printer puts them;\n"
    "                    its text is text, to search and copy\n"
    "  --paper NAME      the PDF's paper: continuous (the default: 8.5 x 11 in for up to 80\n"
    "                    columns, 14.875 x 11 in for more), letter or a4\n"
    "  --pages-dir DIR   the page files themselves: one text file per page (\"LNP<time>.<page>\"),\n"
    "                    a header line with the page size, then the page's lines with their font\n"
    "                    markers; they replace the page files of an earlier run (LNP*.NNN) in DIR\n"
    "                    as a set, as the PNGs do\n"
    "\n"
    "  --report NAME     the report component to run (default: the form's first report)\n"
    "  --data NAME=FILE  the file the form's CSV or JSON dataset NAME reads instead of its own\n"
    "                    (- for standard input), as for 'linhagrafo print'\n"
    "  --pages FROM-TO   only these pages (or one page N); pages the report does not have\n"
    "                    are an error\n"
    "\n"
    "Pictures and PDFs need no display: without one the tool draws off screen. The page files\n"
    "of a run can be shown again later with 'linhagrafo show DIR --window'.\n"
    "Environment: LINHAGRAFO_LOCALE, LINHAGRAFO_FIXED_DATE as for 'linhagrafo print'.\n");

// The outputs can be combined, and they are made in a fixed order whatever the order of the words.
// A failure in one throws, so the later ones are not made, while files written by the earlier ones
// stay.
int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    const TParsedArgs args = ParseArgs(Words, {"--report", "--pages-dir", "--pages", "--png", "--pdf", "--paper", "--printer",
                                               "--file", "--driver", "--window-size"},
                                       {"--window", "--no-spool"}, {"--data", "--param"});
    const std::string& formFile = SinglePositional(args, TrMark("the form file"));
    const bool window = args.Has("--window");
    // At least one output is required, since the pages would otherwise be made and shown nowhere.
    if (!window && !args.Has("--pages-dir") && !args.Has("--png") && !args.Has("--pdf"))
        throw TUsageError{Tr("say where the pages go: --window, --png DIR, --pdf FILE or --pages-dir DIR")};
    // Without the window nothing is printed, so these options would have no effect. Saying so is
    // clearer than ignoring them, and the message names the first one found.
    if (!window)
        for (const char* o : {"--printer", "--file", "--driver", "--no-spool", "--window-size"})
            if (args.Has(o))
                throw TUsageError{TrFormat("%1 is about the preview window: it needs --window", {o})};
    if (args.Has("--paper") && !args.Has("--pdf")) throw TUsageError{Tr("--paper is the paper of the PDF: it needs --pdf")};
    // Stays empty without --paper, and the PDF step passes it on like that to get the default
    // paper.
    const std::string paper = args.Get("--paper");
    if (args.Has("--paper")) PdfPaperByName(paper);  // an unknown paper is said before the run
    // Only PNGs are refused here, before the report is run; the message points to the two outputs
    // that work without Qt.
    if (args.Has("--png") && !CanDrawPages())
        throw Exception(Tr("this linhagrafo was built without the Qt layer, which draws pages: use --pages-dir or --pdf"));
    const TWindowSize size = args.Has("--window-size") ? ParseWindowSize(args.Get("--window-size")) : TWindowSize{};
    // A missing display is found out now, not after the whole report has been run.
    if (window) RequireWindows();
    const TPageRange pages = args.Has("--pages") ? ParsePageRange(args.Get("--pages")) : TPageRange{};
    ApplyRunEnvironment();
    auto form = LoadRunForm(formFile, DataFilesFrom(args), RunParamsFrom(args));
    // What check would report, said before files are spent on it (fonts are the printer's
    // business, not this command's); an error stops the run.
    RefuseOnErrors(formFile, CheckForm(*form, nullptr));
    auto& report = FindFormComponent<TLinhagrafo>(*form, args.Get("--report"), formFile);
    // Printing from the window goes where the command line says, for as long as the window is open.
    std::optional<TRunOutput> output;
    // The output is made for the window only, but its variable stands outside this block so that
    // it lasts until ShowReportWindow returns.
    if (window) {
        output.emplace(OutputChoiceFrom(args));
        // Comes before the report is told to show progress, so that the run's progress appears in
        // a window and not on the terminal.
        UseQtWindows();
        report.SetShowProgres(true);
    } else if (InstallTerminalProgress()) {
        report.SetShowProgres(true);
    }
    // Has to come before RunPreview, which makes the pages of this range.
    report.SetPageRange(pages.From, pages.To);
    // The preview runs first, as an argument, and its result is what the range is compared with.
    // Pages the report does not have raise an error here, before any output is written.
    CheckPageRange(pages, RunPreview(report), report.Name());
    // A reference into the report, not a copy. It is taken after the run, and both report and
    // store stay alive with the form.
    const TLNViewCtrl& store = *report.PageStore();
    const std::string name = Cp1252ToUtf8(report.Name());
    // The pages as the run left them, in page order.
    std::vector<TPageImage> images;
    // Runs parallel to images: the same index is the same page in both lists, and the steps below
    // depend on it.
    std::vector<std::string> files;
    // The numbers are the report's own, and PageCount serves as the last page number. A start of 3
    // and a count of 5 give the pages 3, 4 and 5, not five pages.
    for (int n = store.StartPage(); n <= store.PageCount(); ++n) {
        const std::string file = store.GetPage(n);
        // A page without a file is left out of both lists, which keeps their indexes matched. The
        // numbers may then have gaps, so they are stored with the images.
        if (file.empty()) continue;
        images.push_back({file, n});
        files.push_back(file);
    }
    if (args.Has("--pages-dir")) {
        const std::string dir = args.Get("--pages-dir");
        // Without the window (which reads the store's files) the pages are moved into the folder,
        // and the pictures and the PDF are made from them there.
        const auto copies = CopyPageFiles(store, dir, !window);
        // After a move the old paths lead nowhere, so both lists must point to the new files
        // before pictures or a PDF are made. Equal sizes are the condition for pairing them by
        // index. With the window open the files were copied, and the old paths still hold.
        if (!window && copies.size() == files.size()) {
            files = copies;
            // Only the path changes; the page number stays, because the PNG names are made from
            // it.
            for (size_t i = 0; i < images.size(); ++i) images[i].PageFile = copies[i];
        }
        Status() << TrFormatPlural("wrote %1 page file of %2 to %3", "wrote %1 page files of %2 to %3", copies.size(),
                                   {std::to_string(copies.size()), name, dir})
                 << '\n';
    }
    if (args.Has("--png")) {
        const std::string dir = args.Get("--png");
        const auto pngs = WritePagePngs(images, dir);
        // The case of no pictures has its own wording, as the other one reads the first image,
        // which an empty list does not have.
        if (pngs.empty())
            Status() << TrFormat("wrote 0 PNG pages of %1 to %2", {name, dir});
        else
            Status() << TrFormatPlural("wrote %1 PNG page of %2 to %3 (%4 first)",
                                       "wrote %1 PNG pages of %2 to %3 (%4 first)", pngs.size(),
                                       {std::to_string(pngs.size()), name, dir, PagePngName(images.front().Number)});
        Status() << '\n';
    }
    if (args.Has("--pdf")) {
        // A PDF without pages is an error, whereas the PNG and folder steps just report a count of
        // zero.
        if (files.empty()) throw Exception(TrFormat("the preview of %1 has no pages to write to a PDF", {name}));
        const std::string pdf = args.Get("--pdf");
        // A report without a title lends its component name to the document.
        const std::string title = report.ReportTitle().empty() ? report.Name() : report.ReportTitle();
        WritePagePdf(files, pdf, Cp1252ToUtf8(title), paper);
        Status() << TrFormatPlural("wrote %1 page of %2 to the PDF %3", "wrote %1 pages of %2 to the PDF %3",
                                   files.size(), {std::to_string(files.size()), name, pdf})
                 << '\n';
    }
    // By now the requested files are written, so closing the window loses none of them.
    if (window) ShowReportWindow(report, size);
    return 0;
}

// Links the word preview to Run, which is not visible outside this file.
const TCommandRegistration kRegistration{
    {"preview", TrMark("run a report as a preview: the window, PNG pictures, a PDF or the page files"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
