#include "linhagrafo/qt/preview_form.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>
#include <exception>

#include "glyphs_p.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/qt/canvas.h"
#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/qt/preview_widget.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {

namespace {

constexpr int kZooms[] = {20, 30, 40, 50, 75, 100, 150, 200};
// The item of kZooms that shows pages at their own size.
constexpr int kZoom100Item = 5;
static_assert(kZooms[kZoom100Item] == 100);

// Bits of the full-screen item's tag: which bars full screen hid.
constexpr int kHidToolbar = 2, kHidStatusBar = 8;

QAction* Item(QMenu* Menu, const char* Name, const QString& Caption) {
    QAction* a = Menu->addAction(Caption);
    a->setObjectName(QString::fromLatin1(Name));
    return a;
}

}  // namespace

TLNPreviewForm::TLNPreviewForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("LNPreviewForm"));
    setWindowTitle(QStringLiteral("Visualizando..."));
    setWindowIcon(Glyph(TGlyph::Window));
    setFont(FormFont());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    resize(544, 435);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The toolbar: glyph buttons with their hints and the zoom box, at the places of the design.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(38);
    BtPrint = Button("BtPrint", QStringLiteral("Imprimir"), 4, Glyph(TGlyph::Print));
    BtFirst = Button("BtFirst", QStringLiteral("Página inicial"), 43, Glyph(TGlyph::First));
    BtPrior = Button("BtPrior", QStringLiteral("Página anterior"), 73, Glyph(TGlyph::Prior));
    BtNext = Button("BtNext", QStringLiteral("Próxima página"), 106, Glyph(TGlyph::Next));
    BtLast = Button("BtLast", QStringLiteral("Última página"), 136, Glyph(TGlyph::Last));
    CbZoom = new QComboBox(Panel1);
    CbZoom->setObjectName(QStringLiteral("CbZoom"));
    CbZoom->setEditable(true);
    CbZoom->setInsertPolicy(QComboBox::NoInsert);
    for (int z : kZooms) CbZoom->addItem(QString::number(z) + QStringLiteral(" %"));
    CbZoom->setCurrentIndex(kZoom100Item);
    CbZoom->setToolTip(QStringLiteral("Zoom"));
    CbZoom->setGeometry(180, 8, 66, 21);
    BtExit = Button("BtExit", QStringLiteral("Fechar"), 263, Glyph(TGlyph::Exit));
    layout->addWidget(Panel1);

    LNPreview1 = new TLNPreview(this);
    LNPreview1->setObjectName(QStringLiteral("LNPreview1"));
    LNPreview1->SetZoom(100);
    layout->addWidget(LNPreview1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    for (int i = 0; i < 2; ++i) {
        FPanels[i] = new QLabel(StatusBar1);
        FPanels[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        FPanels[i]->setMinimumWidth(i == 0 ? 130 : 600);
        FPanels[i]->setFrameShape(QFrame::StyledPanel);
        FPanels[i]->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(FPanels[i], i);
    }
    layout->addWidget(StatusBar1);

    // Menus, with their access keys.
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* arquivo = MainMenu1->addMenu(QStringLiteral("Arquivo"));
    arquivo->setObjectName(QStringLiteral("Arquivo1"));
    connect(Item(arquivo, "SelecionarImpressora1", QStringLiteral("&Selecionar Impressora")), &QAction::triggered, this,
            [this] { SelecionarImpressora1Click(); });
    connect(Item(arquivo, "Imprimir1", QStringLiteral("&Imprimir")), &QAction::triggered, this,
            [this] { Imprimir1Click(); });
    arquivo->addSeparator();
    connect(Item(arquivo, "Fechar1", QStringLiteral("&Fechar")), &QAction::triggered, this, [this] { BtExitClick(); });
    QMenu* exibir = MainMenu1->addMenu(QStringLiteral("&Exibir"));
    exibir->setObjectName(QStringLiteral("Exibir1"));
    Botes1 = Item(exibir, "Botes1", QStringLiteral("&Botões"));
    BarradeStatus1 = Item(exibir, "BarradeStatus1", QStringLiteral("Barra de &Status"));
    TelaCheia1 = Item(exibir, "TelaCheia1", QStringLiteral("Tela &Cheia"));
    for (QAction* a : {Botes1, BarradeStatus1, TelaCheia1}) a->setCheckable(true);
    Botes1->setChecked(true);
    BarradeStatus1->setChecked(true);
    // A checkable item has changed its check when its handler runs.
    connect(Botes1, &QAction::triggered, this, [this] { Botes1Click(); });
    connect(BarradeStatus1, &QAction::triggered, this, [this] { BarradeStatus1Click(); });
    connect(TelaCheia1, &QAction::triggered, this, [this] { TelaCheia1Click(); });
    QMenu* zoom = exibir->addMenu(QStringLiteral("&Zoom"));
    zoom->setObjectName(QStringLiteral("Zoom1"));
    connect(Item(zoom, "Zoom2", QStringLiteral("Zoom (+)")), &QAction::triggered, this, [this] { Zoom2Click(); });
    connect(Item(zoom, "Zoom3", QStringLiteral("Zoom (-)")), &QAction::triggered, this, [this] { Zoom3Click(); });
    connect(Item(zoom, "Zoom4", QStringLiteral("Zoom 1:1")), &QAction::triggered, this, [this] { Zoom4Click(); });
    exibir->addSeparator();
    connect(Item(exibir, "PrimeiraPagina1", QStringLiteral("&Primeira Página")), &QAction::triggered, this,
            [this] { BtFirstClick(); });
    connect(Item(exibir, "PaginaAnterior1", QStringLiteral("Página &Anterior")), &QAction::triggered, this,
            [this] { BtPriorClick(); });
    connect(Item(exibir, "ProximaPagina1", QStringLiteral("Pro&xima Página")), &QAction::triggered, this,
            [this] { BtNextClick(); });
    connect(Item(exibir, "UltimaPagina1", QStringLiteral("&Ultima Página")), &QAction::triggered, this,
            [this] { BtLastClick(); });
    MainMenu1->addMenu(QStringLiteral("Sobre"))->setObjectName(QStringLiteral("Sobre1"));
    layout->setMenuBar(MainMenu1);

    // The preview's pop-up menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(Item(PopupMenu1, "PopupZoom2", QStringLiteral("Zoom (+)")), &QAction::triggered, this, [this] { Zoom2Click(); });
    connect(Item(PopupMenu1, "PopupZoom3", QStringLiteral("Zoom (-)")), &QAction::triggered, this, [this] { Zoom3Click(); });
    connect(Item(PopupMenu1, "PopupZoom4", QStringLiteral("Zoom 1:1")), &QAction::triggered, this, [this] { Zoom4Click(); });
    LNPreview1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LNPreview1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { PopupMenu1->popup(LNPreview1->mapToGlobal(At)); });

    connect(BtPrint, &QToolButton::clicked, this, [this] { Imprimir1Click(); });
    connect(BtFirst, &QToolButton::clicked, this, [this] { BtFirstClick(); });
    connect(BtPrior, &QToolButton::clicked, this, [this] { BtPriorClick(); });
    connect(BtNext, &QToolButton::clicked, this, [this] { BtNextClick(); });
    connect(BtLast, &QToolButton::clicked, this, [this] { BtLastClick(); });
    connect(BtExit, &QToolButton::clicked, this, [this] { BtExitClick(); });
    connect(CbZoom, qOverload<int>(&QComboBox::activated), this, [this](int) { CbZoomChange(true); });
    connect(CbZoom->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Enter on the text of an item chooses that item (activated); other text is typed zoom.
        if (CbZoom->findText(CbZoom->currentText()) < 0) CbZoomChange(false);
    });

    // What users of a page viewer expect of the keys.
    auto key = [this](QKeySequence Seq, void (TLNPreviewForm::*Handler)()) {
        auto* s = new QShortcut(Seq, this);
        connect(s, &QShortcut::activated, this, Handler);
    };
    key(QKeySequence(Qt::Key_PageDown), &TLNPreviewForm::BtNextClick);
    key(QKeySequence(Qt::Key_PageUp), &TLNPreviewForm::BtPriorClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_Home), &TLNPreviewForm::BtFirstClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_End), &TLNPreviewForm::BtLastClick);
    key(QKeySequence(Qt::Key_Home), &TLNPreviewForm::BtFirstClick);
    key(QKeySequence(Qt::Key_End), &TLNPreviewForm::BtLastClick);
    key(QKeySequence(Qt::Key_Plus), &TLNPreviewForm::Zoom2Click);
    key(QKeySequence(Qt::Key_Equal), &TLNPreviewForm::Zoom2Click);
    key(QKeySequence(Qt::Key_Minus), &TLNPreviewForm::Zoom3Click);
    key(QKeySequence(QKeySequence::ZoomIn), &TLNPreviewForm::Zoom2Click);
    key(QKeySequence(QKeySequence::ZoomOut), &TLNPreviewForm::Zoom3Click);
    key(QKeySequence(Qt::CTRL | Qt::Key_0), &TLNPreviewForm::Zoom4Click);
    // F11 goes into and out of full screen through the menu item, which keeps its check.
    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, TelaCheia1, &QAction::trigger);

    UpdateButtons();
}

