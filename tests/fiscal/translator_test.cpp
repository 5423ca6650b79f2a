/*
 * Checks the translator that replaces #...# tokens in a line of a note model with values from a
 * fiscal document. A dictionary file links each key to its token and gives the key a width in
 * columns; the translator finds the key by its token, reads the value from the document and pads
 * it to the width. The fixture writes a dictionary to a temporary directory, fills a document and
 * joins the two. Most cases are rows of a table run by one parameterised test; the remaining tests
 * cover refused values, widths that change, dictionary loading and the full set of keys.
 */
#include "linhagrafo/fiscal/translator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fiscal/ntf_document_fixture.h"
#include "linhagrafo/fiscal/records.h"
#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {
namespace {

namespace fs = std::filesystem;
using testing::TTestDocument;

// The dictionary every test reads: one token per kind of key, with the widths that show the
// padding rules. The keys are written in mixed case, as hand-made dictionaries are.
const char* const kDictionary =
    "[Translate]\r\n"
    "; tokens carry their two '#' characters\r\n"
    "DataDeEmissao=#DT#\r\n"
    "COBRANCAVENCIMENTO=#VC#\r\n"
    "MARCADORDENOTADEENTRADA=#E#\r\n"
    "MARCADORDENOTADESAIDA=#S#\r\n"
    "NUMERONOTAFISCAL=#NF#\r\n"
    "NATUREZAOPERACAO=#NAT#\r\n"
    "DESTINATARIOFONE=#FONE#\r\n"
    "VALORTOTALDANOTA=#TOT#\r\n"
    "VALODORISS=#ISS#\r\n"
    "PRODUTOQUANTIDADE=#QT#\r\n"
    "PRODUTOICMS=#PICMS#\r\n"
    "PRODUTOIPI=#PIPI#\r\n"
    "PRODUTOEXPANCAOISS=#PISS#\r\n"
    "PRODUTODESCRICAO=#DESC#\r\n"
    "PRODUTOVALORTOTAL=#PTOT#\r\n"
    "VALORDAFATURA1=#VF1#\r\n"
    "VALORDAFATURA2=#VF2#\r\n"
    "VENCIMENTODAFATURA2=#DF2#\r\n"
    "NUMERODAFATURA2=#NF2#\r\n"
    "EXTENSONOTA1=#EX1#\r\n"
    "EXTENSONOTA2=#EX2#\r\n"
    "TOTALCFOP1=#CF1#\r\n"
    "TOTALCFOP2=#CF2#\r\n"
    "LINHAEMBRANCO=#LB#\r\n"
    "TRANSPORTADORARAZAO=#TR#\r\n"
    "COBRANCAVALORDOTITULO=#VT#\r\n"
    "CHAVEQUENAOEXISTE=#ZZ#\r\n"
    "CFOP=#S#\r\n"  // shares the exit marker's token: the first key in the file wins
    "[Comprimentos]\r\n"
    "DATADEEMISSAO=6\r\n"
    "CobrancaVencimento=9\r\n"
    "MARCADORDENOTADEENTRADA=3\r\n"
    "MARCADORDENOTADESAIDA=3\r\n"
    "NUMERONOTAFISCAL=6\r\n"
    "NATUREZAOPERACAO=12\r\n"
    "DESTINATARIOFONE=10\r\n"
    "VALORTOTALDANOTA=12\r\n"
    "VALODORISS=8\r\n"
    "PRODUTOQUANTIDADE=8\r\n"
    "PRODUTOICMS=6\r\n"
    "PRODUTOIPI=6\r\n"
    "PRODUTOEXPANCAOISS=6\r\n"
    "PRODUTODESCRICAO=10\r\n"
    "PRODUTOVALORTOTAL=10\r\n"
    "VALORDAFATURA1=10\r\n"
    "VALORDAFATURA2=10\r\n"
    "VENCIMENTODAFATURA2=10\r\n"
    "NUMERODAFATURA2=5\r\n"
    "EXTENSONOTA1=30\r\n"
    "EXTENSONOTA2=30\r\n"
    "TOTALCFOP1=26\r\n"
    "TOTALCFOP2=26\r\n"
    "LINHAEMBRANCO=40\r\n"
    "TRANSPORTADORARAZAO=15\r\n"
    "COBRANCAVALORDOTITULO=10\r\n";

// Owns a temporary directory for one test. If it cannot be created, FPath stays empty, and the
// destructor then removes nothing.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "lg-dnf-XXXXXX").string();
        // mkdtemp replaces the six X characters inside tmpl itself, so the string holds the real
        // path only after the call succeeds.
        if (::mkdtemp(tmpl.data())) FPath = tmpl;
    }
    ~TempDir() {
        // The error_code form of remove_all reports a failure without throwing, which matters
        // because an exception leaving a destructor ends the program.
        std::error_code ec;
        if (!FPath.empty()) fs::remove_all(FPath, ec);
    }
    std::string Write(const std::string& Name, const std::string& Text) const {
        const std::string path = (fs::path(FPath) / Name).string();
        // Binary mode keeps the line ends and the single-byte accented letters exactly as given.
        // The stream is a temporary, so the file is flushed and closed before the path is
        // returned.
        std::ofstream(path, std::ios::binary) << Text;
        return path;
    }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

