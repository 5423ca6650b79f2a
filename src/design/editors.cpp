/*
 * Turns the properties of selected form objects into text and back for an inspector, and decides
 * what editing a component does in the designer. GetPropertyEditor picks a registered factory, or
 * a basic one by property kind, then builds and initializes the editor; that editor reads its text
 * from the first selected object and writes a new text to the whole selection before calling
 * Changed. Component editors are picked by class in a similar way. The two registries share one
 * mutex and the two font hooks another, and both are released before a chosen factory or hook
 * runs, so that code may call back in here. A registration counts only for look-ups made after it.
 */
#include "linhagrafo/design/editors.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "linhagrafo/config.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/sql_dataset.h"
#include "linhagrafo/design/design_data.h"
#include "linhagrafo/platform/graphics.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/font_dialog_data.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/generic_handlers.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"
#include "linhagrafo/report/totals.h"

namespace linhagrafo {

namespace {

// Editors are made and registered on the designer's thread; the lock only keeps a stray second
// thread from tearing the tables.
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}

// Printable ASCII shows as itself and the rest as # and its number, so a blank or control
// character stays visible: 65 gives "A", 32 gives "#32". ParseChar reads both forms back.
std::string CharText(int64_t Ord) {
    if (Ord > 32 && Ord < 127) return std::string(1, static_cast<char>(Ord));
    return "#" + IntToStr(Ord);
}

// Empty text means character 0. The one-byte case comes before the # case, so a lone "#" is the
// character itself while "#65" is 65. Numbers past 255 and longer texts are refused, which
// includes a character that takes several bytes in UTF-8. Ord is written only on success.
bool ParseChar(const std::string& Text, int64_t& Ord) {
    if (Text.empty()) { Ord = 0; return true; }
    if (Text.size() == 1) { Ord = static_cast<unsigned char>(Text[0]); return true; }
    if (Text[0] == '#') {
        const auto v = TryStrToInt(Text.substr(1));
        if (v && *v >= 0 && *v <= 255) { Ord = *v; return true; }
    }
    return false;
}

std::string ColorText(int64_t Ord) {
    std::string name;
    // A colour without a name falls back to its decimal number, which SetValue also accepts, so
    // the text shown can be entered again.
    if (ColorToIdent(static_cast<TColor>(Ord), name)) return name;
    return IntToStr(Ord);
}

// The decimal point is fixed whatever the user's regional settings are, because SetValue parses
// with a point after turning commas into points.
std::string FloatText(double V) {
    TFormatSettings s = FormatSettings();
    s.DecimalSeparator = '.';
    return FloatToStr(V, s);
}

// Finds Name among the components of Root (Root itself included), letter case ignored.
TComponent* FindByName(TComponent* Root, const std::string& Name) {
    if (!Root) return nullptr;
    if (SameText(Root->Name(), Name)) return Root;
    // Depth first: a component's own subtree is searched before its next sibling, so with
    // duplicate names the first one met in that order wins.
    for (TComponent* c : Root->ComponentList()) {
        if (SameText(c->Name(), Name)) return c;
        if (TComponent* f = FindByName(c, Name)) return f;
    }
    return nullptr;
}

// Appends the names of the components below Root, each parent before its children; Root itself is
// not added. A null Class takes every class. A component that is unnamed or of another class is
// left out, but its children are still visited.
void CollectComponents(TComponent* Root, const TClassInfo* Class, std::vector<std::string>& Out) {
    if (!Root) return;
    for (TComponent* c : Root->ComponentList()) {
        if (!c->Name().empty() && (!Class || c->ClassInfo().InheritsFrom(*Class))) Out.push_back(c->Name());
        CollectComponents(c, Class, Out);
    }
}

// Never returns, so SetValue can use its parsed variables after a failed check without a further
// branch.
[[noreturn]] void BadValue(const TPropInfo& Prop, const std::string& Text) {
    throw EPropertyError(TrFormat("'%1' is not a valid value of %2", {Text, Prop.Name}));
}

}  // namespace

// ---------------------------------------------------------------- TPropertyEditor

TPropertyEditor::TPropertyEditor(IFormDesigner& Designer, std::vector<TPersistent*> Selection, const TPropInfo& Prop)
    : FDesigner(Designer), FSelection(std::move(Selection)), FProp(Prop) {
    // Tested on the member because the parameter has already been moved from. The other methods
    // rely on a non-empty selection: GetValue takes front() without asking.
    if (FSelection.empty()) throw EPropertyError(TrFormat("no object selected for %1", {Prop.Name}));
}

