#include "page_images.h"

#include "cli.h"

#include <cstdio>
#include <filesystem>
#include <regex>
#include <system_error>

#include "linhagrafo/config.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/report/report.h"
#ifdef LINHAGRAFO_HAVE_QT
#include "linhagrafo/qt/application.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/qt/page_output.h"
#include "linhagrafo/qt/preview_form.h"
#endif

namespace linhagrafo::cli {

namespace fs = std::filesystem;

std::string PagePngName(int n) {
    char b[32];
    std::snprintf(b, sizeof b, "page-%03d.png", n);
    return b;
}

TWindowSize ParseWindowSize(const std::string& Text) {
    static const std::regex kSize("([0-9]{3,5})x([0-9]{3,5})");
    std::smatch m;
    if (std::regex_match(Text, m, kSize)) {
        const TWindowSize size{std::stoi(m[1]), std::stoi(m[2])};
        if (size.Width >= 200 && size.Width <= 10000 && size.Height >= 200 && size.Height <= 10000) return size;
    }
    throw TUsageError{TrFormat("bad window size '%1' (WIDTHxHEIGHT in pixels, each 200 to 10000: 1000x800)", {Text})};
}

#ifdef LINHAGRAFO_HAVE_QT

bool CanDrawPages() { return true; }

std::vector<std::string> WritePagePngs(const std::vector<TPageImage>& Pages, const std::string& Dir) {
    EnsureQtApplication();
    std::error_code ec;
    fs::create_directories(Dir, ec);
    if (!fs::is_directory(Dir))
        throw Exception(ec ? TrFormat("cannot make the folder %1: %2", {Dir, ec.message()})
                           : TrFormat("cannot make the folder %1", {Dir}));
    static const std::regex kPng("page-[0-9]{3,}\\.png");
    for (const auto& entry : fs::directory_iterator(Dir)) {
        if (!entry.is_regular_file() || !std::regex_match(entry.path().filename().string(), kPng)) continue;
        if (!fs::remove(entry.path(), ec) && ec)
            throw Exception(TrFormat("cannot remove %1: %2", {entry.path().string(), ec.message()}));
    }
    std::vector<std::string> written;
    for (const auto& p : Pages) {
        const std::string png = (fs::path(Dir) / PagePngName(p.Number)).string();
        WritePagePng(p.PageFile, png);
        written.push_back(png);
    }
    return written;
}

void WritePagePdf(const std::vector<std::string>& PageFiles, const std::string& PdfFile, const std::string& Title) {
    EnsureQtApplication();
    WritePagesPdf(PageFiles, PdfFile, Title);
}

void RequireWindows() {
    if (!HasDisplay())
        throw Exception(
            Tr("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set (draw the pages without one "
               "with --png DIR or --pdf FILE)"));
}

void UseQtWindows() {
    EnsureQtApplication();
    InstallQtInteraction();
}

void ShowReportWindow(TLinhagrafo& Report, TWindowSize Size) {
    UseQtWindows();
    TLNPreviewForm form;
    if (Size.Width > 0) form.resize(Size.Width, Size.Height);
    form.Execute(&Report);
}

void ShowPagesWindow(TLNViewCtrl& Store, const std::string& Title, TWindowSize Size) {
    UseQtWindows();
    TLNPreviewForm form;
    if (Size.Width > 0) form.resize(Size.Width, Size.Height);
    form.ExecutePages(&Store, Title);
}

#else

namespace {
#include "linhagrafo/platform/i18n.h"
[[noreturn]] void NoQt(const char* What) {
    throw Exception(
        TrFormat("this linhagrafo was built without the Qt layer (LINHAGRAFO_WITH_QT=OFF): %1 not available", {What}));
}
}  // namespace

bool CanDrawPages() { return false; }
std::vector<std::string> WritePagePngs(const std::vector<TPageImage>&, const std::string&) { NoQt("--png is"); }
void WritePagePdf(const std::vector<std::string>&, const std::string&, const std::string&) { NoQt("--pdf is"); }
void RequireWindows() { NoQt("windows are"); }
void UseQtWindows() { NoQt("windows are"); }
void ShowReportWindow(TLinhagrafo&, TWindowSize) { NoQt("windows are"); }
void ShowPagesWindow(TLNViewCtrl&, const std::string&, TWindowSize) { NoQt("windows are"); }

#endif

}  // namespace linhagrafo::cli
