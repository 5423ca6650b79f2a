#pragma once
// TPrnFontFormDlg: the printer font dialog ("Fonte de Impressora"): type, style and pitch of a
// printer font chosen from three lists, with a sample in the screen font that simulates the
// choice. Controls carry their documented names as objectName: Label1..Label3, Edit1..Edit3,
// ListNames, ListStyle, ListSize, BitBtn1 ("Ok"), BitBtn2 ("Cancela"), Panel2 (the sample).
#include "linhagrafo/config.h"
#include <QDialog>
#include <memory>

#include "linhagrafo/platform/graphics.h"
#include "linhagrafo/printer/printer_font.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace linhagrafo {

class LINHAGRAFO_EXPORT TPrnFontFormDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPrnFontFormDlg(QWidget* Parent = nullptr);
    ~TPrnFontFormDlg() override;

    // Shows the dialog modally; true when the person confirmed with "Ok".
    bool Execute();
    // PFont takes Font's values (a null Font is ignored).
    void SetPFont(const TPrinterFont* Font);
    // The font being chosen; owned by the dialog.
    TPrinterFont* PFont() const { return FPFont.get(); }
    // The screen font of the sample, as the printer font sets it (AssignFont).
    const TFont& SampleFont() const { return FSampleFont; }

    // The handlers, as the controls call them.
    void FontChanged();
    void FormShow();
    void ListNamesClick();
    void ListStyleClick();
    void ListSizeClick();
    void BitBtn1Click();
    void BitBtn2Click();

    QLabel *Label1, *Label2, *Label3, *Panel2;
    QLineEdit *Edit1, *Edit2, *Edit3;
    QListWidget *ListNames, *ListStyle, *ListSize;
    QPushButton *BitBtn1, *BitBtn2;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    bool FResult = false;
    std::unique_ptr<TPrinterFont> FPFont;
    TFont FSampleFont;
};

// Registers "TPrnFontFormDlg" with the Qt interaction (InstallQtInteraction calls it): shown for
// a TPrinterFontDialogData, whose font takes the choice on Ok.
LINHAGRAFO_EXPORT void RegisterPrinterFontForm();

}  // namespace linhagrafo
