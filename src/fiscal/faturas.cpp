/*
 * Copies the instalments of a dataset into a document's invoice slots and, when one instalment is
 * selected, into its collection data. LoadInto resolves the configured field names once, empties
 * the slots, then lets ForEachRecord step through the rows, filling one slot per row. The row
 * count it gathers becomes the document's number of instalments and is checked against Parcela. An
 * inactive or absent dataset leaves the document untouched.
 */
#include "linhagrafo/fiscal/faturas.h"

#include "dataset_walk_p.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/fiscal/item_list.h"
#include "linhagrafo/fiscal/records.h"
#include "linhagrafo/fiscal/translator.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

LG_DEFINE_CLASS(TNtfFaturasSource, TPersistent, [](auto& c) {
    using T = TNtfFaturasSource;
    c.template Reference<TDataSet>("DataSet", &T::DataSet, &T::SetDataSet);
    c.String("NumeroFieldName", &T::NumeroFieldName, &T::SetNumeroFieldName);
    c.String("VencimentoFieldName", &T::VencimentoFieldName, &T::SetVencimentoFieldName);
    c.String("ValorFieldName", &T::ValorFieldName, &T::SetValorFieldName);
    c.Integer("Parcela", &T::Parcela, &T::SetParcela).Default(0);
})

namespace {

// The error text in LoadInto spells this number out, so the two must change together.
constexpr int kMaxFaturas = 6;

// An empty name means the column is not mapped; LoadInto then writes an empty text or 0.0 for it.
TField* FieldOf(TDataSet& DS, const std::string& Name) { return Name.empty() ? nullptr : DS.FieldByName(Name); }

}  // namespace

TPersistent* TNtfFaturasSource::GetOwner() const { return FOwner; }

void TNtfFaturasSource::SetDataSet(TDataSet* Value) {
    FDataSet = Value;
    WatchFromOwner(this, Value);
}

void TNtfFaturasSource::LoadInto(TNtfDocument& Doc) const {
    if (!FDataSet || !FDataSet->Active()) return;
    TDataSet& ds = *FDataSet;
    const std::string name = Cp1252ToUtf8(ds.Name());
    TField* numero = FieldOf(ds, FNumeroFieldName);
    TField* vencimento = FieldOf(ds, FVencimentoFieldName);
    TField* valor = FieldOf(ds, FValorFieldName);
    // All slots are emptied first: a load of two rows after one of five must not leave slots 3 to
    // 5 filled.
    for (int n = 1; n <= kMaxFaturas; ++n) Doc.GetFaturas(n)->ClearData();
    int count = 0;
    TDateTime due = 0;
    bool dueRead = false;
    ForEachRecord(ds, [&] {
        // A document has room for six instalments; a seventh would be dropped from it unseen.
        if (++count > kMaxFaturas)
            throw ENtfModelError("TNtfFaturas Erro: " + name + " tem mais de 6 parcelas; um documento imprime no "
                                 "máximo 6 !");
        TNtfFatura* f = Doc.GetFaturas(count);
        f->SetNumero(numero ? numero->AsString() : std::string());
        f->SetVencimento(vencimento ? vencimento->DisplayText() : std::string());
        f->SetValor(valor ? valor->AsFloat() : 0.0);
        // The due date is captured while the cursor is on the selected row, because ForEachRecord
        // moves it back before the collection data is written.
        if (count == FParcela && vencimento && !vencimento->IsNull()) {
            if (!IsDateFieldType(vencimento->DataType()))
                throw ENtfModelError("TNtfFaturas Erro: o vencimento " + Cp1252ToUtf8(FVencimentoFieldName) + " de " +
                                     name + " não é uma data !");
            due = vencimento->AsDateTime();
            dueRead = true;
        }
    });
    TNTFParams* params = Doc.NTFParametros();
    params->SetParcelas(count);
    if (count > 0) params->SetAvista(false);
    // Parcela 0 selects no instalment, so the collection data stays as it was.
    if (FParcela == 0) return;
    if (FParcela > count)
        throw ENtfModelError("TNtfFaturas Erro: a parcela " + std::to_string(FParcela) + " não está em " + name + " (" +
                             std::to_string(count) + (count == 1 ? " parcela" : " parcelas") + ") !");
    const TNtfFatura* f = Doc.GetFaturas(FParcela);
    TNtfDadosCob* cob = Doc.NTFDadosCob();
    cob->SetValTitulo(f->Valor());
    cob->SetNumTitulo(f->Numero());
    // A selected row without a due date keeps the date the collection data already had.
    if (dueRead) cob->SetVencimento(due);
    // With Parcela 2 and three rows this gives "2/3".
    cob->SetParcela(std::to_string(FParcela) + "/" + std::to_string(count));
}

}  // namespace linhagrafo
