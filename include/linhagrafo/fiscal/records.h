#pragma once
// The records a fiscal document is filled from: parameters, issuer, recipient, amounts,
// complementary data, messages, instalments, carrier, volumes, billing title and product lines.
// The application fills them (in form files through the component's sub-properties, or by code);
// the totals calculation writes its amounts into TNtfValores and the items; the model translator
// reads them. Texts are Windows-1252 bytes; amounts of 80-bit precision are long double and are
// stored in form files through the Float kind (as double, which keeps every printable cent);
// date-times are TDateTime (days since 30 December 1899, the fraction being the time of day).
//
// Every record but TNtfItem is persistent: Assign copies every field from a record of the same
// class, unpublished ones included, and raises EConvertError for any other source (null
// included); AssignTo does nothing for a null destination, assigns into one of the same class and
// raises EConvertError for any other. ClearData is the reset for a new document.
#include <string>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {

class TDataSet;
struct TEnumInfo;

// Kind of invoice.
enum TNtfTipo : int { ntfEntrada, ntfSaida, ntfEntDevol, ntfSaidaDevol };
// Tax situation, for applications; the totals work from an item's situation code text instead.
enum TSTrib : int { stNormal, stNormalRed, stSubst, stSubstRed, stIsento };

// Value names by ordinal, for form files and the object inspector.
LINHAGRAFO_EXPORT const TEnumInfo& NtfTipoInfo();
LINHAGRAFO_EXPORT const TEnumInfo& STribInfo();

// Parameters of the document.
class LINHAGRAFO_EXPORT TNTFParams : public TPersistent {
    LG_DECLARE_CLASS(TNTFParams)
public:
    TNTFParams();

    // Kind of invoice; drives the entry/exit markers and the discount and return lines.
    TNtfTipo NtfTipo() const { return FNtfTipo; }
    // Values outside the enumeration are ignored.
    void SetNtfTipo(TNtfTipo Value) { if (Value >= ntfEntrada && Value <= ntfSaidaDevol) FNtfTipo = Value; }
    // Cash sale; when true no instalment is printed.
    bool Avista() const { return FAvista; }
    void SetAvista(bool Value) { FAvista = Value; }
    // Number of instalments (the component keeps it to at most 6).
    int Parcelas() const { return FParcelas; }
    void SetParcelas(int Value) { FParcelas = Value; }
    // Default ICMS rate in percent, for items without a rate and for freight and insurance.
    long double IcmsPadrao() const { return FIcmsPadrao; }
    void SetIcmsPadrao(long double Value) { FIcmsPadrao = Value; }
    // Print the discount line of the item block (from the model's settings). Not published.
    bool ImprimirLinhaDeDesconto() const { return FImprimirLinhaDeDesconto; }
    void SetImprimirLinhaDeDesconto(bool Value) { FImprimirLinhaDeDesconto = Value; }
    // Decimals of the printed item ICMS rate. Not published.
    int CasasDecimaisParaIcms() const { return FCasasDecimaisParaIcms; }
    void SetCasasDecimaisParaIcms(int Value) { FCasasDecimaisParaIcms = Value; }
    // Decimals of the printed item quantity. Not published.
    int CasasDecimaisParaQuantidade() const { return FCasasDecimaisParaQuantidade; }
    void SetCasasDecimaisParaQuantidade(int Value) { FCasasDecimaisParaQuantidade = Value; }
    // Decimals of the printed item IPI rate. Not published.
    int CasasDecimaisParaIPI() const { return FCasasDecimaisParaIPI; }
    void SetCasasDecimaisParaIPI(int Value) { FCasasDecimaisParaIPI = Value; }
    // Decimals of the printed item ISS figure. Not published.
    int CasasDecimaisParaISS() const { return FCasasDecimaisParaISS; }
    void SetCasasDecimaisParaISS(int Value) { FCasasDecimaisParaISS = Value; }

