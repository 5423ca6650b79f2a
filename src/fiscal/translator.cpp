#include "linhagrafo/fiscal/translator.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/fiscal/file_ini.h"
#include "linhagrafo/fiscal/records.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {

namespace {

const char* const kTranslate = "Translate";
const char* const kComprimentos = "Comprimentos";

// What a key's value is computed from: the document and the key's width, which the date rule may
// change for good; the key as the dictionary writes it names the key in errors.
struct TKeyContext {
    const TNtfDocument& Doc;
    // Refers to the Len stored in the translator's list, not to a copy: a rule that writes it
    // changes what GetLenOfKey and later uses of the same key see, until the dictionary is loaded
    // again.
    int& Width;
    const std::string& Key;
    const TNTFTranslator& Translator;
};

using TKeyFn = std::function<std::string(TKeyContext&)>;

std::string L(std::string_view S, int W) { return JustifyText(S, W, 0); }
std::string R(std::string_view S, int W) { return JustifyText(S, W, 2); }
std::string A(std::string_view S) { return ConverToASCIIPage(S); }
std::string Blank(int W) { return JustifyText(" ", W, 0); }

// Values that must never be cut (amounts, quantities, rates, document numbers, dates, the totals
// per CFOP): on a legal document a cut one reads as another value (1.987.654,32 in ten columns
// would print 987.654,32), so a value wider than its key refuses the whole document instead.
std::string Whole(TKeyContext& C, std::string_view S, int Kind) {
    // The size is counted in bytes, one per column. A value exactly as wide as its key passes:
    // 1.234,56 has 8 characters, so width 8 prints it and width 7 throws.
    if (static_cast<int>(S.size()) > C.Width) throw ENtfModelError(KeyTooNarrow(C.Key, C.Width, S));
    return JustifyText(S, C.Width, Kind);
}
std::string LWhole(TKeyContext& C, std::string_view S) { return Whole(C, S, 0); }
std::string RWhole(TKeyContext& C, std::string_view S) { return Whole(C, S, 2); }

// A number with thousands separators and Decimals decimals, rounded on 15 significant digits as
// printed amounts always were; the separators are the locale's.
std::string Number(long double Value, int Decimals) {
    // The lower bound keeps the cast to size_t from turning a negative count into a huge one. With
    // 2 decimals the format becomes #,##0.00; with 0 it stays #,##0.
    Decimals = std::clamp(Decimals, 0, 18);
    std::string format = "#,##0";
    if (Decimals > 0) format += "." + std::string(static_cast<size_t>(Decimals), '0');
    return FormatFloat(format, static_cast<double>(Value));
}
std::string N2(long double Value) { return Number(Value, 2); }

// The date rule: widths above 8 print the four-digit year in 10 columns, the others a two-digit
// year in 8; the new width stays with the key.
std::string DateText(TKeyContext& C, TDateTime Value) {
    // Running the rule again gives the same width: 20 becomes 10 and stays 10, 6 becomes 8 and
    // stays 8. The write comes before the width check in LWhole, so a date key narrower than 8 is
    // widened instead of refused.
    C.Width = C.Width > 8 ? 10 : 8;
    std::string s = DateToStr(Value);
    // Drops the century by position: 31/12/2024 gives 31/12/ plus 24, thus 31/12/24. This relies
    // on the year being the last four characters; a text of another length goes to LWhole as it
    // is.
    if (C.Width == 8 && s.size() == 10) s = s.substr(0, 6) + s.substr(8, 2);
    return LWhole(C, s);
}

// The value of instalment key Kind (0 value, 1 due date, 2 number) of instalment N: only credit
// sales print instalments, and only those with an amount.
std::string Fatura(TKeyContext& C, int N, int Kind) {
    // A null instalment prints blanks, like one without an amount. The test !(x > 0), unlike x <=
    // 0, also sends a value that is not a number to the blanks.
    const TNtfFatura* f = C.Doc.GetFaturas(N);
    if (C.Doc.NTFParametros()->Avista() || !f || !(f->Valor() > 0)) return Blank(C.Width);
    switch (Kind) {
        case 0: return RWhole(C, N2(f->Valor()));
        case 1: return LWhole(C, f->Vencimento());
        default: return RWhole(C, f->Numero());
    }
}

// An item key: blank when no item is being printed.
TKeyFn Item(std::function<std::string(const TNtfItem&, const TNTFParams&, TKeyContext&)> Fn) {
    // The returned rule keeps its own copy of Fn, because the table outlives the call that built
    // it. The item is looked up again at each call, so one rule serves whichever item is current,
    // and the null check lets Fn take a plain reference.
    return [Fn](TKeyContext& C) {
        const TNtfItem* item = C.Doc.NTFItens() ? C.Doc.NTFItens()->CurrentItem() : nullptr;
        if (!item) return Blank(C.Width);
        return Fn(*item, *C.Doc.NTFParametros(), C);
    };
}

// "KEY de N colunas" for the pair message, with the key as the dictionary writes it.
std::string PairKey(const TNTFTranslator& T, const std::string& Key) {
    for (int i = 0; i < T.KeyCount(); ++i)
        if (SameText(T.Key(i), Key)) {
            const int w = T.Len(i);
            return Cp1252ToUtf8(T.Key(i)) + " de " + std::to_string(w) + (w == 1 ? " coluna" : " colunas");
        }
    return Key + " (ausente do dicionário)";
}

// The two lines of the amount in words of pair Key1/Key2, enclosed in one pair of parentheses
// whether it takes one line or two. Every word and the ")" must be printed: a pair whose text does
// not fit its two keys refuses the document (a cut one reads as another amount). An empty amount
// prints blanks.
std::string ExtensoLine(TKeyContext& C, const std::string& First, const std::string& Second, const char* Key1,
                        const char* Key2, bool FirstLine) {
    const std::string f = A(First);
    const std::string s = A(Second);
    if (f.empty() && s.empty()) return Blank(C.Width);
    // Both lines test both widths, so either key alone refuses a text that the pair cannot hold.
    // GetLenOfKey gives -1 for a key missing from the dictionary, which fits nothing: a one-line
    // text still needs Key1, a two-line text needs both.
    const int w1 = C.Translator.GetLenOfKey(Key1);
    const int w2 = C.Translator.GetLenOfKey(Key2);
    const int lf = static_cast<int>(f.size());
    // One line carries both parentheses, hence two extra columns; over two lines each carries one.
    // A First of 30 characters alone needs a first key of 32; with a Second of 20 the keys need 31
    // and 21.
    const bool fits = s.empty() ? lf + 2 <= w1 : lf + 1 <= w1 && w2 >= 0 && static_cast<int>(s.size()) + 1 <= w2;
    if (!fits)
        throw ENtfModelError("TNtfTranslator Erro: o valor por extenso \"" +
                             Cp1252ToUtf8("(" + f + (s.empty() ? "" : " " + s) + ")") + "\" não cabe nas chaves " +
                             PairKey(C.Translator, Key1) + " e " + PairKey(C.Translator, Key2) +
                             "; alargue as chaves no modelo e no dicionário !");
    if (FirstLine) return s.empty() ? L("(" + f + ")", C.Width) : R("(" + f, C.Width);
    return s.empty() ? L(s, C.Width) : L(s + ")", C.Width);
}

const std::unordered_map<std::string, TKeyFn>& KeyTable() {
    // Built at the first call and shared by all translators afterwards; C++ makes this
    // initialisation thread-safe. The rules store no document but reach it through the context, so
    // one table serves them all. Names must be in capitals, because KeyFormat and Traduza look
    // them up through UpperCase.
    static const std::unordered_map<std::string, TKeyFn> table = [] {
        std::unordered_map<std::string, TKeyFn> t;
        const auto tipo = [](TKeyContext& C) { return C.Doc.NTFParametros()->NtfTipo(); };
        // Ignores the width and returns an empty text, so the token vanishes from the line without
        // leaving columns behind.
        t["LINHAEMBRANCO"] = [](TKeyContext&) { return std::string(); };
        // A return shares the mark of its direction: ntfEntDevol prints X here and leaves
        // MARCADORDENOTADESAIDA blank. The two rules test different kinds, so at most one of them
        // prints X.
        t["MARCADORDENOTADEENTRADA"] = [tipo](TKeyContext& C) {
            const auto k = tipo(C);
            return k == ntfEntrada || k == ntfEntDevol ? RPChar('X', C.Width) : Blank(C.Width);
        };
        t["MARCADORDENOTADESAIDA"] = [tipo](TKeyContext& C) {
            const auto k = tipo(C);
            return k == ntfSaida || k == ntfSaidaDevol ? RPChar('X', C.Width) : Blank(C.Width);
        };
        // Identification of the document and its issuer.
        const auto ident = [](TKeyContext& C) { return C.Doc.NTFIdent(); };
        t["DATADEEMISSAO"] = [ident](TKeyContext& C) { return DateText(C, ident(C)->DataEmissao()); };
        t["NUMERONOTAFISCAL"] = [ident](TKeyContext& C) { return RWhole(C, ident(C)->NtfNum()); };
        t["NATUREZAOPERACAO"] = [ident](TKeyContext& C) { return L(A(ident(C)->Natureza()), C.Width); };
        t["CFOP"] = [ident](TKeyContext& C) { return L(ident(C)->CfOp(), C.Width); };
        t["INSCRICAODOSUBSTITUTOTRIBUTARIO"] = [ident](TKeyContext& C) { return L(ident(C)->InscST(), C.Width); };
        t["CGCEMITENTE"] = [ident](TKeyContext& C) { return L(ident(C)->Cgc(), C.Width); };
        t["INSCRICAOEMITENTE"] = [ident](TKeyContext& C) { return L(ident(C)->Insc(), C.Width); };
        t["RAZAOSOCIALEMITENTE"] = [ident](TKeyContext& C) { return L(ident(C)->Razao(), C.Width); };
        t["SYSDATA"] = [](TKeyContext& C) { return DateText(C, Date()); };
        // Reads the clock when the token is translated, so two such tokens on one document can
        // show different times. It uses L, so a narrow key does not refuse the document.
        t["SYSHORA"] = [](TKeyContext& C) {
            return L(FormatDateTime(FormatSettings().LongTimeFormat, Time()), C.Width);
        };
        // Recipient.
        const auto dest = [](TKeyContext& C) { return C.Doc.NTFDestinatario(); };
        t["DESTINATARIOCGC_CPF"] = [dest](TKeyContext& C) { return L(dest(C)->Cgc(), C.Width); };
        t["DESTINATARIOINSCRICAOESTADUAL"] = [dest](TKeyContext& C) { return L(dest(C)->Insc(), C.Width); };
        t["DESTINATARIORAZAO"] = [dest](TKeyContext& C) { return L(A(dest(C)->Razao()), C.Width); };
        t["DESTINATARIOENDERECO"] = [dest](TKeyContext& C) { return L(A(dest(C)->Endereco()), C.Width); };
        t["DESTINATARIOBAIRRO"] = [dest](TKeyContext& C) { return L(A(dest(C)->Bairro()), C.Width); };
        t["DESTINATARIOCEP"] = [dest](TKeyContext& C) { return L(dest(C)->Cep(), C.Width); };
        t["DESTINATARIOCIDADE"] = [dest](TKeyContext& C) { return L(A(dest(C)->Cidade()), C.Width); };
        t["DESTINATARIOESTADO"] = [dest](TKeyContext& C) { return L(dest(C)->Uf(), C.Width); };
        t["DESTINATARIOFONE"] = [dest](TKeyContext& C) { return R(dest(C)->Fone(), C.Width); };
        // Amounts.
        const auto amount = [&t](const char* Key, long double (TNtfValores::*Get)() const) {
            // The stored rule captures only Get. The reference to t belongs to the helper itself,
            // which is used just while the table is being built, and must not get into a rule.
            t[Key] = [Get](TKeyContext& C) { return RWhole(C, N2((C.Doc.NTFValores()->*Get)())); };
        };
        amount("VALORDODESCONTONANOTA", &TNtfValores::Desconto);
        amount("VALORDODESCONTODOIPI", &TNtfValores::DescIpi);
        amount("BASEDECALCULODOICMS", &TNtfValores::BaseIcms);
        amount("VALORDOICMS", &TNtfValores::ValIcms);
        amount("ALIQUOTADOICMS", &TNtfValores::AliqICms);
        amount("BASEICMSSUBSTITUICAO", &TNtfValores::BaseSub);
        amount("VALORDOICMSSUBSTITUICAO", &TNtfValores::ValSub);
        amount("ALIQUOTADOICMSSUBSTITUICAO", &TNtfValores::AliqSub);
        amount("BASESTANT", &TNtfValores::BaseStAnt);
        amount("ICMSSTANT", &TNtfValores::ValStAnt);
        amount("VALORDOFRETE", &TNtfValores::ValFrete);
        amount("VALORDOSEGURO", &TNtfValores::ValSeguro);
        amount("VALOROUTRASDESPESASACESSORIAS", &TNtfValores::ValOutros);
        amount("VALORTOTALDOIPI", &TNtfValores::ValIpi);
        amount("VALORTOTALDOSPRODUTOS", &TNtfValores::TotalProd);
        amount("VALORTOTALDANOTA", &TNtfValores::TotalNota);
        amount("BASEDECALCULODOISS", &TNtfValores::BaseIss);
        amount("VALODORISS", &TNtfValores::ValIss);  // spelled so in every dictionary written
        // Complementary data and messages.
        const auto comp = [](TKeyContext& C) { return C.Doc.NTFComplemento(); };
        const auto msgs = [](TKeyContext& C) { return C.Doc.NTFMsgs(); };
        t["CODIGODOVENDEDOR"] = [comp](TKeyContext& C) { return R(comp(C)->VendedorCodigo(), C.Width); };
        t["NOMEDOVENDEDOR"] = [comp](TKeyContext& C) { return L(A(comp(C)->VendedorNome()), C.Width); };
        t["DESCRICAODEPRAZO"] = [comp](TKeyContext& C) { return L(A(comp(C)->PrazoDesc()), C.Width); };
        t["PEDIDOFORNECEDORRAZAO"] = [comp](TKeyContext& C) { return L(A(comp(C)->FornecRazao()), C.Width); };
        t["PEDIDOFORNECEDORCODIGO"] = [comp](TKeyContext& C) { return L(comp(C)->FornecCodigo(), C.Width); };
        t["OBSERVACOESCAMPOLIVRE1"] = [msgs](TKeyContext& C) { return L(A(msgs(C)->MsgObs1()), C.Width); };
        t["OBSERVACOESCAMPOLIVRE2"] = [msgs](TKeyContext& C) { return L(A(msgs(C)->MsgObs2()), C.Width); };
        t["MENSAGEMDEVOLUCAOLINHA1"] = [msgs](TKeyContext& C) { return L(A(msgs(C)->MsgDevolucao1()), C.Width); };
        t["MENSAGEMDEVOLUCAOLINHA2"] = [msgs](TKeyContext& C) { return L(A(msgs(C)->MsgDevolucao2()), C.Width); };
        t["MENSAGEMDEVOLUCAOLINHA3"] = [msgs](TKeyContext& C) { return L(A(msgs(C)->MsgDevolucao3()), C.Width); };
        t["MENSAGEMDEVOLUCAOLINHA4"] = [msgs](TKeyContext& C) { return L(A(msgs(C)->MsgDevolucao4()), C.Width); };
        // Instalments 1 to 6.
        for (int n = 1; n <= 6; ++n) {
            const std::string s = std::to_string(n);
            // n is captured by value, because the loop variable is gone when the rules run.
            // Instalments are numbered from 1, as in the key names.
            t["VALORDAFATURA" + s] = [n](TKeyContext& C) { return Fatura(C, n, 0); };
            t["VENCIMENTODAFATURA" + s] = [n](TKeyContext& C) { return Fatura(C, n, 1); };
            t["NUMERODAFATURA" + s] = [n](TKeyContext& C) { return Fatura(C, n, 2); };
        }
        // Carrier and volumes.
        const auto transp = [](TKeyContext& C) { return C.Doc.NTFTransportador(); };
        const auto vol = [](TKeyContext& C) { return C.Doc.NTFVolTransp(); };
        t["FLAGDEPAGAMENTODOFRETE"] = [transp](TKeyContext& C) { return L(transp(C)->FlagFrete(), C.Width); };
        t["TRANSPORTADORARAZAO"] = [transp](TKeyContext& C) { return L(A(transp(C)->Razao()), C.Width); };
        t["TRANSPORTADORAENDERECO"] = [transp](TKeyContext& C) { return L(A(transp(C)->Endereco()), C.Width); };
        t["TRANSPORTADORACIDADE"] = [transp](TKeyContext& C) { return L(A(transp(C)->Cidade()), C.Width); };
        t["TRANSPORTADORAESTADO"] = [transp](TKeyContext& C) { return L(transp(C)->Uf(), C.Width); };
        t["TRANSPORTADORAINSCRICAO"] = [transp](TKeyContext& C) { return L(transp(C)->Insc(), C.Width); };
        t["TRANSPORTADORACGC"] = [transp](TKeyContext& C) { return L(transp(C)->Cgc(), C.Width); };
        t["TRANSPORTADORAVEICULOPLACA"] = [transp](TKeyContext& C) { return L(transp(C)->Placa(), C.Width); };
        t["TRANSPORTADORAVEICULOUF"] = [transp](TKeyContext& C) { return L(transp(C)->PlacaUf(), C.Width); };
        t["TRANSPORTEQUANTIDADE"] = [vol](TKeyContext& C) { return L(vol(C)->Quant(), C.Width); };
        t["TRANSPORTEESPECIE"] = [vol](TKeyContext& C) { return L(A(vol(C)->Especie()), C.Width); };
        t["TRANSPORTEMARCA"] = [vol](TKeyContext& C) { return L(A(vol(C)->Marca()), C.Width); };
        t["TRANSPORTENUMERO"] = [vol](TKeyContext& C) { return L(vol(C)->Numero(), C.Width); };
        t["TRANSPORTEPESOBRUTO"] = [vol](TKeyContext& C) { return L(vol(C)->PesoB(), C.Width); };
        t["TRANSPORTEPESOLIQUIDO"] = [vol](TKeyContext& C) { return L(vol(C)->PesoL(), C.Width); };
        // The item being printed.
        using P = const TNTFParams&;
        t["PRODUTOCODIGO"] = Item([](const TNtfItem& I, P, TKeyContext& C) { return L(I.Codigo, C.Width); });
        t["PRODUTODESCRICAO"] = Item([](const TNtfItem& I, P, TKeyContext& C) { return L(A(I.Desc), C.Width); });
        t["PRODUTOTEXTOEXTRA"] = Item([](const TNtfItem& I, P, TKeyContext& C) { return L(A(I.Texto), C.Width); });
        t["PRODUTOCFOP"] = Item([](const TNtfItem& I, P, TKeyContext& C) { return L(I.CfOp, C.Width); });
        t["PRODUTOSITUACAOTRIBUTARIA"] = Item([](const TNtfItem& I, P, TKeyContext& C) { return L(I.St, C.Width); });
        t["PRODUTOCLASSIFICACAOFISCAL"] = Item([](const TNtfItem& I, P, TKeyContext& C) { return L(I.Classe, C.Width); });
        t["PRODUTOUNIDADE"] = Item([](const TNtfItem& I, P, TKeyContext& C) { return L(I.Unid, C.Width); });
        t["PRODUTOQUANTIDADE"] = Item([](const TNtfItem& I, P Pr, TKeyContext& C) {
            return RWhole(C, Number(I.Quant, Pr.CasasDecimaisParaQuantidade()));
        });
        t["PRODUTOVALORUNITARIO"] = Item([](const TNtfItem& I, P, TKeyContext& C) { return RWhole(C, N2(I.ValUnit)); });
        t["PRODUTOVALORTOTAL"] = Item([](const TNtfItem& I, P, TKeyContext& C) { return RWhole(C, N2(I.ValTot)); });
        t["PRODUTOICMS"] = Item([](const TNtfItem& I, P Pr, TKeyContext& C) {
            return RWhole(C, Number(I.Icms, Pr.CasasDecimaisParaIcms()));
        });
        t["PRODUTOIPI"] = Item([](const TNtfItem& I, P Pr, TKeyContext& C) {
            return RWhole(C, Number(I.Ipi, Pr.CasasDecimaisParaIPI()));
        });
        t["PRODUTOVALORDOIPI"] = Item([](const TNtfItem& I, P, TKeyContext& C) { return RWhole(C, N2(I.ValIpi)); });
        t["PRODUTOEXPANCAOISS"] = Item([](const TNtfItem& I, P Pr, TKeyContext& C) {
            return RWhole(C, Number(I.Iss, Pr.CasasDecimaisParaISS()));
        });
        // Totals per CFOP code.
        for (int n = 1; n <= TNtfItensList::CfOpSlotCount; ++n)
            t["TOTALCFOP" + std::to_string(n)] = [n](TKeyContext& C) {
                return LWhole(C, C.Doc.NTFItens() ? C.Doc.NTFItens()->GetCfOpValue(n) : std::string());
            };
        // Billing title.
        const auto cob = [](TKeyContext& C) { return C.Doc.NTFDadosCob(); };
        t["COBRANCAVALORDOTITULO"] = [cob](TKeyContext& C) { return RWhole(C, N2(cob(C)->ValTitulo())); };
        t["COBRANCANUMERODOTITULO"] = [cob](TKeyContext& C) { return RWhole(C, cob(C)->NumTitulo()); };
        t["COBRANCAVENCIMENTO"] = [cob](TKeyContext& C) { return DateText(C, cob(C)->Vencimento()); };
        t["COBRANCAPARCELA"] = [cob](TKeyContext& C) { return L(cob(C)->Parcela(), C.Width); };
        // Amounts in words.
        const auto pair = [&t](const char* Key1, const char* Key2, std::string TLNExtensos::*First,
                               std::string TLNExtensos::*Second) {
            // The rules copy the pointers Key1 and Key2, not their text, so pair may only be given
            // strings that last as long as the program, as the literals below do. First and Second
            // pick the texts from whichever document is being translated.
            t[Key1] = [=](TKeyContext& C) {
                return ExtensoLine(C, C.Doc.Extensos().*First, C.Doc.Extensos().*Second, Key1, Key2, true);
            };
            t[Key2] = [=](TKeyContext& C) {
                return ExtensoLine(C, C.Doc.Extensos().*First, C.Doc.Extensos().*Second, Key1, Key2, false);
            };
        };
        pair("EXTENSONOTA1", "EXTENSONOTA2", &TLNExtensos::ExtensoNota1, &TLNExtensos::ExtensoNota2);
        pair("EXTENSOFATURA1", "EXTENSOFATURA2", &TLNExtensos::ExtensoFatura1, &TLNExtensos::ExtensoFatura2);
        pair("COBRANCAVALOREXTENSO1", "COBRANCAVALOREXTENSO2", &TLNExtensos::ExtensoCobranca1,
             &TLNExtensos::ExtensoCobranca2);
        return t;
    }();
    return table;
}

}  // namespace