class TranslatorTest : public ::testing::Test {
protected:
    // Runs anew for each test and each row of the table, so neither document changes nor widened
    // keys carry over from one to the next.
    void SetUp() override {
        ASSERT_FALSE(FDir.Path().empty());
        FTranslator.SetDicionario(FDir.Write("NOTA.DNF", kDictionary));
        // 25 December 2001: a date whose two-digit year cannot be confused with its day or month.
        FDoc.Ident.SetDataEmissao(EncodeDate(2001, 12, 25));
        FDoc.Cob.SetVencimento(EncodeDate(2002, 1, 5));
        FDoc.Ident.SetNtfNum("123");
        FDoc.Ident.SetCfOp("512");
        // These are single-byte accented letters. The expected output has them as plain letters,
        // one column each, which is what makes the cut at 12 columns come out as "Venda de pro".
        FDoc.Ident.SetNatureza("Venda de produ\xE7\xE3o");  // "Venda de produção" in Windows-1252
        FDoc.Dest.SetFone("555-1234");
        FDoc.Val.SetTotalNota(1234.5);
        // 7.125 is exact in binary, so this is a true tie at two decimals: rounding away from zero
        // gives -7,13, where rounding to even would give -7,12.
        FDoc.Val.SetValIss(-7.125);
        // Printed as 1.000.000,00 this takes 12 columns, too many for the key's 10, so tests that
        // print the token set an amount of their own.
        FDoc.Cob.SetValTitulo(1000000);
        FDoc.Transp.SetRazao("Transportes S\xE3o Jos\xE9 Ltda");
        FDoc.Params.SetCasasDecimaisParaQuantidade(3);
        FDoc.Params.SetCasasDecimaisParaIcms(1);
        FDoc.Params.SetCasasDecimaisParaIPI(2);
        FDoc.Params.SetCasasDecimaisParaISS(0);
        // Adding an item does not make it current. Until a test calls SetCurrentIndex, the product
        // tokens print blanks.
        TNtfItem* item = FDoc.Itens.GetItem(FDoc.Itens.AddItem());
        item->Quant = 2.5;
        item->Icms = 18;
        item->Ipi = 7.5;
        // With no decimals for this rate, 3.6 prints as 4.
        item->Iss = 3.6;
        item->ValTot = 98765.432;
        // The literal is split because d is a hexadecimal digit and would otherwise be taken as
        // part of the escape before it.
        item->Desc = "Caf\xE9 mo\xED" "do especial";
        FDoc.Faturas[0].SetValor(500);
        // Element 1 is instalment 2, the one read by the tokens #VF2#, #DF2# and #NF2#.
        FDoc.Faturas[1].SetValor(250.75);
        FDoc.Faturas[1].SetVencimento("10/01/2002");
        FDoc.Faturas[1].SetNumero("2/3");
        // Opens the first CFOP slot with 150. A later call with the same code adds to that slot
        // instead of taking a new one.
        FDoc.Itens.SomaCfOP("512", 150);
    }

