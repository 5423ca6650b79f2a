#include "form_check.h"

#include <iostream>

#include "cli.h"
#include "form_runner.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/sql_dataset.h"
#include "linhagrafo/data/file_dataset.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/driver_manager.h"

namespace linhagrafo::cli {
namespace {

// Names are identifiers, but a form may hold Windows-1252 in them; the person reads UTF-8.
std::string NameOf(const TComponent* C) { return C ? Cp1252ToUtf8(C->Name()) : std::string("?"); }

}  // namespace

// The records of a CSV or JSON file that check reads.
constexpr int FirstRecordsChecked = 100;

std::unique_ptr<TComponent> LoadFormForCheck(const std::string& FileName, std::vector<TFormFinding>& Findings,
                                             const std::vector<TDataFile>& Data,
                                             const std::vector<std::string>& Params) {
    std::string text = ReadRunFormText(FileName);
    std::unique_ptr<TComponent> form;
    // Every handler is looked up before any is bound, and the first that is missing stops the
    // read: each one found is reported and its line left out, and the form read again.
    for (;;) {
        try {
            form = ReadRunForm(text, FileName);
            break;
        } catch (const EFormError& e) {
            // The reader's message, in the person's language: its handler and event are taken
            // back out of it by the same format.
            const std::string format = Tr("unknown event handler '%1' for %2");
            const size_t p1 = format.find("%1"), p2 = format.find("%2");
            if (p1 == std::string::npos || p2 == std::string::npos || p2 < p1) throw;
            const std::string lead = format.substr(0, p1), middle = format.substr(p1 + 2, p2 - p1 - 2);
            const size_t mid = e.Text().find(middle, lead.size());
            if (e.Text().rfind(lead, 0) != 0 || mid == std::string::npos || e.Line() < 1) throw;
            const std::string handler = e.Text().substr(lead.size(), mid - lead.size()),
                              event = e.Text().substr(mid + middle.size());
            size_t start = 0;
            for (int line = 1; line < e.Line() && start != std::string::npos; ++line) {
                start = text.find('\n', start);
                if (start != std::string::npos) ++start;
            }
            const size_t end = start == std::string::npos ? start : text.find_first_of("\r\n", start);
            if (start == std::string::npos || start == end) throw;
            Findings.push_back({true, TrFormat("line %1: nothing registers the handler '%2' for %3 (a program that "
                                               "loads this form must; the tool itself knows NewGroupOn_<FIELD> and "
                                               "PrintWhenFilled_<FIELD>)",
                                               {std::to_string(e.Line()), TerminalText(handler), event}),
                                      false, {}, -1});
            text.replace(start, end - start, "");
        }
    }
    ApplyDataFiles(*form, Data, FileName);
    try {
        ApplyRunParams(*form, Params);
    } catch (const TUsageError&) {
        throw;
    } catch (const std::exception& e) {
        Findings.push_back({true, TerminalText(e.what()), false, {}, -1});
    }
    // Each dataset on its own, so that one that fails does not hide the others.
    for (TComponent* c : form->ComponentList()) {
        auto* d = dynamic_cast<TDataSet*>(c);
        if (!d || d->Active()) continue;
        try {
            OpenWithMasters(*d);
            // A file's records are read only as a run reaches them: the first ones are read
            // here, so that a value that does not read as its field is found before a run.
            if (dynamic_cast<TFileDataSet*>(d) && !d->MasterDataSource()) {
                for (int i = 0; i < FirstRecordsChecked && !d->Eof(); ++i) d->Next();
                d->First();
            }
        } catch (const std::exception& e) {
            // A parameter without a value is named as such; the run would stop on it.
            if (const std::string missing = MissingParamMessage(*d); !missing.empty())
                Findings.push_back({true, missing, false, {}, -1});
            else
                Findings.push_back({true, TrFormat("dataset %1 does not open: %2", {NameOf(d), TerminalText(e.what())}), false, d->Name(), -1});
        }
    }
    return form;
}

const TDrvItem* RunDriverPage() {
    const TPrinterDriverManager& m = PrnManager();
    if (SameText(m.DriverName(), PreviewDriverName)) return nullptr;
    return m.FindDriver(m.DriverName());
}

void RefuseOnErrors(const std::string& FileName, const std::vector<TFormFinding>& Findings) {
    PrintFindings(FileName, Findings);
    unsigned long errors = 0;
    for (const TFormFinding& f : Findings) errors += f.Error ? 1 : 0;
    if (errors == 0) return;
    throw Exception(TrFormatPlural("%1: %2 error above, so nothing was sent (mend the form; 'linhagrafo check %1' "
                                   "lists what it finds)",
                                   "%1: %2 errors above, so nothing was sent (mend the form; 'linhagrafo check %1' "
                                   "lists what it finds)",
                                   errors, {TerminalText(FileName), std::to_string(errors)}));
}

}  // namespace linhagrafo::cli
