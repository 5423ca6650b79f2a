#include "design_document.h"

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
#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>

#include "about_form.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/fields.h"
#include "linhagrafo/design/design_data.h"
#include "linhagrafo/design/form_patch.h"
#include "linhagrafo/design/palette.h"
#include "linhagrafo/design/registration.h"
#include "linhagrafo/platform/form_file.h"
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

void SetDesigningAll(TComponent* C) {
    C->SetDesigning(true);
    for (TComponent* c : C->ComponentList()) SetDesigningAll(c);
}

TComponent* FindDeep(TComponent* Root, const std::string& Name) {
    if (!Root || Name.empty()) return nullptr;
    if (SameText(Root->Name(), Name)) return Root;
    for (TComponent* c : Root->ComponentList())
        if (TComponent* f = FindDeep(c, Name)) return f;
    return nullptr;
}

TTextCells* CellsOf(TComponent* C) {
    auto* line = dynamic_cast<TLNCustomPrintable*>(C);
    return line ? line->Cells() : nullptr;
}

void CollectDataSets(TComponent* C, std::vector<TDataSet*>& Out) {
    for (TComponent* c : C->ComponentList()) {
        if (auto* d = dynamic_cast<TDataSet*>(c)) Out.push_back(d);
        CollectDataSets(c, Out);
    }
}

namespace {

bool NameTaken(TComponent* Root, const std::string& Name) { return FindDeep(Root, Name) != nullptr; }

// The layout the report computes again when a form is read: places and widths of the report, its
// bands and lines, and the heights of all but the bands (which a person sets).
bool ComputedLayout(const std::string& ClassName, const std::string& Prop) {
    const TClassInfo* c = TClassRegistry::Instance().Find(ClassName);
    if (!c || !c->InheritsFrom(TLNCustomSheet::StaticClassInfo())) return false;
    if (Prop == "LEFT" || Prop == "TOP" || Prop == "WIDTH") return true;
    return Prop == "HEIGHT" && !c->InheritsFrom(TLNCustomBand::StaticClassInfo());
}

}  // namespace

TPersistent* TDesignSelection::Object() const {
    if (!Component) return nullptr;
    if (Cell < 0) return Component;
    TTextCells* cells = CellsOf(Component);
    if (!cells || Cell >= cells->Count()) return Component;
    return cells->Items(Cell);
}

// ---------------------------------------------------------------- TDesignDocument

TDesignDocument::TDesignDocument() = default;
TDesignDocument::~TDesignDocument() = default;

std::unique_ptr<TComponent> TDesignDocument::Read(const std::string& Text) const {
    RegisterGenericHandlers(Text);
    auto form = ReadForm(Text, FFileName.empty() ? "(sem nome)" : FFileName);
    SetDesigningAll(form.get());
    // A form that stores no layout of its own (written by hand) is laid out as the designer shows
    // it: the bands as wide as the page.
    if (auto* r = dynamic_cast<TLinhagrafo*>(form.get())) {
        bool unlaid = r->Width() <= 0;
        for (TLNCustomBand* b : r->Bands()) unlaid = unlaid || b->Width() <= 0;
        if (unlaid) r->AlignBands();
    }
    return form;
}

void TDesignDocument::Adopt(std::unique_ptr<TComponent> Form, std::string Text) {
    FSelection = {};
    FForm = std::move(Form);
    FText = std::move(Text);
    FSelection.Component = FForm.get();
    emit FormReplaced();
}

void TDesignDocument::Open(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw EFormError(FileName, 0, "cannot open the file");
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    const std::string previousName = FFileName;
    FFileName = FileName;
    std::unique_ptr<TComponent> form;
    try {
        form = Read(text);
    } catch (...) {
        FFileName = previousName;
        throw;
    }
    FOriginal = text;
    FUndo.clear();
    FRedo.clear();
    std::string written = WriteForm(*form);
    FBase = written;
    FSavedText = written;
    Adopt(std::move(form), std::move(written));
}

void TDesignDocument::New() {
    auto report = std::make_unique<TLinhagrafo>(nullptr);
    report->SetName("Linhagrafo1");
    SetDesigningAll(report.get());
    // Laid out at once, so that its sheet shows the page's width before anything is added.
    report->AlignBands();
    FFileName.clear();
    FUndo.clear();
    FRedo.clear();
    std::string text = WriteForm(*report);
    FOriginal = text;
    FBase = text;
    FSavedText = text;
    Adopt(std::move(report), std::move(text));
}

void TDesignDocument::Replace(const std::string& Text) {
    const std::string previousName = FFileName;
    FFileName.clear();
    std::unique_ptr<TComponent> form;
    try {
        form = Read(Text);
    } catch (...) {
        FFileName = previousName;
        throw;
    }
    std::string written = WriteForm(*form);
    FOriginal = written;
    FBase = written;
    if (FForm) FUndo.push_back(std::move(FText));
    FRedo.clear();
    Adopt(std::move(form), std::move(written));
}

