#pragma once
// The product lines of an invoice and the invoice's tax totals: ICMS on own operations, ICMS by
// tax substitution (ST), ST already paid, IPI, the discount spread, freight and insurance, the
// products and invoice totals, and up to ten totals per CFOP code.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/platform/classes.h"

namespace linhagrafo {

class TDataSet;
class TNtfItem;
class TNtfItensList;
class TNTFParams;
class TNtfBaseCab;
class TNTFDestinatario;
class TNtfValores;
class TNtfComplemento;
class TNtfMsgs;
class TNtfFatura;
class TNtfTransportador;
class TNtfTransporte;
class TNtfDadosCob;
struct TLNExtensos;

// The records of one fiscal document, as the item list and the translator read and write them.
// The fiscal document component is the one real implementation; it keeps every record alive for
// as long as it is itself alive, so the pointers it returns are never null.
class LINHAGRAFO_EXPORT TNtfDocument {
public:
    virtual ~TNtfDocument() = default;
    virtual TNTFParams* NTFParametros() const = 0;
    virtual TNtfBaseCab* NTFIdent() const = 0;
    virtual TNTFDestinatario* NTFDestinatario() const = 0;
    virtual TNtfValores* NTFValores() const = 0;
    virtual TNtfComplemento* NTFComplemento() const = 0;
    virtual TNtfMsgs* NTFMsgs() const = 0;
    virtual TNtfTransportador* NTFTransportador() const = 0;
    virtual TNtfTransporte* NTFVolTransp() const = 0;
    virtual TNtfDadosCob* NTFDadosCob() const = 0;
    // Instalment 1 to 6; null for any other number.
    virtual TNtfFatura* GetFaturas(int Index) const = 0;
    virtual TNtfItensList* NTFItens() const = 0;
    // The amounts in words, cut into their print lines.
    virtual const TLNExtensos& Extensos() const = 0;
};

// One CFOP total: the code (at most three characters; empty marks a free slot) and its sum.
struct LINHAGRAFO_EXPORT TCfOpSlot {
    std::string Code;
    double Value = 0;
};

// The product lines of a document, loaded from a dataset through configurable field names, and
// the computation of the document's totals into its values record.
class LINHAGRAFO_EXPORT TNtfItensList : public TPersistent {
    LG_DECLARE_CLASS(TNtfItensList)
public:
    static constexpr int CfOpSlotCount = 10;

    // Owner holds the parameters, values and carrier the totals read and write; it may be null
    // for a list that only holds items (TotalizeItems and CalcularICMS then raise Exception).
    explicit TNtfItensList(TNtfDocument* Owner = nullptr);
    ~TNtfItensList() override;

    TNtfDocument* Owner() const { return FOwner; }

    // Appends a new empty item; returns its index (from 0).
    int AddItem();
    // Frees and removes item Index; an index outside 0..count-1 does nothing.
    void DeleteItem(int Index);
    // Delete every item, from the last to the first.
    void Clear();
    void RemoveLista() { Clear(); }
    int GetItemsCount() const { return static_cast<int>(FItems.size()); }
    // The item, or null when Index is outside 0..count-1.
    TNtfItem* GetItem(int Index) const;

    // The item being printed (-1 when none); the document component sets it while it writes the
    // item block, and the translator's item keys read it. Any value is accepted; one outside the
    // items simply gives no current item.
    int CurrentIndex() const { return FCurrentIndex; }
    void SetCurrentIndex(int Value) { FCurrentIndex = Value; }
    TNtfItem* CurrentItem() const { return GetItem(FCurrentIndex); }

    // The model's item lines (its "ItensNota" section).
    const TStringList& LinesDrv() const { return FLinesDrv; }
    // Copies Lines into the item lines; null does nothing.
    void SetLinesDrv(const TStringList* Lines);

    // Published: the source of the items; not owned. Null clears the binding. The document
    // component clears it when the dataset is destroyed.
    TDataSet* DataSet() const { return FDataSet; }
    // The document component is told when the dataset goes, and clears it.
    void SetDataSet(TDataSet* Value);
    TPersistent* GetOwner() const override;

    // Appends one item per record of DataSet, each read through the eighteen field names, and
    // returns the dataset to the record it was on. Nothing happens when there is no dataset, it
    // is closed or it holds no records. Dataset errors (EDatabaseError) pass to the caller, with
    // the dataset's controls enabled again.
    void LoadFromDataSet();

    // Empties the ten CFOP slots.
    void ZeraCfOps();
    // Adds Value to the slot of Code (an empty Code counts as "512"). A new code takes the first
    // free slot, stored cut to three characters; when all ten slots hold other codes, the value
    // is dropped. Codes compare as exact texts, so a code longer than three characters never
    // matches its own cut form and takes a new slot each time.
    void SomaCfOP(const std::string& Code, double Value);
    // The same as SomaCfOP, for calculation handlers.
    void AddCfOPValue(const std::string& Code, double Value) { SomaCfOP(Code, Value); }
    // "Total CFOP <code>: <sum>" with the sum right-aligned in (at least) ten columns and two
    // decimals, rounded half away from zero as every printed amount, with the locale's decimal
    // separator and no thousands separators; empty for N outside 1..10 or a free slot.
    std::string GetCfOpValue(int N) const;
    // Slot N (1..10) as it stands; N outside that range is std::out_of_range.
    const TCfOpSlot& CfOpSlot(int N) const { return FCfOps.at(static_cast<size_t>(N - 1)); }

