#pragma once
// Helpers of the settings store shared with its tests.
#include "linhagrafo/config.h"
#include <cstdint>
#include <optional>
#include <string>

namespace linhagrafo {

// Text conversions at the edge of the store: Unicode .reg exports hold UTF-16LE, the store holds
// Windows-1252. Each returns nothing and sets Error when the input cannot be converted exactly.
LINHAGRAFO_EXPORT std::optional<std::string> RegUtf16LeToUtf8(const std::string& Bytes, std::string& Error);
LINHAGRAFO_EXPORT std::optional<std::string> RegUtf8To1252(const std::string& Text, std::string& Error);

}  // namespace linhagrafo
