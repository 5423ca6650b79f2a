/*
 * Checks the fiscal record classes in two ways. The first tests name fields one by one and cover
 * defaults, ClearData, Assign, the published property lists and the loading of a TNtfItem from a
 * dataset row. The later tests work from the table in RecordClasses: each entry can build and
 * clear one record class, and the property metadata supplies the fields, which are turned into
 * text snapshots and compared. Fields that are not published are invisible to that second part, so
 * they need checks by name in the first. Tests share no record; only the last one changes global
 * state, a fixed clock that it removes when it ends.
 */
#include "linhagrafo/fiscal/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {
namespace {

// Looks up names in both directions. The position of a name is its ordinal, with ntfEntrada at 0,
// and SetAnotherValue relies on such numbering when it steps an enumeration.
TEST(NtfRecords, EnumerationNames) {
    EXPECT_EQ(NtfTipoInfo().NameOf(ntfSaidaDevol), "ntfSaidaDevol");
    EXPECT_EQ(NtfTipoInfo().ValueOf("ntfEntrada"), 0);
    EXPECT_EQ(STribInfo().NameOf(stIsento), "stIsento");
    EXPECT_EQ(STribInfo().Names.size(), 5u);
}

// Moves each setting off its default before ClearData, so a value that survives can be told from
// one that was reset: the rate stays at 18 rather than going back to 12, while Avista returns to
// true and Parcelas goes from 3 to 0.
TEST(NtfRecords, ParamsDefaultsAndClearData) {
    TNTFParams p;
    EXPECT_EQ(p.NtfTipo(), ntfSaida);
    EXPECT_TRUE(p.Avista());
    EXPECT_EQ(p.Parcelas(), 0);
    EXPECT_EQ(p.IcmsPadrao(), 12.0L);
    EXPECT_FALSE(p.ImprimirLinhaDeDesconto());
    p.SetNtfTipo(ntfEntrada);
    p.SetIcmsPadrao(18);
    p.SetAvista(false);
    p.SetParcelas(3);
    p.SetImprimirLinhaDeDesconto(true);
    p.SetCasasDecimaisParaQuantidade(3);
    p.ClearData();
    // The kind, the rate and the model settings survive a new document; the instalments do not.
    EXPECT_EQ(p.NtfTipo(), ntfEntrada);
    EXPECT_EQ(p.IcmsPadrao(), 18.0L);
    EXPECT_TRUE(p.ImprimirLinhaDeDesconto());
    EXPECT_EQ(p.CasasDecimaisParaQuantidade(), 3);
    EXPECT_TRUE(p.Avista());
    EXPECT_EQ(p.Parcelas(), 0);
    p.SetNtfTipo(static_cast<TNtfTipo>(9));  // not a kind: ignored
    EXPECT_EQ(p.NtfTipo(), ntfEntrada);
}

// A new record has issue date 0 and gets a real date only from ClearData, unlike TNtfDadosCob,
// which is dated on construction. The issuer's Cgc and Razao stay, while the number, CfOp and
// Natureza belong to one document and are emptied.
TEST(NtfRecords, BaseCabDateOfIssue) {
    TNtfBaseCab c;
    EXPECT_EQ(c.DataEmissao(), 0.0);
    c.SetCgc("12.345.678/0001-90");
    c.SetRazao("EMPRESA");
    c.SetNtfNum("123");
    c.SetCfOp("5102");
    c.SetNatureza("VENDA");
    const double before = Date();
    c.ClearData();
    const double after = Date();
    // Today with no time of day (the check allows for midnight passing during the call).
    EXPECT_TRUE(c.DataEmissao() == before || c.DataEmissao() == after) << c.DataEmissao();
    // A TDateTime counts days and holds the time of day in its fraction, so a pure date equals its
    // own floor.
    EXPECT_EQ(c.DataEmissao(), std::floor(c.DataEmissao()));
    EXPECT_GT(c.DataEmissao(), 40000.0);  // well after 1999
    EXPECT_EQ(c.Cgc(), "12.345.678/0001-90");
    EXPECT_EQ(c.Razao(), "EMPRESA");
    EXPECT_EQ(c.NtfNum(), "");
    EXPECT_EQ(c.CfOp(), "");
    EXPECT_EQ(c.Natureza(), "");
}

// The constructor sets the due date itself, so the two clock readings must enclose the declaration
// of the record.
TEST(NtfRecords, DadosCobIsDueToday) {
    const double before = Date();
    TNtfDadosCob d;
    const double after = Date();
    EXPECT_TRUE(d.Vencimento() == before || d.Vencimento() == after);
    d.SetValTitulo(10);
    d.SetNumTitulo("1/2");
    d.SetParcela("1");
    // Day 1.0 lies far before today, so the last check can pass only if ClearData sets the date
    // again. That check uses "not earlier than" because midnight may pass in between.
    d.SetVencimento(1.0);
    d.ClearData();
    EXPECT_EQ(d.ValTitulo(), 0.0L);
    EXPECT_EQ(d.NumTitulo(), "");
    EXPECT_EQ(d.Parcela(), "");
    EXPECT_GE(d.Vencimento(), before);
}

// These records hold nothing over to the next document: text becomes empty and amounts become 0.
TEST(NtfRecords, ClearDataEmptiesPlainRecords) {
    TNTFDestinatario dest;
    dest.SetRazao("A");
    dest.SetFone("B");
    dest.ClearData();
    EXPECT_EQ(dest.Razao(), "");
    EXPECT_EQ(dest.Fone(), "");
    TNtfValores v;
    v.SetTotalNota(5);
    v.SetDescIpi(2);
    v.ClearData();
    EXPECT_EQ(v.TotalNota(), 0.0L);
    EXPECT_EQ(v.DescIpi(), 0.0L);
    TNtfFatura f;
    f.SetNumero("1");
    f.SetValor(3.5);
    f.SetVencimento("10/01/2027");
    f.ClearData();
    EXPECT_EQ(f.Numero(), "");
    EXPECT_EQ(f.Valor(), 0.0);
    EXPECT_EQ(f.Vencimento(), "");
    TNtfTransportador t;
    t.SetFlagFrete("2");
    t.SetPlacaUf("SP");
    t.ClearData();
    EXPECT_EQ(t.FlagFrete(), "");
    EXPECT_EQ(t.PlacaUf(), "");
}

// DescIpi, DataEmissao and the model settings are missing from the published properties, so the
// table-driven copy test further down cannot see them. A copy that went by the property table
// alone would lose them.
TEST(NtfRecords, AssignCopiesUnpublishedFields) {
    TNtfValores a, b;
    // 1.25 and 99.5 are exact in binary, which lets the copies be compared with plain equality.
    a.SetDescIpi(1.25L);
    a.SetTotalNota(99.5L);
    a.SetValOutros(3);
    b.Assign(&a);
    EXPECT_EQ(b.DescIpi(), 1.25L);
    EXPECT_EQ(b.TotalNota(), 99.5L);
    EXPECT_EQ(b.ValOutros(), 3.0L);

    TNTFParams p, q;
    p.SetCasasDecimaisParaISS(2);
    p.SetImprimirLinhaDeDesconto(true);
    p.SetNtfTipo(ntfEntDevol);
    p.AssignTo(&q);
    EXPECT_EQ(q.CasasDecimaisParaISS(), 2);
    EXPECT_TRUE(q.ImprimirLinhaDeDesconto());
    EXPECT_EQ(q.NtfTipo(), ntfEntDevol);

    TNtfBaseCab c, d;
    c.SetDataEmissao(45000.0);
    d.Assign(&c);
    EXPECT_EQ(d.DataEmissao(), 45000.0);
}

// Null is treated differently by direction: Assign from null raises EConvertError, whereas
// AssignTo null does nothing. A mismatch of classes raises the error either way.
TEST(NtfRecords, AssignBetweenClassesFails) {
    TNtfValores v;
    TNtfMsgs m;
    EXPECT_THROW(v.Assign(&m), EConvertError);
    EXPECT_THROW(m.AssignTo(&v), EConvertError);
    EXPECT_THROW(v.Assign(nullptr), EConvertError);
    m.AssignTo(nullptr);  // nothing to copy into: no error
    // Same field names do not make two records the same class.
    TNtfTransportador t;
    TNTFDestinatario d;
    EXPECT_THROW(d.Assign(&t), EConvertError);
}

// Comparing the names as vectors fixes their order as well as their presence, so moving a property
// in a class's table breaks this test just as adding or removing one does.
TEST(NtfRecords, PublishedProperties) {
    TNTFParams p;
    const TClassInfo& info = p.ClassInfo();
    const auto names = [](const TClassInfo& I) {
        std::vector<std::string> r;
        for (const auto* prop : I.AllProps()) r.push_back(prop->Name);
        return r;
    };
    // The model settings are not stored with the form.
    EXPECT_EQ(names(info), (std::vector<std::string>{"NtfTipo", "Avista", "Parcelas", "IcmsPadrao"}));
    // A property equal to its default is reported as not stored. This must be asked before the
    // next line changes the rate to 17.5.
    EXPECT_FALSE(info.FindProp("IcmsPadrao")->IsStored(&p));  // at its default 12
    info.FindProp("IcmsPadrao")->SetFloat(&p, 17.5);
    EXPECT_EQ(p.IcmsPadrao(), 17.5L);
    info.FindProp("NtfTipo")->SetOrd(&p, ntfEntrada);
    EXPECT_EQ(p.NtfTipo(), ntfEntrada);
    // Compares addresses: the property must point to the one shared enumeration description, not
    // to an equal copy.
    EXPECT_EQ(info.FindProp("NtfTipo")->Enum, &NtfTipoInfo());

    TNtfValores v;
    const auto vp = names(v.ClassInfo());
    // The count changes with the published fields of TNtfValores, so publishing another one means
    // updating it here. DescIpi stays outside the count.
    EXPECT_EQ(vp.size(), 17u);
    EXPECT_EQ(v.ClassInfo().FindProp("DescIpi"), nullptr);
    TNtfBaseCab c;
    EXPECT_EQ(c.ClassInfo().FindProp("DataEmissao"), nullptr);
    TNtfFatura f;
    EXPECT_TRUE(f.ClassInfo().AllProps().empty());
    TNtfDadosCob d;
    EXPECT_EQ(names(d.ClassInfo()), (std::vector<std::string>{"ValTitulo", "NumTitulo", "Vencimento", "Parcela"}));
    TNtfTransporte tr;
    EXPECT_EQ(names(tr.ClassInfo()),
              (std::vector<std::string>{"Quant", "Especie", "Marca", "Numero", "PesoB", "PesoL"}));
    // Known by name (letter case ignored) once its metadata is in use.
    const TClassInfo& dest = TNTFDestinatario::StaticClassInfo();
    // The name is spelled with "Ntf" where the class has "NTF", so the lookup succeeds only if
    // case is ignored. The address check shows that the registry returns the same metadata object.
    EXPECT_EQ(TClassRegistry::Instance().Find("TNtfDestinatario"), &dest);
}

// Gives the twelve numbers the distinct values 1 to 12, so a field copied into the wrong place
// shows up by its value. QuantFieldName is set as well, to reveal whether CopyFrom carries field
// names along.
TNtfItem FilledItem() {
    TNtfItem i;
    i.Codigo = "C";
    i.Desc = "D";
    i.Texto = "T";
    i.St = "010";
    i.Classe = "K";
    i.Unid = "UN";
    i.Quant = 1;
    i.ValUnit = 2;
    i.ValTot = 3;
    i.Icms = 4;
    i.Ipi = 5;
    i.ValIpi = 6;
    i.Iss = 7;
    i.BaseIcms = 8;
    i.ValIcms = 9;
    i.Red_Base = 10;
    i.IcmsSt_Add = 11;
    i.IcmsSt_Ant = 12;
    i.CfOp = "5102";
    i.QuantFieldName = "QTD";
    return i;
}

// The target starts with its own Texto, CfOp and DescFieldName, which must outlive the copy. Its
// QuantFieldName must stay empty although the source has "QTD".
TEST(NtfItem, CopyFromLeavesTextoCfOpAndFieldNames) {
    const TNtfItem source = FilledItem();
    TNtfItem target;
    target.Texto = "mine";
    target.CfOp = "6102";
    target.DescFieldName = "DESCR";
    target.CopyFrom(&source);
    EXPECT_EQ(target.Codigo, "C");
    EXPECT_EQ(target.Desc, "D");
    EXPECT_EQ(target.St, "010");
    EXPECT_EQ(target.Classe, "K");
    EXPECT_EQ(target.Unid, "UN");
    // Both arrays list the fields in the order FilledItem numbers them, so the index in a failure
    // message leads to the field: number 8 is ValIcms, expected to be 9.
    const double expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const double got[] = {target.Quant,    target.ValUnit, target.ValTot,   target.Icms,
                          target.Ipi,      target.ValIpi,  target.Iss,      target.BaseIcms,
                          target.ValIcms,  target.Red_Base, target.IcmsSt_Add, target.IcmsSt_Ant};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(got[k], expected[k]) << "number " << k;
    EXPECT_EQ(target.Texto, "mine");
    EXPECT_EQ(target.CfOp, "6102");
    EXPECT_EQ(target.DescFieldName, "DESCR");
    EXPECT_EQ(target.QuantFieldName, "");
    target.CopyFrom(nullptr);  // nothing to copy: unchanged
    EXPECT_EQ(target.Codigo, "C");
}

TEST(NtfItem, NewItemIsEmpty) {
    const TNtfItem i;
    EXPECT_EQ(i.Codigo, "");
    EXPECT_EQ(i.Quant, 0.0);
    EXPECT_EQ(i.ValIcms, 0.0);
    EXPECT_EQ(i.CfOpFieldName, "");
}

// Gives each test its own open in-memory table with a single row, which LoadFromTable reads as the
// current record.
class NtfItemTable : public ::testing::Test {
protected:
    void SetUp() override {
        FData.AddFieldDef("COD", ftString, 10);
        FData.AddFieldDef("DESCRICAO", ftString, 40);
        FData.AddFieldDef("QTD", ftFloat);
        FData.AddFieldDef("PRECO", ftCurrency);
        FData.AddFieldDef("ALIQ", ftInteger);
        FData.AddFieldDef("TEXTO_NUM", ftString, 10);
        FData.AddFieldDef("CFOP", ftString, 4);
        FData.AddFieldDef("NULO", ftFloat);
        // Values match the field definitions by position, so a new definition needs its value at
        // the same place here. The closing monostate makes NULO null.
        FData.AppendRecord({std::string("P1"), std::string("PARAFUSO"), 2.5L, 1.75L, int64_t{18},
                            std::string("12,5"), std::string("5102"), std::monostate{}});
        FData.Open();
    }
    TMemDataSet FData{nullptr};
};

// Starts from a filled item so that clearing is visible: Ipi falls from 5 to 0 because its field
// does not exist, Iss from 7 to 0 because its field is null, and St from "010" to empty because it
// has no field name.
TEST_F(NtfItemTable, LoadsByFieldName) {
    TNtfItem i = FilledItem();
    i.CodigoFieldName = "cod";  // letter case of field names does not count
    i.DescFieldName = "DESCRICAO";
    i.QuantFieldName = "QTD";
    i.ValUnitFieldName = "PRECO";
    i.IcmsFieldName = "ALIQ";  // an integer field gives its value as a real
    i.CfOpFieldName = "CFOP";
    i.IpiFieldName = "NAO_EXISTE";
    i.IssFieldName = "NULO";
    i.TextoFieldName = "";
    i.LoadFromTable(&FData);
    EXPECT_EQ(i.Codigo, "P1");
    EXPECT_EQ(i.Desc, "PARAFUSO");
    EXPECT_EQ(i.Quant, 2.5);
    EXPECT_EQ(i.ValUnit, 1.75);
    EXPECT_EQ(i.Icms, 18.0);
    EXPECT_EQ(i.CfOp, "5102");
    // Absent, empty or null: empty text and 0, whatever the item held before.
    EXPECT_EQ(i.Ipi, 0.0);
    EXPECT_EQ(i.Iss, 0.0);
    EXPECT_EQ(i.Texto, "");
    EXPECT_EQ(i.St, "");
    EXPECT_EQ(i.ValTot, 0.0);
    EXPECT_EQ(i.IcmsSt_Ant, 0.0);
    // The computed ICMS is the totals' business.
    EXPECT_EQ(i.ValIcms, 9.0);
}

// Without a field name the quantity becomes 0; the 7 set beforehand is neither kept nor replaced
// by some default quantity.
TEST_F(NtfItemTable, EmptyQuantityNameGivesZero) {
    TNtfItem i;
    i.Quant = 7;
    i.QuantFieldName = "";
    i.LoadFromTable(&FData);
    EXPECT_EQ(i.Quant, 0.0);
}

// A null dataset acts like a row in which no field is found. ValIcms keeps its 9, since loading
// does not touch it.
TEST_F(NtfItemTable, NullDataSetClearsLoadedFields) {
    TNtfItem i = FilledItem();
    i.LoadFromTable(nullptr);
    EXPECT_EQ(i.Codigo, "");
    EXPECT_EQ(i.Quant, 0.0);
    EXPECT_EQ(i.ValIcms, 9.0);
}

// A field that is missing or null quietly gives 0, but one that holds "PARAFUSO" cannot be read as
// a number, and the error reaches the caller.
TEST_F(NtfItemTable, TextThatIsNoNumberIsADatasetError) {
    TNtfItem i;
    i.QuantFieldName = "DESCRICAO";
    EXPECT_THROW(i.LoadFromTable(&FData), EDatabaseError);
}

}  // namespace
}  // namespace linhagrafo

