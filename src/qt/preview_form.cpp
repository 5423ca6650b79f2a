/*
 * A modal window that shows the pages of a report, or of a page store, and lets the user turn,
 * zoom, search and print them. Execute or ExecutePages hands the subject to LNPreview1 and runs
 * the window; showing it sets the zoom and, the first time, the size. Toolbar, menus and shortcuts
 * lead to the same handlers, which act on LNPreview1 and, where the page may have changed, call
 * UpdateButtons to bring the controls into line with it. LNPreview1 holds the true page and zoom,
 * and the controls only repeat them. Errors thrown by page turning, printing and printer setup end
 * in a message box, so the window stays open.
 */
#include "linhagrafo/qt/preview_form.h"

#include <algorithm>

#include <QSignalBlocker>

#include <QScreen>

#include <QKeyEvent>

#include <QSpinBox>

#include <QComboBox>
#include <QHBoxLayout>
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
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/qt/preview_widget.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/report/printer_setup.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {

namespace {

// The zoom box is filled in this order and CbZoomChange takes the zoom by item index, so the two
// must stay in step.
constexpr int kZooms[] = {20, 30, 40, 50, 75, 100, 150, 200};
// The item of kZooms that shows pages at their own size.
constexpr int kZoom100Item = 5;
static_assert(kZooms[kZoom100Item] == 100);

// Bits of the full-screen item's tag: which bars full screen hid.
constexpr int kHidToolbar = 2, kHidStatusBar = 8;

// The action belongs to the menu, which deletes it. The object name is fixed, whatever language
// the caption is in.
QAction* Item(QMenu* Menu, const char* Name, const QString& Caption) {
    QAction* a = Menu->addAction(Caption);
    a->setObjectName(QString::fromLatin1(Name));
    return a;
}

}  // namespace

// Builds the controls, then connects them. Panel1 must exist before Button and TextButton are
// called, as both make their buttons on it, and the rest is made before the final UpdateButtons.
// Qt's parent links own all the widgets.
TLNPreviewForm::TLNPreviewForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("LNPreviewForm"));
    setWindowTitle(TrQ("Previewing..."));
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
    Panel1->setMinimumHeight(38);
    BtPrint = Button("BtPrint", TrQ("Print"), 4, Glyph(TGlyph::Print));
    BtFirst = Button("BtFirst", TrQ("First page"), 43, Glyph(TGlyph::First));
    BtPrior = Button("BtPrior", TrQ("Previous page"), 73, Glyph(TGlyph::Prior));
    BtNext = Button("BtNext", TrQ("Next page"), 106, Glyph(TGlyph::Next));
    BtLast = Button("BtLast", TrQ("Last page"), 136, Glyph(TGlyph::Last));
    CbZoom = new QComboBox(Panel1);
    CbZoom->setObjectName(QStringLiteral("CbZoom"));
    CbZoom->setEditable(true);
    // Typed zooms must not become items: an extra one would break the match between item index and
    // kZooms.
    CbZoom->setInsertPolicy(QComboBox::NoInsert);
    for (int z : kZooms) CbZoom->addItem(QString::number(z) + QStringLiteral(" %"));
    CbZoom->setCurrentIndex(kZoom100Item);
    CbZoom->setToolTip(TrQ("Zoom"));
    CbZoom->setMinimumWidth(66);
    BtExit = Button("BtExit", TrQ("Close"), 263, Glyph(TGlyph::Exit));
    // "Página [ 3 ] de 12": the number typed goes to that page.
    auto* pageLabel = new QLabel(TrQ("Page"), Panel1);

    EdPage = new QSpinBox(Panel1);
    EdPage->setObjectName(QStringLiteral("EdPage"));
    EdPage->setAccessibleName(TrQ("Page"));
    EdPage->setButtonSymbols(QAbstractSpinBox::NoButtons);
    EdPage->setKeyboardTracking(false);
    EdPage->setMinimumWidth(46);
    pageLabel->setBuddy(EdPage);
    LbPageCount = new QLabel(Panel1);
    LbPageCount->setObjectName(QStringLiteral("LbPageCount"));
    LbPageCount->setMinimumWidth(56);
    BtFitWidth = TextButton("BtFitWidth", TrQ("Width"), TrQ("Fit to width"), 452, 58);
    BtFitPage = TextButton("BtFitPage", TrQ("Whole"), TrQ("Whole page"), 512, 54);
    EdFind = new QLineEdit(Panel1);
    EdFind->setObjectName(QStringLiteral("EdFind"));
    EdFind->setPlaceholderText(TrQ("Find (F3)"));
    EdFind->setAccessibleName(TrQ("Find"));
    EdFind->setClearButtonEnabled(true);
    EdFind->setMinimumWidth(130);
    // The design's order, left to right, in a layout: a translation or a larger font moves the
    // controls along instead of putting one over another.
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 3, 4, 3);
    bar->setSpacing(2);
    bar->addWidget(BtPrint);
    bar->addSpacing(8);
    for (QWidget* w : std::initializer_list<QWidget*>{BtFirst, BtPrior, BtNext, BtLast}) bar->addWidget(w);
    bar->addSpacing(12);
    bar->addWidget(CbZoom, 0, Qt::AlignVCenter);
    bar->addSpacing(12);
    bar->addWidget(BtExit);
    bar->addSpacing(12);
    for (QWidget* w : std::initializer_list<QWidget*>{pageLabel, EdPage, LbPageCount, BtFitWidth, BtFitPage, EdFind})
        bar->addWidget(w, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    layout->addWidget(Panel1);

    LNPreview1 = new TLNPreview(this);
    LNPreview1->setObjectName(QStringLiteral("LNPreview1"));
    LNPreview1->SetZoom(100);
    // The preview alone has a stretch, so it takes all the height that the toolbar and status bar
    // leave.
    layout->addWidget(LNPreview1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    // Panel 0 holds the page counter; panel 1 holds the title and the results of a search. The
    // index doubles as the stretch, so panel 1 takes the spare width.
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
    QMenu* arquivo = MainMenu1->addMenu(TrQ("File"));
    arquivo->setObjectName(QStringLiteral("Arquivo1"));
    connect(Item(arquivo, "SelecionarImpressora1", TrQ("&Select Printer")), &QAction::triggered, this,
            [this] { SelecionarImpressora1Click(); });
    connect(Item(arquivo, "Imprimir1", TrQ("&Print")), &QAction::triggered, this,
            [this] { Imprimir1Click(); });
    arquivo->addSeparator();
    connect(Item(arquivo, "Fechar1", TrQ("&Close")), &QAction::triggered, this, [this] { BtExitClick(); });
    QMenu* exibir = MainMenu1->addMenu(TrQ("&View"));
    exibir->setObjectName(QStringLiteral("Exibir1"));
    Botes1 = Item(exibir, "Botes1", TrQ("&Buttons"));
    BarradeStatus1 = Item(exibir, "BarradeStatus1", TrQ("&Status Bar"));
    TelaCheia1 = Item(exibir, "TelaCheia1", TrQ("&Full Screen"));
    // Both bars start visible, so their items start checked. setChecked does not emit triggered,
    // so no handler runs here.
    for (QAction* a : {Botes1, BarradeStatus1, TelaCheia1}) a->setCheckable(true);
    Botes1->setChecked(true);
    BarradeStatus1->setChecked(true);
    // A checkable item has changed its check when its handler runs.
    connect(Botes1, &QAction::triggered, this, [this] { Botes1Click(); });
    connect(BarradeStatus1, &QAction::triggered, this, [this] { BarradeStatus1Click(); });
    connect(TelaCheia1, &QAction::triggered, this, [this] { TelaCheia1Click(); });
    QMenu* zoom = exibir->addMenu(TrQ("&Zoom"));
    zoom->setObjectName(QStringLiteral("Zoom1"));
    connect(Item(zoom, "Zoom2", TrQ("Zoom (+)")), &QAction::triggered, this, [this] { Zoom2Click(); });
    connect(Item(zoom, "Zoom3", TrQ("Zoom (-)")), &QAction::triggered, this, [this] { Zoom3Click(); });
    connect(Item(zoom, "Zoom4", TrQ("Zoom 1:1")), &QAction::triggered, this, [this] { Zoom4Click(); });
    exibir->addSeparator();
    connect(Item(exibir, "PrimeiraPagina1", TrQ("Fi&rst Page")), &QAction::triggered, this,
            [this] { BtFirstClick(); });
    connect(Item(exibir, "PaginaAnterior1", TrQ("&Previous Page")), &QAction::triggered, this,
            [this] { BtPriorClick(); });
    connect(Item(exibir, "ProximaPagina1", TrQ("Ne&xt Page")), &QAction::triggered, this,
            [this] { BtNextClick(); });
    connect(Item(exibir, "UltimaPagina1", TrQ("&Last Page")), &QAction::triggered, this,
            [this] { BtLastClick(); });
    exibir->addSeparator();
    connect(Item(exibir, "AjustarLargura1", TrQ("Fit to &Width")), &QAction::triggered, this,
            [this] { FitWidthClick(); });
    connect(Item(exibir, "PaginaInteira1", TrQ("Whole Pa&ge")), &QAction::triggered, this,
            [this] { FitPageClick(); });
    connect(Item(exibir, "Procurar1", TrQ("Fin&d...")), &QAction::triggered, this, [this] {
        EdFind->setFocus();
        EdFind->selectAll();
    });
    layout->setMenuBar(MainMenu1);

    // The preview's pop-up menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(Item(PopupMenu1, "PopupZoom2", TrQ("Zoom (+)")), &QAction::triggered, this, [this] { Zoom2Click(); });
    connect(Item(PopupMenu1, "PopupZoom3", TrQ("Zoom (-)")), &QAction::triggered, this, [this] { Zoom3Click(); });
    connect(Item(PopupMenu1, "PopupZoom4", TrQ("Zoom 1:1")), &QAction::triggered, this, [this] { Zoom4Click(); });
    // Without this policy customContextMenuRequested is not emitted and the menu would not open.
    LNPreview1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LNPreview1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { PopupMenu1->popup(LNPreview1->mapToGlobal(At)); });

    connect(BtPrint, &QToolButton::clicked, this, [this] { Imprimir1Click(); });
    connect(BtFirst, &QToolButton::clicked, this, [this] { BtFirstClick(); });
    connect(BtPrior, &QToolButton::clicked, this, [this] { BtPriorClick(); });
    connect(BtNext, &QToolButton::clicked, this, [this] { BtNextClick(); });
    connect(BtLast, &QToolButton::clicked, this, [this] { BtLastClick(); });
    connect(BtExit, &QToolButton::clicked, this, [this] { BtExitClick(); });
    connect(BtFitWidth, &QToolButton::clicked, this, [this] { FitWidthClick(); });
    connect(BtFitPage, &QToolButton::clicked, this, [this] { FitPageClick(); });
    // This also fires when the box merely loses the focus. UpdateButtons keeps the shown page in
    // the box, so an untouched box just asks for that page again.
    connect(EdPage, &QSpinBox::editingFinished, this, [this] { GoToPage(EdPage->value()); });
    connect(EdFind, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    // A new text is searched from the page shown, not from after the last hit. Turning pages does
    // not reset FFoundPage, so F3 then still goes on from the last hit.
    connect(EdFind, &QLineEdit::textChanged, this, [this] { FFoundPage = 0; });
    // activated comes only from the user's choice. The setCurrentIndex calls elsewhere in this
    // class do not cause it, which is why they are paired with a SetZoom of their own.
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
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this, [this] { FindNext(); });
    key(QKeySequence::Find, &TLNPreviewForm::FocusFind);
    // The paging keys page whatever has the focus: the text boxes of the toolbar leave them.
    for (QWidget* w : {static_cast<QWidget*>(CbZoom), static_cast<QWidget*>(CbZoom->lineEdit()), static_cast<QWidget*>(EdFind),
                       static_cast<QWidget*>(EdPage)})
        w->installEventFilter(this);
    // F11 goes into and out of full screen through the menu item, which keeps its check.
    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, TelaCheia1, &QAction::trigger);

    // Last, because it writes to the buttons, the status panels and the page box made above.
    UpdateButtons();
}