// Gives a short code for how a key is printed, working from the name and not from the rule in
// KeyTable. The two must be changed together: a key added to the table alone gets the code of
// whichever prefix it happens to match, or else L. Case does not matter, and a name absent from
// the table gives an empty text.
std::string TNTFTranslator::KeyFormat(const std::string& Key) {
    const std::string k = UpperCase(Key);
    if (KeyTable().count(k) == 0) return std::string();
    const auto starts = [&k](std::string_view P) { return k.compare(0, P.size(), P) == 0; };
    const auto in = [&k](std::initializer_list<std::string_view> Keys) {
        return std::find(Keys.begin(), Keys.end(), k) != Keys.end();
    };
    if (k == "LINHAEMBRANCO") return "empty";
    if (starts("MARCADOR")) return "X";
    if (in({"DATADEEMISSAO", "SYSDATA", "COBRANCAVENCIMENTO"})) return "D";
    if (starts("EXTENSO") || starts("COBRANCAVALOREXTENSO")) return "A words";
    if (starts("TOTALCFOP") || starts("VENCIMENTODAFATURA")) return "L whole";
    if (k == "PRODUTOQUANTIDADE") return "Nq R";
    if (k == "PRODUTOICMS") return "Ni R";
    if (k == "PRODUTOIPI") return "Np R";
    if (k == "PRODUTOEXPANCAOISS") return "Ns R";
    if (in({"NUMERONOTAFISCAL", "COBRANCANUMERODOTITULO"}) || starts("NUMERODAFATURA")) return "R whole";
    if (in({"CODIGODOVENDEDOR", "DESTINATARIOFONE"})) return "R";
    // The listed keys match none of the three prefixes, VALODORISS because of its spelling, so
    // they are named one by one. VALORDAFATURA1 to VALORDAFATURA6 need no entry, as the VALOR
    // prefix catches them.
    if (starts("VALOR") || starts("BASE") || starts("ALIQUOTA") ||
        in({"ICMSSTANT", "VALODORISS", "PRODUTOVALORUNITARIO", "PRODUTOVALORTOTAL", "PRODUTOVALORDOIPI",
            "COBRANCAVALORDOTITULO"}))
        return "N2 R";
    if (in({"NATUREZAOPERACAO", "DESTINATARIORAZAO", "DESTINATARIOENDERECO", "DESTINATARIOBAIRRO",
            "DESTINATARIOCIDADE", "NOMEDOVENDEDOR", "DESCRICAODEPRAZO", "PEDIDOFORNECEDORRAZAO",
            "TRANSPORTADORARAZAO", "TRANSPORTADORAENDERECO", "TRANSPORTADORACIDADE", "TRANSPORTEESPECIE",
            "TRANSPORTEMARCA", "PRODUTODESCRICAO", "PRODUTOTEXTOEXTRA"}) ||
        starts("OBSERVACOES") || starts("MENSAGEMDEVOLUCAO"))
        return "A L";
    return "L";
}

