#include "linhagrafo/platform/sysutils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "sysutils_p.h"

namespace linhagrafo {

using namespace sysutils_internal;

namespace {

// A finite value as decimal digits: Value = 0.Digits x 10^Exponent, no leading or trailing zeros;
// no digits for zero.
struct TDecimal {
    std::string Digits;
    int Exponent = 0;
    bool Negative = false;
};

void StripTrailingZeros(TDecimal& d) {
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    if (d.Digits.empty()) d.Exponent = 0;
}

// The digits and exponent of std::to_chars's scientific text [Begin, End): "d.ddd...e+XX", or
// "de+XX" for one digit.
void ReadScientific(const char* Begin, const char* End, TDecimal& D) {
    const char* e = std::find(Begin, End, 'e');
    D.Digits.assign(1, Begin[0]);
    if (e - Begin > 2) D.Digits.append(Begin + 2, static_cast<size_t>(e - Begin - 2));
    int exponent = 0;
    const char* x = e + 1;
    if (x < End && *x == '+') ++x;
    std::from_chars(x, End, exponent);
    D.Exponent = exponent + 1;
}

// The digits of a positive normal double that is a decimal of six places or fewer and fifteen
// digits at most (money, quantities, what a person typed), found without converting it: such a
// decimal D is the value's fifteen digits when the double nearest to D is the value, since the
// value then lies within half a unit of its own last place of D, less than half a unit of D's
// fifteenth digit. Each scale is tried by dividing back, which the hardware rounds exactly; false
// when no scale gives the value back.
bool ShortDecimal(double V, TDecimal& D) {
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    for (int k = 0; k < 7; ++k) {
        const double scaled = V * kScale[k];
        if (!(scaled < 1e15)) return false;
        const auto m = static_cast<int64_t>(scaled + 0.5);
        if (m == 0 || static_cast<double>(m) / kScale[k] != V) continue;
        char digits[20];
        char* end = digits + sizeof digits;
        const char* first = DigitsBefore(end, m);
        while (end[-1] == '0') --end;  // m is not zero
        D.Digits.assign(first, static_cast<size_t>(end - first));
        D.Exponent = static_cast<int>(digits + sizeof digits - first) - k;
        return true;
    }
    return false;
}

TDecimal ToDecimal(long double V, int Precision, bool TryShortest = true) {
    TDecimal d;
    d.Negative = std::signbit(V);
    if (V == 0) return d;
    // The digits printf's "%.*e" gives (std::to_chars with a precision is defined as printf in
    // the C locale, and is exact), without the printf machinery; a value a double holds, as
    // stores hand them over, converted as the double it is.
    char buf[64];
    const long double a = std::fabs(V);
    const auto d64 = static_cast<double>(a);
    const bool isDouble = static_cast<long double>(d64) == a;
    std::to_chars_result r{};
    bool done = false;
    if (TryShortest && isDouble && Precision == 15 && d64 >= std::numeric_limits<double>::min() &&
        ShortDecimal(d64, d))
        return d;
    if (TryShortest && isDouble && Precision == 15 && d64 >= std::numeric_limits<double>::min()) {
        // The shortest digits that read back as a normal double, when there are 15 at most, are
        // its digits rounded to 15: the double lies within half a unit of its own last place of
        // them, and that (2^-53 of it) is less than half a unit of the fifteenth digit (5 x 10^-16
        // of it at least). Money read from a store is such a value, and the shortest digits come
        // much cheaper. A subnormal double has fewer places of its own, so it is printed.
        r = std::to_chars(buf, buf + sizeof buf, d64, std::chars_format::scientific);
        const char* e = std::find(buf, r.ptr, 'e');
        done = (e - buf > 2 ? e - buf - 1 : 1) <= 15;
    }
    if (!done)
        r = isDouble ? std::to_chars(buf, buf + sizeof buf, d64, std::chars_format::scientific, Precision - 1)
                     : std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, Precision - 1);
    ReadScientific(buf, r.ptr, d);
    StripTrailingZeros(d);
    return d;
}

// Keeps Keep leading digits, rounding half away from zero; Keep <= 0 leaves zero unless the
// dropped first digit rounds up into a new leading 1.
void RoundTo(TDecimal& d, int Keep) {
    if (d.Digits.empty() || Keep >= static_cast<int>(d.Digits.size())) return;
    if (Keep < 0) {
        d.Digits.clear();
        d.Exponent = 0;
        return;
    }
    const bool up = d.Digits[static_cast<size_t>(Keep)] >= '5';
    d.Digits.resize(static_cast<size_t>(Keep));
    if (up) {
        int k = Keep - 1;
        while (k >= 0 && d.Digits[static_cast<size_t>(k)] == '9') d.Digits[static_cast<size_t>(k--)] = '0';
        if (k >= 0) {
            ++d.Digits[static_cast<size_t>(k)];
        } else {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        }
    }
    StripTrailingZeros(d);
}

// What one section of a number picture asks for.
struct TSection {
    std::string_view Text;
    int IntPlaces = 0;        // 0 and # before the decimal point
    int FirstIntZero = -1;    // index of the first 0 among them
    int DecPlaces = 0;        // 0 and # after the point
    int MinDecimals = 0;      // up to the last 0 after the point
    bool Thousands = false;
    bool Scientific = false;
};

TSection ScanSection(std::string_view T) {
    TSection s;
    s.Text = T;
    bool point = false;
    for (size_t i = 0; i < T.size(); ++i) {
        const char c = T[i];
        if (c == '\'' || c == '"') {
            const size_t end = T.find(c, i + 1);
            i = end == std::string_view::npos ? T.size() : end;
        } else if (c == '0' || c == '#') {
            if (point) {
                ++s.DecPlaces;
                if (c == '0') s.MinDecimals = s.DecPlaces;
            } else {
                if (c == '0' && s.FirstIntZero < 0) s.FirstIntZero = s.IntPlaces;
                ++s.IntPlaces;
            }
        } else if (c == '.') {
            point = true;
        } else if (c == ',') {
            s.Thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < T.size() && (T[i + 1] == '+' || T[i + 1] == '-')) {
            s.Scientific = true;
            break;  // what follows are exponent digits and literals
        }
    }
    return s;
}

// Up to three sections, on the stack: a picture is split for every value it writes.
struct TSections {
    std::string_view Part[3];
    size_t Count = 0;
    size_t size() const { return Count; }
    std::string_view operator[](size_t K) const { return Part[K]; }
};

TSections SplitSections(std::string_view F) {
    TSections r;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i <= F.size() && r.Count < 3; ++i) {
        if (i == F.size()) {
            r.Part[r.Count++] = F.substr(start);
            break;
        }
        const char c = F[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            r.Part[r.Count++] = F.substr(start, i - start);
            start = i + 1;
        }
    }
    return r;
}

