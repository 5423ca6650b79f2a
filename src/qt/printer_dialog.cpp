/*
 * Runs the modal dialog that picks a printer, a driver and the pages to print.
 * ExecuteQtPrinterDialog sets the form up from a TPrinterDialogData, runs it and copies the page
 * choice back once it was accepted. The constructor creates the widgets, fills both lists with
 * signals blocked and then calls the change handlers itself. PrnManager is the state shared with
 * the rest of the program: choosing a printer sets its index at once, while the spool choice and
 * driver name are written after BtOkClick has passed its checks.
 */
#include "linhagrafo/qt/printer_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <exception>

#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/qt/canvas.h"
#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/report/printer_setup.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {

namespace {

template <class W>
W* Make(QWidget* Parent, const char* Name) {
    // The Qt parent owns the new widget and deletes it, so callers keep plain pointers and never
    // delete them.
    W* w = new W(Parent);
    w->setObjectName(QString::fromLatin1(Name));
    return w;
}

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Caption) {
    auto* l = Make<QLabel>(Parent, Name);
    l->setText(Caption);
    return l;
}

QPushButton* MakeButton(QWidget* Parent, const char* Name, const QString& Caption) {
    auto* b = Make<QPushButton>(Parent, Name);
    b->setText(Caption);
    // In a QDialog a push button is auto-default unless told otherwise, and would take the Enter
    // key while it has the focus. Turned off here, Enter stays with BtOk, the one button made
    // default.
    b->setAutoDefault(false);
    return b;
}

// The port of an entry as the person reads it: the file entry's port is a path of this system
// (its bytes as the file system takes them), every other port a name of the printer list.
QString PortText(const TOxPrinterInfo& Info) {
    if (Info.DeviceName == FileDeviceName) return QFile::decodeName(QByteArray::fromStdString(Info.PortName));
    return Cp1252ToQString(Info.PortName);
}

}  // namespace