TLNPreviewForm::~TLNPreviewForm() {
    // The controls outlive this part of the window (QWidget's destructor deletes them), and losing
    // the focus then ends an edit: none of their signals may reach the window's handlers any more.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

// A button with a caption instead of a glyph. The hint is also its accessible name, since the
// short caption says less.
QToolButton* TLNPreviewForm::TextButton(const char* Name, const QString& Text, const QString& Hint, int X, int Width) {
    auto* b = new QToolButton(Panel1);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(Text);
    b->setToolTip(Hint);
    b->setAccessibleName(Hint);
    b->setAutoRaise(true);
    (void)X;
    // The design's width, or what the caption needs at the window's font.
    b->setMinimumSize(QSize(Width, 25).expandedTo(b->sizeHint()));
    // Clicking the button leaves the focus where it was, so the keys go on working as before.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Qt sends ShortcutOverride to the focused control before it tries the shortcuts, and a text box
// that accepts it keeps the key for itself. Ignoring the event and returning true keeps the box
// from seeing it, so paging wins over moving the cursor. Modifiers are not compared, so Ctrl+Home
// and Ctrl+End are let through as well. Other keys, such as plus and minus, can still be typed
// into the boxes.
bool TLNPreviewForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::ShortcutOverride) {
        const int k = static_cast<QKeyEvent*>(Event)->key();
        // Not taken by the box: the window's shortcut gets the key.
        if (k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_Home || k == Qt::Key_End) {
            Event->ignore();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// A number out of range goes to the nearest page: with pages 1 to 12, 40 shows page 12. std::clamp
// needs its lower bound not above the upper one, hence the early return when there are no pages.
// UpdateButtons runs after an error too and puts the page really shown back in the box.
void TLNPreviewForm::GoToPage(int Page) {
    const int count = LNPreview1->GetPageCount(), start = LNPreview1->GetStartPage();
    if (count < start) return;
    RunShowingErrors([&] { LNPreview1->GotoPage(std::clamp(Page, start, count)); });
    UpdateButtons();
}

// Scales the zoom by the room over the sheet's present width. A sheet 800 pixels wide at 100 % in
// a viewport of 616 has 600 pixels of room, so 600 * 100 / 800 gives 75 %. The division rounds
// down, on the side that still fits. Without a sheet, or with a width or zoom of zero, there is
// nothing to scale from and the zoom stays as it is.
void TLNPreviewForm::FitWidthClick() {
    QWidget* sheet = LNPreview1->widget();
    const int zoom = LNPreview1->GetZoom();
    if (!sheet || sheet->width() <= 0 || zoom <= 0) return;
    const int room = LNPreview1->viewport()->width() - 16;
    SetZoomShown(room * zoom / sheet->width());
}

// Works out the zoom for each direction as FitWidthClick does and takes the smaller, so that both
// fit. A sheet of 800 by 1000 at 100 % in a viewport of 616 by 516 gives 75 by width and 50 by
// height, so 50 % is set.
void TLNPreviewForm::FitPageClick() {
    QWidget* sheet = LNPreview1->widget();
    const int zoom = LNPreview1->GetZoom();
    if (!sheet || sheet->width() <= 0 || sheet->height() <= 0 || zoom <= 0) return;
    const int byWidth = (LNPreview1->viewport()->width() - 16) * zoom / sheet->width();
    const int byHeight = (LNPreview1->viewport()->height() - 16) * zoom / sheet->height();
    SetZoomShown(std::min(byWidth, byHeight));
}

// A very small window could ask for a zoom near zero or below it; 20, the smallest item of the
// box, is the floor. The text is read back from the preview, so it shows the zoom in force and not
// the one asked for.
void TLNPreviewForm::SetZoomShown(int Zoom) {
    LNPreview1->SetZoom(std::max(20, Zoom));
    CbZoom->setEditText(QString::number(LNPreview1->GetZoom()) + QStringLiteral(" %"));
}

// The old text is selected so that typing replaces it.
void TLNPreviewForm::FocusFind() {
    EdFind->setFocus();
    EdFind->selectAll();
}

// Returns the page found, or 0 when there is none or nothing to search. Each call goes on from the
// last hit, so pressing Enter or F3 again steps through the pages that match, one stop a page
// however often the text occurs on it.
int TLNPreviewForm::FindNext() {
    const QString what = EdFind->text();
    TLNViewCtrl* store = LNPreview1->ViewDraw().GetViewControl();
    if (what.isEmpty() || !store) {
        FocusFind();
        return 0;
    }
    // Page lines are compared byte by byte, so the text typed is brought to Windows-1252 first.
    // Both sides are put in upper case, which makes the search ignore case.
    const std::string needle = UpperCase(QStringToCp1252(what));
    const int start = store->StartPage(), count = store->PageCount();
    // Page numbers must start above 0, because 0 stands for "not found" in FFoundPage and in the
    // result.
    if (count < start || start <= 0) return 0;
    // From the page after the last one found (or the page shown), round to the start.
    const int from = FFoundPage > 0 ? FFoundPage + 1 : LNPreview1->GetPageNumber();
    const int pages = count - start + 1;
    for (int i = 0; i < pages; ++i) {
        // The remainder wraps the search round. With pages 1 to 5 and from = 4 the order is 4, 5,
        // 1, 2, 3; after a hit on page 5, from is 6 and the search begins at page 1. The last hit
        // is looked at last, so a text on a single page is found again.
        const int page = start + (from - start + i) % pages;
        const auto file = ReadPageFile(store->GetPage(page));
        // A page that cannot be read is passed over and the search goes on.
        if (!file) continue;
        // Each line is searched by itself, so a text that runs over two lines is not found.
        for (const std::string& line : file->Lines)
            if (UpperCase(line).find(needle) != std::string::npos) {
                FFoundPage = page;
                GoToPage(page);
                FPanels[1]->setText(TrQ("\"%1\" on page %2").arg(what).arg(page));
                return page;
            }
    }
    // The next search starts from the page shown again.
    FFoundPage = 0;
    FPanels[1]->setText(TrQ("\"%1\" was not found").arg(what));
    return 0;
}

// A glyph button of one fixed size. The hint serves as tooltip and as accessible name.
QToolButton* TLNPreviewForm::Button(const char* Name, const QString& Hint, int X, const QIcon& Glyph) {
    auto* b = new QToolButton(Panel1);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(Hint);
    b->setAccessibleName(Hint);  // a glyph alone says nothing to a screen reader
    b->setIcon(Glyph);
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    (void)X;
    b->setFixedSize(29, 32);
    b->setFocusPolicy(Qt::NoFocus);  // the keys stay with the pages
    return b;
}

// Runs Action and shows a std::exception as a message box. It then returns as if nothing had
// happened, so a caller that must know the outcome sets a flag inside Action, as Imprimir1Click
// does. Other exceptions pass through. The template's body is in this source file, so its uses
// belong here too.
template <class F>
void TLNPreviewForm::RunShowingErrors(F Action) {
    try {
        Action();
    } catch (const std::exception& e) {
        UI().MessageBox(e.what(), "Linhagrafo", MB_OK | MB_ICONERROR);
    }
}

// Anything but a report, null included, returns Rejected without showing the window. The report is
// set before exec because showEvent measures its sheet. The call returns when the window is
// closed.
int TLNPreviewForm::Execute(TPersistent* Object) {
    setWindowTitle(TrQ("Previewing..."));
    auto* report = dynamic_cast<TLinhagrafo*>(Object);
    if (!report) return QDialog::Rejected;
    LNPreview1->SetReport(report);
    FPanels[1]->setText(Cp1252ToQString(report->ReportTitle()));
    return exec();
}

// Shows stored pages with no report behind them. Printing goes through the report, so its button
// is disabled, and Imprimir1Click returns by itself when there is none. Title is UTF-8 here, while
// Execute converts the report's title from Windows-1252.
int TLNPreviewForm::ExecutePages(TLNViewCtrl* Store, const std::string& Title) {
    setWindowTitle(TrQ("Previewing..."));
    LNPreview1->SetViewCtrl(Store);
    FPanels[1]->setText(Utf8ToQString(Title));
    BtPrint->setEnabled(false);
    return exec();
}

// Each showing starts at 100 %, but the window is sized only the first time, so a size the user
// chose later is kept.
void TLNPreviewForm::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    CbZoom->setCurrentIndex(kZoom100Item);
    LNPreview1->SetZoom(100);
    // At 100 %, as wide as a whole page wants, where the screen has the room; on a narrower
    // screen the page is fitted to the window's width.
    if (!FSized && !isFullScreen()) {
        FSized = true;
        if (QWidget* sheet = LNPreview1->widget(); sheet && sheet->width() > 0) {
            const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
            // What the window needs around the sheet, with 24 pixels to spare. A window of 544
            // with a viewport of 520 gives 48, so a sheet of 794 wants a window of 842.
            const int chrome = width() - LNPreview1->viewport()->width() + 24;
            const int want = sheet->width() + chrome;
            // The window is never made narrower than it is, except to stay within 95 % of the
            // screen. On a screen of 1280 the limit is 1216, so the 842 wanted is granted.
            const int w = std::min(std::max(width(), want), room.width() * 95 / 100);
            // At least 85 % of the screen's height and at most 95 %: a window of 435 on a screen
            // of 800 becomes 680 high.
            const int h = std::min(std::max(height(), room.height() * 85 / 100), room.height() * 95 / 100);
            resize(w, h);
            // True only when the screen's limit cut the width down.
            if (want > w) FitWidthClick();
        }
    }
    UpdateButtons();
}

// 0 gives the page counter and any other number the second panel, so no index can run past the
// array.
QString TLNPreviewForm::StatusText(int Panel) const { return FPanels[Panel == 0 ? 0 : 1]->text(); }

// Reads page, count and start from the preview and sets every control that depends on them. Call
// it after anything that may turn the page or change the number of pages.
void TLNPreviewForm::UpdateButtons() {
    const int page = LNPreview1->GetPageNumber(), count = LNPreview1->GetPageCount(),
              start = LNPreview1->GetStartPage();
    // With pages 1 to 12, page 1 greys First and Previous, page 12 greys Next and Last, and the
    // pages between leave all four enabled.
    BtNext->setEnabled(page < count);
    BtLast->setEnabled(BtNext->isEnabled());
    BtPrior->setEnabled(start < page);
    BtFirst->setEnabled(BtPrior->isEnabled());
    FPanels[0]->setText(TrQ("Page %1 of %2").arg(page).arg(count));
    // The design's 130 pixels, or what the counter needs.
    FPanels[0]->setMinimumWidth(std::max(130, FPanels[0]->sizeHint().width()));
    // Writing the page shown into the box is not an entry by the user, so the box sends no signals
    // until this method ends.
    const QSignalBlocker block(EdPage);
    // The range comes before the value, because setValue clamps to it. Pages 1 to 12 give 1 to 12;
    // with start 1 and no pages the range is 0 to 1, which keeps the lower end below the upper,
    // and the box is disabled.
    EdPage->setRange(std::min(start, std::max(count, 0)), std::max(count, start));
    EdPage->setValue(page);
    EdPage->setEnabled(count >= start && count > 0);
    LbPageCount->setText(TrQ("of %1").arg(count));
}

// Like the other three page handlers, it updates the controls after a failure as well, so they
// show the page the preview is really on.
void TLNPreviewForm::BtFirstClick() {
    RunShowingErrors([this] { LNPreview1->FirstPage(); });
    UpdateButtons();
}

void TLNPreviewForm::BtPriorClick() {
    RunShowingErrors([this] { LNPreview1->PriorPage(); });
    UpdateButtons();
}

// The menu item and Page Down come here too and are not greyed on the last page, so NextPage can
// be called there.
void TLNPreviewForm::BtNextClick() {
    RunShowingErrors([this] { LNPreview1->NextPage(); });
    UpdateButtons();
}

void TLNPreviewForm::BtLastClick() {
    RunShowingErrors([this] { LNPreview1->LastPage(); });
    UpdateButtons();
}

// Ends exec with Accepted, which RegisterPreviewForms passes on as mrOk. Closing the window by its
// title bar gives Rejected, and so mrCancel.
void TLNPreviewForm::BtExitClick() {
    setResult(QDialog::Accepted);
    accept();
}

// Asks for the pages, prints them with the report's own page choice put aside, and puts that
// choice back whether printing succeeds or fails.
void TLNPreviewForm::Imprimir1Click() {
    TLinhagrafo* report = LNPreview1->Report();
    if (!report) return;
    // The printer dialog first, with the pages to print: all, the page shown, a range or a list.
    TPrinterDialogData choice(nullptr);
    choice.CurrentPage = LNPreview1->GetPageNumber();
    if (UI().ShowForm("TFOxPrinterDialog", &choice) != mrOk) return;
    // Stays empty when all pages are chosen. A page list that can be read, such as one with
    // several ranges, comes before the single range from FromPage to ToPage.
    std::vector<TPageSpan> spans;
    if (!choice.PageList.empty() && ParsePageList(choice.PageList, spans)) {
        // as read
    } else if (!choice.AllPages) {
        spans.push_back({choice.FromPage, choice.ToPage});
    }
    // The report's own range is this print's only: a later run prints what it printed before.
    const bool all = report->AllPages();
    const int from = report->FromPage(), to = report->ToPage();
    // A copy, because SetPageList below replaces the report's list.
    const std::vector<TPageSpan> list = report->PageList();
    // A list takes precedence over a range. Where the report printed all pages, the range is set
    // to 0, 0 instead of the old numbers.
    const auto restore = [&] {
        if (!list.empty()) {
            report->SetPageList(list);
        } else {
            report->SetPageRange(all ? 0 : from, all ? 0 : to);
        }
    };
    report->SetPageList(spans);
    bool printed = false;
    RunShowingErrors([&] {
        try {
            LNPreview1->Print();
        } catch (...) {
            restore();
            throw;
        }
        printed = true;
    });
    // After a failure the catch above has restored the choice and the user has seen the error, so
    // only success goes on from here.
    if (!printed) return;
    restore();
    // Said where the person looks: the status bar (for a while; the counter comes back).
    const int n = report->PagesPrinted();
    // The printer's name is in Windows-1252 and the message is put together in UTF-8, hence the
    // conversion. The count picks between the singular and plural text.
    const std::string where = PrnManager().SelectedDisplayName();
    StatusBar1->showMessage(QString::fromUtf8(TrFormatPlural("%1 page sent to %2", "%1 pages sent to %2",
                                                             static_cast<unsigned long>(n),
                                                             {std::to_string(n), Cp1252ToUtf8(where)})),
                            15000);
}

void TLNPreviewForm::SelecionarImpressora1Click() {
    RunShowingErrors([this] { LNPreview1->PrinterSetup(); });
}

// A chosen item is taken by its index, any other entry by its text. "120 %" gives 120, so a text
// written by the zoom commands reads back as the same zoom.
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
        // An empty text or a number too large for an int fails to convert and returns to 100 %, as
        // does a typed 20 or less. The item of 20 % does not pass this way and gives 20.
        if (!ok || zoom <= 20) {
            CbZoom->setCurrentIndex(kZoom100Item);
            LNPreview1->SetZoom(100);
        } else {
            LNPreview1->SetZoom(zoom);
        }
    }
    UpdateButtons();
}