TPropertyEditor::~TPropertyEditor() = default;

TPropertyAttributes TPropertyEditor::GetAttributes() const {
    switch (FProp.Kind) {
        case TPropKind::Boolean:
        // Read-only here is about typing: the value is picked from the list GetValues gives. A
        // colour lacks the flag because it can also be typed as a number.
        case TPropKind::Enumeration: return paValueList | paMultiSelect | paReadOnly;
        case TPropKind::Color: return paValueList | paMultiSelect;
        case TPropKind::Reference: return paValueList | paSortList | paMultiSelect;
        // Events, collections and string lists carry no paMultiSelect, unlike the other kinds.
        case TPropKind::Event: return paValueList | paSortList;
        case TPropKind::Object: return paSubProperties | paReadOnly | paMultiSelect;
        case TPropKind::Collection:
        case TPropKind::Strings: return paDialog | paReadOnly;
        default: return paMultiSelect;
    }
}

// Speaks for the first selected object only; AllEqual tells whether the others show the same text.
std::string TPropertyEditor::GetValue() const {
    const TPersistent* o = FSelection.front();
    switch (FProp.Kind) {
        case TPropKind::Integer: return IntToStr(FProp.GetOrd(o));
        case TPropKind::Boolean: return FProp.GetOrd(o) ? "True" : "False";
        case TPropKind::Enumeration: return FProp.Enum->NameOf(FProp.GetOrd(o));
        case TPropKind::Char: return CharText(FProp.GetOrd(o));
        case TPropKind::Color: return ColorText(FProp.GetOrd(o));
        case TPropKind::String: return FProp.GetStr(o);
        case TPropKind::Float: return FloatText(FProp.GetFloat(o));
        case TPropKind::Reference: {
            const auto* c = dynamic_cast<const TComponent*>(FProp.GetObj(o));
            // A reference shows the component's name. Null and an object that is not a component
            // both give an empty text, and SetValue reads an empty text as null.
            return c ? c->Name() : std::string();
        }
        case TPropKind::Event: return FProp.GetEventName(o);
        case TPropKind::Object:
        case TPropKind::Collection:
        case TPropKind::Strings: {
            const TPersistent* sub = FProp.GetObj(o);
            // Sub-objects have no text of their own, so the class name in brackets stands in, as
            // in "(TSub)"; a null one shows empty. SetValue refuses these three kinds.
            return sub ? "(" + sub->ClassName() + ")" : std::string();
        }
    }
    return {};
}