TFOxPrinterDialog::TFOxPrinterDialog(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("FOxPrinterDialog"));
    setWindowTitle(TrQ("Print"));
    setFont(FormFont());
    // BtPropClick calls the setup through this member, so it must be set before the button can be
    // clicked.
    SystemPrinterSetup = [this](const std::string& Queue) { ShowSystemPrinterSetup(Queue, this); };

    // The arrangement of the design (printer, driver and pages groups over the two buttons) in
    // layouts, so that a larger font or a longer translation widens the dialog instead of
    // clipping a caption.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = Make<QWidget>(this, "Panel1");
    outer->addWidget(panel);
    auto* rows = new QVBoxLayout(panel);

    GroupBox1 = Make<QGroupBox>(panel, "GroupBox1");
    GroupBox1->setTitle(TrQ(" Printer "));
    auto* printer = new QGridLayout(GroupBox1);
    Label1 = MakeLabel(GroupBox1, "Label1", TrQ("&Name:"));
    CbPrinters = Make<QComboBox>(GroupBox1, "CbPrinters");
    CbPrinters->setMinimumWidth(178);
    Label1->setBuddy(CbPrinters);
    BtProp = MakeButton(GroupBox1, "BtProp", TrQ("&Properties"));
    Label2 = MakeLabel(GroupBox1, "Label2", TrQ("Port:"));
    Label5 = MakeLabel(GroupBox1, "Label5", QStringLiteral("LPT1:"));
    Label4 = MakeLabel(GroupBox1, "Label4", TrQ("Comment:"));
    Lb1 = MakeLabel(GroupBox1, "Lb1", QString());
    Cb1 = Make<QCheckBox>(GroupBox1, "Cb1");
    Cb1->setText(TrQ("Print straight to the printer (do not use the spool)."));
    printer->addWidget(Label1, 0, 0);
    printer->addWidget(CbPrinters, 0, 1);
    printer->addWidget(BtProp, 0, 2);
    printer->addWidget(Label2, 1, 0);
    printer->addWidget(Label5, 1, 1, 1, 2);
    printer->addWidget(Label4, 2, 0);
    printer->addWidget(Lb1, 2, 1, 1, 2);
    printer->addWidget(Cb1, 3, 0, 1, 3, Qt::AlignLeft);
    printer->setColumnStretch(1, 1);
    rows->addWidget(GroupBox1);

    GroupBox2 = Make<QGroupBox>(panel, "GroupBox2");
    GroupBox2->setTitle(TrQ(" Driver: "));
    auto* driver = new QHBoxLayout(GroupBox2);
    Label3 = MakeLabel(GroupBox2, "Label3", TrQ("Name:"));
    CbDrivers = Make<QComboBox>(GroupBox2, "CbDrivers");
    CbDrivers->setMinimumWidth(112);
    BtInsert = MakeButton(GroupBox2, "BtInsert", TrQ("&Add"));
    BtEdit = MakeButton(GroupBox2, "BtEdit", TrQ("&Edit"));
    // Edit and Delete start disabled; CbDriversChange, called at the end of the constructor,
    // enables them according to the selected driver.
    BtEdit->setEnabled(false);
    BtDelete = MakeButton(GroupBox2, "BtDelete", TrQ("De&lete"));
    BtDelete->setEnabled(false);
    driver->addWidget(Label3);
    driver->addWidget(CbDrivers, 1);
    for (QPushButton* b : {BtInsert, BtEdit, BtDelete}) driver->addWidget(b);
    rows->addWidget(GroupBox2);

    GroupBox3 = Make<QGroupBox>(panel, "GroupBox3");
    GroupBox3->setTitle(TrQ(" Print: "));
    auto* pages = new QVBoxLayout(GroupBox3);
    Rb1 = Make<QRadioButton>(GroupBox3, "Rb1");
    Rb1->setText(TrQ("All pages of the document."));
    // Radio buttons with the same parent exclude each other. The four page choices are all
    // children of GroupBox3, so checking one unchecks the rest even though they sit in different
    // layouts.
    Rb1->setChecked(true);
    pages->addWidget(Rb1, 0, Qt::AlignLeft);
    auto* range = new QHBoxLayout;
    Rb2 = Make<QRadioButton>(GroupBox3, "Rb2");
    Rb2->setText(TrQ("From page"));
    Edit1 = Make<QLineEdit>(GroupBox3, "Edit1");
    Label6 = MakeLabel(GroupBox3, "Label6", TrQ("to page"));
    Edit2 = Make<QLineEdit>(GroupBox3, "Edit2");
    for (QLineEdit* e : {Edit1, Edit2}) {
        // Room for six digits in the current font plus 12 pixels for the frame and margins.
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
        // The filter brings the focus-out events of both fields to eventFilter, which clears text
        // that is not a page number.
        e->installEventFilter(this);
    }
    range->addWidget(Rb2);
    range->addWidget(Edit1);
    range->addWidget(Label6);
    range->addWidget(Edit2);
    range->addStretch(1);
    pages->addLayout(range);
    // The page shown and a list of pages: offered when the dialog is opened from a preview.
    RbCurrent = Make<QRadioButton>(GroupBox3, "RbCurrent");
    RbCurrent->setText(TrQ("Current page"));
    RbCurrent->hide();
    pages->addWidget(RbCurrent, 0, Qt::AlignLeft);
    auto* list = new QHBoxLayout;
    RbPages = Make<QRadioButton>(GroupBox3, "RbPages");
    RbPages->setText(TrQ("Pages:"));
    RbPages->hide();
    EdPages = Make<QLineEdit>(GroupBox3, "EdPages");
    EdPages->setPlaceholderText(TrQ("e.g. 1-3,5"));
    EdPages->setAccessibleName(TrQ("Pages to print"));
    EdPages->hide();
    list->addWidget(RbPages);
    list->addWidget(EdPages, 1);
    pages->addLayout(list);
    // Must come after RbPages and EdPages exist, because ModoRange reads the one and restyles the
    // other.
    ModoRange(false);
    rows->addWidget(GroupBox3);

    auto* buttons = new QHBoxLayout;
    BtCancel = MakeButton(panel, "BtCancel", TrQ("Cancel"));
    BtOk = MakeButton(panel, "BtOk", TrQ("OK"));
    BtOk->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(BtCancel);
    buttons->addWidget(BtOk);
    rows->addLayout(buttons);
    // The design's size, or more where the captions need it; never less.
    // A fixed border at the size the layout asks for, the design's size at least: it follows the
    // captions as they change ("Procurar...") and the page choices when they are offered.
    panel->setMinimumSize(353, 332);
    // With SetFixedSize the dialog takes the layout's size hint and follows it, so widgets shown
    // later by OfferPreviewPages make it grow without a resize call.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(CbPrinters, &QComboBox::currentIndexChanged, this, [this] { CbPrintersChange(); });
    connect(CbDrivers, &QComboBox::currentIndexChanged, this, [this] { CbDriversChange(); });
    connect(BtProp, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { BtPropClick(); }); });
    connect(BtInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { BtInsertClick(); }); });
    connect(BtEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { BtEditClick(); }); });
    connect(BtDelete, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { BtDeleteClick(); }); });
    connect(BtOk, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { BtOkClick(); }); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { BtCancelClick(); });
    // The clicked signal comes from the person's action and not from setChecked, so code that
    // checks a button must call ModoRange or Rb1Click itself, as SetRange does.
    connect(Rb1, &QRadioButton::clicked, this, [this] { Rb1Click(); });
    connect(Rb2, &QRadioButton::clicked, this, [this] { Rb1Click(); });
    connect(RbCurrent, &QRadioButton::clicked, this, [this] { Rb1Click(); });
    connect(RbPages, &QRadioButton::clicked, this, [this] {
        Rb1Click();
        EdPages->setFocus();
    });

    // FormCreate: the drivers with the current one selected, the spool choice, the printers with
    // the current one selected; then both change handlers, so labels and buttons match.
    TPrinterDriverManager& m = PrnManager();
    // The change handlers are already connected, and filling the boxes would run them on
    // half-filled lists. The blockers last until the constructor returns, which is why both
    // handlers are called directly at its end.
    const QSignalBlocker blockDrivers(CbDrivers), blockPrinters(CbPrinters);
    LoadDrivers(m.DriverName(), 0);
    // The check box asks for the opposite of the manager's flag: checked means no spool. BtOkClick
    // inverts it again when it writes the choice back.
    Cb1->setChecked(!m.UseSpool());
    // Each item carries its index in the manager as item data; the handlers read that and not the
    // row number.
    for (int i = 0; i < m.PrinterCount(); ++i) CbPrinters->addItem(Cp1252ToQString(m.PrinterDisplayName(i)), i);
    // Without a current printer (a system with queues but no default one) the first printer that
    // can take the stream is offered, the file entry last: "Ok" never confirms an empty choice.
    int current = m.PrinterIndex();
    // With the file entry at 0 and a valid queue at 1, pass 0 skips entry 0 and stops at 1.
    // Without a valid queue, pass 1 takes entry 0. If no entry is valid, current stays -1 and
    // nothing is selected.
    for (int pass = 0; current < 0 && pass < 2; ++pass)
        for (int i = 0; i < m.PrinterCount() && current < 0; ++i) {
            const TOxPrinterInfo* info = m.PrinterInfo(i);
            if (info && info->IsValid && (pass == 1 || info->DeviceName != FileDeviceName)) current = i;
        }
    CbPrinters->setCurrentIndex(current);
    CbPrintersChange();
    CbDriversChange();
}

