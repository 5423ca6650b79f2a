#pragma once
// The move that reorders bands in a report and lines in a band.
#include <algorithm>
#include <utility>
#include <vector>

namespace linhagrafo {

// Moves Item from position From to position To by exchanging neighbours. A From that does not
// hold Item is replaced by Item's index; To is clamped to the list. Returns false (and changes
// nothing) when From equals To or Item is not in the list; the caller then renumbers nothing.
template <class T>
bool MoveInList(std::vector<T*>& List, T* Item, int From, int To) {
    if (From == To) return false;
    const int count = static_cast<int>(List.size());
    if (From < 0 || From >= count || List[static_cast<size_t>(From)] != Item) {
        auto it = std::find(List.begin(), List.end(), Item);
        if (it == List.end()) return false;
        From = static_cast<int>(it - List.begin());
    }
    To = std::clamp(To, 0, count - 1);
    for (; From < To; ++From) std::swap(List[static_cast<size_t>(From)], List[static_cast<size_t>(From + 1)]);
    for (; From > To; --From) std::swap(List[static_cast<size_t>(From)], List[static_cast<size_t>(From - 1)]);
    return true;
}

}  // namespace linhagrafo
