#pragma once
// Persistent fields: the fields of a dataset that a form names, nested in the dataset's object as
// desktop database forms hold them,
//
//   object QPedidos: TSQLiteQuery
//     object QPedidosTotal: TCurrencyField
//       FieldName = 'total'
//       DisplayFormat = '#,##0.00'
//       DisplayLabel = 'Total R$'
//     end
//   end
//
// When the dataset opens, each names a field it must have (else the open fails with "Field 'X' not
// found"), gives it its display format and label, and puts its values into the component's kind (a
// TCurrencyField over a text column of amounts reads them as numbers). Fields no component names
// keep their column's kind and texts.
#include <string>

#include "linhagrafo/data/dataset.h"

namespace linhagrafo {

class TFieldComponent : public TComponent {
    LG_DECLARE_CLASS(TFieldComponent)
public:
    explicit TFieldComponent(TComponent* AOwner);
    ~TFieldComponent() override;

    // ---- published ----
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value);
    // A FormatFloat picture for numbers, a FormatDateTime one for dates and times, "yes;no" texts
    // for booleans (TField::DisplayFormat).
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& Value);
    const std::string& DisplayLabel() const { return FDisplayLabel; }
    void SetDisplayLabel(const std::string& Value);

    // The kind of the component's class (ftString for TStringField, ...).
    virtual TFieldType FieldKind() const = 0;

    // The dataset it belongs to; null while it belongs to none.
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    // The dataset's field this component stands for while the dataset is open, else null.
    TField* Field() const;
    // Gives F the component's settings (the dataset calls it for every field it defines).
    void ApplyTo(TField& F) const;

    TComponent* GetParentComponent() const override { return FDataSet; }
    // A form nests a persistent field in its dataset; anywhere else is an EConvertError.
    void SetParentComponent(TComponent* Parent) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    void Changed();
    TDataSet* FDataSet = nullptr;
    std::string FFieldName, FDisplayFormat, FDisplayLabel;
};

#define LG_FIELD_CLASS(Name, Kind)                                             \
    class Name : public TFieldComponent {                                      \
        LG_DECLARE_CLASS(Name)                                                 \
    public:                                                                    \
        explicit Name(TComponent* AOwner) : TFieldComponent(AOwner) {}         \
        TFieldType FieldKind() const override { return Kind; }                 \
    };

LG_FIELD_CLASS(TStringField, ftString)
LG_FIELD_CLASS(TIntegerField, ftInteger)
LG_FIELD_CLASS(TLargeintField, ftLargeint)
LG_FIELD_CLASS(TFloatField, ftFloat)
LG_FIELD_CLASS(TCurrencyField, ftCurrency)
LG_FIELD_CLASS(TBCDField, ftBCD)
LG_FIELD_CLASS(TDateField, ftDate)
LG_FIELD_CLASS(TTimeField, ftTime)
LG_FIELD_CLASS(TDateTimeField, ftDateTime)
LG_FIELD_CLASS(TBooleanField, ftBoolean)
#undef LG_FIELD_CLASS

// Puts every persistent field class in the class registry.
void RegisterFieldClasses();

}  // namespace linhagrafo
