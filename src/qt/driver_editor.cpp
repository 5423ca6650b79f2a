/*
 * Builds and runs a modal dialog that edits the printer commands of a list of driver models.
 * Prepare fills the selector from the caller's state, Execute shows the dialog, and FormShow
 * copies each model's page and values into WorkPages and WorkValues, which follow FModels and the
 * selector index for index. Typing passes the key filter and then EditChange or ValueChange, which
 * write to those copies; the driver items themselves change only in ApplyPages, once BtAplicClick
 * has found the names and values acceptable. Applied, not the way the dialog closed, tells the
 * caller whether anything was kept.
 */
#include "linhagrafo/qt/driver_editor.h"

#include <QVBoxLayout>

#include <QHBoxLayout>

#include <QGridLayout>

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
    // The object name does not follow the tag: tag 12 is "Edit13" and tag 13 is "Edit12". Code
    // that needs the edit of a command goes by Tag.
    const char* Name;
    const char* Label;
    // A pointer to member, so that one loading loop and one change handler serve every command:
    // `page.*Field` is the string to read or set.
    TField Field;
    int Group, Column, Row;
};
// Kept in Tag order, starting at 1 without gaps: FieldOfTag takes entry Tag - 1 without searching,
// and FEdits is filled by the same rule. An entry put out of order would send one edit's text to
// another command's field.
const TCommandEdit kEdits[14] = {
    {1, "Edit1", "Draft", &TPrinterPage::DraftText, 0, 0, 0},
    {2, "Edit2", "Roman", &TPrinterPage::RomanText, 0, 0, 1},
    {3, "Edit3", "San Serif", &TPrinterPage::SansSerifText, 0, 1, 0},
    {4, "Edit4", "Letter", &TPrinterPage::LetterText, 0, 1, 1},
    {5, "Edit5", "5 Cpp", &TPrinterPage::Cpp5Text, 1, 0, 0},
    {6, "Edit6", "8 Cpp", &TPrinterPage::Cpp8Text, 1, 0, 1},
    {7, "Edit7", TrMark("10 Cpp (Default)"), &TPrinterPage::Cpp10Text, 1, 1, 0},
    {8, "Edit8", "12 Cpp", &TPrinterPage::Cpp12Text, 1, 1, 1},
    {9, "Edit9", TrMark("On"), &TPrinterPage::CondensedOnText, 1, 0, 2},
    {10, "Edit10", TrMark("Off"), &TPrinterPage::CondensedOffText, 1, 1, 2},
    {11, "Edit11", TrMark("Bold - On"), &TPrinterPage::BoldOnText, 2, 0, 0},
    {12, "Edit13", TrMark("Bold - Off"), &TPrinterPage::BoldOffText, 2, 1, 0},
    {13, "Edit12", TrMark("Italic - On"), &TPrinterPage::ItalicOnText, 2, 0, 1},
    {14, "Edit14", TrMark("Italic - Off"), &TPrinterPage::ItalicOffText, 2, 1, 1},
};

