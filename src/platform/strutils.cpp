/*
 * Byte-wise text helpers: ASCII case folding, blank trimming and strict conversion between text
 * and integers. Bytes outside A to Z and a to z, accented letters included, pass through case
 * folding unchanged. No state is kept between calls; unparsable numbers come back as an empty
 * optional, which StrToIntDef replaces with the caller's default.
 */
#include "linhagrafo/platform/strutils.h"

#include <limits>

namespace linhagrafo {

namespace {
char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Low(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Without the cast, bytes from 0x80 up would be negative where char is signed, and trimming would
// strip accented letters.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

std::string UpperCase(std::string_view S) {
    std::string r(S);
    for (auto& c : r) c = Up(c);
    return r;
}

std::string LowerCase(std::string_view S) {
    std::string r(S);
    for (auto& c : r) c = Low(c);
    return r;
}

bool SameText(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    if (A == B) return true;  // the common case (a name looked up as it was written), compared at once
    for (size_t i = 0; i < A.size(); ++i)
        if (Up(A[i]) != Up(B[i])) return false;
    return true;
}

// TrimLeft's temporary lives until the full expression ends, so the view TrimRight reads stays
// valid.
std::string Trim(std::string_view S) { return TrimRight(TrimLeft(S)); }

std::string TrimLeft(std::string_view S) {
    size_t i = 0;
    while (i < S.size() && IsBlank(S[i])) ++i;
    return std::string(S.substr(i));
}

std::string TrimRight(std::string_view S) {
    size_t n = S.size();
    while (n > 0 && IsBlank(S[n - 1])) --n;
    return std::string(S.substr(0, n));
}

// Skips leading spaces only; a trailing space fails. The sign comes before the prefix: "-$10"
// gives -16.
std::optional<int32_t> TryStrToInt(std::string_view S) {
    size_t i = 0;
    while (i < S.size() && S[i] == ' ') ++i;
    bool neg = false;
    if (i < S.size() && (S[i] == '-' || S[i] == '+')) {
        neg = S[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < S.size() && S[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Rejects empty text, a lone sign and a bare "$" or "0x".
    if (i >= S.size()) return std::nullopt;
    uint64_t v = 0;
    for (; i < S.size(); ++i) {
        const char c = S[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Checked after each digit, so v stays within 32 bits and the next multiplication cannot
        // overflow, however long the text.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal texts name the 32 bits directly ($FFFFFFFF is -1).
        int32_t r = static_cast<int32_t>(static_cast<uint32_t>(v));
        // Negated as unsigned, where wrapping is defined: "-$80000000" stays -2147483648.
        return neg ? static_cast<int32_t>(0u - static_cast<uint32_t>(r)) : r;
    }
    if (neg) {
        // The negative side reaches one further, so "-2147483648" is accepted.
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(v));
    }
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(v);
}

int32_t StrToIntDef(std::string_view S, int32_t Default) { return TryStrToInt(S).value_or(Default); }

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

}  // namespace linhagrafo