TLNPreviewForm::~TLNPreviewForm() = default;

QToolButton* TLNPreviewForm::Button(const char* Name, const QString& Hint, int X, const QIcon& Glyph) {
    auto* b = new QToolButton(Panel1);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(Hint);
    b->setIcon(Glyph);
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setGeometry(X, 3, 29, 32);
    b->setFocusPolicy(Qt::NoFocus);  // the keys stay with the pages
    return b;
}

template <class F>
void TLNPreviewForm::RunShowingErrors(F Action) {
    try {
        Action();
    } catch (const std::exception& e) {
        UI().MessageBox(e.what(), "Linhagrafo", MB_OK | MB_ICONERROR);
    }
}

int TLNPreviewForm::Execute(TPersistent* Object) {
    setWindowTitle(QStringLiteral("Visualizando..."));
    auto* report = dynamic_cast<TLinhagrafo*>(Object);
    if (!report) return QDialog::Rejected;
    LNPreview1->SetReport(report);
    FPanels[1]->setText(Cp1252ToQString(report->ReportTitle()));
    return exec();
}

int TLNPreviewForm::ExecutePages(TLNViewCtrl* Store, const std::string& Title) {
    setWindowTitle(QStringLiteral("Visualizando..."));
    LNPreview1->SetViewCtrl(Store);
    FPanels[1]->setText(Utf8ToQString(Title));
    BtPrint->setEnabled(false);
    return exec();
}

