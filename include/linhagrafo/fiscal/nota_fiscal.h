#pragma once
// The fiscal document components: an invoice (nota fiscal) and a billing note (cobrança) printed
// on a preprinted form. A model file (.NTF, .DUP) gives the form's head, item and foot lines with
// tokens and a few settings; its dictionary maps the tokens to fixed keys and widths. Printing
// totals the items, spells the amounts in words, translates the three blocks into text lines and
// sends them through the direct-print base and its output channel.
#include "linhagrafo/config.h"
#include <array>
#include <memory>
#include <string>

#include "linhagrafo/fiscal/extenso.h"
#include "linhagrafo/fiscal/faturas.h"
#include "linhagrafo/fiscal/item_list.h"
#include "linhagrafo/fiscal/records.h"
#include "linhagrafo/fiscal/translator.h"
#include "linhagrafo/report/direct_print.h"

namespace linhagrafo {

// Progress while a document is sent: Percent of the lines written so far (1 to 100); a handler
// sets Cancel to stop the document, which is then closed without being committed.
using TLNPrintNotaEvent = TEvent<void(TPersistent* Sender, int Percent, bool& Cancel)>;

class LINHAGRAFO_EXPORT TLNCustomNotaFiscal : public TLNCustomDirectPrint, public TNtfDocument {
    LG_DECLARE_CLASS(TLNCustomNotaFiscal)
public:
    explicit TLNCustomNotaFiscal(TComponent* AOwner);
    ~TLNCustomNotaFiscal() override;

    // ---- the records (owned; never null) ----
    TNTFParams* NTFParametros() const override { return FParams.get(); }
    TNtfBaseCab* NTFIdent() const override { return FIdent.get(); }
    TNTFDestinatario* NTFDestinatario() const override { return FDest.get(); }
    TNtfValores* NTFValores() const override { return FValores.get(); }
    TNtfComplemento* NTFComplemento() const override { return FComp.get(); }
    TNtfMsgs* NTFMsgs() const override { return FMsgs.get(); }
    TNtfTransportador* NTFTransportador() const override { return FTransp.get(); }
    TNtfTransporte* NTFVolTransp() const override { return FVol.get(); }
    TNtfDadosCob* NTFDadosCob() const override { return FCob.get(); }
    // Instalment 1 to 6, which the application fills; null for any other number.
    TNtfFatura* GetFaturas(int Index) const override;
    TNtfItensList* NTFItens() const override { return FItens.get(); }
    // Where the instalments come from when the document is printed (published as NTFFaturas on
    // the invoice, Faturas on the billing note); without a dataset, GetFaturas as the
    // application filled them.
    TNtfFaturasSource* NTFFaturas() const { return FFaturasSource.get(); }
    const TLNExtensos& Extensos() const override { return FExtensos; }
    TMoeda* Moeda() const { return FMoeda.get(); }
    TNTFTranslator* Translator() const { return FTranslator.get(); }

    // Each setter copies Value into the owned record (Assign); null is ignored.
    void SetNTFDestinatario(const TNTFDestinatario* Value);
    void SetNTFComplemento(const TNtfComplemento* Value);
    void SetNTFValores(const TNtfValores* Value);
    void SetNTFTransportador(const TNtfTransportador* Value);
    void SetNTFVolTransp(const TNtfTransporte* Value);
    void SetNTFDadosCob(const TNtfDadosCob* Value);
    void SetNTFIdent(const TNtfBaseCab* Value);
    void SetNTFMsgs(const TNtfMsgs* Value);
    void SetMoeda(const TMoeda* Value);
    // Limits Value's Parcelas to 6 (writing 6 into Value itself when it holds more), copies it,
    // then clears the instalments after number Parcelas (all six when it is 0 or less); the
    // instalments 1 to Parcelas keep what they hold.
    void SetNTFParametros(TNTFParams* Value);
    // An item list belongs to its component: any non-null Value raises EConvertError.
    void SetNTFItens(const TNtfItensList* Value);