void TDesignDocument::Save(const std::string& FileName) {
    const std::string text = StoredText();
    QSaveFile f(QString::fromStdString(FileName));
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !f.commit())
        throw EFormError(FileName, 0, "cannot write: " + f.errorString().toStdString());
    const bool moved = FileName != FFileName;
    FFileName = FileName;
    FOriginal = text;
    FBase = FText;
    FSavedText = FText;
    // In another folder, the names a form gives relative to its own folder (a database file)
    // mean other files: the form is read again from there, as the tool will read it.
    if (moved) {
        try {
            Reload(FText);
            return;
        } catch (const std::exception&) {
        }
    }
    emit Changed();
}

std::string TDesignDocument::StoredText() const {
    std::string patched = PatchFormText(FOriginal, FBase, FText, ComputedLayout);
    if (patched == FOriginal && FText == FBase) return patched;
    // The patched file must read back as the form is now; where it would not, the writer's text
    // of the whole form is saved instead. Both are read, so that the layout the report computes
    // when it reads a form (left out of the patch) is the same on both sides.
    try {
        if (WriteForm(*Read(patched)) == WriteForm(*Read(FText))) return patched;
    } catch (const std::exception&) {
    }
    return FText;
}

TLinhagrafo* TDesignDocument::Report() const {
    if (auto* r = dynamic_cast<TLinhagrafo*>(FForm.get())) return r;
    if (!FForm) return nullptr;
    for (TComponent* c : FForm->ComponentList())
        if (auto* r = dynamic_cast<TLinhagrafo*>(c)) return r;
    return nullptr;
}

void TDesignDocument::Modified() {
    if (!FForm) return;
    std::string text = WriteForm(*FForm);
    if (text == FText) {
        emit Changed();  // a repaint, no step
        return;
    }
    FUndo.push_back(std::move(FText));
    FRedo.clear();
    FText = std::move(text);
    emit Changed();
}

void TDesignDocument::EditCollection(TPersistent* Owner, const TPropInfo& Prop) {
    emit CollectionEditRequested(Owner, &Prop);
}

void TDesignDocument::EditEvent(TComponent* Component, const TPropInfo& Prop) {
    Select({Component, -1});
    emit EventEditRequested(QString::fromStdString(Prop.Name));
}

void TDesignDocument::Reload(const std::string& Text) {
    const std::string name = FSelection.Component ? FSelection.Component->Name() : std::string();
    const int cell = FSelection.Cell;
    auto form = Read(Text);
    Adopt(std::move(form), Text);
    if (TComponent* c = FindDeep(FForm.get(), name)) {
        FSelection.Component = c;
        TTextCells* cells = CellsOf(c);
        FSelection.Cell = (cells && cell < cells->Count()) ? cell : -1;
    }
    emit SelectionChanged();
}

void TDesignDocument::Undo() {
    if (FUndo.empty()) return;
    std::string text = std::move(FUndo.back());
    FUndo.pop_back();
    FRedo.push_back(FText);
    Reload(text);
}

void TDesignDocument::Redo() {
    if (FRedo.empty()) return;
    std::string text = std::move(FRedo.back());
    FRedo.pop_back();
    FUndo.push_back(FText);
    Reload(text);
}

void TDesignDocument::Select(TDesignSelection S) {
    if (S == FSelection) return;
    FSelection = S;
    emit SelectionChanged();
}

std::string TDesignDocument::NewName(const std::string& ClassName) const {
    const std::string base = ClassName.size() > 1 && ClassName[0] == 'T' ? ClassName.substr(1) : ClassName;
    for (int i = 1;; ++i) {
        std::string n = base + std::to_string(i);
        if (!NameTaken(FForm.get(), n)) return n;
    }
}