// Key and value are converted from Windows-1252 because the rest of the message is UTF-8, and one
// string must not mix the two. Width 7 is reported as "de 7 colunas", width 1 in the singular.
std::string KeyTooNarrow(const std::string& Key, int Width, std::string_view Text) {
    return "TNtfTranslator Erro: o valor \"" + Cp1252ToUtf8(Text) + "\" não cabe na chave " + Cp1252ToUtf8(Key) +
           " de " + std::to_string(Width) + (Width == 1 ? " coluna" : " colunas") +
           "; alargue a chave no modelo e no dicionário !";
}

// Keeps the pointer without owning it, so the document has to outlive any translation made with
// it. A null Owner is accepted and makes Traduza hand tokens back unchanged.
TNTFTranslator::TNTFTranslator(TNtfDocument* Owner) : FOwner(Owner) {}

TNTFTranslator::~TNTFTranslator() { ClearMatriz(); }

// The check runs before FDicionario is touched, so a wrong name throws and leaves the previous
// dictionary loaded. Passing ec makes a file system error count as not found, reported as
// ENtfModelError instead of a filesystem_error.
void TNTFTranslator::SetDicionario(const std::string& FileName) {
    std::error_code ec;
    if (FileName.empty() || !std::filesystem::is_regular_file(FileName, ec))
        throw ENtfModelError("TNtfTranslator Erro: Dicionário de modelo não encontrado [" + FileName + "] !");
    FDicionario = FileName;
    InicializarMatriz();
}

