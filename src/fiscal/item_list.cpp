/*
 * Holds the items of a fiscal document and works out its totals. TotalizeItems is the main path:
 * it loads items from the dataset, then either hands over to the OnCalcNota handler or runs its
 * own calculation, in which SomaCfOP groups values by code and CalcularICMS adds each item to the
 * tax sums. Discount, freight and insurance are applied to those sums afterwards, and the results
 * go into the owner document's values. ForEachRecord is the shared dataset walk that returns the
 * cursor to its place.
 */
#include "linhagrafo/fiscal/item_list.h"

#include <cmath>

#include "dataset_walk_p.h"
#include "linhagrafo/fiscal/fiscal_error.h"
#include "linhagrafo/fiscal/records.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

LG_DEFINE_CLASS(TNtfItensList, TPersistent, [](auto& c) {
    c.template Reference<TDataSet>("DataSet", &TNtfItensList::DataSet, &TNtfItensList::SetDataSet);
    c.String("CodigoFieldName", &TNtfItensList::CodigoFieldName, &TNtfItensList::SetCodigoFieldName);
    c.String("DescFieldName", &TNtfItensList::DescFieldName, &TNtfItensList::SetDescFieldName);
    c.String("TextoFieldName", &TNtfItensList::TextoFieldName, &TNtfItensList::SetTextoFieldName);
    c.String("StFieldName", &TNtfItensList::StFieldName, &TNtfItensList::SetStFieldName);
    c.String("ClasseFieldName", &TNtfItensList::ClasseFieldName, &TNtfItensList::SetClasseFieldName);
    c.String("UnidFieldName", &TNtfItensList::UnidFieldName, &TNtfItensList::SetUnidFieldName);
    c.String("QuantFieldName", &TNtfItensList::QuantFieldName, &TNtfItensList::SetQuantFieldName);
    c.String("ValUnitFieldName", &TNtfItensList::ValUnitFieldName, &TNtfItensList::SetValUnitFieldName);
    c.String("ValTotFieldName", &TNtfItensList::ValTotFieldName, &TNtfItensList::SetValTotFieldName);
    c.String("IcmsFieldName", &TNtfItensList::IcmsFieldName, &TNtfItensList::SetIcmsFieldName);
    c.String("IpiFieldName", &TNtfItensList::IpiFieldName, &TNtfItensList::SetIpiFieldName);
    c.String("ValIpiFieldName", &TNtfItensList::ValIpiFieldName, &TNtfItensList::SetValIpiFieldName);
    c.String("IssFieldName", &TNtfItensList::IssFieldName, &TNtfItensList::SetIssFieldName);
    c.String("BaseIcmsFieldName", &TNtfItensList::BaseIcmsFieldName, &TNtfItensList::SetBaseIcmsFieldName);
    c.String("Red_BaseFieldName", &TNtfItensList::Red_BaseFieldName, &TNtfItensList::SetRed_BaseFieldName);
    c.String("IcmsSt_AddFieldName", &TNtfItensList::IcmsSt_AddFieldName, &TNtfItensList::SetIcmsSt_AddFieldName);
    c.String("IcmsSt_AntFieldName", &TNtfItensList::IcmsSt_AntFieldName, &TNtfItensList::SetIcmsSt_AntFieldName);
    c.String("CfOpFieldName", &TNtfItensList::CfOpFieldName, &TNtfItensList::SetCfOpFieldName);
})

namespace {

// A * B, or 0 when the product is not a finite number: one bad item value must not poison the
// totals of the whole document.
double SafeProduct(double A, double B) {
    const double r = A * B;
    return std::isfinite(r) ? r : 0.0;
}

}  // namespace

TNtfItensList::TNtfItensList(TNtfDocument* Owner) : FOwner(Owner) {}

TNtfItensList::~TNtfItensList() { Clear(); }

void TNtfItensList::SetDataSet(TDataSet* Value) {
    FDataSet = Value;
    WatchFromOwner(this, Value);
}

// The result is null when the list has no document, or when the document is not a component.
TPersistent* TNtfItensList::GetOwner() const { return dynamic_cast<TComponent*>(FOwner); }

