#include "amount.h"

#include "linhagrafo/platform/i18n.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace linhagrafo::cli {

namespace {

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

}  // namespace

long double ParseAmount(const std::string& Text) {
    size_t i = 0;
    const bool negative = !Text.empty() && Text[0] == '-';
    if (!Text.empty() && (Text[0] == '+' || Text[0] == '-')) ++i;
    const std::string body = Text.substr(i);
    if (body.empty() || body.find_first_not_of("0123456789.,") != std::string::npos || body[0] < '0' ||
        body[0] > '9' || body.back() < '0' || body.back() > '9')
        throw TAmountError{};
    const size_t lastDot = body.rfind('.'), lastComma = body.rfind(',');
    const auto dots = static_cast<size_t>(std::count(body.begin(), body.end(), '.')),
               commas = static_cast<size_t>(std::count(body.begin(), body.end(), ','));
    std::string integer = body, fraction;
    if (dots > 0 && commas > 0) {
        // Both: the last one is the decimal mark, the other one separates thousands before it.
        const char decimal = lastDot > lastComma ? '.' : ',', thousands = decimal == '.' ? ',' : '.';
        const size_t mark = std::max(lastDot, lastComma);
        if ((decimal == '.' ? dots : commas) != 1)
            throw TAmountError{TrFormat("the decimal mark '%1' comes more than once", {std::string(1, decimal)})};
        integer = body.substr(0, mark);
        fraction = body.substr(mark + 1);
        if (!IsThousands(integer, thousands))
            throw TAmountError{TrFormat("'%1' must separate groups of three digits", {std::string(1, thousands)})};
    } else if (dots + commas > 1) {
        // One kind, more than once: only thousands read so ("1.234.567").
        const char sep = dots ? '.' : ',';
        if (!IsThousands(body, sep))
            throw TAmountError{TrFormat("'%1' comes more than once but does not separate groups of three digits",
                                        {std::string(1, sep)})};
    } else if (dots + commas == 1) {
        const char sep = dots ? '.' : ',';
        const size_t mark = dots ? lastDot : lastComma;
        if (IsThousands(body, sep)) {
            const std::string head = body.substr(0, mark), tail = body.substr(mark + 1);
            const char other = sep == '.' ? ',' : '.';
            const std::string mark1(1, sep), thousands = head + tail, decimals = head + sep + tail;
            throw TAmountError{TrFormat("'%1' may separate thousands (%2) or decimals (%3): write %2 or %3%4"
                                        "00 for thousands, %30 for decimals",
                                        {mark1, thousands, decimals, std::string(1, other)}),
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

}  // namespace linhagrafo::cli