TFOxPrinterDialog::~TFOxPrinterDialog() = default;

template <class F>
void TFOxPrinterDialog::RunShowingErrors(F Action) {
    // Qt does not support exceptions leaving a slot, so an error from a button action ends here as
    // a message and the dialog stays open.
    try {
        Action();
    } catch (const std::exception& e) {
        UI().MessageBox(e.what(), QStringToUtf8(windowTitle()), MB_OK | MB_ICONERROR);
    }
}

bool TFOxPrinterDialog::Execute() {
    // Reset before each run, so a result left from an earlier one cannot count. Both conditions
    // are needed: FApplied tells that BtOkClick wrote the choices, which the Accepted code alone
    // does not.
    FApplied = false;
    return exec() == QDialog::Accepted && FApplied;
}

bool TFOxPrinterDialog::AllPages() const { return Rb1->isChecked(); }

void TFOxPrinterDialog::OfferPreviewPages(int Current) {
    // Kept for PageList, which returns this number when the current page is chosen. Showing the
    // extra choices does not select one of them; the button that was checked stays checked.
    FCurrentPage = Current;
    RbCurrent->setText(QString::fromUtf8(TrFormat("Current page (%1)", {std::to_string(Current)})));
    for (QWidget* w : std::initializer_list<QWidget*>{RbCurrent, RbPages, EdPages}) w->show();
    Rb1Click();
}

