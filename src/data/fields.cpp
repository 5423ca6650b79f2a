#include "linhagrafo/data/fields.h"

#include <algorithm>

#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

LG_DEFINE_ABSTRACT_CLASS(TFieldComponent, TComponent, [](auto& c) {
    using T = TFieldComponent;
    c.String("FieldName", &T::FieldName, &T::SetFieldName).DefaultText("");
    c.String("DisplayFormat", &T::DisplayFormat, &T::SetDisplayFormat).DefaultText("");
    c.String("DisplayLabel", &T::DisplayLabel, &T::SetDisplayLabel).DefaultText("");
})

LG_DEFINE_CLASS(TStringField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TIntegerField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TLargeintField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TFloatField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TCurrencyField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TBCDField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TDateField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TTimeField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TDateTimeField, TFieldComponent, LG_NO_PROPS)
LG_DEFINE_CLASS(TBooleanField, TFieldComponent, LG_NO_PROPS)

void RegisterFieldClasses() {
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

TFieldComponent::~TFieldComponent() { SetDataSet(nullptr); }

void TFieldComponent::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (FDataSet) {
        auto& v = FDataSet->FFieldComponents;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        FDataSet->RemoveFreeNotification(this);
    }
    FDataSet = Value;
    if (Value) {
        Value->FFieldComponents.push_back(this);
        Value->FreeNotification(this);
    }
}

void TFieldComponent::SetParentComponent(TComponent* Parent) {
    auto* data = dynamic_cast<TDataSet*>(Parent);
    if (!data) throw EConvertError("a " + ClassName() + " belongs inside a dataset");
    SetDataSet(data);
}

void TFieldComponent::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

TField* TFieldComponent::Field() const {
    if (!FDataSet || !FDataSet->Active() || FFieldName.empty()) return nullptr;
    return FDataSet->FindField(FFieldName);
}

void TFieldComponent::ApplyTo(TField& F) const {
    F.SetDisplayFormat(FDisplayFormat);
    F.SetDisplayLabel(FDisplayLabel);
    F.SetDataType(FieldKind());
}

void TFieldComponent::SetFieldName(const std::string& Value) { FFieldName = Value; }

// Display settings reach the open dataset's field at once; the kind and the name wait for the next
// open, as they decide how records are read.
void TFieldComponent::Changed() {
    if (TField* f = Field()) {
        f->SetDisplayFormat(FDisplayFormat);
        f->SetDisplayLabel(FDisplayLabel);
    }
}

void TFieldComponent::SetDisplayFormat(const std::string& Value) {
    FDisplayFormat = Value;
    Changed();
}

void TFieldComponent::SetDisplayLabel(const std::string& Value) {
    FDisplayLabel = Value;
    Changed();
}

}  // namespace linhagrafo
