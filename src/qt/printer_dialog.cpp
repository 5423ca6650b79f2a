#include "linhagrafo/qt/printer_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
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

namespace linhagrafo {

namespace {

template <class W>
W* Make(QWidget* Parent, const char* Name, int X, int Y, int Width, int Height) {
    W* w = new W(Parent);
    w->setObjectName(QString::fromLatin1(Name));
    w->setGeometry(X, Y, Width, Height);
    return w;
}

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y, int Width) {
    auto* l = Make<QLabel>(Parent, Name, X, Y, Width, 16);
    l->setText(Caption);
    return l;
}

QPushButton* MakeButton(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y, int Width) {
    auto* b = Make<QPushButton>(Parent, Name, X, Y, Width, 25);
    b->setText(Caption);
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
    setWindowTitle(QStringLiteral("Imprimir"));
    setFont(FormFont());
    setFixedSize(353, 332);
    SystemPrinterSetup = [this](const std::string& Queue) { ShowSystemPrinterSetup(Queue, this); };

    auto* panel = Make<QWidget>(this, "Panel1", 0, 0, 353, 332);

    GroupBox1 = Make<QGroupBox>(panel, "GroupBox1", 8, 4, 337, 116);
    GroupBox1->setTitle(QStringLiteral(" Impressora "));
    Label1 = MakeLabel(GroupBox1, "Label1", QStringLiteral("&Nome:"), 12, 26, 44);
    CbPrinters = Make<QComboBox>(GroupBox1, "CbPrinters", 58, 22, 178, 23);
    Label1->setBuddy(CbPrinters);
    BtProp = MakeButton(GroupBox1, "BtProp", QStringLiteral("&Propriedades"), 242, 21, 86);
    Label2 = MakeLabel(GroupBox1, "Label2", QStringLiteral("Porta:"), 12, 52, 44);
    Label5 = MakeLabel(GroupBox1, "Label5", QStringLiteral("LPT1:"), 58, 52, 270);
    Label4 = MakeLabel(GroupBox1, "Label4", QStringLiteral("Coment:"), 12, 72, 44);
    Lb1 = MakeLabel(GroupBox1, "Lb1", QString(), 58, 72, 270);
    Cb1 = Make<QCheckBox>(GroupBox1, "Cb1", 12, 92, 318, 18);
    Cb1->setText(QStringLiteral("Imprimir diretamente na impressora (não usar spool)."));

    GroupBox2 = Make<QGroupBox>(panel, "GroupBox2", 8, 126, 337, 58);
    GroupBox2->setTitle(QStringLiteral(" Driver: "));
    Label3 = MakeLabel(GroupBox2, "Label3", QStringLiteral("Nome:"), 12, 27, 36);
    CbDrivers = Make<QComboBox>(GroupBox2, "CbDrivers", 50, 23, 112, 23);
    BtInsert = MakeButton(GroupBox2, "BtInsert", QStringLiteral("&Adicionar"), 166, 22, 58);
    BtEdit = MakeButton(GroupBox2, "BtEdit", QStringLiteral("&Editar"), 228, 22, 50);
    BtEdit->setEnabled(false);
    BtDelete = MakeButton(GroupBox2, "BtDelete", QStringLiteral("E&xcluir"), 282, 22, 50);
    BtDelete->setEnabled(false);

    GroupBox3 = Make<QGroupBox>(panel, "GroupBox3", 8, 190, 337, 96);
    GroupBox3->setTitle(QStringLiteral(" Imprimir: "));
    Rb1 = Make<QRadioButton>(GroupBox3, "Rb1", 12, 24, 300, 18);
    Rb1->setText(QStringLiteral("Todas as páginas do documento."));
    Rb1->setChecked(true);
    Rb2 = Make<QRadioButton>(GroupBox3, "Rb2", 12, 58, 80, 18);
    Rb2->setText(QStringLiteral("Da página"));
    Edit1 = Make<QLineEdit>(GroupBox3, "Edit1", 94, 55, 52, 23);
    Label6 = MakeLabel(GroupBox3, "Label6", QStringLiteral("a página"), 154, 59, 52);
    Edit2 = Make<QLineEdit>(GroupBox3, "Edit2", 210, 55, 52, 23);
    for (QLineEdit* e : {Edit1, Edit2}) e->installEventFilter(this);
    ModoRange(false);

    BtCancel = MakeButton(panel, "BtCancel", QStringLiteral("Cancelar"), 188, 296, 75);
    BtOk = MakeButton(panel, "BtOk", QStringLiteral("Ok"), 270, 296, 75);
    BtOk->setDefault(true);

    connect(CbPrinters, &QComboBox::currentIndexChanged, this, [this] { CbPrintersChange(); });
    connect(CbDrivers, &QComboBox::currentIndexChanged, this, [this] { CbDriversChange(); });
    connect(BtProp, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { BtPropClick(); }); });
    connect(BtInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { BtInsertClick(); }); });
    connect(BtEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { BtEditClick(); }); });
    connect(BtDelete, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { BtDeleteClick(); }); });
    connect(BtOk, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { BtOkClick(); }); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { BtCancelClick(); });
    connect(Rb1, &QRadioButton::clicked, this, [this] { Rb1Click(); });
    connect(Rb2, &QRadioButton::clicked, this, [this] { Rb1Click(); });

    // FormCreate: the drivers with the current one selected, the spool choice, the printers with
    // the current one selected; then both change handlers, so labels and buttons match.
    TPrinterDriverManager& m = PrnManager();
    const QSignalBlocker blockDrivers(CbDrivers), blockPrinters(CbPrinters);
    LoadDrivers(m.DriverName(), 0);
    Cb1->setChecked(!m.UseSpool());
    for (int i = 0; i < m.PrinterCount(); ++i) CbPrinters->addItem(Cp1252ToQString(m.PrinterDisplayName(i)), i);
    // Without a current printer (a system with queues but no default one) the first printer that
    // can take the stream is offered, the file entry last: "Ok" never confirms an empty choice.
    int current = m.PrinterIndex();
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
    try {
        Action();
    } catch (const std::exception& e) {
        UI().MessageBox(e.what(), QStringToUtf8(windowTitle()), MB_OK | MB_ICONERROR);
    }
}

