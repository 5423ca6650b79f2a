/*
 * Shows the properties of the selected object as a two-column tree and lets values be edited in
 * their rows. Rebuild asks the design module for property editors, and AddEditorRows turns them
 * into rows and fields keyed by a dotted path. A field's signal passes that path and the new text
 * to SetValue, which writes through the document and queues a rebuild, so the rows are made again
 * from what the object then holds. FRebuilding is raised in both phases, so that signals caused by
 * the inspector's own work are not taken for edits. Values are Cp1252 in the objects and Unicode
 * in the widgets.
 */
#include "object_inspector.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <fstream>
#include <mutex>
#include <sstream>

#include "about_form.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/design/design_data.h"
#include "linhagrafo/design/form_patch.h"
#include "linhagrafo/design/palette.h"
#include "linhagrafo/design/registration.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/qt/application.h"
#include "linhagrafo/qt/canvas.h"
#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/generic_handlers.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"


namespace linhagrafo {

namespace {

// The inspector's list of values; with Fill, the list is made when it is first opened.
class TValueBox : public QComboBox {
public:
    // With an empty Fill this is an ordinary combo box: showPopup leaves its entries alone.
    explicit TValueBox(std::function<std::vector<std::string>()> Fill) : FFill(std::move(Fill)) {}
    void showPopup() override {
        if (FFill) {
            const QString current = currentText();
            // Moved out before the call, so the list is filled at the first opening and later ones
            // reuse it. FFill is then set to nullptr because a moved-from std::function may still
            // hold something.
            const auto fill = std::move(FFill);
            FFill = nullptr;
            // clear() also drops the text shown, so it is saved before and put back afterwards.
            // This does not emit textActivated, which needs a choice by the user, so opening the
            // list sets no value.
            clear();
            for (const auto& v : fill()) addItem(Cp1252ToQString(v));
            setCurrentText(current);
        }
        QComboBox::showPopup();
    }

private:
    std::function<std::vector<std::string>()> FFill;
};

}  // namespace

TObjectInspector::TObjectInspector(TDesignDocument& Doc, QWidget* Parent) : QTreeWidget(Parent), FDoc(Doc) {
    setObjectName("Inspector");
    setColumnCount(2);
    setHeaderLabels({TrQ("Property"), TrQ("Value")});
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setAlternatingRowColors(true);
    // A click on a row edits its value at once: the row's field takes the focus.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Current) {
        // Clearing and adding rows can change the current item too; the focus must not jump then.
        if (FRebuilding || !Current) return;
        QWidget* w = itemWidget(Current, 1);
        if (!w) return;
        // An editable box passes the focus to its inner line edit, so that selectAll below works
        // as in a plain field.
        if (auto* box = qobject_cast<QComboBox*>(w); box && box->isEditable()) w = box->lineEdit();
        w->setFocus(Qt::MouseFocusReason);
        if (auto* line = qobject_cast<QLineEdit*>(w)) line->selectAll();
    });
}

TObjectInspector::~TObjectInspector() {
    FEditors.clear();
}

void TObjectInspector::SetMessage(const QString& Text) {
    if (Text == FMessage) return;
    FMessage = Text;
    emit MessageChanged(Text);
}

void TObjectInspector::QueueRebuild() {
    // After the editor's own signal handlers have finished with its widget; once however many
    // changes come before it runs.
    if (FRebuildQueued) return;
    FRebuildQueued = true;
    // The inspector is also the context object, so a call still queued when it is destroyed is
    // dropped.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the work, so that a change arriving during Rebuild queues another one
            // instead of being lost.
            FRebuildQueued = false;
            Rebuild();
        },
        Qt::QueuedConnection);
}

void TObjectInspector::Error(const std::string& Utf8Text) {
    if (OnError) OnError(Utf8Text);
}

// Makes the rows and their editors again for the selected object; with nothing selected the tree
// stays empty. Pointers to items, field widgets or editors taken before the call must not be used
// after it, which is why the field handlers go through QueueRebuild.
void TObjectInspector::Rebuild() {
    FRebuilding = true;
    clear();
    FEditors.clear();
    TPersistent* obj = FDoc.Selection().Object();
    if (obj) {
        auto editors = GetPropertyEditors(FDoc, {obj});
        AddEditorRows(invisibleRootItem(), std::move(editors), "");
    }
    // Depth 0 opens the top-level rows: of Printer.Font.FontSize, the Font row shows at once and
    // FontSize appears when Font is opened.
    expandToDepth(0);
    FRebuilding = false;
}

