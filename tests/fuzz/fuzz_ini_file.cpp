// INI files (model settings, dictionaries) come from users: any bytes read without a fault, and a
// value written into the file leaves every value read before as it was.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/ini_file.h"
#include "linhagrafo/platform/strutils.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

namespace {
// One key as first read, kept so the same lookup can be repeated after the write.
struct TEntry {
    std::string Section, Key, Value;
};

std::vector<TEntry> Entries(const TIniFile& Ini) {
    std::vector<TEntry> r;
    TStringList sections;
    Ini.ReadSections(sections);
    for (const auto& s : sections.Lines()) {
        TStringList keys;
        Ini.ReadSection(s, keys);
        // The "\x01" default stands for a key that gives no value; the later comparison passes the
        // same default, so such a key compares equal both times.
        for (const auto& k : keys.Lines()) r.push_back({s, k, Ini.ReadString(s, k, "\x01")});
        TStringList values;
        Ini.ReadSectionValues(s, values);
        // The result is dropped: the call only has to survive text that is no number. A section
        // without keys has no keys[0], so an empty key name is asked for instead.
        Ini.ReadInteger(s, keys.Empty() ? std::string() : keys[0], 0);
    }
    return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string path = WriteScratch("fuzz.ini", AsText(Data, Size));
    TIniFile ini(path);
    const std::vector<TEntry> before = Entries(ini);
    for (const auto& e : before) LG_FUZZ_CHECK(ini.ValueExists(e.Section, e.Key), "a listed key exists");
    try {
        ini.WriteString("Fuzz Added", "Key", "Value");
    } catch (const EConvertError&) {
        return 0;
    }
    TIniFile again(path);
    LG_FUZZ_CHECK(again.ReadString("Fuzz Added", "Key", "") == "Value", "a written value reads back");
    // Every other value stays; the one written (which the input may hold already, in any letter
    // case, as INI names are) is the new one.
    for (const auto& e : before) {
        if (SameText(e.Section, "Fuzz Added") && SameText(e.Key, "Key")) continue;
        LG_FUZZ_CHECK(again.ReadString(e.Section, e.Key, "\x01") == e.Value,
                      "writing one value changed [" + e.Section + "] " + e.Key);
    }
    return 0;
}
