/*
 * Implements the records that hold a fiscal document's data: settings, heading, addressee,
 * amounts, messages, instalments, carrier, billing and items. Apart from the item, each one
 * registers a class, copies itself through Assign and AssignTo, and goes back to an empty state
 * through ClearData, which TLNCustomNotaFiscal::Clear calls between documents. Records made up of
 * published texts do this by walking their property tables, while those with numbers, dates or
 * unpublished fields name each field by hand. TNtfItem stands outside that scheme: it copies from
 * another item or fills itself from the current record of a dataset, using column names it holds
 * itself.
 */
#include "linhagrafo/fiscal/records.h"

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

namespace {

// A record's AssignTo: into a record of its own class, else what TPersistent says.
template <class T>
void AssignToSameClass(const T& Self, TPersistent* Dest) {
    // A null destination is a quiet no-op here, so the AssignTo overrides below need no test of
    // their own.
    if (!Dest) return;
    // The direction turns round here: the destination pulls the data through its own Assign. That
    // cannot bounce back, because Assign's cast of Self to T succeeds and it copies at once. In
    // the other branch the qualified TPersistent call skips virtual dispatch; a plain AssignTo
    // would come back into the override that called this function and recurse without end.
    if (dynamic_cast<T*>(Dest))
        Dest->Assign(&Self);
    else
        Self.TPersistent::AssignTo(Dest);
}

// The records whose every field is a published text (the addressee, the carrier, the messages...)
// are copied and emptied through their property tables: a text added to a table is copied and
// emptied with no other line. A field of another kind is not theirs to copy (the tests of every
// published field tell when one comes).
void CopyPublishedTexts(const TPersistent& From, TPersistent& To) {
    // The table walked is the destination's, and each of its entries is also used to read From.
    // Both objects must therefore be of the class that owns the properties, which the callers
    // prove with a dynamic_cast before they get here. Values pass through the registered getters
    // and setters, not straight between fields.
    for (const TPropInfo* p : To.ClassInfo().AllProps())
        if (p->Kind == TPropKind::String) p->SetStr(&To, p->GetStr(&From));
}

// Emptying goes through the same setters as copying, so whatever a setter does besides storing its
// text also happens here. Properties of other kinds keep their values.
void ClearPublishedTexts(TPersistent& Record) {
    for (const TPropInfo* p : Record.ClassInfo().AllProps())
        if (p->Kind == TPropKind::String) p->SetStr(&Record, std::string());
}

}  // namespace

// The table is a function-local static, built on the first call and alive until the program ends,
// so the reference may be kept. Being a function also makes it usable from the class registration
// below, whatever the order in which static objects are set up.
const TEnumInfo& NtfTipoInfo() {
    static const TEnumInfo info{"TNtfTipo", {"ntfEntrada", "ntfSaida", "ntfEntDevol", "ntfSaidaDevol"}};
    return info;
}

// Same arrangement as NtfTipoInfo: one shared table, built at first use.
const TEnumInfo& STribInfo() {
    static const TEnumInfo info{"TSTrib", {"stNormal", "stNormalRed", "stSubst", "stSubstRed", "stIsento"}};
    return info;
}

// ---- TNTFParams ----

LG_DEFINE_CLASS(TNTFParams, TPersistent, [](auto& c) {
    // The word "template" is required because c has a deduced type in this generic lambda; without
    // it the "<" would be parsed as a comparison.
    c.template Enumeration<TNtfTipo>("NtfTipo", NtfTipoInfo(), &TNTFParams::NtfTipo, &TNTFParams::SetNtfTipo).Default(ntfSaida);
    c.Boolean("Avista", &TNTFParams::Avista, &TNTFParams::SetAvista).Default(1);
    c.Integer("Parcelas", &TNTFParams::Parcelas, &TNTFParams::SetParcelas).Default(0);
    // The discount line switch and the four decimal-place settings are not registered here.
    // LoadDrive sets them from the model file, so they belong to the form in use.
    c.Float("IcmsPadrao", &TNTFParams::IcmsPadrao, &TNTFParams::SetIcmsPadrao).DefaultNumber(12.0);
})

TNTFParams::TNTFParams() = default;

// Only the payment terms go back to their start: paid at sight, no instalments. The document type,
// the standard ICMS rate and the print settings stay, which matters because Clear does not reload
// the model that supplied those settings.
void TNTFParams::ClearData() {
    FAvista = true;
    FParcelas = 0;
}

