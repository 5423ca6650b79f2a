#include "linhagrafo/data/decimal.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"

namespace linhagrafo {

namespace {

__extension__ typedef __int128 i128;

[[noreturn]] void Overflow() { throw EConvertError(Tr("Decimal number out of range")); }

i128 Pow10(int N) {
    i128 r = 1;
    for (int i = 0; i < N; ++i) r *= 10;
    return r;
}

// |V|; the one value whose magnitude has no i128 (its minimum) is out of range, never wrapped.
i128 Abs(i128 V) {
    if (V == std::numeric_limits<i128>::min()) Overflow();
    return V < 0 ? -V : V;
}

// Q / D rounded half away from zero (D > 0). The remainder is compared with what is left of D,
// not doubled: twice a remainder near 10^38 is beyond what an i128 holds.
i128 DivRound(i128 Q, i128 D) {
    const i128 q = Q / D, r = Abs(Q % D);
    if (r >= D - r) return Q < 0 ? q - 1 : q + 1;
    return q;
}

}  // namespace

TDecimal TDecimal::FromInteger(int64_t Value) {
    TDecimal d;
    d.FUnits = Value;
    return d;
}

TDecimal TDecimal::FromDouble(double Value) {
    if (!std::isfinite(Value)) throw EConvertError(Tr("Not a finite number"));
    // The shortest text that reads back as the double is the number the person typed or the
    // database printed; its digits are taken exactly.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value);
    TDecimal d;
    if (!TryParse(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), d)) Overflow();
    return d;
}

bool TDecimal::TryFromExtended(long double Value, TDecimal& Out) {
    if (!std::isfinite(Value)) return false;
    // The shortest text that reads back as Value: for the nearest long double of a decimal of at
    // most 18 digits, that decimal itself (a long double tells apart every two such decimals).
    char buf[80];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value);
    if (r.ec != std::errc()) return false;
    TDecimal d;
    if (!TryParse(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), d)) return false;
    if (d.Digits() > MaxDigits) return false;
    Out = d;
    return true;
}

int TDecimal::Digits() const {
    i128 u = Abs(FUnits);
    int scale = FScale;
    while (scale > 0 && u % 10 == 0) {
        u /= 10;
        --scale;
    }
    int n = 1;
    while (u >= 10) {
        u /= 10;
        ++n;
    }
    // 0.05: units 5, scale 2: the zero after the point counts as a digit of the value.
    return n > scale ? n : scale;
}

bool TDecimal::TryParse(std::string_view Text, TDecimal& Value, char DecimalSeparator) {
    size_t i = 0, n = Text.size();
    while (i < n && (Text[i] == ' ' || Text[i] == '\t')) ++i;
    while (n > i && (Text[n - 1] == ' ' || Text[n - 1] == '\t')) --n;
    bool negative = false;
    if (i < n && (Text[i] == '-' || Text[i] == '+')) negative = Text[i++] == '-';
    i128 units = 0;
    int scale = 0, digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char c = Text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            // Decimals past the one that decides the rounding to MaxScale cannot change it
            // (half away from zero looks at that digit only).
            if (point && scale >= MaxScale + 1) continue;
            if (units > (std::numeric_limits<i128>::max() - 9) / 10) return false;
            units = units * 10 + (c - '0');
            if (point) ++scale;
        } else if (c == DecimalSeparator && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    int exponent = 0;
    if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < n && (Text[i] == '-' || Text[i] == '+')) eneg = Text[i++] == '-';
        int edigits = 0;
        for (; i < n && Text[i] >= '0' && Text[i] <= '9'; ++i) {
            if (exponent > 1000) return false;
            exponent = exponent * 10 + (Text[i] - '0');
            ++edigits;
        }
        if (edigits == 0) return false;
        if (eneg) exponent = -exponent;
    }
    if (i != n) return false;
    scale -= exponent;
    // A negative scale is a whole number with zeros to add.
    while (scale < 0) {
        if (Abs(units) > std::numeric_limits<i128>::max() / 10) return false;
        units *= 10;
        ++scale;
    }
    if (scale > MaxScale) {
        if (scale - MaxScale > 38) {
            units = 0;
        } else {
            units = DivRound(units, Pow10(scale - MaxScale));
        }
        scale = MaxScale;
    }
    Value.FUnits = negative ? -units : units;
    Value.FScale = scale;
    return true;
}

