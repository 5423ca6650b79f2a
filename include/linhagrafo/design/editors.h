#pragma once
// Design-time editors: property editors (what the object inspector shows and offers for one
// published property of the selected objects) and component editors (the verbs of a component's
// context menu and its double click). They read and write through the published-property tables
// only, and tell the designer of every change they make, so the designer can record it for undo.
//
// Texts here are what the properties hold (Windows-1252 bytes); verbs and captions are UTF-8, as
// everything shown to a person. The designer converts at its edge.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

class TPrinterFont;

// A text that does not fit the property (a number that is not one, an unknown enumeration value
// or component name). The message names the property and the text.
class LINHAGRAFO_EXPORT EPropertyError : public Exception {
public:
    using Exception::Exception;
};

// What an editor needs from the designer that hosts it.
class LINHAGRAFO_EXPORT IFormDesigner {
public:
    virtual ~IFormDesigner() = default;
    // The form being designed: references to other components are looked up in it.
    virtual TComponent* Root() const = 0;
    // An editor changed a property of the selection (the designer records it and repaints).
    virtual void Modified() = 0;
    // Opens the collection editor of property Prop of Owner.
    virtual void EditCollection(TPersistent* Owner, const TPropInfo& Prop) = 0;
    // The designer's default editing action of a component: shows event Prop of Component.
    virtual void EditEvent(TComponent* Component, const TPropInfo& Prop) { (void)Component; (void)Prop; }
};

enum TPropertyAttribute : unsigned {
    paValueList = 1u << 0,      // offers a list of values (GetValues)
    paSubProperties = 1u << 1,  // has properties of its own (GetProperties)
    paDialog = 1u << 2,         // Edit opens a dialog
    paMultiSelect = 1u << 3,    // shown when several objects are selected
    paSortList = 1u << 4,       // the list is shown sorted
    paReadOnly = 1u << 5,       // the text cannot be typed: only list values or Edit change it
};
using TPropertyAttributes = unsigned;

// The basic property editor: any kind of published property, shown and set as text.
//   Integer "12"; Boolean "False"/"True"; Enumeration its value name; Char the character, or #nnn
//   for a byte outside printable ASCII; Color a colour name (clWhite) or a number; String as held;
//   Float "1.5"; Reference the component's name, "" for none; Event the handler's name, "" for
//   none; Object, Collection and Strings "(TClassName)".
class LINHAGRAFO_EXPORT TPropertyEditor {
public:
    // Selection holds the objects whose property Prop is edited (at least one; the first is the
    // one shown). The objects and Prop must outlive the editor.
    TPropertyEditor(IFormDesigner& Designer, std::vector<TPersistent*> Selection, const TPropInfo& Prop);
    virtual ~TPropertyEditor();
    TPropertyEditor(const TPropertyEditor&) = delete;
    TPropertyEditor& operator=(const TPropertyEditor&) = delete;

    const TPropInfo& Prop() const { return FProp; }
    const std::string& GetName() const { return FProp.Name; }
    int PropCount() const { return static_cast<int>(FSelection.size()); }
    TPersistent* GetComponent(int Index) const { return FSelection.at(static_cast<size_t>(Index)); }
    IFormDesigner& Designer() const { return FDesigner; }

    virtual void Initialize() {}
    virtual TPropertyAttributes GetAttributes() const;
    virtual std::string GetValue() const;
    // Writes Text to the property of every selected object and tells the designer. Raises
    // EPropertyError for a text the property cannot take (nothing is then changed).
    virtual void SetValue(const std::string& Text);
    // Whether every selected object holds the same value.
    virtual bool AllEqual() const;
    // Offers every value of the list, one by one.
    virtual void GetValues(const std::function<void(const std::string&)>& Proc) const;
    // The action behind the inspector's "..." button (paDialog).
    virtual void Edit() {}
    // Editors of the sub-object's own properties (paSubProperties).
    virtual std::vector<std::unique_ptr<TPropertyEditor>> GetProperties() const;

    // GetValues gathered, sorted when the attributes say so.
    std::vector<std::string> Values() const;

protected:
    void Changed() { FDesigner.Modified(); }

private:
    IFormDesigner& FDesigner;
    std::vector<TPersistent*> FSelection;
    const TPropInfo& FProp;
};

// String properties: typed freely.
class LINHAGRAFO_EXPORT TStringProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() const override { return paMultiSelect; }
};

// Owned sub-objects: shown by class name, expanded into their own properties.
class LINHAGRAFO_EXPORT TClassProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() const override { return paSubProperties | paReadOnly | paMultiSelect; }
};

// Fonts: a sub-object that a dialog also edits.
class LINHAGRAFO_EXPORT TFontProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    TPropertyAttributes GetAttributes() const override { return TClassProperty::GetAttributes() | paDialog; }
};

// Collections: edited in the designer's collection editor.
class LINHAGRAFO_EXPORT TCollectionProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() const override { return paDialog | paReadOnly; }
    void Edit() override;
};

// ---------------------------------------------------------------- the package's property editors