// Reads the dictionary from scratch, which also restores widths that the date rule had changed.
// Old entries go first, so a load that fails cannot leave a mixture of two dictionaries. Without a
// file name the lists end empty and FActive false.
void TNTFTranslator::InicializarMatriz() {
    ClearMatriz();
    // Active follows whatever was read, also when reading stopped half-way.
    struct TSetActive {
        TNTFTranslator& T;
        ~TSetActive() { T.FActive = !T.FKeys.empty(); }
    } setActive{*this};
    if (FDicionario.empty()) return;
    TFileIni ini(FDicionario);
    TStringList keys;
    ini.ReadSection(kTranslate, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        auto len = std::make_unique<TValLen>();
        // A key with no entry in Comprimentos gets width 1: an amount such as 1.234,56 is then
        // refused, while a date key is widened to 8.
        len->Len = ini.ReadInteger(kComprimentos, keys[i], 1);
        std::string token = ini.ReadString(kTranslate, keys[i], "");
        // Entry i of the three lists belongs together. Both reads are done before the first
        // push_back, so a read that throws leaves the lists equally long.
        FKeys.push_back(keys[i]);
        FLens.push_back(std::move(len));
        FTokens.push_back(std::move(token));
    }
}

// Also destroys the TValLen objects. Traduza holds references to a key and its width while a rule
// runs, so a rule must not clear or reload the dictionary.
void TNTFTranslator::ClearMatriz() {
    FKeys.clear();
    FLens.clear();
    FTokens.clear();
    FActive = false;
}