    // Declared first so that the Brazilian separators are in force while the other members are
    // built and used; the expected texts depend on them.
    TFormatSettingsPin FPin{BrazilianFormatSettings()};
    TempDir FDir;
    TTestDocument FDoc;
    // Keeps a pointer to FDoc, which is therefore declared before it and destroyed after it.
    TNTFTranslator FTranslator{&FDoc};
};

TEST_F(TranslatorTest, DictionaryKeysWidthsAndTokens) {
    EXPECT_TRUE(FTranslator.Active());
    // The count includes CHAVEQUENAOEXISTE, which the translator has no value for, and CFOP, which
    // repeats a token: neither is dropped on loading.
    EXPECT_EQ(FTranslator.KeyCount(), 28);
    EXPECT_EQ(FTranslator.Key(0), "DataDeEmissao");  // kept as written, compared in any case
    EXPECT_EQ(FTranslator.GetComandKey("datadeemissao"), "#DT#");
    EXPECT_EQ(FTranslator.GetLenOfKey("DATADEEMISSAO"), 6);
    EXPECT_EQ(FTranslator.GetLenOfKey("NUMERONOTAFISCAL"), 6);
    // A key without a width is one column wide; a key the dictionary lacks has none.
    EXPECT_EQ(FTranslator.GetLenOfKey("CFOP"), 1);
    // -1 tells a key that is not in the dictionary from one that merely lacks a width. SYSDATA is
    // a key the translator knows, yet this dictionary does not list it.
    EXPECT_EQ(FTranslator.GetLenOfKey("SYSDATA"), -1);
    EXPECT_EQ(FTranslator.GetComandKey("SYSDATA"), "");
}

// One translated line and what it must print.
struct TLineCase {
    // Also becomes the name of the generated test, so it must be unique and made of letters,
    // digits or underscores.
    const char* Name;
    std::function<void(TTestDocument&)> Prepare;
    std::string Line;
    std::string Expected;
};
// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const TLineCase& Case, std::ostream* Os) { *Os << Case.Name; }

// Adds the table row to the common fixture; SetUp has filled the document by the time Prepare
// adjusts it.
class TranslateLineTest : public TranslatorTest, public ::testing::WithParamInterface<TLineCase> {};

TEST_P(TranslateLineTest, Translates) {
    const TLineCase& c = GetParam();
    // An empty std::function throws when called, so rows without a preparation are skipped here.
    if (c.Prepare) c.Prepare(FDoc);
    EXPECT_EQ(FTranslator.TranslateLine(c.Line), c.Expected);
}

// Must stay above the table: objects at namespace scope in one source file are initialised in
// order, and the rows copy this one.
const auto kNone = std::function<void(TTestDocument&)>();
void Kind(TTestDocument& D, TNtfTipo T) { D.Params.SetNtfTipo(T); }

