#pragma once
// The tool's pages, windows and dialogs over the Qt layer live in a module of their own
// (linhagrafo-tool-qt.so, beside the libraries), which the tool loads the first time a command
// draws pages or opens a window: the other commands (print, html, check, ...) start without Qt and
// the libraries it brings. The module and the tool are built together from one tree; with static
// libraries the module's code is linked into the tool instead.
#include <string>
#include <vector>

#include "page_images.h"

namespace linhagrafo::cli {

struct TToolQt {
    std::vector<std::string> (*WritePagePngs)(const std::vector<TPageImage>& Pages, const std::string& Dir);
    // The Qt application and the Qt way of asking a person (message boxes, forms, dialogs).
    void (*UseQtWindows)();
    void (*ShowReportWindow)(TLinhagrafo& Report, TWindowSize Size);
    void (*ShowPagesWindow)(TLNViewCtrl& Store, const std::string& Title, TWindowSize Size);
    // The Qt application deleted before the tool's main returns (EndQtApplication).
    void (*EndQtWindows)();
};

// The module's entry: its one exported name.
#define LINHAGRAFO_TOOL_QT_ENTRY "linhagrafo_tool_qt"
using TToolQtEntry = const TToolQt* (*)();

// The module loaded (once); raises Exception when it cannot be.
const TToolQt& ToolQt();

}  // namespace linhagrafo::cli

extern "C" const linhagrafo::cli::TToolQt* linhagrafo_tool_qt();
