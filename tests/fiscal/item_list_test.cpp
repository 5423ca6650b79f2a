#include "linhagrafo/fiscal/item_list.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fiscal/ntf_document_fixture.h"
#include "linhagrafo/fiscal/records.h"
#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/config.h"
#ifdef LINHAGRAFO_HAVE_SQLITE
#include "linhagrafo/data/sqlite_dataset.h"
#endif
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {
namespace {

using testing::TTestDocument;

struct TItemSpec {
    std::string St = "000";
    double ValTot = 0;
    double Icms = 18;
    std::string CfOp = "512";
    double Ipi = 0;
    double ValIpi = 0;
    double Red_Base = 0;
    double IcmsSt_Add = 0;
    double IcmsSt_Ant = 0;
    double Quant = 1;
};

struct TTotals {
    double BaseIcms = 0, ValIcms = 0, AliqICms = 0;
    double BaseSub = 0, ValSub = 0, AliqSub = 0;
    double BaseStAnt = 0, ValStAnt = 0;
    double ValIpi = 0, DescIpi = 0, TotalProd = 0, TotalNota = 0;
};

struct TTotalsCase {
    const char* Name = "";
    std::vector<TItemSpec> Items;
    double Desconto = 0;
    double ValFrete = 0;
    double ValSeguro = 0;
    std::string FlagFrete;
    double IcmsPadrao = 12;
    TTotals Expected;
    // GetCfOpValue(1), (2), ... for the used slots; every later slot must be empty.
    std::vector<std::string> CfOps;
};

// "Total CFOP <code>: " and the sum in ten columns with a decimal comma.
std::string Cf(const std::string& Code, const std::string& Sum) {
    return "Total CFOP " + Code + ": " + std::string(10 - Sum.size(), ' ') + Sum;
}

TItemSpec Taxed(double ValTot, double Icms = 18, std::string CfOp = "512") {
    TItemSpec s;
    s.ValTot = ValTot;
    s.Icms = Icms;
    s.CfOp = std::move(CfOp);
    return s;
}

TTotalsCase Make(const char* Name, std::vector<TItemSpec> Items) {
    TTotalsCase c;
    c.Name = Name;
    c.Items = std::move(Items);
    return c;
}

std::vector<TTotalsCase> TotalsCases() {
    std::vector<TTotalsCase> cases;
    {
        // Situation 0: the whole line total is the base, at the item's own rate.
        auto c = Make("Taxed0", {Taxed(100)});
        c.Expected = {.BaseIcms = 100, .ValIcms = 18, .AliqICms = 18, .TotalProd = 100, .TotalNota = 100};
        c.CfOps = {Cf("512", "100,00")};
        cases.push_back(c);
    }
    {
        // Situation 1 with a 40 % margin: the ST base is 140, at 18 % that is 25.2, and the
        // substitution ICMS is added to the invoice total.
        TItemSpec s = Taxed(100);
        s.St = "010";
        s.IcmsSt_Add = 40;
        auto c = Make("Subst1WithMargin", {s});
        c.Expected = {.BaseSub = 140, .ValSub = 25.2, .AliqSub = 18, .TotalProd = 100, .TotalNota = 125.2};
        c.CfOps = {Cf("512", "100,00")};
        cases.push_back(c);
    }
    {
        // Situation 2 with a 20 % reduction: base 80, the rate drops to 14.4 % and is applied to
        // the full 100, so the value is 14.4 and the effective rate on the reduced base is 18.
        TItemSpec s = Taxed(100);
        s.St = "020";
        s.Red_Base = 20;
        auto c = Make("ReducedBase2", {s});
        c.Expected = {.BaseIcms = 80, .ValIcms = 14.4, .AliqICms = 18, .TotalProd = 100, .TotalNota = 100};
        c.CfOps = {Cf("512", "100,00")};
        cases.push_back(c);
    }
    {
        // Situation 3 without a margin: substitution on the line total itself, 12 % of 200.
        TItemSpec s = Taxed(200, 12);
        s.St = "130";  // origin digit 1 does not count; the situation digit is the second character
        auto c = Make("Subst3NoMargin", {s});
        c.Expected = {.BaseSub = 200, .ValSub = 24, .AliqSub = 12, .TotalProd = 200, .TotalNota = 224};
        c.CfOps = {Cf("512", "200,00")};
        cases.push_back(c);
    }
    {
        // Situation 6: ST already paid, 2 per unit on 3 units; no ICMS of its own on the document.
        TItemSpec s = Taxed(50, 0);
        s.St = "060";
        s.IcmsSt_Ant = 2;
        s.Quant = 3;
        auto c = Make("SubstPaid6", {s});
        c.Expected = {.BaseStAnt = 50, .ValStAnt = 6, .TotalProd = 50, .TotalNota = 50};
        c.CfOps = {Cf("512", "50,00")};
        cases.push_back(c);
    }
    {
        // Situation 7: margin 50 gives 150; a 10 % reduction gives the base 135 and the rate
        // 16.2 %, taken on the full 150: 24.3 of substitution ICMS.
        TItemSpec s = Taxed(100);
        s.St = "070";
        s.Red_Base = 10;
        s.IcmsSt_Add = 50;
        auto c = Make("ReducedSubst7", {s});
        c.Expected = {.BaseSub = 135, .ValSub = 24.3, .AliqSub = 18, .TotalProd = 100, .TotalNota = 124.3};
        c.CfOps = {Cf("512", "100,00")};
        cases.push_back(c);
    }
    {
        // Situation 4 (exempt): counted in the products and the total, in no tax base.
        TItemSpec s = Taxed(100);
        s.St = "040";
        auto c = Make("Exempt4", {s});
        c.Expected = {.TotalProd = 100, .TotalNota = 100};
        c.CfOps = {Cf("512", "100,00")};
        cases.push_back(c);
    }
    {
        // An item without a rate takes the default rate, and a default of 0 becomes 17; a CST too
        // short to hold a situation digit counts as taxed.
        TItemSpec s = Taxed(100, 0);
        s.St = "";
        auto c = Make("DefaultRate17AndShortSt", {s});
        c.IcmsPadrao = 0;
        c.Expected = {.BaseIcms = 100, .ValIcms = 17, .AliqICms = 17, .TotalProd = 100, .TotalNota = 100};
        c.CfOps = {Cf("512", "100,00")};
        cases.push_back(c);
    }
    {
        // 600 + 400 with a discount of 100: pct 10, products 900, the ICMS base 1000 becomes 900
        // and its value 180 becomes 162.
        auto c = Make("DiscountSpreadOverIcms", {Taxed(600), Taxed(400)});
        c.Desconto = 100;
        c.Expected = {.BaseIcms = 900, .ValIcms = 162, .AliqICms = 18, .TotalProd = 900, .TotalNota = 900};
        c.CfOps = {Cf("512", "1000,00")};
        cases.push_back(c);
    }
    {
        // The same 10 % comes off the substitution base and value: 400 at 10 % gives 40, then
        // 360 and 36; the own ICMS 600/108 becomes 540/97.2.
        TItemSpec st = Taxed(400, 10);
        st.St = "010";
        auto c = Make("DiscountSpreadOverSubst", {Taxed(600), st});
        c.Desconto = 100;
        c.Expected = {.BaseIcms = 540, .ValIcms = 97.2, .AliqICms = 18, .BaseSub = 360, .ValSub = 36,
                      .AliqSub = 10, .TotalProd = 900, .TotalNota = 936};
        c.CfOps = {Cf("512", "1000,00")};
        cases.push_back(c);
    }
    {
        // IPI 10 % of 600 and 5 % of 400 is 80; the 10 % discount takes 8 off it.
        TItemSpec a = Taxed(600);
        a.Ipi = 10;
        TItemSpec b = Taxed(400);
        b.Ipi = 5;
        auto c = Make("IpiDiscount", {a, b});
        c.Desconto = 100;
        c.Expected = {.BaseIcms = 900, .ValIcms = 162, .AliqICms = 18, .ValIpi = 72, .DescIpi = 8,
                      .TotalProd = 900, .TotalNota = 972};
        c.CfOps = {Cf("512", "1000,00")};
        cases.push_back(c);
    }
    {
        // An IPI value without an IPI rate is not the item's IPI: it adds nothing.
        TItemSpec s = Taxed(100);
        s.ValIpi = 33;
        auto c = Make("IpiValueWithoutRateIgnored", {s});
        c.Expected = {.BaseIcms = 100, .ValIcms = 18, .AliqICms = 18, .TotalProd = 100, .TotalNota = 100};
        c.CfOps = {Cf("512", "100,00")};
        cases.push_back(c);
    }
    {
        // Freight paid under "1" is in neither the ICMS base nor the total.
        auto c = Make("FreightFlag1", {Taxed(100)});
        c.ValFrete = 50;
        c.FlagFrete = "1";
        c.Expected = {.BaseIcms = 100, .ValIcms = 18, .AliqICms = 18, .TotalProd = 100, .TotalNota = 100};
        c.CfOps = {Cf("512", "100,00")};
        cases.push_back(c);
    }
    {
        // Freight under "2" joins the base and the total, taxed at the default rate: 18 + 12 % of
        // 50 = 24 on a base of 150.
        auto c = Make("FreightFlag2", {Taxed(100)});
        c.ValFrete = 50;
        c.FlagFrete = "2";
        c.Expected = {.BaseIcms = 150, .ValIcms = 24, .AliqICms = 16, .TotalProd = 100, .TotalNota = 150};
        c.CfOps = {Cf("512", "100,00")};
        cases.push_back(c);
    }
    {
        // Insurance follows the freight's rule: under "1" ignored...
        auto c = Make("InsuranceFlag1", {Taxed(100)});
        c.ValSeguro = 30;
        c.FlagFrete = "1";
        c.Expected = {.BaseIcms = 100, .ValIcms = 18, .AliqICms = 18, .TotalProd = 100, .TotalNota = 100};
        c.CfOps = {Cf("512", "100,00")};
        cases.push_back(c);
    }
    {
        // ...under "2" both join: base 100 + 50 + 30, ICMS 18 + 6 + 3.6, total 180.
        auto c = Make("FreightAndInsuranceFlag2", {Taxed(100)});
        c.ValFrete = 50;
        c.ValSeguro = 30;
        c.FlagFrete = "2";
        c.Expected = {.BaseIcms = 180, .ValIcms = 27.6, .AliqICms = 27.6 * 100 / 180, .TotalProd = 100,
                      .TotalNota = 180};
        c.CfOps = {Cf("512", "100,00")};
        cases.push_back(c);
    }
    {
        // Nothing to spread the discount over: the products total goes negative, no rate is
        // written and no CFOP slot is used.
        auto c = Make("NoItemsWithDiscount", {});
        c.Desconto = 10;
        c.Expected = {.TotalProd = -10, .TotalNota = -10};
        cases.push_back(c);
    }
    {
        // The same code twice shares one slot; an empty code counts as "512".
        auto c = Make("CfOpSameCodeTwiceAndEmptyCode",
                      {Taxed(100, 18, "512"), Taxed(50, 18, "612"), Taxed(25, 18, "")});
        c.Expected = {.BaseIcms = 175, .ValIcms = 31.5, .AliqICms = 18, .TotalProd = 175, .TotalNota = 175};
        c.CfOps = {Cf("512", "125,00"), Cf("612", "50,00")};
        cases.push_back(c);
    }
    {
        // Eleven codes: the ten slots fill in order and the eleventh is not totalled, though
        // its amount is still in the products.
        auto c = Make("CfOpElevenCodes", {});
        for (int i = 0; i < 11; ++i) {
            c.Items.push_back(Taxed(10, 18, std::to_string(101 + i)));
            if (i < 10) c.CfOps.push_back(Cf(std::to_string(101 + i), "10,00"));
        }
        c.Expected = {.BaseIcms = 110, .ValIcms = 19.8, .AliqICms = 18, .TotalProd = 110, .TotalNota = 110};
        cases.push_back(c);
    }
    {
        // A four-character code is stored cut to three and never matches itself again, so each
        // occurrence takes a slot of its own.
        auto c = Make("CfOpLongCodeTakesNewSlots", {Taxed(10, 18, "5102"), Taxed(20, 18, "5102")});
        c.Expected = {.BaseIcms = 30, .ValIcms = 5.4, .AliqICms = 18, .TotalProd = 30, .TotalNota = 30};
        c.CfOps = {Cf("510", "10,00"), Cf("510", "20,00")};
        cases.push_back(c);
    }
    return cases;
}

class TotalsTest : public ::testing::TestWithParam<TTotalsCase> {
protected:
    TFormatSettingsPin FPin{BrazilianFormatSettings()};
};

TEST_P(TotalsTest, TotalizeItems) {
    const TTotalsCase& c = GetParam();
    TTestDocument doc;
    doc.Params.SetIcmsPadrao(c.IcmsPadrao);
    doc.Val.SetDesconto(c.Desconto);
    doc.Val.SetValFrete(c.ValFrete);
    doc.Val.SetValSeguro(c.ValSeguro);
    doc.Transp.SetFlagFrete(c.FlagFrete);
    // Left over from an earlier document: the totals must start again from zero.
    doc.Val.SetBaseStAnt(999);
    doc.Val.SetValStAnt(999);
    for (const TItemSpec& s : c.Items) {
        TNtfItem* item = doc.Itens.GetItem(doc.Itens.AddItem());
        item->St = s.St;
        item->ValTot = s.ValTot;
        item->Icms = s.Icms;
        item->CfOp = s.CfOp;
        item->Ipi = s.Ipi;
        item->ValIpi = s.ValIpi;
        item->Red_Base = s.Red_Base;
        item->IcmsSt_Add = s.IcmsSt_Add;
        item->IcmsSt_Ant = s.IcmsSt_Ant;
        item->Quant = s.Quant;
    }
    doc.Itens.TotalizeItems();

    const TTotals& e = c.Expected;
    const double eps = 1e-9;
    EXPECT_NEAR(static_cast<double>(doc.Val.BaseIcms()), e.BaseIcms, eps);
    EXPECT_NEAR(static_cast<double>(doc.Val.ValIcms()), e.ValIcms, eps);
    EXPECT_NEAR(static_cast<double>(doc.Val.AliqICms()), e.AliqICms, eps);
    EXPECT_NEAR(static_cast<double>(doc.Val.BaseSub()), e.BaseSub, eps);
    EXPECT_NEAR(static_cast<double>(doc.Val.ValSub()), e.ValSub, eps);
    EXPECT_NEAR(static_cast<double>(doc.Val.AliqSub()), e.AliqSub, eps);
    EXPECT_NEAR(static_cast<double>(doc.Val.BaseStAnt()), e.BaseStAnt, eps);
    EXPECT_NEAR(static_cast<double>(doc.Val.ValStAnt()), e.ValStAnt, eps);
    EXPECT_NEAR(static_cast<double>(doc.Val.ValIpi()), e.ValIpi, eps);
    EXPECT_NEAR(static_cast<double>(doc.Val.DescIpi()), e.DescIpi, eps);
    EXPECT_NEAR(static_cast<double>(doc.Val.TotalProd()), e.TotalProd, eps);
    EXPECT_NEAR(static_cast<double>(doc.Val.TotalNota()), e.TotalNota, eps);
    for (int n = 1; n <= 10; ++n) {
        const std::string expected =
            n <= static_cast<int>(c.CfOps.size()) ? c.CfOps[static_cast<size_t>(n - 1)] : std::string();
        EXPECT_EQ(doc.Itens.GetCfOpValue(n), expected) << "slot " << n;
    }
    if (c.IcmsPadrao == 0) {
        EXPECT_EQ(doc.Params.IcmsPadrao(), 17.0L);
    }
}

INSTANTIATE_TEST_SUITE_P(NtfItensList, TotalsTest, ::testing::ValuesIn(TotalsCases()),
                         [](const ::testing::TestParamInfo<TTotalsCase>& Info) { return Info.param.Name; });

TEST(NtfItensList, CalcularICMSWritesItemValues) {
    TTestDocument doc;
    double baseIcms = 0, valIcms = 0, baseSub = 0, valSub = 0;
    TNtfItem reduced;
    reduced.St = "020";
    reduced.ValTot = 100;
    reduced.Icms = 18;
    reduced.Red_Base = 20;
    doc.Itens.CalcularICMS(reduced, baseIcms, valIcms, baseSub, valSub);
    // The sums are running totals: the second call adds to the first.
    doc.Itens.CalcularICMS(reduced, baseIcms, valIcms, baseSub, valSub);
    EXPECT_NEAR(reduced.ValIcms, 14.4, 1e-9);
    EXPECT_EQ(reduced.Icms, 18);  // the reduced rate is not written back into the item
    EXPECT_NEAR(baseIcms, 160, 1e-9);
    EXPECT_NEAR(valIcms, 28.8, 1e-9);

    TNtfItem paid;
    paid.St = "060";
    paid.ValTot = 40;
    paid.ValIcms = 7;
    paid.IcmsSt_Ant = 1.5;
    paid.Quant = 2;
    doc.Itens.CalcularICMS(paid, baseIcms, valIcms, baseSub, valSub);
    EXPECT_EQ(paid.ValIcms, 7);  // already-paid substitution leaves the line's ICMS as it was
    EXPECT_EQ(paid.Icms, 12);    // but the item still receives the default rate
    EXPECT_NEAR(static_cast<double>(doc.Val.BaseStAnt()), 40, 1e-9);
    EXPECT_NEAR(static_cast<double>(doc.Val.ValStAnt()), 3, 1e-9);
    EXPECT_NEAR(baseSub + valSub, 0, 1e-12);
}

TEST(NtfItensList, WithoutOwnerTotalsRaise) {
    TNtfItensList list;
    TNtfItem item;
    double a = 0, b = 0, c = 0, d = 0;
    EXPECT_THROW(list.CalcularICMS(item, a, b, c, d), Exception);
    EXPECT_THROW(list.TotalizeItems(), Exception);
}

TEST(NtfItensList, CalculationHandlerReplacesTheBuiltInTotals) {
    TFormatSettingsPin pin(BrazilianFormatSettings());
    TTestDocument doc;
    doc.Params.SetIcmsPadrao(0);
    doc.Itens.SomaCfOP("999", 1);  // from an earlier run: emptied before the handler runs
    TNtfItem* item = doc.Itens.GetItem(doc.Itens.AddItem());
    item->ValTot = 100;
    TPersistent* sender = nullptr;
    std::string slotSeen = "unset";
    doc.Itens.OnCalcNota = [&](TPersistent* Sender) {
        sender = Sender;
        slotSeen = doc.Itens.GetCfOpValue(1);
        doc.Itens.AddCfOPValue("611", 12.5);
        doc.Val.SetTotalNota(42);
    };
    doc.Itens.TotalizeItems();
    EXPECT_EQ(sender, &doc.Itens);
    EXPECT_EQ(slotSeen, "");
    EXPECT_EQ(doc.Itens.GetCfOpValue(1), Cf("611", "12,50"));
    EXPECT_EQ(doc.Val.TotalNota(), 42.0L);
    EXPECT_EQ(doc.Val.TotalProd(), 0.0L);  // the built-in totals did not run
    EXPECT_EQ(doc.Params.IcmsPadrao(), 17.0L);  // the default rate is fixed before the handler
}

TEST(NtfItensList, CfOpValueFollowsTheLocaleAndRejectsBadSlots) {
    TNtfItensList list;
    list.SomaCfOP("512", 1234567.891);
    {
        TFormatSettingsPin pin(BrazilianFormatSettings());
        // No thousands separator, two decimals, ten columns.
        EXPECT_EQ(list.GetCfOpValue(1), "Total CFOP 512: 1234567,89");
    }
    {
        TFormatSettingsPin pin(DefaultFormatSettings());
        EXPECT_EQ(list.GetCfOpValue(1), "Total CFOP 512: 1234567.89");
    }
    {
        // Rounded half away from zero like every amount of the document: 2.675 (binary
        // 2.67499999...) is 2,68 as in the amount keys, not printf's 2,67.
        TFormatSettingsPin pin(BrazilianFormatSettings());
        TNtfItensList half;
        half.SomaCfOP("501", 2.675);
        half.SomaCfOP("502", -0.001);
        half.SomaCfOP("503", 12345678.9);
        EXPECT_EQ(half.GetCfOpValue(1), "Total CFOP 501:       2,68");
        EXPECT_EQ(half.GetCfOpValue(2), "Total CFOP 502:       0,00") << "no minus sign on a zero";
        EXPECT_EQ(half.GetCfOpValue(3), "Total CFOP 503: 12345678,90") << "wider than ten columns: not cut";
    }
    EXPECT_EQ(list.GetCfOpValue(0), "");
    EXPECT_EQ(list.GetCfOpValue(2), "");
    EXPECT_EQ(list.GetCfOpValue(11), "");
    list.ZeraCfOps();
    EXPECT_EQ(list.GetCfOpValue(1), "");
    EXPECT_EQ(list.CfOpSlot(1).Value, 0);
}

TEST(NtfItensList, ItemsAndLines) {
    TNtfItensList list;
    EXPECT_EQ(list.CurrentIndex(), -1);
    EXPECT_EQ(list.AddItem(), 0);
    EXPECT_EQ(list.AddItem(), 1);
    EXPECT_EQ(list.AddItem(), 2);
    list.GetItem(2)->Codigo = "C";
    list.DeleteItem(-1);
    list.DeleteItem(3);
    EXPECT_EQ(list.GetItemsCount(), 3);
    list.DeleteItem(1);
    ASSERT_EQ(list.GetItemsCount(), 2);
    EXPECT_EQ(list.GetItem(1)->Codigo, "C");
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    list.SetCurrentIndex(1);
    EXPECT_EQ(list.CurrentItem(), list.GetItem(1));
    list.SetCurrentIndex(5);
    EXPECT_EQ(list.CurrentItem(), nullptr);
    list.Clear();
    EXPECT_EQ(list.GetItemsCount(), 0);

    TStringList lines{"  #A#", "#B#  "};
    list.SetLinesDrv(&lines);
    EXPECT_EQ(list.LinesDrv(), lines);
    list.SetLinesDrv(nullptr);
    EXPECT_EQ(list.LinesDrv(), lines);
}

TEST(NtfItensList, AssignIsRefusedAndPropertiesArePublished) {
    TNtfItensList a, b;
    EXPECT_THROW(a.Assign(&b), EConvertError);
    const TClassInfo& info = TNtfItensList::StaticClassInfo();
    ASSERT_NE(info.FindProp("DataSet"), nullptr);
    EXPECT_EQ(info.FindProp("DataSet")->Kind, TPropKind::Reference);
    const TPropInfo* p = info.FindProp("IcmsSt_AntFieldName");
    ASSERT_NE(p, nullptr);
    p->SetStr(&a, "ANT");
    EXPECT_EQ(a.IcmsSt_AntFieldName(), "ANT");
    int fieldNames = 0;
    for (const TPropInfo* prop : info.AllProps())
        if (prop->Kind == TPropKind::String) ++fieldNames;
    EXPECT_EQ(fieldNames, 18);
}

class LoadFromDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        FData.AddFieldDef("COD", ftString, 10);
        FData.AddFieldDef("QTD", ftFloat);
        FData.AddFieldDef("TOTAL", ftFloat);
        FData.AddFieldDef("CFOP", ftString, 3);
        FData.AppendRecord({std::string("A1"), 2.0L, 20.0L, std::string("512")});
        FData.AppendRecord({std::string("B2"), 3.0L, 45.0L, std::string("612")});
        FData.AppendRecord({std::string("C3"), 1.0L, 5.0L, std::monostate()});
        FDoc.Itens.SetCodigoFieldName("cod");  // letter case of field names does not count
        FDoc.Itens.SetQuantFieldName("QTD");
        FDoc.Itens.SetValTotFieldName("TOTAL");
        FDoc.Itens.SetCfOpFieldName("CFOP");
        FDoc.Itens.SetIpiFieldName("NO_SUCH_FIELD");
        FDoc.Itens.SetDataSet(&FData);
    }
    TMemDataSet FData{nullptr};
    TTestDocument FDoc;
};

