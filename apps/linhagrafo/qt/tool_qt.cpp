// The tool's module over the Qt layer (see tool_qt.h): page images, the preview window and the
// Qt dialogs.
#include "tool_qt.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/replacing_file_set.h"
#include "linhagrafo/qt/application.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/qt/page_output.h"
#include "linhagrafo/qt/preview_form.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo::cli {
namespace {

namespace fs = std::filesystem;

// A page picture an earlier run wrote: "page-" and 3 or more digits, ".png".
bool IsPagePng(std::string_view Name) {
    constexpr std::string_view head = "page-", tail = ".png";
    if (Name.size() < head.size() + 3 + tail.size() || !Name.starts_with(head) || !Name.ends_with(tail)) return false;
    const std::string_view number = Name.substr(head.size(), Name.size() - head.size() - tail.size());
    return std::all_of(number.begin(), number.end(), [](char C) { return C >= '0' && C <= '9'; });
}

std::vector<std::string> WritePngs(const std::vector<TPageImage>& Pages, const std::string& Dir) {
    EnsureQtApplication();
    std::error_code ec;
    fs::create_directories(Dir, ec);
    if (!fs::is_directory(Dir))
        throw Exception(ec ? TrFormat("cannot make the folder %1: %2", {Dir, ec.message()})
                           : TrFormat("cannot make the folder %1", {Dir}));
    // The pictures of an earlier run replaced as a set, once every new one is drawn and written
    // (each synced to disk once): a page that cannot be drawn or written leaves them as they were.
    TReplacingFileSet set(Dir, IsPagePng);
    for (const auto& p : Pages) set.Write(PagePngName(p.Number), PagePngBytes(p.PageFile));
    return set.Commit();
}

void UseWindows() {
    EnsureQtApplication();
    InstallQtInteraction();
}

void ShowReport(TLinhagrafo& Report, TWindowSize Size) {
    // Must come before the form is constructed, because a Qt widget cannot exist without the
    // application object.
    UseWindows();
    TLNPreviewForm form;
    // Testing the width is enough: ParseWindowSize sets both sides or throws, and the default of 0
    // keeps the form's own size.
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
