#pragma once
// Exact decimal numbers for amounts: totals of money columns must come out to the cent however many
// records are added, which a running binary float does not (0.1 added 10^4 times is 1000.0000000001588).
#include "linhagrafo/config.h"
#include <cstdint>
#include <string>
#include <string_view>

namespace linhagrafo {

// A decimal number: an integer count of units of 10^-Scale. Sums keep the larger scale of their
// terms, so adding never rounds. The magnitude is bounded (about 1.7 * 10^38 units): an operation
// that would go beyond it raises EConvertError instead of wrapping.
class LINHAGRAFO_EXPORT TDecimal {
public:
    // The most decimals kept; a value read with more is rounded half away from zero to this many.
    static constexpr int MaxScale = 18;
    // The most digits a decimal field (ftBCD, ftCurrency) holds exactly: what a long double gives
    // back of any decimal that has no more.
    static constexpr int MaxDigits = 18;

    TDecimal() = default;  // 0
    static TDecimal FromInteger(int64_t Value);
    // What a person sees of a float: the shortest decimal that reads back as Value (89.9, not
    // 89.900000000000005684...). NaN and infinities raise EConvertError.
    static TDecimal FromDouble(double Value);
    // The decimal of at most MaxDigits digits whose nearest long double is Value (what ToExtended
    // made of it). False when there is none: a result of binary arithmetic (0.1 + 0.2), a float
    // read from a store as a double, NaN or an infinity.
    static bool TryFromExtended(long double Value, TDecimal& Out);
    // Text such as "-1234.5", "+0.10", "1e3", "2.5E-2": an optional sign, digits with at most one
    // DecimalSeparator, an optional exponent; blanks around are allowed. False for anything else
    // and for a value beyond the range.
    static bool TryParse(std::string_view Text, TDecimal& Value, char DecimalSeparator = '.');

    TDecimal& operator+=(const TDecimal& Other);
    friend TDecimal operator+(TDecimal A, const TDecimal& B) { return A += B; }
    // This divided by Divisor (not 0), rounded half away from zero to Scale decimals (at most MaxScale).
    TDecimal DividedBy(int64_t Divisor, int Scale) const;
    // Without the zeros at the end of the decimals (1.50 becomes 1.5, 2.00 becomes 2).
    TDecimal Normalized() const;

    int Compare(const TDecimal& Other) const;
    friend bool operator==(const TDecimal& A, const TDecimal& B) { return A.Compare(B) == 0; }
    friend bool operator<(const TDecimal& A, const TDecimal& B) { return A.Compare(B) < 0; }

    int Scale() const { return FScale; }
    // Digits of the value without the zeros at the end of its decimals (0.050 has 2, 1200 has 4,
    // 0 has 1).
    int Digits() const;
    bool IsZero() const { return FUnits == 0; }
    // Whether the value is a whole number that an int64_t holds.
    bool IsInt64() const;
    int64_t ToInt64() const;  // the whole part, truncated toward zero (for IsInt64 values exact)
    // "-1234.50": '.' before the Scale decimals, no exponent, no grouping.
    std::string ToString() const;
    // The same digits with Separator before the decimals, appended to Out.
    void AppendText(std::string& Out, char Separator) const;
    // The long double nearest to the value, so that formatting it at 18 significant digits gives
    // back every digit of a value that has no more.
    long double ToExtended() const;

private:
    // A compiler extension, said as one so that the strict builds take it.
    __extension__ typedef __int128 TUnits;
    TUnits FUnits = 0;
    int FScale = 0;
    void Rescale(int Scale);
};

}  // namespace linhagrafo
