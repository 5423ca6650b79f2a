#pragma once
// The progress windows of a run: TLNBarForm holds the cancellation state and tells its owner;
// TLNBarFormN is the window a person sees (always on top, a bar, the report's title in bold and
// "Cancelar"). The engine sees them through ILNProgressWindow (QtProgressWindowFactory).
#include "linhagrafo/config.h"
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "linhagrafo/report/progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace linhagrafo {

class LINHAGRAFO_EXPORT TLNBarForm : public QDialog {
    Q_OBJECT
public:
    // "Imprimindo...", 441 × 193, not canceled.
    explicit TLNBarForm(QWidget* Parent = nullptr);

    virtual void Initialize() {}
    virtual void Percent(int Value) { (void)Value; }
    // Title in Windows-1252, as the report keeps it.
    virtual void SetTitle(const std::string& Title) { (void)Title; }

    bool Canceled() const { return FCanceled; }
    // Stores Value; when true, the result becomes Rejected (Cancel), OnCancel is told, and the
    // window hides.
    void SetCanceled(bool Value);
    std::function<void(TLNBarForm* Sender)> OnCancel;
    // Esc and the window's close box cancel the run, as "Cancelar" does.
    void reject() override;

private:
    bool FCanceled = false;
};

class LINHAGRAFO_EXPORT TLNBarFormN : public TLNBarForm {
    Q_OBJECT
public:
    explicit TLNBarFormN(QWidget* Parent = nullptr);
    // Bar at 0 of 100.
    void Initialize() override;
    // The bar keeps the value within 0 to 100.
    void Percent(int Value) override;
    void SetTitle(const std::string& Title) override;

    QProgressBar* ProgressBar1;
    QLabel* Label1;
    QPushButton* BitBtn1;  // "Cancelar"
};

// A factory for SetProgressWindowFactory: every run's window is a TLNBarFormN, whatever the type.
LINHAGRAFO_EXPORT std::unique_ptr<ILNProgressWindow> NewQtProgressWindow(TLNProgressType Type);

}  // namespace linhagrafo