// Fields are named one by one because none of them is a published text: CopyPublishedTexts would
// copy nothing here. A new field needs its own line. The limit of 6 instalments is not applied at
// this point; SetNTFParametros lowers the source's Parcelas before it calls this.
void TNTFParams::Assign(const TPersistent* Source) {
    const auto* o = dynamic_cast<const TNTFParams*>(Source);
    // Reached for a source of another class and also for null, since dynamic_cast of a null
    // pointer gives null. The base class then decides, and no field here has been touched yet.
    if (!o) return TPersistent::Assign(Source);
    FNtfTipo = o->FNtfTipo;
    FAvista = o->FAvista;
    FParcelas = o->FParcelas;
    FIcmsPadrao = o->FIcmsPadrao;
    FImprimirLinhaDeDesconto = o->FImprimirLinhaDeDesconto;
    FCasasDecimaisParaIcms = o->FCasasDecimaisParaIcms;
    FCasasDecimaisParaQuantidade = o->FCasasDecimaisParaQuantidade;
    FCasasDecimaisParaIPI = o->FCasasDecimaisParaIPI;
    FCasasDecimaisParaISS = o->FCasasDecimaisParaISS;
}

void TNTFParams::AssignTo(TPersistent* Dest) const { AssignToSameClass(*this, Dest); }

// ---- TNtfBaseCab ----

LG_DEFINE_CLASS(TNtfBaseCab, TPersistent, [](auto& c) {
    // The issue date is not in this table, so code that works through properties does not reach
    // it.
    c.String("CfOp", &TNtfBaseCab::CfOp, &TNtfBaseCab::SetCfOp);
    c.String("NtfNum", &TNtfBaseCab::NtfNum, &TNtfBaseCab::SetNtfNum);
    c.String("Natureza", &TNtfBaseCab::Natureza, &TNtfBaseCab::SetNatureza);
    c.String("InscST", &TNtfBaseCab::InscST, &TNtfBaseCab::SetInscST);
    c.String("Cgc", &TNtfBaseCab::Cgc, &TNtfBaseCab::SetCgc);
    c.String("Insc", &TNtfBaseCab::Insc, &TNtfBaseCab::SetInsc);
    c.String("Razao", &TNtfBaseCab::Razao, &TNtfBaseCab::SetRazao);
})

TNtfBaseCab::TNtfBaseCab() = default;

// Resets what changes from one document to the next, with the issue date going back to today.
// InscST, Cgc, Insc and Razao are kept on purpose of use: the next document after Clear still
// carries them without being filled in again.
void TNtfBaseCab::ClearData() {
    FDataEmissao = Date();
    FCfOp.clear();
    FNtfNum.clear();
    FNatureza.clear();
}

void TNtfBaseCab::Assign(const TPersistent* Source) {
    const auto* o = dynamic_cast<const TNtfBaseCab*>(Source);
    if (!o) return TPersistent::Assign(Source);
    // This date is the reason the record is copied by hand: the text helper would copy the seven
    // texts and leave the date behind.
    FDataEmissao = o->FDataEmissao;
    FCfOp = o->FCfOp;
    FNtfNum = o->FNtfNum;
    FNatureza = o->FNatureza;
    FInscST = o->FInscST;
    FCgc = o->FCgc;
    FInsc = o->FInsc;
    FRazao = o->FRazao;
}

void TNtfBaseCab::AssignTo(TPersistent* Dest) const { AssignToSameClass(*this, Dest); }

// ---- TNTFDestinatario ----

LG_DEFINE_CLASS(TNTFDestinatario, TPersistent, [](auto& c) {
    c.String("Razao", &TNTFDestinatario::Razao, &TNTFDestinatario::SetRazao);
    c.String("Cgc", &TNTFDestinatario::Cgc, &TNTFDestinatario::SetCgc);
    c.String("Insc", &TNTFDestinatario::Insc, &TNTFDestinatario::SetInsc);
    c.String("Endereco", &TNTFDestinatario::Endereco, &TNTFDestinatario::SetEndereco);
    c.String("Bairro", &TNTFDestinatario::Bairro, &TNTFDestinatario::SetBairro);
    c.String("Cep", &TNTFDestinatario::Cep, &TNTFDestinatario::SetCep);
    c.String("Cidade", &TNTFDestinatario::Cidade, &TNTFDestinatario::SetCidade);
    c.String("Uf", &TNTFDestinatario::Uf, &TNTFDestinatario::SetUf);
    c.String("Fone", &TNTFDestinatario::Fone, &TNTFDestinatario::SetFone);
})