// Driver names of TOXCustomManager.PrnDriverName: only the driver manager's models can be chosen.
class LINHAGRAFO_EXPORT TPrnNameProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    void Initialize() override;
    std::string GetValue() const override { return FValue; }
    void SetValue(const std::string& Text) override;
    bool AllEqual() const override { return true; }
    TPropertyAttributes GetAttributes() const override { return paValueList | paSortList | paReadOnly; }
    void GetValues(const std::function<void(const std::string&)>& Proc) const override;

private:
    std::string FValue;  // read when the editor was initialised
};

// Printer fonts: the printer font dialog.
class LINHAGRAFO_EXPORT PRinterFontProperty : public TFontProperty {
public:
    using TFontProperty::TFontProperty;
    // Runs the dialog on a copy of the first selected object's font; on Ok every selected
    // object's font takes the choice (through its own Assign) and the designer is told.
    void Edit() override;
};

// The screen's font families, for the face names of the HTML font map.
class LINHAGRAFO_EXPORT TLNHTMFontNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() const override { return paValueList | paSortList | paMultiSelect; }
    void GetValueList(TStringList& List) const;
    void GetValues(const std::function<void(const std::string&)>& Proc) const override;
};

// Field names of the dataset that the first selected object publishes as "DataSet". Registered for
// every string property, it offers the list only where the property holds field names (its name
// ends in "FieldName", "Field" or "Fields": a cell's FieldName, a dataset's MasterFields); a cell's
// Text or a report's title stays a plain text, as a list of fields there would only mislead.
class LINHAGRAFO_EXPORT TLNDataFieldNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() const override {
        return HoldsFieldNames() ? paValueList | paSortList | paMultiSelect : TStringProperty::GetAttributes();
    }
    bool HoldsFieldNames() const;
    // A closed dataset is opened for the look-up and closed again; one that cannot be opened
    // gives the fields it has (none, unless persistent fields were stored with it).
    void GetValueList(TStringList& List) const;
    void GetValues(const std::function<void(const std::string&)>& Proc) const override;
};

// Events: the handlers that fit the event. Those registered by the program and, built from the
// fields of the object's dataset (its "DataSet", else the band's, else the report's), the generic
// handlers a stored form binds without code (report/generic_handlers.h): a cell's OnPrint the
// totals (Sum_<FIELD>, Count_, Avg_, Min_, Max_, RunningSum_, LastPrinted_, Group...),
// PageCount and Param_<NAME> of the form's query parameters; a group band's OnEvaluateExpression NewGroupOn_<FIELD>; a band's BeforePrint
// PrintWhenFilled_<FIELD>. A generic name typed in is registered when it is set, as the
// programs that load the form register it.
class LINHAGRAFO_EXPORT TLNEventProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() const override { return paValueList | paSortList; }
    void SetValue(const std::string& Text) override;
    // Opens the dataset for its fields as TLNDataFieldNameProperty does.
    void GetValues(const std::function<void(const std::string&)>& Proc) const override;
};

// Who runs the printer font dialog on a font: true when the person confirmed (Font then holds the
// choice). Without one, ExecutePrinterFontDialog asks the interaction provider for the form
// "TPrnFontFormDlg" (the non-interactive provider answers Cancel). Returns the previous one.
using TPrinterFontDialogRunner = std::function<bool(TPrinterFont& Font)>;
LINHAGRAFO_EXPORT TPrinterFontDialogRunner SetPrinterFontDialogRunner(TPrinterFontDialogRunner Runner);
LINHAGRAFO_EXPORT bool RunPrinterFontDialog(TPrinterFont& Font);

// The screen's font families (Windows-1252 names). The design module knows no screen: the
// designer installs its windowing system's list; without one the list is empty.
using TScreenFontSource = std::function<std::vector<std::string>()>;
LINHAGRAFO_EXPORT TScreenFontSource SetScreenFontSource(TScreenFontSource Source);
LINHAGRAFO_EXPORT std::vector<std::string> ScreenFontFamilies();

// ---------------------------------------------------------------- registration of property editors

using TPropertyEditorFactory = std::function<std::unique_ptr<TPropertyEditor>(
    IFormDesigner&, std::vector<TPersistent*>, const TPropInfo&)>;

template <class E>
TPropertyEditorFactory PropertyEditorFactory() {
    return [](IFormDesigner& D, std::vector<TPersistent*> S, const TPropInfo& P) -> std::unique_ptr<TPropertyEditor> {
        return std::make_unique<E>(D, std::move(S), P);
    };
}

// The type name a registration names: "string", "integer", "boolean", "char", "float", "color",
// "event", the enumeration's type name, or the class name of a sub-object, collection item class
// or referenced class ("TPrinterFont"). A registration for a class type applies to its descendants.
LINHAGRAFO_EXPORT std::string PropertyTypeName(const TPropInfo& Prop);

// Registers Factory for properties of type PropertyType, of objects of ComponentClass and its
// descendants (null: every class), called PropertyName (letter case ignored; empty: every name).
// Where several registrations apply, the most specific one is used: one naming both a class and a
// property before one naming only the property, before one naming only a class (a nearer class
// first), before one naming neither; among equals, the later registration.
LINHAGRAFO_EXPORT void RegisterPropertyEditor(const std::string& PropertyType, const TClassInfo* ComponentClass,
                            const std::string& PropertyName, TPropertyEditorFactory Factory);
