#pragma once
#include "linhagrafo/config.h"
#include <string>

namespace linhagrafo {

// A string value of the user's settings; empty when the key, the value or the settings file is
// missing or unreadable (the caller then uses its default).
LINHAGRAFO_EXPORT std::string ReadPrinterSetting(const std::string& Key, const std::string& Name);

}  // namespace linhagrafo