// Returns the chosen pages as text, or an empty string when the choice is not a list. With current
// page 7 chosen the result is "7". Typed text is parsed and written again from its spans, so the
// caller gets the form PageListText gives it and not the raw input. Text that does not parse also
// gives an empty string, which is why BtOkClick checks it before accepting.
std::string TFOxPrinterDialog::PageList() const {
    if (RbCurrent->isChecked() && FCurrentPage > 0) return std::to_string(FCurrentPage);
    if (!RbPages->isChecked()) return std::string();
    std::vector<TPageSpan> spans;
    if (!ParsePageList(QStringToUtf8(EdPages->text()), spans)) return std::string();
    return PageListText(spans);
}

namespace {
int PageNumber(const QRadioButton* AllPages, const QLineEdit* Edit) {
    // Zero stands for no number: an empty field and text that does not convert both give 0, while
    // "12" gives 12.
    if (AllPages->isChecked() || Edit->text().isEmpty()) return 0;
    return TryStrToInt(QStringToCp1252(Edit->text())).value_or(0);
}
}  // namespace

// The fields keep their text when another choice is checked, so the numbers count only while Rb2
// is.
int TFOxPrinterDialog::FromPage() const { return Rb2->isChecked() ? PageNumber(Rb1, Edit1) : 0; }
int TFOxPrinterDialog::ToPage() const { return Rb2->isChecked() ? PageNumber(Rb1, Edit2) : 0; }

// Opens or closes the From/To fields as told, and the list field by its own radio button. Closed
// fields are read-only and out of the focus order, not disabled, so their text stays readable.
void TFOxPrinterDialog::ModoRange(bool Enabled) {
    for (QLineEdit* e : {Edit1, Edit2}) {
        QPalette p = e->palette();
        // The colour comes from the dialog's palette and not the field's own, which an earlier
        // call may already have changed to the button colour.
        p.setColor(QPalette::Base, palette().color(Enabled ? QPalette::Base : QPalette::Button));
        e->setPalette(p);
        e->setReadOnly(!Enabled);
        e->setFocusPolicy(Enabled ? Qt::StrongFocus : Qt::NoFocus);
    }
    const bool list = RbPages->isChecked();
    QPalette p = EdPages->palette();
    p.setColor(QPalette::Base, palette().color(list ? QPalette::Base : QPalette::Button));
    EdPages->setPalette(p);
    EdPages->setReadOnly(!list);
    EdPages->setFocusPolicy(list ? Qt::StrongFocus : Qt::NoFocus);
}

