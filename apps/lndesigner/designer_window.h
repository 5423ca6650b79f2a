#pragma once
// lndesigner's main window: the palette page "Linhagrafo", the design surface where the report's
// bands, lines and cells are drawn by their own painting, the object inspector built from the
// published-property tables through the design module's editors, the context menu with the
// component editors' verbs, form files, and undo and redo of every change.
//
// Objects carry these names, for tests and for the person's scripts:
//   window "DesignerWindow"; palette list "Palette"; field list "FieldList" (in "FieldDock"); design surface "DesignSurface" (in the scroll
//   area "SurfaceScroll"); inspector tree "Inspector"; component list "Components"; actions
//   "ActOpen", "ActSave", "ActSaveAs", "ActUndo", "ActRedo", "ActDelete", "ActAddCell",
//   "ActRemoveCell", "ActCellLeft", "ActCellRight", "ActFields", "ActPreview" (F9), "ActAbout",
//   "ActCut", "ActCopy", "ActPaste", and in the menu "AlignMenu" "ActAlignLeft", "ActAlignRight",
//   "ActAlignTop", "ActAlignBottom", "ActSameWidth", "ActDistribute"; the collection editor
//   "CollectionEditor" with its list "CollectionItems" and buttons "BtAdd", "BtDelete", "BtUp",
//   "BtDown"; the problems pane "Problems" in "ProblemsDock" (problems_pane.h); the action
//   "ActNewReport" and its wizard "NewReportWizard" (new_report_wizard.h).
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "design_document.h"
#include "design_surface.h"
#include "form_worker.h"
#include "object_inspector.h"
#include "linhagrafo/design/editors.h"

class QDialog;
class QDockWidget;
class QListWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QScrollArea;
class QAction;
class QLabel;

namespace linhagrafo {

class TDataSet;
class TLinhagrafo;
class TLNCustomBand;
class TLNCustomPrintable;
class TTextCell;

class TDesignerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TDesignerWindow(QWidget* Parent = nullptr);
    ~TDesignerWindow() override;

    TDesignDocument& Document() { return FDoc; }
    TDesignSurface* Surface() const { return FSurface; }
    QTreeWidget* Inspector() const { return FInspector; }
    QListWidget* Palette() const { return FPalette; }

