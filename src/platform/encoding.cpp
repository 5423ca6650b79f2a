/*
 * Converts text between UTF-8, Windows-1252 and little-endian UTF-16. DecodeUtf8 is the strict
 * decoder behind the UTF-8 readers, and kHigh serves both directions of Windows-1252. The strict
 * conversions throw or report the byte offset of the first fault, while the lossy ones put one
 * replacement character for each fault and go on.
 */
#include "linhagrafo/platform/encoding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"

namespace linhagrafo {

namespace {

// 0x80-0x9F as Windows maps them; the undefined five keep their own number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Digits is a minimum, not a limit: with 4, 0xE9 gives 00E9 and 0x1F600 gives 1F600.
std::string Hex(unsigned long V, int Digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*lX", Digits, V);
    return buf;
}

std::string CodePointName(char32_t C) { return "U+" + Hex(static_cast<unsigned long>(C), 4); }

// Writes one to four bytes by the size of C: U+00E9 gives C3 A9 and U+20AC gives E2 82 AC. C is
// not checked, so callers pass only real code points, no surrogates.
void AppendUtf8(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out.push_back(static_cast<char>(C));
    } else if (C < 0x800) {
        Out.push_back(static_cast<char>(0xC0 | (C >> 6)));
        Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    } else if (C < 0x10000) {
        Out.push_back(static_cast<char>(0xE0 | (C >> 12)));
        Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    } else {
        Out.push_back(static_cast<char>(0xF0 | (C >> 18)));
        Out.push_back(static_cast<char>(0x80 | ((C >> 12) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    }
}

// One step of strict UTF-8 decoding at S[I]. On success Length is the sequence length; on failure
// Length is the maximal ill-formed subpart (at least 1), so a lossy reader replaces one broken
// sequence by one character and resumes at the next possible start.
struct TDecoded {
    char32_t C;
    size_t Length;
    bool Ok;
};

TDecoded DecodeUtf8(std::string_view S, size_t I) {
    const auto b0 = static_cast<unsigned char>(S[I]);
    if (b0 < 0x80) return {b0, 1, true};
    size_t need;
    char32_t c;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 could only begin overlong forms, so they fall to the last branch with stray
    // continuation bytes and everything above F4.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
        return {0, 1, false};
    }
    for (size_t k = 1; k <= need; ++k) {
        if (I + k >= S.size()) return {0, k, false};
        const auto b = static_cast<unsigned char>(S[I + k]);
        // Only the second byte has the narrowed range; E2 82 followed by a letter fails at k = 2,
        // so the letter is read again as itself.
        const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return {0, k, false};
        c = (c << 6) | (b & 0x3F);
    }
    return {c, need + 1, true};
}

[[noreturn]] void ThrowMalformedUtf8(std::string_view S, size_t I) {
    throw EConvertError(TrFormat("Malformed UTF-8: byte 0x%1 at byte offset %2",
                                 {Hex(static_cast<unsigned char>(S[I]), 2), std::to_string(I)}));
}

}  // namespace

char32_t Cp1252ToUnicode(unsigned char B) { return (B >= 0x80 && B < 0xA0) ? char32_t(kHigh[B - 0x80]) : char32_t(B); }

// Returns -1 for a character without a byte. U+20AC is found at index 0 and gives 0x80, while
// U+0080 itself is not in the table and gives -1.
int UnicodeToCp1252(char32_t C) {
    if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return static_cast<int>(C);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == C) return 0x80 + i;
    return -1;
}

std::string Cp1252ToUtf8(std::string_view S) {
    std::string r;
    // Only a first guess: one byte can grow to three, and the string then grows by itself.
    r.reserve(S.size() + S.size() / 8);
    for (char ch : S) AppendUtf8(r, Cp1252ToUnicode(static_cast<unsigned char>(ch)));
    return r;
}

TCp1252Conversion TryUtf8ToCp1252(std::string_view S) {
    TCp1252Conversion r;
    r.Text.reserve(S.size());
    for (size_t i = 0; i < S.size();) {
        const TDecoded d = DecodeUtf8(S, i);
        const int b = d.Ok ? UnicodeToCp1252(d.C) : -1;
        if (b < 0) {
            // Stops at the first fault, with the text converted so far left in Text. FaultChar is
            // 0 when the bytes were malformed, since there is no character to name.
            r.Ok = false;
            r.FaultOffset = i;
            r.FaultChar = d.Ok ? d.C : 0;
            r.Malformed = !d.Ok;
            return r;
        }
        r.Text.push_back(static_cast<char>(b));
        i += d.Length;
    }
    return r;
}

bool IsValidUtf8(std::string_view S) {
    for (size_t i = 0; i < S.size();) {
        const TDecoded d = DecodeUtf8(S, i);
        if (!d.Ok) return false;
        i += d.Length;
    }
    return true;
}

std::string Utf8ToCp1252(std::string_view S) {
    TCp1252Conversion r = TryUtf8ToCp1252(S);
    // Asked first, because malformed input clears Ok as well and has its own message.
    if (r.Malformed) ThrowMalformedUtf8(S, r.FaultOffset);
    if (!r.Ok)
        throw EConvertError(TrFormat("Character %1 at byte offset %2 has no Windows-1252 form",
                                     {CodePointName(r.FaultChar), std::to_string(r.FaultOffset)}));
    // A member of a local is not moved on return by itself, so the move is spelled out.
    return std::move(r.Text);
}

std::string Utf8ToCp1252Lossy(std::string_view S, char Replacement, size_t* Replaced) {
    std::string r;
    AppendUtf8ToCp1252Lossy(r, S, Replacement, Replaced);
    return r;
}

namespace {

// The conversion of AppendUtf8ToCp1252Lossy; false at a malformed sequence (not converted further)
// when Strict.
template <bool Strict>
bool AppendAsCp1252(std::string& Out, std::string_view S, char Replacement, size_t* Replaced) {
    // Database text is mostly ASCII, which is the same in both: runs of it are found eight bytes
    // at a time and copied whole, and only the other characters are decoded.
    const size_t start = Out.size();
    // Sized once for the worst case and cut to the true length at each exit. S must not view Out
    // itself, since the resize may move its storage.
    Out.resize(start + S.size());  // never longer than the UTF-8
    char* out = Out.data() + start;
    const char* p = S.data();
    const size_t n = S.size();
    size_t count = 0;
    for (size_t i = 0; i < n;) {
        // Copied as they are found, eight bytes at a time, then byte by byte (no call per run:
        // the runs of database text are short).
        while (i + 8 <= n) {
            // memcpy reads the eight bytes at any alignment. The mask tests the top bit of each
            // byte, so the byte order of the machine does not matter.
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ull) break;
            std::memcpy(out, &w, 8);
            out += 8;
            i += 8;
        }
        while (i < n && static_cast<unsigned char>(p[i]) < 0x80) *out++ = p[i++];
        if (i == n) break;
        const auto b0 = static_cast<unsigned char>(p[i]);
        // C3 A9 becomes 0xC0 | 0x29 = 0xE9. A C3 without a continuation byte goes on to
        // DecodeUtf8, which reports it.
        if (b0 == 0xC3 && i + 1 < n && (static_cast<unsigned char>(p[i + 1]) & 0xC0) == 0x80) {
            // U+00C0 to U+00FF, the accented letters: the same number in Windows-1252.
            *out++ = static_cast<char>(0xC0 | (static_cast<unsigned char>(p[i + 1]) & 0x3F));
            i += 2;
            continue;
        }
        const TDecoded d = DecodeUtf8(S, i);
        if (Strict && !d.Ok) {
            // What stood in Out before and what was converted up to the fault both stay.
            Out.resize(static_cast<size_t>(out - Out.data()));
            return false;
        }
        const int b = d.Ok ? UnicodeToCp1252(d.C) : -1;
        if (b < 0) {
            *out++ = Replacement;
            ++count;
        } else {
            *out++ = static_cast<char>(b);
        }
        i += d.Length;
    }
    Out.resize(static_cast<size_t>(out - Out.data()));
    if (Replaced) *Replaced = count;
    return true;
}

}  // namespace