// Items are held by pointer, so growing the list does not move them and pointers from GetItem stay
// valid.
int TNtfItensList::AddItem() {
    FItems.push_back(std::make_unique<TNtfItem>());
    return static_cast<int>(FItems.size()) - 1;
}

// Later items move down by one, so indexes kept by a caller change; an index out of range is
// ignored.
void TNtfItensList::DeleteItem(int Index) {
    if (Index < 0 || Index >= GetItemsCount()) return;
    FItems.erase(FItems.begin() + Index);
}

void TNtfItensList::Clear() {
    while (!FItems.empty()) FItems.pop_back();
}

// The list keeps ownership: the pointer is good until the item is deleted or the list is cleared.
TNtfItem* TNtfItensList::GetItem(int Index) const {
    if (Index < 0 || Index >= GetItemsCount()) return nullptr;
    return FItems[static_cast<size_t>(Index)].get();
}

void TNtfItensList::SetLinesDrv(const TStringList* Lines) {
    if (Lines) FLinesDrv.Assign(Lines);
}

// Rows are appended after the items already in the list. Each item receives its field names before
// LoadFromTable is called on it.
void TNtfItensList::LoadFromDataSet() {
    if (!FDataSet) return;
    TDataSet* ds = FDataSet;
    ForEachRecord(*ds, [&] {
        TNtfItem* item = GetItem(AddItem());
        item->CodigoFieldName = CodigoFieldName();
        item->DescFieldName = DescFieldName();
        item->TextoFieldName = TextoFieldName();
        item->StFieldName = StFieldName();
        item->ClasseFieldName = ClasseFieldName();
        item->UnidFieldName = UnidFieldName();
        item->QuantFieldName = QuantFieldName();
        item->ValUnitFieldName = ValUnitFieldName();
        item->ValTotFieldName = ValTotFieldName();
        item->IcmsFieldName = IcmsFieldName();
        item->IpiFieldName = IpiFieldName();
        item->ValIpiFieldName = ValIpiFieldName();
        item->IssFieldName = IssFieldName();
        item->BaseIcmsFieldName = BaseIcmsFieldName();
        item->Red_BaseFieldName = Red_BaseFieldName();
        item->IcmsSt_AddFieldName = IcmsSt_AddFieldName();
        item->IcmsSt_AntFieldName = IcmsSt_AntFieldName();
        item->CfOpFieldName = CfOpFieldName();
        item->LoadFromTable(ds);
    });
}

// Fn runs once per record with the cursor on it, and must not move the cursor itself, since the
// loop advances from wherever Fn leaves it. A closed or empty dataset gives no calls.
void ForEachRecord(TDataSet& DS, const std::function<void()>& Fn) {
    if (!DS.Active() || DS.RecordCount() <= 0) return;
    DS.DisableControls();
    TBookmark mark = DS.GetBookmark();
    // The dataset goes back where the application left it, also when a record fails to load.
    struct TRestore {
        TDataSet& DS;
        TBookmark& Mark;
        // Runs on normal exit and during unwinding alike. The bookmark is used before it is freed,
        // and controls come back last so that the moves in between happen while they are disabled.
        // A failed return is swallowed because an exception leaving a destructor would end the
        // program.
        ~TRestore() {
            try {
                DS.GotoBookmark(Mark);
            } catch (const Exception&) {
                // The records changed under the bookmark; the cursor stays where loading stopped.
            }
            DS.FreeBookmark(Mark);
            DS.EnableControls();
        }
    } restore{DS, mark};
    for (DS.First(); !DS.Eof(); DS.Next()) Fn();
}

// An empty Code is what marks a slot as free, so resetting the slots also empties the grouping.
void TNtfItensList::ZeraCfOps() {
    for (auto& slot : FCfOps) slot = TCfOpSlot();
}

void TNtfItensList::SomaCfOP(const std::string& Code, double Value) {
    const std::string code = Code.empty() ? std::string("512") : Code;
    for (auto& slot : FCfOps) {
        // Slots fill from the front without gaps, so the search can stop at the first free one.
        if (slot.Code.empty()) {
            slot.Code = code.substr(0, 3);
            slot.Value = Value;
            return;
        }
        if (slot.Code == code) {
            slot.Value += Value;
            return;
        }
    }
    // Ten other codes already hold the slots: the form has room for no more.
}

