// Amounts typed on the command line (linhagrafo extenso): any text is refused with a reason, or
// gives a value that is spelled without fault; a sign in front changes the sign and nothing else.
#include <cmath>
#include <string>

#include "amount.h"
#include "fuzz_support.h"
#include "linhagrafo/fiscal/extenso.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

namespace {
bool Parse(const std::string& Text, long double& Value) {
    try {
        Value = cli::ParseAmount(Text);
        return true;
    } catch (const cli::TAmountError& e) {
        LG_FUZZ_CHECK(!e.Ambiguous || !e.Why.empty(), "an ambiguous amount without the reason");
        return false;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string text(AsText(Data, Size));
    long double value = 0;
    if (!Parse(text, value)) return 0;
    LG_FUZZ_CHECK(!std::isnan(value), "an amount read as not a number");
    if (!text.empty() && text[0] != '+' && text[0] != '-') {
        long double plus = 0, minus = 0;
        LG_FUZZ_CHECK(Parse("+" + text, plus) && plus == value, "a plus sign changes the amount");
        LG_FUZZ_CHECK(Parse("-" + text, minus) && minus == -value, "a minus sign does more than negate");
    }
    TMoeda moeda;
    moeda.SetValor(value);
    const std::string words = moeda.Extenso();
    LG_FUZZ_CHECK(!words.empty() || (value != 0 && std::fabs(value) < 0.005L), "an amount without words");
    return 0;
}
