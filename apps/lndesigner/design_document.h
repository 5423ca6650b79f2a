#pragma once
// The form lndesigner edits: its file, its history and its selection, and the few walks over a
// form's components that every view of the designer shares.
#include <QObject>
#include <QUndoStack>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/design/editors.h"

namespace linhagrafo {

class TDataSet;
class TLinhagrafo;
class TTextCells;

// What is selected: a component of the form, or a cell of a printable line.
struct TDesignSelection {
    TComponent* Component = nullptr;  // the component, or the line that holds the cell
    int Cell = -1;                    // index of the cell in its line, -1 for the component itself
    TPersistent* Object() const;
    bool operator==(const TDesignSelection&) const = default;
};

// A component or a cell by name, so that a step of the history finds it again after the form was
// read anew (a deletion undone, a save in another folder).
struct TObjectRef {
    std::string Component;
    int Cell = -1;
    bool operator==(const TObjectRef&) const = default;
};

class TDesignDocument;

// One change of the objects named, made in place between the scope's start and its end (or
// Commit): a step of the history that puts back and sets again only their published properties.
// Merge, when not -1, lets the next step of the same kind on the same objects join this one (a
// burst of arrow keys is one step). A change the properties of those objects do not account for
// (a component added, a property of another object) is still one step, of the form's text.
// Scopes nest: the outermost one makes the step.
class TDesignChange {
public:
    TDesignChange(TDesignDocument& Doc, std::string Label, const std::vector<TDesignSelection>& Objects, int Merge = -1);
    ~TDesignChange();
    TDesignChange(const TDesignChange&) = delete;
    TDesignChange& operator=(const TDesignChange&) = delete;
    // Ends the scope now; true when it made a step.
    bool Commit();
    // Ends it without a step and without touching the document (which may be gone: a window
    // closed in the middle of a drag).
    void Forget() { FOpen = false; }

private:
    TDesignDocument& FDoc;
    bool FOpen = true;
};

// The kinds of steps that merge (TDesignChange's Merge).
enum TDesignMerge : int { dmKeyMove = 1, dmKeyResize = 2, dmKeyHeight = 3 };

// The form being designed, its file and its history. The history is a QUndoStack of commands:
// property changes, moves and resizes set the properties of the objects they touched again
// (TDesignChange); additions, deletions and pastes keep the lines of the form's text that
// changed. Every change, whichever part of the window makes it, ends in a step: a TDesignChange,
// SetProperty, ReplaceForm, or Modified() called by a property or component editor. A step undone
// gives the stored form byte for byte; the stack's clean state is the form's saved state.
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
    bool IsModified() const { return !FHistory.isClean(); }
    // The text a save writes now.
    std::string StoredText() const;

    TComponent* Root() const override { return FForm.get(); }
    TLinhagrafo* Report() const;
    void Modified() override;
    void EditCollection(TPersistent* Owner, const TPropInfo& Prop) override;
    // The default double click: the component selected and its event's row in the inspector.
    void EditEvent(TComponent* Component, const TPropInfo& Prop) override;

    bool CanUndo() const { return FHistory.canUndo(); }
    bool CanRedo() const { return FHistory.canRedo(); }
    void Undo();
    void Redo();
    QUndoStack& History() { return FHistory; }

    // Property Path ("Width", "Font.FontStyle") of Object (a component of the form or a cell) set
    // to Text (Windows-1252) through its property editor, as the inspector sets it: one step of
    // the history. An editor's refusal raises EPropertyError and changes nothing.
    void SetProperty(TPersistent* Object, const std::string& Path, const std::string& Text);
    // The whole form replaced by Text (a form made by a wizard, say), as one step: undone, the
    // form as it was comes back. A text that cannot be read raises EFormError and changes nothing.
    void ReplaceForm(const std::string& Text, const std::string& Label);
    // Steps between these two undo as one (Label names it in the history).
    void BeginMacro(const std::string& Label);
    void EndMacro();

    // The selection: Selection() is the object the inspector shows (the one clicked last);
    // Selected() every selected object, that one among them.
    const TDesignSelection& Selection() const { return FSelection; }
    const std::vector<TDesignSelection>& Selected() const { return FSelected; }
    bool IsSelected(const TDesignSelection& S) const;
    // S alone.
    void Select(TDesignSelection S);
    // S added to the selection (and shown), or taken out of it when it was in it (Ctrl+click).
    void ToggleSelected(TDesignSelection S);
    // Exactly these, the first shown (a rubber band); empty selects the form.
    void SetSelected(const std::vector<TDesignSelection>& List);
    TObjectRef RefOf(const TDesignSelection& S) const;
    TDesignSelection Resolve(const TObjectRef& R) const;