bool TFOxPrinterDialog::Execute() {
    FApplied = false;
    return exec() == QDialog::Accepted && FApplied;
}

bool TFOxPrinterDialog::AllPages() const { return Rb1->isChecked(); }

namespace {
int PageNumber(const QRadioButton* AllPages, const QLineEdit* Edit) {
    if (AllPages->isChecked() || Edit->text().isEmpty()) return 0;
    return TryStrToInt(QStringToCp1252(Edit->text())).value_or(0);
}
}  // namespace

int TFOxPrinterDialog::FromPage() const { return PageNumber(Rb1, Edit1); }
int TFOxPrinterDialog::ToPage() const { return PageNumber(Rb1, Edit2); }

void TFOxPrinterDialog::ModoRange(bool Enabled) {
    for (QLineEdit* e : {Edit1, Edit2}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, palette().color(Enabled ? QPalette::Base : QPalette::Button));
        e->setPalette(p);
        e->setReadOnly(!Enabled);
        e->setFocusPolicy(Enabled ? Qt::StrongFocus : Qt::NoFocus);
    }
}

void TFOxPrinterDialog::DisablePageRange() {
    Rb1->setEnabled(false);
    Rb2->setEnabled(false);
}

void TFOxPrinterDialog::SetRange(int From, int To) {
    Rb2->setChecked(true);
    ModoRange(true);
    Edit1->setText(QString::number(From));
    Edit2->setText(QString::number(To));
}

void TFOxPrinterDialog::CbPrintersChange() {
    TPrinterDriverManager& m = PrnManager();
    Label5->clear();
    Lb1->clear();
    const int index = CbPrinters->currentIndex() < 0 ? -1 : CbPrinters->currentData().toInt();
    if (index >= 0) {
        m.SetPrinterIndex(index);
        const TOxPrinterInfo* info = m.PrinterInfo(index);
        // The setup dialog of "&Propriedades" is about the printer chosen last among the system's.
        if (info && info->DeviceName != FileDeviceName) FSystemPrinter = info->DeviceName;
        if (info) {
            Label5->setText(PortText(*info));
            if (!info->IsValid) Lb1->setText(QStringLiteral("Dispositivo inválido !"));
        } else {
            Label5->setText(QStringLiteral("Dispositivo não encontrado."));
        }
        if (info && info->DeviceName == FileDeviceName) {
            BtProp->setProperty("Tag", 1);
            BtProp->setText(QStringLiteral("Procurar..."));
            return;
        }
    }
    BtProp->setProperty("Tag", 0);
    BtProp->setText(QStringLiteral("&Propriedades"));
}

void TFOxPrinterDialog::CbDriversChange() {
    const std::string name = QStringToCp1252(CbDrivers->currentText());
    BtEdit->setEnabled(name != PreviewDriverName);
    BtDelete->setEnabled(name != PreviewDriverName && name != DefaultDriverName);
}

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
    if (select < 0) select = Index >= 0 && Index < m.DriverCount() ? Index : 0;
    CbDrivers->setCurrentIndex(m.DriverCount() > 0 ? select : -1);
}

