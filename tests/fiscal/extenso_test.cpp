#include "linhagrafo/fiscal/extenso.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {
namespace {

struct TExtensoCase {
    const char* Name;
    long double Valor;
    const char* Expected;
    const char* Singular = "REAL";
    const char* Plural = "REAIS";
};

// Every case says why its text is right.
const TExtensoCase kCases[] = {
    // Exactly zero is the only amount written as "(ZERO)".
    {"zero", 0.0L, "(ZERO)"},
    // Below one real there is no HUM: the H goes in front before the cents are added.
    {"one_cent", 0.01L, "UM CENTAVO"},
    {"fifty_cents", 0.50L, "CINQUENTA CENTAVOS"},
    {"one", 1.0L, "HUM REAL"},
    {"one_and_one_cent", 1.01L, "HUM REAL E UM CENTAVO"},
    // A teen is one word from Dezena; Unidade adds nothing after it.
    {"eleven", 11.0L, "ONZE REAIS"},
    // The plural follows the whole amount, not the last word.
    {"twenty_one", 21.0L, "VINTE E UM REAIS"},
    // Ten is a tens word with nothing after it, and stays so after a hundred.
    {"ten", 10.0L, "DEZ REAIS"},
    {"one_hundred_ten", 110.0L, "CENTO E DEZ REAIS"},
    {"one_hundred", 100.0L, "CEM REAIS"},
    {"one_hundred_fifteen", 115.0L, "CENTO E QUINZE REAIS"},
    {"two_hundred_five", 205.0L, "DUZENTOS E CINCO REAIS"},
    {"one_thousand", 1000.0L, "HUM MIL REAIS"},
    // Units of at most 99 after a thousand are joined with E, larger ones without it.
    {"one_thousand_one", 1001.0L, "HUM MIL E UM REAIS"},
    {"one_thousand_one_hundred", 1100.0L, "HUM MIL CEM REAIS"},
    {"with_cents", 1234.56L, "HUM MIL DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS"},
    // 17 is spelled DEZESETE and 3 TRES, as printed forms have always had them.
    {"seventeen_cents", 21315.17L, "VINTE E UM MIL TREZENTOS E QUINZE REAIS E DEZESETE CENTAVOS"},
    {"one_million", 1000000.0L, "HUM MILHAO DE REAIS"},
    // 1,000,001 is not exactly one, so the plural; the six lower digits are 1, so E.
    {"one_million_one", 1000001.0L, "HUM MILHAO E UM REAIS"},
    {"one_million_one_hundred", 1000100.0L, "HUM MILHAO, CEM REAIS"},
    {"one_million_one_thousand", 1001000.0L, "HUM MILHAO, UM MIL REAIS"},
    {"two_and_a_half_million", 2500000.0L, "DOIS MILHOES, QUINHENTOS MIL REAIS"},
    {"largest", 999999999.0L,
     "NOVECENTOS E NOVENTA E NOVE MILHOES, NOVECENTOS E NOVENTA E NOVE MIL NOVECENTOS E NOVENTA E NOVE REAIS"},
    // A negative amount is its magnitude marked at the end.
    {"negative", -5.0L, "CINCO REAIS NEGATIVO"},
    {"negative_cents", -0.25L, "VINTE E CINCO CENTAVOS NEGATIVO"},
    {"one_billion", 1000000000.0L, "Valor Muito Alto...."},
    // Not zero, so no "(ZERO)"; it rounds to 0.00, so no group and no cents are spelled.
    {"rounds_to_nothing", 0.001L, ""},
    // Rounds to 999,999,999.00, but the limit is checked on the amount itself.
    {"just_above_largest", 999999999.004L, "Valor Muito Alto...."},
    {"one_cent_above_largest", 999999999.01L, "Valor Muito Alto...."},
    // Halves go away from zero, also for a half that binary cannot hold exactly (1.005).
    {"half_cent_up", 0.005L, "UM CENTAVO"},
    {"binary_half_up", 1.005L, "HUM REAL E UM CENTAVO"},
    {"exact_half_up", 0.125L, "TREZE CENTAVOS"},
    {"below_half_down", 2.674L, "DOIS REAIS E SESSENTA E SETE CENTAVOS"},
    // An instalment of 100.005 as a store hands it over: the double just below the half, whose
    // shortest decimal is 100.005; it prints as 100,01, so its words say one cent too.
    {"stored_half_cent", static_cast<long double>(100.005), "CEM REAIS E UM CENTAVO"},
    {"stored_half_cent_large", static_cast<long double>(1234567.125), "HUM MILHAO, DUZENTOS E TRINTA E QUATRO MIL "
                                                                       "QUINHENTOS E SESSENTA E SETE REAIS E TREZE "
                                                                       "CENTAVOS"},
    // Cents rounding up to a whole real carry into the integer digits.
    {"carry_into_reais", 1.999L, "DOIS REAIS"},
    // Other names change only the names.
    {"dollar_one", 1.0L, "HUM DOLAR", "DOLAR", "DOLARES"},
    {"dollar_two_million", 2000000.0L, "DOIS MILHOES DE DOLARES", "DOLAR", "DOLARES"},
};

class ExtensoTable : public ::testing::TestWithParam<TExtensoCase> {};

TEST_P(ExtensoTable, SpellsAmount) {
    const auto& c = GetParam();
    TMoeda m;
    m.SetMoedaNomeSingular(c.Singular);
    m.SetMoedaNomePlural(c.Plural);
    m.SetValor(c.Valor);
    EXPECT_EQ(m.Extenso(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtensoTable, ::testing::ValuesIn(kCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Extenso, CentNamesAreUsed) {
    TMoeda m;
    m.SetCentNomeSingular("CENT");
    m.SetCentNomePlural("CENTS");
    m.SetValor(0.01L);
    EXPECT_EQ(m.Extenso(), "UM CENT");
    m.SetValor(3.02L);
    EXPECT_EQ(m.Extenso(), "TRES REAIS E DOIS CENTS");
}

TEST(Extenso, DecimalCommaSettingsChangeNoDigit) {
    // Brazilian settings write 1234,56; the cents must still be read as 56.
    TFormatSettingsPin pin(BrazilianFormatSettings());
    TMoeda m;
    m.SetValor(1234.56L);
    EXPECT_EQ(m.Extenso(), "HUM MIL DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS");
}

TEST(Extenso, TheWordsSayTheAmountAsItIsPrinted) {
    // Doubles at and around binary half cents, as amounts come from a store or from a sum: the
    // words of each are the words of the amount its figures print (FormatFloat "0.00", the form
    // the fiscal documents print amounts in), read back as an exact number of cents.
    TMoeda m;
    const double values[] = {100.005, 0.015, 1.005, 2.675, 1.115, 10.045, 999.995, 12345.675, 0.285, 8.345};
    for (double v : values) {
        const std::string printed = FormatFloat("0.00", v);  // "100.01"
        const size_t dot = printed.find('.');
        ASSERT_NE(dot, std::string::npos) << printed;
        const long cents = std::stol(printed.substr(0, dot)) * 100 + std::stol(printed.substr(dot + 1));
        m.SetValor(v);
        const std::string words = m.Extenso();
        // The exact amount of the printed figures, as an 80-bit real of whole cents / 100.
        m.SetValor(static_cast<long double>(cents) / 100.0L);
        EXPECT_EQ(words, m.Extenso()) << v << " prints as " << printed;
    }
}

TEST(Extenso, NotANumberOrInfiniteIsTooHigh) {
    TMoeda m;
    m.SetValor(std::numeric_limits<long double>::quiet_NaN());
    EXPECT_EQ(m.Extenso(), "Valor Muito Alto....");
    m.SetValor(-std::numeric_limits<long double>::infinity());
    EXPECT_EQ(m.Extenso(), "Valor Muito Alto....");
}

TEST(Extenso, GroupWords) {
    TMoeda m;
    // 123, 015 and 100 through the three group functions.
    EXPECT_EQ(m.Centena("1", "23") + m.Dezena("2", "3") + m.Unidade("2", "3"), "CENTO E VINTE E TRES");
    EXPECT_EQ(m.Centena("0", "15") + m.Dezena("1", "5") + m.Unidade("1", "5"), "QUINZE");
    EXPECT_EQ(m.Centena("1", "00"), "CEM");
    EXPECT_EQ(m.Centena("2", "05"), "DUZENTOS E ");
    EXPECT_EQ(m.Dezena("0", "7"), "");
    EXPECT_EQ(m.Dezena("1", "0"), "DEZ");
    EXPECT_EQ(m.Dezena("9", "1"), "NOVENTA E ");
    EXPECT_EQ(m.Unidade("1", "7"), "");
    EXPECT_EQ(m.Unidade("0", "0"), "");
    // Not digits: nothing, rather than a word picked from outside the tables.
    EXPECT_EQ(m.Centena("x", "00"), "");
    EXPECT_EQ(m.Dezena("12", "3"), "");
}

TEST(Extenso, DefaultsAndPublishedProperties) {
    TMoeda m;
    EXPECT_EQ(m.MoedaNomeSingular(), "REAL");
    EXPECT_EQ(m.MoedaNomePlural(), "REAIS");
    EXPECT_EQ(m.CentNomeSingular(), "CENTAVO");
    EXPECT_EQ(m.CentNomePlural(), "CENTAVOS");
    EXPECT_EQ(m.Valor(), 0.0L);
    const auto* p = m.ClassInfo().FindProp("Valor");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Kind, TPropKind::Float);
    p->SetFloat(&m, 12.5);
    EXPECT_EQ(m.Valor(), 12.5L);
    const auto* n = m.ClassInfo().FindProp("moedanomeplural");
    ASSERT_NE(n, nullptr);
    n->SetStr(&m, "DOLARES");
    EXPECT_EQ(m.MoedaNomePlural(), "DOLARES");
    EXPECT_FALSE(m.ClassInfo().FindProp("CentNomeSingular")->IsStored(&m));
}

TEST(Extenso, AssignCopiesNamesAndValue) {
    TMoeda a, b;
    a.SetMoedaNomeSingular("DOLAR");
    a.SetMoedaNomePlural("DOLARES");
    a.SetCentNomeSingular("CENT");
    a.SetCentNomePlural("CENTS");
    a.SetValor(7.25L);
    b.Assign(&a);
    EXPECT_EQ(b.Extenso(), "SETE DOLARES E VINTE E CINCO CENTS");
    TMoeda c;
    a.AssignTo(&c);
    EXPECT_EQ(c.Valor(), 7.25L);
    a.AssignTo(nullptr);  // nothing to copy into: no error
    TStringList other;
    EXPECT_THROW(b.Assign(&other), EConvertError);
    EXPECT_THROW(a.AssignTo(&other), EConvertError);
    EXPECT_THROW(b.Assign(nullptr), EConvertError);
}

}  // namespace
}  // namespace linhagrafo
