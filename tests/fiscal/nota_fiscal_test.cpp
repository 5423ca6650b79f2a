#include "linhagrafo/fiscal/nota_fiscal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "linhagrafo/fiscal/registration.h"
#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/escp/interpreter.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/printer/spool_client.h"
#include "report/report_fixture.h"

namespace linhagrafo {
namespace {

using testing::Bytes;

// The dictionary of every model here: item, discount and return keys, the total and its words.
const char* const kDictionary =
    "[Translate]\r\n"
    "NUMERONOTAFISCAL=#NF#\r\n"
    "PRODUTOCODIGO=#COD#\r\n"
    "PRODUTODESCRICAO=#DESC#\r\n"
    "PRODUTOVALORTOTAL=#VT#\r\n"
    "VALORDODESCONTONANOTA=#DESCONTO#\r\n"
    "MENSAGEMDEVOLUCAOLINHA1=#DEV1#\r\n"
    "MENSAGEMDEVOLUCAOLINHA2=#DEV2#\r\n"
    "VALORTOTALDANOTA=#TOT#\r\n"
    "EXTENSONOTA1=#EX1#\r\n"
    "EXTENSONOTA2=#EX2#\r\n"
    "[Comprimentos]\r\n"
    "NUMERONOTAFISCAL=6\r\n"
    "PRODUTOCODIGO=4\r\n"
    "PRODUTODESCRICAO=10\r\n"
    "PRODUTOVALORTOTAL=8\r\n"
    "VALORDODESCONTONANOTA=8\r\n"
    "MENSAGEMDEVOLUCAOLINHA1=12\r\n"
    "MENSAGEMDEVOLUCAOLINHA2=12\r\n"
    "VALORTOTALDANOTA=10\r\n"
    "EXTENSONOTA1=20\r\n"
    "EXTENSONOTA2=30\r\n";

// A model of one head line, one item line with the discount and two return lines, and one foot
// line; Settings are added to the valid defaults (later keys of the same name are not read, so
// the defaults come last).
std::string Model(const std::string& Settings, const std::string& Foot = "TOTAL #TOT#\r\n") {
    return "[Especificacoes]\r\n" + Settings +
           "DeviceControlLevel=30\r\n"
           "IntegridadeDoModelo=1\r\n"
           "MaximoDeItensPorNota=5\r\n"
           "LinhasReservadas=2\r\n"
           "MargemEsquerda=2\r\n"
           "ImprimirLinhaDeDesconto=Sim\r\n"
           "[TopNota]\r\n"
           "NOTA #NF#\r\n"
           "[ItensNota]\r\n"
           "#COD# #DESC# #VT#\r\n"
           "DESCONTO #DESCONTO#\r\n"
           "#DEV1#\r\n"
           "#DEV2#\r\n"
           "[EndNota]\r\n" +
           Foot;
}

// Printed lines of the model above (margin of two blanks, CR LF).
const std::string kHead = "  NOTA    123\r\n";
std::string Item(const std::string& Code, const std::string& Desc, const std::string& Total) {
    return "  " + Code + " " + Desc + " " + Total + "\r\n";
}
const std::string kItems3 = Item("0001", "PARAFUSO  ", "  100,00") + Item("0002", "PORCA     ", "   50,00") +
                            Item("0003", "ARRUELA   ", "   25,00");
const std::string kBlank = " \r\n";  // a filler line of the item block: one blank, no margin

class NotaFiscal : public testing::ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        WriteFile("NOTA.DNF", kDictionary);
        nota = new TLNNotaFiscal(form.get());
        nota->NTFIdent()->SetNtfNum("123");
    }

    void WriteFile(const std::string& Name, const std::string& Text) {
        std::ofstream(dir + "/" + Name, std::ios::binary) << Text;
    }
    // Writes NOTA.NTF (beside NOTA.DNF) and loads it.
    void Load(const std::string& ModelText) {
        WriteFile("NOTA.NTF", ModelText);
        nota->SetArquivoModelo(dir + "/NOTA.NTF");
    }
    void AddItems(int Count) {
        static const char* const kDesc[] = {"PARAFUSO", "PORCA", "ARRUELA", "PINO", "REBITE", "MOLA"};
        for (int i = 0; i < Count; ++i) {
            TNtfItem* item = nota->NTFItens()->GetItem(nota->NTFItens()->AddItem());
            item->Codigo = "000" + std::to_string(i + 1);
            item->Desc = kDesc[i];
            item->St = "000";
            item->Icms = 18;
            item->ValTot = i == 0 ? 100 : i == 1 ? 50 : 25;
        }
    }
    std::string Print() {
        EXPECT_TRUE(nota->PrintNota());
        return Printed();
    }

    TFormatSettingsPin pin{BrazilianFormatSettings()};
    TLNNotaFiscal* nota = nullptr;
};