void TLNPreviewForm::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    CbZoom->setCurrentIndex(kZoom100Item);
    UpdateButtons();
}

QString TLNPreviewForm::StatusText(int Panel) const { return FPanels[Panel == 0 ? 0 : 1]->text(); }

void TLNPreviewForm::UpdateButtons() {
    const int page = LNPreview1->GetPageNumber(), count = LNPreview1->GetPageCount(),
              start = LNPreview1->GetStartPage();
    BtNext->setEnabled(page < count);
    BtLast->setEnabled(BtNext->isEnabled());
    BtPrior->setEnabled(start < page);
    BtFirst->setEnabled(BtPrior->isEnabled());
    FPanels[0]->setText(QStringLiteral("Página %1 de %2").arg(page).arg(count));
}

void TLNPreviewForm::BtFirstClick() {
    RunShowingErrors([this] { LNPreview1->FirstPage(); });
    UpdateButtons();
}

void TLNPreviewForm::BtPriorClick() {
    RunShowingErrors([this] { LNPreview1->PriorPage(); });
    UpdateButtons();
}

void TLNPreviewForm::BtNextClick() {
    RunShowingErrors([this] { LNPreview1->NextPage(); });
    UpdateButtons();
}

void TLNPreviewForm::BtLastClick() {
    RunShowingErrors([this] { LNPreview1->LastPage(); });
    UpdateButtons();
}