TComponent* TDesignDocument::Add(const std::string& ClassName, std::string& Why) {
    const TClassInfo* cls = TClassRegistry::Instance().Find(ClassName);
    if (!cls || !cls->Create) {
        Why = ClassName + " n\xc3\xa3o est\xc3\xa1 dispon\xc3\xadvel neste programa";
        return nullptr;
    }
    if (!FForm) New();
    TLinhagrafo* report = Report();
    const bool isBand = cls->InheritsFrom(TLNCustomBand::StaticClassInfo());
    const bool isLine = cls->InheritsFrom(TLNCustomPrintable::StaticClassInfo());
    TControl* parent = nullptr;
    if (isBand) {
        if (!report) {
            Why = "Coloque um TLinhagrafo antes das bandas";
            return nullptr;
        }
        parent = report;
    } else if (isLine) {
        TComponent* c = FSelection.Component;
        if (auto* l = dynamic_cast<TLNCustomPrintable*>(c)) parent = l->Band();
        else parent = dynamic_cast<TLNCustomBand*>(c);
        if (!parent) {
            Why = "Selecione a banda que receber\xc3\xa1 a linha";
            return nullptr;
        }
    }
    TPersistent* made = cls->Create(FForm.get());
    auto* comp = dynamic_cast<TComponent*>(made);
    if (!comp) {
        delete made;
        Why = ClassName + " n\xc3\xa3o \xc3\xa9 um componente";
        return nullptr;
    }
    comp->SetName(NewName(ClassName));
    comp->SetDesigning(true);
    if (auto* ctl = dynamic_cast<TControl*>(comp); ctl && parent) ctl->SetParent(parent);
    FSelection = {comp, -1};
    Modified();
    emit SelectionChanged();
    return comp;
}

namespace {

const char* FieldClassFor(TFieldType Type) {
    switch (Type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc: return "TIntegerField";
        case ftLargeint: return "TLargeintField";
        case ftFloat: return "TFloatField";
        case ftCurrency: return "TCurrencyField";
        case ftBCD: return "TBCDField";
        case ftDate: return "TDateField";
        case ftTime: return "TTimeField";
        case ftDateTime: return "TDateTimeField";
        case ftBoolean: return "TBooleanField";
        default: return "TStringField";
    }
}

}  // namespace

TComponent* TDesignDocument::AddField(TDataSet* Data, const std::string& FieldName, int Type) {
    if (!Data || FieldName.empty()) return nullptr;
    for (TFieldComponent* f : Data->FieldComponents())
        if (SameText(f->FieldName(), FieldName)) {
            Select({f, -1});
            return f;
        }
    const TClassInfo* cls = TClassRegistry::Instance().Find(FieldClassFor(static_cast<TFieldType>(Type)));
    if (!cls || !cls->Create) return nullptr;
    auto* field = dynamic_cast<TFieldComponent*>(cls->Create(FForm.get()));
    if (!field) return nullptr;
    // "QPedidos" and "total" give "QPedidosTotal"; what is not a letter or a digit is left out.
    std::string base = Data->Name();
    bool upper = true;
    for (char c : FieldName) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            upper = true;
            continue;
        }
        base += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    std::string name = base;
    for (int i = 2; NameTaken(FForm.get(), name); ++i) name = base + std::to_string(i);
    field->SetName(name);
    field->SetFieldName(FieldName);
    field->SetDesigning(true);
    field->SetDataSet(Data);
    FSelection = {field, -1};
    Modified();
    emit SelectionChanged();
    return field;
}

// How many columns a field shows in: its persistent field's DisplayWidth, else by its type.
int FieldDisplayWidth(TDataSet* Data, const std::string& FieldName) {
    for (TFieldComponent* f : Data->FieldComponents())
        if (SameText(f->FieldName(), FieldName) && f->DisplayWidth() > 0) return f->DisplayWidth();
    TField* field = Data->FindField(FieldName);
    if (!field) return 10;
    switch (field->DataType()) {
        case ftString: return field->Size() > 0 && field->Size() <= 60 ? field->Size() : 20;
        case ftMemo:
        case ftFmtMemo: return 40;
        case ftSmallint:
        case ftWord: return 6;
        case ftInteger:
        case ftAutoInc: return 8;
        case ftLargeint: return 12;
        case ftFloat:
        case ftCurrency:
        case ftBCD: return 14;
        case ftDate: return 10;
        case ftTime: return 8;
        case ftDateTime: return 19;
        case ftBoolean: return 5;
        default: return 10;
    }
}

namespace {

std::string FieldLabel(TDataSet* Data, const std::string& FieldName) {
    for (TFieldComponent* f : Data->FieldComponents())
        if (SameText(f->FieldName(), FieldName) && !f->DisplayLabel().empty()) return f->DisplayLabel();
    if (TField* field = Data->FindField(FieldName)) return field->DisplayLabel();
    return FieldName;
}

}  // namespace

