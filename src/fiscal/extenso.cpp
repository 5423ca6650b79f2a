#include "linhagrafo/fiscal/extenso.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

LG_DEFINE_CLASS(TMoeda, TPersistent, [](auto& c) {
    c.String("MoedaNomeSingular", &TMoeda::MoedaNomeSingular, &TMoeda::SetMoedaNomeSingular).DefaultText("REAL");
    c.String("MoedaNomePlural", &TMoeda::MoedaNomePlural, &TMoeda::SetMoedaNomePlural).DefaultText("REAIS");
    c.String("CentNomeSingular", &TMoeda::CentNomeSingular, &TMoeda::SetCentNomeSingular).DefaultText("CENTAVO");
    c.String("CentNomePlural", &TMoeda::CentNomePlural, &TMoeda::SetCentNomePlural).DefaultText("CENTAVOS");
    c.Float("Valor", &TMoeda::Valor, &TMoeda::SetValor).DefaultNumber(0);
})

namespace {

// Words by digit 1 to 9 (index 0 unused). Written without accents, and 17 as "DEZESETE", because
// printed forms and the applications that compare these texts expect exactly these spellings.
const char* const kUnits[10] = {"", "UM", "DOIS", "TRES", "QUATRO", "CINCO", "SEIS", "SETE", "OITO", "NOVE"};
const char* const kTens[10] = {"", "DEZ", "VINTE", "TRINTA", "QUARENTA", "CINQUENTA",
                               "SESSENTA", "SETENTA", "OITENTA", "NOVENTA"};
const char* const kTeens[10] = {"", "ONZE", "DOZE", "TREZE", "QUATORZE", "QUINZE",
                                "DEZESSEIS", "DEZESETE", "DEZOITO", "DEZENOVE"};
const char* const kHundreds[10] = {"", "CEM", "DUZENTOS", "TREZENTOS", "QUATROCENTOS", "QUINHENTOS",
                                   "SEISCENTOS", "SETECENTOS", "OITOCENTOS", "NOVECENTOS"};

// The digit of a one-character text, or -1.
int DigitOf(const std::string& S) {
    if (S.size() != 1 || S[0] < '0' || S[0] > '9') return -1;
    return S[0] - '0';
}

// A magnitude of at most 999999999 as twelve characters "MMMTTTUUU.CC": nine integer digits,
// the separator and the cents. The cents come from the rounding that prints the amount beside
// its words (FormatFloat "0.00" of the double: halves away from zero of the shortest decimal that
// reads back as the value), so that the words always say the printed amount: an instalment of
// 100.005, stored as the double just below it, is 100,01 in figures and in words. The separator
// is '.', never the locale's, so no setting of the user's can change the positions.
std::string TwoDecimals(long double Magnitude) {
    static const TFormatSettings plain = [] {
        TFormatSettings s;
        s.DecimalSeparator = '.';
        s.ThousandSeparator = ',';
        return s;
    }();
    std::string text = FormatFloat("0.00", static_cast<double>(Magnitude), plain);
    if (text.size() < 12) text.insert(0, 12 - text.size(), '0');
    return text;
}

}  // namespace

std::string TMoeda::Centena(const std::string& A, const std::string& BC) const {
    const int a = DigitOf(A);
    if (a <= 0) return "";
    const bool restZero = BC == "00";
    if (a == 1 && !restZero) return "CENTO E ";
    std::string r = kHundreds[a];
    if (!restZero) r += " E ";
    return r;
}

std::string TMoeda::Dezena(const std::string& A, const std::string& B) const {
    const int a = DigitOf(A);
    const int b = DigitOf(B);
    if (a <= 0 || b < 0) return "";
    if (a == 1 && b != 0) return kTeens[b];
    std::string r = kTens[a];
    if (b != 0) r += " E ";
    return r;
}

std::string TMoeda::Unidade(const std::string& A, const std::string& B) const {
    const int b = DigitOf(B);
    if (A == "1" || b <= 0) return "";
    return kUnits[b];
}

std::string TMoeda::Extenso() const {
    const long double valor = FValor;
    std::string result = valor == 0 ? "(ZERO)" : "";
    const bool negative = valor < 0;
    const long double magnitude = std::fabs(valor);
    // NaN compares false with everything; it is no amount at all, so it gets the same answer as
    // an amount too large to spell rather than digits made up from it.
    if (!(magnitude <= 999999999.0L)) return "Valor Muito Alto....";

    const std::string s = TwoDecimals(magnitude);
    const auto ch = [&s](size_t Pos) { return std::string(1, s[Pos - 1]); };  // 1-based, one character
    const auto group = [&](size_t First) {
        return Centena(ch(First), s.substr(First, 2)) + Dezena(ch(First + 1), ch(First + 2)) +
               Unidade(ch(First + 1), ch(First + 2));
    };
    const std::string millions = s.substr(0, 3);
    const std::string thousands = s.substr(3, 3);
    const std::string units = s.substr(6, 3);
    const long integerPart = std::stol(s.substr(0, 9));

    if (millions != "000") {
        result += group(1);
        result += millions == "001" ? " MILHAO" : " MILHOES";
        const std::string below = s.substr(3, 6);
        if (below == "000000")
            result += " DE " + FMoedaNomePlural;
        else if (std::stol(below) > 99)
            result += ", ";
        else
            result += " E ";
    }
    if (thousands != "000") {
        result += group(4);
        if (units == "000")
            result += " MIL " + FMoedaNomePlural;
        else if (std::stol(units) > 99)
            result += " MIL ";
        else
            result += " MIL E ";
    }
    if (units != "000") {
        result += group(7);
        // The name follows the whole amount: 21 is VINTE E UM REAIS.
        if (integerPart == 1)
            result += " " + FMoedaNomeSingular;
        else if (integerPart > 1)
            result += " " + FMoedaNomePlural;
    }
    // One thousand, one million and one real are written HUM; the cents alone keep UM CENTAVO
    // because they are added after this.
    if (result.size() >= 2 && result.compare(0, 2, "UM") == 0) result.insert(0, "H");

    const std::string cents = s.substr(10, 2);
    if (cents != "00") {
        if (result.size() >= 2) result += " E ";
        result += Dezena(ch(11), ch(12)) + Unidade(ch(11), ch(12));
        result += " " + (cents == "01" ? FCentNomeSingular : FCentNomePlural);
    }
    if (negative) result += " NEGATIVO";
    return result;
}

void TMoeda::Assign(const TPersistent* Source) {
    const auto* other = dynamic_cast<const TMoeda*>(Source);
    if (!other) return TPersistent::Assign(Source);  // the source may know how; else the assignment error
    FMoedaNomeSingular = other->FMoedaNomeSingular;
    FMoedaNomePlural = other->FMoedaNomePlural;
    FCentNomeSingular = other->FCentNomeSingular;
    FCentNomePlural = other->FCentNomePlural;
    FValor = other->FValor;
}

void TMoeda::AssignTo(TPersistent* Dest) const {
    if (!Dest) return;
    if (dynamic_cast<TMoeda*>(Dest))
        Dest->Assign(this);
    else
        TPersistent::AssignTo(Dest);  // the assignment error, naming both classes
}

}  // namespace linhagrafo
