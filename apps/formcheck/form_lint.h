#pragma once
// The lint of a loaded form: what would waste paper or fail a run, found without printing. The
// linhagrafo tool's check (and every command that runs a form) and lndesigner's problems pane
// report the same findings from this library.
#include <iostream>
#include <string>
#include <vector>

#include "linhagrafo/platform/classes.h"

namespace linhagrafo {
class TDrvItem;
}

namespace linhagrafo::cli {

struct TFormFinding {
    bool Error = false;  // the run would fail or print wrong data; else a warning
    std::string Text;    // UTF-8, naming the component ("RelItens.BandItens.LinItem cell 3: ...")
    bool Note = false;   // information only (neither error nor warning): "note: ..."
    // The component the finding is about (a report, band, line or direct-print component; its
    // name as the form stores it), and the cell of the line counted from 0, -1 for none: what a
    // designer selects when the person picks the finding. Empty for findings of the whole file.
    std::string Object;
    int Cell = -1;
};

// What a form holds that a run would stumble on (Form is loaded, its datasets opened where they
// could be):
//   errors    a data cell whose field its open dataset lacks (the field's name would print on
//             every line), that has no dataset or no FieldName;
//   warnings  a line wider than its report's PageWidth; a band that can never print (a group
//             without DataBand or without OnEvaluateExpression, a group footer, column header or
//             footer, child or sub-detail band that nothing links, a detail band after the first
//             that no band has as its child, a second summary or page footer); and, when Driver is
//             given, a font of a cell or direct-print component that Driver has no command for,
//             a font whose start command Driver's end commands do not switch off (the text after
//             the cell would print in it), and every character of a label that Driver's
//             character table (or, without one, the printer's PC437) does not print as written;
//   notes     a report whose CharPage strips accents that Driver's character table prints.
// Symbol cells (QR codes, barcodes): errors for a label text that cannot be its symbol and, when
// Driver is given, for a printer language without the symbol's command, or a symbol that shares
// its line on a receipt printer.
std::vector<TFormFinding> CheckForm(const TComponent& Form, const TDrvItem* Driver);

// Writes "FILE: error: TEXT" or "FILE: warning: TEXT" on Out for each finding, as check does.
void PrintFindings(const std::string& FileName, const std::vector<TFormFinding>& Findings,
                   std::ostream& Out = std::cerr);

}  // namespace linhagrafo::cli