    // ---- the model ----
    // The model file name as given (a form stores it so). Empty: no model, ActiveDriver false.
    // Otherwise the name is kept and, when the file exists, loaded (LoadDrive); a missing file
    // changes nothing else. While a form is being read a relative name is taken against the
    // form's folder. A model that cannot be read raises EInOutError.
    const std::string& ArquivoModelo() const { return FArquivoModelo; }
    void SetArquivoModelo(const std::string& Value);
    // ArquivoModelo as resolved when it was set (against the form's folder while a form is read).
    const std::string& ModelPath() const { return FModelPath; }
    // True when a valid model (level 30 or more, integrity above 0) with a dictionary holding
    // at least one key is loaded.
    bool ActiveDriver() const { return FActiveDriver; }
    // The dictionary file named by the last model loaded (empty before any).
    const std::string& Dicionario() const { return FDicionario; }
    // Reads the settings, the dictionary and, for a valid model, the three blocks of the model
    // named by ArquivoModelo (taken against the form's folder while a form is read). Dictionary
    // errors are swallowed (the model then stays inactive); a model file that cannot be read
    // raises EInOutError. The blocks of an earlier model are dropped first, so a model that is
    // not active holds none.
    void LoadDrive();

    // The model's settings as loaded (0, 0, false, 0, 1, 2, 3 before any model).
    int ItensPorNota() const { return FItensPorNota; }
    int LinhasReservadas() const { return FLinhasReservadas; }
    bool SaltarAposImpressao() const { return FSaltarAposImpressao; }
    int MargemEsquerda() const { return FMargemEsquerda; }
    int SequenciaTopNota() const { return FSeqTop; }
    int SequenciaItensNota() const { return FSeqItens; }
    int SequenciaEndNota() const { return FSeqEnd; }
    // The head and foot lines of the model (the item lines are NTFItens()->LinesDrv()).
    const TStringList& TopLines() const { return FTopLines; }
    const TStringList& EndLines() const { return FEndLines; }

    // Items per document when ActiveDriver is true, else -1: items beyond it are not printed.
    int MaxItensNota() const { return FActiveDriver ? FItensPorNota : -1; }

    // ---- building and printing ----
    // Append the translated head, item and foot blocks to Lines, each line behind MargemEsquerda
    // blanks; nothing while the translator has no dictionary. The item block is one pass over the
    // model's item lines per item (up to ItensPorNota items), then the discount line (outgoing
    // invoices with a discount, when the model asks for it) and the return-message lines
    // (incoming returns), then lines of one blank up to ItensPorNota + LinhasReservadas lines;
    // without items the block keeps that height (the discount and return lines, then blanks).
    void TranslateTop(TStringList& Lines);
    void TranslateItens(TStringList& Lines);
    void TranslateFim(TStringList& Lines);
    // Empties Lines and fills them with the blocks in the model's order; with SaltarAposImpressao
    // a form feed (byte 12) ends the last line. No model named gives no lines; a named model that
    // is not active (or not loaded) raises ENtfModelError.
    void GetDataToPrint(TStringList& Lines);
    // Spells the invoice total, the first instalment (credit sales) and the billing title into
    // Extensos; a pair whose amount is not positive keeps its texts. A text that fits key 1 of
    // its pair with both parentheses takes line 1 alone; otherwise line 1 is cut at a blank to
    // leave a column for "(" and line 2 holds the whole rest (the translator refuses a pair whose
    // line 2 and ")" do not fit key 2). A dictionary without key 1 puts the whole text on line 1.
    void GetExtensos();
    // Empties the amounts in words and the items and resets every record for a new document
    // (the issuer, the kind of invoice, the default rate and the model settings stay).
    void Clear();
    // Totals the items (NTFItens()->TotalizeItems); true when the products total is positive or
    // there are no items.
    bool ProcessNota();
    // Reads the instalments (NTFFaturas), totals, spells and builds the document and sends it line
    // by line; nothing is written when
    // the document is refused (ENtfModelError: a model not active, a value wider than its key, an
    // amount in words longer than its pair). False when the totals
    // fail (ProcessNota), the channel does not open or OnPrint cancels; a cancelled document is
    // closed without commit. Raises the channel's EOutputError (no printer selected, a device
    // refusing a write); the channel is then closed without commit.
    bool PrintNota();
    // The alignment test: the form's lines with a pattern in place of every key's value (see
    // TNTFTranslator::AlignPattern) and every item line of the block, printed Times times in one
    // job, each ending as a document does. Nothing of the data is printed. False when the output
    // does not open.
    bool PrintAlignment(int Times = 1);
    // How many copies PrintNota prints, each the whole document, in the one job: 1 to 999.
    int Copies() const { return FCopies; }
    void SetCopies(int N) { FCopies = N < 1 ? 1 : N > 999 ? 999 : N; }

