// Page files drawn as PNG pictures and PDF documents for the C interface, which loads this
// library only when a program asks for pictures: a program that prints never loads Qt. The entry
// is plain C, so that the C interface finds it by name.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "linhagrafo/qt/application.h"
#include "linhagrafo/qt/page_output.h"

namespace {

std::string PngName(int Number) {
    std::string digits = std::to_string(Number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "page-" + digits + ".png";
}

}  // namespace

// Draws Count page files: as PngDir/page-NNN.png (NNN from Numbers) when PngDir is given, as one
// PDF at PdfFile when that is given. 0 when done; else 1 with the reason in Error (Size bytes).
extern "C" LINHAGRAFO_EXPORT int linhagrafo_qt_draw_pages(const char* const* PageFiles, const int* Numbers, int Count,
                                                         const char* PngDir, const char* PdfFile, const char* Title,
                                                         char* Error, size_t Size) {
    try {
        linhagrafo::EnsureQtApplication();
        std::vector<std::string> files(PageFiles, PageFiles + Count);
        if (PngDir) {
            std::filesystem::create_directories(PngDir);
            for (int i = 0; i < Count; ++i)
                linhagrafo::WritePagePng(files[static_cast<size_t>(i)],
                                         (std::filesystem::path(PngDir) / PngName(Numbers[i])).string());
        }
        if (PdfFile) linhagrafo::WritePagesPdf(files, PdfFile, Title ? Title : "");
        return 0;
    } catch (const std::exception& e) {
        if (Size > 0) {
            std::strncpy(Error, e.what(), Size - 1);
            Error[Size - 1] = '\0';
        }
        return 1;
    }
}
