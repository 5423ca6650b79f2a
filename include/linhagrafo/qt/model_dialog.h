#pragma once
// TFmModDlg: the model selection dialog ("Abrir Modelo..."): the models of one kind in the user's
// model folder with their modification dates, and a button that changes that folder (saved in
// the user settings at once, see fiscal/layout_dialog.h). Controls, by objectName: Panel1 with
// Label1 ("Pasta Atual:"), Edit1 (the folder) and BtAlterar ("A&lterar..."); ListView1 (columns
// "Modelo" and "Modificado em"); Panel2 with BtAbrir ("&Abrir") and BtCancelar ("&Cancelar").
#include "linhagrafo/config.h"
#include <QDialog>
#include <string>

#include "linhagrafo/fiscal/layout_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace linhagrafo {

class LINHAGRAFO_EXPORT TFmModDlg : public QDialog {
    Q_OBJECT
public:
    // Reads the settings of the user root of the settings folder (SettingsFolder()).
    explicit TFmModDlg(QWidget* Parent = nullptr);
    ~TFmModDlg() override;

    // Lists the models of Kind, shows the dialog modally with Caption (UTF-8); when a model was
    // chosen, FileName := the folder joined with the model's file name, and true is returned.
    // Otherwise FileName is left as it was.
    bool Execute(TLNLayoutType Kind, const QString& Caption, std::string& FileName);

    // The folder in use (file-system bytes) and the extension in use.
    const std::string& Folder() const { return FFolder; }
    const std::string& Extension() const { return FExtension; }
    const TModelDialogSettings& Settings() const { return FSettings; }
    // Refills the list with the models of the folder in use.
    void FillList();

    // The handlers, as the controls call them.
    void BtAbrirClick();
    void BtCancelarClick();
    void BtAlterarClick();

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton *BtAlterar, *BtAbrir, *BtCancelar;
    QTreeWidget* ListView1;

private:
    TModelDialogSettings FSettings;
    std::string FFolder;
    std::string FExtension = ".NTF";
    std::string FChosenFile;  // the chosen row's file name, without its folder
    bool FChosen = false;
};

// Registers "TFmModDlg" with the Qt interaction (InstallQtInteraction calls it): shown for a
// TLayOutDialog, whose FileName takes the chosen model.
LINHAGRAFO_EXPORT void RegisterModelDialogForm();

}  // namespace linhagrafo