void TFOxPrinterDialog::DisablePageRange() {
    // This locks the choice without changing it: the button checked before stays checked and still
    // decides what AllPages, FromPage and ToPage return.
    for (QRadioButton* r : {Rb1, Rb2, RbCurrent, RbPages}) r->setEnabled(false);
}

void TFOxPrinterDialog::SetRange(int From, int To) {
    Rb2->setChecked(true);
    // setChecked sends no clicked signal, so the fields are opened here by hand.
    ModoRange(true);
    Edit1->setText(QString::number(From));
    Edit2->setText(QString::number(To));
}

// Makes the selected entry the manager's current printer and brings the port, the comment and the
// BtProp button in line with it.
void TFOxPrinterDialog::CbPrintersChange() {
    TPrinterDriverManager& m = PrnManager();
    Label5->clear();
    Lb1->clear();
    // An empty selection becomes -1, since the missing item data would otherwise convert to 0 and
    // name the first printer.
    const int index = CbPrinters->currentIndex() < 0 ? -1 : CbPrinters->currentData().toInt();
    if (index >= 0) {
        m.SetPrinterIndex(index);
        const TOxPrinterInfo* info = m.PrinterInfo(index);
        // The setup dialog of "&Propriedades" is about the printer chosen last among the system's.
        if (info && info->DeviceName != FileDeviceName) FSystemPrinter = info->DeviceName;
        if (info) {
            Label5->setText(PortText(*info));
            if (!info->IsValid) Lb1->setText(TrQ("Invalid device !"));
        } else {
            Label5->setText(TrQ("Device not found."));
        }
        if (info && info->DeviceName == FileDeviceName) {
            // Tag records which job the button has, 1 for browsing to a file and 0 for the system
            // setup. BtPropClick decides by it, so the tag and the caption must change together.
            // The return keeps the lines below from resetting both.
            BtProp->setProperty("Tag", 1);
            BtProp->setText(TrQ("Browse..."));
            return;
        }
    }
    BtProp->setProperty("Tag", 0);
    BtProp->setText(TrQ("&Properties"));
}

// The preview driver can be neither edited nor deleted; the default driver can be edited but not
// deleted.
void TFOxPrinterDialog::CbDriversChange() {
    const std::string name = QStringToCp1252(CbDrivers->currentText());
    BtEdit->setEnabled(name != PreviewDriverName);
    BtDelete->setEnabled(name != PreviewDriverName && name != DefaultDriverName);
}

// Refills the driver box and selects the first driver matching Name, else the one at Index, else
// the first. Signals are blocked meanwhile, so callers run CbDriversChange afterwards.
void TFOxPrinterDialog::LoadDrivers(const std::string& Name, int Index) {
    TPrinterDriverManager& m = PrnManager();
    const QSignalBlocker block(CbDrivers);
    CbDrivers->clear();
    int select = -1;
    for (int i = 0; i < m.DriverCount(); ++i) {
        const std::string n = m.GetDriverName(i);
        CbDrivers->addItem(Cp1252ToQString(n));
        if (select < 0 && !Name.empty() && SameText(n, Name)) select = i;
    }
    // With three drivers and no match, Index 2 selects the last one and Index 3 falls back to 0.
    // An empty list ends with -1.
    if (select < 0) select = Index >= 0 && Index < m.DriverCount() ? Index : 0;
    CbDrivers->setCurrentIndex(m.DriverCount() > 0 ? select : -1);
}