// Every published field of every record class, read and written through the class's property
// table, so that a field added to the table is checked without a line here: it reads back what was
// set and touches no other field, Assign and AssignTo copy it, and ClearData resets it to what a
// new document has unless the record says it keeps it.
namespace linhagrafo {
namespace {

// Hides the concrete class behind functions, so one loop can handle unrelated record types as
// TPersistent.
struct TRecordClass {
    const char* Name;
    std::function<std::unique_ptr<TPersistent>()> Make;
    std::function<void(TPersistent&)> Clear;
    // Names must be spelled exactly as the published properties are, because the ClearData test
    // looks them up in its snapshots.
    std::vector<std::string> KeptByClearData;  // as the class documents them
};

// The cast in Clear is unchecked, so it may be given only a record built by Make of the same
// entry.
template <class T>
TRecordClass RecordClass(const char* Name, std::vector<std::string> Kept = {}) {
    return {Name, [] { return std::make_unique<T>(); }, [](TPersistent& R) { static_cast<T&>(R).ClearData(); },
            std::move(Kept)};
}

// Built on the first call and kept until the program ends, so callers may hold references to the
// entries. A class with no list of kept names must have all its published fields reset by
// ClearData.
const std::vector<TRecordClass>& RecordClasses() {
    static const std::vector<TRecordClass> classes = {
        RecordClass<TNTFParams>("TNTFParams", {"NtfTipo", "IcmsPadrao"}),
        RecordClass<TNtfBaseCab>("TNtfBaseCab", {"InscST", "Cgc", "Insc", "Razao"}),
        RecordClass<TNTFDestinatario>("TNTFDestinatario"),
        RecordClass<TNtfValores>("TNtfValores"),
        RecordClass<TNtfComplemento>("TNtfComplemento"),
        RecordClass<TNtfMsgs>("TNtfMsgs"),
        RecordClass<TNtfTransportador>("TNtfTransportador"),
        RecordClass<TNtfTransporte>("TNtfTransporte"),
        RecordClass<TNtfDadosCob>("TNtfDadosCob"),
    };
    return classes;
}

// A field's value as text, for comparing and for messages.
std::string ValueOf(const TPropInfo& P, const TPersistent& R) {
    switch (P.Kind) {
        case TPropKind::Integer:
        case TPropKind::Boolean:
        case TPropKind::Enumeration:
        case TPropKind::Char:
        case TPropKind::Color: return std::to_string(P.GetOrd(&R));
        // Quotes make an empty string visible in failure messages.
        case TPropKind::String: return "'" + P.GetStr(&R) + "'";
        case TPropKind::Float: {
            char text[40];
            // Seventeen significant digits are enough to tell any two different doubles apart, so
            // equal text means equal values. The longest such text, with sign, point and exponent,
            // fits well within 40 characters.
            std::snprintf(text, sizeof text, "%.17g", P.GetFloat(&R));
            return text;
        }
        // A property of a new kind fails the test here instead of passing unchecked; it then needs
        // a case both here and in SetAnotherValue.
        default: ADD_FAILURE() << P.Name << ": a kind of field this test does not know"; return {};
    }
}

// Sets the field to a value it does not have, different for every Seed.
void SetAnotherValue(const TPropInfo& P, TPersistent& R, int Seed) {
    switch (P.Kind) {
        case TPropKind::Boolean: P.SetOrd(&R, P.GetOrd(&R) ? 0 : 1); break;
        case TPropKind::Enumeration:
            // Steps to the next ordinal and wraps at the end: with five names, 4 becomes 0. This
            // needs ordinals that run from 0 without gaps, and at least two names.
            P.SetOrd(&R, (P.GetOrd(&R) + 1) % static_cast<int64_t>(P.Enum->Names.size()));
            break;
        // Takes the letter at position Seed, or the following one if the field already holds it:
        // Seed 2 gives 'C', or 'D' when 'C' is there.
        case TPropKind::Char: P.SetOrd(&R, P.GetOrd(&R) == 'A' + Seed ? 'B' + Seed : 'A' + Seed); break;
        case TPropKind::Integer:
        case TPropKind::Color: P.SetOrd(&R, P.GetOrd(&R) + 3 + Seed); break;
        case TPropKind::String: P.SetStr(&R, P.GetStr(&R) + "Campo " + std::to_string(Seed)); break;
        // The quarter shows up any rounding to whole numbers and is exact in binary. A rate of 12
        // with Seed 3 becomes 16.25.
        case TPropKind::Float: P.SetFloat(&R, P.GetFloat(&R) + 1.25 + Seed); break;
        default: ADD_FAILURE() << P.Name << ": a kind of field this test does not know"; break;
    }
}

// Takes a snapshot of the published fields keyed by name, so that whole records can be compared at
// once and a mismatch prints names with values.
std::map<std::string, std::string> Values(const TPersistent& R) {
    std::map<std::string, std::string> values;
    for (const TPropInfo* p : R.ClassInfo().AllProps()) values[p->Name] = ValueOf(*p, R);
    return values;
}

// A record with every published field set to a value a new one does not have.
std::unique_ptr<TPersistent> Filled(const TRecordClass& C) {
    auto r = C.Make();
    int seed = 0;
    // The seed is the field's position, so neighbouring text or number fields get different values
    // and a copy between the wrong two is noticed. Filling the same class again repeats the same
    // seeds.
    for (const TPropInfo* p : r->ClassInfo().AllProps()) SetAnotherValue(*p, *r, seed++);
    return r;
}

// Every record class with published fields is in the table above; an instalment (TNtfFatura) is
// filled in code only and publishes none (its Assign is checked with the others' above).
TEST(NtfRecordFields, TheTableHoldsEveryRecordClassThatPublishesFields) {
    EXPECT_TRUE(TNtfFatura::StaticClassInfo().AllProps().empty()) << "TNtfFatura publishes fields: add it to RecordClasses";
    // Must follow the number of entries in RecordClasses whenever one is added or removed.
    EXPECT_EQ(RecordClasses().size(), 9u);
}

// Uses a new record for each property, so that only one field differs from the untouched snapshot.
TEST(NtfRecordFields, EachReadsBackWhatWasSetAndTouchesNoOther) {
    for (const TRecordClass& c : RecordClasses()) {
        SCOPED_TRACE(c.Name);
        const auto fresh = c.Make();
        const auto before = Values(*fresh);
        ASSERT_FALSE(before.empty()) << "a record class without published fields";
        int seed = 0;
        for (const TPropInfo* p : fresh->ClassInfo().AllProps()) {
            auto r = c.Make();
            SetAnotherValue(*p, *r, seed++);
            auto after = Values(*r);
            EXPECT_NE(after[p->Name], before.at(p->Name)) << p->Name << " did not take the value set";
            // Puts the old value back into the snapshot once the change is confirmed. What remains
            // must equal the original in full, so any other difference is a side effect of the
            // setter.
            after[p->Name] = before.at(p->Name);
            EXPECT_EQ(after, before) << "setting " << p->Name << " changed another field";
        }
    }
}

TEST(NtfRecordFields, AssignAndAssignToCopyEveryOne) {
    for (const TRecordClass& c : RecordClasses()) {
        SCOPED_TRACE(c.Name);
        const auto source = Filled(c);
        const auto wanted = Values(*source);
        // Makes sure the filled record differs from a new one; otherwise the comparisons below
        // would hold even if nothing were copied.
        EXPECT_NE(wanted, Values(*c.Make()));
        auto assigned = c.Make();
        assigned->Assign(source.get());
        EXPECT_EQ(Values(*assigned), wanted) << "Assign";
        auto assignedTo = c.Make();
        source->AssignTo(assignedTo.get());
        EXPECT_EQ(Values(*assignedTo), wanted) << "AssignTo";
        // And back: a copy of the copy is the same record.
        auto back = c.Make();
        back->Assign(assignedTo.get());
        EXPECT_EQ(Values(*back), wanted) << "Assign of a copy";
    }
}

TEST(NtfRecordFields, ClearDataResetsEveryOneButThoseTheRecordKeeps) {
    // ClearData dates documents today.
    struct TPinnedClock {
        // Fixes the clock at noon on 4 May 2026, so the two ClearData calls compared below write
        // the same date even if midnight passes during the run.
        explicit TPinnedClock(TDateTime Moment) { SetFixedClock(Moment); }
        // Gives the real clock back when the test is left by any path, so later tests that read
        // the date are not affected.
        ~TPinnedClock() { ClearFixedClock(); }
    } clock(EncodeDate(2026, 5, 4) + 0.5);
    for (const TRecordClass& c : RecordClasses()) {
        SCOPED_TRACE(c.Name);
        auto blank = c.Make();
        // The expected values come from clearing a new record, not from its construction, because
        // ClearData may set what the constructor leaves alone, such as the issue date of
        // TNtfBaseCab.
        c.Clear(*blank);
        const auto reset = Values(*blank);
        auto r = Filled(c);
        const auto filled = Values(*r);
        c.Clear(*r);
        const auto cleared = Values(*r);
        for (const auto& [name, value] : cleared) {
            const bool kept = std::find(c.KeptByClearData.begin(), c.KeptByClearData.end(), name) != c.KeptByClearData.end();
            // For TNTFParams, IcmsPadrao is filled with 16.25 and must still hold it, while
            // Parcelas goes from 0 to 5 and must return to 0.
            EXPECT_EQ(value, kept ? filled.at(name) : reset.at(name)) << name << (kept ? " is to be kept" : " is to be reset");
        }
        // A misspelled name would never match a field in the loop above, so it is reported here by
        // itself.
        for (const std::string& name : c.KeptByClearData) EXPECT_TRUE(cleared.count(name)) << name << " is no field";
    }
}

}  // namespace
}  // namespace linhagrafo
