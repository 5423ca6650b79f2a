#pragma once
// TFOxPrinterDialog: the printer dialog ("Imprimir"). The person chooses the printer (or the file
// entry "Arquivo" and its output file), whether to bypass the spool server, the driver model
// (adding, editing and deleting models through the driver editor) and the pages to print. The
// printer choice reaches the driver manager at every change of the list; spool use and driver
// only on "Ok". Controls carry their documented names as objectName: CbPrinters, BtProp,
// Label1..Label6, Lb1, Cb1, CbDrivers, BtInsert, BtEdit, BtDelete, Rb1, Rb2, Edit1, Edit2,
// BtCancel, BtOk (and, opened from a preview, RbCurrent, RbPages and EdPages), and OpenDlg for the output-file chooser while it is open.
#include "linhagrafo/config.h"
#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace linhagrafo {

class TPrinterDialogData;

class LINHAGRAFO_EXPORT TFOxPrinterDialog : public QDialog {
    Q_OBJECT
public:
    // Fills the lists from PrnManager() (FormCreate).
    explicit TFOxPrinterDialog(QWidget* Parent = nullptr);
    ~TFOxPrinterDialog() override;

    // Runs the dialog modally; true when the person confirmed with "Ok".
    bool Execute();
    // Whether "Todas as páginas do documento." is checked.
    bool AllPages() const;
    // The range edits' numbers: 0 with all pages, for an empty edit and for text that is not a
    // whole number.
    int FromPage() const;
    int ToPage() const;
    // Both range edits editable (window colour, tab stop) or read-only (button-face colour).
    void ModoRange(bool Enabled);
    // Disables the two page-range radio buttons (the direct print component has no pages).
    void DisablePageRange();
    // Opens on the range From to To ("Da página" checked).
    void SetRange(int From, int To);
    // Offers, beside all pages and a range, the page Current ("Página atual") and a list of
    // pages ("Páginas:", EdPages: "1-3,5"), as for printing from a preview.
    void OfferPreviewPages(int Current);
    // The pages of the current page or the list chosen, as ParsePageList reads them ("1-3,5");
    // empty for all pages or a range. "Ok" refuses a list that does not read, saying why.
    std::string PageList() const;

    // The handlers, as the controls call them.
    void CbPrintersChange();
    void CbDriversChange();
    void BtPropClick();
    void BtInsertClick();
    void BtEditClick();
    void BtDeleteClick();
    void BtOkClick();
    void BtCancelClick();
    void Edit1Exit(QLineEdit* Edit);
    void Rb1Click();

    // The system printer setup of a real printer: Qt's print dialog on the CUPS queue Queue (the
    // entry's device name, Windows-1252). Replaceable, so that tests see which queue is asked for.
    std::function<void(const std::string& Queue)> SystemPrinterSetup;
    // The queue whose setup "&Propriedades" opens: the printer selected last, when it is one of
    // the system's printers (not the file entry); empty otherwise.
    const std::string& SystemPrinter() const { return FSystemPrinter; }

    QComboBox *CbPrinters, *CbDrivers;
    QPushButton *BtProp, *BtInsert, *BtEdit, *BtDelete, *BtCancel, *BtOk;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Lb1;
    QCheckBox* Cb1;
    QRadioButton *Rb1, *Rb2, *RbCurrent, *RbPages;
    QLineEdit *Edit1, *Edit2, *EdPages;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Refills CbDrivers from the manager and selects Name when listed, else Index when valid,
    // else the first model.
    void LoadDrivers(const std::string& Name, int Index);
    // Runs Action; an error is shown to the person instead of escaping the dialog's event loop.
    template <class F>
    void RunShowingErrors(F Action);

    bool FApplied = false;
    int FCurrentPage = 0;
    std::string FSystemPrinter;
};

// The Qt print dialog on the CUPS queue Queue (Windows-1252), modal over Parent. A name that is
// not a queue of the CUPS server is said in a message box instead.
LINHAGRAFO_EXPORT void ShowSystemPrinterSetup(const std::string& Queue, QWidget* Parent);

// Runs the printer dialog for Data (its caption, page range and whether the range may be chosen)
// and writes the page range back on Ok; returns whether the person confirmed.
LINHAGRAFO_EXPORT bool ExecuteQtPrinterDialog(TPrinterDialogData& Data);

// Registers "TFOxPrinterDialog" with the Qt interaction (InstallQtInteraction calls it).
LINHAGRAFO_EXPORT void RegisterPrinterDialogForm();

}  // namespace linhagrafo
