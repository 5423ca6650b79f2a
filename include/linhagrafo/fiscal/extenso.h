#pragma once
// Amounts written out in words, in capitals, as Brazilian invoices and billing notes print their
// totals ("HUM MIL REAIS" for 1000).
#include <string>

#include "linhagrafo/platform/classes.h"

namespace linhagrafo {

// The names of a currency and one amount, spelled by Extenso. Names are 8-bit Windows-1252 texts
// and are used exactly as given.
class LINHAGRAFO_EXPORT TMoeda : public TPersistent {
    LG_DECLARE_CLASS(TMoeda)
public:
    TMoeda() = default;

    const std::string& MoedaNomeSingular() const { return FMoedaNomeSingular; }
    void SetMoedaNomeSingular(const std::string& Value) { FMoedaNomeSingular = Value; }
    const std::string& MoedaNomePlural() const { return FMoedaNomePlural; }
    void SetMoedaNomePlural(const std::string& Value) { FMoedaNomePlural = Value; }
    const std::string& CentNomeSingular() const { return FCentNomeSingular; }
    void SetCentNomeSingular(const std::string& Value) { FCentNomeSingular = Value; }
    const std::string& CentNomePlural() const { return FCentNomePlural; }
    void SetCentNomePlural(const std::string& Value) { FCentNomePlural = Value; }
    // The amount in currency units (reais), cents in the fraction. Stored in form files as a
    // double, which holds every amount Extenso can spell to the cent.
    long double Valor() const { return FValor; }
    void SetValor(long double Value) { FValor = Value; }

    // Valor in words: "(ZERO)" for exactly 0, "Valor Muito Alto...." when its magnitude is
    // above 999999999 (or it is not a number), an empty text when it rounds to 0.00 without
    // being 0. Negative amounts end in " NEGATIVO". Never throws. The cents come from Valor
    // rounded to two decimals, halves away from zero, whatever the locale's decimal separator.
    std::string Extenso() const;

    // The words of one group of three digits d1 d2 d3 are Centena(d1, d2 d3) + Dezena(d2, d3)
    // + Unidade(d2, d3). Each takes digit characters; any other text gives an empty result.
    // The hundreds: "CENTO E " before non-zero tens, "CEM" alone, "DUZENTOS E " before tens...
    std::string Centena(const std::string& A, const std::string& BC) const;
    // The tens ("VINTE E " before a units word) or, for A = "1", the whole word for 10 to 19.
    std::string Dezena(const std::string& A, const std::string& B) const;
    // The units word of B, empty when A is "1" (the teens are spelled by Dezena) or B is "0".
    std::string Unidade(const std::string& A, const std::string& B) const;

    // Copies the four names and Valor from another TMoeda; any other source raises EConvertError.
    void Assign(const TPersistent* Source) override;
    // Nothing for a null Dest; a TMoeda Dest assigns from this one; else EConvertError.
    void AssignTo(TPersistent* Dest) const override;

private:
    std::string FMoedaNomeSingular = "REAL";
    std::string FMoedaNomePlural = "REAIS";
    std::string FCentNomeSingular = "CENTAVO";
    std::string FCentNomePlural = "CENTAVOS";
    long double FValor = 0;
};

}  // namespace linhagrafo