// Brackets and bars in the lines mark where a field ends, so that padding is visible. For example
// #NF# has width 6 and the value 123, which gives three blanks and then the number. Unless a row
// changes it, the document is an exit note paid in cash with no current item.
const TLineCase kLineCases[] = {
    // Plain text and tokens the dictionary does not translate.
    {"NoHashIsCopied", kNone, "  CNPJ 12.345/0001  ", "  CNPJ 12.345/0001  "},
    {"UnknownTokenAsWritten", kNone, "a #QQ# b", "a #QQ# b"},
    {"KeyOutsideTheTableAsWritten", kNone, "[#ZZ#]", "[#ZZ#]"},
    {"LoneHash", kNone, "Total # geral", "Total # geral"},
    {"LoneHashAtTheEnd", kNone, "Total #", "Total #"},
    {"UnclosedTokenKeepsTheRest", kNone, "Total #NF", "Total #NF"},
    // A "#" pairs with the next one: "#NF and #" is no token, and the "#" after NF is then lone.
    {"HashPairsWithTheNextHash", kNone, "x #NF and #NF# more", "x #NF and #NF# more"},
    {"TokenCaseIgnored", kNone, "#nf#", "   123"},
    {"AdjacentTokens", kNone, "#NF##NF#|", "   123   123|"},
    {"EmptyHashPair", kNone, "##", "##"},
    // Layout and document keys.
    {"BlankLineTokenPrintsNothing", kNone, "#LB#", ""},
    // Width 6 becomes 8: the two-digit year.
    {"DateWidth6Becomes8", kNone, "#DT#|", "25/12/01|"},
    // Width 9 becomes 10: the four-digit year.
    {"DateWidth9Becomes10", kNone, "#VC#|", "05/01/2002|"},
    {"EntryMarkerOnEntrada", [](TTestDocument& D) { Kind(D, ntfEntrada); }, "[#E#][#S#]", "[XXX][   ]"},
    {"EntryMarkerOnEntDevol", [](TTestDocument& D) { Kind(D, ntfEntDevol); }, "[#E#][#S#]", "[XXX][   ]"},
    {"ExitMarkerOnSaida", [](TTestDocument& D) { Kind(D, ntfSaida); }, "[#E#][#S#]", "[   ][XXX]"},
    {"ExitMarkerOnSaidaDevol", [](TTestDocument& D) { Kind(D, ntfSaidaDevol); }, "[#E#][#S#]", "[   ][XXX]"},
    // R: right-aligned in the width; A L: accents removed, left-aligned, cut to the width.
    {"NumberRightAligned", kNone, "#NF#", "   123"},
    {"TextRightAligned", kNone, "#FONE#", "  555-1234"},
    {"AccentsRemovedAndCut", kNone, "#NAT#|", "Venda de pro|"},
    {"CarrierAccentsRemoved", kNone, "#TR#|", "Transportes Sao|"},
    // N2: thousands separators and two decimals in Brazilian form.
    {"AmountN2", kNone, "#TOT#", "    1.234,50"},
    {"NegativeAmountRoundsHalfAway", kNone, "#ISS#", "   -7,13"},
    // An amount exactly as wide as its key fills it (wider ones refuse the document, below).
    {"AmountExactlyAsWideAsItsKey", [](TTestDocument& D) { D.Cob.SetValTitulo(999999.99); }, "#VT#", "999.999,99"},
    // The item's decimals come from the parameters.
    {"QuantityNq", kNone, "#QT#", "        "},  // no current item: blank
    {"QuantityNqCurrentItem", [](TTestDocument& D) { D.Itens.SetCurrentIndex(0); }, "#QT#", "   2,500"},
    {"IcmsNi", [](TTestDocument& D) { D.Itens.SetCurrentIndex(0); }, "#PICMS#", "  18,0"},
    {"IpiNp", [](TTestDocument& D) { D.Itens.SetCurrentIndex(0); }, "#PIPI#", "  7,50"},
    {"IssNs", [](TTestDocument& D) { D.Itens.SetCurrentIndex(0); }, "#PISS#", "     4"},
    {"ItemTotalN2", [](TTestDocument& D) { D.Itens.SetCurrentIndex(0); }, "#PTOT#", " 98.765,43"},
    {"ItemDescription", [](TTestDocument& D) { D.Itens.SetCurrentIndex(0); }, "#DESC#|", "Cafe moido|"},
    {"ItemPastTheEndIsBlank", [](TTestDocument& D) { D.Itens.SetCurrentIndex(1); }, "#DESC#|", "          |"},
    // Instalments print only on credit sales and only when they have an amount.
    {"InstalmentOnCashSaleBlank", kNone, "#VF2#|#DF2#|#NF2#", "          |          |     "},
    {"InstalmentOnCredit", [](TTestDocument& D) { D.Params.SetAvista(false); }, "#VF2#|#DF2#|#NF2#",
     "    250,75|10/01/2002|  2/3"},
    {"InstalmentEachUsesItsOwnNumber",
     [](TTestDocument& D) {
         // Credit alone is not enough: instalment 1 has 500 and prints, while instalment 2, now 0,
         // leaves its 10 columns blank.
         D.Params.SetAvista(false);
         D.Faturas[1].SetValor(0);
     },
     "#VF1#|#VF2#", "    500,00|          "},
    // CFOP totals: the slot text, left-aligned; a free slot is blank.
    {"CfOpTotal", kNone, "#CF1#|#CF2#|",
     "Total CFOP 512:     150,00|                          |"},
    // Amounts in words: one pair of parentheses whether they take one line or two.
    {"ExtensoOneLine",
     [](TTestDocument& D) { D.Ext.ExtensoNota1 = "DEZ REAIS"; },
     "#EX1#|#EX2#|", "(DEZ REAIS)" + std::string(19, ' ') + "|" + std::string(30, ' ') + "|"},
    {"ExtensoTwoLines",
     [](TTestDocument& D) {
         // With a second line present, the first is right-aligned and opens the parenthesis: 1 +
         // 25 characters after 4 blanks make 30. The second is left-aligned and closes it: 15
         // characters and 15 blanks. A text that fits on one line is left-aligned and carries both
         // parentheses.
         D.Ext.ExtensoNota1 = "HUM MIL DUZENTOS E TRINTA";
         D.Ext.ExtensoNota2 = "E QUATRO REAIS";
     },
     "#EX1#|#EX2#|", "    (HUM MIL DUZENTOS E TRINTA|E QUATRO REAIS)" + std::string(15, ' ') + "|"},
};