// Digits Digits[From, From + N) with zeros where the decimal holds none, into R.
void DigitRangeInto(std::string& r, const TDecimal& d, int From, int N) {
    r.clear();
    if (N <= 0) return;
    const int size = static_cast<int>(d.Digits.size());
    const int lo = std::max(From, 0), hi = std::min(From + N, size);  // the digits it has
    r.reserve(static_cast<size_t>(N));
    if (From < 0) r.append(static_cast<size_t>(std::min(-From, N)), '0');  // places before the first digit
    if (hi > lo) r.append(d.Digits, static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
    if (r.size() < static_cast<size_t>(N)) r.append(static_cast<size_t>(N) - r.size(), '0');
}

std::string DigitRange(const TDecimal& d, int From, int N) {
    std::string r;
    DigitRangeInto(r, d, From, N);
    return r;
}

// The digits Section keeps of D: rounded to its places, or to its digits when scientific.
void RoundForSection(TDecimal& D, const TSection& Section) {
    if (Section.Scientific)
        RoundTo(D, std::max(Section.IntPlaces + Section.DecPlaces, 1));
    else
        RoundTo(D, D.Exponent + Section.DecPlaces);
}

// Writes d, already rounded for s (RoundForSection), by s.
std::string RenderSection(const TSection& s, const TDecimal& d, bool Minus, const TFormatSettings& Fs) {
    std::string intStr, fracStr;
    int exponent = 0;
    if (s.Scientific) {
        if (!d.Digits.empty()) {
            DigitRangeInto(intStr, d, 0, s.IntPlaces);
            exponent = d.Exponent - s.IntPlaces;
        }
        DigitRangeInto(fracStr, d, s.IntPlaces, s.DecPlaces);
        // Leading zeros of the mantissa come only from the minimum digits below.
        const size_t nz = intStr.find_first_not_of('0');
        intStr.erase(0, nz == std::string::npos ? intStr.size() : nz);
    } else {
        if (d.Exponent > 0) DigitRangeInto(intStr, d, 0, d.Exponent);
        DigitRangeInto(fracStr, d, d.Exponent, s.DecPlaces);
    }
    while (static_cast<int>(fracStr.size()) > s.MinDecimals && fracStr.back() == '0') fracStr.pop_back();
    const int minInt = s.FirstIntZero < 0 ? 0 : s.IntPlaces - s.FirstIntZero;
    if (static_cast<int>(intStr.size()) < minInt) intStr.insert(0, static_cast<size_t>(minInt) - intStr.size(), '0');

    std::string out;
    if (Minus) out += '-';
    const int len = static_cast<int>(intStr.size());
    auto emitIntDigit = [&](int k) {  // k indexes intStr from the left
        out += intStr[static_cast<size_t>(k)];
        const int pos = len - 1 - k;  // from the right, 0 = units
        if (s.Thousands && pos > 0 && pos % 3 == 0) out += Fs.ThousandSeparator;
    };
    auto emitIntegerHere = [&] {
        for (int k = 0; k < len; ++k) emitIntDigit(k);
    };
    int intPlace = 0, decPlace = 0;
    bool point = false, integerDone = s.IntPlaces > 0;
    // Past the exponent's digits the picture is text: a 0 or # there stands for no digit (and
    // would ask for digits before the first one).
    bool afterExponent = false;
    const std::string_view T = s.Text;
    for (size_t i = 0; i < T.size(); ++i) {
        const char c = T[i];
        if (afterExponent && c != '\'' && c != '"') {
            out += c;
        } else if (c == '\'' || c == '"') {
            const size_t end = T.find(c, i + 1);
            const size_t stop = end == std::string_view::npos ? T.size() : end;
            out.append(T.substr(i + 1, stop - i - 1));
            i = stop;
        } else if ((c == '0' || c == '#') && !point) {
            const int pos = s.IntPlaces - 1 - intPlace;  // digit position this placeholder stands for
            if (intPlace == 0) {
                for (int k = 0; k < len - pos; ++k) emitIntDigit(k);
            } else if (pos >= 0 && pos < len) {
                emitIntDigit(len - 1 - pos);
            }
            ++intPlace;
        } else if ((c == '0' || c == '#') && point) {
            if (decPlace < static_cast<int>(fracStr.size())) out += fracStr[static_cast<size_t>(decPlace)];
            ++decPlace;
        } else if (c == '.' && !point) {
            point = true;
            if (!integerDone) {
                emitIntegerHere();
                integerDone = true;
            }
            if (!fracStr.empty()) out += Fs.DecimalSeparator;
        } else if (c == ',') {
            // grouping only
        } else if (s.Scientific && (c == 'E' || c == 'e') && i + 1 < T.size() && (T[i + 1] == '+' || T[i + 1] == '-')) {
            if (!integerDone) {
                emitIntegerHere();
                integerDone = true;
            }
            out += c;
            const bool always = T[i + 1] == '+';
            i += 2;
            int digits = 0;
            while (i < T.size() && T[i] == '0') ++digits, ++i;
            --i;
            if (exponent < 0)
                out += '-';
            else if (always)
                out += '+';
            AppendNumber(out, std::abs(exponent), std::min(std::max(digits, 1), 4));
            afterExponent = true;
        } else {
            out += c;
        }
    }
    if (!integerDone) emitIntegerHere();
    return out;
}

// A number picture split into its sections and each read, kept for the pictures a thread used
// last (a field's display format writes every record): what FormatFloatImpl reads of a picture
// is the same whatever the value and the settings.
struct TNumberPlan {
    std::string Format;
    TSections Sections;   // views into Format
    TSection Scanned[3];  // the sections for positive, negative and zero values
    bool Valid = false;
};

const TNumberPlan& NumberPlanOf(std::string_view F) {
    thread_local std::array<TNumberPlan, 4> plans;
    thread_local size_t nextPlan = 0;
    for (const TNumberPlan& p : plans)
        if (p.Valid && p.Format == F) return p;
    TNumberPlan& p = plans[nextPlan];
    nextPlan = (nextPlan + 1) % plans.size();
    p.Valid = false;
    p.Format.assign(F);
    p.Sections = SplitSections(p.Format);
    for (size_t k = 0; k < 3; ++k) {
        // A section that is not there, or empty, is the first.
        const std::string_view section =
            k < p.Sections.size() && !p.Sections[k].empty() ? p.Sections[k] : p.Sections[0];
        p.Scanned[k] = ScanSection(section);
    }
    p.Valid = true;
    return p;
}

std::string FormatFloatImpl(std::string_view Format, long double Value, int Precision, const TFormatSettings& Fs) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
    if (Format.empty()) return FloatToStr(static_cast<double>(Value), Fs);
    const TNumberPlan& plan = NumberPlanOf(Format);
    const TSections& sections = plan.Sections;
    TDecimal v = ToDecimal(Value, Precision);
    const bool negative = v.Negative && !v.Digits.empty();
    const bool ownNegative = negative && sections.size() > 1 && !sections[1].empty();
    if (!v.Digits.empty()) {
        const TSection& s = plan.Scanned[negative ? 1 : 0];
        // A value that rounds away to nothing is zero, and is written by the zero section.
        RoundForSection(v, s);
        if (!v.Digits.empty()) return RenderSection(s, v, negative && !ownNegative, Fs);
    }
    return RenderSection(plan.Scanned[2], TDecimal{}, false, Fs);
}

}  // namespace