void TPropertyEditor::SetValue(const std::string& Text) {
    // The text is checked whole before any object changes, so a bad text changes nothing.
    int64_t ord = 0;
    double number = 0;
    TPersistent* ref = nullptr;
    const std::any* handler = nullptr;
    switch (FProp.Kind) {
        case TPropKind::Integer: {
            const auto v = TryStrToInt(Trim(Text));
            if (!v) BadValue(FProp, Text);
            ord = *v;
            break;
        }
        case TPropKind::Boolean:
            if (SameText(Text, "True")) ord = 1;
            else if (SameText(Text, "False")) ord = 0;
            else BadValue(FProp, Text);
            break;
        case TPropKind::Enumeration:
            ord = FProp.Enum->ValueOf(Trim(Text));
            // A negative result means the name is not one of the enumeration's, so ordinals below
            // zero cannot be set by this path.
            if (ord < 0) BadValue(FProp, Text);
            break;
        case TPropKind::Char:
            if (!ParseChar(Text, ord)) BadValue(FProp, Text);
            break;
        case TPropKind::Color: {
            TColor c = 0;
            // Names are tried before numbers, matching the two forms ColorText produces.
            if (IdentToColor(Trim(Text), c)) ord = c;
            else if (const auto v = TryStrToInt(Trim(Text))) ord = *v;
            else BadValue(FProp, Text);
            break;
        }
        case TPropKind::Float: {
            std::string t = Trim(Text);
            // Lets "1,5" be typed as 1.5. A thousands separator does not survive this: "1.234,5"
            // becomes "1.234.5", strtod stops at the second point and the text is refused.
            std::replace(t.begin(), t.end(), ',', '.');
            char* end = nullptr;
            number = std::strtod(t.c_str(), &end);
            // The empty test is needed because strtod leaves end on the terminator for an empty
            // text, which would pass as 0. The finite test refuses "inf", "nan" and numbers too
            // large for a double, such as "1e999".
            if (t.empty() || *end != '\0' || !std::isfinite(number)) BadValue(FProp, Text);
            break;
        }
        case TPropKind::Reference:
            // An empty text skips the search and leaves ref null, which clears the reference. A
            // name that exists but belongs to the wrong class is refused just like an unknown one.
            if (!Trim(Text).empty()) {
                auto* c = FindByName(FDesigner.Root(), Trim(Text));
                if (!c || (FProp.RefClass && !c->ClassInfo().InheritsFrom(*FProp.RefClass))) BadValue(FProp, Text);
                ref = c;
            }
            break;
        case TPropKind::Event:
            if (!Trim(Text).empty()) {
                handler = TEventRegistry::Instance().Find(Trim(Text));
                if (!handler)
                    throw EPropertyError(TrFormat("no handler called '%1' is registered for %2", {Text, FProp.Name}));
            }
            break;
        case TPropKind::String: break;
        case TPropKind::Object:
        case TPropKind::Collection:
        case TPropKind::Strings:
            throw EPropertyError(TrFormat("%1 is edited through its own editor", {FProp.Name}));
    }
    // Second stage: the value is already parsed, so each selected object receives the same one,
    // and Changed is called once after the loop rather than for each object.
    for (TPersistent* o : FSelection) {
        switch (FProp.Kind) {
            case TPropKind::String: FProp.SetStr(o, Text); break;
            case TPropKind::Float: FProp.SetFloat(o, number); break;
            case TPropKind::Reference: FProp.SetObj(o, ref); break;
            case TPropKind::Event:
                // A null handler can only mean an empty text here, since an unknown name has
                // thrown above; the event is then unbound.
                if (handler) FProp.BindEvent(o, Trim(Text), *handler);
                else FProp.ClearEvent(o);
                break;
            // Integer, Boolean, Enumeration, Char and Color have all been reduced to ord by now. A
            // new kind that is not ordinal needs its own case here, or it would be written as 0.
            default: FProp.SetOrd(o, ord); break;
        }
    }
    Changed();
}

bool TPropertyEditor::AllEqual() const {
    if (FSelection.size() < 2) return true;
    // Compared through the first object's text, which every kind has.
    const std::string first = GetValue();
    for (size_t i = 1; i < FSelection.size(); ++i) {
        // A temporary plain editor over a single object gives that object's text by the same rules
        // as GetValue. The loop stops at the first difference.
        TPropertyEditor other(FDesigner, {FSelection[i]}, FProp);
        if (other.GetValue() != first) return false;
    }
    return true;
}

void TPropertyEditor::GetValues(const std::function<void(const std::string&)>& Proc) const {
    switch (FProp.Kind) {
        case TPropKind::Boolean:
            Proc("False");
            Proc("True");
            break;
        case TPropKind::Enumeration:
            for (const auto& n : FProp.Enum->Names) Proc(n);
            break;
        case TPropKind::Color:
            // These names are suggestions only: SetValue also takes any other name IdentToColor
            // knows, and plain numbers.
            for (const char* n : {"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal",
                                  "clGray", "clSilver", "clRed", "clLime", "clYellow", "clBlue", "clFuchsia",
                                  "clAqua", "clWhite"})
                Proc(n);
            break;
        case TPropKind::Reference: {
            std::vector<std::string> names;
            // RefClass narrows the list to components that SetValue would accept; without one,
            // every named component below the root is offered.
            CollectComponents(FDesigner.Root(), FProp.RefClass, names);
            for (const auto& n : names) Proc(n);
            break;
        }
        default: break;
    }
}

// The sub-property editors work on the sub-objects of the whole selection at once, so an edit
// there reaches each selected object.
std::vector<std::unique_ptr<TPropertyEditor>> TPropertyEditor::GetProperties() const {
    if (FProp.Kind != TPropKind::Object) return {};
    std::vector<TPersistent*> subs;
    for (TPersistent* o : FSelection)
        if (TPersistent* s = FProp.GetObj(o)) subs.push_back(s);
    // If one object has no sub-object, nothing is expanded: with three selected and one null, subs
    // holds two, and an edit would silently miss the third.
    if (subs.size() != FSelection.size()) return {};
    return GetPropertyEditors(FDesigner, std::move(subs));
}

