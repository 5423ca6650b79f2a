#pragma once
// Conversions between the engine's 8-bit Windows-1252 texts and the UTF-8 (and UTF-16LE) texts
// of the world around it. Every Windows-1252 byte has a UTF-8 form: the five bytes Windows leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same number, as Windows
// itself converts them, so Cp1252 -> UTF-8 -> Cp1252 gives back every byte.
#include "linhagrafo/config.h"
#include <cstddef>
#include <string>
#include <string_view>

namespace linhagrafo {

// Windows-1252 bytes as UTF-8. Never fails.
LINHAGRAFO_EXPORT std::string Cp1252ToUtf8(std::string_view S);

// UTF-8 as Windows-1252 bytes. Raises EConvertError naming the character (U+XXXX) and its byte
// offset (from 0) when a character has no Windows-1252 form, or the bad byte and its offset when
// the UTF-8 is malformed (truncated, overlong, surrogate, beyond U+10FFFF).
LINHAGRAFO_EXPORT std::string Utf8ToCp1252(std::string_view S);

// How a UTF-8 text converts to Windows-1252, for callers that report a fault in their own terms (a
// file's line and column) instead of a byte offset.
struct LINHAGRAFO_EXPORT TCp1252Conversion {
    std::string Text;         // the Windows-1252 bytes; up to the fault when there is one
    bool Ok = true;
    size_t FaultOffset = 0;   // byte offset (from 0) of the first character that did not convert
    char32_t FaultChar = 0;   // that character; meaningless when Malformed
    bool Malformed = false;   // the fault is malformed UTF-8, not a character without a 1252 form
};
LINHAGRAFO_EXPORT TCp1252Conversion TryUtf8ToCp1252(std::string_view S);

// Whether S is well-formed UTF-8 throughout (plain ASCII is).
LINHAGRAFO_EXPORT bool IsValidUtf8(std::string_view S);

// UTF-8 as Windows-1252 bytes, replacing each character without a Windows-1252 form, and each
// malformed sequence, by Replacement. When Replaced is given it receives how many replacements
// were made, so that a caller can tell the user that text was altered.
LINHAGRAFO_EXPORT std::string Utf8ToCp1252Lossy(std::string_view S, char Replacement = '?', size_t* Replaced = nullptr);
// The same, appended to Out (which keeps what it held), so a caller that reuses one string per
// value converts without making one.
LINHAGRAFO_EXPORT void AppendUtf8ToCp1252Lossy(std::string& Out, std::string_view S, char Replacement = '?', size_t* Replaced = nullptr);
// The same for text that must be well-formed (read from a file said to be UTF-8): false at the
// first malformed sequence, Out then holding the text before it; a character without a
// Windows-1252 form still becomes Replacement. One pass where checking and then converting take two.
LINHAGRAFO_EXPORT bool AppendWellFormedUtf8ToCp1252(std::string& Out, std::string_view S, char Replacement = '?');

// The Windows-1252 byte of a Unicode code point, or -1 when it has none.
LINHAGRAFO_EXPORT int UnicodeToCp1252(char32_t C);
// The Unicode code point of a Windows-1252 byte.
LINHAGRAFO_EXPORT char32_t Cp1252ToUnicode(unsigned char B);

// UTF-16 little-endian bytes (surrogate pairs joined) as UTF-8. A byte order mark is converted like
// any character (U+FEFF); callers that read files strip it. Raises EConvertError for an odd byte
// count or an unpaired surrogate, naming its byte offset.
LINHAGRAFO_EXPORT std::string Utf16LeToUtf8(std::string_view S);

// UTF-8 as UTF-16 little-endian bytes, without a byte order mark. Raises EConvertError for
// malformed UTF-8, as Utf8ToCp1252 does.
LINHAGRAFO_EXPORT std::string Utf8ToUtf16Le(std::string_view S);

}  // namespace linhagrafo
