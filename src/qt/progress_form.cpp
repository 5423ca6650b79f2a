#include "linhagrafo/qt/progress_form.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "linhagrafo/qt/canvas.h"
#include <QVBoxLayout>

#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/interaction.h"

namespace linhagrafo {

TLNBarForm::TLNBarForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("LNBarForm"));
    setWindowTitle(TrQ("Printing..."));
    setFont(FormFont());
    resize(441, 193);
}

// The flag is stored before the callback, so a handler that asks for it already sees the cancel.
// The form is hidden, not deleted, so it can still be queried; passing false merely clears the
// flag.
void TLNBarForm::SetCanceled(bool Value) {
    FCanceled = Value;
    if (!Value) return;
    setResult(QDialog::Rejected);
    if (OnCancel) OnCancel(this);
    hide();
}

void TLNBarForm::reject() {
    if (!FCanceled) SetCanceled(true);
    QDialog::reject();
}

TLNBarFormN::TLNBarFormN(QWidget* Parent) : TLNBarForm(Parent) {
    setObjectName(QStringLiteral("LNBarFormN"));
    // A dialog border that does not size, always above the windows of the run.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    // The bar, the title under it and the button centred below, in a layout: the design's
    // 385 x 137 at least, taller or wider where a larger font or a translation wants it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(panel);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(8, 24, 8, 12);
    rows->setSpacing(10);

    ProgressBar1 = new QProgressBar(panel);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMinimumSize(369, 22);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    rows->addWidget(ProgressBar1);

    Label1 = new QLabel(TrQ("Report Title"), panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(FormFont(true));
    rows->addWidget(Label1);

    BitBtn1 = new QPushButton(TrQ("Cancel"), panel);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setMinimumSize(100, 25);
    rows->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    panel->setMinimumSize(385, 137);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { SetCanceled(true); });
}

void TLNBarFormN::Initialize() {
    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(0);
}

// QProgressBar ignores a value outside its range and would keep the old one, so 130 shows as 100
// and -5 as 0.
void TLNBarFormN::Percent(int Value) { ProgressBar1->setValue(std::clamp(Value, 0, 100)); }

void TLNBarFormN::SetTitle(const std::string& Title) { Label1->setText(Cp1252ToQString(Title)); }

namespace {

// The engine's view of the window.
class TQtProgressWindow : public ILNProgressWindow {
public:
    TQtProgressWindow() : FForm(new TLNBarFormN(DialogParent())) {
        // The adapter's callback is looked up at click time, so it may be assigned after
        // construction.
        FForm->OnCancel = [this](TLNBarForm*) {
            if (OnCancel) OnCancel();
        };
    }
    // If the parent has already deleted the form, the QPointer is null and this delete does
    // nothing.
    ~TQtProgressWindow() override { delete FForm.data(); }
    // The window may go with the window it stands over; the run then only loses its bar.
    void Initialize() override {
        if (FForm) FForm->Initialize();
    }
    void SetTitle(const std::string& Title) override {
        if (FForm) FForm->SetTitle(Title);
    }
    void Show() override {
        if (!FForm) return;
        FForm->show();
        FForm->raise();
    }
    void Percent(int Value) override {
        if (FForm) FForm->Percent(Value);
    }
    // A form that no longer exists reads as not cancelled.
    bool Canceled() const override { return FForm && FForm->Canceled(); }
    void Close() override {
        if (FForm) FForm->close();
    }

private:
    QPointer<TLNBarFormN> FForm;
};

}  // namespace

std::unique_ptr<ILNProgressWindow> NewQtProgressWindow(TLNProgressType Type) {
    (void)Type;  // one window for every progress type
    return std::make_unique<TQtProgressWindow>();
}

}  // namespace linhagrafo
