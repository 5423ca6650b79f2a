#pragma once
// Small text helpers on 8-bit strings. Letter case rules are those of ASCII: engine texts are
// Windows-1252 bytes and the engine compares names, keys and markers in ASCII case only.
#include "linhagrafo/config.h"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace linhagrafo {

LINHAGRAFO_EXPORT std::string UpperCase(std::string_view S);
LINHAGRAFO_EXPORT std::string LowerCase(std::string_view S);
LINHAGRAFO_EXPORT bool SameText(std::string_view A, std::string_view B);
// Blanks and control characters (bytes up to 32) removed from both ends / the left / the right.
LINHAGRAFO_EXPORT std::string Trim(std::string_view S);
LINHAGRAFO_EXPORT std::string TrimLeft(std::string_view S);
LINHAGRAFO_EXPORT std::string TrimRight(std::string_view S);

// A whole text read as a 32-bit integer: optional blanks in front, an optional sign, decimal
// digits, or hexadecimal after "$" or "0x". Nothing else may follow.
LINHAGRAFO_EXPORT std::optional<int32_t> TryStrToInt(std::string_view S);
LINHAGRAFO_EXPORT int32_t StrToIntDef(std::string_view S, int32_t Default);
LINHAGRAFO_EXPORT std::string IntToStr(int64_t Value);

}  // namespace linhagrafo
