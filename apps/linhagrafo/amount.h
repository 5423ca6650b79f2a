#pragma once
// The amounts the tool reads from its command line (extenso).
#include <string>

namespace linhagrafo::cli {

// An amount as the user writes it: [+-]digits, with a decimal comma or point and with thousands
// separated by the other one, as either side of the Atlantic writes them ("1.234,56",
// "1,234.56", "1234.56", "12,5"). What cannot be read one way only is refused with the reason,
// since a misread amount would be printed on a fiscal document as if it were right.
struct TAmountError {
    std::string Why;  // empty: not an amount at all
    bool Ambiguous = false;
};

// The amount Text stands for; raises TAmountError when it is none, or not one way only.
long double ParseAmount(const std::string& Text);

}  // namespace linhagrafo::cli
