#pragma once
// The lint of stored forms: what would waste paper or fail a run, found without printing.
// `linhagrafo check FORM` reports every finding; print, preview, html and nota print the findings
// of the form they run on stderr before running it, and do not run it when one is an error.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "form_lint.h"
#include "form_runner.h"
#include "linhagrafo/platform/classes.h"

namespace linhagrafo::cli {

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


// What the commands that run a form do with its findings before they send anything: each is
// printed on stderr, and an error among them raises Exception ("FORM: 1 error above: nothing was
// printed"), so that a form whose check fails never reaches paper. Warnings do not stop a run.
void RefuseOnErrors(const std::string& FileName, const std::vector<TFormFinding>& Findings);

}  // namespace linhagrafo::cli