    // Sets Avista to true and Parcelas to 0. The kind, the default rate and the model settings stay, so
    // one component prints invoice after invoice without setting them again.
    void ClearData();
    void Assign(const TPersistent* Source) override;
    void AssignTo(TPersistent* Dest) const override;

private:
    TNtfTipo FNtfTipo = ntfSaida;
    bool FAvista = true;
    int FParcelas = 0;
    long double FIcmsPadrao = 12.0L;
    bool FImprimirLinhaDeDesconto = false;
    int FCasasDecimaisParaIcms = 0;
    int FCasasDecimaisParaQuantidade = 0;
    int FCasasDecimaisParaIPI = 0;
    int FCasasDecimaisParaISS = 0;
};

// Identification of the issuer and of the document.
class LINHAGRAFO_EXPORT TNtfBaseCab : public TPersistent {
    LG_DECLARE_CLASS(TNtfBaseCab)
public:
    TNtfBaseCab();

    // Date of issue, days since 30 December 1899; 0 until ClearData. Not published.
    TDateTime DataEmissao() const { return FDataEmissao; }
    void SetDataEmissao(TDateTime Value) { FDataEmissao = Value; }
    // CFOP code of the operation.
    const std::string& CfOp() const { return FCfOp; }
    void SetCfOp(const std::string& Value) { FCfOp = Value; }
    // Invoice number.
    const std::string& NtfNum() const { return FNtfNum; }
    void SetNtfNum(const std::string& Value) { FNtfNum = Value; }
    // Nature of the operation.
    const std::string& Natureza() const { return FNatureza; }
    void SetNatureza(const std::string& Value) { FNatureza = Value; }
    // State registration of the tax substitute.
    const std::string& InscST() const { return FInscST; }
    void SetInscST(const std::string& Value) { FInscST = Value; }
    // Issuer's company registry number (CGC).
    const std::string& Cgc() const { return FCgc; }
    void SetCgc(const std::string& Value) { FCgc = Value; }
    // Issuer's state registration.
    const std::string& Insc() const { return FInsc; }
    void SetInsc(const std::string& Value) { FInsc = Value; }
    // Issuer's company name.
    const std::string& Razao() const { return FRazao; }
    void SetRazao(const std::string& Value) { FRazao = Value; }

    // Sets DataEmissao to today (no time of day) and empties CfOp, NtfNum and Natureza; the issuer's
    // fields (InscST, Cgc, Insc, Razao) stay.
    void ClearData();
    void Assign(const TPersistent* Source) override;
    void AssignTo(TPersistent* Dest) const override;

private:
    TDateTime FDataEmissao = 0;
    std::string FCfOp;
    std::string FNtfNum;
    std::string FNatureza;
    std::string FInscST;
    std::string FCgc;
    std::string FInsc;
    std::string FRazao;
};

// The recipient (the payer on a billing note).
class LINHAGRAFO_EXPORT TNTFDestinatario : public TPersistent {
    LG_DECLARE_CLASS(TNTFDestinatario)
public:
    TNTFDestinatario();

    // Name.
    const std::string& Razao() const { return FRazao; }
    void SetRazao(const std::string& Value) { FRazao = Value; }
    // CGC or CPF.
    const std::string& Cgc() const { return FCgc; }
    void SetCgc(const std::string& Value) { FCgc = Value; }
    // State registration.
    const std::string& Insc() const { return FInsc; }
    void SetInsc(const std::string& Value) { FInsc = Value; }
    const std::string& Endereco() const { return FEndereco; }
    void SetEndereco(const std::string& Value) { FEndereco = Value; }
    const std::string& Bairro() const { return FBairro; }
    void SetBairro(const std::string& Value) { FBairro = Value; }
    const std::string& Cep() const { return FCep; }
    void SetCep(const std::string& Value) { FCep = Value; }
    const std::string& Cidade() const { return FCidade; }
    void SetCidade(const std::string& Value) { FCidade = Value; }
    const std::string& Uf() const { return FUf; }
    void SetUf(const std::string& Value) { FUf = Value; }
    const std::string& Fone() const { return FFone; }
    void SetFone(const std::string& Value) { FFone = Value; }

