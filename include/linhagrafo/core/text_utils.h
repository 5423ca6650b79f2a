#pragma once
// Text routines the cells, the report and the fiscal documents share. Every text is 8-bit
// Windows-1252 held as bytes; positions count from 1. They run once per printed cell, so none
// allocates more than its result.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "linhagrafo/platform/classes.h"

namespace linhagrafo {

// Ch repeated N times; empty for N <= 0.
LINHAGRAFO_EXPORT std::string RPChar(char Ch, int N);

// The greatest position p <= From (1-based) with S[p] == Ch, or 0 when there is none or From < 1;
// -1 when S is empty. A From beyond the length of S searches from the last character.
LINHAGRAFO_EXPORT int FindCharBackFrom(std::string_view S, int From, char Ch);

// Takes the first line of at most W characters off S and stores it in Line. A CR LF starting
// before position W ends the line there; otherwise the line ends at the last blank at or before
// position W (the blank is dropped). A word longer than W is not broken: everything from it to the
// end of S becomes the line. W <= 0 hands the whole of S over as the line.
LINHAGRAFO_EXPORT void CutLine(std::string& S, int W, std::string& Line);

// Clears List and fills it with the lines CutLine takes off S until nothing is left; an empty S
// gives one empty line.
LINHAGRAFO_EXPORT void StringToList(std::string_view S, int W, TStringList& List);

// StringToList for a memo cell, where no character may be lost: a line that CutLine leaves wider
// than W (a word longer than the cell, such as a URL) is broken at W, and the rest, less one blank
// that may follow the break, is cut on like any remainder. W <= 0 gives the whole of S as one line.
LINHAGRAFO_EXPORT void StringToMemoLines(std::string_view S, int W, TStringList& List);

// S with every accented letter (grave, acute, circumflex, tilde, diaeresis, cedilla) replaced by its
// base letter. Rings, ligatures, eth, thorn, sharp s and stroked letters are left as they are.
LINHAGRAFO_EXPORT std::string ConverToASCIIPage(std::string_view S);
// ConverToASCIIPage on Text from index From (0-based) on, in place (the length never changes).
LINHAGRAFO_EXPORT void ToASCIIPageInPlace(std::string& Text, size_t From);
// The same on the N bytes at P (inline below: it runs for every cell of a planned line).
inline void ToASCIIPageAt(char* P, size_t N);
// What the ASCII page prints for every byte: an accented letter's base letter, any other byte itself.
LINHAGRAFO_EXPORT extern const std::array<unsigned char, 256> ASCIIPageTable;

// S with every accented letter of ConverToASCIIPage replaced by three bytes: the base letter, a
// backspace (8) and the accent mark (` ' ^ ~ " ,), which a dot-matrix printer strikes over the
// letter. The text grows by two bytes per converted letter while keeping its printed width.
LINHAGRAFO_EXPORT std::string ConvertToASCIIOverWrite(std::string_view S);
// Appends ConvertToASCIIOverWrite(S) to Out.
LINHAGRAFO_EXPORT void AppendASCIIOverWrite(std::string& Out, std::string_view S);

// S fitted into exactly W characters (none for W <= 0): Kind 0 left, 1 centre, 2 right, cutting or
// padding with blanks. Any other Kind returns S unchanged whatever its length.
LINHAGRAFO_EXPORT std::string JustifyText(std::string_view S, int W, int Kind);
// Appends JustifyText(S, W, Kind) to Out, so that a line is built without a string per cell.
LINHAGRAFO_EXPORT void AppendJustified(std::string& Out, std::string_view S, int W, int Kind);
// Writes the bytes AppendJustified(S, W, Kind) would append at Out, which has room for
// max(W, 0) bytes, and returns how many they are (never more). Kind is 0, 1 or 2. Fresh: S was
// written just now a byte or two at a time (a number's digits), and is read a byte at a time.
inline size_t JustifyInto(char* Out, std::string_view S, int W, int Kind, bool Fresh = false);
// JustifyInto with the text converted to the ASCII page as it is copied (ToASCIIPageAt of the
// result), without reading back what was just written.
inline size_t JustifyIntoASCII(char* Out, std::string_view S, int W, int Kind, bool Fresh = false);

// The bytes a printer command text names: decimal numbers separated by ";" ("27;120;48"), each
// giving its low eight bits. Tokens that are not decimal numbers ("*", empty, blanks, letters,
// hexadecimal) add nothing; no error is raised, since "*" is how a page says "no command".
LINHAGRAFO_EXPORT std::string StrToPrnCommand(std::string_view S);

// ---- inline: what every cell of a planned line runs

namespace text_detail {
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The bytes at Off.. of D that came from a word of S with bytes above 127 (High: those bits of
// the word as loaded) to what the ASCII page prints for them, read from S: nothing is read back
// from what was just stored, and a byte converted twice (overlapping words) is converted once.
template <class TWord>
inline void ConvertHigh(char* D, const char* S, size_t Off, TWord High) {
    for (; High != 0; High &= High - 1) {
        const int bit = std::countr_zero(High) >> 3;
        const size_t k = Off + static_cast<size_t>(std::endian::native == std::endian::little ? bit
                                                                                          : static_cast<int>(sizeof(TWord)) - 1 - bit);
        D[k] = static_cast<char>(ASCIIPageTable[static_cast<unsigned char>(S[k])]);
    }
}

// N bytes from S to D, for the short runs of a line (cells, commands) without a call for the
// commonest sizes: overlapping loads and stores cover 16 to 32 bytes (four), 8 to 16 (two) and
// 4 to 7 (two of four bytes). ASCII: the bytes are converted to the ASCII page as they go.
template <bool ASCII>
inline void CopyShortAs(char* D, const char* S, size_t N) {
    if (N > 16 && N <= 32) {
        uint64_t a, b, c, d;
        std::memcpy(&a, S, 8);
        std::memcpy(&b, S + 8, 8);
        std::memcpy(&c, S + N - 16, 8);
        std::memcpy(&d, S + N - 8, 8);
        std::memcpy(D, &a, 8);
        std::memcpy(D + 8, &b, 8);
        std::memcpy(D + N - 16, &c, 8);
        std::memcpy(D + N - 8, &d, 8);
        if constexpr (ASCII) {
            if (((a | b | c | d) & kHighBits) != 0) {
                ConvertHigh(D, S, 0, a & kHighBits);
                ConvertHigh(D, S, 8, b & kHighBits);
                ConvertHigh(D, S, N - 16, c & kHighBits);
                ConvertHigh(D, S, N - 8, d & kHighBits);
            }
        }
    } else if (N >= 8 && N <= 16) {
        uint64_t a, b;
        std::memcpy(&a, S, 8);
        std::memcpy(&b, S + N - 8, 8);
        std::memcpy(D, &a, 8);
        std::memcpy(D + N - 8, &b, 8);
        if constexpr (ASCII) {
            if (((a | b) & kHighBits) != 0) {
                ConvertHigh(D, S, 0, a & kHighBits);
                ConvertHigh(D, S, N - 8, b & kHighBits);
            }
        }
    } else if (N >= 4 && N < 8) {
        uint32_t a, b;
        std::memcpy(&a, S, 4);
        std::memcpy(&b, S + N - 4, 4);
        std::memcpy(D, &a, 4);
        std::memcpy(D + N - 4, &b, 4);
        if constexpr (ASCII) {
            constexpr uint32_t kHigh32 = 0x80808080u;
            if (((a | b) & kHigh32) != 0) {
                ConvertHigh(D, S, 0, a & kHigh32);
                ConvertHigh(D, S, N - 4, b & kHigh32);
            }
        }
    } else if (N < 4) {
        for (size_t i = 0; i < N; ++i)
            D[i] = ASCII ? static_cast<char>(ASCIIPageTable[static_cast<unsigned char>(S[i])]) : S[i];
    } else {
        std::memcpy(D, S, N);
        if constexpr (ASCII) ToASCIIPageAt(D, N);
    }
}
inline void CopyShort(char* D, const char* S, size_t N) { CopyShortAs<false>(D, S, N); }
// The same one byte at a time, for a text written just now by stores of a byte or two (a number
// made digit by digit): a wider load of it would wait for those stores to drain.
template <bool ASCII>
inline void CopyBytesAs(char* D, const char* S, size_t N) {
    for (size_t i = 0; i < N; ++i) {
        const unsigned char c = static_cast<unsigned char>(S[i]);
        D[i] = static_cast<char>(ASCII && (c & 0x80u) ? ASCIIPageTable[c] : c);
    }
}
// N blanks at D, eight at a time for a cell's width.
inline void Blanks(char* D, size_t N) {
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    if (N >= 8 && N <= 32) {
        size_t i = 0;
        for (; i + 8 <= N; i += 8) std::memcpy(D + i, &kBlanks, 8);
        if (i < N) std::memcpy(D + N - 8, &kBlanks, 8);
    } else if (N < 8) {
        for (size_t i = 0; i < N; ++i) D[i] = ' ';
    } else {
        std::memset(D, ' ', N);
    }
}
}  // namespace text_detail

inline void ToASCIIPageAt(char* P, size_t N) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    // Every accented letter is above 0x7F, and most cells (numbers, dates, plain labels) have no
    // such byte: eight bytes at a time are passed over while none has its high bit set. The last
    // eight end at the end (they may overlap the eight before: converting twice is converting
    // once, since the table leaves the base letters as they are).
    if (N >= 8) {
        char* const last = P + N - 8;
        for (char* p = P;; p = p + 8 < last ? p + 8 : last) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            // Only the bytes above 127 are looked up, one per high bit (the word holds the bytes
            // in memory order from its low end on a little-endian machine, from its high end else).
            for (uint64_t high = word & kHigh; high != 0; high &= high - 1) {
                const int bit = std::countr_zero(high) >> 3;
                char& c = p[std::endian::native == std::endian::little ? bit : 7 - bit];
                c = static_cast<char>(ASCIIPageTable[static_cast<unsigned char>(c)]);
            }
            if (p == last) return;
        }
    }
    for (char* p = P; p != P + N; ++p)
        if (static_cast<unsigned char>(*p) & 0x80u) *p = static_cast<char>(ASCIIPageTable[static_cast<unsigned char>(*p)]);
}