// Steps from the preview's zoom and not to the next item of the box, so 75 becomes 80. The box is
// then written from what the preview reports.
void TLNPreviewForm::Zoom2Click() {
    LNPreview1->SetZoom(LNPreview1->GetZoom() + 5);
    CbZoom->setEditText(QString::number(LNPreview1->GetZoom()) + QStringLiteral(" %"));
}

// No lower limit is applied here, unlike in SetZoomShown; the box shows whatever zoom the preview
// reports afterwards.
void TLNPreviewForm::Zoom3Click() {
    LNPreview1->SetZoom(LNPreview1->GetZoom() - 5);
    CbZoom->setEditText(QString::number(LNPreview1->GetZoom()) + QStringLiteral(" %"));
}

// Choosing the item in code does not call CbZoomChange, so the preview is set separately.
void TLNPreviewForm::Zoom4Click() {
    LNPreview1->SetZoom(100);
    CbZoom->setCurrentIndex(kZoom100Item);
}

// The menu item's check decides, so full screen can change the check and call this to apply it.
void TLNPreviewForm::Botes1Click() { Panel1->setVisible(Botes1->isChecked()); }

void TLNPreviewForm::BarradeStatus1Click() { StatusBar1->setVisible(BarradeStatus1->isChecked()); }

// Full screen hides the bars that are showing and notes them in FFullScreenTag, so that leaving it
// brings back just those. With both bars showing the tag is 2 + 8 = 10; if the user had already
// hidden the toolbar it is 8, and the toolbar stays hidden afterwards. The menu item's check has
// changed by the time this runs.
void TLNPreviewForm::TelaCheia1Click() {
    if (TelaCheia1->isChecked()) {
        FFullScreenTag = 0;
        if (Botes1->isChecked()) {
            FFullScreenTag |= kHidToolbar;
            // setChecked does not emit triggered, so the handler that hides the bar is called by
            // hand.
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
        // Only after full screen has ended, and only for the bars it hid.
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

// Makes the window available under its name to code that asks for a form by name, so call it
// before the first such request. Each request builds a form of its own on the stack, and it is
// gone when the call returns. A subject that is not a report gives mrCancel.
void RegisterPreviewForms() {
    RegisterQtForm("TLNPreviewForm", [](TComponent* Subject) {
        TLNPreviewForm form(DialogParent());
        return form.Execute(Subject) == QDialog::Accepted ? mrOk : mrCancel;
    });
}

}  // namespace linhagrafo