TNTFDestinatario::TNTFDestinatario() = default;

// Sufficient only while every field is a published text; a number or date added to this record
// would survive the clearing.
void TNTFDestinatario::ClearData() { ClearPublishedTexts(*this); }

void TNTFDestinatario::Assign(const TPersistent* Source) {
    const auto* o = dynamic_cast<const TNTFDestinatario*>(Source);
    if (!o) return TPersistent::Assign(Source);
    // The cast above guarantees that the source has the properties of this class, as the table
    // walk requires.
    CopyPublishedTexts(*o, *this);
}

void TNTFDestinatario::AssignTo(TPersistent* Dest) const { AssignToSameClass(*this, Dest); }

// ---- TNtfValores ----

LG_DEFINE_CLASS(TNtfValores, TPersistent, [](auto& c) {
    // All seventeen properties are numbers, so the text helpers do not apply to this record. A new
    // amount needs a line here if it is to be published, and one each in ClearData and Assign.
    c.Float("BaseIcms", &TNtfValores::BaseIcms, &TNtfValores::SetBaseIcms).DefaultNumber(0);
    c.Float("ValIcms", &TNtfValores::ValIcms, &TNtfValores::SetValIcms).DefaultNumber(0);
    c.Float("AliqICms", &TNtfValores::AliqICms, &TNtfValores::SetAliqICms).DefaultNumber(0);
    c.Float("BaseSub", &TNtfValores::BaseSub, &TNtfValores::SetBaseSub).DefaultNumber(0);
    c.Float("ValSub", &TNtfValores::ValSub, &TNtfValores::SetValSub).DefaultNumber(0);
    c.Float("AliqSub", &TNtfValores::AliqSub, &TNtfValores::SetAliqSub).DefaultNumber(0);
    c.Float("BaseStAnt", &TNtfValores::BaseStAnt, &TNtfValores::SetBaseStAnt).DefaultNumber(0);
    c.Float("ValStAnt", &TNtfValores::ValStAnt, &TNtfValores::SetValStAnt).DefaultNumber(0);
    c.Float("BaseIss", &TNtfValores::BaseIss, &TNtfValores::SetBaseIss).DefaultNumber(0);
    c.Float("ValIss", &TNtfValores::ValIss, &TNtfValores::SetValIss).DefaultNumber(0);
    c.Float("ValFrete", &TNtfValores::ValFrete, &TNtfValores::SetValFrete).DefaultNumber(0);
    c.Float("ValSeguro", &TNtfValores::ValSeguro, &TNtfValores::SetValSeguro).DefaultNumber(0);
    c.Float("ValOutros", &TNtfValores::ValOutros, &TNtfValores::SetValOutros).DefaultNumber(0);
    c.Float("ValIpi", &TNtfValores::ValIpi, &TNtfValores::SetValIpi).DefaultNumber(0);
    c.Float("TotalProd", &TNtfValores::TotalProd, &TNtfValores::SetTotalProd).DefaultNumber(0);
    c.Float("Desconto", &TNtfValores::Desconto, &TNtfValores::SetDesconto).DefaultNumber(0);
    c.Float("TotalNota", &TNtfValores::TotalNota, &TNtfValores::SetTotalNota).DefaultNumber(0);
})

TNtfValores::TNtfValores() = default;

// Zero is meaningful to the callers, not just tidy. ProcessNota accepts a document with items only
// when TotalProd is above 0, and TranslateItens considers the discount line only when Desconto is
// above 0, so an amount left from the previous document could change what the next one prints.
void TNtfValores::ClearData() {
    FBaseIcms = 0;
    FValIcms = 0;
    FAliqICms = 0;
    FBaseSub = 0;
    FValSub = 0;
    FAliqSub = 0;
    FBaseStAnt = 0;
    FValStAnt = 0;
    FBaseIss = 0;
    FValIss = 0;
    FValFrete = 0;
    FValSeguro = 0;
    FValOutros = 0;
    FValIpi = 0;
    FTotalProd = 0;
    FDesconto = 0;
    // FDescIpi has no published property, so this line and the one in Assign are easy to forget
    // when working from the table.
    FDescIpi = 0;
    FTotalNota = 0;
}