INSTANTIATE_TEST_SUITE_P(NtfTranslator, TranslateLineTest, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<TLineCase>& Info) { return Info.param.Name; });

// A cut amount, number or date reads as another one on a legal document: a value wider than its
// key is refused, naming the key as the dictionary writes it, its width and the value.
TEST_F(TranslatorTest, ValuesThatMustNotBeCutAreRefused) {
    // One refused value: how to produce it, the token that prints it, and the key, width and full
    // text that the message must quote.
    struct Case {
        const char* Why;
        std::function<void(TTestDocument&)> Prepare;
        std::string Token;
        std::string Key;
        int Width;
        std::string Value;
    } cases[] = {
        {"an amount one column too wide (R would print 987.654,32)",
         [](TTestDocument& D) { D.Cob.SetValTitulo(1987654.32); }, "#VT#", "COBRANCAVALORDOTITULO", 10, "1.987.654,32"},
        {"R would print 000.033,26", [](TTestDocument& D) { D.Cob.SetValTitulo(1000033.26); }, "#VT#",
         "COBRANCAVALORDOTITULO", 10, "1.000.033,26"},
        {"an invoice number", [](TTestDocument& D) { D.Ident.SetNtfNum("1098765"); }, "#NF#", "NUMERONOTAFISCAL", 6,
         "1098765"},
        {"an instalment number",
         [](TTestDocument& D) {
             // The sale must be on credit, or the instalment would print as blanks and nothing
             // would be refused.
             D.Params.SetAvista(false);
             D.Faturas[1].SetNumero("123/45");
         },
         "#NF2#", "NUMERODAFATURA2", 5, "123/45"},
        {"an instalment's due date",
         [](TTestDocument& D) {
             D.Params.SetAvista(false);
             // The due date is free text and is measured as such: 11 characters against 10
             // columns.
             D.Faturas[1].SetVencimento("10 jan 2002");
         },
         "#DF2#", "VENCIMENTODAFATURA2", 10, "10 jan 2002"},
        {"an item quantity with its decimals",
         [](TTestDocument& D) {
             D.Itens.SetCurrentIndex(0);
             // Three decimals and the thousands separator turn 123456 into 123.456,000, which is
             // 11 columns against 8.
             D.Itens.GetItem(0)->Quant = 123456;
         },
         "#QT#", "PRODUTOQUANTIDADE", 8, "123.456,000"},
        {"a total per CFOP", [](TTestDocument& D) { D.Itens.SomaCfOP("512", 99999999); }, "#CF1#", "TOTALCFOP1", 26,
         "Total CFOP 512: 100000149,00"},
    };
    // Each case changes only what its own token reads.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        c.Prepare(FDoc);
        try {
            // Plain text stands before the token to show that the refusal reaches the caller of
            // TranslateLine and no partly translated line comes back.
            const std::string printed = FTranslator.TranslateLine("x " + c.Token);
            // Records the failure and goes on to the next case, where FAIL would leave the test.
            ADD_FAILURE() << "printed " << printed;
        } catch (const ENtfModelError& e) {
            // The comparison covers the whole message, so any change to its wording has to be made
            // here too.
            EXPECT_EQ(e.Message(), "TNtfTranslator Erro: o valor \"" + c.Value + "\" não cabe na chave " + c.Key +
                                       " de " + std::to_string(c.Width) +
                                       " colunas; alargue a chave no modelo e no dicionário !");
        }
    }
    // Texts are still cut to their keys, and the key is named as the dictionary writes it.
    EXPECT_EQ(FTranslator.TranslateLine("#NAT#"), "Venda de pro");
    // This dictionary has no width section, so the key is one column wide and the 8 columns of
    // 1.234,50 cannot fit. The message then uses the singular "coluna".
    FTranslator.SetDicionario(FDir.Write("MISTO.DNF", "[Translate]\r\nValorTotalDaNota=#T#\r\n"));
    EXPECT_THROW(
        {
            try {
                FTranslator.TranslateLine("#T#");
            } catch (const ENtfModelError& e) {
                EXPECT_EQ(e.Message(), "TNtfTranslator Erro: o valor \"1.234,50\" não cabe na chave ValorTotalDaNota de "
                                       "1 coluna; alargue a chave no modelo e no dicionário !")
                    << "a key without a width is one column wide";
                // Rethrown so that the surrounding EXPECT_THROW sees the exception; without this
                // it would report that nothing was thrown.
                throw;
            }
        },
        ENtfModelError);
}

