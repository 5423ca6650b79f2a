#include "linhagrafo/qt/driver_editor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/qt/canvas.h"
#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/interaction.h"

namespace linhagrafo {

namespace {

using TField = TPrinterPage::TCommand TPrinterPage::*;

// By Tag: the page field each command edit holds, its edit's name, its label and its place
// (group box, column 0 or 1, row 0 to 2).
struct TCommandEdit {
    int Tag;
    const char* Name;
    const char* Label;
    TField Field;
    int Group, Column, Row;
};
const TCommandEdit kEdits[14] = {
    {1, "Edit1", "Draft", &TPrinterPage::DraftText, 0, 0, 0},
    {2, "Edit2", "Roman", &TPrinterPage::RomanText, 0, 0, 1},
    {3, "Edit3", "San Serif", &TPrinterPage::SansSerifText, 0, 1, 0},
    {4, "Edit4", "Letter", &TPrinterPage::LetterText, 0, 1, 1},
    {5, "Edit5", "5 Cpp", &TPrinterPage::Cpp5Text, 1, 0, 0},
    {6, "Edit6", "8 Cpp", &TPrinterPage::Cpp8Text, 1, 0, 1},
    {7, "Edit7", "10 Cpp (Padrão)", &TPrinterPage::Cpp10Text, 1, 1, 0},
    {8, "Edit8", "12 Cpp", &TPrinterPage::Cpp12Text, 1, 1, 1},
    {9, "Edit9", "Ligar", &TPrinterPage::CondensedOnText, 1, 0, 2},
    {10, "Edit10", "Desligar", &TPrinterPage::CondensedOffText, 1, 1, 2},
    {11, "Edit11", "Negrito - Ativar", &TPrinterPage::BoldOnText, 2, 0, 0},
    {12, "Edit13", "Negrito - Des.", &TPrinterPage::BoldOffText, 2, 1, 0},
    {13, "Edit12", "Itálico - Ativar", &TPrinterPage::ItalicOnText, 2, 0, 1},
    {14, "Edit14", "Itálico - Des.", &TPrinterPage::ItalicOffText, 2, 1, 1},
};

// The group of the driver's optional values (driver_values.h), below the three command groups:
// one edit per value, named by the value, in two columns.
constexpr int kValuesTop = 386;
int ValueRows() { return static_cast<int>((DriverValues().size() + 1) / 2); }
int ValuesHeight() { return DriverValues().empty() ? 0 : 22 + ValueRows() * 38; }
int ButtonsTop() { return kValuesTop + ValuesHeight() + 4; }

QPushButton* MakeButton(QWidget* Parent, const char* Name, const QString& Caption, int X, int Width) {
    auto* b = new QPushButton(Caption, Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setGeometry(X, ButtonsTop(), Width, 25);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TPrinterPage::TCommand TPrinterPage::*TFmPrnEdit::FieldOfTag(int Tag) { return kEdits[Tag - 1].Field; }

TFmPrnEdit::TFmPrnEdit(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("FmPrnEdit"));
    setFont(FormFont());
    setFixedSize(328, ButtonsTop() + 32);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setGeometry(0, 0, 328, 38);
    auto* modelo = new QLabel(QStringLiteral("Modelo:"), top);
    modelo->setObjectName(QStringLiteral("Label15"));
    modelo->setGeometry(10, 12, 44, 16);
    CbModelos = new QComboBox(top);
    CbModelos->setObjectName(QStringLiteral("CbModelos"));
    CbModelos->setGeometry(58, 8, 262, 23);

    // The three groups; the edits of each in two columns, a label above every edit, and the
    // condensed pair under its own heading.
    struct TGroup {
        const char* Name;
        const char* Title;
        int Top, Height;
    };
    const TGroup groups[3] = {
        {"GroupBox1", " Comandos para seleção de fontes: ", 40, 96},
        {"GroupBox2", " Comandos para seleção do tamanho da fonte: ", 140, 142},
        {"GroupBox3", " Comandos para seleção do estilo da fonte: ", 286, 96},
    };
    QGroupBox* boxes[3];
    for (int g = 0; g < 3; ++g) {
        boxes[g] = new QGroupBox(QString::fromUtf8(groups[g].Title), this);
        boxes[g]->setObjectName(QString::fromLatin1(groups[g].Name));
        boxes[g]->setGeometry(8, groups[g].Top, 312, groups[g].Height);
    }
    auto* condensado = new QLabel(QStringLiteral("Condensado:"), boxes[1]);
    condensado->setObjectName(QStringLiteral("LabelCondensado"));
    condensado->setGeometry(12, 94, 120, 16);
    for (const TCommandEdit& e : kEdits) {
        const int x = e.Column == 0 ? 12 : 160;
        const int y = e.Row == 2 ? 112 : 18 + e.Row * 38;
        auto* label = new QLabel(QString::fromUtf8(e.Label), boxes[e.Group]);
        label->setObjectName(QStringLiteral("Label%1").arg(e.Tag));
        auto* edit = new QLineEdit(boxes[e.Group]);
        edit->setObjectName(QString::fromLatin1(e.Name));
        edit->setProperty("Tag", e.Tag);
        edit->setMaxLength(static_cast<int>(TPrinterPage::CommandCapacity));
        if (e.Row == 2) {
            // "Ligar" and "Desligar" stand before their edits, under "Condensado:".
            label->setGeometry(x, y + 3, 50, 16);
            edit->setGeometry(x + 50, y, 90, 21);
        } else {
            label->setGeometry(x, y, 140, 16);
            edit->setGeometry(x, y + 16, 140, 21);
        }
        label->setBuddy(edit);
        edit->installEventFilter(this);
        FEdits[static_cast<size_t>(e.Tag - 1)] = edit;
        const int tag = e.Tag;
        connect(edit, &QLineEdit::textChanged, this, [this, tag] { EditChange(tag); });
    }
    // Tab order down the left column and then the right one, group by group, as the edits are laid out.
    QWidget* previous = CbModelos;
    for (int g = 0; g < 3; ++g)
        for (int c = 0; c < 2; ++c)
            for (const TCommandEdit& e : kEdits)
                if (e.Group == g && e.Column == c) {
                    setTabOrder(previous, FEdits[static_cast<size_t>(e.Tag - 1)]);
                    previous = FEdits[static_cast<size_t>(e.Tag - 1)];
                }

    if (!DriverValues().empty()) {
        auto* box = new QGroupBox(QStringLiteral(" Comandos do documento: "), this);
        box->setObjectName(QStringLiteral("GroupBoxValues"));
        box->setGeometry(8, kValuesTop, 312, ValuesHeight());
        for (size_t i = 0; i < DriverValues().size(); ++i) {
            const TDriverValueInfo& info = DriverValues()[i];
            const int x = i % 2 == 0 ? 12 : 160;
            const int y = 18 + static_cast<int>(i / 2) * 38;
            auto* label = new QLabel(QString::fromLatin1(info.Name), box);
            label->setObjectName(QStringLiteral("Label%1").arg(QString::fromLatin1(info.Name)));
            label->setGeometry(x, y, 140, 16);
            label->setToolTip(QString::fromUtf8(info.What));
            auto* edit = new QLineEdit(box);
            edit->setObjectName(QString::fromLatin1(info.Name));
            edit->setMaxLength(static_cast<int>(TPrinterPage::CommandCapacity));
            edit->setGeometry(x, y + 16, 140, 21);
            edit->setToolTip(QString::fromUtf8(info.What));
            label->setBuddy(edit);
            edit->installEventFilter(this);
            FValueEdits.push_back(edit);
            setTabOrder(previous, edit);
            previous = edit;
            connect(edit, &QLineEdit::textChanged, this, [this, i] { ValueChange(i); });
        }
    }

    BtRename = MakeButton(this, "BtRename", QStringLiteral("Renomear"), 8, 66);
    BtAplic = MakeButton(this, "BtAplic", QStringLiteral("Aplicar"), 78, 60);
    BtAplic->setEnabled(false);
    BtDelete = MakeButton(this, "BtDelete", QStringLiteral("Excluir"), 142, 60);
    BtCancel = MakeButton(this, "BtCancel", QStringLiteral("Cancelar"), 206, 60);
    BtCancel->setEnabled(false);
    BtOk = MakeButton(this, "BtOk", QStringLiteral("Ok"), 270, 50);
    BtOk->setDefault(true);
    for (QWidget* w : {static_cast<QWidget*>(BtRename), static_cast<QWidget*>(BtAplic), static_cast<QWidget*>(BtDelete),
                       static_cast<QWidget*>(BtCancel), static_cast<QWidget*>(BtOk)}) {
        setTabOrder(previous, w);
        previous = w;
    }

    connect(CbModelos, &QComboBox::currentIndexChanged, this, [this] { CbModelosChange(); });
    connect(BtRename, &QPushButton::clicked, this, [this] { BtRenameClick(); });
    connect(BtDelete, &QPushButton::clicked, this, [this] { BtDeleteClick(); });
    connect(BtAplic, &QPushButton::clicked, this, [this] { BtAplicClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { BtCancelClick(); });
    connect(BtOk, &QPushButton::clicked, this, [this] { BtOkClick(); });
}

TFmPrnEdit::~TFmPrnEdit() = default;

void TFmPrnEdit::Prepare(const TDriverEditorState& State) {
    FModels = State.Models;
    AddMode = State.AddMode;
    const QSignalBlocker block(CbModelos);
    CbModelos->clear();
    for (const auto& m : FModels) CbModelos->addItem(Cp1252ToQString(m.Name));
    CbModelos->setCurrentIndex(State.ItemIndex >= 0 && State.ItemIndex < CbModelos->count() ? State.ItemIndex : -1);
    BtDelete->setEnabled(State.DeleteEnabled);
    BtRename->setEnabled(State.RenameEnabled);
    CbModelos->setEnabled(State.SelectorEnabled);
}

bool TFmPrnEdit::Execute(const QString& Caption) {
    Applied = false;
    setWindowTitle(Caption);
    BtAplic->setEnabled(false);
    BtCancel->setEnabled(false);
    exec();
    return Applied;
}

void TFmPrnEdit::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (!Event->spontaneous()) FormShow();
}

void TFmPrnEdit::FormShow() {
    WorkPages.clear();
    WorkValues.clear();
    for (const auto& m : FModels) {
        WorkPages.push_back(m.Item ? m.Item->Page : TPrinterPage{});
        WorkValues.push_back(m.Item ? m.Item->Values : TDriverValues{});
    }
    CbModelos->setEnabled(!AddMode);
    CbModelosChange();
    FEdits[0]->setFocus();
    BtAplic->setEnabled(AddMode);
    BtCancel->setEnabled(AddMode);
    Applied = false;
}

void TFmPrnEdit::CbModelosChange() {
    Loading = true;
    const int index = CbModelos->currentIndex();
    const bool editable = index >= 0 && index < static_cast<int>(WorkPages.size()) &&
                          QStringToCp1252(CbModelos->currentText()) != PreviewDriverName;
    for (const TCommandEdit& e : kEdits) {
        QLineEdit* edit = FEdits[static_cast<size_t>(e.Tag - 1)];
        {
            const QSignalBlocker block(edit);
            edit->setText(editable ? Cp1252ToQString((WorkPages[static_cast<size_t>(index)].*e.Field).View()) : QString());
            edit->setReadOnly(!editable);
        }
        // Every refilled edit runs the change handler, as a typed change would: it finds Loading
        // set, so "Aplicar" and "Cancelar" go off and another model starts unchanged.
        EditChange(e.Tag);
    }
    for (size_t i = 0; i < FValueEdits.size(); ++i) {
        QLineEdit* edit = FValueEdits[i];
        const bool has = editable && index < static_cast<int>(WorkValues.size());
        {
            const QSignalBlocker block(edit);
            edit->setText(has ? Cp1252ToQString(WorkValues[static_cast<size_t>(index)].Get(DriverValues()[i].Name)) : QString());
            edit->setReadOnly(!editable);
        }
    }
    // The character table its printer is set to (kept beside the page) is shown, not edited here.
    const TDrvItem* item = index >= 0 && index < static_cast<int>(FModels.size()) ? FModels[static_cast<size_t>(index)].Item : nullptr;
    CbModelos->setToolTip(item && !item->CharTable.Empty()
                              ? QStringLiteral("Tabela de caracteres: %1").arg(QString::fromStdString(item->CharTable.Name))
                              : QString());
    Loading = false;
}

void TFmPrnEdit::EditChange(int Tag) {
    const int index = CbModelos->currentIndex();
    if (index < 0 || index >= static_cast<int>(WorkPages.size())) return;
    // TShortString::Set keeps the field's 50 characters.
    (WorkPages[static_cast<size_t>(index)].*FieldOfTag(Tag)).Set(QStringToCp1252(EditByTag(Tag)->text()));
    BtAplic->setEnabled(!Loading);
    BtCancel->setEnabled(!Loading);
}

void TFmPrnEdit::ValueChange(size_t Value) {
    const int index = CbModelos->currentIndex();
    if (index < 0 || index >= static_cast<int>(WorkValues.size()) || Value >= FValueEdits.size()) return;
    WorkValues[static_cast<size_t>(index)].Set(DriverValues()[Value].Name, QStringToCp1252(FValueEdits[Value]->text()));
    BtAplic->setEnabled(!Loading);
    BtCancel->setEnabled(!Loading);
}

bool TFmPrnEdit::KeyAllowed(const QKeyEvent& Event, const TDriverValueInfo* Value) {
    const int key = Event.key();
    // The dialog's own keys (next control, default and cancel buttons) stay the dialog's.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
        key == Qt::Key_Escape)
        return true;
    const QString text = Event.text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        // The character filter: digits and ";" only.
        const QChar c = text.at(0);
        if (Value && Value->Kind == TDriverValueKind::Word) return true;
        // A page length takes "n" for the document's number of lines.
        if (Value && Value->Kind == TDriverValueKind::CountCommand && (c == QLatin1Char('n') || c == QLatin1Char('N')))
            return text.size() == 1;
        return text.size() == 1 && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(';'));
    }
    // The key-down filter: Backspace, Left, Right and Delete; Home, End and every other key do nothing.
    return key == Qt::Key_Backspace || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Delete;
}

