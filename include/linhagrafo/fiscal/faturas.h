#pragma once
// The instalments of a fiscal document read from an application's dataset: one record per
// instalment, in order, with its number, due date and amount in fields the form names. Published
// by the invoice as NTFFaturas and by the billing note as Faturas, so a stored form fills them
// without code; they are read when the document is printed.
#include <string>

#include "linhagrafo/platform/classes.h"

namespace linhagrafo {

class TDataSet;
class TNtfDocument;

class LINHAGRAFO_EXPORT TNtfFaturasSource : public TPersistent {
    LG_DECLARE_CLASS(TNtfFaturasSource)
public:
    // Owner: the document component that publishes it (told when the dataset goes).
    explicit TNtfFaturasSource(TComponent* Owner = nullptr) : FOwner(Owner) {}
    TPersistent* GetOwner() const override;
    // The instalments' dataset; not owned, null for none (the document component clears it when
    // the dataset is destroyed).
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    // The fields of the instalment's number (text), due date (printed as the field shows it) and
    // amount (reais). An empty name leaves that part empty or 0.
    const std::string& NumeroFieldName() const { return FNumeroFieldName; }
    void SetNumeroFieldName(const std::string& Value) { FNumeroFieldName = Value; }
    const std::string& VencimentoFieldName() const { return FVencimentoFieldName; }
    void SetVencimentoFieldName(const std::string& Value) { FVencimentoFieldName = Value; }
    const std::string& ValorFieldName() const { return FValorFieldName; }
    void SetValorFieldName(const std::string& Value) { FValorFieldName = Value; }
    // For a billing note: the instalment (1 to 6) whose number, due date and amount become the
    // billing title, with "n/count" as its Parcela; 0 (the default) for none. Values outside 0 to
    // 6 are ignored.
    int Parcela() const { return FParcela; }
    void SetParcela(int Value) {
        if (Value >= 0 && Value <= 6) FParcela = Value;
    }

    // Reads the dataset's records into Doc's instalments 1 to 6 (the others cleared), sets the
    // parameters' Parcelas to their count and, with at least one, Avista to false; with Parcela
    // set, fills the billing title. Nothing happens without a dataset or with a closed one.
    // Raises EDatabaseError for a field name the dataset lacks, ENtfModelError for more than six
    // instalments, for a Parcela beyond them, or for a billing title whose due date field holds
    // no date. The dataset is left on the record it was on.
    void LoadInto(TNtfDocument& Doc) const;

private:
    TComponent* FOwner;
    TDataSet* FDataSet = nullptr;
    std::string FNumeroFieldName;
    std::string FVencimentoFieldName;
    std::string FValorFieldName;
    int FParcela = 0;
};

}  // namespace linhagrafo