TEST_F(LoadFromDataSetTest, LoadsEveryRecordAndReturnsToTheCurrentOne) {
    FData.Open();
    FData.SetRecNo(2);
    int changes = 0;
    TDataSource source(nullptr);
    source.SetDataSet(&FData);
    source.OnDataChange = [&](TPersistent*, TField*) { ++changes; };
    FDoc.Itens.LoadFromDataSet();
    ASSERT_EQ(FDoc.Itens.GetItemsCount(), 3);
    EXPECT_EQ(FData.RecNo(), 2);
    EXPECT_FALSE(FData.ControlsDisabled());
    // The walk through the records reached observers as one change at most, not one per record.
    EXPECT_LE(changes, 1);
    const TNtfItem* b = FDoc.Itens.GetItem(1);
    EXPECT_EQ(b->Codigo, "B2");
    EXPECT_EQ(b->Quant, 3);
    EXPECT_EQ(b->ValTot, 45);
    EXPECT_EQ(b->CfOp, "612");
    EXPECT_EQ(b->Ipi, 0);  // a field the dataset lacks gives 0
    EXPECT_EQ(b->Desc, "");
    EXPECT_EQ(b->QuantFieldName, "QTD");  // the item keeps the names it was loaded with
    EXPECT_EQ(FDoc.Itens.GetItem(2)->CfOp, "");

    // A second load appends: the list is emptied only by Clear.
    FDoc.Itens.LoadFromDataSet();
    EXPECT_EQ(FDoc.Itens.GetItemsCount(), 6);
    FData.Close();
}

