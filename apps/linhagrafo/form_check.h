#pragma once
// The lint of stored forms: what would waste paper or fail a run, found without printing.
// `linhagrafo check FORM` reports every finding; print, preview, html and nota print the findings
// of the form they run on stderr before running it, and do not run it when one is an error.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "form_runner.h"
#include "linhagrafo/platform/classes.h"

namespace linhagrafo {
class TDrvItem;
}

namespace linhagrafo::cli {

struct TFormFinding {
    bool Error = false;  // the run would fail or print wrong data; else a warning
    std::string Text;    // UTF-8, naming the component ("RelItens.BandItens.LinItem cell 3: ...")
    bool Note = false;   // information only (neither error nor warning): "note: ..."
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

// The form loaded as LoadRunForm does, but every problem that check reports instead of failing at
// the first: a handler that nothing registers is recorded (with its file and line) and left
// unbound, and a dataset that does not open is recorded with the database's message. A form that
// cannot be read otherwise raises EFormError as LoadRunForm does.
// Params are the --param words (LoadRunForm); a value that does not fit its parameter, and a
// query that lacks one, are findings too.
std::unique_ptr<TComponent> LoadFormForCheck(const std::string& FileName, std::vector<TFormFinding>& Findings,
                                             const std::vector<TDataFile>& Data = {},
                                             const std::vector<std::string>& Params = {});

// The driver the run prints with (PrnManager's current one); null for PREVIEW, which sends no
// commands at all, so no font of it needs one.
const TDrvItem* RunDriverPage();

// Writes "FILE: error: TEXT" or "FILE: warning: TEXT" on Out for each finding, as check does.
void PrintFindings(const std::string& FileName, const std::vector<TFormFinding>& Findings,
                   std::ostream& Out = std::cerr);

// What the commands that run a form do with its findings before they send anything: each is
// printed on stderr, and an error among them raises Exception ("FORM: 1 error above: nothing was
// printed"), so that a form whose check fails never reaches paper. Warnings do not stop a run.
void RefuseOnErrors(const std::string& FileName, const std::vector<TFormFinding>& Findings);

}  // namespace linhagrafo::cli