void TFOxPrinterDialog::BtPropClick() {
    if (CbPrinters->currentIndex() < 0) return;
    TPrinterDriverManager& m = PrnManager();
    const int index = CbPrinters->currentData().toInt();
    if (BtProp->property("Tag").toInt() != 1) {
        // FSystemPrinter stays empty until an entry other than the file entry has been selected.
        if (!FSystemPrinter.empty()) SystemPrinterSetup(FSystemPrinter);
        return;
    }
    QFileDialog open(this, TrQ("Send the Printing to a File..."));
    open.setObjectName(QStringLiteral("OpenDlg"));
    // A new file may be named; its folder must exist.
    open.setFileMode(QFileDialog::AnyFile);
    open.setAcceptMode(QFileDialog::AcceptOpen);
    open.setNameFilter(TrQ("All files (*)"));
    // The manager holds the path as file system bytes, so it is decoded for Qt here and encoded
    // again when the new path is stored.
    if (!m.OutFile().empty()) open.selectFile(QFile::decodeName(QByteArray::fromStdString(m.OutFile())));
    if (open.exec() != QDialog::Accepted || open.selectedFiles().isEmpty()) return;
    const QString chosen = open.selectedFiles().front();
    // Folders are refused, and so is a name whose folder does not exist; the former output file
    // then stays.
    if (chosen.isEmpty() || QFileInfo(chosen).isDir() || !QFileInfo(chosen).absoluteDir().exists()) return;
    m.SetOutFileName(QFile::encodeName(chosen).toStdString());
    if (const auto& entries = m.PrinterList(); index < static_cast<int>(entries.size()))
        entries[static_cast<size_t>(index)].second->PortName = m.OutFile();
    // The list entry has the new path as its port by now, so this refresh shows it in the port
    // label.
    CbPrintersChange();
}

void TFOxPrinterDialog::BtInsertClick() {
    std::string name;
    PrnManager().Add(name);
    // An empty name means no driver was added, and the list and its selection stay as they are.
    if (!name.empty()) {
        LoadDrivers(name, 0);
        CbDriversChange();
    }
}

void TFOxPrinterDialog::BtEditClick() {
    const int index = CbDrivers->currentIndex();
    PrnManager().Edit(index);
    // Selected by position and not by name, because the edit may have changed the name.
    LoadDrivers(std::string(), index);
    CbDriversChange();
}

void TFOxPrinterDialog::BtDeleteClick() {
    PrnManager().Delete(QStringToCp1252(CbDrivers->currentText()));
    // The deleted name cannot be selected any more, so the first driver is.
    LoadDrivers(std::string(), 0);
    CbDriversChange();
}

// Every check comes before the first write below, and a failed check returns with the dialog still
// open for another choice.
void TFOxPrinterDialog::BtOkClick() {
    TPrinterDriverManager& m = PrnManager();
    const int index = CbPrinters->currentIndex() < 0 ? -1 : CbPrinters->currentData().toInt();
    const TOxPrinterInfo* info = m.PrinterInfo(index);
    if (!info) {
        UI().MessageBox(Tr("Choose the printer."), QStringToUtf8(windowTitle()), MB_OK);
        return;
    }
    if (!info->IsValid) {
        // A port the manager could not use ("NUL:") cannot print: the person chooses again.
        UI().MessageBox(TrFormat("The device the printer is connected to\n%1 is not valid for this kind\nof printing.",
                                 {Cp1252ToUtf8(m.PrinterDisplayName(index))}),
                        QStringToUtf8(windowTitle()), MB_OK);
        return;
    }
    // When page ranges are not allowed the button is disabled, and its text must not keep the
    // dialog from closing.
    if (RbPages->isChecked() && RbPages->isEnabled()) {
        std::vector<TPageSpan> spans;
        if (!ParsePageList(QStringToUtf8(EdPages->text()), spans)) {
            UI().MessageBox(TrFormat("The pages \"%1\" do not read: write page numbers and ranges apart by commas, "
                                     "such as 1-3,5.",
                                     {QStringToUtf8(EdPages->text())}),
                            QStringToUtf8(windowTitle()), MB_OK | MB_ICONWARNING);
            EdPages->setFocus();
            return;
        }
    }
    m.SetPrinterIndex(index);
    m.SetUseSpool(!Cb1->isChecked());
    if (CbDrivers->currentIndex() >= 0) m.SetDriverName(QStringToCp1252(CbDrivers->currentText()));
    // Must be set before accept(), as Execute needs both to report success.
    FApplied = true;
    accept();
}