int TNTFTranslator::IndexOfKey(const std::string& Key) const {
    for (size_t i = 0; i < FKeys.size(); ++i)
        if (SameText(FKeys[i], Key)) return static_cast<int>(i);
    return -1;
}

// When two keys share a token, the one read first from the file is printed; the later one is not
// reached through that token.
int TNTFTranslator::IndexOfToken(const std::string& Token) const {
    for (size_t i = 0; i < FTokens.size(); ++i)
        if (SameText(FTokens[i], Token)) return static_cast<int>(i);
    return -1;
}

// An empty result means either an unknown key or a key whose token is empty; IndexOfKey tells the
// two apart.
std::string TNTFTranslator::GetComandKey(const std::string& Key) const {
    const int i = IndexOfKey(Key);
    return i < 0 ? std::string() : FTokens[static_cast<size_t>(i)];
}

int TNTFTranslator::GetLenOfKey(const std::string& Key) const {
    const int i = IndexOfKey(Key);
    return i < 0 ? -1 : FLens[static_cast<size_t>(i)]->Len;
}

// Each pass takes something off rest, so the loop ends. With #VT# in the dictionary, "Total: #VT#
// ok" finds the sign at 7 and copies "Total: ", then adds the value of #VT#, then copies " ok" and
// stops. Values go straight to result and are not scanned again, so a # inside a value is printed.
std::string TNTFTranslator::TranslateLine(const std::string& Line) {
    std::string result;
    std::string rest = Line;
    while (!rest.empty()) {
        const auto hash = rest.find('#');
        if (hash == std::string::npos) {
            result += rest;
            break;
        }
        if (hash > 0) {
            result.append(rest, 0, hash);
            rest.erase(0, hash);
        } else {
            result += ExtractCommand(rest);
        }
    }
    return result;
}