    // The selected cells, by line in print order and from left to right.
    std::vector<TDesignSelection> SelectedCells() const;
    // Column where cell Cell of Line starts (from 0): the widths of the cells before it.
    static int CellColumn(TComponent* Line, int Cell);
    enum TAlign { alLeft, alRight, alTop, alBottom, alSameWidth };
    // The selected cells lined up with the one shown (Selection()): left or right edges in the
    // same column (by the width of the cell before each, or a blank label cell put before a first
    // cell), top or bottom at its line (the cells moved to the line of the topmost or bottommost
    // selected cell, keeping their columns where the line leaves room), or as wide. One step;
    // false when fewer than two cells are selected or nothing would change.
    bool AlignCells(TAlign How);
    // The selected cells of each line spread so that the gaps between them are equal (the first
    // and the last stay): the widths of the cells between them change. At least three cells in a
    // line. One step.
    bool DistributeCells();
    // The selected components (bands, lines, datasets...) or cells as form text (the form file's
    // own syntax), for the clipboard; empty when nothing can be copied.
    std::string CopyText() const;
    // Form text pasted: components go where they belong (lines into the selected band or the
    // band of the selected line, bands into the report, anything else into the form), cells of a
    // copied line at the end of the selected line (or after the selected cell). Names that are
    // taken get the first free number. One step; the pasted objects are selected. Raises
    // EFormError for a text that is not a form's, Why-style: the message says what is missing.
    void Paste(const std::string& Text);
    // Copy, then delete the selection: one step.
    std::string Cut();

    // A unique name for a new component of class ClassName ("LNDetailBand1" style: the class name
    // without its T and the first free number).
    std::string NewName(const std::string& ClassName) const;
    // Adds a component of ClassName where it belongs: a band to the report, a line to the selected
    // band (or the band of the selected line or cell), anything else to the form. Returns it, or
    // null with Why set when it cannot be placed.
    TComponent* Add(const std::string& ClassName, std::string& Why);
    // A persistent field of Data for its field FieldName, of the field class that fits Type
    // (named after the dataset and the field, "QPedidosTotal"), which then takes a DisplayFormat
    // and a DisplayLabel in the inspector. Returns the field already there when Data has one for
    // FieldName. Selects it.
    TComponent* AddField(TDataSet* Data, const std::string& FieldName, int Type);
    // A field dropped on the sheet: a data cell bound to field FieldName of Data, as wide as the
    // field displays, at the end of Target's data line (Target a data line, a cell's line, or a
    // band, whose first data line takes it; a band without one gets one). With Label, a label cell
    // with the field's display label, as wide, goes at the end of the text line of the column
    // header above (the band's HeaderBand, else the report's column header band; made when
    // there is none, and a detail band without a HeaderBand gets it as its own). One step of the history; the new data cell is selected. Null with Why set
    // when the drop has no band.
    TComponent* DropField(TComponent* Target, TDataSet* Data, const std::string& FieldName, bool Label, std::string& Why);
    // Cells of the selected line (or of the selected cell's line). MoveCell moves every selected
    // cell Delta places along its line (a burst of moves on the same cells is one step).
    bool AddCell();
    bool RemoveCell();
    bool MoveCell(int Delta);
    // Deletes the selected components and cells: one step.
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
    friend class TDesignChange;
    friend class TDocCommand;
    friend class TStateCommand;
    friend class TTextCommand;
    void Reload(const std::string& Text);
    // A step for a change made outside a TDesignChange: the lines of the text that changed.
    void PushText(const std::string& Label, int Merge = -1);
    std::vector<TObjectRef> SelectionRefs() const;
    void RestoreSelection(const std::vector<TObjectRef>& Refs);
    // Steps the views are told of once a command has run.
    void AfterCommand(bool Replaced);
    void SetOne(TDesignSelection S);
    void Adopt(std::unique_ptr<TComponent> Form, std::string Text);
    std::unique_ptr<TComponent> Read(const std::string& Text) const;

    std::unique_ptr<TComponent> FForm;
    std::string FFileName;
    std::string FOriginal;   // the file as read or last saved
    std::string FBase;       // WriteForm of the form as read or last saved
    std::string FText;       // WriteForm of the form now
    std::string FSavedText;  // FText as last read or saved
    QUndoStack FHistory;
    TDesignSelection FSelection;
    std::vector<TDesignSelection> FSelected;
    std::vector<TObjectRef> FStepSelection;  // the selection as the next step finds it
    // The outermost TDesignChange open: how deep, its label, objects and merge kind, and the
    // text and selection it started from.
    int FChangeDepth = 0;
    std::string FChangeLabel;
    std::vector<TObjectRef> FChangeObjects;
    std::vector<std::vector<std::pair<std::string, std::string>>> FChangeBefore;
    int FChangeMerge = -1;
    std::string FChangeText;
    std::vector<TObjectRef> FChangeSelection;
    bool FApplying = false;  // a command is running: Modified() makes no step
};

// Marks C and everything it owns as being designed.
void SetDesigningAll(TComponent* C);
// The component called Name (letter case aside) anywhere under Root, Root included.
TComponent* FindDeep(TComponent* Root, const std::string& Name);
// The cells of C when it is a printable line.
TTextCells* CellsOf(TComponent* C);
// How many columns field FieldName of Data prints in: its persistent field's DisplayWidth, else
// as wide as its type prints (what a field dropped on a band or laid out by the wizard takes).
int FieldDisplayWidth(TDataSet* Data, const std::string& FieldName);
// Every dataset under C, in the order they were made.
void CollectDataSets(TComponent* C, std::vector<TDataSet*>& Out);

}  // namespace linhagrafo
