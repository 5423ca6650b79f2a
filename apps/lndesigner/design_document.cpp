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
#include <cstring>
#include <map>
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

// The form's text as the history keeps it: the writer's text without the layout the report
// computes again when it reads a form (places and widths of its sheets), which changes as the
// sheet is painted without being a change of the form.
std::string HistoryText(const TComponent& Root);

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
        FDoc.FText = HistoryText(*FDoc.Root());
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
                 const std::string& Before, const std::string& After, bool Done, int Merge = -1)
        : TDocCommand(Doc, Label, std::move(SelBefore), std::move(SelAfter)), FDelta(MakeDelta(Before, After)), FMerge(Merge) {
        FFirst = Done;
    }
    int id() const override { return FMerge; }
    // The next step of a burst on the same selection joins this one: the text before this step
    // and the text after that one (the form's text now) make the step.
    bool mergeWith(const QUndoCommand* Other) override {
        auto* o = dynamic_cast<const TTextCommand*>(Other);
        if (!o || o->FMerge != FMerge || o->FSelBefore != FSelAfter) return false;
        std::string between, before;
        if (!ApplyDelta(o->FDelta, FDoc.FText, o->FDelta.New, o->FDelta.Old, between) ||
            !ApplyDelta(FDelta, between, FDelta.New, FDelta.Old, before))
            return false;
        FDelta = MakeDelta(before, FDoc.FText);
        FSelAfter = o->FSelAfter;
        return true;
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
    int FMerge;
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
    // The form as the change finds it, which the step must give back when undone.
    FDoc.FChangeText = FDoc.FForm ? HistoryText(*FDoc.FForm) : std::string();
    FDoc.FChangeSelection = FDoc.FStepSelection;
}

TDesignChange::~TDesignChange() { Commit(); }

bool TDesignChange::Commit() {
    if (!FOpen) return false;
    FOpen = false;
    if (--FDoc.FChangeDepth > 0 || !FDoc.Root()) return false;
    TDesignDocument& d = FDoc;
    const std::string after = HistoryText(*d.Root());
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
        inPlace = HistoryText(*d.Root()) == d.FChangeText;
        for (size_t i = 0; i < d.FChangeObjects.size(); ++i) Restore(d.Resolve(d.FChangeObjects[i]).Object(), now[i], d.Root());
        d.FApplying = false;
        inPlace = inPlace && HistoryText(*d.Root()) == after;
    }
    const std::vector<TObjectRef> sel = d.SelectionRefs();
    if (inPlace) {
        d.FText = after;
        d.FHistory.push(new TStateCommand(d, d.FChangeLabel, d.FChangeSelection, sel, d.FChangeObjects, d.FChangeBefore, now, d.FChangeMerge));
    } else {
        const std::string before = d.FChangeText;
        d.FText = after;
        d.FHistory.push(new TTextCommand(d, d.FChangeLabel, d.FChangeSelection, sel, before, after, true, d.FChangeMerge));
        // The objects may not be as the change left them (their properties were put back and
        // set again): the form is read from the text it had.
        if (HistoryText(*d.Root()) != after) d.Reload(after);
    }
    d.FStepSelection = sel;
    emit d.Changed();
    return true;
}

// ---------------------------------------------------------------- TDesignDocument

TDesignDocument::TDesignDocument() = default;
TDesignDocument::~TDesignDocument() {
    // The commands go before the form they name; nobody is told any more.
    FHistory.blockSignals(true);
    FHistory.clear();
}