    // Empties every field.
    void ClearData();
    void Assign(const TPersistent* Source) override;
    void AssignTo(TPersistent* Dest) const override;

private:
    std::string FRazao;
    std::string FCgc;
    std::string FInsc;
    std::string FEndereco;
    std::string FBairro;
    std::string FCep;
    std::string FCidade;
    std::string FUf;
    std::string FFone;
};

// The document's amounts, in currency units (reais). The totals calculation writes most of
// them; BaseIss, ValIss, ValFrete, ValSeguro, ValOutros and Desconto come from the application.
class LINHAGRAFO_EXPORT TNtfValores : public TPersistent {
    LG_DECLARE_CLASS(TNtfValores)
public:
    TNtfValores();

    // ICMS base.
    long double BaseIcms() const { return FBaseIcms; }
    void SetBaseIcms(long double Value) { FBaseIcms = Value; }
    // ICMS value.
    long double ValIcms() const { return FValIcms; }
    void SetValIcms(long double Value) { FValIcms = Value; }
    // Effective ICMS rate in percent.
    long double AliqICms() const { return FAliqICms; }
    void SetAliqICms(long double Value) { FAliqICms = Value; }
    // ICMS base of tax substitution (ST).
    long double BaseSub() const { return FBaseSub; }
    void SetBaseSub(long double Value) { FBaseSub = Value; }
    // ST ICMS value.
    long double ValSub() const { return FValSub; }
    void SetValSub(long double Value) { FValSub = Value; }
    // Effective ST rate in percent.
    long double AliqSub() const { return FAliqSub; }
    void SetAliqSub(long double Value) { FAliqSub = Value; }
    // Base of ST already paid.
    long double BaseStAnt() const { return FBaseStAnt; }
    void SetBaseStAnt(long double Value) { FBaseStAnt = Value; }
    // ST ICMS already paid.
    long double ValStAnt() const { return FValStAnt; }
    void SetValStAnt(long double Value) { FValStAnt = Value; }
    // ISS base.
    long double BaseIss() const { return FBaseIss; }
    void SetBaseIss(long double Value) { FBaseIss = Value; }
    // ISS value.
    long double ValIss() const { return FValIss; }
    void SetValIss(long double Value) { FValIss = Value; }
    // Freight.
    long double ValFrete() const { return FValFrete; }
    void SetValFrete(long double Value) { FValFrete = Value; }
    // Insurance.
    long double ValSeguro() const { return FValSeguro; }
    void SetValSeguro(long double Value) { FValSeguro = Value; }
    // Other expenses (printed only; part of no total).
    long double ValOutros() const { return FValOutros; }
    void SetValOutros(long double Value) { FValOutros = Value; }
    // IPI total.
    long double ValIpi() const { return FValIpi; }
    void SetValIpi(long double Value) { FValIpi = Value; }
    // Products total, net of the discount.
    long double TotalProd() const { return FTotalProd; }
    void SetTotalProd(long double Value) { FTotalProd = Value; }
    // Discount on the invoice.
    long double Desconto() const { return FDesconto; }
    void SetDesconto(long double Value) { FDesconto = Value; }
    // IPI discount. Not published.
    long double DescIpi() const { return FDescIpi; }
    void SetDescIpi(long double Value) { FDescIpi = Value; }
    // Invoice total.
    long double TotalNota() const { return FTotalNota; }
    void SetTotalNota(long double Value) { FTotalNota = Value; }

    // Sets every amount to 0.
    void ClearData();
    void Assign(const TPersistent* Source) override;
    void AssignTo(TPersistent* Dest) const override;

private:
    long double FBaseIcms = 0;
    long double FValIcms = 0;
    long double FAliqICms = 0;
    long double FBaseSub = 0;
    long double FValSub = 0;
    long double FAliqSub = 0;
    long double FBaseStAnt = 0;
    long double FValStAnt = 0;
    long double FBaseIss = 0;
    long double FValIss = 0;
    long double FValFrete = 0;
    long double FValSeguro = 0;
    long double FValOutros = 0;
    long double FValIpi = 0;
    long double FTotalProd = 0;
    long double FDesconto = 0;
    long double FDescIpi = 0;
    long double FTotalNota = 0;
};