    // Opens FileName; an error is shown in a message box and nothing is loaded. Returns success.
    bool OpenFile(const std::string& FileName);
    bool SaveFile(const std::string& FileName);
    // "Salvar": to the form's file, or where the person says when it has none; "Salvar como".
    // False when nothing was written.
    bool Save();
    bool SaveAs();
    // Before the form is replaced or the window closed: a changed form asks whether to save it
    // (Sim saves, Não discards, Cancelar keeps the window as it is). True when the form may go.
    bool ConfirmDiscard();
    // Adds the palette entry's class (what activating it in the palette does).
    bool AddFromPalette(const std::string& ClassName);
    // The inspector row of a property of the selection ("Printer.Font.FontSize" for a sub-property).
    QTreeWidgetItem* InspectorItem(const std::string& Path) const;
    // Sets a property of the selection through its editor as the inspector does; an error is shown
    // in a message box. Returns success.
    bool SetInspectorValue(const std::string& Path, const std::string& Utf8Text);
    // The verbs of the selected component's editor, and running one; errors (a design-time
    // preview's) are shown as the run reports them.
    std::vector<std::string> Verbs() const;
    void ExecuteVerb(int Index);
    // "Visualizar impressão" (F9, on the toolbar): the report's preview verb, whatever is selected.
    bool PreviewReport();
    // The parameters table ("Params" in "ParamsDock"): a value for parameter Name of the form's
    // queries (UTF-8), as typed in its row; one that does not fit the parameter is refused (in the
    // status line and ShownErrors). Kept across undo and redo.
    bool SetParamValue(const std::string& Name, const std::string& Utf8Value);
    // The clipboard, as form text (Ctrl+X, Ctrl+C, Ctrl+V): false when there was nothing to
    // copy or paste; a text that cannot be pasted is shown in a message box.
    bool CopySelection();
    bool CutSelection();
    bool PasteClipboard();
    // The context menu of the selection (verbs, cells, delete).
    void FillContextMenu(class QMenu& Menu);
    // The errors shown (their texts), in message boxes through UI().
    std::vector<std::string> ShownErrors;
    // The problems pane ("Problems" in "ProblemsDock").
    class TProblemsPane* Problems() const { return FProblems; }
    // Whether the preview (F9, or the report's verb) is still opening its data off the GUI thread;
    // the preview window shows once it has.
    bool PreviewBusy() const { return FPreviewWorker && FPreviewWorker->Busy(); }
    // Whether the field list is still reading its dataset's fields (off the GUI thread).
    bool FieldListBusy() const { return FFieldWorker && FFieldWorker->Busy(); }
    // "Novo relatório com assistente..." ("ActNewReport"): the wizard, through UI().ShowForm
    // ("TNewReportWizard"); what it lays out replaces the form as one step of the history.
    bool NewReportWizard();

protected:
    void closeEvent(QCloseEvent*) override;

private:
    void BuildActions();
    void BuildPalette();
    void RebuildComponents();
    // The field list: the fields of the dataset the selection reads (FieldListDataSet).
    void RebuildFieldList();
    void RebuildParams();
    TDataSet* FieldListDataSet() const;
    void UpdateTitle();
    void UpdateActions();
    void ShowError(const std::string& Utf8Text);
    void ShowCollectionEditor(TPersistent* Owner, const TPropInfo* Prop);
public:
    // The fields editor of the selected dataset ("FieldsEditor"), shown; null when the selection
    // is no dataset. It reads the dataset's fields off the GUI thread: its property "Busy" is
    // true until they are listed (the persistent fields are listed at once).
    QDialog* ShowFieldsEditor();
private:

    TDesignDocument FDoc;
    TDesignSurface* FSurface = nullptr;
    QScrollArea* FScroll = nullptr;
    TObjectInspector* FInspector = nullptr;
    QListWidget* FPalette = nullptr;
    QListWidget* FComponents = nullptr;
    QListWidget* FFieldList = nullptr;
    QDockWidget* FFieldDock = nullptr;
    TDataSet* FFieldListOf = nullptr;  // the dataset the field list shows
    QTableWidget* FParams = nullptr;
    bool FFillingParams = false;
    std::map<std::string, std::string> FParamValues;  // typed, by parameter name
    std::string FParamsFile;
    QLabel* FStatus = nullptr;
    QLabel* FInspectorMessage = nullptr;
    QAction *FActUndo = nullptr, *FActRedo = nullptr, *FActDelete = nullptr, *FActSave = nullptr;
    QAction* FActFields = nullptr;
    QAction *FActCut = nullptr, *FActCopy = nullptr, *FActPaste = nullptr, *FActDistribute = nullptr;
    std::vector<QAction*> FAlignActions;
    QAction *FActAddCell = nullptr, *FActRemoveCell = nullptr, *FActCellLeft = nullptr, *FActCellRight = nullptr;
    bool FRebuilding = false;
    class TProblemsPane* FProblems = nullptr;
    // Opens the field list's dataset on a copy of the form, off the GUI thread.
    std::unique_ptr<TFormWorker> FFieldWorker;
    std::unique_ptr<TFormWorker> FPreviewWorker;
    void StartPreview(const std::string& ReportName);
    void FillFieldList(const std::string& DataSetName, const std::string& Error, const std::vector<std::string>& Names);
};

// Installs what the designer needs once per process: the package's classes, palette and editors,
// the Qt graphics and interaction (preview window, dialogs), the About window, the screen's font
// families for the HTML face names.
void InstallDesigner();

}  // namespace linhagrafo
