#include "page_images.h"

#include <cstdio>
#include <filesystem>
#include <regex>
#include <system_error>

#include "linhagrafo/config.h"
#include "linhagrafo/platform/exceptions.h"
#ifdef LINHAGRAFO_HAVE_QT
#include "linhagrafo/qt/application.h"
#include "linhagrafo/qt/page_output.h"
#endif

namespace linhagrafo::cli {

namespace fs = std::filesystem;

std::string PagePngName(int n) {
    char b[32];
    std::snprintf(b, sizeof b, "page-%03d.png", n);
    return b;
}

#ifdef LINHAGRAFO_HAVE_QT

bool CanDrawPages() { return true; }

std::vector<std::string> WritePagePngs(const std::vector<TPageImage>& Pages, const std::string& Dir) {
    EnsureQtApplication();
    std::error_code ec;
    fs::create_directories(Dir, ec);
    if (!fs::is_directory(Dir)) throw Exception("cannot make the folder " + Dir + (ec ? ": " + ec.message() : ""));
    static const std::regex kPng("page-[0-9]{3,}\\.png");
    for (const auto& entry : fs::directory_iterator(Dir)) {
        if (!entry.is_regular_file() || !std::regex_match(entry.path().filename().string(), kPng)) continue;
        if (!fs::remove(entry.path(), ec) && ec) throw Exception("cannot remove " + entry.path().string() + ": " + ec.message());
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

#else

namespace {
[[noreturn]] void NoQt() {
    throw Exception("this linhagrafo was built without the Qt layer (LINHAGRAFO_WITH_QT=OFF), which draws "
                    "pages: --png and --pdf are not available");
}
}  // namespace

bool CanDrawPages() { return false; }
std::vector<std::string> WritePagePngs(const std::vector<TPageImage>&, const std::string&) { NoQt(); }
void WritePagePdf(const std::vector<std::string>&, const std::string&, const std::string&) { NoQt(); }

#endif

}  // namespace linhagrafo::cli
