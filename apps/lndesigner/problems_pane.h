#pragma once
// The problems pane of lndesigner: what `linhagrafo check` finds in the form (the same library,
// form_lint.h), kept up to date as the form changes. Each change starts the check again after a
// short pause (a run of keystrokes checks once), on a copy of the form whose datasets are opened
// off the GUI thread (form_worker.h), so a slow query never holds the window. Picking a finding
// (a click, or Enter) selects the band, line or cell it is about.
//
// Objects carry these names: the list "Problems" (in the dock "ProblemsDock" of the designer
// window) and the line under it "ProblemsStatus" (how many errors and warnings, or that the
// check is running).
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "form_lint.h"
#include "form_worker.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QTimer;

namespace linhagrafo {

class TDesignDocument;

class TProblemsPane : public QWidget {
    Q_OBJECT
public:
    // Params gives the values typed for the parameters of the form's queries (the check opens the
    // queries with them, as the preview does).
    TProblemsPane(TDesignDocument& Doc, std::function<std::map<std::string, std::string>()> Params,
                  QWidget* Parent = nullptr);

    // The form changed: checks it again once the changes pause (DelayMs, 400 by default).
    void Schedule();
    // Checks the form now (the result comes as Checked).
    void CheckNow();
    bool Busy() const;
    void SetDelay(int Milliseconds);
    // The findings shown, in check's order.
    const std::vector<cli::TFormFinding>& Findings() const { return FFindings; }
    QListWidget* List() const { return FList; }
    // Selects what finding Row is about; false when the form no longer has it.
    bool Pick(int Row);

signals:
    // The findings of the last check are shown.
    void Checked();

private:
    void Show(std::vector<cli::TFormFinding> Findings);
    TDesignDocument& FDoc;
    std::function<std::map<std::string, std::string>()> FParams;
    QListWidget* FList;
    QLabel* FStatus;
    QTimer* FDelay;
    TFormWorker FWorker;
    std::vector<cli::TFormFinding> FFindings;
};

}  // namespace linhagrafo