TEST_F(LoadFromDataSetTest, TotalizeLoadsFromTheDataSet) {
    TFormatSettingsPin pin(BrazilianFormatSettings());
    FData.Open();
    FDoc.Itens.TotalizeItems();
    EXPECT_EQ(FDoc.Itens.GetItemsCount(), 3);
    // All taxed at the default 12 %: 70 of products, the empty code totalled under 512.
    EXPECT_NEAR(static_cast<double>(FDoc.Val.ValIcms()), 8.4, 1e-9);
    EXPECT_EQ(FDoc.Itens.GetCfOpValue(1), Cf("512", "25,00"));
    EXPECT_EQ(FDoc.Itens.GetCfOpValue(2), Cf("612", "45,00"));
}

TEST_F(LoadFromDataSetTest, NothingFromAClosedEmptyOrMissingDataSet) {
    FDoc.Itens.LoadFromDataSet();  // closed
    EXPECT_EQ(FDoc.Itens.GetItemsCount(), 0);
    FData.EmptyDataSet();
    FData.Open();
    FDoc.Itens.LoadFromDataSet();  // open, no records
    EXPECT_EQ(FDoc.Itens.GetItemsCount(), 0);
    FDoc.Itens.SetDataSet(nullptr);
    FDoc.Itens.LoadFromDataSet();
    EXPECT_EQ(FDoc.Itens.GetItemsCount(), 0);
    EXPECT_EQ(FDoc.Itens.DataSet(), nullptr);
}

