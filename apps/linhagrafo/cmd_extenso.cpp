// linhagrafo extenso: amounts in words, as invoices print their totals.
#include <charconv>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "cli.h"
#include "linhagrafo/fiscal/extenso.h"
#include "linhagrafo/platform/encoding.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp =
    "usage: linhagrafo extenso AMOUNT... [--singular NAME] [--plural NAME]\n"
    "                          [--cent-singular NAME] [--cent-plural NAME]\n"
    "\n"
    "Prints each AMOUNT in words, one line each (1234.56 gives HUM MIL DUZENTOS E TRINTA E\n"
    "QUATRO REAIS E CINQUENTA E SEIS CENTAVOS). An amount is digits with an optional sign and\n"
    "an optional decimal point or comma (12.5, 12,5, -3); cents are rounded to two decimals.\n"
    "Amounts above 999999999 give \"Valor Muito Alto....\".\n"
    "\n"
    "  --singular NAME       currency name for exactly one unit (default REAL)\n"
    "  --plural NAME         currency name for other amounts (default REAIS)\n"
    "  --cent-singular NAME  name for one cent (default CENTAVO)\n"
    "  --cent-plural NAME    name for other cents (default CENTAVOS)\n";

// An amount as the user writes it: [+-]digits[(.|,)digits]. Anything else (thousands
// separators, exponents, blanks) is refused rather than guessed at, since a misread amount would
// be printed on a fiscal document as if it were right.
bool ParseAmount(const std::string& Text, long double& Value) {
    std::string s = Text;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t intStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == intStart) return false;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        s[i] = '.';
        const size_t fracStart = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == fracStart) return false;
    }
    if (i != s.size()) return false;
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, s.data() + s.size(), Value, std::chars_format::fixed);
    // Too many digits for a real: far above what can be spelled, and Extenso says so.
    if (r.ec == std::errc::result_out_of_range) Value = s[0] == '-' ? -HUGE_VALL : HUGE_VALL;
    return r.ptr == s.data() + s.size();
}

int Run(const std::vector<std::string>& Args) {
    if (WantsHelp(Args)) {
        std::cout << kHelp;
        return 0;
    }
    TMoeda moeda;
    std::vector<long double> amounts;
    for (size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        if (a.rfind("--", 0) == 0) {
            std::string name = a, value;
            const auto eq = a.find('=');
            if (eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
            } else {
                if (i + 1 >= Args.size()) throw TUsageError{"option " + a + " needs a NAME"};
                value = Args[++i];
            }
            // Names reach the printer as Windows-1252; one that has no such form is an error
            // naming the character, not a silently altered name.
            std::string cp;
            try {
                cp = Utf8ToCp1252(value);
            } catch (const std::exception& e) {
                throw std::invalid_argument(name + ": " + e.what());
            }
            if (name == "--singular")
                moeda.SetMoedaNomeSingular(cp);
            else if (name == "--plural")
                moeda.SetMoedaNomePlural(cp);
            else if (name == "--cent-singular")
                moeda.SetCentNomeSingular(cp);
            else if (name == "--cent-plural")
                moeda.SetCentNomePlural(cp);
            else
                throw TUsageError{"unknown option " + name};
            continue;
        }
        long double v = 0;
        if (!ParseAmount(a, v)) throw std::invalid_argument("invalid amount '" + a + "'");
        amounts.push_back(v);
    }
    if (amounts.empty()) throw TUsageError{"no AMOUNT given"};
    // Every amount was checked before the first line is printed, so a bad one leaves no
    // partial output behind.
    for (const long double v : amounts) {
        moeda.SetValor(v);
        std::cout << Cp1252ToUtf8(moeda.Extenso()) << '\n';
    }
    return std::cout.good() ? 0 : 1;
}

const TCommandRegistration kRegistration{TCommand{"extenso", "amounts in words, as invoices print them", Run}};

}  // namespace
}  // namespace linhagrafo::cli