// Complementary data: the seller, the payment terms and, on supplier orders, the supplier.
class LINHAGRAFO_EXPORT TNtfComplemento : public TPersistent {
    LG_DECLARE_CLASS(TNtfComplemento)
public:
    TNtfComplemento();

    const std::string& VendedorCodigo() const { return FVendedorCodigo; }
    void SetVendedorCodigo(const std::string& Value) { FVendedorCodigo = Value; }
    const std::string& VendedorNome() const { return FVendedorNome; }
    void SetVendedorNome(const std::string& Value) { FVendedorNome = Value; }
    // Payment terms text.
    const std::string& PrazoDesc() const { return FPrazoDesc; }
    void SetPrazoDesc(const std::string& Value) { FPrazoDesc = Value; }
    // Supplier order: supplier name.
    const std::string& FornecRazao() const { return FFornecRazao; }
    void SetFornecRazao(const std::string& Value) { FFornecRazao = Value; }
    // Supplier order: code.
    const std::string& FornecCodigo() const { return FFornecCodigo; }
    void SetFornecCodigo(const std::string& Value) { FFornecCodigo = Value; }

    // Empties every field.
    void ClearData();
    void Assign(const TPersistent* Source) override;
    void AssignTo(TPersistent* Dest) const override;

private:
    std::string FVendedorCodigo;
    std::string FVendedorNome;
    std::string FPrazoDesc;
    std::string FFornecRazao;
    std::string FFornecCodigo;
};

// Message lines of the document.
class LINHAGRAFO_EXPORT TNtfMsgs : public TPersistent {
    LG_DECLARE_CLASS(TNtfMsgs)
public:
    TNtfMsgs();

    // Free observation line.
    const std::string& MsgObs1() const { return FMsgObs1; }
    void SetMsgObs1(const std::string& Value) { FMsgObs1 = Value; }
    // Free observation line.
    const std::string& MsgObs2() const { return FMsgObs2; }
    void SetMsgObs2(const std::string& Value) { FMsgObs2 = Value; }
    // Return-invoice message line.
    const std::string& MsgDevolucao1() const { return FMsgDevolucao1; }
    void SetMsgDevolucao1(const std::string& Value) { FMsgDevolucao1 = Value; }
    const std::string& MsgDevolucao2() const { return FMsgDevolucao2; }
    void SetMsgDevolucao2(const std::string& Value) { FMsgDevolucao2 = Value; }
    const std::string& MsgDevolucao3() const { return FMsgDevolucao3; }
    void SetMsgDevolucao3(const std::string& Value) { FMsgDevolucao3 = Value; }
    const std::string& MsgDevolucao4() const { return FMsgDevolucao4; }
    void SetMsgDevolucao4(const std::string& Value) { FMsgDevolucao4 = Value; }

    // Empties every field.
    void ClearData();
    void Assign(const TPersistent* Source) override;
    void AssignTo(TPersistent* Dest) const override;

private:
    std::string FMsgObs1;
    std::string FMsgObs2;
    std::string FMsgDevolucao1;
    std::string FMsgDevolucao2;
    std::string FMsgDevolucao3;
    std::string FMsgDevolucao4;
};

// One instalment. Nothing is published: the component owns six, numbered 1 to 6, filled by code.
class LINHAGRAFO_EXPORT TNtfFatura : public TPersistent {
    LG_DECLARE_CLASS(TNtfFatura)
public:
    TNtfFatura();

