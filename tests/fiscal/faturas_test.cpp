/*
 * Loads instalment rows from an in-memory dataset into a test document through TNtfFaturasSource
 * and checks what arrives there. Fill appends the rows and opens the dataset, LoadInto moves them
 * into the document's six instalment slots, its sale parameters and, when a Parcela is set, its
 * billing title, and Read turns the slots into text for comparison. The fixture binds the source
 * to the dataset but leaves it closed, so a test that expects rows has to call Fill before
 * LoadInto.
 */
#include "linhagrafo/fiscal/faturas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal/ntf_document_fixture.h"
#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/fiscal/translator.h"
#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {
namespace {

using testing::TTestDocument;

class Faturas : public ::testing::Test {
protected:
    void SetUp() override {
        Data.SetName("QParcelas");
        Data.AddFieldDef("numero", ftString);
        Data.AddFieldDef("vencimento", ftDate);
        Data.AddFieldDef("valor", ftFloat);
        Source.SetDataSet(&Data);
        Source.SetNumeroFieldName("numero");
        Source.SetVencimentoFieldName("vencimento");
        Source.SetValorFieldName("valor");
    }
    // Instalments 000202-1 to -Count, due on the 13th of consecutive months, of 100, 200, ...
    void Fill(int Count) {
        for (int i = 1; i <= Count; ++i)
            Data.AppendRecord({std::string("000202-") + std::to_string(i), EncodeDate(2026, 1 + i, 13),
                               static_cast<long double>(100 * i)});
        Data.Open();
    }
    std::vector<std::string> Read() const {
        std::vector<std::string> r;
        // Goes over all six slots whatever was loaded, so an unused one shows up as "  0": empty
        // number, empty date, zero value.
        for (int n = 1; n <= 6; ++n) {
            const TNtfFatura* f = Doc.GetFaturas(n);
            r.push_back(f->Numero() + " " + f->Vencimento() + " " + FloatToStr(f->Valor()));
        }
        return r;
    }

    TFormatSettingsPin Pin{BrazilianFormatSettings()};
    // Declared before Source, which points to it: members are destroyed in reverse order, so
    // Source goes first.
    TMemDataSet Data{nullptr};
    TNtfFaturasSource Source;
    TTestDocument Doc;
};

TEST_F(Faturas, ThreeRecordsAreTheFirstThreeInstalmentsOfACreditSale) {
    Fill(3);
    // Without these values, slots 4 to 6 would read 0 even if LoadInto never cleared them.
    for (int n = 1; n <= 6; ++n) Doc.GetFaturas(n)->SetValor(9);  // left from an earlier document
    Data.First();
    // Leaves the cursor on the second record, away from both ends, so a load that moved it would
    // show below.
    Data.Next();
    Source.LoadInto(Doc);
    EXPECT_EQ(Read(), (std::vector<std::string>{"000202-1 13/02/2026 100", "000202-2 13/03/2026 200",
                                                 "000202-3 13/04/2026 300", "  0", "  0", "  0"}));
    EXPECT_EQ(Doc.Params.Parcelas(), 3);
    EXPECT_FALSE(Doc.Params.Avista());
    EXPECT_EQ(Data.FieldByName("numero")->AsString(), "000202-2") << "the dataset stays where it was";
    EXPECT_EQ(Doc.Cob.NumTitulo(), "") << "no Parcela: the billing title is the application's";
}

TEST_F(Faturas, ABillingNoteTakesItsInstalmentAsItsTitle) {
    Fill(3);
    Source.SetParcela(2);
    Source.LoadInto(Doc);
    EXPECT_EQ(Doc.Cob.ValTitulo(), 200);
    EXPECT_EQ(Doc.Cob.NumTitulo(), "000202-2");
    EXPECT_EQ(Doc.Cob.Vencimento(), EncodeDate(2026, 3, 13));
    // The instalment's number over the count of records: 2 of 3.
    EXPECT_EQ(Doc.Cob.Parcela(), "2/3");
    Source.SetParcela(7);
    EXPECT_EQ(Source.Parcela(), 2) << "a number outside 0 to 6 is ignored";
}

TEST_F(Faturas, WhatCannotBeReadWholeIsAnError) {
    struct Case {
        const char* Why;
        int Records;
        int Parcela;
        std::string Message;
    } cases[] = {
        {"a seventh instalment has no room on the document", 7, 0,
         "TNtfFaturas Erro: QParcelas tem mais de 6 parcelas; um documento imprime no máximo 6 !"},
        {"the billing note's instalment is not there", 3, 4, "TNtfFaturas Erro: a parcela 4 não está em QParcelas (3 parcelas) !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        // Fill only appends, so without emptying first the second case would hold 7 + 3 = 10
        // records.
        Data.Close();
        Data.EmptyDataSet();
        Fill(c.Records);
        Source.SetParcela(c.Parcela);
        try {
            Source.LoadInto(Doc);
            ADD_FAILURE() << "read";
        } catch (const ENtfModelError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // The last case left 4 here, which three records cannot satisfy; 0 leaves the field name as
    // the only cause of an error.
    Source.SetParcela(0);
    Source.SetValorFieldName("valr");
    EXPECT_THROW(Source.LoadInto(Doc), EDatabaseError) << "a misspelt field is named, not read as 0";
}

TEST_F(Faturas, WithoutAnOpenDataSetTheInstalmentsStayAsFilled) {
    Doc.GetFaturas(1)->SetValor(5);
    Source.LoadInto(Doc);  // defined, not open
    Source.SetDataSet(nullptr);
    Source.LoadInto(Doc);
    EXPECT_EQ(Doc.GetFaturas(1)->Valor(), 5);
    EXPECT_TRUE(Doc.Params.Avista());
}

}  // namespace
}  // namespace linhagrafo
