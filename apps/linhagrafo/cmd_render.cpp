// linhagrafo render: page files that exist (kept by 'preview --pages-dir' or by an application)
// drawn as PNG pictures or a PDF.
#include <iostream>

#include "cli.h"
#include "form_runner.h"
#include "linhagrafo/preview/pdf_document.h"
#include "page_images.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp = TrMark(
    "usage: linhagrafo render PAGEFILE... (--png DIR | --pdf FILE [--paper NAME])...\n"
    "\n"
    "Draws page files of the preview (a header line \"#!LinhagrafoFile!##!Page(lines,columns)!#\",\n"
    "then the page's lines with their font markers) as the preview window draws them:\n"
    "  --png DIR    one PNG picture per page file, in the order given: DIR/page-001.png, ...;\n"
    "               they replace the PNGs of an earlier run (page-NNN.png) as a set once\n"
    "               every one is written: a failed run leaves those as they were\n"
    "  --pdf FILE   one PDF document with a sheet of paper per page file, its lines at six an\n"
    "               inch and its columns at their fonts' pitch; its text is text\n"
    "  --paper NAME the PDF's paper: continuous (the default: 8.5 x 11 in for up to 80 columns,\n"
    "               14.875 x 11 in for more), letter or a4\n"
    "\n"
    "A file that is not a page file is an error and nothing is written for it. A sheet is at\n"
    "most 250 lines by 300 columns; a header asking for more is drawn at that size, one asking\n"
    "for 0 or fewer at 60 by 80. Needs no display: without one the tool draws off screen.\n");

// The choices are checked first and the pages drawn after, so a usage error leaves no output
// behind. Failures arrive as exceptions from the calls below; reaching the end means every output
// asked for was written.
int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    // All three options take a value, and the words left over are the page files, whose order
    // becomes the page order in both outputs.
    const TParsedArgs args = ParseArgs(Words, {"--png", "--pdf", "--paper"}, {});
    if (args.Positional.empty()) throw TUsageError{Tr("name the page files to draw")};
    if (!args.Has("--png") && !args.Has("--pdf"))
        throw TUsageError{Tr("say where the pages go: --png DIR or --pdf FILE")};
    // A paper without a PDF is refused rather than ignored, also when --png alone would have given
    // the command something to do.
    if (args.Has("--paper") && !args.Has("--pdf")) throw TUsageError{Tr("--paper is the paper of the PDF: it needs --pdf")};
    const std::string paper = args.Get("--paper");
    // Called just for the exception it raises; the result is dropped, and WritePagePdf gets the
    // name again.
    if (args.Has("--paper")) PdfPaperByName(paper);  // an unknown paper is said before anything is drawn
    const auto& files = args.Positional;
    // The two outputs are independent and may both be asked for in one run. The PNGs come first:
    // if they fail, the PDF is not begun, while a PDF that fails leaves the PNGs already written
    // in place.
    if (args.Has("--png")) {
        std::vector<TPageImage> pages;
        // Pages are numbered from 1 by their place on the command line, so the third file is page
        // 3; a file named twice gets two numbers and two pictures.
        for (size_t i = 0; i < files.size(); ++i) pages.push_back({files[i], static_cast<int>(i + 1)});
        const std::string dir = args.Get("--png");
        const auto pngs = WritePagePngs(pages, dir);
        Status() << TrFormatPlural("wrote %1 PNG page to %2", "wrote %1 PNG pages to %2", pngs.size(),
                                   {std::to_string(pngs.size()), dir})
                 << '\n';
    }
    if (args.Has("--pdf")) {
        const std::string pdf = args.Get("--pdf");
        // The front element exists because an empty list of files was refused above.
        WritePagePdf(files, pdf, files.front(), paper);
        Status() << TrFormatPlural("wrote %1 page to the PDF %2", "wrote %1 pages to the PDF %2", files.size(),
                                   {std::to_string(files.size()), pdf})
                 << '\n';
    }
    return 0;
}

const TCommandRegistration kRegistration{{"render", TrMark("draw page files as PNG pictures or a PDF"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