    // Not published.
    const std::string& Numero() const { return FNumero; }
    void SetNumero(const std::string& Value) { FNumero = Value; }
    // Amount in reais. Not published.
    double Valor() const { return FValor; }
    void SetValor(double Value) { FValor = Value; }
    // Due date exactly as it will be printed. Not published.
    const std::string& Vencimento() const { return FVencimento; }
    void SetVencimento(const std::string& Value) { FVencimento = Value; }

    // Empties the texts and sets Valor to 0.
    void ClearData();
    void Assign(const TPersistent* Source) override;
    void AssignTo(TPersistent* Dest) const override;

private:
    std::string FNumero;
    double FValor = 0;
    std::string FVencimento;
};

// The carrier.
class LINHAGRAFO_EXPORT TNtfTransportador : public TPersistent {
    LG_DECLARE_CLASS(TNtfTransportador)
public:
    TNtfTransportador();

    // Who pays the freight; "2" makes freight and insurance part of the ICMS base and the total.
    const std::string& FlagFrete() const { return FFlagFrete; }
    void SetFlagFrete(const std::string& Value) { FFlagFrete = Value; }
    const std::string& Razao() const { return FRazao; }
    void SetRazao(const std::string& Value) { FRazao = Value; }
    const std::string& Endereco() const { return FEndereco; }
    void SetEndereco(const std::string& Value) { FEndereco = Value; }
    const std::string& Cidade() const { return FCidade; }
    void SetCidade(const std::string& Value) { FCidade = Value; }
    const std::string& Uf() const { return FUf; }
    void SetUf(const std::string& Value) { FUf = Value; }
    const std::string& Insc() const { return FInsc; }
    void SetInsc(const std::string& Value) { FInsc = Value; }
    const std::string& Cgc() const { return FCgc; }
    void SetCgc(const std::string& Value) { FCgc = Value; }
    // Vehicle plate.
    const std::string& Placa() const { return FPlaca; }
    void SetPlaca(const std::string& Value) { FPlaca = Value; }
    // State of the plate.
    const std::string& PlacaUf() const { return FPlacaUf; }
    void SetPlacaUf(const std::string& Value) { FPlacaUf = Value; }

    // Empties every field.
    void ClearData();
    void Assign(const TPersistent* Source) override;
    void AssignTo(TPersistent* Dest) const override;

private:
    std::string FFlagFrete;
    std::string FRazao;
    std::string FEndereco;
    std::string FCidade;
    std::string FUf;
    std::string FInsc;
    std::string FCgc;
    std::string FPlaca;
    std::string FPlacaUf;
};

// The transported volumes, all free text.
class LINHAGRAFO_EXPORT TNtfTransporte : public TPersistent {
    LG_DECLARE_CLASS(TNtfTransporte)
public:
    TNtfTransporte();

    const std::string& Quant() const { return FQuant; }
    void SetQuant(const std::string& Value) { FQuant = Value; }
    const std::string& Especie() const { return FEspecie; }
    void SetEspecie(const std::string& Value) { FEspecie = Value; }
    const std::string& Marca() const { return FMarca; }
    void SetMarca(const std::string& Value) { FMarca = Value; }
    const std::string& Numero() const { return FNumero; }
    void SetNumero(const std::string& Value) { FNumero = Value; }
    // Gross weight.
    const std::string& PesoB() const { return FPesoB; }
    void SetPesoB(const std::string& Value) { FPesoB = Value; }
    // Net weight.
    const std::string& PesoL() const { return FPesoL; }
    void SetPesoL(const std::string& Value) { FPesoL = Value; }

    // Empties every field.
    void ClearData();
    void Assign(const TPersistent* Source) override;
    void AssignTo(TPersistent* Dest) const override;

private:
    std::string FQuant;
    std::string FEspecie;
    std::string FMarca;
    std::string FNumero;
    std::string FPesoB;
    std::string FPesoL;
};

// The billing title of a billing note.
class LINHAGRAFO_EXPORT TNtfDadosCob : public TPersistent {
    LG_DECLARE_CLASS(TNtfDadosCob)
public:
    TNtfDadosCob();