TEST_F(NotaFiscal, ThreeItemsFillAFivePlusTwoBlockAndTheTotalInWords) {
    Load(Model("", "TOTAL #TOT#\r\n#EX1#\r\n#EX2#\r\n"));
    ASSERT_TRUE(nota->ActiveDriver());
    EXPECT_EQ(nota->MaxItensNota(), 5);
    AddItems(3);
    std::vector<int> percents;
    nota->OnPrint = [&](TPersistent* Sender, int Percent, bool&) {
        EXPECT_EQ(Sender, nota);
        percents.push_back(Percent);
    };
    // 175 = CENTO E SETENTA E CINCO REAIS: cut at the last blank within 20 columns, the first line
    // opens the parenthesis (right-aligned) and the second closes it (left-aligned in 30).
    const std::string expected = kHead + kItems3 + kBlank + kBlank + kBlank + kBlank +
                                 "  TOTAL     175,00\r\n"
                                 "    (CENTO E SETENTA E\r\n"
                                 "  CINCO REAIS)                  \r\f";
    EXPECT_EQ(Bytes(Print()), Bytes(expected));
    // 11 lines: the percentage of lines sent after each one.
    EXPECT_EQ(percents, (std::vector<int>{9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 100}));
    EXPECT_EQ(nota->Extensos().ExtensoNota1, "CENTO E SETENTA E");
    EXPECT_EQ(nota->Extensos().ExtensoNota2, "CINCO REAIS");
    EXPECT_EQ(nota->NTFItens()->CurrentIndex(), -1);
}

// Three documents in a row on continuous forms, as a printer lays them out under either reading of
// a form feed at the top of form: each starts on the first line of its own form, on a form longer
// than the document and on one it fills to its last line.
TEST_F(NotaFiscal, DocumentsInARowEachStartAtTheTopOfTheirOwnForm) {
    Load(Model("", "TOTAL #TOT#\r\n"));
    AddItems(3);
    std::string stream;
    for (int n = 0; n < 3; ++n) stream += Print();
    // Head, five item lines, two reserved, the total: 9 lines.
    for (const int formLines : {12, 9})
        for (const auto reading : escp::FormFeedReadings) {
            SCOPED_TRACE(std::to_string(formLines) + "-line form, " + escp::FormFeedReadingName(reading));
            escp::TOptions o;
            o.PageLengthLines = formLines;
            o.FormFeedAtTop = reading;
            const escp::TDocument d = escp::Interpret(stream, o);
            ASSERT_EQ(d.Pages.size(), 3u) << Bytes(stream);
            for (const auto& page : d.Pages) {
                ASSERT_EQ(page.Lines.size(), 9u);
                EXPECT_EQ(page.Lines.front().Text(), "  NOTA    123");
                EXPECT_EQ(page.Lines.back().Text(), "  TOTAL     175,00");
                EXPECT_TRUE(page.EndedByFormFeed);
            }
        }
}

// The alignment test: the form with a pattern of each key's width in place of its value (9 for
// numbers, X for text), every item line of the block, the reserved lines blank; nothing of the
// document's data; as often as asked, each ending with its form feed.
TEST_F(NotaFiscal, TheAlignmentTestPrintsPatternsToEachKeysWidth) {
    Load(Model(""));
    AddItems(2);
    ASSERT_TRUE(nota->PrintAlignment(2));
    const std::string item = "  XXXX XXXXXXXXXX 99999999\r\n";
    std::string one = "  NOTA 999999\r\n";
    for (int i = 0; i < 5; ++i) one += item;
    one += kBlank + kBlank + "  TOTAL 9999999999\r\f";
    EXPECT_EQ(Bytes(Printed()), Bytes(one + one));
    // The document itself prints as before, values and all.
    EXPECT_NE(Print().find("PARAFUSO"), std::string::npos);
}

TEST_F(NotaFiscal, ItemsBeyondTheMaximumAreNotPrinted) {
    Load(Model(""));
    AddItems(6);
    // Six items of 100, 50 and 25 each after: the total counts all six, the block shows five.
    const std::string expected = kHead + kItems3 + Item("0004", "PINO      ", "   25,00") +
                                 Item("0005", "REBITE    ", "   25,00") + kBlank + kBlank +
                                 "  TOTAL     250,00\r\f";
    EXPECT_EQ(Bytes(Print()), Bytes(expected));
}

// Without items the item block keeps its height, so the foot prints where the form has it.
TEST_F(NotaFiscal, AnInvoiceWithoutItemsKeepsTheHeightOfItsItemBlock) {
    Load(Model(""));
    std::string expected = kHead;
    for (int i = 0; i < 7; ++i) expected += kBlank;  // five items and two reserved lines
    expected += "  TOTAL       0,00\r\f";
    EXPECT_EQ(Bytes(Print()), Bytes(expected));

    // The lines printed besides the items still print inside the block.
    nota->NTFParametros()->SetNtfTipo(ntfEntDevol);
    nota->NTFMsgs()->SetMsgDevolucao1("DEVOLUCAO DA");
    nota->NTFMsgs()->SetMsgDevolucao2("NF 456");
    expected = kHead + "  DEVOLUCAO DA\r\n  NF 456      \r\n";
    for (int i = 0; i < 5; ++i) expected += kBlank;
    expected += "  TOTAL       0,00\r\f";
    EXPECT_EQ(Bytes(Print()), Bytes(expected));
}