// The width is a minimum, so a longer translated caption can still widen the button.
QPushButton* MakeButton(QWidget* Parent, const char* Name, const QString& Caption, int Width) {
    auto* b = new QPushButton(Caption, Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setMinimumSize(Width, 25);
    // Qt makes the push buttons of a dialog auto-default, and Enter would then press whichever of
    // them has the focus. With this off, Enter goes to the button set as default, BtOk.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// Tag must be 1 to 14; it is not checked here. Tag 5, for instance, reads kEdits[4] and gives
// Cpp5Text.
TPrinterPage::TCommand TPrinterPage::*TFmPrnEdit::FieldOfTag(int Tag) { return kEdits[Tag - 1].Field; }

TFmPrnEdit::TFmPrnEdit(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("FmPrnEdit"));
    setFont(FormFont());
    // The model selector over the three groups (and the document's values) over the buttons, in
    // layouts from the design's width up: a larger font or a translation widens the dialog.
    auto* rows = new QVBoxLayout(this);
    // The two side margins of 8 are the 16 taken from the design width of 328 when the top panel
    // gets its minimum width below.
    rows->setContentsMargins(8, 0, 8, 8);
    rows->setSpacing(4);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(2, 8, 0, 4);
    auto* modelo = new QLabel(TrQ("Model:"), top);
    modelo->setObjectName(QStringLiteral("Label15"));
    CbModelos = new QComboBox(top);
    CbModelos->setObjectName(QStringLiteral("CbModelos"));
    modelo->setBuddy(CbModelos);
    topRow->addWidget(modelo);
    topRow->addWidget(CbModelos, 1);
    rows->addWidget(top);

    // The three groups; the edits of each in two columns, a label above every edit, and the
    // condensed pair under its own heading.
    struct TGroup {
        const char* Name;
        const char* Title;
    };
    const TGroup groups[3] = {
        {"GroupBox1", TrMark(" Commands that select the font: ")},
        {"GroupBox2", TrMark(" Commands that select the font size: ")},
        {"GroupBox3", TrMark(" Commands that select the font style: ")},
    };
    QGroupBox* boxes[3];
    QGridLayout* grids[3];
    // A box's index here is the Group number in kEdits, so the order of the groups array and the
    // Group column of the table have to change together.
    for (int g = 0; g < 3; ++g) {
        boxes[g] = new QGroupBox(TrQ(groups[g].Title), this);
        boxes[g]->setObjectName(QString::fromLatin1(groups[g].Name));
        grids[g] = new QGridLayout(boxes[g]);
        grids[g]->setVerticalSpacing(1);
        grids[g]->setHorizontalSpacing(8);
        rows->addWidget(boxes[g]);
    }
    auto* condensado = new QLabel(TrQ("Condensed:"), boxes[1]);
    condensado->setObjectName(QStringLiteral("LabelCondensado"));
    // Grid rows: a label row and an edit row per row of edits; the condensed heading in row 4.
    grids[1]->addWidget(condensado, 4, 0, 1, 4);
    // Each edit is made from its table entry and stored under Tag - 1, the place where
    // CbModelosChange and the tab order look for it.
    for (const TCommandEdit& e : kEdits) {
        auto* label = new QLabel(TrQ(e.Label), boxes[e.Group]);
        label->setObjectName(QStringLiteral("Label%1").arg(e.Tag));
        auto* edit = new QLineEdit(boxes[e.Group]);
        edit->setObjectName(QString::fromLatin1(e.Name));
        edit->setProperty("Tag", e.Tag);
        // Limits typing to what the page's field can hold, so the text shown is not longer than
        // the text kept.
        edit->setMaxLength(static_cast<int>(TPrinterPage::CommandCapacity));
        edit->setMinimumWidth(90);
        QGridLayout* grid = grids[e.Group];
        if (e.Row == 2) {
            // "Ligar" and "Desligar" stand before their edits, under "Condensado:".
            grid->addWidget(label, 5, e.Column * 2);
            grid->addWidget(edit, 5, e.Column * 2 + 1);
        } else {
            // Two grid rows per table row, with label and edit spanning two grid columns: Row 1,
            // Column 1 puts the label in grid row 2 and the edit in row 3, both from grid column
            // 2. Rows 0 and 1 thus use grid rows 0 to 3, which leaves 4 and 5 to the condensed
            // heading and its pair.
            grid->addWidget(label, e.Row * 2, e.Column * 2, 1, 2);
            grid->addWidget(edit, e.Row * 2 + 1, e.Column * 2, 1, 2);
        }
        label->setBuddy(edit);
        // Sends the edit's key events through eventFilter first, where KeyAllowed decides what may
        // be typed.
        edit->installEventFilter(this);
        FEdits[static_cast<size_t>(e.Tag - 1)] = edit;
        // Copied so that the handler holds the number itself: it runs long after this loop and its
        // reference to the table entry have ended.
        const int tag = e.Tag;
        connect(edit, &QLineEdit::textChanged, this, [this, tag] { EditChange(tag); });
    }
    // Grid columns 1 and 3 hold the edits of the condensed pair, whose labels stand in columns 0
    // and 2. Spare width goes to the edits, and those labels keep just the width of their text.
    for (QGridLayout* grid : grids) {
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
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

    // The group is left out when there are no document values; FValueEdits then stays empty and
    // the loops over it do nothing.
    if (!DriverValues().empty()) {
        auto* box = new QGroupBox(TrQ(" Commands of the document: "), this);
        box->setObjectName(QStringLiteral("GroupBoxValues"));
        auto* grid = new QGridLayout(box);
        grid->setVerticalSpacing(1);
        grid->setHorizontalSpacing(8);
        rows->addWidget(box);
        for (size_t i = 0; i < DriverValues().size(); ++i) {
            const TDriverValueInfo& info = DriverValues()[i];
            // Two values side by side, each with its label above: the value with i = 3 gets column
            // 1 and row 2, so its label is in grid row 2 and its edit in row 3.
            const int column = static_cast<int>(i % 2);
            const int row = static_cast<int>(i / 2) * 2;
            auto* label = new QLabel(QString::fromLatin1(info.Name), box);
            label->setObjectName(QStringLiteral("Label%1").arg(QString::fromLatin1(info.Name)));
            label->setToolTip(QString::fromUtf8(info.What));
            auto* edit = new QLineEdit(box);
            edit->setObjectName(QString::fromLatin1(info.Name));
            edit->setMaxLength(static_cast<int>(TPrinterPage::CommandCapacity));
            edit->setMinimumWidth(140);
            grid->addWidget(label, row, column);
            grid->addWidget(edit, row + 1, column);
            edit->setToolTip(QString::fromUtf8(info.What));
            label->setBuddy(edit);
            edit->installEventFilter(this);
            // Appended in the order of DriverValues(), so one index finds both the edit and its
            // description; ValueChange, CbModelosChange and eventFilter depend on that.
            FValueEdits.push_back(edit);
            setTabOrder(previous, edit);
            previous = edit;
            connect(edit, &QLineEdit::textChanged, this, [this, i] { ValueChange(i); });
        }
    }

    BtRename = MakeButton(this, "BtRename", TrQ("Rename"), 66);
    BtAplic = MakeButton(this, "BtAplic", TrQ("Apply"), 60);
    BtAplic->setEnabled(false);
    BtDelete = MakeButton(this, "BtDelete", TrQ("Delete"), 60);
    BtCancel = MakeButton(this, "BtCancel", TrQ("Cancel"), 60);
    BtCancel->setEnabled(false);
    BtOk = MakeButton(this, "BtOk", TrQ("OK"), 50);
    BtOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    for (QPushButton* b : {BtRename, BtAplic, BtDelete, BtCancel, BtOk}) buttons->addWidget(b);
    rows->addLayout(buttons);
    // A fixed border at the size the layout asks for, the design's width at least.
    top->setMinimumWidth(328 - 16);
    rows->setSizeConstraint(QLayout::SetFixedSize);
    // Continues the chain that `previous` has carried from the selector through the command edits
    // and the value edits, so the buttons come last, from left to right.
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

// Called before Execute. It only takes over the list and sets up the selector; the edits are
// filled when the dialog is shown, from working copies that FormShow makes then.
void TFmPrnEdit::Prepare(const TDriverEditorState& State) {
    FModels = State.Models;
    AddMode = State.AddMode;
    // Adding the first item to an empty combo box selects it, which would run CbModelosChange
    // before the working copies match the new list.
    const QSignalBlocker block(CbModelos);
    CbModelos->clear();
    for (const auto& m : FModels) CbModelos->addItem(Cp1252ToQString(m.Name));
    // An index outside the list selects no model: with three models, 5 or -1 both give -1, and the
    // edits are then empty and read-only.
    CbModelos->setCurrentIndex(State.ItemIndex >= 0 && State.ItemIndex < CbModelos->count() ? State.ItemIndex : -1);
    BtDelete->setEnabled(State.DeleteEnabled);
    BtRename->setEnabled(State.RenameEnabled);
    CbModelos->setEnabled(State.SelectorEnabled);
}

// Blocks in exec() until a button or Escape closes the dialog. The result of exec() is not used,
// because OK also accepts when the person chose not to save; Applied is set only by a completed
// BtAplicClick.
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
    // A spontaneous show comes from the window system, as when a minimized window is restored.
    // Running FormShow for it would replace the working copies and lose what was typed.
    if (!Event->spontaneous()) FormShow();
}

// Starts an editing session from the driver items as they are now. A model without an item gets an
// empty page and empty values, so the copies still have one entry per model and a selector index
// fits them all.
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
    // Has to follow CbModelosChange, which switches both buttons off while it loads. A new model
    // can be applied as it stands, without a change first.
    BtAplic->setEnabled(AddMode);
    BtCancel->setEnabled(AddMode);
    Applied = false;
}

// Shows the selected model's working copies in the edits. It runs when the selection changes, and
// is called directly where the selector's signals are blocked or the copies have just been
// rebuilt.
void TFmPrnEdit::CbModelosChange() {
    Loading = true;
    const int index = CbModelos->currentIndex();
    // With no model selected, or with the preview driver, the edits are shown empty and read-only.
    const bool editable = index >= 0 && index < static_cast<int>(WorkPages.size()) &&
                          QStringToCp1252(CbModelos->currentText()) != PreviewDriverName;
    for (const TCommandEdit& e : kEdits) {
        QLineEdit* edit = FEdits[static_cast<size_t>(e.Tag - 1)];
        {
            // The signal is held back because EditChange is called by hand below. Relying on
            // textChanged would miss the edits whose text is the same in both models, since
            // setText reports nothing then.
            const QSignalBlocker block(edit);
            edit->setText(editable ? Cp1252ToQString((WorkPages[static_cast<size_t>(index)].*e.Field).View()) : QString());
            edit->setReadOnly(!editable);
        }
        // Every refilled edit runs the change handler, as a typed change would: it finds Loading
        // set, so "Aplicar" and "Cancelar" go off and another model starts unchanged.
        EditChange(e.Tag);
    }
    // The value edits are refilled without a call to ValueChange: the EditChange calls above have
    // already set the buttons.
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
                              ? TrQ("Character table: %1").arg(QString::fromStdString(item->CharTable.Name))
                              : QString());
    Loading = false;
}

