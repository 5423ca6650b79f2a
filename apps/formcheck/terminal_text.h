#pragma once
#include <string>
#include <string_view>

namespace linhagrafo::cli {

// A message for the person at the terminal, which is UTF-8: its valid UTF-8 kept, and every
// byte outside a valid sequence read as Windows-1252 (an engine message that quotes a printer
// name, a field value or a file's text carries the engine's bytes).
std::string TerminalText(std::string_view Message);

}  // namespace linhagrafo::cli