// Translating a date is not free of side effects: the widened size is written back to the key
// table, 6 becoming 8 and 9 becoming 10.
TEST_F(TranslatorTest, DateRuleKeepsTheNewWidth) {
    FTranslator.TranslateLine("#DT# #VC#");
    EXPECT_EQ(FTranslator.GetLenOfKey("DATADEEMISSAO"), 8);
    EXPECT_EQ(FTranslator.GetLenOfKey("COBRANCAVENCIMENTO"), 10);
    // Reloading the dictionary brings the widths of the file back.
    FTranslator.InicializarMatriz();
    EXPECT_EQ(FTranslator.GetLenOfKey("DATADEEMISSAO"), 6);
}

// The lookup goes from token to key and stops at the first match in file order, so CFOP can never
// print through this token although the document has the value 512.
TEST_F(TranslatorTest, SharedTokenGoesToTheFirstKey) {
    // "#S#" is both the exit marker (first) and CFOP (later): the marker prints.
    FDoc.Params.SetNtfTipo(ntfSaida);
    EXPECT_EQ(FTranslator.Traduza("#S#"), "XXX");
    // Traduza gives an unknown token back unchanged, which is how callers can tell that nothing
    // was translated.
    EXPECT_EQ(FTranslator.Traduza("#NOT_THERE#"), "#NOT_THERE#");
}

// Each call removes one piece from the front of the string passed by reference and returns its
// translation. Unclosed tokens and a lone hash are consumed too, so a caller that repeats the call
// until the string is empty comes to an end.
TEST_F(TranslatorTest, ExtractCommandTakesOnePiece) {
    std::string rest = "#NF#tail";
    EXPECT_EQ(FTranslator.ExtractCommand(rest), "   123");
    EXPECT_EQ(rest, "tail");
    rest = "#NF";
    EXPECT_EQ(FTranslator.ExtractCommand(rest), "#NF");
    EXPECT_EQ(rest, "");
    rest = "#";
    EXPECT_EQ(FTranslator.ExtractCommand(rest), "#");
    EXPECT_EQ(rest, "");
    rest = "";
    EXPECT_EQ(FTranslator.ExtractCommand(rest), "");
}

