#pragma once
// Helpers shared by the fuzz targets: a private scratch folder for the parsers that read files,
// and the split of one input into the several texts a parser takes together.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace linhagrafo::fuzz {

// A folder of this process alone (mode 0700; in /dev/shm where it can be made), removed at exit.
// Raises std::runtime_error when it cannot be made.
const std::string& ScratchFolder();

// Points the settings and the system folder at ScratchFolder(), so that what a fuzzed form or
// model makes (a settings file, a page file) stays there. (The working folder is left alone:
// libFuzzer reads and writes its corpus by relative names.)
void PrivateEnvironment();

// PrivateEnvironment() and RegisterClasses(), once per process: for targets that make components.
void ReadyForComponents(void (*RegisterClasses)());

// Writes Bytes to ScratchFolder()/Name, replacing it, and gives the full path.
std::string WriteScratch(const std::string& Name, std::string_view Bytes);

// The input as text.
inline std::string_view AsText(const uint8_t* Data, size_t Size) {
    return {reinterpret_cast<const char*>(Data), Size};
}

// The input cut at every line "----" (LF or CR LF after it) into at most MaxParts parts;
// parts beyond MaxParts stay in the last one. Seeds stay readable texts this way.
std::vector<std::string> SplitParts(std::string_view Input, size_t MaxParts);

// Stops the run (libFuzzer records the input) when a property that must hold does not.
[[noreturn]] void Broken(const std::string& What);
#define LG_FUZZ_CHECK(cond, what) \
    do {                          \
        if (!(cond)) ::linhagrafo::fuzz::Broken(what); \
    } while (0)

}  // namespace linhagrafo::fuzz
