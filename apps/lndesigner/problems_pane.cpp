/*
 * Checks the form in the background and lists what is wrong with it. Schedule starts a timer whose
 * end calls CheckNow, which hands the form's text, the query parameters and a copy of the printer
 * driver to FWorker. The worker's function opens the datasets of its own copy of the form,
 * collects findings and returns a closure that calls Show with them. Show fills the list and emits
 * Checked; Pick later turns a row back into a selection in the document. Row numbers and indexes
 * into FFindings must stay the same for that.
 */
#include "problems_pane.h"

#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "design_document.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/file_dataset.h"
#include "linhagrafo/design/design_data.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/report/printable.h"
#include "terminal_text.h"

namespace linhagrafo {

namespace {

// The records of a CSV or JSON file read before the check, as the tool's check reads them: a
// value that does not read as its field is found before a run.
constexpr int FirstRecordsChecked = 100;

// Builds the string from the given length, so the text need not end at a NUL.
QString Utf8(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size())); }

}  // namespace

TProblemsPane::TProblemsPane(TDesignDocument& Doc, std::function<std::map<std::string, std::string>()> Params,
                             QWidget* Parent)
    : QWidget(Parent), FDoc(Doc), FParams(std::move(Params)), FWorker(this) {
    setObjectName("ProblemsPane");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    FList = new QListWidget(this);
    FList->setObjectName("Problems");
    FList->setWordWrap(true);
    FList->setIconSize(QSize(16, 16));
    FList->setAccessibleName(Utf8(Tr("Problems of the form")));
    lay->addWidget(FList, 1);
    FStatus = new QLabel(this);
    FStatus->setObjectName("ProblemsStatus");
    FStatus->setContentsMargins(4, 2, 4, 2);
    lay->addWidget(FStatus);
    FDelay = new QTimer(this);
    FDelay->setSingleShot(true);
    FDelay->setInterval(400);
    connect(FDelay, &QTimer::timeout, this, [this] { CheckNow(); });
    // Both signals can come for one gesture; Pick then just selects the same thing again.
    connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem* Item) { Pick(FList->row(Item)); });
    connect(FList, &QListWidget::itemActivated, this, [this](QListWidgetItem* Item) { Pick(FList->row(Item)); });
}

void TProblemsPane::SetDelay(int Milliseconds) { FDelay->setInterval(Milliseconds); }

// Starting a running timer restarts it: with 400 ms, changes at 0, 300 and 600 ms lead to one
// check at 1000 ms.
void TProblemsPane::Schedule() { FDelay->start(); }

// Covers the pause before a check as well as the check itself.
bool TProblemsPane::Busy() const { return FDelay->isActive() || FWorker.Busy(); }

