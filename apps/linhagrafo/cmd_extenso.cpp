// linhagrafo extenso: amounts in words, as invoices print their totals.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "cli.h"
#include "form_runner.h"
#include "linhagrafo/fiscal/extenso.h"
#include "linhagrafo/platform/encoding.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp =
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
    "  --cent-plural NAME    name for other cents (default CENTAVOS)\n";

// An amount as the user writes it: [+-]digits, with a decimal comma or point and with thousands
// separated by the other one, as either side of the Atlantic writes them ("1.234,56",
// "1,234.56", "1234.56", "12,5"). What cannot be read one way only is refused with the reason,
// since a misread amount would be printed on a fiscal document as if it were right.
struct TAmountError {
    std::string Why;  // empty: not an amount at all
    bool Ambiguous = false;
};

// True when Digits[From, To) is groups of three digits after a first group of one to three that
// does not start with 0, each group separated by Sep: the form of thousands.
bool IsThousands(const std::string& Digits, char Sep) {
    size_t group = 0, groups = 0;
    for (size_t i = 0; i <= Digits.size(); ++i) {
        if (i == Digits.size() || Digits[i] == Sep) {
            if (groups == 0 ? (group < 1 || group > 3 || Digits[0] == '0') : group != 3) return false;
            ++groups;
            group = 0;
        } else {
            ++group;
        }
    }
    return groups > 1;
}

long double ParseAmount(const std::string& Text) {
    size_t i = 0;
    const bool negative = !Text.empty() && Text[0] == '-';
    if (!Text.empty() && (Text[0] == '+' || Text[0] == '-')) ++i;
    const std::string body = Text.substr(i);
    if (body.empty() || body.find_first_not_of("0123456789.,") != std::string::npos || body[0] < '0' ||
        body[0] > '9' || body.back() < '0' || body.back() > '9')
        throw TAmountError{};
    const size_t lastDot = body.rfind('.'), lastComma = body.rfind(',');
    const size_t dots = std::count(body.begin(), body.end(), '.'),
                 commas = std::count(body.begin(), body.end(), ',');
    std::string integer = body, fraction;
    if (dots > 0 && commas > 0) {
        // Both: the last one is the decimal mark, the other one separates thousands before it.
        const char decimal = lastDot > lastComma ? '.' : ',', thousands = decimal == '.' ? ',' : '.';
        const size_t mark = std::max(lastDot, lastComma);
        if ((decimal == '.' ? dots : commas) != 1)
            throw TAmountError{std::string("the decimal mark '") + decimal + "' comes more than once"};
        integer = body.substr(0, mark);
        fraction = body.substr(mark + 1);
        if (!IsThousands(integer, thousands))
            throw TAmountError{std::string("'") + thousands + "' must separate groups of three digits"};
    } else if (dots + commas > 1) {
        // One kind, more than once: only thousands read so ("1.234.567").
        const char sep = dots ? '.' : ',';
        if (!IsThousands(body, sep))
            throw TAmountError{std::string("'") + sep +
                               "' comes more than once but does not separate groups of three digits"};
    } else if (dots + commas == 1) {
        const char sep = dots ? '.' : ',';
        const size_t mark = dots ? lastDot : lastComma;
        if (IsThousands(body, sep)) {
            const std::string head = body.substr(0, mark), tail = body.substr(mark + 1);
            const char other = sep == '.' ? ',' : '.';
            throw TAmountError{std::string("'") + sep + "' may separate thousands (" + head + tail + ") or decimals (" +
                               head + sep + tail + "): write " + head + tail + " or " + head + sep + tail + other +
                               "00 for thousands, " + head + sep + tail + "0 for decimals",
                               true};
        }
        integer = body.substr(0, mark);
        fraction = body.substr(mark + 1);
    }
    std::string plain;
    for (char c : integer)
        if (c != '.' && c != ',') plain += c;
    if (!fraction.empty()) plain += "." + fraction;
    long double value = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::fixed);
    // Too many digits for a real: far above what can be spelled, and Extenso says so.
    if (r.ec == std::errc::result_out_of_range) value = HUGE_VALL;
    else if (r.ptr != plain.data() + plain.size()) throw TAmountError{};
    return negative ? -value : value;
}

int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << kHelp;
        return 0;
    }
    const TParsedArgs args = ParseArgs(Words, {"--singular", "--plural", "--cent-singular", "--cent-plural"}, {});
    TMoeda moeda;
    for (const auto& [name, value] : args.Values) {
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
        else
            moeda.SetCentNomePlural(cp);
    }
    std::vector<long double> amounts;
    for (const std::string& a : args.Positional) {
        try {
            amounts.push_back(ParseAmount(a));
        } catch (const TAmountError& e) {
            if (e.Why.empty()) throw std::invalid_argument("invalid amount '" + a + "'");
            throw std::invalid_argument((e.Ambiguous ? "ambiguous amount '" : "invalid amount '") + a + "': " + e.Why);
        }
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