std::vector<std::string> TPropertyEditor::Values() const {
    std::vector<std::string> r;
    GetValues([&r](const std::string& v) { r.push_back(v); });
    if (GetAttributes() & paSortList)
        std::sort(r.begin(), r.end(), [](const std::string& a, const std::string& b) {
            // Ignores letter case. Names that differ only by case compare equal, and std::sort
            // leaves their relative order unspecified.
            return UpperCase(a) < UpperCase(b);
        });
    return r;
}

void TCollectionProperty::Edit() {
    // Opens the collection of the first selected object only, in line with the missing
    // paMultiSelect for this kind in TPropertyEditor::GetAttributes.
    Designer().EditCollection(GetComponent(0), Prop());
}

// ---------------------------------------------------------------- TPrnNameProperty

void TPrnNameProperty::Initialize() {
    // Keeps the first object's text in FValue. GetPropertyEditor calls this right after
    // construction; an editor built directly must have it called before FValue is used.
    FValue = Prop().GetStr(GetComponent(0));
}

// Stores the text as typed, without checking it against the driver names, so a printer that
// GetValues does not list can still be entered. FValue is updated too, to stay in step with the
// objects.
void TPrnNameProperty::SetValue(const std::string& Text) {
    FValue = Text;
    for (int i = 0; i < PropCount(); ++i) Prop().SetStr(GetComponent(i), Text);
    Changed();
}

void TPrnNameProperty::GetValues(const std::function<void(const std::string&)>& Proc) const {
    TStringList names;
    PrnManager().GetModelosNames(&names);
    for (const auto& n : names.Lines()) Proc(n);
}

// ---------------------------------------------------------------- PRinterFontProperty

namespace {

// Guards the two hooks below and is separate from RegistryMutex, so replacing a dialog or font
// source does not contend with editor look-ups.
std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}

TPrinterFontDialogRunner& FontRunner() {
    static TPrinterFontDialogRunner r;
    return r;
}

TScreenFontSource& FontSource() {
    static TScreenFontSource s;
    return s;
}

}  // namespace

TPrinterFontDialogRunner SetPrinterFontDialogRunner(TPrinterFontDialogRunner Runner) {
    std::lock_guard lock(HookMutex());
    // After the swap the parameter holds the previous runner, which is returned so that a caller
    // can put it back later. An empty Runner restores the default dialog. SetScreenFontSource
    // works the same way.
    std::swap(FontRunner(), Runner);
    return Runner;
}

bool RunPrinterFontDialog(TPrinterFont& Font) {
    TPrinterFontDialogRunner r;
    {
        std::lock_guard lock(HookMutex());
        // The runner is copied under the lock and called outside it: a dialog may stay open for
        // long, and one that sets a runner itself would deadlock on this non-recursive mutex.
        r = FontRunner();
    }
    // Without a runner of its own the designer asks the interaction provider for the dialog.
    return r ? r(Font) : ExecutePrinterFontDialog(Font);
}

void PRinterFontProperty::Edit() {
    auto* current = dynamic_cast<TPrinterFont*>(Prop().GetObj(GetComponent(0)));
    if (!current) return;
    // The dialog works on a copy, so a cancelled dialog leaves the property untouched.
    TPrinterFont chosen;
    chosen.Assign(current);
    if (!RunPrinterFontDialog(chosen)) return;
    // Every selected object gets the full chosen font, including settings the user left alone in
    // the dialog, since those came from the first object. Objects without a printer font are
    // passed over.
    for (int i = 0; i < PropCount(); ++i)
        if (auto* f = dynamic_cast<TPrinterFont*>(Prop().GetObj(GetComponent(i)))) f->Assign(&chosen);
    Changed();
}

// ---------------------------------------------------------------- TLNHTMFontNameProperty

TScreenFontSource SetScreenFontSource(TScreenFontSource Source) {
    std::lock_guard lock(HookMutex());
    std::swap(FontSource(), Source);
    return Source;
}

std::vector<std::string> ScreenFontFamilies() {
    TScreenFontSource s;
    {
        std::lock_guard lock(HookMutex());
        s = FontSource();
    }
    // No source means an empty list rather than an error; the copy is called outside the lock for
    // the same reason as the font dialog's runner.
    return s ? s() : std::vector<std::string>{};
}

