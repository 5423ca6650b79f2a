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
#include <cstdio>
#include <QUndoCommand>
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
#include "linhagrafo/platform/i18n.h"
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


// ---------------------------------------------------------------- the history's commands

namespace {

using TState = std::vector<std::pair<std::string, std::string>>;

// Every published property of O that a form stores or a person sets, as text by path
// ("Font.FontSize"): ordinals as numbers, references and events by name, lists as their text.
// Collections are left out (their items are objects of their own: cells).
void CaptureInto(const TPersistent* O, const std::string& Prefix, TState& Out, int Depth) {
    for (const TPropInfo* p : O->ClassInfo().AllProps()) {
        const std::string path = Prefix + p->Name;
        switch (p->Kind) {
            case TPropKind::Integer:
            case TPropKind::Boolean:
            case TPropKind::Enumeration:
            case TPropKind::Char:
            case TPropKind::Color:
                if (p->GetOrd) Out.emplace_back(path, std::to_string(p->GetOrd(O)));
                break;
            case TPropKind::String:
                if (p->GetStr) Out.emplace_back(path, p->GetStr(O));
                break;
            case TPropKind::Float:
                if (p->GetFloat) {
                    char buf[40];
                    std::snprintf(buf, sizeof buf, "%.17g", p->GetFloat(O));
                    Out.emplace_back(path, buf);
                }
                break;
            case TPropKind::Reference:
                if (p->GetObj) {
                    auto* c = dynamic_cast<TComponent*>(p->GetObj(O));
                    Out.emplace_back(path, c ? c->Name() : std::string());
                }
                break;
            case TPropKind::Event:
                if (p->GetEventName) Out.emplace_back(path, p->GetEventName(O));
                break;
            case TPropKind::Strings:
                if (p->GetObj)
                    if (auto* l = dynamic_cast<TStringList*>(p->GetObj(O))) Out.emplace_back(path, l->Text());
                break;
            case TPropKind::Object:
                if (p->GetObj && Depth < 6)
                    if (TPersistent* sub = p->GetObj(O)) CaptureInto(sub, path + ".", Out, Depth + 1);
                break;
            case TPropKind::Collection: break;
        }
    }
}

TState Capture(const TPersistent* O) {
    TState r;
    if (O) CaptureInto(O, "", r, 0);
    return r;
}

// Sets the properties of O that differ from State (as Capture gave it). Root finds references.
void Restore(TPersistent* O, const TState& State, TComponent* Root) {
    if (!O) return;
    const TState now = Capture(O);
    for (const auto& [path, value] : State) {
        bool same = false;
        for (const auto& [p, v] : now)
            if (p == path) {
                same = v == value;
                break;
            }
        if (same) continue;
        TPersistent* obj = O;
        const TPropInfo* prop = nullptr;
        size_t start = 0;
        while (obj) {
            const size_t dot = path.find('.', start);
            prop = obj->ClassInfo().FindProp(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (!prop || dot == std::string::npos) break;
            obj = prop->GetObj ? prop->GetObj(obj) : nullptr;
            start = dot + 1;
        }
        if (!obj || !prop) continue;
        switch (prop->Kind) {
            case TPropKind::Integer:
            case TPropKind::Boolean:
            case TPropKind::Enumeration:
            case TPropKind::Char:
            case TPropKind::Color:
                if (prop->SetOrd) prop->SetOrd(obj, std::stoll(value));
                break;
            case TPropKind::String:
                if (prop->SetStr) prop->SetStr(obj, value);
                break;
            case TPropKind::Float:
                if (prop->SetFloat) prop->SetFloat(obj, std::strtod(value.c_str(), nullptr));
                break;
            case TPropKind::Reference:
                if (prop->SetObj) prop->SetObj(obj, value.empty() ? nullptr : FindDeep(Root, value));
                break;
            case TPropKind::Event:
                if (value.empty()) {
                    if (prop->ClearEvent) prop->ClearEvent(obj);
                } else if (const std::any* h = TEventRegistry::Instance().Find(value); h && prop->BindEvent) {
                    prop->BindEvent(obj, value, *h);
                }
                break;
            case TPropKind::Strings:
                if (prop->GetObj)
                    if (auto* l = dynamic_cast<TStringList*>(prop->GetObj(obj))) l->SetText(value);
                break;
            default: break;
        }
    }
}

// The lines of a text that changed: what comes before and after them stays, by length.
struct TTextDelta {
    size_t Prefix = 0, Suffix = 0;
    std::string Old, New;
};

TTextDelta MakeDelta(const std::string& A, const std::string& B) {
    TTextDelta d;
    size_t p = 0;
    const size_t most = std::min(A.size(), B.size());
    while (p < most && A[p] == B[p]) ++p;
    while (p > 0 && A[p - 1] != '\n') --p;  // whole lines
    size_t s = 0;
    while (s < most - p && A[A.size() - 1 - s] == B[B.size() - 1 - s]) ++s;
    while (s > 0 && A[A.size() - s - 1] != '\n') --s;
    d.Prefix = p;
    d.Suffix = s;
    d.Old = A.substr(p, A.size() - p - s);
    d.New = B.substr(p, B.size() - p - s);
    return d;
}

// Text with From (the delta's one side) replaced by To; false when Text is not the side expected.
bool ApplyDelta(const TTextDelta& D, const std::string& Text, const std::string& From, const std::string& To, std::string& Out) {
    if (Text.size() != D.Prefix + From.size() + D.Suffix || Text.compare(D.Prefix, From.size(), From) != 0) return false;
    Out = Text.substr(0, D.Prefix) + To + Text.substr(Text.size() - D.Suffix);
    return true;
}

}  // namespace

// A step of the history: the selection before and after it comes back with it.
class TDocCommand : public QUndoCommand {
public:
    TDocCommand(TDesignDocument& Doc, const std::string& Label, std::vector<TObjectRef> Before, std::vector<TObjectRef> After)
        : QUndoCommand(QString::fromUtf8(Label.c_str())), FDoc(Doc), FSelBefore(std::move(Before)), FSelAfter(std::move(After)) {}

protected:
    TDesignDocument& FDoc;
    std::vector<TObjectRef> FSelBefore, FSelAfter;
    bool FFirst = true;  // pushed after the change was made: the first redo has nothing to do
};

// Properties of some objects set in place.
class TStateCommand : public TDocCommand {
public:
    TStateCommand(TDesignDocument& Doc, const std::string& Label, std::vector<TObjectRef> SelBefore, std::vector<TObjectRef> SelAfter,
                  std::vector<TObjectRef> Objects, std::vector<TState> Before, std::vector<TState> After, int Merge)
        : TDocCommand(Doc, Label, std::move(SelBefore), std::move(SelAfter)),
          FObjects(std::move(Objects)),
          FBefore(std::move(Before)),
          FAfter(std::move(After)),
          FMerge(Merge) {}
    int id() const override { return FMerge; }
    bool mergeWith(const QUndoCommand* Other) override {
        auto* o = dynamic_cast<const TStateCommand*>(Other);
        if (!o || o->FMerge != FMerge || o->FObjects != FObjects) return false;
        FAfter = o->FAfter;
        FSelAfter = o->FSelAfter;
        return true;
    }
    void undo() override { Put(FBefore, FSelBefore); }
    void redo() override {
        if (FFirst) {
            FFirst = false;
            return;
        }
        Put(FAfter, FSelAfter);
    }

private:
    void Put(const std::vector<TState>& States, const std::vector<TObjectRef>& Sel) {
        FDoc.FApplying = true;
        for (size_t i = 0; i < FObjects.size(); ++i)
            if (TPersistent* o = FDoc.Resolve(FObjects[i]).Object()) Restore(o, States[i], FDoc.Root());
        FDoc.FApplying = false;
        FDoc.FText = WriteForm(*FDoc.Root());
        FDoc.RestoreSelection(Sel);
        FDoc.AfterCommand(false);
    }
    std::vector<TObjectRef> FObjects;
    std::vector<TState> FBefore, FAfter;
    int FMerge;
};

// Lines of the form's text replaced; the form is read again.
class TTextCommand : public TDocCommand {
public:
    TTextCommand(TDesignDocument& Doc, const std::string& Label, std::vector<TObjectRef> SelBefore, std::vector<TObjectRef> SelAfter,
                 const std::string& Before, const std::string& After, bool Done)
        : TDocCommand(Doc, Label, std::move(SelBefore), std::move(SelAfter)), FDelta(MakeDelta(Before, After)) {
        FFirst = Done;
    }
    void undo() override { Put(FDelta.New, FDelta.Old, FSelBefore); }
    void redo() override {
        if (FFirst) {
            FFirst = false;
            return;
        }
        Put(FDelta.Old, FDelta.New, FSelAfter);
    }

private:
    void Put(const std::string& From, const std::string& To, const std::vector<TObjectRef>& Sel) {
        std::string text;
        if (!ApplyDelta(FDelta, FDoc.FText, From, To, text)) return;
        FDoc.Reload(text);
        FDoc.RestoreSelection(Sel);
        FDoc.AfterCommand(true);
    }
    TTextDelta FDelta;
};

TDesignChange::TDesignChange(TDesignDocument& Doc, std::string Label, const std::vector<TDesignSelection>& Objects, int Merge) : FDoc(Doc) {
    if (FDoc.FChangeDepth++ > 0) return;
    FDoc.FChangeLabel = std::move(Label);
    FDoc.FChangeMerge = Merge;
    FDoc.FChangeObjects.clear();
    FDoc.FChangeBefore.clear();
    for (const TDesignSelection& s : Objects) {
        if (!s.Object()) continue;
        const TObjectRef r = FDoc.RefOf(s);
        if (std::find(FDoc.FChangeObjects.begin(), FDoc.FChangeObjects.end(), r) != FDoc.FChangeObjects.end()) continue;
        FDoc.FChangeObjects.push_back(r);
        FDoc.FChangeBefore.push_back(Capture(s.Object()));
    }
    FDoc.FChangeText = FDoc.FText;
    FDoc.FChangeSelection = FDoc.FStepSelection;
}

TDesignChange::~TDesignChange() { Commit(); }

bool TDesignChange::Commit() {
    if (!FOpen) return false;
    FOpen = false;
    if (--FDoc.FChangeDepth > 0 || !FDoc.Root()) return false;
    TDesignDocument& d = FDoc;
    const std::string after = WriteForm(*d.Root());
    if (after == d.FChangeText) {
        d.FStepSelection = d.SelectionRefs();
        emit d.Changed();
        return false;
    }
    std::vector<TState> now;
    for (const TObjectRef& r : d.FChangeObjects) now.push_back(Capture(d.Resolve(r).Object()));
    // The step sets the objects' properties again; it stands only when putting them back gives
    // the text the change started from. Otherwise (something else changed too) the step keeps the
    // lines of the text that changed.
    bool inPlace = !d.FChangeObjects.empty();
    if (inPlace) {
        d.FApplying = true;
        for (size_t i = 0; i < d.FChangeObjects.size(); ++i) Restore(d.Resolve(d.FChangeObjects[i]).Object(), d.FChangeBefore[i], d.Root());
        inPlace = WriteForm(*d.Root()) == d.FChangeText;
        for (size_t i = 0; i < d.FChangeObjects.size(); ++i) Restore(d.Resolve(d.FChangeObjects[i]).Object(), now[i], d.Root());
        d.FApplying = false;
        inPlace = inPlace && WriteForm(*d.Root()) == after;
    }
    const std::vector<TObjectRef> sel = d.SelectionRefs();
    if (inPlace) {
        d.FText = after;
        d.FHistory.push(new TStateCommand(d, d.FChangeLabel, d.FChangeSelection, sel, d.FChangeObjects, d.FChangeBefore, now, d.FChangeMerge));
    } else {
        const std::string before = d.FChangeText;
        d.FText = after;
        d.FHistory.push(new TTextCommand(d, d.FChangeLabel, d.FChangeSelection, sel, before, after, true));
        // The objects may not be as the change left them (their properties were put back and
        // set again): the form is read from the text it had.
        if (WriteForm(*d.Root()) != after) d.Reload(after);
    }
    d.FStepSelection = sel;
    emit d.Changed();
    return true;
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
    FSelected.clear();
    FForm = std::move(Form);
    FText = std::move(Text);
    FSelection.Component = FForm.get();
    FStepSelection = SelectionRefs();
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
    FHistory.clear();
    std::string written = WriteForm(*form);
    FBase = written;
    Adopt(std::move(form), std::move(written));
}

void TDesignDocument::New() {
    auto report = std::make_unique<TLinhagrafo>(nullptr);
    report->SetName("Linhagrafo1");
    SetDesigningAll(report.get());
    // Laid out at once, so that its sheet shows the page's width before anything is added.
    report->AlignBands();
    FFileName.clear();
    FHistory.clear();
    std::string text = WriteForm(*report);
    FOriginal = text;
    FBase = text;
    Adopt(std::move(report), std::move(text));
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
    FHistory.setClean();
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
    // Inside a change, or while a step of the history runs, the step accounts for it.
    if (!FForm) return;
    if (FChangeDepth > 0 || FApplying) {
        emit Changed();
        return;
    }
    PushText(Tr("Change"));
}

void TDesignDocument::PushText(const std::string& Label) {
    std::string text = WriteForm(*FForm);
    if (text == FText) {
        FStepSelection = SelectionRefs();
        emit Changed();  // a repaint, no step
        return;
    }
    std::string before = std::move(FText);
    FText = std::move(text);
    const std::vector<TObjectRef> sel = SelectionRefs();
    FHistory.push(new TTextCommand(*this, Label, FStepSelection, sel, before, FText, true));
    FStepSelection = sel;
    emit Changed();
}

void TDesignDocument::SetProperty(TPersistent* Object, const std::string& Path, const std::string& Text) {
    if (!Object || !FForm) throw EPropertyError("no object to set " + Path + " of");
    // The selection that holds Object (a component or a cell), for the step's own objects.
    TDesignSelection where{dynamic_cast<TComponent*>(Object), -1};
    if (!where.Component)
        for (const TDesignSelection& s : FSelected)
            if (s.Object() == Object) where = s;
    if (!where.Component && FSelection.Object() == Object) where = FSelection;
    std::vector<std::unique_ptr<TPropertyEditor>> level = GetPropertyEditors(*this, {Object});
    std::vector<std::unique_ptr<TPropertyEditor>> keep;
    TPropertyEditor* found = nullptr;
    size_t start = 0;
    while (true) {
        const size_t dot = Path.find('.', start);
        const std::string name = Path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        found = nullptr;
        for (auto& e : level)
            if (SameText(e->GetName(), name)) found = e.get();
        if (!found) throw EPropertyError(TrFormat("no property %1", {Path}));
        if (dot == std::string::npos) break;
        auto subs = found->GetProperties();
        for (auto& e : level) keep.push_back(std::move(e));
        level = std::move(subs);
        start = dot + 1;
    }
    if (found->GetValue() == Text) return;
    TDesignChange change(*this, TrFormat("Set %1", {Path}), where.Component ? std::vector<TDesignSelection>{where} : std::vector<TDesignSelection>{});
    found->SetValue(Text);
}

void TDesignDocument::ReplaceForm(const std::string& Text, const std::string& Label) {
    auto form = Read(Text);  // raises before anything changes
    (void)form;
    const std::string before = FText;
    const std::vector<TObjectRef> sel = SelectionRefs();
    Reload(Text);
    FText = WriteForm(*FForm);
    FHistory.push(new TTextCommand(*this, Label, sel, SelectionRefs(), before, FText, true));
    FStepSelection = SelectionRefs();
    emit Changed();
}

void TDesignDocument::BeginMacro(const std::string& Label) { FHistory.beginMacro(QString::fromUtf8(Label.c_str())); }
void TDesignDocument::EndMacro() { FHistory.endMacro(); }

std::vector<TObjectRef> TDesignDocument::SelectionRefs() const {
    std::vector<TObjectRef> r;
    if (FSelection.Component) r.push_back(RefOf(FSelection));
    for (const TDesignSelection& s : FSelected)
        if (!(s == FSelection)) r.push_back(RefOf(s));
    return r;
}

void TDesignDocument::RestoreSelection(const std::vector<TObjectRef>& Refs) {
    std::vector<TDesignSelection> list;
    for (const TObjectRef& r : Refs)
        if (TDesignSelection s = Resolve(r); s.Component) list.push_back(s);
    FSelected.clear();
    FSelection = list.empty() ? TDesignSelection{FForm.get(), -1} : list.front();
    for (const TDesignSelection& s : list)
        if (s.Component != FForm.get()) FSelected.push_back(s);
    FStepSelection = SelectionRefs();
}

void TDesignDocument::AfterCommand(bool Replaced) {
    if (!Replaced) emit Changed();
    emit SelectionChanged();
}

TObjectRef TDesignDocument::RefOf(const TDesignSelection& S) const {
    if (!S.Component) return {};
    return {S.Component->Name(), S.Cell};
}

TDesignSelection TDesignDocument::Resolve(const TObjectRef& R) const {
    TComponent* c = FindDeep(FForm.get(), R.Component);
    if (!c) return {};
    if (R.Cell < 0) return {c, -1};
    TTextCells* cells = CellsOf(c);
    if (!cells || R.Cell >= cells->Count()) return {c, -1};
    return {c, R.Cell};
}

void TDesignDocument::EditCollection(TPersistent* Owner, const TPropInfo& Prop) {
    emit CollectionEditRequested(Owner, &Prop);
}

void TDesignDocument::EditEvent(TComponent* Component, const TPropInfo& Prop) {
    Select({Component, -1});
    emit EventEditRequested(QString::fromStdString(Prop.Name));
}

void TDesignDocument::Reload(const std::string& Text) {
    const std::vector<TObjectRef> sel = SelectionRefs();
    auto form = Read(Text);
    Adopt(std::move(form), Text);
    RestoreSelection(sel);
    emit SelectionChanged();
}

void TDesignDocument::Undo() {
    if (FChangeDepth == 0) FHistory.undo();
}

void TDesignDocument::Redo() {
    if (FChangeDepth == 0) FHistory.redo();
}

bool TDesignDocument::IsSelected(const TDesignSelection& S) const {
    if (S == FSelection) return true;
    return std::find(FSelected.begin(), FSelected.end(), S) != FSelected.end();
}

void TDesignDocument::Select(TDesignSelection S) {
    const bool alone = FSelected.empty() || (FSelected.size() == 1 && FSelected.front() == S);
    if (S == FSelection && alone) return;
    FSelection = S;
    FSelected.clear();
    if (S.Component && S.Component != FForm.get()) FSelected.push_back(S);
    FStepSelection = SelectionRefs();
    emit SelectionChanged();
}

void TDesignDocument::ToggleSelected(TDesignSelection S) {
    if (!S.Component) return;
    auto at = std::find(FSelected.begin(), FSelected.end(), S);
    if (at != FSelected.end()) {
        FSelected.erase(at);
        if (FSelection == S) FSelection = FSelected.empty() ? TDesignSelection{FForm.get(), -1} : FSelected.back();
    } else if (S.Component != FForm.get()) {
        if (FSelection.Component && FSelection.Component != FForm.get() &&
            std::find(FSelected.begin(), FSelected.end(), FSelection) == FSelected.end())
            FSelected.push_back(FSelection);
        FSelected.push_back(S);
        FSelection = S;
    }
    FStepSelection = SelectionRefs();
    emit SelectionChanged();
}

void TDesignDocument::SetSelected(const std::vector<TDesignSelection>& List) {
    FSelected.clear();
    for (const TDesignSelection& s : List)
        if (s.Component && s.Component != FForm.get() && std::find(FSelected.begin(), FSelected.end(), s) == FSelected.end())
            FSelected.push_back(s);
    FSelection = FSelected.empty() ? TDesignSelection{FForm.get(), -1} : FSelected.front();
    FStepSelection = SelectionRefs();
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
    SetOne({comp, -1});
    PushText(Tr("Add component"));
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
    SetOne({field, -1});
    PushText(Tr("Add field"));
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
    SetOne({line, cellIndex});
    PushText(Tr("Drop field"));
    emit SelectionChanged();
    return line;
}

namespace {

// Where a line comes on the sheet: its band's place in the report, then its own in the band.
std::pair<int, int> LineRank(TComponent* C) {
    auto* line = dynamic_cast<TLNCustomPrintable*>(C);
    if (!line || !line->Band()) return {INT32_MAX, INT32_MAX};
    const auto& lines = line->Band()->CompoList();
    const int at = static_cast<int>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    int band = INT32_MAX;
    if (TLinhagrafo* r = line->Band()->Report()) {
        const auto& bands = r->Bands();
        band = static_cast<int>(std::find(bands.begin(), bands.end(), line->Band()) - bands.begin());
    }
    return {band, at};
}

}  // namespace

std::vector<TDesignSelection> TDesignDocument::SelectedCells() const {
    std::vector<TDesignSelection> r;
    auto take = [&](const TDesignSelection& s) {
        TTextCells* cells = CellsOf(s.Component);
        if (s.Cell >= 0 && cells && s.Cell < cells->Count() && std::find(r.begin(), r.end(), s) == r.end()) r.push_back(s);
    };
    for (const TDesignSelection& s : FSelected) take(s);
    if (r.empty()) take(FSelection);
    std::sort(r.begin(), r.end(), [](const TDesignSelection& a, const TDesignSelection& b) {
        if (a.Component != b.Component) return LineRank(a.Component) < LineRank(b.Component);
        return a.Cell < b.Cell;
    });
    return r;
}

int TDesignDocument::CellColumn(TComponent* Line, int Cell) {
    TTextCells* cells = CellsOf(Line);
    int col = 0;
    for (int i = 0; cells && i < Cell && i < cells->Count(); ++i) col += static_cast<TTextCell*>(cells->Items(i))->Width();
    return col;
}

void TDesignDocument::SetOne(TDesignSelection S) {
    FSelection = S;
    FSelected.clear();
    if (S.Component && S.Component != FForm.get()) FSelected.push_back(S);
}

bool TDesignDocument::AddCell() {
    TTextCells* cells = CellsOf(FSelection.Component);
    if (!cells) return false;
    const int at = FSelection.Cell >= 0 ? FSelection.Cell + 1 : cells->Count();
    cells->Insert(at);
    SetOne({FSelection.Component, at});
    PushText(Tr("Add cell"));
    emit SelectionChanged();
    return true;
}

bool TDesignDocument::RemoveCell() {
    TTextCells* cells = CellsOf(FSelection.Component);
    if (!cells || FSelection.Cell < 0 || FSelection.Cell >= cells->Count()) return false;
    cells->Delete(FSelection.Cell);
    SetOne({FSelection.Component, cells->Count() == 0 ? -1 : std::min(FSelection.Cell, cells->Count() - 1)});
    PushText(Tr("Remove cell"));
    emit SelectionChanged();
    return true;
}

bool TDesignDocument::MoveCell(int Delta) {
    // Every selected cell of the shown cell's line moves by Delta places, as a block; cells of
    // other lines move in theirs. Nothing moves when one of them would leave its line.
    std::vector<TDesignSelection> cells = SelectedCells();
    if (cells.empty() || Delta == 0) return false;
    for (const TDesignSelection& c : cells) {
        const int to = c.Cell + Delta;
        if (to < 0 || to >= CellsOf(c.Component)->Count()) return false;
    }
    // Moved from the far end first, so that a block keeps its order.
    std::vector<TDesignSelection> order = cells;
    if (Delta > 0) std::reverse(order.begin(), order.end());
    TDesignSelection shown = FSelection;
    std::vector<TDesignSelection> moved;
    for (const TDesignSelection& c : order) {
        CellsOf(c.Component)->Items(c.Cell)->SetIndex(c.Cell + Delta);
        moved.push_back({c.Component, c.Cell + Delta});
        if (c == FSelection) shown = moved.back();
    }
    FSelection = shown;
    FSelected = moved;
    PushText(Tr("Move cell"));
    emit SelectionChanged();
    return true;
}

bool TDesignDocument::DeleteSelection() {
    std::vector<TDesignSelection> all = FSelected;
    if (all.empty() && FSelection.Component && FSelection.Component != FForm.get()) all.push_back(FSelection);
    if (all.empty()) return false;
    // Cells first, the last of a line first so that the others keep their places; then the
    // components, by name (deleting a band may take its lines with it).
    std::vector<TDesignSelection> cells;
    std::vector<std::string> components;
    for (const TDesignSelection& s : all) {
        if (s.Cell >= 0 && CellsOf(s.Component)) cells.push_back(s);
        else if (s.Component && s.Component != FForm.get()) components.push_back(s.Component->Name());
    }
    std::sort(cells.begin(), cells.end(), [](const TDesignSelection& a, const TDesignSelection& b) {
        return a.Component != b.Component ? a.Component < b.Component : a.Cell > b.Cell;
    });
    // What is shown afterwards: the cell beside the last one deleted, or the band of a deleted
    // line, when it is still there (by name: deleting a band may take its lines with it).
    TObjectRef after;
    for (const TDesignSelection& c : cells) {
        TTextCells* list = CellsOf(c.Component);
        if (c.Cell >= list->Count()) continue;
        list->Delete(c.Cell);
        after = {c.Component->Name(), list->Count() == 0 ? -1 : std::min(c.Cell, list->Count() - 1)};
    }
    for (const std::string& name : components) {
        TComponent* c = FindDeep(FForm.get(), name);
        if (!c || c == FForm.get()) continue;
        TComponent* next = FForm.get();
        if (auto* l = dynamic_cast<TLNCustomPrintable*>(c); l && l->Band()) next = l->Band();
        after = {next->Name(), -1};
        delete c;
    }
    TDesignSelection shown = Resolve(after);
    SetOne(shown.Component ? shown : TDesignSelection{FForm.get(), -1});
    PushText(Tr("Delete"));
    emit SelectionChanged();
    return true;
}

}  // namespace linhagrafo