void TDecimal::Rescale(int Scale) {
    while (FScale < Scale) {
        if (Abs(FUnits) > std::numeric_limits<i128>::max() / 10) Overflow();
        FUnits *= 10;
        ++FScale;
    }
}

TDecimal& TDecimal::operator+=(const TDecimal& Other) {
    TDecimal b = Other;
    const int scale = FScale > b.FScale ? FScale : b.FScale;
    Rescale(scale);
    b.Rescale(scale);
    if (__builtin_add_overflow(FUnits, b.FUnits, &FUnits)) Overflow();
    return *this;
}

TDecimal TDecimal::DividedBy(int64_t Divisor, int Scale) const {
    if (Divisor == 0) throw EConvertError(Tr("Division by zero"));
    if (Scale > MaxScale) Scale = MaxScale;
    if (Scale < 0) Scale = 0;
    TDecimal r = *this;
    r.Rescale(Scale);
    i128 units = r.FUnits;
    // Fewer decimals than the value has: the units shrink first, rounded once at the end.
    i128 d = Divisor;
    if (r.FScale > Scale) d *= Pow10(r.FScale - Scale);
    if (d < 0) {
        d = -d;
        units = -units;
    }
    r.FUnits = DivRound(units, d);
    r.FScale = Scale;
    return r;
}

TDecimal TDecimal::Normalized() const {
    TDecimal r = *this;
    while (r.FScale > 0 && r.FUnits % 10 == 0) {
        r.FUnits /= 10;
        --r.FScale;
    }
    return r;
}

int TDecimal::Compare(const TDecimal& Other) const {
    TDecimal a = *this, b = Other;
    const int scale = a.FScale > b.FScale ? a.FScale : b.FScale;
    try {
        a.Rescale(scale);
        b.Rescale(scale);
    } catch (const EConvertError&) {
        // One of them is too large to scale: the signs and magnitudes decide without it.
        const long double x = a.ToExtended(), y = b.ToExtended();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return a.FUnits < b.FUnits ? -1 : a.FUnits > b.FUnits ? 1 : 0;
}

bool TDecimal::IsInt64() const {
    const i128 p = Pow10(FScale);
    if (FUnits % p != 0) return false;
    const i128 w = FUnits / p;
    return w >= std::numeric_limits<int64_t>::min() && w <= std::numeric_limits<int64_t>::max();
}

int64_t TDecimal::ToInt64() const {
    const i128 w = FUnits / Pow10(FScale);
    if (w < std::numeric_limits<int64_t>::min() || w > std::numeric_limits<int64_t>::max()) Overflow();
    return static_cast<int64_t>(w);
}

std::string TDecimal::ToString() const {
    std::string r;
    AppendText(r, '.');
    return r;
}

void TDecimal::AppendText(std::string& Out, char Separator) const {
    // Digits from the last, into a buffer wide enough for 39 digits, a point, a sign and the
    // zeros of a fraction below 1.
    char buf[64];
    char* end = buf + sizeof buf;
    char* p = end;
    i128 u = Abs(FUnits);
    int written = 0;
    do {
        *--p = static_cast<char>('0' + static_cast<int>(u % 10));
        u /= 10;
        ++written;
        if (written == FScale) *--p = Separator;
    } while (u != 0 || written < FScale);
    if (written == FScale) *--p = '0';  // "0.05", the point written already
    if (FUnits < 0) *--p = '-';
    Out.append(p, static_cast<size_t>(end - p));
}

long double TDecimal::ToExtended() const {
    // The exact decimal text is rounded once, to the nearest long double, whatever the C locale.
    const std::string s = ToString();
    long double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

}  // namespace linhagrafo
