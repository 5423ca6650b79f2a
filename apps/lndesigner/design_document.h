#pragma once
// The form lndesigner edits: its file, its history and its selection, and the few walks over a
// form's components that every view of the designer shares.
#include <QObject>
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
    // A new form read from Text in place of this one (the new-report wizard's), as one step of
    // the history that undo takes back. It has no file yet: the next save asks where. Raises
    // EFormError, keeping the form as it is, when Text does not read.
    void Replace(const std::string& Text);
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