void TLNPreviewForm::BtExitClick() {
    setResult(QDialog::Accepted);
    accept();
}

void TLNPreviewForm::Imprimir1Click() {
    RunShowingErrors([this] { LNPreview1->Print(); });
}

void TLNPreviewForm::SelecionarImpressora1Click() {
    RunShowingErrors([this] { LNPreview1->PrinterSetup(); });
}

void TLNPreviewForm::CbZoomChange(bool ItemChosen) {
    const int item = CbZoom->currentIndex();
    if (ItemChosen && item >= 0 && item < static_cast<int>(std::size(kZooms))) {
        LNPreview1->SetZoom(kZooms[item]);
    } else {
        // Typed: its digits, whatever else was typed around them.
        QString digits;
        for (QChar c : CbZoom->currentText())
            if (c >= QChar('0') && c <= QChar('9')) digits += c;
        bool ok = false;
        const int zoom = digits.toInt(&ok);
        if (!ok || zoom <= 20) {
            CbZoom->setCurrentIndex(kZoom100Item);
            LNPreview1->SetZoom(100);
        } else {
            LNPreview1->SetZoom(zoom);
        }
    }
    UpdateButtons();
}

void TLNPreviewForm::Zoom2Click() {
    LNPreview1->SetZoom(LNPreview1->GetZoom() + 5);
    CbZoom->setEditText(QString::number(LNPreview1->GetZoom()) + QStringLiteral(" %"));
}

void TLNPreviewForm::Zoom3Click() {
    LNPreview1->SetZoom(LNPreview1->GetZoom() - 5);
    CbZoom->setEditText(QString::number(LNPreview1->GetZoom()) + QStringLiteral(" %"));
}

void TLNPreviewForm::Zoom4Click() {
    LNPreview1->SetZoom(100);
    CbZoom->setCurrentIndex(kZoom100Item);
}

void TLNPreviewForm::Botes1Click() { Panel1->setVisible(Botes1->isChecked()); }

void TLNPreviewForm::BarradeStatus1Click() { StatusBar1->setVisible(BarradeStatus1->isChecked()); }

void TLNPreviewForm::TelaCheia1Click() {
    if (TelaCheia1->isChecked()) {
        FFullScreenTag = 0;
        if (Botes1->isChecked()) {
            FFullScreenTag |= kHidToolbar;
            Botes1->setChecked(false);
            Botes1Click();
        }
        if (BarradeStatus1->isChecked()) {
            FFullScreenTag |= kHidStatusBar;
            BarradeStatus1->setChecked(false);
            BarradeStatus1Click();
        }
        TelaCheia1->setData(FFullScreenTag);
        // Maximised without a border: the whole screen for the page.
        showFullScreen();
    } else {
        showNormal();
        if (FFullScreenTag & kHidToolbar) {
            Botes1->setChecked(true);
            Botes1Click();
        }
        if (FFullScreenTag & kHidStatusBar) {
            BarradeStatus1->setChecked(true);
            BarradeStatus1Click();
        }
        FFullScreenTag = 0;
        TelaCheia1->setData(0);
    }
}

void RegisterPreviewForms() {
    RegisterQtForm("TLNPreviewForm", [](TComponent* Subject) {
        TLNPreviewForm form(DialogParent());
        return form.Execute(Subject) == QDialog::Accepted ? mrOk : mrCancel;
    });
}

}  // namespace linhagrafo