// Stores the edit's text in the selected model's working page, in the Windows-1252 bytes the page
// keeps. With no model selected it returns before touching the buttons.
void TFmPrnEdit::EditChange(int Tag) {
    const int index = CbModelos->currentIndex();
    if (index < 0 || index >= static_cast<int>(WorkPages.size())) return;
    // TShortString::Set keeps the field's 50 characters.
    (WorkPages[static_cast<size_t>(index)].*FieldOfTag(Tag)).Set(QStringToCp1252(EditByTag(Tag)->text()));
    BtAplic->setEnabled(!Loading);
    BtCancel->setEnabled(!Loading);
}

// As EditChange, for a document value: Value is the index in DriverValues(), and the working copy
// is set by the value's name.
void TFmPrnEdit::ValueChange(size_t Value) {
    const int index = CbModelos->currentIndex();
    if (index < 0 || index >= static_cast<int>(WorkValues.size()) || Value >= FValueEdits.size()) return;
    WorkValues[static_cast<size_t>(index)].Set(DriverValues()[Value].Name, QStringToCp1252(FValueEdits[Value]->text()));
    BtAplic->setEnabled(!Loading);
    BtCancel->setEnabled(!Loading);
}

// Value is null for a page command, which takes the strictest filter. True lets the key through to
// the edit; false makes eventFilter swallow it.
bool TFmPrnEdit::KeyAllowed(const QKeyEvent& Event, const TDriverValueInfo* Value) {
    const int key = Event.key();
    // The dialog's own keys (next control, default and cancel buttons) stay the dialog's.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
        key == Qt::Key_Escape)
        return true;
    const QString text = Event.text();
    // Keys that give a control character, such as Backspace, have text too; the isPrint test sends
    // them on to the key test at the end.
    if (!text.isEmpty() && text.at(0).isPrint()) {
        // The character filter: digits and ";" only.
        const QChar c = text.at(0);
        // A word takes every printable character, so the digits and ";" rule is passed over.
        if (Value && Value->Kind == TDriverValueKind::Word) return true;
        // A page length takes "n" for the document's number of lines.
        if (Value && Value->Kind == TDriverValueKind::CountCommand && (c == QLatin1Char('n') || c == QLatin1Char('N')))
            return text.size() == 1;
        // Input of several characters in one event is refused, so a digit at its start cannot
        // bring the rest in with it.
        return text.size() == 1 && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(';'));
    }
    // The key-down filter: Backspace, Left, Right and Delete; Home, End and every other key do nothing.
    return key == Qt::Key_Backspace || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Delete;
}