// The dictionary loads without a document, so Active is true, but there is no record to read from
// and known tokens come back as if they were unknown.
TEST(NtfTranslator, WithoutOwnerTokensPrintAsWritten) {
    TFormatSettingsPin pin(BrazilianFormatSettings());
    TempDir dir;
    TNTFTranslator t(nullptr);
    t.SetDicionario(dir.Write("A.DNF", kDictionary));
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.TranslateLine("n #NF# d #DT#"), "n #NF# d #DT#");
}

// A failed load must change nothing: an unloaded translator stays inactive, and a loaded one keeps
// both its keys and the path of its dictionary.
TEST(NtfTranslator, MissingDictionaryKeepsThePreviousOne) {
    TempDir dir;
    TTestDocument doc;
    TNTFTranslator t(&doc);
    EXPECT_FALSE(t.Active());
    const std::string missing = (fs::path(dir.Path()) / "NADA.DNF").string();
    try {
        t.SetDicionario(missing);
        // Ends the test when no exception comes, since the later steps assume that the first load
        // failed.
        FAIL() << "a missing dictionary must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TNtfTranslator Erro: Dicionário de modelo não encontrado [" + missing + "] !");
    }
    EXPECT_FALSE(t.Active());
    const std::string good = dir.Write("NOTA.DNF", kDictionary);
    t.SetDicionario(good);
    EXPECT_THROW(t.SetDicionario(missing), Exception);
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.Dicionario(), good);
}

// Active depends on the keys in the Translate section; the width given for CFOP does not count as
// a key.
TEST(NtfTranslator, DictionaryWithoutKeysIsInactive) {
    TempDir dir;
    TNTFTranslator t(nullptr);
    t.SetDicionario(dir.Write("VAZIO.DNF", "[Translate]\r\n; nothing yet\r\n[Comprimentos]\r\nCFOP=3\r\n"));
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.KeyCount(), 0);
    t.SetDicionario(dir.Write("UM.DNF", "[Translate]\r\nCFOP=#C#\r\n"));
    EXPECT_TRUE(t.Active());
    // Clearing the table drops the widths with the keys, so CFOP now answers -1 like a key that
    // was never loaded.
    t.ClearMatriz();
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.GetLenOfKey("CFOP"), -1);
}

