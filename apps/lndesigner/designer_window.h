#pragma once
// lndesigner's main window: the palette page "Linhagrafo", the design surface where the report's
// bands, lines and cells are drawn by their own painting, the object inspector built from the
// published-property tables through the design module's editors, the context menu with the
// component editors' verbs, form files, and undo and redo of every change.
//
// Objects carry these names, for tests and for the person's scripts:
//   window "DesignerWindow"; palette list "Palette"; design surface "DesignSurface" (in the scroll
//   area "SurfaceScroll"); inspector tree "Inspector"; component list "Components"; actions
//   "ActOpen", "ActSave", "ActSaveAs", "ActUndo", "ActRedo", "ActDelete", "ActAddCell",
//   "ActRemoveCell", "ActCellLeft", "ActCellRight", "ActAbout"; the collection editor
//   "CollectionEditor" with its list "CollectionItems" and buttons "BtAdd", "BtDelete", "BtUp",
//   "BtDown".
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/design/editors.h"

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QScrollArea;
class QAction;
class QLabel;

namespace linhagrafo {

class TLinhagrafo;
class TLNCustomBand;
class TLNCustomPrintable;
class TTextCell;

// What is selected: a component of the form, or a cell of a printable line.
struct TDesignSelection {
    TComponent* Component = nullptr;  // the component, or the line that holds the cell
    int Cell = -1;                    // index of the cell in its line, -1 for the component itself
    TPersistent* Object() const;
    bool operator==(const TDesignSelection&) const = default;
};

// The form being designed, its file and its history. Every change, whichever part of the window
// makes it, ends in Modified(), which stores the form's new text as a step of the history: undo
// reads the previous text back, so a step undone gives the stored form byte for byte.
class TDesignDocument : public QObject, public IFormDesigner {
    Q_OBJECT
public:
    TDesignDocument();
    ~TDesignDocument() override;

    // Reads FileName. On an error raises EFormError ("file:line: ...") and keeps what was open.
    void Open(const std::string& FileName);
    // A new empty report (TLinhagrafo "Linhagrafo1") without a file.
    void New();
    // Writes the form in one step (the old file stays whole when writing fails: EFormError). The
    // file keeps the text it was read with wherever the form did not change (PatchFormText).
    void Save(const std::string& FileName);
    const std::string& FileName() const { return FFileName; }
    bool IsModified() const { return FText != FSavedText; }
    // The text a save writes now.
    std::string StoredText() const;

    TComponent* Root() const override { return FForm.get(); }
    TLinhagrafo* Report() const;
    void Modified() override;
    void EditCollection(TPersistent* Owner, const TPropInfo& Prop) override;
    // The default double click: the component selected and its event's row in the inspector.
    void EditEvent(TComponent* Component, const TPropInfo& Prop) override;

    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    void Undo();
    void Redo();

    const TDesignSelection& Selection() const { return FSelection; }
    void Select(TDesignSelection S);

    // A unique name for a new component of class ClassName ("LNDetailBand1" style: the class name
    // without its T and the first free number).
    std::string NewName(const std::string& ClassName) const;
    // Adds a component of ClassName where it belongs: a band to the report, a line to the selected
    // band (or the band of the selected line or cell), anything else to the form. Returns it, or
    // null with Why set when it cannot be placed.
    TComponent* Add(const std::string& ClassName, std::string& Why);
    // Cells of the selected line (or of the selected cell's line).
    bool AddCell();
    bool RemoveCell();
    bool MoveCell(int Delta);
    // Deletes the selected component or cell.
    bool DeleteSelection();

signals:
    // The form was replaced (opened, new, undo, redo): every view reads it again.
    void FormReplaced();
    // A property or the layout changed.
    void Changed();
    void SelectionChanged();
    void CollectionEditRequested(TPersistent* Owner, const TPropInfo* Prop);
    void EventEditRequested(QString PropName);

private:
    void Reload(const std::string& Text);
    void Adopt(std::unique_ptr<TComponent> Form, std::string Text);
    std::unique_ptr<TComponent> Read(const std::string& Text) const;

    std::unique_ptr<TComponent> FForm;
    std::string FFileName;
    std::string FOriginal;   // the file as read or last saved
    std::string FBase;       // WriteForm of the form as read or last saved
    std::string FText;       // WriteForm of the form now
    std::string FSavedText;  // FText as last read or saved
    std::vector<std::string> FUndo, FRedo;
    TDesignSelection FSelection;
};

// The white sheet of the report with its bands and lines, painted by the components themselves.
// Click selects a band, a line or a cell; dragging a band's bottom edge sets its height, a cell's
// right edge its width in columns, and a band or line body moves it up or down the stack.
class TDesignSurface : public QWidget {
    Q_OBJECT
public:
    explicit TDesignSurface(TDesignDocument& Doc, QWidget* Parent = nullptr);
    QSize sizeHint() const override;
    // What lies under Pos (surface pixels).
    TDesignSelection HitTest(QPoint Pos) const;
    // Where a component or a cell is drawn, in surface pixels.
    QRect RectOf(const TDesignSelection& S) const;
    void Relayout();

signals:
    void ContextMenuAt(QPoint GlobalPos);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    enum class TDrag { None, BandHeight, CellWidth, MoveBand, MoveLine };
    QPoint Origin(const TComponent* C) const;
    int CharWidth(const TLNCustomPrintable* Line, int Cell) const;

    TDesignDocument& FDoc;
    TDrag FDrag = TDrag::None;
    TDesignSelection FDragged;
    QPoint FPressPos;
    int FStartValue = 0;
    bool FDragChanged = false;
};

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
    // The context menu of the selection (verbs, cells, delete).
    void FillContextMenu(class QMenu& Menu);
    // The message boxes shown (their texts), for tests.
    std::vector<std::string> ShownErrors;

protected:
    void closeEvent(QCloseEvent*) override;

private:
    void BuildActions();
    void BuildPalette();
    void RebuildInspector();
    void RebuildComponents();
    void UpdateTitle();
    void UpdateActions();
    void ShowError(const std::string& Utf8Text);
    bool ConfirmDiscard();
    void AddEditorRows(QTreeWidgetItem* Parent, std::vector<std::unique_ptr<TPropertyEditor>> Editors,
                       const std::string& Prefix);
    void ShowCollectionEditor(TPersistent* Owner, const TPropInfo* Prop);
    // A string list (a query's SQL): one line per item, in a text box.
    void EditStrings(TPropertyEditor& Editor);

    TDesignDocument FDoc;
    TDesignSurface* FSurface = nullptr;
    QScrollArea* FScroll = nullptr;
    QTreeWidget* FInspector = nullptr;
    QListWidget* FPalette = nullptr;
    QListWidget* FComponents = nullptr;
    QLabel* FStatus = nullptr;
    std::vector<std::unique_ptr<TPropertyEditor>> FEditors;  // alive while their rows are shown
    QAction *FActUndo = nullptr, *FActRedo = nullptr, *FActDelete = nullptr, *FActSave = nullptr;
    QAction *FActAddCell = nullptr, *FActRemoveCell = nullptr, *FActCellLeft = nullptr, *FActCellRight = nullptr;
    bool FRebuilding = false;
};

// Installs what the designer needs once per process: the package's classes, palette and editors,
// the Qt graphics and interaction (preview window, dialogs), the About window, the screen's font
// families for the HTML face names.
void InstallDesigner();

}  // namespace linhagrafo
