#pragma once
// Page files of the page store drawn as the preview draws them, into PNG images and PDF documents,
// with or without a display.
#include "linhagrafo/config.h"
#include <string>
#include <vector>

namespace linhagrafo {

// Draws PageFile and writes it as the PNG file PngFile (96 pixels per inch). Raises EQtError when
// PageFile cannot be opened or is not a page file (its first line is no page header) or the PNG
// cannot be written, and EInOutError when reading the page fails.
LINHAGRAFO_EXPORT void WritePagePng(const std::string& PageFile, const std::string& PngFile);

// PageFile drawn as WritePagePng draws it: the bytes of the PNG file, for the caller to put where
// it goes. Raises as WritePagePng does.
LINHAGRAFO_EXPORT std::string PagePngBytes(const std::string& PageFile);

// Draws PageFiles, in order, into one PDF document with a sheet per page, each of the size of its
// page's sheet at 96 pixels per inch. Text stays text (in the embedded fixed-pitch faces, so it can
// be searched and copied); the border and guides are lines. Title (UTF-8) is the document's title.
// Every page file is checked before the document is begun; on any error nothing is left at PdfFile.
// Raises EQtError (a file that is no page file, a document that cannot be written) or EInOutError.
LINHAGRAFO_EXPORT void WritePagesPdf(const std::vector<std::string>& PageFiles, const std::string& PdfFile, const std::string& Title);

}  // namespace linhagrafo