std::unique_ptr<TComponent> TDesignDocument::Read(const std::string& Text) const {
    RegisterGenericHandlers(Text);
    auto form = ReadForm(Text, FFileName.empty() ? std::string(Tr("(untitled)")) : FFileName);
    SetDesigningAll(form.get());
    // A form that stores no layout of its own (written by hand) is laid out as the designer shows
    // it: the bands as wide as the page.
    if (auto* r = dynamic_cast<TLinhagrafo*>(form.get())) {
        bool unlaid = r->Width() <= 0;
        for (TLNCustomBand* b : r->Bands()) unlaid = unlaid || b->Width() <= 0;
        if (unlaid) r->AlignBands();
        // Lines read before their band had its width (nothing in the file laid the report out:
        // no PageWidth, no PageLines) would be drawn 0 columns wide: their band places them.
        for (TLNCustomBand* b : r->Bands())
            for (const TLNCustomPrintable* l : b->CompoList())
                if (l->Width() <= 0 && b->Width() > 0) {
                    b->AlignPrintables();
                    break;
                }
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
    std::string written = HistoryText(*form);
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
    std::string text = HistoryText(*report);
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

void TDesignDocument::PushText(const std::string& Label, int Merge) {
    std::string text = HistoryText(*FForm);
    if (text == FText) {
        FStepSelection = SelectionRefs();
        emit Changed();  // a repaint, no step
        return;
    }
    std::string before = std::move(FText);
    FText = std::move(text);
    const std::vector<TObjectRef> sel = SelectionRefs();
    FHistory.push(new TTextCommand(*this, Label, FStepSelection, sel, before, FText, true, Merge));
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
    FText = HistoryText(*FForm);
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
        Why = TrFormat("%1 is not available in this program", {ClassName});
        return nullptr;
    }
    if (!FForm) New();
    TLinhagrafo* report = Report();
    const bool isBand = cls->InheritsFrom(TLNCustomBand::StaticClassInfo());
    const bool isLine = cls->InheritsFrom(TLNCustomPrintable::StaticClassInfo());
    TControl* parent = nullptr;
    if (isBand) {
        if (!report) {
            Why = Tr("Place a TLinhagrafo before the bands");
            return nullptr;
        }
        parent = report;
    } else if (isLine) {
        TComponent* c = FSelection.Component;
        if (auto* l = dynamic_cast<TLNCustomPrintable*>(c)) parent = l->Band();
        else parent = dynamic_cast<TLNCustomBand*>(c);
        if (!parent) {
            Why = Tr("Select the band that will take the line");
            return nullptr;
        }
    }
    TPersistent* made = cls->Create(FForm.get());
    auto* comp = dynamic_cast<TComponent*>(made);
    if (!comp) {
        delete made;
        Why = TrFormat("%1 is not a component", {ClassName});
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
        Why = Tr("Drop the field onto a band");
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
        Why = TrFormat("%1 is not available in this program", {"TLNDataLine"});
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
    PushText(Tr("Move cell"), dmKeyMove);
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

namespace {

TTextCell* CellAt(TComponent* Line, int I) { return static_cast<TTextCell*>(CellsOf(Line)->Items(I)); }

// A cell that prints only blanks where it stands: a label of spaces (or of nothing) without a
// handler, the filler that alignment puts in front of a cell and takes away again.
bool IsFiller(TTextCell* C) {
    if (C->DataType() != ctLabel || static_cast<bool>(C->OnPrint) || !C->OnPrint.HandlerName().empty()) return false;
    for (char ch : C->Text())
        if (ch != ' ') return false;
    return C->ReplicateChar() == '\0' || C->ReplicateChar() == ' ';
}

// Moves cell I of Line by Delta columns (right when positive) by the cell before it: wider or
// narrower (never under one column; a filler narrowed to nothing goes), or a filler put in
// front of a first cell (or between two cells when KeepBefore). Returns the cell's index afterwards (a filler put in front moves it
// up by one), and whether it moved at all.
int ShiftCell(TComponent* Line, int I, int Delta, bool& Moved, bool KeepBefore = false) {
    TTextCells* cells = CellsOf(Line);
    Moved = false;
    if (Delta == 0) return I;
    if (I > 0 && KeepBefore && !IsFiller(CellAt(Line, I - 1))) {
        // The cell before is one of those being spread: a filler goes between them.
        if (Delta < 0) return I;
        auto* filler = static_cast<TTextCell*>(cells->Insert(I));
        filler->SetDataType(ctLabel);
        filler->SetText("");
        filler->SetWidth(Delta);
        Moved = true;
        return I + 1;
    }
    if (I > 0) {
        TTextCell* before = CellAt(Line, I - 1);
        const int w = before->Width() + Delta;
        if (w >= 1) {
            before->SetWidth(w);
            Moved = true;
        } else if (w == 0 && IsFiller(before)) {
            cells->Delete(I - 1);
            Moved = true;
            return I - 1;
        }
        return I;
    }
    if (Delta < 0) return I;
    auto* filler = static_cast<TTextCell*>(cells->Insert(0));
    filler->SetDataType(ctLabel);
    filler->SetText("");
    filler->SetWidth(Delta);
    Moved = true;
    return I + 1;
}

}  // namespace

bool TDesignDocument::AlignCells(TAlign How) {
    std::vector<TDesignSelection> cells = SelectedCells();
    if (cells.size() < 2) return false;
    TDesignSelection ref = std::find(cells.begin(), cells.end(), FSelection) != cells.end() ? FSelection : cells.front();
    TDesignChange change(*this, How == alSameWidth ? Tr("Same width") : Tr("Align cells"), cells);
    const int refCol = CellColumn(ref.Component, ref.Cell), refWidth = CellAt(ref.Component, ref.Cell)->Width();
    bool changed = false;
    std::vector<TDesignSelection> now;  // the same cells, where they are afterwards
    if (How == alSameWidth) {
        for (const TDesignSelection& c : cells) {
            if (CellAt(c.Component, c.Cell)->Width() != refWidth) {
                CellAt(c.Component, c.Cell)->SetWidth(refWidth);
                changed = true;
            }
        }
        now = cells;
    } else if (How == alLeft || How == alRight) {
        // One cell per line moves, the first selected of it (the others of its line keep their
        // place after it); the shown cell's line stays as it is.
        for (size_t i = 0; i < cells.size(); ++i) {
            TDesignSelection c = cells[i];
            const bool first = i == 0 || cells[i - 1].Component != c.Component;
            if (c.Component == ref.Component || !first) {
                now.push_back(c);
                continue;
            }
            const int col = CellColumn(c.Component, c.Cell);
            const int delta = How == alLeft ? refCol - col : (refCol + refWidth) - (col + CellAt(c.Component, c.Cell)->Width());
            bool moved = false;
            const int at = ShiftCell(c.Component, c.Cell, delta, moved);
            changed = changed || moved;
            // Cells of the line after this one moved index with it.
            const int shift = at - c.Cell;
            for (size_t j = i; j < cells.size() && cells[j].Component == c.Component; ++j) cells[j].Cell += shift;
            now.push_back(cells[i]);
        }
    } else {
        // Top or bottom: the cells go to the line of the topmost (bottommost) selected cell, in
        // the same columns, where that line has room: past its end, or in a filler there.
        TComponent* target = How == alTop ? cells.front().Component : cells.back().Component;
        TTextCells* into = CellsOf(target);
        std::vector<std::pair<TComponent*, int>> taken;  // cells moved out, deleted at the end
        for (const TDesignSelection& c : cells) {
            if (c.Component == target) continue;
            TTextCell* cell = CellAt(c.Component, c.Cell);
            const int col = CellColumn(c.Component, c.Cell), w = cell->Width();
            int end = 0;
            for (int k = 0; k < into->Count(); ++k) end += CellAt(target, k)->Width();
            int put = -1;
            if (col >= end) {
                if (col > end) {
                    auto* filler = static_cast<TTextCell*>(into->Insert(into->Count()));
                    filler->SetDataType(ctLabel);
                    filler->SetText("");
                    filler->SetWidth(col - end);
                }
                put = into->Count();
            } else {
                int x = 0;
                for (int k = 0; k < into->Count(); ++k) {
                    TTextCell* f = CellAt(target, k);
                    if (IsFiller(f) && x <= col && col + w <= x + f->Width()) {
                        const int before = col - x, after = x + f->Width() - col - w;
                        if (before > 0) {
                            f->SetWidth(before);
                            ++k;
                        } else {
                            into->Delete(k);
                        }
                        if (after > 0) {
                            auto* rest = static_cast<TTextCell*>(into->Insert(k));
                            rest->SetDataType(ctLabel);
                            rest->SetText("");
                            rest->SetWidth(after);
                        }
                        put = k;
                        break;
                    }
                    x += f->Width();
                }
            }
            if (put < 0) continue;  // no room there: the cell stays
            auto* copy = static_cast<TTextCell*>(into->Insert(put));
            Restore(copy, Capture(cell), FForm.get());
            // Its place in the old line keeps the cells after it where they were.
            auto* hole = static_cast<TTextCell*>(CellsOf(c.Component)->Insert(c.Cell));
            hole->SetDataType(ctLabel);
            hole->SetText("");
            hole->SetWidth(w);
            taken.emplace_back(c.Component, c.Cell + 1);
            changed = true;
        }
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) CellsOf(it->first)->Delete(it->second);
        // The moved cells are found by what they hold: select the target line's cells that came in.
        now.clear();
        now.push_back(ref);
    }
    if (!changed) return false;
    if (How == alTop || How == alBottom) {
        SetOne(Resolve(RefOf(ref)).Component ? Resolve(RefOf(ref)) : TDesignSelection{FForm.get(), -1});
    } else {
        FSelected = now;
        for (const TDesignSelection& s : now)
            if (s.Component == ref.Component && CellAt(s.Component, s.Cell) == CellAt(ref.Component, ref.Cell)) FSelection = s;
    }
    change.Commit();
    emit SelectionChanged();
    return true;
}

bool TDesignDocument::DistributeCells() {
    std::vector<TDesignSelection> cells = SelectedCells();
    TDesignChange change(*this, Tr("Distribute cells"), cells);
    bool changed = false;
    std::vector<TDesignSelection> now;
    for (size_t a = 0; a < cells.size();) {
        size_t b = a;
        while (b < cells.size() && cells[b].Component == cells[a].Component) ++b;
        std::vector<int> idx;
        for (size_t i = a; i < b; ++i) idx.push_back(cells[i].Cell);
        TComponent* line = cells[a].Component;
        if (idx.size() >= 3) {
            // The room between the first and the last, less the cells between, in equal gaps
            // (the first gaps take what does not divide).
            const int from = CellColumn(line, idx.front()) + CellAt(line, idx.front())->Width();
            int room = CellColumn(line, idx.back()) - from;
            for (size_t k = 1; k + 1 < idx.size(); ++k) room -= CellAt(line, idx[k])->Width();
            const int gaps = static_cast<int>(idx.size()) - 1;
            const int lastCol = CellColumn(line, idx.back());
            if (room >= 0) {
                for (size_t k = 1; k < idx.size(); ++k) {
                    // The last one goes back to its column: the gaps before it took the room.
                    const int gap = room / gaps + (static_cast<int>(k) - 1 < room % gaps ? 1 : 0);
                    const int want = k + 1 == idx.size() ? lastCol : CellColumn(line, idx[k - 1]) + CellAt(line, idx[k - 1])->Width() + gap;
                    bool moved = false;
                    const int at = ShiftCell(line, idx[k], want - CellColumn(line, idx[k]), moved, idx[k] - 1 == idx[k - 1]);
                    const int shift = at - idx[k];
                    for (size_t j = k; j < idx.size(); ++j) idx[j] += shift;
                    changed = changed || moved;
                }
            }
        }
        for (int i : idx) now.push_back({line, i});
        a = b;
    }
    if (!changed) return false;
    FSelected = now;
    FSelection = now.front();
    change.Commit();
    emit SelectionChanged();
    return true;
}

// ---------------------------------------------------------------- clipboard

namespace {

// The form text a clipboard holds starts with this comment when it carries cells (of the line
// around them) rather than components.
constexpr const char* CellsMark = "// lndesigner: cells";

std::vector<std::string> SplitLines(const std::string& Text) {
    std::vector<std::string> r;
    size_t at = 0;
    while (at < Text.size()) {
        size_t nl = Text.find('\n', at);
        if (nl == std::string::npos) nl = Text.size();
        std::string l = Text.substr(at, nl - at);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        r.push_back(std::move(l));
        at = nl + 1;
    }
    return r;
}

int IndentOf(const std::string& L) {
    int n = 0;
    while (static_cast<size_t>(n) < L.size() && L[static_cast<size_t>(n)] == ' ') ++n;
    return n;
}

std::string Trimmed(const std::string& L) {
    const size_t a = L.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const size_t b = L.find_last_not_of(" \t");
    return L.substr(a, b - a + 1);
}

// "object Name: TClass" (or "inherited"/"inline"): the name and the class.
bool ObjectHeader(const std::string& L, std::string& Name, std::string& ClassName) {
    const std::string t = Trimmed(L);
    for (const char* kw : {"object ", "inherited ", "inline "}) {
        const size_t n = std::strlen(kw);
        if (t.size() > n && SameText(t.substr(0, n), kw)) {
            const size_t colon = t.find(':');
            if (colon == std::string::npos) return false;
            Name = Trimmed(t.substr(n, colon - n));
            ClassName = Trimmed(t.substr(colon + 1));
            return true;
        }
    }
    return false;
}

// The last line of the block that starts at First (an object's or an item's): the first line
// after it at the same indentation that ends it.
size_t BlockEnd(const std::vector<std::string>& L, size_t First) {
    const int indent = IndentOf(L[First]);
    for (size_t i = First + 1; i < L.size(); ++i) {
        const std::string t = Trimmed(L[i]);
        if (IndentOf(L[i]) == indent && (SameText(t, "end") || SameText(t, "end>"))) return i;
    }
    return std::string::npos;
}

bool FindObject(const std::vector<std::string>& L, const std::string& Name, size_t& First, size_t& Last) {
    std::string n, c;
    for (size_t i = 0; i < L.size(); ++i)
        if (ObjectHeader(L[i], n, c) && SameText(n, Name)) {
            First = i;
            Last = BlockEnd(L, i);
            return Last != std::string::npos;
        }
    return false;
}

// Lines From..To moved to indentation Indent (their own first line's indentation taken off).
std::vector<std::string> Reindent(const std::vector<std::string>& L, size_t From, size_t To, int Indent) {
    std::vector<std::string> r;
    const int base = IndentOf(L[From]);
    for (size_t i = From; i <= To; ++i) {
        const int own = IndentOf(L[i]);
        const int keep = std::max(0, own - base);
        r.push_back(std::string(static_cast<size_t>(Indent + keep), ' ') + L[i].substr(static_cast<size_t>(own)));
    }
    return r;
}

// The item blocks of the collection of the object block First..Last (its only collection: the
// cells of a line): each item's first and last line; and the line that opens it ("X = <").
std::vector<std::pair<size_t, size_t>> Items(const std::vector<std::string>& L, size_t First, size_t Last, size_t& Open) {
    std::vector<std::pair<size_t, size_t>> r;
    Open = std::string::npos;
    const int indent = IndentOf(L[First]) + 2;
    for (size_t i = First + 1; i < Last; ++i) {
        const std::string t = Trimmed(L[i]);
        if (IndentOf(L[i]) == indent && t.size() > 1 && t.substr(t.size() - 1) == "<") {
            Open = i;
            for (size_t j = i + 1; j < Last; ++j) {
                if (!SameText(Trimmed(L[j]), "item")) break;
                const size_t e = BlockEnd(L, j);
                if (e == std::string::npos || e >= Last) break;
                r.emplace_back(j, e);
                if (SameText(Trimmed(L[e]), "end>")) break;
                j = e;
            }
            break;
        }
    }
    return r;
}

std::string Join(const std::vector<std::string>& L) {
    std::string r;
    for (const std::string& l : L) r += l + "\n";
    return r;
}

}  // namespace

namespace {

std::string HistoryText(const TComponent& Root) {
    const std::vector<std::string> lines = SplitLines(WriteForm(Root));
    std::string r;
    // The class of each object the line is in; an item is in no sheet.
    std::vector<const TClassInfo*> classes;
    for (const std::string& l : lines) {
        const std::string t = Trimmed(l);
        std::string n, c;
        if (ObjectHeader(l, n, c)) {
            classes.push_back(TClassRegistry::Instance().Find(c));
        } else if (SameText(t, "item")) {
            classes.push_back(nullptr);
        } else if (SameText(t, "end") || SameText(t, "end>")) {
            if (!classes.empty()) classes.pop_back();
        } else if (const size_t eq = t.find(" = "); eq != std::string::npos && !classes.empty() && classes.back() &&
                                                    ComputedLayout(classes.back()->Name, UpperCase(t.substr(0, eq)))) {
            continue;
        }
        r += l;
        r += '\n';
    }
    return r;
}

}  // namespace

std::string TDesignDocument::CopyText() const {
    if (!FForm) return {};
    const std::vector<std::string> lines = SplitLines(FText);
    std::vector<std::string> out;
    const std::vector<TDesignSelection> cells = SelectedCells();
    if (!cells.empty()) {
        // The cells, each line's in a line of its own class and name.
        out.push_back(CellsMark);
        for (size_t a = 0; a < cells.size();) {
            size_t b = a;
            while (b < cells.size() && cells[b].Component == cells[a].Component) ++b;
            size_t first = 0, last = 0, open = 0;
            if (FindObject(lines, cells[a].Component->Name(), first, last)) {
                const auto items = Items(lines, first, last, open);
                out.push_back("object " + cells[a].Component->Name() + ": " + cells[a].Component->ClassName());
                std::vector<std::string> picked;
                for (size_t i = a; i < b; ++i)
                    if (static_cast<size_t>(cells[i].Cell) < items.size())
                        for (std::string& l : Reindent(lines, items[static_cast<size_t>(cells[i].Cell)].first,
                                                       items[static_cast<size_t>(cells[i].Cell)].second, 4))
                            picked.push_back(std::move(l));
                if (!picked.empty()) {
                    out.push_back("  " + Trimmed(lines[open]));
                    std::string& end = picked.back();
                    if (Trimmed(end) == "end") end += ">";
                    else if (Trimmed(end) != "end>") end = "    end>";
                    // Items in the middle end with "end" whatever they ended with in the line.
                    for (size_t k = 0; k + 1 < picked.size(); ++k)
                        if (Trimmed(picked[k]) == "end>" && IndentOf(picked[k]) == 4) picked[k] = "    end";
                    for (std::string& l : picked) out.push_back(std::move(l));
                }
                out.push_back("end");
            }
            a = b;
        }
        return Join(out);
    }
    // Components: each with what it holds (a band with its lines); one held by another selected
    // one goes with it.
    auto inSelected = [&](TComponent* C) {
        for (auto* ctl = dynamic_cast<TControl*>(C); ctl && ctl->Parent(); ctl = ctl->Parent())
            for (const TDesignSelection& s : FSelected)
                if (s.Cell < 0 && s.Component == ctl->Parent()) return true;
        return false;
    };
    std::vector<TDesignSelection> all = FSelected;
    if (all.empty() && FSelection.Component) all.push_back(FSelection);
    for (const TDesignSelection& s : all) {
        if (s.Cell >= 0 || !s.Component || s.Component == FForm.get() || inSelected(s.Component)) continue;
        size_t first = 0, last = 0;
        if (!FindObject(lines, s.Component->Name(), first, last)) continue;
        for (std::string& l : Reindent(lines, first, last, 0)) out.push_back(std::move(l));
    }
    return Join(out);
}

std::string TDesignDocument::Cut() {
    std::string text = CopyText();
    if (text.empty()) return text;
    BeginMacro(Tr("Cut"));
    DeleteSelection();
    EndMacro();
    return text;
}

void TDesignDocument::Paste(const std::string& Text) {
    if (!FForm) New();
    const std::vector<std::string> clip = SplitLines(Text);
    bool cellsMode = false;
    // The objects at the top of the text, each a block.
    std::vector<std::pair<size_t, size_t>> blocks;
    for (size_t i = 0; i < clip.size(); ++i) {
        const std::string t = Trimmed(clip[i]);
        if (t.empty()) continue;
        if (t.rfind("//", 0) == 0) {
            cellsMode = cellsMode || t == CellsMark;
            continue;
        }
        std::string n, c;
        const size_t e = ObjectHeader(clip[i], n, c) ? BlockEnd(clip, i) : std::string::npos;
        if (e == std::string::npos) throw EFormError(Tr("clipboard"), static_cast<int>(i + 1), Tr("no form text to paste here (object ... end)"));
        blocks.emplace_back(i, e);
        i = e;
    }
    if (blocks.empty()) throw EFormError(Tr("clipboard"), 0, Tr("no form text to paste here (object ... end)"));
    // New names for those taken, in the form or earlier in the paste.
    std::map<std::string, std::string> renamed;  // upper-cased old name -> new name
    std::vector<std::string> names;
    auto taken = [&](const std::string& N) {
        if (NameTaken(FForm.get(), N)) return true;
        for (const std::string& x : names)
            if (SameText(x, N)) return true;
        return false;
    };
    std::vector<std::string> lines = clip;
    for (const auto& [first, last] : blocks)
        for (size_t i = first; i <= last; ++i) {
            std::string n, c;
            if (!ObjectHeader(lines[i], n, c)) continue;
            if (!TClassRegistry::Instance().Find(c))
                throw EFormError(Tr("clipboard"), static_cast<int>(i + 1), TrFormat("unknown class %1", {c}));
            std::string name = n;
            if (cellsMode) {
                // A line that carries cells keeps its name: only its cells are pasted.
                continue;
            }
            if (taken(name)) {
                std::string base = n;
                while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
                if (base.empty()) base = c.size() > 1 && c[0] == 'T' ? c.substr(1) : c;
                for (int k = 1; taken(name); ++k) name = base + std::to_string(k);
                renamed[UpperCase(n)] = name;
                const size_t colon = lines[i].find(':');
                lines[i] = std::string(static_cast<size_t>(IndentOf(lines[i])), ' ') + "object " + name + lines[i].substr(colon);
            }
            names.push_back(name);
        }
    // References: to a renamed object, its new name; to an object neither in the form nor in the
    // paste, left out (a cell copied from another form whose dataset this one does not have).
    // Events whose handler is not known here are left out too.
    RegisterGenericHandlers(Text);
    {
        std::vector<const TClassInfo*> classes;  // of the objects and items the line is inside
        std::vector<std::string> kept;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string t = Trimmed(lines[i]);
            std::string n, c;
            if (ObjectHeader(lines[i], n, c)) {
                classes.push_back(TClassRegistry::Instance().Find(c));
                kept.push_back(lines[i]);
                continue;
            }
            if (SameText(t, "end") || SameText(t, "end>")) {
                if (!classes.empty()) classes.pop_back();
                kept.push_back(lines[i]);
                continue;
            }
            if (SameText(t, "item")) {
                classes.push_back(TTextCell::StaticClassInfo().Name.empty() ? nullptr : &TTextCell::StaticClassInfo());
                kept.push_back(lines[i]);
                continue;
            }
            const size_t eq = t.find(" = ");
            const TClassInfo* cls = classes.empty() ? nullptr : classes.back();
            if (eq == std::string::npos || !cls) {
                kept.push_back(lines[i]);
                continue;
            }
            const std::string prop = t.substr(0, eq), value = t.substr(eq + 3);
            const TPropInfo* p = nullptr;
            size_t start = 0;
            for (const TClassInfo* at = cls; at;) {
                const size_t dot = prop.find('.', start);
                p = at->FindProp(prop.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
                if (!p || dot == std::string::npos) break;
                at = p->RefClass;
                start = dot + 1;
            }
            if (p && p->Kind == TPropKind::Reference) {
                if (auto it = renamed.find(UpperCase(value)); it != renamed.end()) {
                    kept.push_back(lines[i].substr(0, lines[i].size() - value.size()) + it->second);
                    continue;
                }
                bool known = NameTaken(FForm.get(), value);
                for (const std::string& x : names) known = known || SameText(x, value);
                if (!known) continue;
            } else if (p && p->Kind == TPropKind::Event && !TEventRegistry::Instance().Find(value)) {
                continue;
            }
            kept.push_back(lines[i]);
        }
        lines = std::move(kept);
        // The blocks again, in the lines kept.
        blocks.clear();
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string n, c;
            if (!ObjectHeader(lines[i], n, c)) continue;
            const size_t e = BlockEnd(lines, i);
            blocks.emplace_back(i, e);
            i = e;
        }
    }
    std::vector<std::string> form = SplitLines(FText);
    TLinhagrafo* report = Report();
    // The band that takes lines: the selected one, or the band of the selected line or cell.
    TLNCustomBand* band = dynamic_cast<TLNCustomBand*>(FSelection.Component);
    if (auto* l = dynamic_cast<TLNCustomPrintable*>(FSelection.Component); l && !band) band = l->Band();
    std::vector<TObjectRef> select;
    // Lines inserted at Before (their indentation Indent), keeping the form's line list.
    auto insertAt = [&](size_t Before, const std::vector<std::string>& What) { form.insert(form.begin() + static_cast<long>(Before), What.begin(), What.end()); };
    auto endOf = [&](TComponent* C, size_t& First) -> size_t {
        size_t last = 0;
        if (!FindObject(form, C->Name(), First, last)) throw EFormError(Tr("clipboard"), 0, TrFormat("%1 is not in the form's text", {C->Name()}));
        return last;
    };
    if (cellsMode) {
        for (const auto& [first, last] : blocks) {
            std::string n, c;
            ObjectHeader(lines[first], n, c);
            const TClassInfo* lineClass = TClassRegistry::Instance().Find(c);
            // The line that takes them: the selected one, else the band's first line of the copied
            // line's class, else a new line of that class at the end of the band.
            TComponent* target = CellsOf(FSelection.Component) ? FSelection.Component : nullptr;
            int at = target && FSelection.Cell >= 0 ? FSelection.Cell + 1 : (target ? CellsOf(target)->Count() : 0);
            if (!target && band)
                for (TLNCustomPrintable* p : band->CompoList())
                    if (&p->ClassInfo() == lineClass) {
                        target = p;
                        at = CellsOf(p)->Count();
                        break;
                    }
            size_t open = 0;
            const auto items = Items(lines, first, last, open);
            if (items.empty()) continue;
            if (!target) {
                if (!band) throw EFormError(Tr("clipboard"), 0, Tr("select the band or the line that receives the cells"));
                size_t bf = 0;
                const size_t be = endOf(band, bf);
                std::vector<std::string> block = Reindent(lines, first, last, IndentOf(form[bf]) + 2);
                std::string newName = NewName(c);
                block[0] = std::string(static_cast<size_t>(IndentOf(form[bf]) + 2), ' ') + "object " + newName + ": " + c;
                insertAt(be, block);
                for (size_t k = 0; k < items.size(); ++k) select.push_back({newName, static_cast<int>(k)});
                continue;
            }
            size_t lf = 0;
            const size_t le = endOf(target, lf);
            size_t topen = 0;
            const auto titems = Items(form, lf, le, topen);
            const int indent = IndentOf(form[lf]) + 4;
            std::vector<std::string> put;
            for (const auto& [a, b] : items)
                for (std::string& l : Reindent(lines, a, b, indent)) put.push_back(std::move(l));
            for (std::string& l : put)
                if (IndentOf(l) == indent && Trimmed(l) == "end>") l = std::string(static_cast<size_t>(indent), ' ') + "end";
            if (titems.empty()) {
                // The line has no cells yet: its collection, named as its class names it.
                std::string prop = "Cells";
                for (const TPropInfo* p : CellsOf(target)->OwnerLine()->ClassInfo().AllProps())
                    if (p->Kind == TPropKind::Collection) prop = p->Name;
                put.back() += ">";
                put.insert(put.begin(), std::string(static_cast<size_t>(indent - 2), ' ') + prop + " = <");
                insertAt(le, put);
                at = 0;
            } else if (static_cast<size_t>(at) >= titems.size()) {
                const size_t lastEnd = titems.back().second;
                form[lastEnd] = std::string(static_cast<size_t>(indent), ' ') + "end";
                put.back() += ">";
                insertAt(lastEnd + 1, put);
                at = static_cast<int>(titems.size());
            } else {
                insertAt(titems[static_cast<size_t>(at)].first, put);
            }
            for (size_t k = 0; k < items.size(); ++k) select.push_back({target->Name(), at + static_cast<int>(k)});
        }
    } else {
        for (const auto& [first, last] : blocks) {
            std::string n, c;
            ObjectHeader(lines[first], n, c);
            const TClassInfo* cls = TClassRegistry::Instance().Find(c);
            TComponent* into = FForm.get();
            if (cls->InheritsFrom(TLNCustomBand::StaticClassInfo())) {
                if (!report) throw EFormError(Tr("clipboard"), 0, Tr("put a TLinhagrafo in the form before its bands"));
                into = report;
            } else if (cls->InheritsFrom(TLNCustomPrintable::StaticClassInfo())) {
                if (!band) throw EFormError(Tr("clipboard"), 0, Tr("select the band that receives the lines"));
                into = band;
            }
            size_t f = 0;
            const size_t e = endOf(into, f);
            insertAt(e, Reindent(lines, first, last, IndentOf(form[f]) + 2));
            select.push_back({n, -1});
            if (auto it = renamed.find(UpperCase(n)); it != renamed.end()) select.back().Component = it->second;
        }
    }
    const std::string text = Join(form);
    auto check = Read(text);  // raises before anything changes
    (void)check;
    const std::string before = FText;
    const std::vector<TObjectRef> was = FStepSelection;
    Reload(text);
    FText = HistoryText(*FForm);
    RestoreSelection(select);
    FHistory.push(new TTextCommand(*this, Tr("Paste"), was, SelectionRefs(), before, FText, true));
    FStepSelection = SelectionRefs();
    emit Changed();
    emit SelectionChanged();
}

}  // namespace linhagrafo