// Removes at least one character from a non-empty Rest, which TranslateLine needs in order to
// finish. The closing # goes with the token even when the token is unknown: in #A#B# with only #B#
// in the dictionary, #A# is printed, then B, then a lone #, so the line comes out unchanged.
std::string TNTFTranslator::ExtractCommand(std::string& Rest) {
    if (Rest.empty()) return std::string();
    if (Rest[0] == '#' && Rest.size() > 1) {
        const auto second = Rest.find('#', 1);
        if (second == std::string::npos) {
            std::string piece;
            piece.swap(Rest);
            return piece;
        }
        const std::string candidate = Rest.substr(0, second + 1);
        Rest.erase(0, second + 1);
        return IndexOfToken(candidate) >= 0 ? Traduza(candidate) : candidate;
    }
    // A lone "#", or text that does not start a token: printed as it stands.
    std::string piece;
    piece.swap(Rest);
    return piece;
}

std::string TNTFTranslator::Traduza(const std::string& Token) {
    if (!FOwner) return Token;
    const int i = IndexOfToken(Token);
    if (i < 0) return Token;
    const std::string& key = FKeys[static_cast<size_t>(i)];
    TValLen* len = FLens[static_cast<size_t>(i)].get();
    // The file reader never yields an entry without a key; an entry that lost it anyway is a
    // broken dictionary, not text to print.
    if (key.empty() || !len)
        throw ENtfModelError("[NtfTranslator Erro no dicionário: Termo [" + Token + "] indexistente !");
    const auto& table = KeyTable();
    const auto fn = table.find(UpperCase(key));
    if (fn == table.end()) return Token;
    if (AlignPattern) {
        const std::string format = KeyFormat(key);
        if (format == "empty" || format == "X") {
            TKeyContext context{*FOwner, len->Len, key, *this};
            return fn->second(context);
        }
        // A date prints in 8 columns, or 10 for a key wider than 8, as the document's would.
        const int width = format == "D" ? (len->Len > 8 ? 10 : 8) : std::max(len->Len, 1);
        const bool digits = format == "D" || format.rfind("N", 0) == 0 || format == "R whole";
        return std::string(static_cast<size_t>(width), digits ? '9' : 'X');
    }
    TKeyContext context{*FOwner, len->Len, key, *this};
    return fn->second(context);
}

}  // namespace linhagrafo