// Works on the edits that were given this filter in the constructor. A refused key is accepted and
// reported as handled, so neither the edit nor the dialog acts on it.
bool TFmPrnEdit::eventFilter(QObject* Watched, QEvent* Event) {
    // Qt asks with ShortcutOverride before it treats a key as a shortcut, and sends KeyPress
    // afterwards. Both are filtered, so a refused key does not set off a shortcut instead.
    if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::ShortcutOverride) {
        for (QLineEdit* e : FEdits)
            if (Watched == e) {
                // An allowed key leaves this loop only; the value edits below do not match the
                // same object, and the event goes on to QDialog's filter and then to the edit.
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
    // Asks again until the name is free, unchanged or empty. Cancelling the question clears the
    // value and so counts as empty, which ends the loop without a rename.
    for (;;) {
        std::string value;
        if (!UI().InputQuery(Tr("Rename Model"), TrFormat("New name for %1", {QStringToUtf8(current)}), value)) value.clear();
        // The stored name holds 40 characters: a longer answer is compared as it will be kept.
        answer = Utf8ToQString(value).trimmed().toUpper().left(static_cast<int>(TPrinterPage::NameCapacity));
        if (answer.isEmpty() || answer == current) break;
        bool taken = false;
        // The model's own row is skipped and case is ignored, as the answer is in capitals while a
        // listed name may not be: "Epson" in another row makes "EPSON" taken.
        for (int i = 0; i < CbModelos->count(); ++i)
            if (i != index && CbModelos->itemText(i).compare(answer, Qt::CaseInsensitive) == 0) taken = true;
        if (!taken) break;
        UI().MessageBox(Tr("A model with the name chosen already exists !"), Tr("Rename Model"), MB_OK);
    }
    if (answer.isEmpty() || answer == current) return;
    // From here on the name goes through Windows-1252, and the selector shows it converted back,
    // so the person sees it as it will be kept, with any replaced characters.
    const std::string name = QStringToCp1252(answer);
    FModels[static_cast<size_t>(index)].Name = name;
    {
        const QSignalBlocker block(CbModelos);
        CbModelos->setItemText(index, Cp1252ToQString(name));
    }
    // The name is held in the list entry, the selector and the working page; all three are set
    // here so that ApplyPages does not write the old name back.
    if (index < static_cast<int>(WorkPages.size())) WorkPages[static_cast<size_t>(index)].Name.Set(name);
    BtAplic->setEnabled(true);
    BtCancel->setEnabled(true);
}

// Removes the selected model from the dialog's lists only. The preview and default drivers are
// refused, and anything but Yes to the question leaves all as it was.
void TFmPrnEdit::BtDeleteClick() {
    const int index = CbModelos->currentIndex();
    if (index < 0 || index >= static_cast<int>(FModels.size())) return;
    const std::string name = FModels[static_cast<size_t>(index)].Name;
    const std::string shown = Cp1252ToUtf8(name);
    if (name == PreviewDriverName || name == DefaultDriverName) {
        UI().MessageBox(TrFormat("the Model %1 cannot be deleted !", {shown}), QStringToUtf8(windowTitle()), MB_OK);
        return;
    }
    if (UI().MessageBox(TrFormat("Do you confirm the deletion of the model %1 ?", {shown}), Tr("Delete Model"),
                        MB_YESNO | MB_ICONQUESTION) !=
        mrYes)
        return;
    // The driver item stays the manager's: it frees it when the deletion is applied.
    RelocPage(index);
    // The list entry, the working copies and the selector row go under the same index. Leaving one
    // of them in place would pair every later model with its neighbour's commands.
    FModels.erase(FModels.begin() + index);
    {
        const QSignalBlocker block(CbModelos);
        CbModelos->removeItem(index);
        // Selects the first model when two or more are left; with one or none left, nothing is
        // selected and the edits are cleared.
        CbModelos->setCurrentIndex(CbModelos->count() >= 2 ? 0 : -1);
    }
    // The selector's signals were blocked, so the edits are refilled by hand. This also switches
    // the buttons off, which is why they are enabled after it.
    CbModelosChange();
    BtAplic->setEnabled(true);
    BtCancel->setEnabled(true);
}

// Drops the working copies of model Index, moving the later ones down by one. Each list is checked
// by its own length, so an index outside it changes nothing.
void TFmPrnEdit::RelocPage(int Index) {
    if (Index >= 0 && Index < static_cast<int>(WorkPages.size())) WorkPages.erase(WorkPages.begin() + Index);
    if (Index >= 0 && Index < static_cast<int>(WorkValues.size())) WorkValues.erase(WorkValues.begin() + Index);
}

// Writes the working copies into the driver items, the first point at which these change. Models
// without an item are passed over; their commands stay in the working copies.
void TFmPrnEdit::ApplyPages() {
    for (size_t i = 0; i < FModels.size() && i < WorkPages.size(); ++i)
        if (FModels[i].Item) FModels[i].Item->Page = WorkPages[i];
    for (size_t i = 0; i < FModels.size() && i < WorkValues.size(); ++i)
        if (FModels[i].Item) FModels[i].Item->Values = WorkValues[i];
}

// Gives the first value that DriverValueError refuses, with its model's name before it, or an
// empty string when all pass. Every model is checked, not just the one shown, because ApplyPages
// writes them all.
std::string TFmPrnEdit::ValuesError() const {
    for (size_t m = 0; m < WorkValues.size(); ++m)
        for (const auto& info : DriverValues())
            if (const std::string why = DriverValueError(info, WorkValues[m].Get(info.Name)); !why.empty())
                return (m < FModels.size() ? Cp1252ToUtf8(FModels[m].Name) + ", " : std::string()) + info.Name + ": " + why;
    return {};
}

// Checks first and writes last: each early return leaves the dialog open, the items untouched and
// Applied false, so the person can correct the entry and try again.
void TFmPrnEdit::BtAplicClick() {
    if (AddMode) {
        BtRenameClick();
        // The new model keeps its "NOVO MODELO" name when the person gave none; that name may be
        // another model's by now (models were deleted since it was numbered), and two models
        // of one name would be saved as one.
        const int last = static_cast<int>(FModels.size()) - 1;
        // The new model is the last of the list and is compared with those before it. With an
        // empty list `last` is -1, so the loop does not run and back() is not reached.
        for (int i = 0; i < last; ++i)
            if (SameText(FModels[static_cast<size_t>(i)].Name, FModels.back().Name)) {
                UI().MessageBox(Tr("A model with the name chosen already exists !"), Tr("Rename Model"), MB_OK);
                return;
            }
    }
    // A command the editor cannot send (a piece that is no byte) is said before anything is kept.
    if (const std::string why = ValuesError(); !why.empty()) {
        UI().MessageBox(TrFormat("Invalid command (%1) !", {why}), QStringToUtf8(windowTitle()), MB_OK);
        return;
    }
    ApplyPages();
    BtAplic->setEnabled(false);
    BtCancel->setEnabled(false);
    Applied = true;
    accept();
}

// Nothing has to be undone in the driver items, since only the working copies were changed, and
// FormShow makes those anew.
void TFmPrnEdit::BtCancelClick() {
    BtAplic->setEnabled(false);
    Applied = false;
    reject();
}

void TFmPrnEdit::BtOkClick() {
    // The Apply button serves as the mark of unsaved changes: when it is off, OK closes without
    // asking.
    if (BtAplic->isEnabled() &&
        UI().MessageBox(Tr("Do you want to save the changes made ?"), Tr("Printer Models"), MB_YESNO | MB_ICONQUESTION) ==
            mrYes) {
        BtAplicClick();
        // A new model whose name is taken was not applied: the person names it again.
        if (!Applied) return;
    }
    // Also reached when the answer was No: the dialog closes as accepted, but Applied is still
    // false and the working copies are not written.
    accept();
}

void ExecuteQtDriverEditor(TDriverEditorState& State) {
    TFmPrnEdit form(DialogParent());
    form.Prepare(State);
    // The state's list is replaced below whether or not the changes were applied, so Applied is
    // what tells the two outcomes apart.
    State.Applied = form.Execute(Utf8ToQString(State.Caption));
    State.Models = form.Models();
}

// Makes the dialog available under DriverEditorFormClass, for callers that pass a
// TDriverEditorState as the subject.
void RegisterDriverEditorForm() {
    RegisterQtForm(DriverEditorFormClass, [](TComponent* Subject) {
        auto* state = dynamic_cast<TDriverEditorState*>(Subject);
        // A subject of another type opens no dialog and counts as cancelled.
        if (!state) return mrCancel;
        ExecuteQtDriverEditor(*state);
        // mrOk stands for applied changes, not for the OK button: closing with OK and nothing
        // saved gives mrCancel.
        return state->Applied ? mrOk : mrCancel;
    });
}

}  // namespace linhagrafo