// Amounts are copied as they stand; no total is worked out again from its parts.
void TNtfValores::Assign(const TPersistent* Source) {
    const auto* o = dynamic_cast<const TNtfValores*>(Source);
    if (!o) return TPersistent::Assign(Source);
    FBaseIcms = o->FBaseIcms;
    FValIcms = o->FValIcms;
    FAliqICms = o->FAliqICms;
    FBaseSub = o->FBaseSub;
    FValSub = o->FValSub;
    FAliqSub = o->FAliqSub;
    FBaseStAnt = o->FBaseStAnt;
    FValStAnt = o->FValStAnt;
    FBaseIss = o->FBaseIss;
    FValIss = o->FValIss;
    FValFrete = o->FValFrete;
    FValSeguro = o->FValSeguro;
    FValOutros = o->FValOutros;
    FValIpi = o->FValIpi;
    FTotalProd = o->FTotalProd;
    FDesconto = o->FDesconto;
    FDescIpi = o->FDescIpi;
    FTotalNota = o->FTotalNota;
}

void TNtfValores::AssignTo(TPersistent* Dest) const { AssignToSameClass(*this, Dest); }

// ---- TNtfComplemento ----

LG_DEFINE_CLASS(TNtfComplemento, TPersistent, [](auto& c) {
    c.String("VendedorCodigo", &TNtfComplemento::VendedorCodigo, &TNtfComplemento::SetVendedorCodigo);
    c.String("VendedorNome", &TNtfComplemento::VendedorNome, &TNtfComplemento::SetVendedorNome);
    c.String("PrazoDesc", &TNtfComplemento::PrazoDesc, &TNtfComplemento::SetPrazoDesc);
    c.String("FornecRazao", &TNtfComplemento::FornecRazao, &TNtfComplemento::SetFornecRazao);
    c.String("FornecCodigo", &TNtfComplemento::FornecCodigo, &TNtfComplemento::SetFornecCodigo);
})

TNtfComplemento::TNtfComplemento() = default;

// All five fields are texts in the table above, so the table walk empties the whole record.
void TNtfComplemento::ClearData() { ClearPublishedTexts(*this); }

void TNtfComplemento::Assign(const TPersistent* Source) {
    const auto* o = dynamic_cast<const TNtfComplemento*>(Source);
    if (!o) return TPersistent::Assign(Source);
    // Copies empty texts too: a blank in the source overwrites what this record held, and nothing
    // is merged.
    CopyPublishedTexts(*o, *this);
}

void TNtfComplemento::AssignTo(TPersistent* Dest) const { AssignToSameClass(*this, Dest); }

// ---- TNtfMsgs ----

LG_DEFINE_CLASS(TNtfMsgs, TPersistent, [](auto& c) {
    c.String("MsgObs1", &TNtfMsgs::MsgObs1, &TNtfMsgs::SetMsgObs1);
    c.String("MsgObs2", &TNtfMsgs::MsgObs2, &TNtfMsgs::SetMsgObs2);
    c.String("MsgDevolucao1", &TNtfMsgs::MsgDevolucao1, &TNtfMsgs::SetMsgDevolucao1);
    c.String("MsgDevolucao2", &TNtfMsgs::MsgDevolucao2, &TNtfMsgs::SetMsgDevolucao2);
    c.String("MsgDevolucao3", &TNtfMsgs::MsgDevolucao3, &TNtfMsgs::SetMsgDevolucao3);
    c.String("MsgDevolucao4", &TNtfMsgs::MsgDevolucao4, &TNtfMsgs::SetMsgDevolucao4);
})

TNtfMsgs::TNtfMsgs() = default;

// Clears the observations and the return messages alike, whatever the document type.
void TNtfMsgs::ClearData() { ClearPublishedTexts(*this); }

void TNtfMsgs::Assign(const TPersistent* Source) {
    const auto* o = dynamic_cast<const TNtfMsgs*>(Source);
    if (!o) return TPersistent::Assign(Source);
    CopyPublishedTexts(*o, *this);
}

void TNtfMsgs::AssignTo(TPersistent* Dest) const { AssignToSameClass(*this, Dest); }

// ---- TNtfFatura ----

LG_DEFINE_CLASS(TNtfFatura, TPersistent, LG_NO_PROPS)

TNtfFatura::TNtfFatura() = default;