namespace text_detail {
template <bool ASCII>
inline size_t JustifyIntoAs(char* Out, std::string_view S, int W, int Kind, bool Fresh) {
    const auto copy = [Fresh](char* D, const char* From, size_t N) {
        if (Fresh)
            CopyBytesAs<ASCII>(D, From, N);
        else
            CopyShortAs<ASCII>(D, From, N);
    };
    // Cut to the width: the left part, the middle (counted from the 1-based position len/2 - w/2,
    // at least 1) or the right part; shorter text goes over blanks on both sides.
    const size_t len = S.size();
    const size_t w = W > 0 ? static_cast<size_t>(W) : 0;
    if (len >= w) {
        size_t from = 0;
        if (Kind == 1 && len > w) {
            const int start = static_cast<int>(len / 2) - static_cast<int>(w / 2);
            from = static_cast<size_t>((start > 1 ? start : 1) - 1);
        }
        if (Kind == 2) from = len - w;
        const size_t n = w < len - from ? w : len - from;
        copy(Out, S.data() + from, n);
        return n;
    }
    size_t front = 0;
    if (Kind == 1) front = w / 2 - len / 2;
    if (Kind == 2) front = w - len;
    Blanks(Out, w);
    copy(Out + front, S.data(), len);
    return w;
}
}  // namespace text_detail

inline size_t JustifyInto(char* Out, std::string_view S, int W, int Kind, bool Fresh) {
    return text_detail::JustifyIntoAs<false>(Out, S, W, Kind, Fresh);
}

inline size_t JustifyIntoASCII(char* Out, std::string_view S, int W, int Kind, bool Fresh) {
    return text_detail::JustifyIntoAs<true>(Out, S, W, Kind, Fresh);
}

}  // namespace linhagrafo