// Calls itself for sub-properties, adding the parent's path and a dot to Prefix: "Font" under
// "Printer." gets the path "Printer.Font", and its children start with "Printer.Font.".
void TObjectInspector::AddEditorRows(QTreeWidgetItem* Parent, std::vector<std::unique_ptr<TPropertyEditor>> Editors,
                                    const std::string& Prefix) {
    for (auto& owned : Editors) {
        // FEditors owns the editor from here on. When that vector grows it moves the owning
        // pointers, not the editors, so e stays valid for the lambdas below, even after the
        // recursive call adds more.
        TPropertyEditor* e = owned.get();
        FEditors.push_back(std::move(owned));
        const std::string path = Prefix + e->GetName();
        auto* item = new QTreeWidgetItem(Parent);
        item->setText(0, QString::fromStdString(e->GetName()));
        // The full path is the key that Item() searches for; the visible name alone can occur
        // under several parents.
        item->setData(0, Qt::UserRole, QString::fromStdString(path));
        item->setText(1, Cp1252ToQString(e->GetValue()));
        const TPropertyAttributes a = e->GetAttributes();
        if (a & paSubProperties) AddEditorRows(item, e->GetProperties(), path + ".");
        QWidget* editor = nullptr;
        if (a & paValueList) {
            // A field list opens the dataset: it is asked for when the list is opened, so that
            // selecting a cell stays quick whatever the query costs.
            const bool lazy = dynamic_cast<TLNDataFieldNameProperty*>(e) != nullptr || dynamic_cast<TLNEventProperty*>(e) != nullptr;
            auto* box = new TValueBox(lazy ? std::function<std::vector<std::string>()>([e] { return e->Values(); })
                                           : std::function<std::vector<std::string>()>());
            box->setObjectName(QString::fromStdString("Edit_" + path));
            box->setEditable(!(a & paReadOnly));
            if (!lazy)
                for (const auto& v : e->Values()) box->addItem(Cp1252ToQString(v));
            const QString current = Cp1252ToQString(e->GetValue());
            // A value that the list lacks is added, so that it can still be shown. In a lazy box
            // it is the only entry until the list is opened.
            if (box->findText(current) < 0 && !current.isEmpty()) box->addItem(current);
            box->setCurrentText(current);
            // textActivated comes from a choice by the user, so the setCurrentText above does not
            // write the value back.
            connect(box, &QComboBox::textActivated, this, [this, path](const QString& t) { SetValue(path, t.toStdString()); });
            // Typed text is taken on Enter or when the field loses the focus, not at each
            // keystroke.
            if (box->isEditable())
                connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, path, box] {
                    SetValue(path, box->currentText().toStdString());
                });
            editor = box;
        } else if (!(a & paReadOnly)) {
            auto* line = new QLineEdit(Cp1252ToQString(e->GetValue()));
            line->setObjectName(QString::fromStdString("Edit_" + path));
            line->setFrame(false);
            connect(line, &QLineEdit::editingFinished, this, [this, path, line] { SetValue(path, line->text().toStdString()); });
            editor = line;
        }
        if (a & paDialog) {
            auto* w = new QWidget;
            auto* lay = new QHBoxLayout(w);
            lay->setContentsMargins(0, 0, 0, 0);
            auto* text = new QLabel(Cp1252ToQString(e->GetValue()));
            lay->addWidget(text, 1);
            auto* dots = new QToolButton;
            dots->setObjectName(QString::fromStdString("Dialog_" + path));
            dots->setText("...");
            lay->addWidget(dots);
            connect(dots, &QToolButton::clicked, this, [this, e] {
                // Caught here because an exception must not travel out of a slot into Qt's event
                // loop.
                try {
                    if (e->Prop().Kind == TPropKind::Strings) {
                        EditStrings(*e);
                        return;
                    }
                    e->Edit();
                } catch (const std::exception& x) {
                    Error(x.what());
                }
            });
            editor = w;
        }
        if (editor) {
            // The widget shows the value; the item's own text would be drawn beneath it.
            item->setData(1, Qt::ToolTipRole, item->text(1));
            // Must follow the tooltip line, which copies the text that is cleared here.
            item->setText(1, {});
            setItemWidget(item, 1, editor);
        }
    }
}

// Changes the list object directly instead of calling FDoc.SetProperty, so it has to report the
// change with FDoc.Modified() itself. A cancelled question, or a property that holds no
// TStringList, leaves the document untouched.
void TObjectInspector::EditStrings(TPropertyEditor& Editor) {
    auto* list = dynamic_cast<TStringList*>(Editor.Prop().GetObj(Editor.GetComponent(0)));
    if (!list) return;
    // Through the interaction, as every question of the package: a script answers it in tests.
    std::string text = Cp1252ToUtf8(list->Text());
    if (!UI().InputText(Editor.GetName(), Tr("One line per item:"), text)) return;
    list->SetText(QStringToCp1252(Utf8ToQString(text)));
    FDoc.Modified();
}

// Walks the rows, children included, and compares whole paths, case-sensitively; returns null when
// no row matches. The iterator takes a non-const widget, hence the cast.
QTreeWidgetItem* TObjectInspector::Item(const std::string& Path) const {
    for (QTreeWidgetItemIterator it(const_cast<TObjectInspector*>(this)); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString().toStdString() == Path) return *it;
    return nullptr;
}

// Returns true only when the document took the value. A path without a row is refused before the
// document is asked, and a failed conversion by the document ends in Message(), not in OnError.
bool TObjectInspector::SetValue(const std::string& Path, const std::string& Utf8Text) {
    if (FRebuilding) return false;
    // A row of the selection's properties, set as one step of the history.
    TPersistent* obj = FDoc.Selection().Object();
    if (!obj || !Item(Path)) return false;
    const std::string text = QStringToCp1252(QString::fromStdString(Utf8Text));
    try {
        // Busy() is true during the call, so that the form's change signals leave the rows alone.
        // Both the normal and the catch path must lower the flag, or later edits would be ignored.
        FRebuilding = true;
        FDoc.SetProperty(obj, Path, text);
        FRebuilding = false;
    } catch (const std::exception& e) {
        FRebuilding = false;
        // Told beside the rows, not in a message box: a box would take the focus from the field
        // (which then finishes its editing again) and swallow the click that left it. The row
        // shows the value the object kept once it is made again.
        SetMessage(QString::fromUtf8(e.what()));
        QueueRebuild();
        return false;
    }
    SetMessage({});
    QueueRebuild();
    return true;
}

}  // namespace linhagrafo