// SetNTFParametros calls this for the instalments beyond the last one in use: with Parcelas at 2,
// numbers 3 to 6 are emptied and 1 and 2 keep their data. A zero in the first instalment also
// makes GetExtensos skip spelling its value.
void TNtfFatura::ClearData() {
    FNumero.clear();
    FValor = 0;
    FVencimento.clear();
}

void TNtfFatura::Assign(const TPersistent* Source) {
    const auto* o = dynamic_cast<const TNtfFatura*>(Source);
    if (!o) return TPersistent::Assign(Source);
    // The class registers no properties, so a table walk would find nothing to copy. The due date
    // is a text in this record, unlike the numeric one in TNtfDadosCob.
    FNumero = o->FNumero;
    FValor = o->FValor;
    FVencimento = o->FVencimento;
}

void TNtfFatura::AssignTo(TPersistent* Dest) const { AssignToSameClass(*this, Dest); }

// ---- TNtfTransportador ----

LG_DEFINE_CLASS(TNtfTransportador, TPersistent, [](auto& c) {
    c.String("FlagFrete", &TNtfTransportador::FlagFrete, &TNtfTransportador::SetFlagFrete);
    c.String("Razao", &TNtfTransportador::Razao, &TNtfTransportador::SetRazao);
    c.String("Endereco", &TNtfTransportador::Endereco, &TNtfTransportador::SetEndereco);
    c.String("Cidade", &TNtfTransportador::Cidade, &TNtfTransportador::SetCidade);
    c.String("Uf", &TNtfTransportador::Uf, &TNtfTransportador::SetUf);
    c.String("Insc", &TNtfTransportador::Insc, &TNtfTransportador::SetInsc);
    c.String("Cgc", &TNtfTransportador::Cgc, &TNtfTransportador::SetCgc);
    c.String("Placa", &TNtfTransportador::Placa, &TNtfTransportador::SetPlaca);
    c.String("PlacaUf", &TNtfTransportador::PlacaUf, &TNtfTransportador::SetPlacaUf);
})

TNtfTransportador::TNtfTransportador() = default;

// Works through the nine texts registered above, the freight flag among them.
void TNtfTransportador::ClearData() { ClearPublishedTexts(*this); }

void TNtfTransportador::Assign(const TPersistent* Source) {
    const auto* o = dynamic_cast<const TNtfTransportador*>(Source);
    if (!o) return TPersistent::Assign(Source);
    CopyPublishedTexts(*o, *this);
}

void TNtfTransportador::AssignTo(TPersistent* Dest) const { AssignToSameClass(*this, Dest); }

// ---- TNtfTransporte ----

LG_DEFINE_CLASS(TNtfTransporte, TPersistent, [](auto& c) {
    // Quantity and weights are texts here, not numbers, which is what lets this record use the
    // text helpers for copying and clearing.
    c.String("Quant", &TNtfTransporte::Quant, &TNtfTransporte::SetQuant);
    c.String("Especie", &TNtfTransporte::Especie, &TNtfTransporte::SetEspecie);
    c.String("Marca", &TNtfTransporte::Marca, &TNtfTransporte::SetMarca);
    c.String("Numero", &TNtfTransporte::Numero, &TNtfTransporte::SetNumero);
    c.String("PesoB", &TNtfTransporte::PesoB, &TNtfTransporte::SetPesoB);
    c.String("PesoL", &TNtfTransporte::PesoL, &TNtfTransporte::SetPesoL);
})

TNtfTransporte::TNtfTransporte() = default;

void TNtfTransporte::ClearData() { ClearPublishedTexts(*this); }

void TNtfTransporte::Assign(const TPersistent* Source) {
    const auto* o = dynamic_cast<const TNtfTransporte*>(Source);
    if (!o) return TPersistent::Assign(Source);
    CopyPublishedTexts(*o, *this);
}

void TNtfTransporte::AssignTo(TPersistent* Dest) const { AssignToSameClass(*this, Dest); }

// ---- TNtfDadosCob ----

LG_DEFINE_CLASS(TNtfDadosCob, TPersistent, [](auto& c) {
    c.Float("ValTitulo", &TNtfDadosCob::ValTitulo, &TNtfDadosCob::SetValTitulo).DefaultNumber(0);
    c.String("NumTitulo", &TNtfDadosCob::NumTitulo, &TNtfDadosCob::SetNumTitulo);
    // The due date is published as a number, so neither it nor ValTitulo would be seen by the text
    // helpers.
    c.Float("Vencimento", &TNtfDadosCob::Vencimento, &TNtfDadosCob::SetVencimento).DefaultNumber(0);
    c.String("Parcela", &TNtfDadosCob::Parcela, &TNtfDadosCob::SetParcela);
})