void TLNHTMFontNameProperty::GetValueList(TStringList& List) const {
    List.Clear();
    for (const auto& f : ScreenFontFamilies()) List.Add(f);
}

void TLNHTMFontNameProperty::GetValues(const std::function<void(const std::string&)>& Proc) const {
    TStringList list;
    GetValueList(list);
    for (const auto& n : list.Lines()) Proc(n);
}

// ---------------------------------------------------------------- TLNDataFieldNameProperty

bool TLNDataFieldNameProperty::HoldsFieldNames() const {
    const std::string name = UpperCase(GetName());
    // Only the ending counts, in any letter case: "KeyField" matches by FIELD. FIELDNAME and
    // FIELDS need their own entries because neither ends in FIELD.
    for (const char* end : {"FIELDNAME", "FIELD", "FIELDS"}) {
        const std::string e = end;
        // The length test must come first: for a shorter name the unsigned subtraction would wrap
        // to a huge position and compare would throw.
        if (name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

// Adds to List without clearing it, so entries already there stay, and each early return leaves
// the list as it was. The names come from the dataset in the first object's "DataSet" property,
// found by name at run time.
void TLNDataFieldNameProperty::GetValueList(TStringList& List) const {
    if (!HoldsFieldNames()) return;
    const TPersistent* first = GetComponent(0);
    const TPropInfo* p = first->ClassInfo().FindProp("DataSet");
    if (!p || p->Kind != TPropKind::Reference || !p->GetObj) return;
    auto* data = dynamic_cast<TDataSet*>(p->GetObj(first));
    if (!data) return;
    TStringList names;
    // The columns of a query are known once it is open: open it (after its master) for the look-up
    // and leave it as the form has it. An editor reports nothing of its own.
    {
        TDesignTimeData open;
        try {
            open.Open(data);
        } catch (const std::exception&) {
        }
        // Must run while open is still in scope, since the dataset is put back when it ends. It
        // runs after a failed open as well, so whatever names the dataset can give are still
        // offered.
        data->GetFieldNames(names);
    }
    for (const auto& n : names.Lines()) List.Add(n);
}

void TLNDataFieldNameProperty::GetValues(const std::function<void(const std::string&)>& Proc) const {
    TStringList list;
    GetValueList(list);
    for (const auto& n : list.Lines()) Proc(n);
}

// ---------------------------------------------------------------- TLNEventProperty

namespace {

// The generic handler prefixes that fit an event, by the object that has it.
std::vector<std::string> GenericPrefixesFor(const TPersistent* Object, const std::string& Event) {
    std::vector<std::string> r;
    // A text cell gets the prefixes for totals on OnPrint only. A band has one prefix on each of
    // two events. Other combinations return an empty list, which makes GetValues skip the generic
    // names altogether.
    if (dynamic_cast<const TTextCell*>(Object) && SameText(Event, "OnPrint")) {
        for (std::string_view p : TotalHandlerPrefixes()) r.emplace_back(p);
    } else if (dynamic_cast<const TLNCustomBand*>(Object)) {
        if (SameText(Event, "OnEvaluateExpression")) r.emplace_back(NewGroupOnPrefix);
        if (SameText(Event, "BeforePrint")) r.emplace_back(PrintWhenFilledPrefix);
    }
    return r;
}

// The dataset whose fields the generic handlers of Object name.
TDataSet* DataSetFor(const TPersistent* Object) {
    // A band's answer is final even when it is null; the "DataSet" property is looked up only for
    // objects that are not bands.
    if (const auto* band = dynamic_cast<const TLNCustomBand*>(Object)) return band->GetDataSet();
    const TPropInfo* p = Object->ClassInfo().FindProp("DataSet");
    if (p && p->Kind == TPropKind::Reference && p->GetObj)
        if (auto* d = dynamic_cast<TDataSet*>(p->GetObj(Object))) return d;
    return nullptr;
}

}  // namespace

void TLNEventProperty::SetValue(const std::string& Text) {
    const std::string name = Trim(Text);
    // A generic name is made the first time it is bound; the programs that read the form make it
    // from the form's text the same way.
    if (!name.empty() && !TEventRegistry::Instance().Find(name)) RegisterGenericHandlers(name);
    TPropertyEditor::SetValue(Text);
}

// Offers the registered handlers that fit, then generic names that may not be registered yet;
// SetValue registers one of those when it is chosen.
void TLNEventProperty::GetValues(const std::function<void(const std::string&)>& Proc) const {
    const TPersistent* first = GetComponent(0);
    std::vector<std::string> names;
    for (const auto& n : TEventRegistry::Instance().Names()) {
        const std::any* h = TEventRegistry::Instance().Find(n);
        // A property without a FitsHandler test accepts every registered handler.
        if (h && (!Prop().FitsHandler || Prop().FitsHandler(*h))) names.push_back(n);
    }
    const std::vector<std::string> prefixes = GenericPrefixesFor(first, Prop().Name);
    if (!prefixes.empty()) {
        // Page count and form parameters need no dataset, so a text cell is offered them even when
        // no fields are found. For this type they appear only on an event with prefixes, which is
        // OnPrint.
        if (dynamic_cast<const TTextCell*>(first)) {
            names.emplace_back(PageCountHandlerName);
            if (const TComponent* root = Designer().Root())
                for (const TFormParam& p : FormParams(*root)) names.push_back(std::string(ParamPrefix) + p.Name);
        }
        TStringList fields;
        if (TDataSet* data = DataSetFor(first)) {
            TDesignTimeData open;
            try {
                open.Open(data);
            } catch (const std::exception&) {
            }
            data->GetFieldNames(fields);
        }
        // Every prefix is joined to every field: two prefixes and three fields give six names.
        // Without a dataset fields is empty and this adds nothing.
        for (const auto& prefix : prefixes)
            for (const auto& f : fields.Lines()) names.push_back(prefix + f);
    }
    // A generic name that has been bound before is also in the registry, so it would come up
    // twice. Names are compared without letter case and the first spelling is kept, which is the
    // registry's.
    std::vector<std::string> seen;
    for (const auto& n : names) {
        if (std::find_if(seen.begin(), seen.end(), [&](const std::string& x) { return SameText(x, n); }) != seen.end())
            continue;
        seen.push_back(n);
        Proc(n);
    }
}

// ---------------------------------------------------------------- registry of property editors

namespace {

// A null Class stands for any class and an empty Name for any property. Class is a bare pointer,
// so the class info must outlive the registration.
struct TPropertyRegistration {
    std::string Type;
    const TClassInfo* Class;
    std::string Name;
    TPropertyEditorFactory Factory;
};

// Built on first use, so a registration made during another source file's static initialization
// still finds a constructed list. Callers hold RegistryMutex while they use it.
std::vector<TPropertyRegistration>& PropertyRegistrations() {
    static std::vector<TPropertyRegistration> r;
    return r;
}

// Counts the class and its ancestors: a root class gives 1, its child 2, and null gives 0, so a
// registration without a class ranks as the farthest.
int ClassDepth(const TClassInfo* C) {
    int d = 0;
    for (; C; C = C->Parent) ++d;
    return d;
}

bool TypeMatches(const std::string& Type, const TPropInfo& Prop) {
    if (SameText(Type, PropertyTypeName(Prop))) return true;
    // A class type takes its descendants.
    if ((Prop.Kind == TPropKind::Object || Prop.Kind == TPropKind::Collection || Prop.Kind == TPropKind::Reference) &&
        Prop.RefClass)
        return Prop.RefClass->InheritsFrom(Type);
    return false;
}

// Used when no registration fits. Kinds without an entry get the plain TPropertyEditor, whose
// methods branch on the kind themselves.
TPropertyEditorFactory BasicFactory(const TPropInfo& Prop) {
    switch (Prop.Kind) {
        case TPropKind::String: return PropertyEditorFactory<TStringProperty>();
        case TPropKind::Object: return PropertyEditorFactory<TClassProperty>();
        case TPropKind::Collection: return PropertyEditorFactory<TCollectionProperty>();
        default: return PropertyEditorFactory<TPropertyEditor>();
    }
}

}  // namespace

std::string PropertyTypeName(const TPropInfo& Prop) {
    switch (Prop.Kind) {
        case TPropKind::Integer: return "integer";
        case TPropKind::Boolean: return "boolean";
        case TPropKind::Enumeration: return Prop.Enum ? Prop.Enum->TypeName : "enumeration";
        case TPropKind::Char: return "char";
        case TPropKind::Color: return "TColor";
        case TPropKind::String: return "string";
        case TPropKind::Float: return "float";
        case TPropKind::Strings: return "TStrings";
        case TPropKind::Event: return "event";
        case TPropKind::Object:
        case TPropKind::Collection:
        // A class property without a RefClass goes by "TPersistent", so it can be matched only by
        // a registration for that name.
        case TPropKind::Reference: return Prop.RefClass ? Prop.RefClass->Name : "TPersistent";
    }
    return {};
}

// Appends without replacing an earlier entry for the same key; the newer one takes effect because
// ties in GetPropertyEditor go to the later.
void RegisterPropertyEditor(const std::string& PropertyType, const TClassInfo* ComponentClass,
                            const std::string& PropertyName, TPropertyEditorFactory Factory) {
    std::lock_guard lock(RegistryMutex());
    PropertyRegistrations().push_back({PropertyType, ComponentClass, PropertyName, std::move(Factory)});
}

void ClearPropertyEditors() {
    std::lock_guard lock(RegistryMutex());
    PropertyRegistrations().clear();
}

std::unique_ptr<TPropertyEditor> GetPropertyEditor(IFormDesigner& Designer, std::vector<TPersistent*> Selection,
                                                   const TPropInfo& Prop) {
    if (Selection.empty()) throw EPropertyError(TrFormat("no object selected for %1", {Prop.Name}));
    // The first object's class stands for the whole selection when registrations are matched.
    const TClassInfo& cls = Selection.front()->ClassInfo();
    TPropertyEditorFactory best;
    {
        std::lock_guard lock(RegistryMutex());
        // Rank: class and name 3, name 2, class 1, neither 0; then the nearer class; later wins ties.
        int bestRank = -1, bestDepth = -1;
        for (const auto& r : PropertyRegistrations()) {
            if (!TypeMatches(r.Type, Prop)) continue;
            if (r.Class && !cls.InheritsFrom(*r.Class)) continue;
            if (!r.Name.empty() && !SameText(r.Name, Prop.Name)) continue;
            const int rank = (r.Class && !r.Name.empty()) ? 3 : !r.Name.empty() ? 2 : r.Class ? 1 : 0;
            const int depth = ClassDepth(r.Class);
            // Rank is compared before depth: a registration by name alone (2) beats one by class
            // alone (1), however near that class is. Among equal ranks, a class at depth 3 beats
            // one at depth 2. Ranks 2 and 0 have no class, so depth is 0 on both sides and the >=
            // lets the later one win.
            if (rank > bestRank || (rank == bestRank && depth >= bestDepth)) {
                bestRank = rank;
                bestDepth = depth;
                best = r.Factory;
            }
        }
    }
    // Runs after the lock is released, as do the factory and Initialize, so an editor may register
    // or look up others while it is being built. An empty registered factory that wins also ends
    // up here.
    if (!best) best = BasicFactory(Prop);
    auto editor = best(Designer, std::move(Selection), Prop);
    editor->Initialize();
    return editor;
}

std::vector<std::unique_ptr<TPropertyEditor>> GetPropertyEditors(IFormDesigner& Designer,
                                                                 std::vector<TPersistent*> Selection) {
    std::vector<std::unique_ptr<TPropertyEditor>> r;
    if (Selection.empty()) return r;
    // The property list comes from the first object's class, so the other objects must have those
    // properties too. Selection is copied for each editor because each one keeps its own.
    for (const TPropInfo* p : Selection.front()->ClassInfo().AllProps()) r.push_back(GetPropertyEditor(Designer, Selection, *p));
    return r;
}

// ---------------------------------------------------------------- component editors

TComponentEditor::TComponentEditor(TComponent* Component, IFormDesigner& Designer)
    : FComponent(Component), FDesigner(Designer) {}

TComponentEditor::~TComponentEditor() = default;

void TDefaultEditor::Edit() {
    // Cleared on each run, so an event remembered from an earlier Edit is not opened again.
    FFirstEvent = nullptr;
    bool go = true;
    for (const TPropInfo* p : Component()->ClassInfo().AllProps()) {
        EditProperty(*p, go);
        // EditProperty has dealt with the edit itself, so the first event is not opened even if
        // one was already noted.
        if (!go) return;
    }
    if (FFirstEvent) Designer().EditEvent(Component(), *FFirstEvent);
}

void TDefaultEditor::EditProperty(const TPropInfo& Prop, bool& Continue) {
    (void)Continue;
    // Only the first event in property order is remembered; it is opened after the walk, when no
    // property has stopped it.
    if (Prop.Kind == TPropKind::Event && !FFirstEvent) FFirstEvent = &Prop;
}

std::string TLinhagrafoEditor::GetVerb(int Index) const {
    switch (Index) {
        // UTF-8 bytes are written as hex escapes. An escape swallows every hex digit that follows,
        // so when changing the text, split the literal if the next letter is 0-9 or a-f.
        case 0: return "Linhagrafo " LINHAGRAFO_VERSION_STRING " \xe2\x80\x94 relat\xc3\xb3rios em modo texto";
        case 1: return "Sobre o Linhagrafo";
        case 2: return "Visualizar Impress\xc3\xa3o";
        default: return {};
    }
}

// The indexes must stay in step with GetVerb. Both 0 and 1 open the about form, and 2 does nothing
// when the component is not a report.
void TLinhagrafoEditor::ExecuteVerb(int Index) {
    switch (Index) {
        case 0:
        case 1: ShowAboutLinhagrafo(); break;
        case 2:
            if (auto* report = dynamic_cast<TLinhagrafo*>(Component())) report->Preview();
            break;
        default: break;
    }
}

void TLinhagrafoEditor::Edit() {
    ShowAboutLinhagrafo();
}

TLNLineEditor::TLNLineEditor(TComponent* Component, IFormDesigner& Designer, std::string CellsProperty)
    : TDefaultEditor(Component, Designer), FCellsProperty(std::move(CellsProperty)) {}

std::string TLNLineEditor::GetVerb(int Index) const {
    switch (Index) {
        case 0: return "Sobre o Linhagrafo";
        case 1: return "-";
        case 2: return "Editar Linha";
        default: return {};
    }
}

void TLNLineEditor::ExecuteVerb(int Index) {
    // Index 1, the "-" entry, has no action. Index 2 runs the same walk as editing the component
    // directly, which ends at the cells property.
    if (Index == 0) ShowAboutLinhagrafo();
    else if (Index == 2) Edit();
}

void TLNLineEditor::EditProperty(const TPropInfo& Prop, bool& Continue) {
    // FCellsProperty lets one editor class serve components whose cell collections have different
    // names. If the component has no such property, the inherited behaviour remains and its first
    // event is opened.
    if (SameText(Prop.Name, FCellsProperty)) {
        Designer().EditCollection(Component(), Prop);
        Continue = false;
        return;
    }
    TDefaultEditor::EditProperty(Prop, Continue);
}

namespace {

struct TComponentEditorRegistration {
    const TClassInfo* Class;
    TComponentEditorFactory Factory;
};

std::vector<TComponentEditorRegistration>& ComponentEditorRegistrations() {
    static std::vector<TComponentEditorRegistration> r;
    return r;
}

}  // namespace

void RegisterComponentEditor(const TClassInfo& ComponentClass, TComponentEditorFactory Factory) {
    std::lock_guard lock(RegistryMutex());
    // Stores the address of ComponentClass, so the class info must live as long as the
    // registration does.
    ComponentEditorRegistrations().push_back({&ComponentClass, std::move(Factory)});
}

void ClearComponentEditors() {
    std::lock_guard lock(RegistryMutex());
    ComponentEditorRegistrations().clear();
}

std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, IFormDesigner& Designer) {
    TComponentEditorFactory best;
    {
        std::lock_guard lock(RegistryMutex());
        int bestDepth = -1;
        for (const auto& r : ComponentEditorRegistrations()) {
            if (!Component->ClassInfo().InheritsFrom(*r.Class)) continue;
            const int depth = ClassDepth(r.Class);
            // Starting from -1, the first fitting registration is taken, then nearer classes
            // replace it: depth 3 wins over depth 2. At equal depth the later registration wins,
            // so a built-in editor can be overridden by registering again for the same class.
            if (depth >= bestDepth) {
                bestDepth = depth;
                best = r.Factory;
            }
        }
    }
    // Called outside the lock, like the property factories. A component that no registration
    // covers still gets TDefaultEditor, so the result is null only if a registered factory returns
    // null.
    if (best) return best(Component, Designer);
    return std::make_unique<TDefaultEditor>(Component, Designer);
}

void ShowAboutLinhagrafo() {
    UI().ShowForm(AboutFormClass, nullptr);
}

}  // namespace linhagrafo