void AppendUtf8ToCp1252Lossy(std::string& Out, std::string_view S, char Replacement, size_t* Replaced) {
    AppendAsCp1252<false>(Out, S, Replacement, Replaced);
}

// False means malformed input only; a well-formed character with no Windows-1252 form is replaced
// and the result is still true.
bool AppendWellFormedUtf8ToCp1252(std::string& Out, std::string_view S, char Replacement) {
    return AppendAsCp1252<true>(Out, S, Replacement, nullptr);
}

std::string Utf16LeToUtf8(std::string_view S) {
    if (S.size() % 2 != 0)
        throw EConvertError(TrFormat("UTF-16 text has an odd number of bytes (%1)", {std::to_string(S.size())}));
    // The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the other
    // half of the unit.
    auto unit = [&](size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(S[i]) | (static_cast<unsigned char>(S[i + 1]) << 8));
    };
    std::string r;
    r.reserve(S.size() / 2);
    for (size_t i = 0; i < S.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // With no whole unit left v is 0, which fails the range test below like any other
            // missing low half.
            const char16_t v = i + 3 < S.size() ? unit(i + 2) : 0;
            if (v < 0xDC00 || v > 0xDFFF)
                throw EConvertError(
                    TrFormat("Unpaired UTF-16 surrogate %1 at byte offset %2", {CodePointName(u), std::to_string(i)}));
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(r, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(v) - 0xDC00));
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            throw EConvertError(
                TrFormat("Unpaired UTF-16 surrogate %1 at byte offset %2", {CodePointName(u), std::to_string(i)}));
        } else {
            AppendUtf8(r, u);
        }
    }
    return r;
}

std::string Utf8ToUtf16Le(std::string_view S) {
    std::string r;
    // Enough for any input: one to three UTF-8 bytes become two bytes, and four become four.
    r.reserve(S.size() * 2);
    auto put = [&](char32_t u) {
        r.push_back(static_cast<char>(u & 0xFF));
        r.push_back(static_cast<char>((u >> 8) & 0xFF));
    };
    for (size_t i = 0; i < S.size();) {
        const TDecoded d = DecodeUtf8(S, i);
        if (!d.Ok) ThrowMalformedUtf8(S, i);
        if (d.C >= 0x10000) {
            // U+1F600 leaves 0xF600, whose top bits 0x3D give D83D and low ten bits 0x200 give
            // DE00.
            put(0xD800 + ((d.C - 0x10000) >> 10));
            put(0xDC00 + ((d.C - 0x10000) & 0x3FF));
        } else {
            put(d.C);
        }
        i += d.Length;
    }
    return r;
}

}  // namespace linhagrafo
