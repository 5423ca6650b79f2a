/*
 * Turns date and time text into day counts, trying the ISO forms first and then the order and
 * separators of the format settings. The small readers share one cursor, Pos, which each moves
 * past what it accepted, so they must run in text order. A reader that fails may leave Pos
 * advanced, and its caller gives up rather than retrying. The public functions write Value only on
 * success.
 */
#include <cctype>
#include <vector>

#include "dataset_p.h"
#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

namespace {

// Reads Count digits at Pos (Count 0: one or more).
bool Digits(const std::string& S, size_t& Pos, int& Out, size_t Count) {
    const size_t start = Pos;
    int v = 0;
    while (Pos < S.size() && std::isdigit(static_cast<unsigned char>(S[Pos])) && (Count == 0 || Pos - start < Count)) {
        v = v * 10 + (S[Pos] - '0');
        // v is at most 100000 before each multiplication, so v * 10 + 9 stays well inside an int.
        if (v > 100000) return false;
        ++Pos;
    }
    if (Pos == start || (Count != 0 && Pos - start != Count)) return false;
    Out = v;
    return true;
}

// The hour may have one or more digits, minutes and seconds exactly two; seconds and their
// fraction are optional.
bool ReadTime(const std::string& S, size_t& Pos, char Sep, TDateTime& Value) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (!Digits(S, Pos, h, 0) || Pos >= S.size() || S[Pos] != Sep) return false;
    ++Pos;
    if (!Digits(S, Pos, m, 2)) return false;
    if (Pos < S.size() && S[Pos] == Sep) {
        ++Pos;
        if (!Digits(S, Pos, s, 2)) return false;
        if (Pos < S.size() && (S[Pos] == '.' || S[Pos] == ',')) {
            ++Pos;
            const size_t start = Pos;
            int frac = 0;
            if (!Digits(S, Pos, frac, 0)) return false;
            // Only the milliseconds count; finer digits are dropped.
            const std::string digits = (S.substr(start, Pos - start) + "000").substr(0, 3);
            // Padding before the cut keeps the place value: ".5" becomes "500", ".05" becomes
            // "050", 50 ms.
            ms = std::stoi(digits);
        }
    }
    return TryEncodeTime(h, m, s, ms, Value);
}

bool ReadOptionalTime(const std::string& S, size_t& Pos, char Sep, TDateTime& Date) {
    if (Pos == S.size()) return true;
    if (S[Pos] != ' ' && S[Pos] != 'T') return false;
    ++Pos;
    TDateTime t = 0;
    if (!ReadTime(S, Pos, Sep, t) || Pos != S.size()) return false;
    // Before day 0 the time still counts forward from midnight but is stored as a larger
    // magnitude: day -1 at 06:00 is -1.25, not -0.75.
    Date = Date < 0 ? Date - t : Date + t;
    return true;
}

}  // namespace

bool TryIsoToDateTime(const std::string& Text, TDateTime& Value) {
    // The forms of ParseIsoDateTime and ParseIsoTime, the one reader of outside dates; the
    // spaces a CHAR column pads its text with are not part of it.
    const size_t first = Text.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    const std::string_view s = std::string_view(Text).substr(first, Text.find_last_not_of(' ') - first + 1);
    // The length test keeps s[4] in range; "12:30:45.123" is long enough but has '3' there, so it
    // is read as a time.
    auto v = s.size() >= 10 && s[4] == '-' ? ParseIsoDateTime(s, true) : ParseIsoTime(s, true);
    if (!v) return false;
    Value = *v;
    return true;
}

bool TryTextToDateTime(const std::string& Text, TDateTime& Value, const TFormatSettings& Settings) {
    if (TryIsoToDateTime(Text, Value)) return true;
    const std::string s = Trim(Text);
    // Order of day, month and year as the short date format lists them.
    std::vector<char> order;
    // Repeated letters collapse, so "dd/mm/yyyy" gives d, m, y.
    for (char c : LowerCase(Settings.ShortDateFormat))
        if ((c == 'd' || c == 'm' || c == 'y') && (order.empty() || order.back() != c)) order.push_back(c);
    if (order.size() != 3) order = {'d', 'm', 'y'};
    size_t pos = 0;
    int part[3] = {0, 0, 0};
    size_t yearDigits = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= s.size() || s[pos] != Settings.DateSeparator) return false;
            ++pos;
        }
        const size_t start = pos;
        if (!Digits(s, pos, part[i], 0)) return false;
        if (order[static_cast<size_t>(i)] == 'y') yearDigits = pos - start;
    }
    int d = 0, m = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
        if (order[static_cast<size_t>(i)] == 'd') d = part[i];
        else if (order[static_cast<size_t>(i)] == 'm') m = part[i];
        else y = part[i];
    }
    // The digits typed decide, not the value: "49" is 2049, "50" is 1950, "0049" stays 49.
    if (yearDigits <= 2) y += y < 50 ? 2000 : 1900;
    TDateTime date = 0;
    if (!TryEncodeDate(y, m, d, date) || !ReadOptionalTime(s, pos, Settings.TimeSeparator, date)) return false;
    Value = date;
    return true;
}

}  // namespace linhagrafo