void TProblemsPane::CheckNow() {
    // A direct call also takes the place of a scheduled check, which would otherwise run a second
    // time.
    FDelay->stop();
    if (!FDoc.Root()) return;
    FStatus->setText(Utf8(Tr("Checking the form...")));
    // The driver the form would print with now (none for PREVIEW, which sends no commands): a
    // copy, so that the check's thread reads nothing the window may change.
    std::shared_ptr<const TDrvItem> driver;
    {
        const TPrinterDriverManager& m = PrnManager();
        // driver stays null for the preview driver and for a name that FindDriver does not know;
        // CheckForm gets that null.
        if (!SameText(m.DriverName(), PreviewDriverName))
            if (const TDrvItem* d = m.FindDriver(m.DriverName())) driver = std::make_shared<TDrvItem>(*d);
    }
    // The function captures driver by shared_ptr, so the copy lives as long as the check needs it.
    FWorker.Run(
        FDoc.StoredText(), FDoc.FileName(), FParams ? FParams() : std::map<std::string, std::string>{},
        [this, driver](std::unique_ptr<TComponent>& Copy, const std::atomic<bool>& Stop) -> TFormWorker::TDone {
            std::vector<cli::TFormFinding> findings;
            // Each dataset on its own, masters first, so that one that fails does not hide the
            // others; they stay open while the check reads their fields.
            TDesignTimeData opened;
            std::vector<TDataSet*> all;
            CollectDataSets(Copy.get(), all);
            for (TDataSet* d : all) {
                // Stop is looked at between datasets and again before CheckForm; an empty result
                // means there is nothing to show.
                if (Stop) return {};
                try {
                    opened.Open(d);
                    if (dynamic_cast<TFileDataSet*>(d) && !d->MasterDataSource()) {
                        // A file of 25 records stops at Eof after 25, a longer one after 100.
                        // Datasets with a master are left out, and First() puts the cursor back
                        // for the check that follows.
                        for (int i = 0; i < FirstRecordsChecked && !d->Eof(); ++i) d->Next();
                        d->First();
                    }
                } catch (const std::exception& e) {
                    findings.push_back({true,
                                        TrFormat("dataset %1 does not open: %2",
                                                 {cli::TerminalText(d->Name()), cli::TerminalText(e.what())}),
                                        false, d->Name(), -1});
                }
            }
            if (Stop) return {};
            for (cli::TFormFinding& f : cli::CheckForm(*Copy, driver.get())) findings.push_back(std::move(f));
            // Show touches widgets, which belong to the GUI thread, so it is returned as a closure
            // instead of being called here. mutable lets the findings be moved out, so the closure
            // is good for one call.
            return [this, findings = std::move(findings)]() mutable { Show(std::move(findings)); };
        },
        [this](const std::string& Message) {
            // A failure of the whole check becomes a single error without an object, which Pick
            // refuses.
            Show({{true, cli::TerminalText(Message), false, {}, -1}});
        });
}

// Replaces the earlier findings and rows together, adding one row per finding in the same order.
void TProblemsPane::Show(std::vector<cli::TFormFinding> Findings) {
    FFindings = std::move(Findings);
    FList->clear();
    int errors = 0, warnings = 0;
    for (const cli::TFormFinding& f : FFindings) {
        const char* format = f.Error ? TrMark("error: %1") : f.Note ? TrMark("note: %1") : TrMark("warning: %1");
        auto* item = new QListWidgetItem(Utf8(TrFormat(format, {f.Text})), FList);
        item->setIcon(style()->standardIcon(f.Error  ? QStyle::SP_MessageBoxCritical
                                            : f.Note ? QStyle::SP_MessageBoxInformation
                                                     : QStyle::SP_MessageBoxWarning));
        item->setToolTip(item->text());
        if (f.Object.empty()) item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        // Notes count in neither sum: two errors, one warning and one note give "Errors: 2,
        // warnings: 1".
        errors += f.Error;
        warnings += !f.Error && !f.Note;
    }
    FStatus->setText(FFindings.empty() ? Utf8(Tr("No problems found"))
                                       : Utf8(TrFormat("Errors: %1, warnings: %2",
                                                       {std::to_string(errors), std::to_string(warnings)})));
    emit Checked();
}

bool TProblemsPane::Pick(int Row) {
    if (Row < 0 || static_cast<size_t>(Row) >= FFindings.size()) return false;
    const cli::TFormFinding& f = FFindings[static_cast<size_t>(Row)];
    if (f.Object.empty() || !FDoc.Root()) return false;
    // Looked up by name, because the finding was made on a copy whose components are not the
    // document's.
    TComponent* c = FindDeep(FDoc.Root(), f.Object);
    if (!c) return false;
    // With four cells, indexes 0 to 3 are kept and 4 becomes -1, as does an index on a component
    // without cells.
    int cell = f.Cell;
    // A cell the form no longer has (the line changed since the check) selects its line.
    if (const TTextCells* cells = CellsOf(c); cell >= 0 && (!cells || cell >= cells->Count())) cell = -1;
    FDoc.Select({c, cell});
    return true;
}

}  // namespace linhagrafo