void AppendIntToStr(std::string& Out, int64_t Value) {
    char digits[20];  // an int64_t has at most 19 digits and a sign
    const char* p = DigitsBefore(digits + sizeof digits, Value);
    Out.append(p, static_cast<size_t>(digits + sizeof digits - p));
}

int WriteIntToStr(char* Out, int64_t Value) {
    // Written at the middle of a buffer twice the widest text, then copied whole: a copy of known
    // size, made without a call.
    char digits[40] = {};
    const char* p = DigitsBefore(digits + 20, Value);
    std::memcpy(Out, p, 20);
    return static_cast<int>(digits + 20 - p);
}


std::string FormatFloat(std::string_view Format, double Value, const TFormatSettings& Settings) {
    return FormatFloatImpl(Format, Value, 15, Settings);
}

std::string FormatFloat(std::string_view Format, long double Value, const TFormatSettings& Settings) {
    return FormatFloatImpl(Format, Value, std::min(std::numeric_limits<long double>::digits10, 18), Settings);
}

std::string FloatToStr(double Value, const TFormatSettings& Settings) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
    if (Value == 0) return "0";
    // The shortest digits that read back as Value; beyond 15 digits the value is written to 15.
    // A decimal of few places is its own shortest digits (ShortDecimal: no other decimal of
    // fifteen digits or fewer reads back as the value).
    TDecimal d;
    const double a = std::fabs(Value);
    if (!(a >= std::numeric_limits<double>::min() && ShortDecimal(a, d))) {
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
        ReadScientific(buf, res.ptr, d);
        if (d.Digits.size() > 15) d = ToDecimal(a, 15, false);  // the shortest has more
    }
    StripTrailingZeros(d);
    std::string r;
    if (Value < 0) r += '-';
    const int n = static_cast<int>(d.Digits.size());
    if (d.Exponent > 15 || d.Exponent < -3) {
        r += d.Digits[0];
        if (n > 1) {
            r += Settings.DecimalSeparator;
            r.append(d.Digits, 1);
        }
        r += 'E';
        const int e = d.Exponent - 1;
        if (e < 0) r += '-';
        r += std::to_string(std::abs(e));
    } else if (d.Exponent <= 0) {
        r += '0';
        r += Settings.DecimalSeparator;
        r.append(static_cast<size_t>(-d.Exponent), '0');
        r += d.Digits;
    } else {
        r += DigitRange(d, 0, d.Exponent);
        if (n > d.Exponent) {
            r += Settings.DecimalSeparator;
            r.append(d.Digits, static_cast<size_t>(d.Exponent));
        }
    }
    return r;
}

bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& Settings) {
    size_t b = 0, e = S.size();
    while (b < e && S[b] == ' ') ++b;
    while (e > b && S[e - 1] == ' ') --e;
    std::string t;  // the number in the form from_chars reads
    size_t i = b;
    if (i < e && (S[i] == '+' || S[i] == '-')) {
        if (S[i] == '-') t += '-';
        ++i;
    }
    size_t digits = 0;
    while (i < e && IsDigit(S[i])) t += S[i++], ++digits;
    if (i < e && S[i] == Settings.DecimalSeparator) {
        t += '.';
        ++i;
        while (i < e && IsDigit(S[i])) t += S[i++], ++digits;
    }
    if (digits == 0) return false;
    if (i < e && (S[i] == 'e' || S[i] == 'E')) {
        t += 'e';
        ++i;
        if (i < e && (S[i] == '+' || S[i] == '-')) t += S[i++];
        size_t expDigits = 0;
        while (i < e && IsDigit(S[i])) t += S[i++], ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != e) return false;
    double v;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
    Value = v;
    return true;
}

double StrToFloat(std::string_view S, const TFormatSettings& Settings) {
    double v;
    if (!TryStrToFloat(S, v, Settings))
        throw EConvertError(TrFormat("'%1' is not a valid floating point value", {Cp1252ToUtf8(S)}));
    return v;
}

}  // namespace linhagrafo