    // Loads the items (LoadFromDataSet) and computes the document totals into the owner's values
    // record; with a calculation handler set, calls it instead of the built-in computation.
    // Raises Exception when the list has no owner.
    void TotalizeItems();
    // Adds Item's ICMS (own operation or substitution, by the first situation digit of its St) to
    // the four running sums and writes the line's ICMS into Item.ValIcms; an item without a rate
    // gets the default rate of the parameters. Substitution already paid (digit 6) goes into the
    // values record's BaseStAnt and ValStAnt instead. Amounts in currency units, rates in percent.
    // Raises Exception when the list has no owner.
    void CalcularICMS(TNtfItem& Item, double& BaseIcms, double& ValIcms, double& BaseSub, double& ValSub);

    // Replaces the built-in computation of TotalizeItems; called with this list as the sender.
    // The document component copies its OnCalcNota here before each print.
    TNotifyEvent OnCalcNota;

    // The eighteen field names, published, all empty at first; an empty or unknown name leaves
    // the item's field empty or 0.
    const std::string& CodigoFieldName() const { return FFieldNames[0]; }
    void SetCodigoFieldName(const std::string& V) { FFieldNames[0] = V; }
    const std::string& DescFieldName() const { return FFieldNames[1]; }
    void SetDescFieldName(const std::string& V) { FFieldNames[1] = V; }
    const std::string& TextoFieldName() const { return FFieldNames[2]; }
    void SetTextoFieldName(const std::string& V) { FFieldNames[2] = V; }
    const std::string& StFieldName() const { return FFieldNames[3]; }
    void SetStFieldName(const std::string& V) { FFieldNames[3] = V; }
    const std::string& ClasseFieldName() const { return FFieldNames[4]; }
    void SetClasseFieldName(const std::string& V) { FFieldNames[4] = V; }
    const std::string& UnidFieldName() const { return FFieldNames[5]; }
    void SetUnidFieldName(const std::string& V) { FFieldNames[5] = V; }
    const std::string& QuantFieldName() const { return FFieldNames[6]; }
    void SetQuantFieldName(const std::string& V) { FFieldNames[6] = V; }
    const std::string& ValUnitFieldName() const { return FFieldNames[7]; }
    void SetValUnitFieldName(const std::string& V) { FFieldNames[7] = V; }
    const std::string& ValTotFieldName() const { return FFieldNames[8]; }
    void SetValTotFieldName(const std::string& V) { FFieldNames[8] = V; }
    const std::string& IcmsFieldName() const { return FFieldNames[9]; }
    void SetIcmsFieldName(const std::string& V) { FFieldNames[9] = V; }
    const std::string& IpiFieldName() const { return FFieldNames[10]; }
    void SetIpiFieldName(const std::string& V) { FFieldNames[10] = V; }
    const std::string& ValIpiFieldName() const { return FFieldNames[11]; }
    void SetValIpiFieldName(const std::string& V) { FFieldNames[11] = V; }
    const std::string& IssFieldName() const { return FFieldNames[12]; }
    void SetIssFieldName(const std::string& V) { FFieldNames[12] = V; }
    const std::string& BaseIcmsFieldName() const { return FFieldNames[13]; }
    void SetBaseIcmsFieldName(const std::string& V) { FFieldNames[13] = V; }
    const std::string& Red_BaseFieldName() const { return FFieldNames[14]; }
    void SetRed_BaseFieldName(const std::string& V) { FFieldNames[14] = V; }
    const std::string& IcmsSt_AddFieldName() const { return FFieldNames[15]; }
    void SetIcmsSt_AddFieldName(const std::string& V) { FFieldNames[15] = V; }
    const std::string& IcmsSt_AntFieldName() const { return FFieldNames[16]; }
    void SetIcmsSt_AntFieldName(const std::string& V) { FFieldNames[16] = V; }
    const std::string& CfOpFieldName() const { return FFieldNames[17]; }
    void SetCfOpFieldName(const std::string& V) { FFieldNames[17] = V; }

    // Assign is TPersistent's: an item list belongs to its component, so copying one into
    // another is refused with EConvertError.

private:
    void CheckOwner() const;

    TNtfDocument* FOwner;
    std::vector<std::unique_ptr<TNtfItem>> FItems;
    TStringList FLinesDrv;
    int FCurrentIndex = -1;
    std::array<TCfOpSlot, CfOpSlotCount> FCfOps;
    TDataSet* FDataSet = nullptr;
    std::array<std::string, 18> FFieldNames;
};

}  // namespace linhagrafo
