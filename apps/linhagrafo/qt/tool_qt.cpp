// The tool's module over the Qt layer (see tool_qt.h): page images, the preview window and the
// Qt dialogs.
#include "tool_qt.h"

#include <filesystem>
#include <regex>
#include <system_error>

#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/qt/application.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/qt/page_output.h"
#include "linhagrafo/qt/preview_form.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo::cli {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> WritePngs(const std::vector<TPageImage>& Pages, const std::string& Dir) {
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

void UseWindows() {
    EnsureQtApplication();
    InstallQtInteraction();
}

void ShowReport(TLinhagrafo& Report, TWindowSize Size) {
    UseWindows();
    TLNPreviewForm form;
    if (Size.Width > 0) form.resize(Size.Width, Size.Height);
    form.Execute(&Report);
}

void ShowPages(TLNViewCtrl& Store, const std::string& Title, TWindowSize Size) {
    UseWindows();
    TLNPreviewForm form;
    if (Size.Width > 0) form.resize(Size.Width, Size.Height);
    form.ExecutePages(&Store, Title);
}

}  // namespace
}  // namespace linhagrafo::cli

extern "C" __attribute__((visibility("default"))) const linhagrafo::cli::TToolQt* linhagrafo_tool_qt() {
    using namespace linhagrafo::cli;
    static const TToolQt api{WritePngs, UseWindows, ShowReport, ShowPages, linhagrafo::EndQtApplication};
    return &api;
}