    // Amount in reais.
    long double ValTitulo() const { return FValTitulo; }
    void SetValTitulo(long double Value) { FValTitulo = Value; }
    const std::string& NumTitulo() const { return FNumTitulo; }
    void SetNumTitulo(const std::string& Value) { FNumTitulo = Value; }
    // Due date, days since 30 December 1899; today when created.
    TDateTime Vencimento() const { return FVencimento; }
    void SetVencimento(TDateTime Value) { FVencimento = Value; }
    const std::string& Parcela() const { return FParcela; }
    void SetParcela(const std::string& Value) { FParcela = Value; }

    // Sets ValTitulo to 0, empties the texts and sets Vencimento to today.
    void ClearData();
    void Assign(const TPersistent* Source) override;
    void AssignTo(TPersistent* Dest) const override;

private:
    long double FValTitulo = 0;
    std::string FNumTitulo;
    TDateTime FVencimento = 0;
    std::string FParcela;
};

// Amounts in words, each cut into two print lines: the invoice total, the first instalment and the
// billing title (Windows-1252 texts; empty until the component fills them).
struct LINHAGRAFO_EXPORT TLNExtensos {
    std::string ExtensoNota1;
    std::string ExtensoNota2;
    std::string ExtensoFatura1;
    std::string ExtensoFatura2;
    std::string ExtensoCobranca1;
    std::string ExtensoCobranca2;
};

// One product line of an invoice: a plain object owned by the item list. Rates and margins are in
// percent, amounts in reais. The field names say which dataset field LoadFromTable takes each
// value from; the item list copies its own in before loading.
class LINHAGRAFO_EXPORT TNtfItem {
public:
    std::string Codigo;  // product code
    std::string Desc;    // description
    std::string Texto;   // extra text
    std::string St;      // tax situation code (CST): origin digit and two situation digits
    std::string Classe;  // fiscal classification
    std::string Unid;    // unit
    double Quant = 0;
    double ValUnit = 0;
    double ValTot = 0;      // line total
    double Icms = 0;        // ICMS rate
    double Ipi = 0;         // IPI rate
    double ValIpi = 0;      // IPI value
    double Iss = 0;         // ISS figure
    double BaseIcms = 0;    // ICMS base as supplied (kept, not used by the totals)
    double ValIcms = 0;     // ICMS or ST ICMS of the line, written by the totals; never loaded
    double Red_Base = 0;    // base reduction
    double IcmsSt_Add = 0;  // added-value margin for the ST base
    double IcmsSt_Ant = 0;  // ST ICMS already paid, per unit
    std::string CfOp;       // CFOP code of the line

    std::string CodigoFieldName;
    std::string DescFieldName;
    std::string TextoFieldName;
    std::string StFieldName;
    std::string ClasseFieldName;
    std::string UnidFieldName;
    std::string QuantFieldName;
    std::string ValUnitFieldName;
    std::string ValTotFieldName;
    std::string IcmsFieldName;
    std::string IpiFieldName;
    std::string ValIpiFieldName;
    std::string IssFieldName;
    std::string BaseIcmsFieldName;
    std::string Red_BaseFieldName;
    std::string IcmsSt_AddFieldName;
    std::string IcmsSt_AntFieldName;
    std::string CfOpFieldName;

    // Copies Codigo, Desc, St, Classe, Unid and the twelve numbers (Quant to IcmsSt_Ant, ValIcms
    // included) from Item; Texto, CfOp and the field names stay. Nothing happens for a null Item.
    void CopyFrom(const TNtfItem* Item);
    // Takes the eighteen values from the dataset's current record: each from the field named by
    // its field name (letter case ignored), texts as the field's text and numbers as its value.
    // An empty name, a field the dataset does not have, a null field or a null DataSet give an
    // empty text or 0. ValIcms is not touched. A number taken from a text field that holds no
    // number raises the dataset's EDatabaseError naming the field.
    void LoadFromTable(const TDataSet* DataSet);
};

}  // namespace linhagrafo
