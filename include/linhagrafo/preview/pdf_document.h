#pragma once
// Page files written as a PDF document of the paper they are printed on: every page a sheet of the
// paper's size, the report's lines at six a inch and its columns at the pitch of their fonts (ten
// a inch, twelve, condensed, ...), as a dot-matrix printer puts them, in an embedded fixed-pitch
// face whose text can be searched and copied. Written straight from the page files, a page at a
// time, without drawing anything.
#include <string>
#include <vector>

#include "linhagrafo/config.h"

namespace linhagrafo {

struct LINHAGRAFO_EXPORT TPdfPaper {
    double Width = 0, Height = 0;  // points; 0 for "continuous": chosen by the page's columns
};

// The paper names: "letter" (8.5 x 11 in), "a4" (210 x 297 mm), "continuous" (the continuous form:
// 8.5 x 11 in for pages of up to 80 columns, 14.875 x 11 in for wider ones; the default). Letter
// case is ignored. Raises EInOutError for another name, listing these.
LINHAGRAFO_EXPORT TPdfPaper PdfPaperByName(const std::string& Name);

// Writes PageFiles, in order, as the PDF document PdfFile, a sheet per page of Paper. The lines of
// a page are centred on the sheet at 12 points; a page of more lines than the sheet holds has them
// closer, a line wider than the sheet (less a quarter inch each side) is narrowed to fit. Title
// (UTF-8) is the document's title. Every page file is checked before the document is begun; on any
// error nothing is left at PdfFile. Raises EInOutError (a file that is no page file, a face that
// is not installed, a document that cannot be written).
LINHAGRAFO_EXPORT void WritePdfDocument(const std::vector<std::string>& PageFiles, const std::string& PdfFile,
                                        const std::string& Title, const TPdfPaper& Paper = {});

// The face's files, regular, bold, italic and bold italic (Liberation Mono, the metric twin of the
// fixed-pitch face of the preview), found under the system's and the user's font folders; an
// empty name for a style that is not installed.
LINHAGRAFO_EXPORT std::vector<std::string> PdfFaceFiles();

}  // namespace linhagrafo