    // Replaces the built-in totals; called with the item list as the sender.
    TNotifyEvent OnCalcNota;
    // Called after every line sent.
    TLNPrintNotaEvent OnPrint;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;

private:
    void AppendTranslated(const std::string& Line, TStringList& Lines);
    // Forgets the head, item and foot lines of the model loaded before.
    void ClearBlocks();
    // Raises ENtfModelError when ArquivoModelo names a model that is not the active one loaded.
    void CheckModel() const;
    // Spells Value into the two lines of the pair whose first key is Key1.
    void Spell(long double Value, const char* Key1, std::string& Line1, std::string& Line2);
    void WatchDataSet();

    std::unique_ptr<TNTFTranslator> FTranslator;
    std::unique_ptr<TNTFParams> FParams;
    std::unique_ptr<TNtfBaseCab> FIdent;
    std::unique_ptr<TNtfValores> FValores;
    std::unique_ptr<TNTFDestinatario> FDest;
    std::unique_ptr<TNtfComplemento> FComp;
    std::unique_ptr<TNtfMsgs> FMsgs;
    std::array<std::unique_ptr<TNtfFatura>, 6> FFaturas;
    std::unique_ptr<TNtfTransportador> FTransp;
    std::unique_ptr<TNtfTransporte> FVol;
    std::unique_ptr<TNtfDadosCob> FCob;
    std::unique_ptr<TNtfItensList> FItens;
    std::unique_ptr<TNtfFaturasSource> FFaturasSource;
    TLNExtensos FExtensos;
    int FItensPorNota = 0;
    int FLinhasReservadas = 0;
    bool FSaltarAposImpressao = false;
    int FCopies = 1;
    bool FAligning = false;
    int FMargemEsquerda = 0;
    int FSeqTop = 1;
    int FSeqItens = 2;
    int FSeqEnd = 3;
    TStringList FTopLines;
    TStringList FEndLines;
    std::string FArquivoModelo;
    std::string FModelPath;  // FArquivoModelo as resolved when it was set
    std::string FDicionario;
    bool FActiveDriver = false;
    std::string FLoadedModel;     // the model whose blocks are held; empty when none is
    std::string FInactiveReason;  // why the last model loaded is not active (UTF-8)
    std::unique_ptr<TMoeda> FMoeda;
};

// The invoice: published records, item list, model and events.
class LINHAGRAFO_EXPORT TLNNotaFiscal : public TLNCustomNotaFiscal {
    LG_DECLARE_CLASS(TLNNotaFiscal)
public:
    using TLNCustomNotaFiscal::TLNCustomNotaFiscal;
};

// The billing note: the billing title, the payer and the texts; no item list is published and
// no calculation handler.
class LINHAGRAFO_EXPORT TLNCob : public TLNCustomNotaFiscal {
    LG_DECLARE_CLASS(TLNCob)
public:
    using TLNCustomNotaFiscal::TLNCustomNotaFiscal;
    TNtfDadosCob* Titulo() const { return NTFDadosCob(); }
    void SetTitulo(const TNtfDadosCob* Value) { SetNTFDadosCob(Value); }
    TNTFDestinatario* Sacado() const { return NTFDestinatario(); }
    void SetSacado(const TNTFDestinatario* Value) { SetNTFDestinatario(Value); }
    TNtfComplemento* Complemento() const { return NTFComplemento(); }
    void SetComplemento(const TNtfComplemento* Value) { SetNTFComplemento(Value); }
    TNtfBaseCab* Ident() const { return NTFIdent(); }
    void SetIdent(const TNtfBaseCab* Value) { SetNTFIdent(Value); }
    TNtfMsgs* Msgs() const { return NTFMsgs(); }
    void SetMsgs(const TNtfMsgs* Value) { SetNTFMsgs(Value); }
    TNtfFaturasSource* Faturas() const { return NTFFaturas(); }
    // PrintNota.
    bool Print() { return PrintNota(); }
};

}  // namespace linhagrafo