// Every fixed key is known to the translator: with a token for each, none prints its token back.
TEST(NtfTranslator, EveryKeyOfTheTableTranslates) {
    TFormatSettingsPin pin(BrazilianFormatSettings());
    std::vector<std::string> keys = {
        "LINHAEMBRANCO", "MARCADORDENOTADEENTRADA", "MARCADORDENOTADESAIDA", "DATADEEMISSAO",
        "NUMERONOTAFISCAL", "NATUREZAOPERACAO", "CFOP", "INSCRICAODOSUBSTITUTOTRIBUTARIO", "CGCEMITENTE",
        "INSCRICAOEMITENTE", "RAZAOSOCIALEMITENTE", "SYSDATA", "SYSHORA", "DESTINATARIOCGC_CPF",
        "DESTINATARIOINSCRICAOESTADUAL", "DESTINATARIORAZAO", "DESTINATARIOENDERECO", "DESTINATARIOBAIRRO",
        "DESTINATARIOCEP", "DESTINATARIOCIDADE", "DESTINATARIOESTADO", "DESTINATARIOFONE",
        "VALORDODESCONTONANOTA", "VALORDODESCONTODOIPI", "BASEDECALCULODOICMS", "VALORDOICMS",
        "ALIQUOTADOICMS", "BASEICMSSUBSTITUICAO", "VALORDOICMSSUBSTITUICAO", "ALIQUOTADOICMSSUBSTITUICAO",
        "BASESTANT", "ICMSSTANT", "VALORDOFRETE", "VALORDOSEGURO", "VALOROUTRASDESPESASACESSORIAS",
        "VALORTOTALDOIPI", "VALORTOTALDOSPRODUTOS", "VALORTOTALDANOTA", "BASEDECALCULODOISS", "VALODORISS",
        "CODIGODOVENDEDOR", "NOMEDOVENDEDOR", "DESCRICAODEPRAZO", "PEDIDOFORNECEDORRAZAO",
        "PEDIDOFORNECEDORCODIGO", "OBSERVACOESCAMPOLIVRE1", "OBSERVACOESCAMPOLIVRE2",
        "MENSAGEMDEVOLUCAOLINHA1", "MENSAGEMDEVOLUCAOLINHA2", "MENSAGEMDEVOLUCAOLINHA3",
        "MENSAGEMDEVOLUCAOLINHA4", "FLAGDEPAGAMENTODOFRETE", "TRANSPORTADORARAZAO", "TRANSPORTADORAENDERECO",
        "TRANSPORTADORACIDADE", "TRANSPORTADORAESTADO", "TRANSPORTADORAINSCRICAO", "TRANSPORTADORACGC",
        "TRANSPORTADORAVEICULOPLACA", "TRANSPORTADORAVEICULOUF", "TRANSPORTEQUANTIDADE", "TRANSPORTEESPECIE",
        "TRANSPORTEMARCA", "TRANSPORTENUMERO", "TRANSPORTEPESOBRUTO", "TRANSPORTEPESOLIQUIDO",
        "PRODUTOCODIGO", "PRODUTODESCRICAO", "PRODUTOTEXTOEXTRA", "PRODUTOCFOP", "PRODUTOSITUACAOTRIBUTARIA",
        "PRODUTOCLASSIFICACAOFISCAL", "PRODUTOUNIDADE", "PRODUTOQUANTIDADE", "PRODUTOVALORUNITARIO",
        "PRODUTOVALORTOTAL", "PRODUTOICMS", "PRODUTOIPI", "PRODUTOVALORDOIPI", "PRODUTOEXPANCAOISS",
        "COBRANCAVALORDOTITULO", "COBRANCANUMERODOTITULO", "COBRANCAVENCIMENTO", "COBRANCAPARCELA",
        "EXTENSONOTA1", "EXTENSONOTA2", "EXTENSOFATURA1", "EXTENSOFATURA2", "COBRANCAVALOREXTENSO1",
        "COBRANCAVALOREXTENSO2"};
    // The 90 names above, 3 keys for each of 6 instalments and 10 CFOP totals make 118.
    for (int n = 1; n <= 6; ++n)
        for (const char* k : {"VALORDAFATURA", "VENCIMENTODAFATURA", "NUMERODAFATURA"})
            keys.push_back(k + std::to_string(n));
    for (int n = 1; n <= 10; ++n) keys.push_back("TOTALCFOP" + std::to_string(n));
    ASSERT_EQ(keys.size(), 118u);

    std::string dnf = "[Translate]\r\n";
    // The index makes each token different, #K0# to #K117#; with a shared token only the first key
    // would be tested.
    for (size_t i = 0; i < keys.size(); ++i) dnf += keys[i] + "=#K" + std::to_string(i) + "#\r\n";
    // Room for the amounts, which are never cut.
    dnf += "[Comprimentos]\r\n";
    for (const auto& k : keys) dnf += k + "=12\r\n";
    TempDir dir;
    // The document is left empty, so this checks that keys are recognised and padded, not what
    // they print. Zero amounts and blanks fit easily in 12 columns.
    TTestDocument doc;
    TNTFTranslator t(&doc);
    t.SetDicionario(dir.Write("TODAS.DNF", dnf));
    ASSERT_EQ(t.KeyCount(), 118);
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string token = "#K" + std::to_string(i) + "#";
        const std::string value = t.Traduza(token);
        EXPECT_NE(value, token) << keys[i];
        // KeyFormat needs no translator object and returns an empty string for a key without a
        // format, so it gives a second check that the key is known.
        EXPECT_NE(TNTFTranslator::KeyFormat(keys[i]), "") << keys[i];
        // Every value but the blank line fills its width: 12, or 10 for the dates.
        if (keys[i] == "LINHAEMBRANCO") {
            EXPECT_EQ(value, "");
        } else {
            // Read after Traduza on purpose: translating a date has by then changed its width from
            // 12 to 10, and the value must match the new one.
            const size_t width = static_cast<size_t>(t.GetLenOfKey(keys[i]));
            EXPECT_EQ(value.size(), width) << keys[i];
        }
    }
}

}  // namespace
}  // namespace linhagrafo