TComponent* TDesignDocument::DropField(TComponent* Target, TDataSet* Data, const std::string& FieldName, bool Label,
                                       std::string& Why) {
    TLinhagrafo* report = Report();
    TLNCustomBand* band = dynamic_cast<TLNCustomBand*>(Target);
    auto* line = dynamic_cast<TLNDataLine*>(Target);
    if (auto* l = dynamic_cast<TLNCustomPrintable*>(Target); l && !line) band = l->Band();
    if (line) band = line->Band();
    if (!report || !band || !Data || FieldName.empty()) {
        Why = "Solte o campo sobre uma banda";
        return nullptr;
    }
    // The field's width and label, from the dataset opened for the look-up.
    int width = 10;
    std::string label = FieldName;
    {
        TDesignTimeData open;
        try {
            open.Open(Data);
        } catch (const std::exception&) {
        }
        width = FieldDisplayWidth(Data, FieldName);
        label = FieldLabel(Data, FieldName);
    }
    auto makeLine = [&](const char* ClassName, TLNCustomBand* In) -> TLNCustomPrintable* {
        const TClassInfo* cls = TClassRegistry::Instance().Find(ClassName);
        auto* made = dynamic_cast<TLNCustomPrintable*>(cls ? cls->Create(FForm.get()) : nullptr);
        if (!made) return nullptr;
        made->SetName(NewName(ClassName));
        made->SetDesigning(true);
        made->SetParent(In);
        return made;
    };
    if (!line)
        for (TLNCustomPrintable* p : band->CompoList())
            if ((line = dynamic_cast<TLNDataLine*>(p))) break;
    if (!line) line = static_cast<TLNDataLine*>(makeLine("TLNDataLine", band));
    if (!line) {
        Why = "TLNDataLine n\xc3\xa3o est\xc3\xa1 dispon\xc3\xadvel neste programa";
        return nullptr;
    }
    TTextCells* cells = line->Cells();
    auto* cell = static_cast<TTextCell*>(cells->Insert(cells->Count()));
    cell->SetDataType(ctData);
    cell->SetDataSet(Data);
    cell->SetFieldName(FieldName);
    cell->SetWidth(std::max(1, width));
    const int cellIndex = cells->Count() - 1;
    if (Label) {
        TLNCustomBand* header = band->HeaderBand();
        if (!header)
            for (TLNCustomBand* b : report->Bands())
                if (b->BandType() == btColumnHeader) {
                    header = b;
                    break;
                }
        if (!header) {
            const TClassInfo* cls = TClassRegistry::Instance().Find("TLNTextBand");
            header = dynamic_cast<TLNCustomBand*>(cls ? cls->Create(FForm.get()) : nullptr);
            if (header) {
                header->SetName(NewName("TLNTextBand"));
                header->SetDesigning(true);
                header->SetBandType(btColumnHeader);
                header->SetParent(report);
            }
        }
        // A column header prints for the data band that names it.
        if (header && !band->HeaderBand() && band->BandType() == btDetail) band->SetHeaderBand(header);
        TLNCustomPrintable* text = nullptr;
        if (header) {
            for (TLNCustomPrintable* p : header->CompoList())
                if ((text = dynamic_cast<TLNTextLine*>(p))) break;
            if (!text) text = makeLine("TLNTextLine", header);
        }
        if (text) {
            auto* head = static_cast<TTextCell*>(text->Cells()->Insert(text->Cells()->Count()));
            head->SetDataType(ctLabel);
            head->SetText(label);
            head->SetWidth(std::max(1, width));
        }
    }
    FSelection = {line, cellIndex};
    Modified();
    emit SelectionChanged();
    return line;
}

bool TDesignDocument::AddCell() {
    TTextCells* cells = CellsOf(FSelection.Component);
    if (!cells) return false;
    const int at = FSelection.Cell >= 0 ? FSelection.Cell + 1 : cells->Count();
    cells->Insert(at);
    FSelection.Cell = at;
    Modified();
    emit SelectionChanged();
    return true;
}

bool TDesignDocument::RemoveCell() {
    TTextCells* cells = CellsOf(FSelection.Component);
    if (!cells || FSelection.Cell < 0 || FSelection.Cell >= cells->Count()) return false;
    cells->Delete(FSelection.Cell);
    FSelection.Cell = cells->Count() == 0 ? -1 : std::min(FSelection.Cell, cells->Count() - 1);
    Modified();
    emit SelectionChanged();
    return true;
}

bool TDesignDocument::MoveCell(int Delta) {
    TTextCells* cells = CellsOf(FSelection.Component);
    if (!cells || FSelection.Cell < 0) return false;
    const int to = FSelection.Cell + Delta;
    if (to < 0 || to >= cells->Count()) return false;
    cells->Items(FSelection.Cell)->SetIndex(to);
    FSelection.Cell = to;
    Modified();
    emit SelectionChanged();
    return true;
}

bool TDesignDocument::DeleteSelection() {
    if (FSelection.Cell >= 0) return RemoveCell();
    TComponent* c = FSelection.Component;
    if (!c || c == FForm.get()) return false;
    TComponent* next = FForm.get();
    if (auto* l = dynamic_cast<TLNCustomPrintable*>(c); l && l->Band()) next = l->Band();
    delete c;
    FSelection = {next, -1};
    Modified();
    emit SelectionChanged();
    return true;
}

}  // namespace linhagrafo
