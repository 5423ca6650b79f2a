/*
 * Defines the components that describe a dataset's fields, with their published properties, and
 * ties them to the dataset and its live TField. The link has two sides: FDataSet here and the
 * dataset's FFieldComponents list, which SetDataSet changes together. ApplyTo hands a field its
 * format, label and kind, while the display setters go through Changed to update the field of an
 * open dataset.
 */
#include "linhagrafo/data/fields.h"

#include <algorithm>

#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

// Each property goes through its getter and setter, so setting DisplayFormat, DisplayLabel or
// Currency this way also updates an open field.
LG_DEFINE_ABSTRACT_CLASS(TFieldComponent, TComponent, [](auto& c) {
    using T = TFieldComponent;
    c.String("FieldName", &T::FieldName, &T::SetFieldName).DefaultText("");
    c.String("DisplayFormat", &T::DisplayFormat, &T::SetDisplayFormat).DefaultText("");
    c.String("DisplayLabel", &T::DisplayLabel, &T::SetDisplayLabel).DefaultText("");
    c.Integer("DisplayWidth", &T::DisplayWidth, &T::SetDisplayWidth).Default(0);
    c.Integer("Size", &T::Size, &T::SetSize).Default(0);
    c.Boolean("Visible", &T::Visible, &T::SetVisible).Default(1);
    c.Boolean("Required", &T::Required, &T::SetRequired).Default(0);
    c.Boolean("ReadOnly", &T::ReadOnly, &T::SetReadOnly).Default(0);
    c.String("EditFormat", &T::EditFormat, &T::SetEditFormat).DefaultText("");
    c.String("EditMask", &T::EditMask, &T::SetEditMask).DefaultText("");
})

namespace {
// The number classes' own properties, with their defaults.
template <class B>
void NumberProps(B& c, bool Currency, int Precision) {
    // The defaults are arguments because the classes differ: TCurrencyField starts with Currency
    // on and precision 15, TFloatField with it off and 15, TBCDField with it off and 0.
    c.Boolean("Currency", &TFieldComponent::Currency, &TFieldComponent::SetCurrency).Default(Currency ? 1 : 0);
    c.Integer("Precision", &TFieldComponent::Precision, &TFieldComponent::SetPrecision).Default(Precision);
}
}  // namespace

LG_DEFINE_CLASS(TStringField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TIntegerField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TLargeintField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TFloatField, TFieldComponent, [](auto& c) { NumberProps(c, false, 15); })
LG_DEFINE_CLASS(TCurrencyField, TFieldComponent, [](auto& c) { NumberProps(c, true, 15); })
LG_DEFINE_CLASS(TBCDField, TFieldComponent, [](auto& c) { NumberProps(c, false, 0); })
LG_DEFINE_CLASS(TDateField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TTimeField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TDateTimeField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TBooleanField, TFieldComponent, LG_NO_PROPS)

void RegisterFieldClasses() {
    // A concrete field class added above needs its own line here to be covered by this call.
    TStringField::StaticClassInfo();
    TIntegerField::StaticClassInfo();
    TLargeintField::StaticClassInfo();
    TFloatField::StaticClassInfo();
    TCurrencyField::StaticClassInfo();
    TBCDField::StaticClassInfo();
    TDateField::StaticClassInfo();
    TTimeField::StaticClassInfo();
    TDateTimeField::StaticClassInfo();
    TBooleanField::StaticClassInfo();
}

TFieldComponent::TFieldComponent(TComponent* AOwner) : TComponent(AOwner) {}

TFieldComponent::~TFieldComponent() {
    Destroying();
    // Takes this component out of the dataset's list, which would otherwise keep a dangling
    // pointer.
    SetDataSet(nullptr);
}

void TFieldComponent::SetDataSet(TDataSet* Value) {
    // Setting the same dataset again must not add a second entry to its list.
    if (Value == FDataSet) return;
    if (FDataSet) {
        auto& v = FDataSet->FFieldComponents;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        FDataSet->RemoveFreeNotification(this);
    }
    FDataSet = Value;
    if (Value) {
        Value->FFieldComponents.push_back(this);
        // Asks to be told when the dataset goes away; Notification then clears the pointer.
        Value->FreeNotification(this);
    }
}

void TFieldComponent::SetParentComponent(TComponent* Parent) {
    auto* data = dynamic_cast<TDataSet*>(Parent);
    // The cast also yields null for a null Parent, so that raises too.
    if (!data) throw EConvertError(TrFormat("a %1 belongs inside a dataset", {ClassName()}));
    SetDataSet(data);
}

void TFieldComponent::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Clears only the pointer. SetDataSet(nullptr) would reach back into the list of a dataset
    // that is being removed.
    if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

TField* TFieldComponent::Field() const {
    // The field is looked up at each call instead of being stored, so no pointer outlives a close
    // and reopen of the dataset.
    if (!FDataSet || !FDataSet->Active() || FFieldName.empty()) return nullptr;
    return FDataSet->FindField(FFieldName);
}

std::string TFieldComponent::EffectiveDisplayFormat() const {
    // An explicit format wins over the currency picture, and Currency has no effect on a kind that
    // is not numeric.
    if (!FDisplayFormat.empty() || !FCurrency || !IsNumericFieldType(FieldKind())) return FDisplayFormat;
    // "R$ 1.324,40", "-R$ 5,00": the sign as a quoted text of the picture (which cannot hold
    // the quote itself).
    std::string sign;
    for (char c : FormatSettings().CurrencyString)
        if (c != '"') sign += c;
    const std::string money = sign.empty() ? "#,##0.00" : "\"" + sign + " \"#,##0.00";
    // The part after the semicolon is for negative numbers and puts the minus before the symbol.
    // With "R$" the whole picture is "R$ "#,##0.00;-"R$ "#,##0.00.
    return money + ";-" + money;
}

void TFieldComponent::ApplyTo(TField& F) const {
    F.SetDisplayFormat(EffectiveDisplayFormat());
    F.SetDisplayLabel(FDisplayLabel);
    F.SetDataType(FieldKind());
}

// Does not call Changed. If the dataset is open, Field() looks for the new name from now on, and
// the field with the old name keeps the settings it has.
void TFieldComponent::SetFieldName(const std::string& Value) { FFieldName = Value; }

// Display settings reach the open dataset's field at once; the kind and the name wait for the next
// open, as they decide how records are read.
void TFieldComponent::Changed() {
    // With no live field nothing is lost: the members hold the settings until ApplyTo passes them
    // on.
    if (TField* f = Field()) {
        f->SetDisplayFormat(EffectiveDisplayFormat());
        f->SetDisplayLabel(FDisplayLabel);
    }
}

void TFieldComponent::SetDisplayFormat(const std::string& Value) {
    FDisplayFormat = Value;
    Changed();
}

void TFieldComponent::SetCurrency(bool Value) {
    FCurrency = Value;
    // The flag reaches the field through EffectiveDisplayFormat, which Changed computes anew.
    Changed();
}

void TFieldComponent::SetDisplayLabel(const std::string& Value) {
    FDisplayLabel = Value;
    Changed();
}

}  // namespace linhagrafo