bool TFmPrnEdit::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::ShortcutOverride) {
        for (QLineEdit* e : FEdits)
            if (Watched == e) {
                if (KeyAllowed(*static_cast<QKeyEvent*>(Event), nullptr)) break;
                Event->accept();
                return true;
            }
        for (size_t i = 0; i < FValueEdits.size(); ++i)
            if (Watched == FValueEdits[i]) {
                if (KeyAllowed(*static_cast<QKeyEvent*>(Event), &DriverValues()[i])) break;
                Event->accept();
                return true;
            }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TFmPrnEdit::BtRenameClick() {
    const int index = CbModelos->currentIndex();
    if (index < 0 || index >= static_cast<int>(FModels.size())) return;
    const QString current = CbModelos->itemText(index);
    QString answer;
    for (;;) {
        std::string value;
        if (!UI().InputQuery("Renomear Modelo", "Novo nome para " + QStringToUtf8(current), value)) value.clear();
        // The stored name holds 40 characters: a longer answer is compared as it will be kept.
        answer = Utf8ToQString(value).trimmed().toUpper().left(static_cast<int>(TPrinterPage::NameCapacity));
        if (answer.isEmpty() || answer == current) break;
        bool taken = false;
        for (int i = 0; i < CbModelos->count(); ++i)
            if (i != index && CbModelos->itemText(i).compare(answer, Qt::CaseInsensitive) == 0) taken = true;
        if (!taken) break;
        UI().MessageBox("Já existe um modelo com o nome escolhido !", "Renomear Modelo", MB_OK);
    }
    if (answer.isEmpty() || answer == current) return;
    const std::string name = QStringToCp1252(answer);
    FModels[static_cast<size_t>(index)].Name = name;
    {
        const QSignalBlocker block(CbModelos);
        CbModelos->setItemText(index, Cp1252ToQString(name));
    }
    if (index < static_cast<int>(WorkPages.size())) WorkPages[static_cast<size_t>(index)].Name.Set(name);
    BtAplic->setEnabled(true);
    BtCancel->setEnabled(true);
}

void TFmPrnEdit::BtDeleteClick() {
    const int index = CbModelos->currentIndex();
    if (index < 0 || index >= static_cast<int>(FModels.size())) return;
    const std::string name = FModels[static_cast<size_t>(index)].Name;
    const std::string shown = Cp1252ToUtf8(name);
    if (name == PreviewDriverName || name == DefaultDriverName) {
        UI().MessageBox("o Modelo " + shown + " não pode ser excluido !", QStringToUtf8(windowTitle()), MB_OK);
        return;
    }
    if (UI().MessageBox("Confirma a exclusão do modelo " + shown + " ?", "Excluir Modelo", MB_YESNO | MB_ICONQUESTION) !=
        mrYes)
        return;
    // The driver item stays the manager's: it frees it when the deletion is applied.
    RelocPage(index);
    FModels.erase(FModels.begin() + index);
    {
        const QSignalBlocker block(CbModelos);
        CbModelos->removeItem(index);
        CbModelos->setCurrentIndex(CbModelos->count() >= 2 ? 0 : -1);
    }
    CbModelosChange();
    BtAplic->setEnabled(true);
    BtCancel->setEnabled(true);
}

void TFmPrnEdit::RelocPage(int Index) {
    if (Index >= 0 && Index < static_cast<int>(WorkPages.size())) WorkPages.erase(WorkPages.begin() + Index);
    if (Index >= 0 && Index < static_cast<int>(WorkValues.size())) WorkValues.erase(WorkValues.begin() + Index);
}

void TFmPrnEdit::ApplyPages() {
    for (size_t i = 0; i < FModels.size() && i < WorkPages.size(); ++i)
        if (FModels[i].Item) FModels[i].Item->Page = WorkPages[i];
    for (size_t i = 0; i < FModels.size() && i < WorkValues.size(); ++i)
        if (FModels[i].Item) FModels[i].Item->Values = WorkValues[i];
}

std::string TFmPrnEdit::ValuesError() const {
    for (size_t m = 0; m < WorkValues.size(); ++m)
        for (const auto& info : DriverValues())
            if (const std::string why = DriverValueError(info, WorkValues[m].Get(info.Name)); !why.empty())
                return (m < FModels.size() ? Cp1252ToUtf8(FModels[m].Name) + ", " : std::string()) + info.Name + ": " + why;
    return {};
}

void TFmPrnEdit::BtAplicClick() {
    if (AddMode) {
        BtRenameClick();
        // The new model keeps its "NOVO MODELO" name when the person gave none; that name may be
        // another model's by now (models were deleted since it was numbered), and two models
        // of one name would be saved as one.
        const int last = static_cast<int>(FModels.size()) - 1;
        for (int i = 0; i < last; ++i)
            if (SameText(FModels[static_cast<size_t>(i)].Name, FModels.back().Name)) {
                UI().MessageBox("Já existe um modelo com o nome escolhido !", "Renomear Modelo", MB_OK);
                return;
            }
    }
    // A command the editor cannot send (a piece that is no byte) is said before anything is kept.
    if (const std::string why = ValuesError(); !why.empty()) {
        UI().MessageBox("Comando inválido (" + why + ") !", QStringToUtf8(windowTitle()), MB_OK);
        return;
    }
    ApplyPages();
    BtAplic->setEnabled(false);
    BtCancel->setEnabled(false);
    Applied = true;
    accept();
}

void TFmPrnEdit::BtCancelClick() {
    BtAplic->setEnabled(false);
    Applied = false;
    reject();
}

void TFmPrnEdit::BtOkClick() {
    if (BtAplic->isEnabled() &&
        UI().MessageBox("Deseja salvar as alterações feitas ?", "Modelos de Impressoras", MB_YESNO | MB_ICONQUESTION) ==
            mrYes) {
        BtAplicClick();
        // A new model whose name is taken was not applied: the person names it again.
        if (!Applied) return;
    }
    accept();
}

void ExecuteQtDriverEditor(TDriverEditorState& State) {
    TFmPrnEdit form(DialogParent());
    form.Prepare(State);
    State.Applied = form.Execute(Utf8ToQString(State.Caption));
    State.Models = form.Models();
}

void RegisterDriverEditorForm() {
    RegisterQtForm(DriverEditorFormClass, [](TComponent* Subject) {
        auto* state = dynamic_cast<TDriverEditorState*>(Subject);
        if (!state) return mrCancel;
        ExecuteQtDriverEditor(*state);
        return state->Applied ? mrOk : mrCancel;
    });
}

}  // namespace linhagrafo