// Forgets every registration (tests).
LINHAGRAFO_EXPORT void ClearPropertyEditors();

// The editor for Prop of the selection (its first object's class decides), initialised: the
// registered one, else the basic editor of the property's kind. Never null.
LINHAGRAFO_EXPORT std::unique_ptr<TPropertyEditor> GetPropertyEditor(IFormDesigner& Designer, std::vector<TPersistent*> Selection,
                                                   const TPropInfo& Prop);
// Editors of every published property of the selection's first object, in table order.
LINHAGRAFO_EXPORT std::vector<std::unique_ptr<TPropertyEditor>> GetPropertyEditors(IFormDesigner& Designer,
                                                                 std::vector<TPersistent*> Selection);

// ---------------------------------------------------------------- component editors

class LINHAGRAFO_EXPORT TComponentEditor {
public:
    TComponentEditor(TComponent* Component, IFormDesigner& Designer);
    virtual ~TComponentEditor();
    TComponentEditor(const TComponentEditor&) = delete;
    TComponentEditor& operator=(const TComponentEditor&) = delete;

    TComponent* Component() const { return FComponent; }
    IFormDesigner& Designer() const { return FDesigner; }

    // Context-menu entries (UTF-8); "-" is a separator.
    virtual int GetVerbCount() const { return 0; }
    virtual std::string GetVerb(int Index) const { (void)Index; return {}; }
    // Raises what the verb's action raises (a design-time preview's run errors).
    virtual void ExecuteVerb(int Index) { (void)Index; }
    // Double click.
    virtual void Edit() {}

private:
    TComponent* FComponent;
    IFormDesigner& FDesigner;
};

// The designer's default component editor: its double click walks the published properties,
// calling EditProperty for each until one stops the search; the default EditProperty takes the
// first event and has the designer show it.
class LINHAGRAFO_EXPORT TDefaultEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    void Edit() override;

protected:
    virtual void EditProperty(const TPropInfo& Prop, bool& Continue);

private:
    const TPropInfo* FFirstEvent = nullptr;
};

// The report: a notice line, "Sobre o Linhagrafo", "Visualizar Impressão"; double click: About.
class LINHAGRAFO_EXPORT TLinhagrafoEditor : public TDefaultEditor {
public:
    using TDefaultEditor::TDefaultEditor;
    int GetVerbCount() const override { return 3; }
    std::string GetVerb(int Index) const override;
    // 0 and 1 open the About window; 2 runs the report's Preview, which fills the preview and
    // shows it (its run errors reach the caller).
    void ExecuteVerb(int Index) override;
    void Edit() override;
};

// The printable lines: "Sobre o Linhagrafo", "-", "Editar Linha" (the collection editor of the
// line's cells).
class LINHAGRAFO_EXPORT TLNLineEditor : public TDefaultEditor {
public:
    TLNLineEditor(TComponent* Component, IFormDesigner& Designer, std::string CellsProperty);
    int GetVerbCount() const override { return 3; }
    std::string GetVerb(int Index) const override;
    void ExecuteVerb(int Index) override;

protected:
    // For the cells property (letter case ignored) opens its collection editor and stops.
    void EditProperty(const TPropInfo& Prop, bool& Continue) override;

private:
    std::string FCellsProperty;
};

class LINHAGRAFO_EXPORT TLNTextLineEditor : public TLNLineEditor {
public:
    TLNTextLineEditor(TComponent* Component, IFormDesigner& Designer) : TLNLineEditor(Component, Designer, "TEXTCELLS") {}
};

class LINHAGRAFO_EXPORT TLNDataLineEditor : public TLNLineEditor {
public:
    TLNDataLineEditor(TComponent* Component, IFormDesigner& Designer) : TLNLineEditor(Component, Designer, "DATACELLS") {}
};

using TComponentEditorFactory = std::function<std::unique_ptr<TComponentEditor>(TComponent*, IFormDesigner&)>;

template <class E>
TComponentEditorFactory ComponentEditorFactory() {
    return [](TComponent* C, IFormDesigner& D) -> std::unique_ptr<TComponentEditor> { return std::make_unique<E>(C, D); };
}

// Registers Factory for ComponentClass and its descendants; the nearest registered class wins.
LINHAGRAFO_EXPORT void RegisterComponentEditor(const TClassInfo& ComponentClass, TComponentEditorFactory Factory);
LINHAGRAFO_EXPORT void ClearComponentEditors();
// The editor of Component: the registered one of its nearest class, else TDefaultEditor.
LINHAGRAFO_EXPORT std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, IFormDesigner& Designer);

// ---------------------------------------------------------------- About

// The form class of the About window.
inline constexpr const char* AboutFormClass = "TLNAbb";
// Shows the About window modally through the interaction provider (the designer registers the
// window "TLNAbb"); with the non-interactive provider it shows nothing.
LINHAGRAFO_EXPORT void ShowAboutLinhagrafo();

}  // namespace linhagrafo
