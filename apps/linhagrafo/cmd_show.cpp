// linhagrafo show: page files kept by 'preview --pages-dir' shown again in the preview window.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "cli.h"
#include "form_runner.h"
#include "page_images.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/text_file.h"
#include "linhagrafo/preview/page_store.h"

namespace linhagrafo::cli {
namespace {

namespace fs = std::filesystem;

const char* const kHelp = TrMark(
    "usage: linhagrafo show PAGESDIR --window [--window-size WIDTHxHEIGHT]\n"
    "\n"
    "Shows the page files in PAGESDIR (\"LNP<time>.<page>\", as 'linhagrafo preview --pages-dir'\n"
    "keeps them) in the preview window, in the order of their page numbers, the first one's\n"
    "number first. Printing is off: the pages are not a report. Needs a display (DISPLAY or\n"
    "WAYLAND_DISPLAY); 'linhagrafo render' draws page files without one.\n");

// The files are collected and sorted first, then copied one by one into a page store, and the
// window opens on the full store. The original files are only read.
int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    const TParsedArgs args = ParseArgs(Words, {"--window-size"}, {"--window"});
    const std::string& dir = SinglePositional(args, TrMark("the folder of page files"));
    if (!args.Has("--window"))
        throw TUsageError{Tr("--window is needed (linhagrafo render draws page files as pictures)")};
    const TWindowSize size = args.Has("--window-size") ? ParseWindowSize(args.Get("--window-size")) : TWindowSize{};
    RequireWindows();
    std::error_code ec;
    // The form with an error code does not throw, so a folder that is missing or unreadable ends
    // in the same message as a path that is not a folder.
    if (!fs::is_directory(dir, ec)) throw Exception(TrFormat("cannot read the folder %1: not a folder", {dir}));
    // The page files by their page numbers (the digits after the point).
    std::vector<std::pair<long long, fs::path>> pages;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // Subfolders and files with other names are skipped silently. The name test must come
        // before the conversion below, which expects digits after the last point.
        if (!e.is_regular_file() || !IsPageFileName(name)) continue;
        // The number is the part after the last point: "LNP123.7" gives 7.
        pages.emplace_back(std::stoll(name.substr(name.rfind('.') + 1)), e.path());
    }
    if (pages.empty()) throw Exception(TrFormat("no page files (LNP<time>.<page>) in %1", {dir}));
    // Sorting compares the numbers as values, so page 10 follows page 9, which sorting by name
    // would not do. Equal numbers are ordered by path.
    std::sort(pages.begin(), pages.end());
    // Into a page store of this process, numbered on from the first file's page.
    TLNViewCtrl store;
    // The limit is applied while the value is still a long long, so a huge number in a file name
    // cannot overflow the int. Only the first number is used: files 3, 5 and 6 are shown as pages
    // 3, 4 and 5.
    store.SetStartPage(static_cast<int>(std::min<long long>(pages.front().first, 1000000)));
    store.StartPreview();
    for (const auto& [number, path] : pages) {
        const std::string bytes = ReadFileBytes(path.string());
        const int fd = store.CreateNewPage();
        size_t done = 0;
        // write may take fewer bytes than it was given, so the loop goes on from done until the
        // whole file is copied. An empty file skips the loop and still becomes a page.
        while (done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                // The descriptor is a plain int that nothing else closes here, so it has to be
                // closed before the exception leaves.
                close(fd);
                throw Exception(TrFormat("cannot copy %1 for the window", {path.string()}));
            }
            done += static_cast<size_t>(n);
        }
        close(fd);
        // Posted only after all bytes are written and the descriptor is closed, so the store is
        // not told of a half-copied page.
        store.PostPage();
    }
    ShowPagesWindow(store, dir, size);
    return 0;
}

const TCommandRegistration kRegistration{{"show", TrMark("show page files in the preview window"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
