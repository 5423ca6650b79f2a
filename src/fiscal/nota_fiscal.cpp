#include "linhagrafo/fiscal/nota_fiscal.h"

#include <algorithm>
#include <filesystem>

#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/fiscal/file_ini.h"
#include "linhagrafo/fiscal/model_check.h"
#include "linhagrafo/fiscal/model_file.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/platform/ui.h"

namespace linhagrafo {

namespace {

const char* const kEspecificacoes = "Especificacoes";

// The error_code overload keeps a path that cannot be read from throwing; it simply counts as no
// file.
bool IsFile(const std::string& Name) {
    std::error_code ec;
    return !Name.empty() && std::filesystem::is_regular_file(Name, ec);
}

// The test for an empty token is needed because find("") succeeds on any line, so a key without
// text would otherwise claim the whole item block.
bool Contains(const std::string& Line, const std::string& Token) {
    return !Token.empty() && Line.find(Token) != std::string::npos;
}

}  // namespace

LG_DEFINE_ABSTRACT_CLASS(TLNCustomNotaFiscal, TLNCustomDirectPrint, LG_NO_PROPS)

LG_DEFINE_CLASS(TLNNotaFiscal, TLNCustomNotaFiscal, [](auto& c) {
    using T = TLNNotaFiscal;
    // The nested records are registered with a getter alone, so loading a form writes into the
    // owned objects and bypasses the SetNTF... methods. Loaded therefore repeats the limit on
    // Parcelas.
    c.Object("NTFDestinatario", TNTFDestinatario::StaticClassInfo(), &T::NTFDestinatario);
    c.Object("NTFComplemento", TNtfComplemento::StaticClassInfo(), &T::NTFComplemento);
    c.Object("NTFValores", TNtfValores::StaticClassInfo(), &T::NTFValores);
    c.Object("NTFTransportador", TNtfTransportador::StaticClassInfo(), &T::NTFTransportador);
    c.Object("NTFVolTransp", TNtfTransporte::StaticClassInfo(), &T::NTFVolTransp);
    c.Object("NTFDadosCob", TNtfDadosCob::StaticClassInfo(), &T::NTFDadosCob);
    // Read-only: shown, never stored, and a stored value is ignored.
    c.Boolean("ActiveDriver", &T::ActiveDriver, [](T&, bool) {}).NotStored();
    c.Object("NTFParametros", TNTFParams::StaticClassInfo(), &T::NTFParametros);
    c.Object("NTFItens", TNtfItensList::StaticClassInfo(), &T::NTFItens);
    c.Object("NTFFaturas", TNtfFaturasSource::StaticClassInfo(), &T::NTFFaturas);
    c.Object("NTFIdent", TNtfBaseCab::StaticClassInfo(), &T::NTFIdent);
    c.Object("NTFMsgs", TNtfMsgs::StaticClassInfo(), &T::NTFMsgs);
    // Goes through the setter, so assigning the property also loads the model when its file
    // exists.
    c.String("ArquivoModelo", &T::ArquivoModelo, &T::SetArquivoModelo);
    c.Object("Moeda", TMoeda::StaticClassInfo(), &T::Moeda);
    c.Event("OnCalcNota", &T::OnCalcNota);
    c.Event("OnPrint", &T::OnPrint);
})

LG_DEFINE_CLASS(TLNCob, TLNCustomNotaFiscal, [](auto& c) {
    using T = TLNCob;
    c.Object("Titulo", TNtfDadosCob::StaticClassInfo(), &T::Titulo);
    c.Object("Sacado", TNTFDestinatario::StaticClassInfo(), &T::Sacado);
    c.Object("Complemento", TNtfComplemento::StaticClassInfo(), &T::Complemento);
    c.Object("Ident", TNtfBaseCab::StaticClassInfo(), &T::Ident);
    c.Object("Msgs", TNtfMsgs::StaticClassInfo(), &T::Msgs);
    c.Object("Faturas", TNtfFaturasSource::StaticClassInfo(), &T::Faturas);
    c.String("ArquivoModelo", &T::ArquivoModelo, &T::SetArquivoModelo);
    c.Object("Moeda", TMoeda::StaticClassInfo(), &T::Moeda);
    c.Event("OnPrint", &T::OnPrint);
})

TLNCustomNotaFiscal::TLNCustomNotaFiscal(TComponent* AOwner)
    : TLNCustomDirectPrint(AOwner),
      FTranslator(std::make_unique<TNTFTranslator>(this)),
      FParams(std::make_unique<TNTFParams>()),
      FIdent(std::make_unique<TNtfBaseCab>()),
      FValores(std::make_unique<TNtfValores>()),
      FDest(std::make_unique<TNTFDestinatario>()),
      FComp(std::make_unique<TNtfComplemento>()),
      FMsgs(std::make_unique<TNtfMsgs>()),
      FTransp(std::make_unique<TNtfTransportador>()),
      FVol(std::make_unique<TNtfTransporte>()),
      FCob(std::make_unique<TNtfDadosCob>()),
      FItens(std::make_unique<TNtfItensList>(this)),
      FFaturasSource(std::make_unique<TNtfFaturasSource>(this)),
      FMoeda(std::make_unique<TMoeda>()) {
    // Every slot gets an object here and none is replaced later, which lets callers use
    // GetFaturas(n) without a null test for valid numbers.
    for (auto& f : FFaturas) f = std::make_unique<TNtfFatura>();
}

// Runs in the destructor body, while the records and lists are still alive; the members go only
// afterwards.
TLNCustomNotaFiscal::~TLNCustomNotaFiscal() { Destroying(); }

// Instalments are numbered from 1, so number 1 is slot 0. A number outside the array gives
// nullptr, and the object returned stays owned by this component.
TNtfFatura* TLNCustomNotaFiscal::GetFaturas(int Index) const {
    if (Index < 1 || Index > static_cast<int>(FFaturas.size())) return nullptr;
    return FFaturas[static_cast<size_t>(Index - 1)].get();
}

// A null Value leaves the record as it is. The same holds for the setters below, and pointers
// handed out earlier stay valid because the contents change and not the object.
void TLNCustomNotaFiscal::SetNTFDestinatario(const TNTFDestinatario* Value) {
    if (Value) FDest->Assign(Value);
}
void TLNCustomNotaFiscal::SetNTFComplemento(const TNtfComplemento* Value) {
    if (Value) FComp->Assign(Value);
}
void TLNCustomNotaFiscal::SetNTFValores(const TNtfValores* Value) {
    if (Value) FValores->Assign(Value);
}
void TLNCustomNotaFiscal::SetNTFTransportador(const TNtfTransportador* Value) {
    if (Value) FTransp->Assign(Value);
}
void TLNCustomNotaFiscal::SetNTFVolTransp(const TNtfTransporte* Value) {
    if (Value) FVol->Assign(Value);
}
void TLNCustomNotaFiscal::SetNTFDadosCob(const TNtfDadosCob* Value) {
    if (Value) FCob->Assign(Value);
}
void TLNCustomNotaFiscal::SetNTFIdent(const TNtfBaseCab* Value) {
    if (Value) FIdent->Assign(Value);
}
void TLNCustomNotaFiscal::SetNTFMsgs(const TNtfMsgs* Value) {
    if (Value) FMsgs->Assign(Value);
}
void TLNCustomNotaFiscal::SetMoeda(const TMoeda* Value) {
    if (Value) FMoeda->Assign(Value);
}

// The limit of 6 is written into Value itself before the copy, so the caller's object changes too.
// With Parcelas 2 the loop clears instalments 3 to 6; with 0 it clears 1 to 6; with 8, cut to 6,
// it clears none.
void TLNCustomNotaFiscal::SetNTFParametros(TNTFParams* Value) {
    if (!Value) return;
    if (Value->Parcelas() > 6) Value->SetParcelas(6);
    FParams->Assign(Value);
    // The instalments after the last one the document has; instalment Parcelas itself is part
    // of the document and keeps what the application filled in.
    for (int n = std::max(FParams->Parcelas() + 1, 1); n <= 6; ++n) GetFaturas(n)->ClearData();
}

void TLNCustomNotaFiscal::SetNTFItens(const TNtfItensList* Value) {
    if (Value) FItens->Assign(Value);
}

void TLNCustomNotaFiscal::SetArquivoModelo(const std::string& Value) {
    if (Value.empty()) {
        FArquivoModelo.clear();
        FModelPath.clear();
        FActiveDriver = false;
        // No model: nothing of an earlier one may print.
        ClearBlocks();
        return;
    }
    // Name and path are stored even when the file does not exist. No load happens then, and
    // CheckModel reports the missing file when printing is tried.
    FArquivoModelo = Value;
    FModelPath = ResolveFormPath(Value);
    if (IsFile(FModelPath)) LoadDrive();
}

// Emptying FLoadedModel matters as much as emptying the blocks: a named model fails CheckModel
// until a later LoadDrive runs to its end.
void TLNCustomNotaFiscal::ClearBlocks() {
    FTopLines.Clear();
    FEndLines.Clear();
    const TStringList none;
    FItens->SetLinesDrv(&none);
    FLoadedModel.clear();
}

// Besides the unnamed model, the only state that passes is an active driver whose loaded path
// equals the current one, so a name changed without a successful load is caught.
void TLNCustomNotaFiscal::CheckModel() const {
    // No model named: the document opens and closes without a line, as it always did.
    if (FArquivoModelo.empty() || (FActiveDriver && FLoadedModel == FModelPath)) return;
    // A missing file is reported ahead of the stored reason, because that reason may stem from an
    // earlier load.
    std::string why = !IsFile(FModelPath)        ? "o arquivo não foi encontrado"
                      : !FInactiveReason.empty() ? FInactiveReason
                                                 : "o modelo não foi carregado";
    // The message text is UTF-8 while the model name is held in Windows-1252, hence the
    // conversion.
    throw ENtfModelError(ClassName() + " Erro: o modelo [" + Cp1252ToUtf8(FArquivoModelo) + "] não está ativo: " + why +
                         " !");
}

// Activation takes two stages. The model file must first state a sufficient level and integrity,
// and after the blocks are read the translator must hold keys. A failure at either stage leaves
// the blocks empty and a reason in FInactiveReason for CheckModel.
void TLNCustomNotaFiscal::LoadDrive() {
    FActiveDriver = false;
    // The blocks of an earlier model go first: an inactive model prints nothing of it.
    ClearBlocks();
    const std::string model = FModelPath.empty() ? ResolveFormPath(FArquivoModelo) : FModelPath;
    TFileIni ini(model);

    const std::string dict = ModelDictionaryFile(model);
    if (IsFile(dict)) {
        try {
            FTranslator->SetDicionario(dict);
        } catch (const std::exception&) {
            // A broken dictionary leaves the translator without keys, so the model stays
            // inactive; the person sees nothing printed rather than a half-filled form.
        }
        // Set after the try block, so a dictionary that failed to load can still be named in the
        // reason below.
        FDicionario = dict;
    }

    // Both defaults are 0, so a model without these keys stays inactive. Integrity is read only
    // from level 30 up: level 25 gives integrity 0 and the reason that 25 is below 30.
    const int level = ini.ReadInteger(kEspecificacoes, "DeviceControlLevel", 0);
    const int integrity = level >= 30 ? ini.ReadInteger(kEspecificacoes, "IntegridadeDoModelo", 0) : 0;
    FActiveDriver = level >= 30 && integrity > 0;
    FInactiveReason = level < 30      ? "DeviceControlLevel " + std::to_string(level) + " é menor que 30"
                      : integrity <= 0 ? "IntegridadeDoModelo não é maior que 0"
                                       : std::string();

    // These settings are taken over even when the model turns out inactive. The default of 0 items
    // per document means that TranslateItens prints no item at all.
    FItensPorNota = ini.ReadInteger(kEspecificacoes, "MaximoDeItensPorNota", 0);
    FLinhasReservadas = ini.ReadInteger(kEspecificacoes, "LinhasReservadas", 0);
    FSaltarAposImpressao = ini.ReadBool(kEspecificacoes, "SaltarAposImpressao", true);
    FMargemEsquerda = ini.ReadInteger(kEspecificacoes, "MargemEsquerda", 0);
    FSeqTop = ini.ReadInteger(kEspecificacoes, "SequenciaTopNota", 1);
    FSeqItens = ini.ReadInteger(kEspecificacoes, "SequenciaItensNota", 2);
    FSeqEnd = ini.ReadInteger(kEspecificacoes, "SequenciaEndNota", 3);
    // The model file decides these five print settings; whatever FParams held for them before is
    // overwritten.
    FParams->SetImprimirLinhaDeDesconto(ini.ReadBool(kEspecificacoes, "ImprimirLinhaDeDesconto", false));
    FParams->SetCasasDecimaisParaQuantidade(ini.ReadInteger(kEspecificacoes, "CasasDecimaisParaQuantidade", 0));
    FParams->SetCasasDecimaisParaIcms(ini.ReadInteger(kEspecificacoes, "CasasDecimaisParaIcms", 0));
    FParams->SetCasasDecimaisParaIPI(ini.ReadInteger(kEspecificacoes, "CasasDecimaisParaIPI", 0));
    FParams->SetCasasDecimaisParaISS(ini.ReadInteger(kEspecificacoes, "CasasDecimaisParaISS", 0));

    // An inactive model stops here with the blocks still empty from ClearBlocks.
    if (!FActiveDriver) return;

    TModelFile reader(model);
    reader.ReadSection("TopNota", FTopLines);
    TStringList items;
    reader.ReadSection("ItensNota", items);
    // The item block goes to the item list, and TranslateItens reads it back through LinesDrv.
    FItens->SetLinesDrv(&items);
    reader.ReadSection("EndNota", FEndLines);

    // Now the dictionary has its say: the level and integrity may be fine, yet without keys
    // nothing could be filled in.
    FActiveDriver = FTranslator->Active();
    if (FActiveDriver) {
        FLoadedModel = model;
    } else {
        ClearBlocks();
        FInactiveReason = FDicionario.empty() ? "não há dicionário (" + Cp1252ToUtf8(dict) + " não foi encontrado)"
                                              : "o dicionário " + Cp1252ToUtf8(FDicionario) + " não tem chaves";
    }
}

// The margin is put in front after the translation, so the translator sees the model line at its
// own columns.
void TLNCustomNotaFiscal::AppendTranslated(const std::string& Line, TStringList& Lines) {
    Lines.Add(RPChar(' ', FMargemEsquerda) + FTranslator->TranslateLine(Line));
}

void TLNCustomNotaFiscal::TranslateTop(TStringList& Lines) {
    if (!FTranslator->Active()) return;
    for (int i = 0; i < FTopLines.Count(); ++i) AppendTranslated(FTopLines[i], Lines);
}

void TLNCustomNotaFiscal::TranslateFim(TStringList& Lines) {
    if (!FTranslator->Active()) return;
    for (int i = 0; i < FEndLines.Count(); ++i) AppendTranslated(FEndLines[i], Lines);
}

void TLNCustomNotaFiscal::TranslateItens(TStringList& Lines) {
    // An invoice without items still has its item block: the discount and return lines and the
    // blank rest keep the foot where the preprinted form has it.
    if (!FTranslator->Active()) return;
    const bool discount = FParams->NtfTipo() == ntfSaida && FParams->ImprimirLinhaDeDesconto() &&
                          FValores->Desconto() > 0;
    const bool returns = FParams->NtfTipo() == ntfEntDevol;
    const std::string discountToken = FTranslator->GetComandKey("ValorDoDescontoNaNota");
    std::array<std::string, 4> returnTokens;
    for (size_t n = 0; n < returnTokens.size(); ++n)
        returnTokens[n] = FTranslator->GetComandKey("MensagemDevolucaoLinha" + std::to_string(n + 1));
    const auto isReturnLine = [&](const std::string& Line) {
        return std::any_of(returnTokens.begin(), returnTokens.end(),
                           [&](const std::string& T) { return Contains(Line, T); });
    };

    const TStringList& model = FItens->LinesDrv();
    int count = 0;
    // The index is reset also when a translation throws, so no later key reads a stale item.
    struct TResetIndex {
        TNtfItensList* List;
        ~TResetIndex() { List->SetCurrentIndex(-1); }
    } reset{FItens.get()};
    // The alignment test fills the block: every item line of the form shows where it prints.
    const int items = FAligning ? FItensPorNota : FItens->GetItemsCount();
    for (int j = 0; j < items && j + 1 <= FItensPorNota; ++j) {
        if (!FAligning) FItens->SetCurrentIndex(j);
        for (int i = 0; i < model.Count(); ++i) {
            const std::string& line = model[i];
            if (Contains(line, discountToken) || isReturnLine(line)) continue;
            AppendTranslated(line, Lines);
            ++count;
        }
    }
    FItens->SetCurrentIndex(-1);
    if (discount && !FAligning)
        for (int i = 0; i < model.Count(); ++i)
            if (Contains(model[i], discountToken)) {
                AppendTranslated(model[i], Lines);
                ++count;
            }
    if (returns && !FAligning)
        for (int i = 0; i < model.Count(); ++i)
            if (isReturnLine(model[i])) {
                AppendTranslated(model[i], Lines);
                ++count;
            }
    for (; count < FItensPorNota + FLinhasReservadas; ++count) Lines.Add(" ");
}

// A refused model throws before Lines is cleared, so the caller's list is then unchanged.
void TLNCustomNotaFiscal::GetDataToPrint(TStringList& Lines) {
    CheckModel();
    Lines.Clear();
    // No model named: no lines, whatever a model named before left in the settings.
    if (FArquivoModelo.empty()) return;
    // The three sequence numbers decide the order: the defaults 1, 2, 3 print top, items, end,
    // while 2, 1, 3 would put the items first. A block numbered outside 1 to 3 is left out, and of
    // two blocks with the same number only the one tested first is printed.
    for (int position = 1; position <= 3; ++position) {
        if (FSeqTop == position)
            TranslateTop(Lines);
        else if (FSeqItens == position)
            TranslateItens(Lines);
        else if (FSeqEnd == position)
            TranslateFim(Lines);
    }
    // The form feed joins the last line rather than forming a line of its own, so the line count
    // stays as the model has it.
    if (Lines.Count() > 0 && FSaltarAposImpressao) Lines[Lines.Count() - 1] += '\f';
}

// For a key width of 40, a text of 38 characters stays on one line, as 38 + 2 fits. A text of 60
// is cut at w = 39. A text of 39 would fill that width completely, so w drops to 38 and something
// is left for the second line.
void TLNCustomNotaFiscal::Spell(long double Value, const char* Key1, std::string& Line1, std::string& Line2) {
    FMoeda->SetValor(Value);
    std::string text = FMoeda->Extenso();
    const int w1 = FTranslator->GetLenOfKey(Key1);
    Line2.clear();
    // A dictionary without key 1 takes the whole text on the first line (which then prints
    // nowhere); a text that fits key 1 with both parentheses takes one line.
    if (w1 < 0 || static_cast<int>(text.size()) + 2 <= w1) {
        Line1 = text;
        return;
    }
    // Two lines: key 1 keeps a column for "(" and key 2 gets all the rest, so that no word is
    // dropped; the translator refuses a pair whose rest and ")" do not fit key 2. A text that
    // would fill key 1 alone (no room for ")") hands its last word to key 2.
    int w = w1 - 1;
    if (static_cast<int>(text.size()) <= w) w = static_cast<int>(text.size()) - 1;
    // CutLine takes the first part out of text and leaves the remainder there, which becomes the
    // second line.
    CutLine(text, w, Line1);
    Line2 = text;
}

// Needs the loaded dictionary for the key widths and the final totals for the amounts, so
// PrintNota calls it after ProcessNota and before GetDataToPrint. The total is spelled whatever
// its value; the first instalment only when the sale is not Avista and its value is above zero.
void TLNCustomNotaFiscal::GetExtensos() {
    Spell(FValores->TotalNota(), "EXTENSONOTA1", FExtensos.ExtensoNota1, FExtensos.ExtensoNota2);
    const TNtfFatura* first = GetFaturas(1);
    if (!FParams->Avista() && first->Valor() > 0)
        Spell(first->Valor(), "EXTENSOFATURA1", FExtensos.ExtensoFatura1, FExtensos.ExtensoFatura2);
    if (FCob->ValTitulo() > 0)
        Spell(FCob->ValTitulo(), "COBRANCAVALOREXTENSO1", FExtensos.ExtensoCobranca1,
              FExtensos.ExtensoCobranca2);
}

// Empties the document but keeps the model, its blocks and the dictionary, so the next document
// can be filled in without another LoadDrive.
void TLNCustomNotaFiscal::Clear() {
    FExtensos = TLNExtensos{};
    FItens->Clear();
    FParams->ClearData();
    FIdent->ClearData();
    FValores->ClearData();
    FDest->ClearData();
    FComp->ClearData();
    FMsgs->ClearData();
    FTransp->ClearData();
    FVol->ClearData();
    FCob->ClearData();
    for (auto& f : FFaturas) f->ClearData();
    FMoeda->SetValor(0);
}

// TotalizeItems has to run before TotalProd is read. A document with items but a product total of
// 0 is refused, while one without any items is accepted.
bool TLNCustomNotaFiscal::ProcessNota() {
    FItens->TotalizeItems();
    return FValores->TotalProd() > 0 || FItens->GetItemsCount() == 0;
}

bool TLNCustomNotaFiscal::PrintNota() {
    CheckModel();
    WatchDataSet();
    FFaturasSource->LoadInto(*this);
    // Bind, not assignment: assigning one event to another would wrap the event in itself.
    if (OnCalcNota)
        FItens->OnCalcNota.Bind(OnCalcNota.Handler(), OnCalcNota.HandlerName());
    else
        FItens->OnCalcNota.Clear();
    if (!ProcessNota()) return false;
    GetExtensos();
    TStringList lines;
    GetDataToPrint(lines);
    // "Nota Fiscal Nº " in Windows-1252, like every text the channel carries.
    Title = "Nota Fiscal N\xBA " + FIdent->NtfNum();
    if (!Open()) return false;
    bool cancel = false;
    try {
        // Each copy is the whole document again, in the one job; the percentage is of them all.
        const int count = lines.Count();
        const int total = count * FCopies;
        for (int i = 0; i < total && !cancel; ++i) {
            PrintLine(lines[i % count]);
            UI().ProcessMessages();
            if (OnPrint) OnPrint(this, (i + 1) * 100 / total, cancel);
        }
    } catch (...) {
        // A half-sent document must not reach the printer queue as if it were whole, nor take
        // the place of an earlier output file.
        try {
            DiscardOutput();
        } catch (...) {
        }
        throw;
    }
    Close(!cancel);
    return !cancel;
}

bool TLNCustomNotaFiscal::PrintAlignment(int Times) {
    CheckModel();
    TStringList lines;
    struct TAligning {
        TLNCustomNotaFiscal& N;
        ~TAligning() {
            N.FAligning = false;
            N.FTranslator->AlignPattern = false;
        }
    } aligning{*this};
    FAligning = true;
    FTranslator->AlignPattern = true;
    GetDataToPrint(lines);
    Title = "Teste de alinhamento";
    if (!Open()) return false;
    try {
        for (int copy = 0; copy < std::max(Times, 1); ++copy)
            for (int i = 0; i < lines.Count(); ++i) PrintLine(lines[i]);
    } catch (...) {
        try {
            Close(false);
        } catch (...) {
        }
        throw;
    }
    Close(true);
    return true;
}

// Asks to be told when a data set goes away; Notification then drops the pointer. It runs after
// loading and again at each print, because a data set may be assigned in between.
void TLNCustomNotaFiscal::WatchDataSet() {
    if (TDataSet* data = FItens->DataSet()) FreeNotification(data);
    if (TDataSet* data = FFaturasSource->DataSet()) FreeNotification(data);
}

void TLNCustomNotaFiscal::Loaded() {
    TLNCustomDirectPrint::Loaded();
    // A form may hold more instalments than a document has; the setter's limit applies here too.
    if (FParams->Parcelas() > 6) FParams->SetParcelas(6);
    WatchDataSet();
}

void TLNCustomNotaFiscal::Notification(TComponent* AComponent, TOperation Operation) {
    TLNCustomDirectPrint::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent) return;
    // Both sources are tested separately, since the same data set may feed the items and the
    // instalments.
    if (AComponent == FItens->DataSet()) FItens->SetDataSet(nullptr);
    if (AComponent == FFaturasSource->DataSet()) FFaturasSource->SetDataSet(nullptr);
}

}  // namespace linhagrafo
