#pragma once
// Page files drawn as PNG images and PDF documents for the preview and render commands. The
// drawing needs the Qt layer; a tool built without it raises an Exception saying so.
#include <string>
#include <vector>

namespace linhagrafo::cli {

// Whether this build can draw pages (it was built with the Qt layer).
bool CanDrawPages();

struct TPageImage {
    std::string PageFile;  // the page file to draw
    int Number = 0;        // its number in the PNG's name
};

// The PNG name of page n: "page-001.png" (at least three digits).
std::string PagePngName(int n);

// Draws each page file as Dir/page-NNN.png (Dir made when missing; PNGs of earlier runs, page-NNN.png,
// removed first so that Dir holds these pages only). Returns the PNG paths in order.
std::vector<std::string> WritePagePngs(const std::vector<TPageImage>& Pages, const std::string& Dir);

// Draws the page files into one PDF, a sheet per page. Title is UTF-8.
void WritePagePdf(const std::vector<std::string>& PageFiles, const std::string& PdfFile, const std::string& Title);

}  // namespace linhagrafo::cli
