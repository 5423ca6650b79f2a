/*
 * Checks window sizes and the display, and forwards page drawing and preview windows to a Qt layer
 * through the function table ToolQt returns. The build decides where that table comes from: code
 * linked into the tool, or a module loaded on the first ToolQt call. Without Qt the same functions
 * exist, but those that would draw or open a window raise an exception. PDF writing bypasses the
 * layer in every build.
 */
#include "page_images.h"

#include "linhagrafo/preview/pdf_document.h"

#include "cli.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "linhagrafo/config.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/report/report.h"
#include "tool_qt.h"

namespace linhagrafo::cli {

TWindowSize ParseWindowSize(const std::string& Text) {
    // WIDTHxHEIGHT, each of 3 to 5 digits.
    const auto isNumber = [](std::string_view S) {
        // The five-digit limit keeps std::stoi from overflowing, and the digit test refuses signs,
        // spaces and a second 'x'.
        return S.size() >= 3 && S.size() <= 5 && std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
    };
    const size_t x = Text.find('x');
    if (x != std::string::npos && isNumber(std::string_view(Text).substr(0, x)) &&
        isNumber(std::string_view(Text).substr(x + 1))) {
        const TWindowSize size{std::stoi(Text.substr(0, x)), std::stoi(Text.substr(x + 1))};
        // The digit count alone is too loose: "150x800" passes it but fails here, as 150 is below
        // 200.
        if (size.Width >= 200 && size.Width <= 10000 && size.Height >= 200 && size.Height <= 10000) return size;
    }
    throw TUsageError{TrFormat("bad window size '%1' (WIDTHxHEIGHT in pixels, each 200 to 10000: 1000x800)", {Text})};
}

bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as not set.
        if (v && *v) return true;
    }
    return false;
}

#ifdef LINHAGRAFO_HAVE_QT

#ifdef LINHAGRAFO_TOOL_QT_LINKED

// Built with static libraries: the module's code is linked into the tool (a module would carry
// copies of the libraries and their state).
const TToolQt& ToolQt() { return *linhagrafo_tool_qt(); }

// Runs at the end of main even when nothing used Qt, so EndQtWindows must accept having no windows
// to end.
void EndToolQt() { ToolQt().EndQtWindows(); }

#else

namespace {

// The module's path: beside the platform library this tool loaded (where the package installs the
// module, and where the build puts it). By its name alone, through the tool's search path, when
// that library's path cannot be told.
std::string ToolQtPath() {
    // RTLD_NOLOAD only finds a library that is already loaded; the handle still adds a reference,
    // which dlclose gives back.
    void* platform = ::dlopen(LINHAGRAFO_PLATFORM_SONAME, RTLD_NOW | RTLD_NOLOAD);
    link_map* map = nullptr;
    std::string path;
    // The name belongs to the loader's map, so it is copied before the handle is closed.
    if (platform && ::dlinfo(platform, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
    if (platform) ::dlclose(platform);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(LINHAGRAFO_TOOL_QT) : path.substr(0, slash + 1) + LINHAGRAFO_TOOL_QT;
}

}  // namespace

namespace {
// Stays null until ToolQt succeeds, which lets EndToolQt avoid loading the module just to end it.
const TToolQt* LoadedToolQt = nullptr;
}  // namespace

void EndToolQt() {
    if (LoadedToolQt) LoadedToolQt->EndQtWindows();
}

const TToolQt& ToolQt() {
    // The loading runs once; if it throws, the static stays uninitialised and the next call tries
    // again.
    static const TToolQt* api = [] {
        const std::string path = ToolQtPath();
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        // Tries the loader's search path when the module is not beside the platform library,
        // unless the bare name was what just failed.
        if (!module && path != LINHAGRAFO_TOOL_QT) module = ::dlopen(LINHAGRAFO_TOOL_QT, RTLD_NOW | RTLD_GLOBAL);
        auto entry = module ? reinterpret_cast<TToolQtEntry>(::dlsym(module, LINHAGRAFO_TOOL_QT_ENTRY)) : nullptr;
        if (!entry) {
            const char* why = ::dlerror();
            throw Exception(TrFormat("cannot load the Qt layer of linhagrafo (%1): %2", {path, why ? why : "no entry"}));
        }
        return entry();
    }();
    LoadedToolQt = api;
    return *api;
}

#endif

// Tells that the Qt layer was built in, not that its module will load; that shows at the first
// ToolQt call.
bool CanDrawPages() { return true; }

std::vector<std::string> WritePagePngs(const std::vector<TPageImage>& Pages, const std::string& Dir) {
    return ToolQt().WritePagePngs(Pages, Dir);
}


void RequireWindows() {
    if (!DisplayNamed())
        throw Exception(
            Tr("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set (draw the pages without one "
               "with --png DIR or --pdf FILE)"));
}

void UseQtWindows() { ToolQt().UseQtWindows(); }

void ShowReportWindow(TLinhagrafo& Report, TWindowSize Size) { ToolQt().ShowReportWindow(Report, Size); }

void ShowPagesWindow(TLNViewCtrl& Store, const std::string& Title, TWindowSize Size) {
    ToolQt().ShowPagesWindow(Store, Title, Size);
}

#else

namespace {
#include "linhagrafo/platform/i18n.h"
// What brings its own verb, as in "--png is" or "windows are", to fit the message. Being noreturn,
// it lets WritePagePngs end without a return value.
[[noreturn]] void NoQt(const char* What) {
    throw Exception(
        TrFormat("this linhagrafo was built without the Qt layer (LINHAGRAFO_WITH_QT=OFF): %1 not available", {What}));
}
}  // namespace

bool CanDrawPages() { return false; }
// main calls this in every build, so it must do nothing here rather than raise.
void EndToolQt() {}
std::vector<std::string> WritePagePngs(const std::vector<TPageImage>&, const std::string&) { NoQt("--png is"); }
void RequireWindows() { NoQt("windows are"); }
void UseQtWindows() { NoQt("windows are"); }
void ShowReportWindow(TLinhagrafo&, TWindowSize) { NoQt("windows are"); }
void ShowPagesWindow(TLNViewCtrl&, const std::string&, TWindowSize) { NoQt("windows are"); }

#endif

// Written from the page files themselves, without drawing: no Qt, with or without the Qt layer.
void WritePagePdf(const std::vector<std::string>& PageFiles, const std::string& PdfFile, const std::string& Title,
                  const std::string& Paper) {
    WritePdfDocument(PageFiles, PdfFile, Title, PdfPaperByName(Paper));
}

}  // namespace linhagrafo::cli
