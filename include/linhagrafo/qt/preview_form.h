#pragma once
// TLNPreviewForm: the package's preview window ("Visualizando..."): a toolbar, the zoom box,
// menus, a status bar with the page counter and the report's title, and a TLNPreview. Controls
// carry the documented names as their objectName (BtPrint, BtFirst, BtPrior, BtNext, BtLast,
// CbZoom, BtExit, StatusBar1, LNPreview1, Panel1, MainMenu1, PopupMenu1) and menu items the names
// of their handlers (SelecionarImpressora1, Imprimir1, Fechar1, Botes1, BarradeStatus1,
// TelaCheia1, Zoom2, Zoom3, Zoom4, PrimeiraPagina1, PaginaAnterior1, ProximaPagina1,
// UltimaPagina1, AjustarLargura1, PaginaInteira1, Procurar1). The page box EdPage ("Página [ 3 ]
// de 12", LbPageCount; a number typed goes to that page), BtFitWidth and BtFitPage (zoom to the
// window's width or to the whole page) and the search box EdFind (Enter or F3 finds the next page
// with the text, letter case aside, round from the page shown). The window opens at 100 % as wide
// as a page wants where the screen has the room, else fitted to the width. Keys: PageUp/PageDown,
// Home/End (whatever has the focus) and +/- page and zoom; Ctrl+F the search box; F11 is full
// screen.
#include "linhagrafo/config.h"
#include <QDialog>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolButton;

namespace linhagrafo {

class TLNPreview;
class TLNViewCtrl;
class TPersistent;

class LINHAGRAFO_EXPORT TLNPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TLNPreviewForm(QWidget* Parent = nullptr);
    ~TLNPreviewForm() override;

    // Only for a report (TLinhagrafo): shows its pages, its title in the status bar, modally, and
    // returns how the window was closed (Accepted by "Fechar"). Any other object: nothing is shown
    // and Rejected is returned at once.
    int Execute(TPersistent* Object);
    // Shows the pages of Store (page files that exist, no report: printing does nothing), Title
    // (UTF-8) in the status bar, modally.
    int ExecutePages(TLNViewCtrl* Store, const std::string& Title);

    // Per the page counter: next and last while the page is before the last, prior and first
    // while it is after the start page; the counter "Página n de m".
    void UpdateButtons();
    // The text of a status bar panel (0: counter, 1: title).
    QString StatusText(int Panel) const;

    // The handlers, as the controls and menus call them.
    void BtFirstClick();
    void BtPriorClick();
    void BtNextClick();
    void BtLastClick();
    void BtExitClick();
    void Imprimir1Click();
    void SelecionarImpressora1Click();
    // The zoom box: an item chosen gives its zoom; typed text gives its digits as the zoom when
    // above 20, else 100 % with the item "100 %" chosen.
    void CbZoomChange(bool ItemChosen);
    void Zoom2Click();  // Zoom (+)
    void Zoom3Click();  // Zoom (-)
    void Zoom4Click();  // Zoom 1:1
    void Botes1Click();
    void BarradeStatus1Click();
    void TelaCheia1Click();
    void FitWidthClick();
    void FitPageClick();
    // To page Page (kept within the pages there are).
    void GoToPage(int Page);
    // The next page (after the one last found) whose text holds EdFind's, shown; 0 when none.
    int FindNext();
    void FocusFind();

    TLNPreview* LNPreview1;
    QWidget* Panel1;
    QToolButton *BtPrint, *BtFirst, *BtPrior, *BtNext, *BtLast, *BtExit;
    QComboBox* CbZoom;
    QStatusBar* StatusBar1;
    QMenuBar* MainMenu1;
    QMenu* PopupMenu1;
    QAction *Botes1, *BarradeStatus1, *TelaCheia1;
    QSpinBox* EdPage;
    QLabel* LbPageCount;
    QToolButton *BtFitWidth, *BtFitPage;
    QLineEdit* EdFind;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QToolButton* Button(const char* Name, const QString& Hint, int X, const QIcon& Glyph);
    QToolButton* TextButton(const char* Name, const QString& Text, const QString& Hint, int X, int Width);
    void SetZoomShown(int Zoom);
    // Runs Action; an error is shown to the person instead of escaping the window's event loop.
    template <class F>
    void RunShowingErrors(F Action);
    QLabel* FPanels[2];
    int FFullScreenTag = 0;
    int FFoundPage = 0;             // the page the search found last
    bool FSized = false;            // sized for its page once
};

// Registers TLNPreviewForm as the form "TLNPreviewForm" of the Qt interaction.
LINHAGRAFO_EXPORT void RegisterPreviewForms();

}  // namespace linhagrafo
