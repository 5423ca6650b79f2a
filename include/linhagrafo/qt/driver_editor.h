#pragma once
// TFmPrnEdit: the driver editor, in which the person types the escape sequences of the printer
// models, renames models and deletes them. It works on copies (WorkPages) of the pages of the
// driver manager's items and changes those items only on "Aplicar"; the manager translates and
// saves the drivers afterwards (TPrinterDriverManager::Add and Edit). Controls carry their
// documented names as objectName: CbModelos, Edit1..Edit14 (with their Tag as the "Tag"
// property), BtRename, BtAplic, BtDelete, BtCancel, BtOk, and one edit per optional value of a
// driver (driver_values.h) named by the value: InitText, LineSpacing6Text, PageLengthText...
#include "linhagrafo/config.h"
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_page.h"

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace linhagrafo {

class LINHAGRAFO_EXPORT TFmPrnEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFmPrnEdit(QWidget* Parent = nullptr);  // FormCreate
    ~TFmPrnEdit() override;

    // Takes what the manager prepared: the model list (names with the manager's items), the
    // selected model, adding mode and the state of "Excluir" and "Renomear".
    void Prepare(const TDriverEditorState& State);
    // Shows the editor modally with Caption (UTF-8); true only when "Aplicar" ran.
    bool Execute(const QString& Caption);
    // The model list as the dialog leaves it (renamed and deleted entries), in list order.
    const std::vector<TDriverEditorState::TModel>& Models() const { return FModels; }

    // The edit whose Tag is Tag (1 to 14), and the page field it edits.
    QLineEdit* EditByTag(int Tag) const { return FEdits.at(static_cast<size_t>(Tag - 1)); }
    static TPrinterPage::TCommand TPrinterPage::*FieldOfTag(int Tag);

    // The handlers, as the controls call them.
    void FormShow();
    void CbModelosChange();
    void EditChange(int Tag);
    // The edit of the Value-th entry of DriverValues() changed.
    void ValueChange(size_t Value);
    void BtRenameClick();
    void BtDeleteClick();
    void BtAplicClick();
    void BtCancelClick();
    void BtOkClick();
    // Removes the working page of the model at Index, so every later page stays with its model.
    void RelocPage(int Index);
    // Every model's driver item receives its working page and values.
    void ApplyPages();
    // The first working value that is no valid text of its kind ("MODEL, Name: why"); empty when none.
    std::string ValuesError() const;

    bool Applied = false;  // the result: true only after "Aplicar"
    bool AddMode = false;  // a new model (the last one) is being added
    bool Loading = false;  // the edits are being refilled from a page
    // Working copies, one per model of the list, in list order.
    std::vector<TPrinterPage> WorkPages;
    std::vector<TDriverValues> WorkValues;

    QComboBox* CbModelos;
    QPushButton *BtRename, *BtAplic, *BtDelete, *BtCancel, *BtOk;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Whether the key filters let Event through to a command edit.
    static bool KeyAllowed(const QKeyEvent& Event, const TDriverValueInfo* Value);
    std::array<QLineEdit*, 14> FEdits{};
    std::vector<QLineEdit*> FValueEdits;
    std::vector<TDriverEditorState::TModel> FModels;
};

// Runs the editor for State (what TPrinterDriverManager::Add and Edit prepared) and writes the
// result back: Applied and the model list.
LINHAGRAFO_EXPORT void ExecuteQtDriverEditor(TDriverEditorState& State);

// Registers "TFmPrnEdit" with the Qt interaction (InstallQtInteraction calls it).
LINHAGRAFO_EXPORT void RegisterDriverEditorForm();

}  // namespace linhagrafo
