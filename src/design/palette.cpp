/*
 * Keeps one process-wide list of palette entries behind a mutex. Registration appends to it, and
 * the queries return copies, so callers can read their result while others register.
 */
#include "linhagrafo/design/palette.h"

#include <mutex>

#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

namespace {

std::mutex& PaletteMutex() {
    static std::mutex m;
    return m;
}

// The caller must hold PaletteMutex for as long as it uses the reference.
std::vector<TPaletteEntry>& Entries() {
    static std::vector<TPaletteEntry> e;
    return e;
}

}  // namespace

void RegisterComponents(const std::string& Page, const std::string& Unit,
                        const std::vector<std::string>& ClassNames) {
    std::lock_guard lock(PaletteMutex());
    auto& all = Entries();
    for (const auto& name : ClassNames) {
        bool present = false;
        // Unit is not compared: a class registered again on the same page keeps its first unit.
        for (const auto& e : all) present = present || (SameText(e.Page, Page) && SameText(e.ClassName, name));
        if (!present) all.push_back({Page, Unit, name});
    }
}

std::vector<TPaletteEntry> PaletteEntries() {
    std::lock_guard lock(PaletteMutex());
    return Entries();
}

std::vector<TPaletteEntry> PaletteEntries(const std::string& Page) {
    std::lock_guard lock(PaletteMutex());
    std::vector<TPaletteEntry> r;
    for (const auto& e : Entries())
        if (SameText(e.Page, Page)) r.push_back(e);
    return r;
}

void ClearPalette() {
    std::lock_guard lock(PaletteMutex());
    Entries().clear();
}

}  // namespace linhagrafo