#ifdef LINHAGRAFO_HAVE_SQLITE
// Order items straight from a database query, with numbers stored as SQLite reals and integers
// and a CST kept as text so its leading zero survives.
TEST(NtfItensList, LoadsFromASQLiteQuery) {
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / "lg-itens-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string db = dir + "/pedidos.db";
    std::ofstream(db).close();  // the connection opens existing files only
    {
        TFormatSettingsPin pin(BrazilianFormatSettings());
        TSQLiteConnection conn(nullptr);
        conn.SetDatabaseName(db);
        conn.SetAllowWrites(true);
        conn.ExecSQL(
            "CREATE TABLE Itens (Cod VARCHAR(10), St VARCHAR(3), Qtd INTEGER, Total REAL, Aliq REAL);"
            "INSERT INTO Itens VALUES ('P1', '020', 2, 100.0, 18);"
            "INSERT INTO Itens VALUES ('P2', '000', 1, 50.5, 0);");
        TSQLiteQuery query(nullptr);
        query.SetConnection(&conn);
        query.SQL().SetText("SELECT * FROM Itens ORDER BY Cod");
        query.Open();
        TTestDocument doc;
        doc.Itens.SetCodigoFieldName("Cod");
        doc.Itens.SetStFieldName("St");
        doc.Itens.SetQuantFieldName("Qtd");
        doc.Itens.SetValTotFieldName("Total");
        doc.Itens.SetIcmsFieldName("Aliq");
        doc.Itens.SetDataSet(&query);
        doc.Itens.TotalizeItems();
        ASSERT_EQ(doc.Itens.GetItemsCount(), 2);
        EXPECT_EQ(doc.Itens.GetItem(0)->St, "020");
        EXPECT_EQ(doc.Itens.GetItem(0)->Quant, 2);
        // P1 taxed at 18 % on its full total; P2 has no rate and takes the default 12 %.
        EXPECT_NEAR(static_cast<double>(doc.Val.ValIcms()), 18 + 6.06, 1e-9);
        EXPECT_NEAR(static_cast<double>(doc.Val.TotalNota()), 150.5, 1e-9);
        EXPECT_EQ(doc.Itens.GetCfOpValue(1), Cf("512", "150,50"));
        query.Close();
        conn.Close();
    }
    fs::remove_all(dir);
}
#endif

}  // namespace
}  // namespace linhagrafo
