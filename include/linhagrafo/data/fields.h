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
#include "linhagrafo/config.h"
#include <string>

#include "linhagrafo/data/dataset.h"

namespace linhagrafo {

class LINHAGRAFO_EXPORT TFieldComponent : public TComponent {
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
    // Numbers only (TFloatField, TCurrencyField, TBCDField): without a DisplayFormat the value
    // shows as money, the format settings' currency sign before two decimals ("R$ 1.324,40").
    // True for TCurrencyField unless the form says otherwise.
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool Value);

    // Kept as desktop database forms store them, so those forms read and write back whole; a
    // report prints none of them: the declared size, the width and the precision a grid shows,
    // whether a grid shows the field, whether a value is required, whether it is read-only, and
    // the edit picture and mask.
    int Size() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    int DisplayWidth() const { return FDisplayWidth; }
    void SetDisplayWidth(int Value) { FDisplayWidth = Value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    const std::string& EditFormat() const { return FEditFormat; }
    void SetEditFormat(const std::string& Value) { FEditFormat = Value; }
    const std::string& EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& Value) { FEditMask = Value; }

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
    // The display format the field gets: DisplayFormat, else the money picture when Currency.
    std::string EffectiveDisplayFormat() const;
    TDataSet* FDataSet = nullptr;
    std::string FFieldName, FDisplayFormat, FDisplayLabel, FEditFormat, FEditMask;
    bool FCurrency = false, FVisible = true, FRequired = false, FReadOnly = false;
    int FSize = 0, FDisplayWidth = 0, FPrecision = 0;

protected:
    // For the classes whose default differs (TCurrencyField is money, floats show 15 digits).
    void SetDefaults(bool Currency, int Precision) {
        FCurrency = Currency;
        FPrecision = Precision;
    }
};

#define LG_FIELD_CLASS(Name, Kind, Currency, Precision)                       \
    class LINHAGRAFO_EXPORT Name : public TFieldComponent {                    \
        LG_DECLARE_CLASS(Name)                                                 \
    public:                                                                    \
        explicit Name(TComponent* AOwner) : TFieldComponent(AOwner) {          \
            SetDefaults(Currency, Precision);                                  \
        }                                                                      \
        TFieldType FieldKind() const override { return Kind; }                 \
    };

LG_FIELD_CLASS(TStringField, ftString, false, 0)
LG_FIELD_CLASS(TIntegerField, ftInteger, false, 0)
LG_FIELD_CLASS(TLargeintField, ftLargeint, false, 0)
LG_FIELD_CLASS(TFloatField, ftFloat, false, 15)
LG_FIELD_CLASS(TCurrencyField, ftCurrency, true, 15)
LG_FIELD_CLASS(TBCDField, ftBCD, false, 0)
LG_FIELD_CLASS(TDateField, ftDate, false, 0)
LG_FIELD_CLASS(TTimeField, ftTime, false, 0)
LG_FIELD_CLASS(TDateTimeField, ftDateTime, false, 0)
LG_FIELD_CLASS(TBooleanField, ftBoolean, false, 0)
#undef LG_FIELD_CLASS

// Puts every persistent field class in the class registry.
LINHAGRAFO_EXPORT void RegisterFieldClasses();

}  // namespace linhagrafo
