#pragma once
// Page files drawn as PNG images and PDF documents, and shown in the preview window, for the
// preview, render and show commands. These need the Qt layer; a tool built without it raises an
// Exception saying so.
#include <string>
#include <vector>

namespace linhagrafo {
class TLinhagrafo;
class TLNViewCtrl;
}  // namespace linhagrafo

namespace linhagrafo::cli {

// Whether this build can draw pages (it was built with the Qt layer).
bool CanDrawPages();
// Ends the Qt application of the windows and pages when one was made; the tool's main calls it
// last, while the process is whole.
void EndToolQt();

struct TPageImage {
    std::string PageFile;  // the page file to draw
    int Number = 0;        // its number in the PNG's name
};

// The PNG name of page n: "page-001.png" (at least three digits).
inline std::string PagePngName(int n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "page-" + digits + ".png";
}

// Draws each page file as Dir/page-NNN.png (Dir made when missing; PNGs of earlier runs, page-NNN.png,
// removed first so that Dir holds these pages only). Returns the PNG paths in order.
std::vector<std::string> WritePagePngs(const std::vector<TPageImage>& Pages, const std::string& Dir);

// Writes the page files as one PDF, a sheet of Paper per page ("letter", "a4", "continuous"; empty
// for continuous). Title is UTF-8.
void WritePagePdf(const std::vector<std::string>& PageFiles, const std::string& PdfFile, const std::string& Title,
                  const std::string& Paper);

// Whether a display is named (DISPLAY or WAYLAND_DISPLAY set and not empty).
bool DisplayNamed();

// Raises Exception unless windows can be opened: the tool has the Qt layer and a display is named
// (DISPLAY or WAYLAND_DISPLAY); the message says what to use instead (--png, --pdf).
void RequireWindows();

// Makes the Qt windows the way the run asks a person (message boxes, the progress window with
// "Cancelar", the preview window). Call after RequireWindows.
void UseQtWindows();

// The size the preview window opens at, in pixels; 0 × 0 is the window's own (544 × 435).
struct TWindowSize {
    int Width = 0, Height = 0;
};
// "WIDTHxHEIGHT" (each 200 to 10000), or TUsageError.
TWindowSize ParseWindowSize(const std::string& Text);

// Shows the preview window on the pages of Report's last preview run, modally, until the person
// closes it; printing from it goes through the report's printer choices.
void ShowReportWindow(TLinhagrafo& Report, TWindowSize Size = {});

// Shows the preview window on the pages of Store (no report: printing is off). Title is UTF-8.
void ShowPagesWindow(TLNViewCtrl& Store, const std::string& Title, TWindowSize Size = {});

}  // namespace linhagrafo::cli