void TFOxPrinterDialog::BtPropClick() {
    if (CbPrinters->currentIndex() < 0) return;
    TPrinterDriverManager& m = PrnManager();
    const int index = CbPrinters->currentData().toInt();
    if (BtProp->property("Tag").toInt() != 1) {
        if (!FSystemPrinter.empty()) SystemPrinterSetup(FSystemPrinter);
        return;
    }
    QFileDialog open(this, QStringLiteral("Direcionar Impressão Para o Arquivo..."));
    open.setObjectName(QStringLiteral("OpenDlg"));
    // A new file may be named; its folder must exist.
    open.setFileMode(QFileDialog::AnyFile);
    open.setAcceptMode(QFileDialog::AcceptOpen);
    open.setNameFilter(QStringLiteral("Todos os arquivos (*)"));
    if (!m.OutFile().empty()) open.selectFile(QFile::decodeName(QByteArray::fromStdString(m.OutFile())));
    if (open.exec() != QDialog::Accepted || open.selectedFiles().isEmpty()) return;
    const QString chosen = open.selectedFiles().front();
    if (chosen.isEmpty() || QFileInfo(chosen).isDir() || !QFileInfo(chosen).absoluteDir().exists()) return;
    m.SetOutFileName(QFile::encodeName(chosen).toStdString());
    if (const auto& entries = m.PrinterList(); index < static_cast<int>(entries.size()))
        entries[static_cast<size_t>(index)].second->PortName = m.OutFile();
    CbPrintersChange();
}

void TFOxPrinterDialog::BtInsertClick() {
    std::string name;
    PrnManager().Add(name);
    if (!name.empty()) {
        LoadDrivers(name, 0);
        CbDriversChange();
    }
}

void TFOxPrinterDialog::BtEditClick() {
    const int index = CbDrivers->currentIndex();
    PrnManager().Edit(index);
    LoadDrivers(std::string(), index);
    CbDriversChange();
}

void TFOxPrinterDialog::BtDeleteClick() {
    PrnManager().Delete(QStringToCp1252(CbDrivers->currentText()));
    LoadDrivers(std::string(), 0);
    CbDriversChange();
}

void TFOxPrinterDialog::BtOkClick() {
    TPrinterDriverManager& m = PrnManager();
    const int index = CbPrinters->currentIndex() < 0 ? -1 : CbPrinters->currentData().toInt();
    const TOxPrinterInfo* info = m.PrinterInfo(index);
    if (!info) {
        UI().MessageBox("Escolha a impressora.", QStringToUtf8(windowTitle()), MB_OK);
        return;
    }
    if (!info->IsValid) {
        // A port the manager could not use ("NUL:") cannot print: the person chooses again.
        UI().MessageBox("O dispositovo ao qual está conectada a impressora\n" + Cp1252ToUtf8(m.PrinterDisplayName(index)) +
                            " não é válido para este tipo\nde impressão.",
                        QStringToUtf8(windowTitle()), MB_OK);
        return;
    }
    m.SetPrinterIndex(index);
    m.SetUseSpool(!Cb1->isChecked());
    if (CbDrivers->currentIndex() >= 0) m.SetDriverName(QStringToCp1252(CbDrivers->currentText()));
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
    if (!n || *n < 0) Edit->clear();
}

void TFOxPrinterDialog::Rb1Click() { ModoRange(Rb2->isChecked()); }

bool TFOxPrinterDialog::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::FocusOut && (Watched == Edit1 || Watched == Edit2))
        Edit1Exit(static_cast<QLineEdit*>(Watched));
    return QDialog::eventFilter(Watched, Event);
}

void ShowSystemPrinterSetup(const std::string& Queue, QWidget* Parent) {
    // Qt puts another printer in place of a name CUPS does not know: the person would set up
    // the wrong one (a printer of the settings' list, a queue removed since the list was read).
    if (QPrinterInfo::printerInfo(Cp1252ToQString(Queue)).isNull()) {
        UI().MessageBox("A impressora " + Cp1252ToUtf8(Queue) +
                            " não é uma fila do sistema de impressão (CUPS): não há configuração do sistema para ela.",
                        "Imprimir", MB_OK | MB_ICONWARNING);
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

bool ExecuteQtPrinterDialog(TPrinterDialogData& Data) {
    TFOxPrinterDialog form(DialogParent());
    form.setWindowTitle(Utf8ToQString(Data.Caption));
    if (!Data.AllPages) form.SetRange(Data.FromPage, Data.ToPage);
    if (!Data.AllowPageRange) form.DisablePageRange();
    if (!form.Execute()) return false;
    Data.AllPages = form.AllPages();
    Data.FromPage = Data.AllPages ? 0 : form.FromPage();
    Data.ToPage = Data.AllPages ? 0 : form.ToPage();
    return true;
}

void RegisterPrinterDialogForm() {
    RegisterQtForm("TFOxPrinterDialog", [](TComponent* Subject) {
        auto* data = dynamic_cast<TPrinterDialogData*>(Subject);
        if (!data) return mrCancel;
        return ExecuteQtPrinterDialog(*data) ? mrOk : mrCancel;
    });
}

}  // namespace linhagrafo