void TFOxPrinterDialog::BtCancelClick() {
    FApplied = false;
    reject();
}

void TFOxPrinterDialog::Edit1Exit(QLineEdit* Edit) {
    if (Edit->text().isEmpty()) return;
    const auto n = TryStrToInt(QStringToCp1252(Edit->text()));
    // "abc" and "-3" are cleared, while "0" stays.
    if (!n || *n < 0) Edit->clear();
}

// Serves all four page buttons. Rb2 alone opens the From/To fields; ModoRange looks at RbPages
// itself for the list.
void TFOxPrinterDialog::Rb1Click() { ModoRange(Rb2->isChecked()); }

bool TFOxPrinterDialog::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::FocusOut && (Watched == Edit1 || Watched == Edit2))
        Edit1Exit(static_cast<QLineEdit*>(Watched));
    // The event is passed on after the check, so that the field still handles its own loss of
    // focus.
    return QDialog::eventFilter(Watched, Event);
}

void ShowSystemPrinterSetup(const std::string& Queue, QWidget* Parent) {
    // Qt puts another printer in place of a name CUPS does not know: the person would set up
    // the wrong one (a printer of the settings' list, a queue removed since the list was read).
    if (QPrinterInfo::printerInfo(Cp1252ToQString(Queue)).isNull()) {
        UI().MessageBox(TrFormat("The printer %1 is not a queue of the printing system (CUPS): the system has no "
                                 "setup for it.",
                                 {Cp1252ToUtf8(Queue)}),
                        Tr("Print"), MB_OK | MB_ICONWARNING);
        return;
    }
    QPrinter printer;
    printer.setPrinterName(Cp1252ToQString(Queue));
    QPrintDialog setup(&printer, Parent);
    setup.setObjectName(QStringLiteral("PrinterSetupDialog1"));
    // The report prints raw bytes: pages and copies of the print dialog are not its business.
    setup.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    setup.exec();
}

// Returns false and leaves Data untouched when the dialog is cancelled. The setup order matters:
// SetRange checks Rb2 before DisablePageRange locks the buttons.
bool ExecuteQtPrinterDialog(TPrinterDialogData& Data) {
    TFOxPrinterDialog form(DialogParent());
    if (!Data.Caption.empty()) form.setWindowTitle(Utf8ToQString(Data.Caption));
    if (Data.CurrentPage > 0) form.OfferPreviewPages(Data.CurrentPage);
    if (!Data.AllPages) form.SetRange(Data.FromPage, Data.ToPage);
    if (!Data.AllowPageRange) form.DisablePageRange();
    if (!form.Execute()) return false;
    Data.PageList = form.PageList();
    std::vector<TPageSpan> spans;
    if (!Data.PageList.empty() && ParsePageList(Data.PageList, spans)) {
        Data.AllPages = false;
        // For "1-3,5" the spans are 1 to 3 and 5 to 5, so From becomes 1 and To becomes 5. That
        // range includes page 4, so the exact choice is in PageList.
        Data.FromPage = spans.front().From;
        Data.ToPage = spans.back().To;
        return true;
    }
    Data.AllPages = form.AllPages();
    Data.FromPage = Data.AllPages ? 0 : form.FromPage();
    Data.ToPage = Data.AllPages ? 0 : form.ToPage();
    return true;
}

void RegisterPrinterDialogForm() {
    RegisterQtForm("TFOxPrinterDialog", [](TComponent* Subject) {
        auto* data = dynamic_cast<TPrinterDialogData*>(Subject);
        // A subject of another type cannot be shown in this form and counts as cancelled.
        if (!data) return mrCancel;
        return ExecuteQtPrinterDialog(*data) ? mrOk : mrCancel;
    });
}

}  // namespace linhagrafo
