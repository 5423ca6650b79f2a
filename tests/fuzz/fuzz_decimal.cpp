// Amounts read from database text ("1324,40", "1e3", what a total adds up): any text reads as a
// decimal or is refused, a decimal that was read writes and reads back to the same value, and
// arithmetic beyond the range is refused, never wrapped.
#include <string>

#include "fuzz_support.h"
#include "linhagrafo/data/decimal.h"
#include "linhagrafo/platform/exceptions.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text = AsText(Data, Size);
    for (char separator : {'.', ','}) {
        TDecimal d;
        if (!TDecimal::TryParse(text, d, separator)) continue;
        TDecimal back;
        LG_FUZZ_CHECK(TDecimal::TryParse(d.ToString(), back) && back == d && back.Scale() == d.Scale(),
                      "a decimal does not read back from its own text");
        LG_FUZZ_CHECK(d.Normalized() == d, "dropping the zeros at the end changes the value");
        (void)d.ToExtended();
        try {
            TDecimal twice = d;
            twice += d;
            LG_FUZZ_CHECK(d.IsZero() || !(twice == d), "a sum of a value with itself is the value");
            (void)twice.DividedBy(3, 2);
            (void)d.DividedBy(-7, TDecimal::MaxScale);
        } catch (const EConvertError&) {
            // Beyond the range: refused.
        }
    }
    return 0;
}