TNtfDadosCob::TNtfDadosCob() { FVencimento = Date(); }

// The due date returns to today, as in the constructor, and not to 0. The zero value matters to
// GetExtensos, which spells the title's amount only when it is above 0.
void TNtfDadosCob::ClearData() {
    FValTitulo = 0;
    FNumTitulo.clear();
    FVencimento = Date();
    FParcela.clear();
}

// Mixes two numbers and two texts, so each field is copied by name.
void TNtfDadosCob::Assign(const TPersistent* Source) {
    const auto* o = dynamic_cast<const TNtfDadosCob*>(Source);
    if (!o) return TPersistent::Assign(Source);
    FValTitulo = o->FValTitulo;
    FNumTitulo = o->FNumTitulo;
    FVencimento = o->FVencimento;
    FParcela = o->FParcela;
}

void TNtfDadosCob::AssignTo(TPersistent* Dest) const { AssignToSameClass(*this, Dest); }

// ---- TNtfItem ----

void TNtfItem::CopyFrom(const TNtfItem* Item) {
    // Null leaves the item exactly as it was, unlike a null dataset in LoadFromTable, which blanks
    // it.
    if (!Item) return;
    Codigo = Item->Codigo;
    Desc = Item->Desc;
    St = Item->St;
    Classe = Item->Classe;
    Unid = Item->Unid;
    Quant = Item->Quant;
    ValUnit = Item->ValUnit;
    // Totals and tax values are taken over from the source and not calculated again from quantity
    // and unit price.
    ValTot = Item->ValTot;
    Icms = Item->Icms;
    Ipi = Item->Ipi;
    ValIpi = Item->ValIpi;
    Iss = Item->Iss;
    BaseIcms = Item->BaseIcms;
    ValIcms = Item->ValIcms;
    Red_Base = Item->Red_Base;
    IcmsSt_Add = Item->IcmsSt_Add;
    IcmsSt_Ant = Item->IcmsSt_Ant;
}

// Reads the dataset's current record and never moves it; stepping through records is the caller's
// job. The FieldName members say which column feeds which value, so they must be set before the
// call. Each value read here is overwritten even when its column is absent, so nothing from the
// previous record lingers.
void TNtfItem::LoadFromTable(const TDataSet* DataSet) {
    const auto field = [DataSet](const std::string& Name) -> const TField* {
        // One test covers both a missing dataset and a column the application did not map.
        // Checking the pointer first keeps FindField from being called through null.
        if (!DataSet || Name.empty()) return nullptr;
        return DataSet->FindField(Name);
    };
    // An unmapped or unknown column gives an empty text rather than an error.
    const auto text = [&field](const std::string& Name) {
        const TField* f = field(Name);
        return f ? f->AsString() : std::string();
    };
    // A NULL is turned into 0 before AsFloat is asked, so an empty quantity in the table and an
    // unmapped quantity column both arrive as 0.
    const auto number = [&field](const std::string& Name) {
        const TField* f = field(Name);
        return f && !f->IsNull() ? f->AsFloat() : 0.0;
    };
    Codigo = text(CodigoFieldName);
    Desc = text(DescFieldName);
    Texto = text(TextoFieldName);
    St = text(StFieldName);
    Classe = text(ClasseFieldName);
    Unid = text(UnidFieldName);
    Quant = number(QuantFieldName);
    ValUnit = number(ValUnitFieldName);
    // The total comes only from its own column. With Quant 3 and ValUnit 2.5 but no column mapped
    // for the total, ValTot is 0 after this call, not 7.5.
    ValTot = number(ValTotFieldName);
    Icms = number(IcmsFieldName);
    Ipi = number(IpiFieldName);
    ValIpi = number(ValIpiFieldName);
    Iss = number(IssFieldName);
    BaseIcms = number(BaseIcmsFieldName);
    Red_Base = number(Red_BaseFieldName);
    IcmsSt_Add = number(IcmsSt_AddFieldName);
    IcmsSt_Ant = number(IcmsSt_AntFieldName);
    CfOp = text(CfOpFieldName);
}

}  // namespace linhagrafo