// N counts from 1. A number out of range and an unused slot both give an empty text, so a caller
// can ask for every slot.
std::string TNtfItensList::GetCfOpValue(int N) const {
    if (N < 1 || N > CfOpSlotCount) return std::string();
    const TCfOpSlot& slot = FCfOps[static_cast<size_t>(N - 1)];
    if (slot.Code.empty()) return std::string();
    // Rounded as every other amount of the document (half away from zero on 15 digits), not by
    // the binary value as printf does: 2.675 prints 2,68 here as in the amount keys.
    std::string text = FormatFloat("0.00", slot.Value);
    // Amounts are right-aligned in 10 characters: "2,68" gets six spaces in front, and longer
    // amounts are not cut.
    if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
    return "Total CFOP " + slot.Code + ": " + text;
}

// Called first by the methods that reach through FOwner, which may be null.
void TNtfItensList::CheckOwner() const {
    if (!FOwner)
        throw ENtfError("TNtfItensList Erro: lista de itens sem documento para totalizar !");
}

// Adds one item to the four running sums, which the caller must start at zero, and stores the
// item's own tax in ValIcms for the taxed cases. The second character of St chooses the sums: 0
// and 2 go to the normal pair, 1, 3 and 7 to the substitution pair.
void TNtfItensList::CalcularICMS(TNtfItem& Item, double& BaseIcms, double& ValIcms, double& BaseSub,
                                 double& ValSub) {
    CheckOwner();
    TNTFParams& params = *FOwner->NTFParametros();
    // For St "020" the digit is '2'; a code shorter than two characters is treated as fully taxed.
    const char digit = Item.St.size() >= 2 ? Item.St[1] : '0';
    // A rate of 0 means none was given. The document's default is written into the item itself,
    // before the digit is looked at, so untaxed items receive it too.
    if (Item.Icms == 0) Item.Icms = static_cast<double>(params.IcmsPadrao());
    double rate = Item.Icms;
    double base = Item.ValTot;
    // The added margin raises the base: ValTot 100 with IcmsSt_Add 40 gives 140, which at a rate
    // of 18 yields 25.20.
    if ((digit == '1' || digit == '3' || digit == '7') && Item.IcmsSt_Add > 0)
        base = (Item.IcmsSt_Add / 100) * base + base;
    switch (digit) {
        case '0':
            BaseIcms += base;
            Item.ValIcms = SafeProduct(rate / 100, base);
            ValIcms += Item.ValIcms;
            break;
        case '1':
        case '3':
            BaseSub += base;
            Item.ValIcms = SafeProduct(rate / 100, base);
            ValSub += Item.ValIcms;
            break;
        case '2':
        case '7': {
            double& sumBase = digit == '2' ? BaseIcms : BaseSub;
            double& sumVal = digit == '2' ? ValIcms : ValSub;
            // With base 200, rate 18 and Red_Base 25, the sum grows by 150 and the rate falls to
            // 13.5. The tax is then 13.5% of 200, or 27, the same as 18% of 150. Reducing the base
            // here as well would count the reduction twice.
            if (Item.Red_Base > 0) {
                sumBase += base - base * Item.Red_Base / 100;
                rate = rate - rate * Item.Red_Base / 100;
            } else {
                sumBase += base;
            }
            // The reduction is carried by the rate, so the value is taken on the full base.
            Item.ValIcms = SafeProduct(rate / 100, base);
            sumVal += Item.ValIcms;
            break;
        }
        case '6': {
            // These two amounts accumulate directly in the document, not in the caller's sums.
            // IcmsSt_Ant is taken per unit: 1.5 with a quantity of 10 adds 15.
            TNtfValores& val = *FOwner->NTFValores();
            val.SetBaseStAnt(val.BaseStAnt() + Item.ValTot);
            val.SetValStAnt(val.ValStAnt() + Item.IcmsSt_Ant * Item.Quant);
            break;
        }
        default:
            // 4 exempt, 5 suspended, 8 and 9 other: no ICMS on the document.
            break;
    }
}