// Which kinds of invoice get the discount line and the return lines after their items. Every
// case has a discount of 10 and both return messages, so only the kind and the model decide.
struct TBlockCase {
    const char* Name;
    TNtfTipo Tipo;
    const char* Settings;
    bool Discount;  // the discount line follows the items
    bool Returns;   // the two return lines follow the items
};

class NotaFiscalBlocks : public NotaFiscal, public ::testing::WithParamInterface<TBlockCase> {};

TEST_P(NotaFiscalBlocks, DiscountAndReturnLinesFollowTheKindOfInvoice) {
    const TBlockCase& c = GetParam();
    Load(Model(c.Settings));
    AddItems(3);
    nota->NTFParametros()->SetNtfTipo(c.Tipo);
    nota->NTFValores()->SetDesconto(10);
    nota->NTFMsgs()->SetMsgDevolucao1("DEVOLUCAO DA");
    nota->NTFMsgs()->SetMsgDevolucao2("NF 456");
    std::string block = kItems3;
    int lines = 3;
    if (c.Discount) {
        block += "  DESCONTO    10,00\r\n";
        ++lines;
    }
    if (c.Returns) {
        block += "  DEVOLUCAO DA\r\n  NF 456      \r\n";
        lines += 2;
    }
    for (; lines < 7; ++lines) block += kBlank;
    // 175 less the discount of 10 (no IPI, freight or substitution): 165 whatever the kind.
    EXPECT_EQ(Bytes(Print()), Bytes(kHead + block + "  TOTAL     165,00\r\f"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotaFiscalBlocks,
    ::testing::Values(
        // An outgoing invoice with a discount, on a model that asks for the line: printed.
        TBlockCase{"OutgoingWithDiscount", ntfSaida, "", true, false},
        // The same on a model that does not ask ("Nao" comes before the default "Sim").
        TBlockCase{"OutgoingModelWithoutDiscountLine", ntfSaida, "ImprimirLinhaDeDesconto=Nao\r\n", false, false},
        // Incoming invoices never print the discount line.
        TBlockCase{"Incoming", ntfEntrada, "", false, false},
        // Incoming returns print the return messages, and no discount line.
        TBlockCase{"IncomingReturn", ntfEntDevol, "", false, true},
        // Outgoing returns print neither.
        TBlockCase{"OutgoingReturn", ntfSaidaDevol, "", false, false}),
    [](const ::testing::TestParamInfo<TBlockCase>& I) { return std::string(I.param.Name); });

TEST_F(NotaFiscal, BlocksPrintInTheModelsOrderAndWithoutFormFeedOnNao) {
    Load(Model("SequenciaTopNota=3\r\nSequenciaEndNota=1\r\nSaltarAposImpressao=Nao\r\n"));
    AddItems(3);
    const std::string expected =
        "  TOTAL     175,00\r\n" + kItems3 + kBlank + kBlank + kBlank + kBlank + kHead;
    EXPECT_EQ(Bytes(Print()), Bytes(expected));
}

TEST_F(NotaFiscal, TwoBlocksOnOnePositionPrintTheFirstAndOneOutsidePrintsNothing) {
    // Items and foot both at 1: the items win there; the foot is at no other position. The head
    // at 4 is outside 1 to 3.
    Load(Model("SequenciaTopNota=4\r\nSequenciaItensNota=1\r\nSequenciaEndNota=1\r\n"));
    AddItems(3);
    const std::string expected = kItems3 + kBlank + kBlank + kBlank + " \r\f";
    EXPECT_EQ(Bytes(Print()), Bytes(expected));
}

TEST_F(NotaFiscal, AModelBelowLevelThirtyLoadsItsSettingsButNoLines) {
    Load("[Especificacoes]\r\nDeviceControlLevel=29\r\nIntegridadeDoModelo=1\r\n"
         "MaximoDeItensPorNota=7\r\nCasasDecimaisParaQuantidade=3\r\n[TopNota]\r\nNOTA #NF#\r\n");
    EXPECT_FALSE(nota->ActiveDriver());
    EXPECT_EQ(nota->MaxItensNota(), -1);
    EXPECT_EQ(nota->ItensPorNota(), 7);
    EXPECT_EQ(nota->NTFParametros()->CasasDecimaisParaQuantidade(), 3);
    EXPECT_EQ(nota->TopLines().Count(), 0);
    // The dictionary beside it was still read, but the model is not active: the document is
    // refused, not sent empty.
    EXPECT_TRUE(nota->Translator()->Active());
    try {
        nota->PrintNota();
        ADD_FAILURE() << "an inactive model printed";
    } catch (const ENtfModelError& e) {
        EXPECT_EQ(e.Message(), "TLNNotaFiscal Erro: o modelo [" + dir +
                                   "/NOTA.NTF] não está ativo: DeviceControlLevel 29 é menor que 30 !");
    }
    EXPECT_FALSE(std::filesystem::exists(outFile));
}

// A model that is not active, loaded after a valid one, must not print the valid one's lines
// through its own dictionary.
TEST_F(NotaFiscal, AnInactiveModelAfterAnActiveOneKeepsNoBlocksAndIsRefused) {
    Load(Model(""));
    ASSERT_TRUE(nota->ActiveDriver());
    ASSERT_EQ(nota->TopLines().Count(), 1);
    struct Case {
        std::string Model;
        std::string Why;
    } cases[] = {
        {"[Especificacoes]\r\nDeviceControlLevel=30\r\nIntegridadeDoModelo=0\r\n[TopNota]\r\nOUTRA #NF#\r\n",
         "IntegridadeDoModelo não é maior que 0"},
        {"[Especificacoes]\r\nDeviceControlLevel=12\r\n[EndNota]\r\nOUTRA\r\n", "DeviceControlLevel 12 é menor que 30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        Load(Model(""));
        WriteFile("OUTRA.NTF", c.Model);
        nota->SetArquivoModelo(dir + "/OUTRA.NTF");
        EXPECT_FALSE(nota->ActiveDriver());
        EXPECT_EQ(nota->TopLines().Count(), 0);
        EXPECT_EQ(nota->EndLines().Count(), 0);
        EXPECT_EQ(nota->NTFItens()->LinesDrv().Count(), 0);
        const std::string message = "TLNNotaFiscal Erro: o modelo [" + dir + "/OUTRA.NTF] não está ativo: " + c.Why + " !";
        TStringList lines;
        try {
            nota->GetDataToPrint(lines);
            ADD_FAILURE() << "built " << lines.Count() << " lines";
        } catch (const ENtfModelError& e) {
            EXPECT_EQ(e.Message(), message);
        }
        try {
            nota->PrintNota();
            ADD_FAILURE() << "printed " << Bytes(Printed());
        } catch (const ENtfModelError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    // A name of a missing file keeps the settings of the model before, but does not print it.
    Load(Model(""));
    nota->SetArquivoModelo(dir + "/FALTA.NTF");
    EXPECT_THROW(nota->PrintNota(), ENtfModelError);
    // With no model named at all the document opens and closes without a line.
    Load(Model(""));
    nota->SetArquivoModelo("");
    EXPECT_EQ(nota->TopLines().Count(), 0);
    EXPECT_EQ(Bytes(Print()), "");
}

TEST_F(NotaFiscal, AModelWithoutDictionaryTakesOverTheDictionaryLoadedBefore) {
    WriteFile("SEM.NTF", Model(""));  // no "Dicionario" key and no SEM.DNF beside it
    nota->SetArquivoModelo(dir + "/SEM.NTF");
    EXPECT_FALSE(nota->ActiveDriver());
    EXPECT_EQ(nota->MaxItensNota(), -1);

    Load(Model(""));
    ASSERT_TRUE(nota->ActiveDriver());
    nota->SetArquivoModelo(dir + "/SEM.NTF");
    EXPECT_TRUE(nota->ActiveDriver());
    EXPECT_EQ(nota->Dicionario(), dir + "/NOTA.DNF");

    nota->SetArquivoModelo("");
    EXPECT_FALSE(nota->ActiveDriver());
    EXPECT_EQ(nota->ArquivoModelo(), "");
}

TEST_F(NotaFiscal, TheDictionaryKeyNamesAFileBesideTheModel) {
    WriteFile("OUTRO.DIC", kDictionary);
    WriteFile("X.NTF", Model("Dicionario=OUTRO.DIC\r\n"));
    auto* fresh = new TLNNotaFiscal(form.get());
    fresh->SetArquivoModelo(dir + "/X.NTF");
    EXPECT_TRUE(fresh->ActiveDriver());
    EXPECT_EQ(fresh->Dicionario(), dir + "/OUTRO.DIC");
    // A missing file changes nothing.
    fresh->SetArquivoModelo(dir + "/FALTA.NTF");
    EXPECT_EQ(fresh->ArquivoModelo(), dir + "/FALTA.NTF");
    EXPECT_TRUE(fresh->ActiveDriver());
}

// Records a spool server's calls; entries are written to one file.
class TRecordingSpool : public IKRVSpool {
public:
    explicit TRecordingSpool(std::string File) : FFile(std::move(File)) {}
    std::vector<std::string> Calls;
    std::string GetEntry(const std::string& Doc, const std::string&, const std::string& Device,
                         const std::string& Id) override {
        Calls.push_back("GetEntry " + Doc + " " + Device);
        return "CONECT=" + Id + "|SPLNAME=" + FFile + "|SPLSEQ=77";
    }
    void ConfirmEntry(const std::string& Seq) override { Calls.push_back("ConfirmEntry " + Seq); }
    void CancelEntry(const std::string& Seq) override { Calls.push_back("CancelEntry " + Seq); }
    int Status() override { return 1; }

private:
    std::string FFile;
};

class NotaFiscalSpool : public NotaFiscal {
protected:
    void SetUp() override {
        NotaFiscal::SetUp();
        spool = std::make_shared<TRecordingSpool>(dir + "/entry.prn");
        SetSpoolFactory([this] { return spool; });
        manager->Manager().SetUseSpool(true);
        // A channel takes its server when it is created: a component made after the factory.
        delete nota;
        nota = new TLNNotaFiscal(form.get());
        nota->NTFIdent()->SetNtfNum("123");
        // A local port, so the document goes through a spool entry the channel holds.
        nota->SetFileName("LPT1");
        nota->SetPrintToFile(true);
        Load(Model(""));
        AddItems(3);
    }
    void TearDown() override {
        SetSpoolFactory(nullptr);
        NotaFiscal::TearDown();
    }
    std::shared_ptr<TRecordingSpool> spool;
};

TEST_F(NotaFiscalSpool, CancelAtTheFirstLineClosesTheChannelWithoutCommit) {
    int calls = 0;
    nota->OnPrint = [&](TPersistent*, int Percent, bool& Cancel) {
        ++calls;
        EXPECT_EQ(Percent, 100 / 9);  // 1 of 9 lines
        Cancel = true;
    };
    EXPECT_FALSE(nota->PrintNota());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(nota->Active());
    EXPECT_EQ(Bytes(testing::ReadFile(dir + "/entry.prn")), Bytes(kHead));
    EXPECT_EQ(spool->Calls, (std::vector<std::string>{"GetEntry Nota Fiscal N\xBA 123 LPT1", "CancelEntry 77"}));
}

// Two copies: one spool entry holding the whole document twice, committed once; the second copy
// starts at the top of its own form (the first ends with its form feed).
TEST_F(NotaFiscalSpool, CopiesAreOneEntryWithTheDocumentOnceForEachCopy) {
    EXPECT_TRUE(nota->PrintNota());
    const std::string one = testing::ReadFile(dir + "/entry.prn");
    spool->Calls.clear();
    nota->SetCopies(2);
    std::vector<int> percents;
    nota->OnPrint = [&](TPersistent*, int Percent, bool&) { percents.push_back(Percent); };
    EXPECT_TRUE(nota->PrintNota());
    EXPECT_EQ(spool->Calls, (std::vector<std::string>{"GetEntry Nota Fiscal N\xBA 123 LPT1", "ConfirmEntry 77"}));
    EXPECT_EQ(Bytes(testing::ReadFile(dir + "/entry.prn")), Bytes(one + one));
    ASSERT_EQ(percents.size(), 18u);
    EXPECT_EQ(percents[8], 50);
    EXPECT_EQ(percents.back(), 100);
    nota->SetCopies(0);
    EXPECT_EQ(nota->Copies(), 1);
}

TEST_F(NotaFiscalSpool, AWholeDocumentIsCommitted) {
    EXPECT_TRUE(nota->PrintNota());
    EXPECT_EQ(spool->Calls, (std::vector<std::string>{"GetEntry Nota Fiscal N\xBA 123 LPT1", "ConfirmEntry 77"}));
    EXPECT_EQ(Bytes(testing::ReadFile(dir + "/entry.prn")),
              Bytes(kHead + kItems3 + kBlank + kBlank + kBlank + kBlank + "  TOTAL     175,00\r\f"));
}

TEST_F(NotaFiscal, TotalsThatAreNotPositiveStopBeforeTheOutputOpens) {
    Load(Model(""));
    AddItems(1);
    nota->NTFItens()->GetItem(0)->ValTot = 0;
    std::remove(outFile.c_str());
    EXPECT_FALSE(nota->PrintNota());
    EXPECT_FALSE(std::ifstream(outFile).good()) << "the output must not have been opened";
}

TEST_F(NotaFiscal, TheCalculationHandlerReplacesTheTotals) {
    Load(Model(""));
    AddItems(3);
    TPersistent* sender = nullptr;
    nota->OnCalcNota = [&](TPersistent* S) {
        sender = S;
        nota->NTFValores()->SetTotalProd(1);
        nota->NTFValores()->SetTotalNota(999);
    };
    const std::string printed = Print();
    EXPECT_EQ(sender, nota->NTFItens());
    EXPECT_NE(printed.find("  TOTAL     999,00"), std::string::npos) << Bytes(printed);
}

TEST_F(NotaFiscal, ParametersKeepAtMostSixInstalmentsAndClearOnlyThoseAfterTheirNumber) {
    const auto fill = [&] {
        for (int n = 1; n <= 6; ++n) nota->GetFaturas(n)->SetValor(n);
    };
    const auto values = [&] {
        std::vector<double> v;
        for (int n = 1; n <= 6; ++n) v.push_back(nota->GetFaturas(n)->Valor());
        return v;
    };
    EXPECT_EQ(nota->GetFaturas(0), nullptr);
    EXPECT_EQ(nota->GetFaturas(7), nullptr);

    // Three instalments filled, then the parameters set: the third one is still printed.
    fill();
    TNTFParams given;
    given.SetParcelas(3);
    given.SetAvista(false);
    nota->SetNTFParametros(&given);
    EXPECT_EQ(values(), (std::vector<double>{1, 2, 3, 0, 0, 0}));
    EXPECT_FALSE(nota->NTFParametros()->Avista());

    fill();
    given.SetParcelas(9);
    nota->SetNTFParametros(&given);
    EXPECT_EQ(given.Parcelas(), 6) << "the given object is limited too";
    EXPECT_EQ(nota->NTFParametros()->Parcelas(), 6);
    EXPECT_EQ(values(), (std::vector<double>{1, 2, 3, 4, 5, 6})) << "six instalments: none after them";

    given.SetParcelas(0);
    nota->SetNTFParametros(&given);
    EXPECT_EQ(values(), (std::vector<double>{0, 0, 0, 0, 0, 0})) << "no instalments: all cleared";

    nota->SetNTFParametros(nullptr);  // ignored
    EXPECT_EQ(nota->NTFParametros()->Parcelas(), 0);
}

TEST_F(NotaFiscal, AnAmountWiderThanItsKeyRefusesTheDocumentBeforeAByteIsWritten) {
    Load(Model(""));
    AddItems(1);
    nota->NTFItens()->GetItem(0)->ValTot = 10000;  // 10.000,00: one column more than the key's 8
    bool opened = false;
    nota->OnPrint = [&](TPersistent*, int, bool&) { opened = true; };
    try {
        nota->PrintNota();
        ADD_FAILURE() << "printed " << Bytes(Printed());
    } catch (const ENtfModelError& e) {
        EXPECT_EQ(e.Message(), "TNtfTranslator Erro: o valor \"10.000,00\" não cabe na chave PRODUTOVALORTOTAL de 8 "
                               "colunas; alargue a chave no modelo e no dicionário !");
    }
    EXPECT_FALSE(opened);
    EXPECT_FALSE(nota->Active()) << "the channel was never opened";
    EXPECT_FALSE(std::filesystem::exists(outFile)) << Bytes(Printed());
}

// The total in words in keys of 20 and 30 columns: every word and the ")" are printed, or the
// document is refused; nothing prints a complete-looking wrong amount.
TEST_F(NotaFiscal, TheAmountInWordsIsPrintedWholeOrRefused) {
    struct Case {
        long double Total;
        std::string Ex1, Ex2;  // printed lines of the two keys, behind the margin
        const char* Why;
    } cases[] = {
        {101, "(CENTO E UM REAIS)  ", std::string(30, ' '), "fits key 1 with both parentheses"},
        {301, "     (TREZENTOS E UM", "REAIS)" + std::string(24, ' '),
         "TREZENTOS E UM REAIS is exactly as wide as key 1: its last word goes to key 2"},
        {175, "  (CENTO E SETENTA E", "CINCO REAIS)" + std::string(18, ' '), "two lines, cut at a blank"},
        {0.001L, std::string(20, ' '), std::string(30, ' '), "an amount that spells as nothing prints blanks, not ()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        Load(Model("", "#EX1#\r\n#EX2#\r\n"));
        nota->OnCalcNota = [&](TPersistent*) { nota->NTFValores()->SetTotalNota(c.Total); };
        const std::string printed = Print();
        EXPECT_EQ(Bytes(printed.substr(printed.size() - 58)), Bytes("  " + c.Ex1 + "\r\n  " + c.Ex2 + "\r\f"));
    }
    // 1.987.654,32 spelled takes far more than the 50 columns of the pair.
    Load(Model("", "#EX1#\r\n#EX2#\r\n"));
    nota->OnCalcNota = [&](TPersistent*) { nota->NTFValores()->SetTotalNota(1987654.32L); };
    try {
        nota->PrintNota();
        ADD_FAILURE() << "printed " << Bytes(Printed());
    } catch (const ENtfModelError& e) {
        EXPECT_EQ(e.Message(),
                  "TNtfTranslator Erro: o valor por extenso \"(HUM MILHAO, NOVECENTOS E OITENTA E SETE MIL SEISCENTOS E "
                  "CINQUENTA E QUATRO REAIS E TRINTA E DOIS CENTAVOS)\" não cabe nas chaves EXTENSONOTA1 de 20 colunas e "
                  "EXTENSONOTA2 de 30 colunas; alargue as chaves no modelo e no dicionário !");
    }
    EXPECT_FALSE(nota->Active());
}

TEST_F(NotaFiscal, RecordSettersCopyAndTheItemListRefusesToBeCopied) {
    TNTFDestinatario dest;
    dest.SetRazao("CLIENTE");
    nota->SetNTFDestinatario(&dest);
    dest.SetRazao("OUTRO");
    EXPECT_EQ(nota->NTFDestinatario()->Razao(), "CLIENTE");
    TMoeda dolar;
    dolar.SetMoedaNomeSingular("DOLAR");
    nota->SetMoeda(&dolar);
    EXPECT_EQ(nota->Moeda()->MoedaNomeSingular(), "DOLAR");
    TNtfItensList other;
    EXPECT_THROW(nota->SetNTFItens(&other), EConvertError);
}

TEST_F(NotaFiscal, ClearResetsTheDocumentAndKeepsTheIssuerAndTheKind) {
    Load(Model(""));
    AddItems(2);
    nota->NTFIdent()->SetRazao("EMITENTE");
    nota->NTFParametros()->SetNtfTipo(ntfEntrada);
    nota->NTFParametros()->SetAvista(false);
    nota->NTFValores()->SetTotalNota(10);
    nota->NTFDadosCob()->SetValTitulo(10);
    nota->GetFaturas(1)->SetValor(5);
    nota->GetExtensos();
    ASSERT_FALSE(nota->Extensos().ExtensoFatura1.empty());
    ASSERT_FALSE(nota->Extensos().ExtensoCobranca1.empty());
    nota->Clear();
    EXPECT_EQ(nota->NTFItens()->GetItemsCount(), 0);
    EXPECT_EQ(nota->Extensos().ExtensoNota1, "");
    EXPECT_EQ(nota->Extensos().ExtensoFatura1, "");
    EXPECT_EQ(nota->NTFIdent()->NtfNum(), "");
    EXPECT_EQ(nota->NTFIdent()->Razao(), "EMITENTE");
    EXPECT_EQ(nota->NTFParametros()->NtfTipo(), ntfEntrada);
    EXPECT_TRUE(nota->NTFParametros()->Avista());
    EXPECT_EQ(nota->GetFaturas(1)->Valor(), 0);
    EXPECT_EQ(nota->Moeda()->Valor(), 0);
    EXPECT_TRUE(nota->ActiveDriver()) << "the model stays loaded";
}

TEST_F(NotaFiscal, AmountsInWordsOfCashSalesKeepTheInstalmentPair) {
    Load(Model(""));
    nota->NTFValores()->SetTotalNota(1);
    nota->GetFaturas(1)->SetValor(2);
    nota->GetExtensos();  // a cash sale: the instalment pair stays empty
    EXPECT_EQ(nota->Extensos().ExtensoNota1, "HUM REAL");
    EXPECT_EQ(nota->Extensos().ExtensoFatura1, "");
    nota->NTFParametros()->SetAvista(false);
    nota->GetExtensos();
    // The dictionary has no EXTENSOFATURA keys: width -1 puts the whole text on the first line.
    EXPECT_EQ(nota->Extensos().ExtensoFatura1, "DOIS REAIS");
    EXPECT_EQ(nota->Extensos().ExtensoFatura2, "");
    nota->GetFaturas(1)->SetValor(0);
    nota->GetExtensos();
    EXPECT_EQ(nota->Extensos().ExtensoFatura1, "DOIS REAIS") << "a pair whose amount is 0 keeps its texts";
}

TEST_F(NotaFiscal, AnInstalmentAtAHalfCentSaysInWordsTheAmountItPrints) {
    // 100.005 as a store hands it over: the double just below the half cent. Its figures print
    // 100,01 (the two decimals of the amount keys), and its words must say the same amount.
    Load(Model(""));
    nota->NTFParametros()->SetAvista(false);
    nota->NTFValores()->SetTotalNota(static_cast<long double>(100.005));
    nota->GetFaturas(1)->SetValor(static_cast<long double>(100.005));
    nota->GetExtensos();
    EXPECT_EQ(FormatFloat("0.00", 100.005), "100,01");
    EXPECT_EQ(nota->Extensos().ExtensoFatura1, "CEM REAIS E UM CENTAVO");
    // The invoice's total goes over its two keys (20 columns for the first).
    EXPECT_EQ(nota->Extensos().ExtensoNota1 + " " + nota->Extensos().ExtensoNota2, "CEM REAIS E UM CENTAVO");
}

TEST_F(NotaFiscal, ARemovedDataSetIsNoLongerUsedByTheItems) {
    auto other = std::make_unique<TComponent>(nullptr);  // a dataset on another form
    auto* data = new TMemDataSet(other.get());
    nota->NTFItens()->SetDataSet(data);
    Load(Model(""));
    data->AddFieldDef("V", ftFloat);
    data->Open();
    EXPECT_TRUE(nota->PrintNota());  // from here on the component hears of the dataset's end
    delete data;
    EXPECT_EQ(nota->NTFItens()->DataSet(), nullptr);

    auto* sibling = new TMemDataSet(form.get());
    nota->NTFItens()->SetDataSet(sibling);
    delete sibling;
    EXPECT_EQ(nota->NTFItens()->DataSet(), nullptr);

    // The instalments' dataset likewise.
    auto* parcelas = new TMemDataSet(other.get());
    parcelas->AddFieldDef("V", ftFloat);
    parcelas->Open();
    nota->NTFFaturas()->SetDataSet(parcelas);
    EXPECT_TRUE(nota->PrintNota());
    delete parcelas;
    EXPECT_EQ(nota->NTFFaturas()->DataSet(), nullptr);
}

TEST_F(NotaFiscal, ADataSetOfAnotherFormIsForgottenWhenFreedBeforeAnyPrint) {
    // The document hears of the dataset's end from the moment it is set, not only once it
    // printed or was loaded: nothing may read the freed dataset afterwards.
    auto other = std::make_unique<TComponent>(nullptr);
    auto* itens = new TMemDataSet(other.get());
    auto* parcelas = new TMemDataSet(other.get());
    nota->NTFItens()->SetDataSet(itens);
    nota->NTFFaturas()->SetDataSet(parcelas);
    delete itens;
    delete parcelas;
    EXPECT_EQ(nota->NTFItens()->DataSet(), nullptr);
    EXPECT_EQ(nota->NTFFaturas()->DataSet(), nullptr);
    EXPECT_NO_THROW(WriteForm(*form));
}

TEST_F(NotaFiscal, FormsStoreBothComponentsWithTheirRecordsAndAModelBesideTheForm) {
    RegisterFiscalClasses();
    WriteFile("NOTA.NTF", Model(""));
    const std::string text =
        "object Form1: TComponent\n"
        "  object Nota1: TLNNotaFiscal\n"
        "    NTFDestinatario.Razao = 'CLIENTE S/A'\n"
        "    NTFParametros.NtfTipo = ntfEntDevol\n"
        "    NTFParametros.Avista = False\n"
        "    NTFItens.DataSet = Itens\n"
        "    NTFItens.CodigoFieldName = 'CODIGO'\n"
        "    NTFFaturas.DataSet = Parcelas\n"
        "    NTFFaturas.ValorFieldName = 'VALOR'\n"
        "    NTFIdent.Razao = 'EMITENTE LTDA'\n"
        "    ArquivoModelo = 'NOTA.NTF'\n"
        "    Moeda.MoedaNomePlural = 'DOLARES'\n"
        "  end\n"
        "  object Cob1: TLNCob\n"
        "    Titulo.NumTitulo = '55/1'\n"
        "    Sacado.Razao = 'PAGADOR'\n"
        "    Faturas.DataSet = Parcelas\n"
        "    Faturas.Parcela = 2\n"
        "    ArquivoModelo = 'NOTA.NTF'\n"
        "  end\n"
        "  object Itens: TMemDataSet\n"
        "  end\n"
        "  object Parcelas: TMemDataSet\n"
        "  end\n"
        "end\n";
    std::unique_ptr<TComponent> root(ReadForm(text, dir + "/nota.lfm"));
    auto* n = dynamic_cast<TLNNotaFiscal*>(root->FindComponent("Nota1"));
    auto* c = dynamic_cast<TLNCob*>(root->FindComponent("Cob1"));
    ASSERT_NE(n, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(n->NTFDestinatario()->Razao(), "CLIENTE S/A");
    EXPECT_EQ(n->NTFParametros()->NtfTipo(), ntfEntDevol);
    EXPECT_EQ(n->NTFItens()->CodigoFieldName(), "CODIGO");
    EXPECT_EQ(n->NTFItens()->DataSet(), root->FindComponent("Itens"));
    EXPECT_EQ(n->Moeda()->MoedaNomePlural(), "DOLARES");
    // The relative model name was found beside the form, and is kept as written.
    EXPECT_TRUE(n->ActiveDriver());
    EXPECT_EQ(n->ArquivoModelo(), "NOTA.NTF");
    EXPECT_TRUE(c->ActiveDriver());
    EXPECT_EQ(c->Titulo()->NumTitulo(), "55/1");
    EXPECT_EQ(c->Sacado(), c->NTFDestinatario());
    // The instalments' dataset and fields, on the invoice and on the billing note.
    EXPECT_EQ(n->NTFFaturas()->DataSet(), root->FindComponent("Parcelas"));
    EXPECT_EQ(n->NTFFaturas()->ValorFieldName(), "VALOR");
    EXPECT_EQ(c->Faturas()->DataSet(), root->FindComponent("Parcelas"));
    EXPECT_EQ(c->Faturas()->Parcela(), 2);

    const std::string written = WriteForm(*root);
    EXPECT_NE(written.find("ArquivoModelo = 'NOTA.NTF'"), std::string::npos) << written;
    EXPECT_EQ(written.find("ActiveDriver"), std::string::npos) << "read-only, never stored";
    EXPECT_EQ(written.find("NTFItens"), written.find("NTFItens.DataSet = Itens")) << written;
    EXPECT_EQ(written.find("Cob1: TLNCob\n    NTF"), std::string::npos) << "the billing note has its own names";
    EXPECT_NE(written.find("    Faturas.Parcela = 2\n"), std::string::npos) << written;
    std::unique_ptr<TComponent> again(ReadForm(written, dir + "/nota.lfm"));
    EXPECT_EQ(WriteForm(*again), written);
}

}  // namespace
}  // namespace linhagrafo
