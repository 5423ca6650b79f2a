// linhagrafo preview: a report of a form file run as a preview, its page files kept in a folder.
#include <iostream>

#include "cli.h"
#include "form_runner.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp =
    "usage: linhagrafo preview FORM [--report NAME] --pages-dir DIR [--pages FROM-TO]\n"
    "\n"
    "Runs a report of the form file FORM as a preview and copies its page files into DIR:\n"
    "one text file per page (\"LNP<time>.<page>\"), a header line with the page size, then the\n"
    "page's lines with their font markers, as the preview window draws them.\n"
    "\n"
    "  --report NAME     the report component to run (default: the form's first report)\n"
    "  --pages-dir DIR   where the page files go (made when missing); page files of earlier\n"
    "                    runs (LNP*.NNN) are removed from it first, other files are left alone\n"
    "  --pages FROM-TO   only these pages (or one page N); pages the report does not have\n"
    "                    are an error\n"
    "\n"
    "Environment: LINHAGRAFO_LOCALE, LINHAGRAFO_FIXED_DATE as for 'linhagrafo print'.\n";

int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << kHelp;
        return 0;
    }
    const TParsedArgs args = ParseArgs(Words, {"--report", "--pages-dir", "--pages"}, {});
    const std::string& formFile = SinglePositional(args, "the form file");
    if (!args.Has("--pages-dir")) throw TUsageError{"--pages-dir DIR is needed"};
    const std::string dir = args.Get("--pages-dir");
    const TPageRange pages = args.Has("--pages") ? ParsePageRange(args.Get("--pages")) : TPageRange{};
    ApplyRunEnvironment();
    auto form = LoadRunForm(formFile);
    auto& report = FindFormComponent<TLinhagrafo>(*form, args.Get("--report"), formFile);
    if (InstallTerminalProgress()) report.SetShowProgres(true);
    report.SetPageRange(pages.From, pages.To);
    CheckPageRange(pages, RunPreview(report), report.Name());
    const auto copies = CopyPageFiles(*report.PageStore(), dir);
    Status() << "wrote " << copies.size() << (copies.size() == 1 ? " page file" : " page files") << " of "
              << Cp1252ToUtf8(report.Name()) << " to " << dir << '\n';
    return 0;
}

const TCommandRegistration kRegistration{{"preview", "run a report as a preview and keep its page files", Run}};

}  // namespace
}  // namespace linhagrafo::cli