// The order matters: the default rate must be set before CalcularICMS needs it, and the items must
// be loaded before the discount percentage and the sums are taken.
void TNtfItensList::TotalizeItems() {
    CheckOwner();
    TNTFParams& params = *FOwner->NTFParametros();
    TNtfValores& val = *FOwner->NTFValores();
    const TNtfTransportador& transp = *FOwner->NTFTransportador();
    // Used only when the document has no default rate; the value stays in its parameters
    // afterwards.
    if (params.IcmsPadrao() == 0) params.SetIcmsPadrao(17.0);
    LoadFromDataSet();
    ZeraCfOps();
    // The handler finds the items loaded and the code slots empty. It replaces everything below,
    // so no total is computed or written here when it is set.
    if (OnCalcNota) {
        OnCalcNota(this);
        return;
    }

    const double desconto = static_cast<double>(val.Desconto());
    double pct = 0;
    // The discount becomes a percentage of the item total so that it can be spread over the taxes:
    // 50 on 1000 is 5. With an item total of zero or less the percentage stays 0.
    if (desconto > 0) {
        double s = 0;
        for (const auto& item : FItems) s += item->ValTot;
        if (s > 0) pct = desconto * 100 / s;
    }

    double baseIcms = 0, valIcms = 0, baseSub = 0, valSub = 0, ipi = 0, products = 0, extras = 0;
    // CalcularICMS adds to these through the document, so they must restart at zero on each run.
    val.SetBaseStAnt(0);
    val.SetValStAnt(0);
    for (const auto& item : FItems) {
        SomaCfOP(item->CfOp, item->ValTot);
        CalcularICMS(*item, baseIcms, valIcms, baseSub, valSub);
        products += item->ValTot;
        // An item with rate 0 keeps the ValIpi it was loaded with, and that amount does not enter
        // the sum.
        if (item->Ipi != 0) {
            item->ValIpi = SafeProduct(item->Ipi / 100, item->ValTot);
            ipi += item->ValIpi;
        }
    }

    double descIpi = 0;
    // At 5 percent, an IPI of 100 gives a descIpi of 5 and leaves 95. The items' own ValIpi stay
    // undiscounted.
    if (pct != 0 && ipi > 0) {
        descIpi = pct / 100 * ipi;
        ipi -= descIpi;
    }
    // Products lose the whole amount, while bases and taxes lose the percentage: at 5 percent, a
    // base of 1000 with tax 170 becomes 950 with 161.50.
    if (desconto > 0) {
        products -= desconto;
        if (baseIcms > 0 && pct > 0) {
            baseIcms -= baseIcms * pct / 100;
            valIcms -= valIcms * pct / 100;
        }
        if (baseSub > 0 && pct > 0) {
            baseSub -= baseSub * pct / 100;
            valSub -= valSub * pct / 100;
        }
    }
    // Freight and insurance belong to the ICMS base and the total only when the issuer pays them.
    const double icmsPadrao = static_cast<double>(params.IcmsPadrao());
    if (transp.FlagFrete() == "2") {
        // Added after the discount, so the discount does not reduce them. They are taxed at the
        // document's default rate, not at the rates of the items.
        for (const double extra : {static_cast<double>(val.ValFrete()), static_cast<double>(val.ValSeguro())}) {
            if (!(extra > 0)) continue;
            extras += extra;
            baseIcms += extra;
            valIcms += icmsPadrao / 100 * extra;
        }
    }
    // ICMS in valIcms is not added, unlike substitution tax and IPI. Products of 950, IPI 95 and
    // freight 20 give 1065.
    const double totalNota = extras + valSub + ipi + products;

    val.SetBaseIcms(baseIcms);
    val.SetValIcms(valIcms);
    // The document shows an effective rate: 1000 at 18 plus 1000 at 12 is 300 on 2000, so 15.
    // Without tax or base the former rate stays.
    if (valIcms > 0 && baseIcms != 0) val.SetAliqICms(valIcms * 100 / baseIcms);
    val.SetBaseSub(baseSub);
    val.SetValSub(valSub);
    if (valSub > 0 && baseSub != 0) val.SetAliqSub(valSub * 100 / baseSub);
    val.SetValIpi(ipi);
    val.SetTotalProd(products);
    val.SetTotalNota(totalNota);
    val.SetDescIpi(descIpi);
}

}  // namespace linhagrafo
