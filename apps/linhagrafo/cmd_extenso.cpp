// linhagrafo extenso: amounts in words, as invoices print their totals.
#include <iostream>
#include <stdexcept>

#include "amount.h"
#include "cli.h"
#include "form_runner.h"
#include "linhagrafo/fiscal/extenso.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"

namespace linhagrafo::cli {
namespace {

// Prints amounts in words, with currency and cent names that options can replace. Run sets the
// names on one TMoeda, parses all the amounts into a list, and then prints one line per amount.
// Names are set before the first amount is worded, so they hold for the whole call. Text is UTF-8
// outside and Windows-1252 inside the TMoeda, and is converted on the way in and out.
const char* const kHelp = TrMark(
    "usage: linhagrafo extenso AMOUNT... [--singular NAME] [--plural NAME]\n"
    "                          [--cent-singular NAME] [--cent-plural NAME]\n"
    "\n"
    "Prints each AMOUNT in words, one line each (1234.56 gives HUM MIL DUZENTOS E TRINTA E\n"
    "QUATRO REAIS E CINQUENTA E SEIS CENTAVOS). An amount is digits with an optional sign, an\n"
    "optional decimal comma or point, and thousands separated by the other one (12,5, 12.5, -3,\n"
    "1.234,56, 1,234.56); cents are rounded to two decimals. An amount that reads two ways, such\n"
    "as 1.234 (thousands or decimals), is refused. A negative amount may follow '--'.\n"
    "Amounts above 999999999 give \"Valor Muito Alto....\".\n"
    "\n"
    "  --singular NAME       currency name for exactly one unit (default REAL)\n"
    "  --plural NAME         currency name for other amounts (default REAIS)\n"
    "  --cent-singular NAME  name for one cent (default CENTAVO)\n"
    "  --cent-plural NAME    name for other cents (default CENTAVOS)\n");

int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    const TParsedArgs args = ParseArgs(Words, {"--singular", "--plural", "--cent-singular", "--cent-plural"}, {});
    TMoeda moeda;
    for (const auto& [name, value] : args.Values) {
        // Names reach the printer as Windows-1252; one that has no such form is an error
        // naming the character, not a silently altered name.
        std::string cp;
        // The conversion sees only the value, so its message cannot tell which option held it. The
        // option name is put in front here: a bad --plural gives a text that begins with
        // "--plural: ".
        try {
            cp = Utf8ToCp1252(value);
        } catch (const std::exception& e) {
            throw std::invalid_argument(TrFormat("%1: %2", {name, e.what()}));
        }
        // The final else stands for --cent-plural. That holds because ParseArgs is given exactly
        // four options with values; a fifth one needs its own branch here, or its value would end
        // up as the plural cent name.
        if (name == "--singular")
            moeda.SetMoedaNomeSingular(cp);
        else if (name == "--plural")
            moeda.SetMoedaNomePlural(cp);
        else if (name == "--cent-singular")
            moeda.SetCentNomeSingular(cp);
        else
            moeda.SetCentNomePlural(cp);
    }
    std::vector<long double> amounts;
    for (const std::string& a : args.Positional) {
        try {
            amounts.push_back(ParseAmount(a));
        } catch (const TAmountError& e) {
            // Without a reason the short message is used, as the longer ones would end in a bare
            // colon. This test comes before the one on Ambiguous, so an empty Why always reads as
            // "invalid amount".
            if (e.Why.empty()) throw std::invalid_argument(TrFormat("invalid amount '%1'", {a}));
            throw std::invalid_argument(TrFormat(
                e.Ambiguous ? TrMark("ambiguous amount '%1': %2") : TrMark("invalid amount '%1': %2"), {a, e.Why}));
        }
    }
    if (amounts.empty()) throw TUsageError{Tr("no AMOUNT given")};
    // Every amount was checked before the first line is printed, so a bad one leaves no
    // partial output behind.
    for (const long double v : amounts) {
        moeda.SetValor(v);
        std::cout << Cp1252ToUtf8(moeda.Extenso()) << '\n';
    }
    // A write error the stream has recorded by now, such as one from a full disk, makes the
    // command return 1.
    return std::cout.good() ? 0 : 1;
}

const TCommandRegistration kRegistration{TCommand{"extenso", TrMark("amounts in words, as invoices print them"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
