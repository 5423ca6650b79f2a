#include "linhagrafo/platform/sysutils.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "sysutils_p.h"

namespace linhagrafo {

using namespace sysutils_internal;

namespace {

// ---- Calendar ---------------------------------------------------------------------------------

// Days of the proleptic Gregorian calendar counted from 1 March of year 0, so that leap days fall
// at the end of each counted year.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& Year, int& Month, int& Day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    Year = static_cast<int>(era * 400 + yoe + (Month <= 2));
}

const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// A date-time as whole days and milliseconds of the day, rounded to the millisecond. The day
// truncates toward zero, so negative date-times keep their time counted forward from midnight.
struct TStamp {
    int64_t Day;
    int64_t MSec;
};

// Date-times from 1 January 0001 to 31 December 9999; anything else (NaN included) is no date.
// Day -693593 is 1 January 0001, and its hours count away from zero: the whole day lies above
// kMinDateTime - 1.
constexpr double kMinDateTime = -693593.0;
constexpr double kMaxDateTime = 2958466.0;

[[noreturn]] [[gnu::noinline, gnu::cold]] void NoDateTime(TDateTime D) {
    throw EConvertError(TrFormat("Invalid date-time value %1", {std::to_string(D)}));
}

TStamp ToStamp(TDateTime D) {
    if (!(D > kMinDateTime - 1 && D < kMaxDateTime)) NoDateTime(D);
    // Rounded half away from zero, as llround rounds, without the call: in this range the product
    // is below 2^49, so its whole part and its fraction are both exact.
    const double x = D * static_cast<double>(kMSecsPerDay);
    auto ms = static_cast<int64_t>(x);
    const double fraction = x - static_cast<double>(ms);
    if (fraction >= 0.5) ++ms;
    else if (fraction <= -0.5) --ms;
    return {ms / kMSecsPerDay, (ms < 0 ? -ms : ms) % kMSecsPerDay};
}

// ---- Date-time pictures -----------------------------------------------------------------------

struct TParts {
    int Year, Month, Day, Hour, Min, Sec, MSec, DayOfWeek;
};

bool StartsWithNoCase(std::string_view S, size_t I, std::string_view Prefix) {
    if (S.size() - I < Prefix.size()) return false;
    for (size_t k = 0; k < Prefix.size(); ++k)
        if (Up(S[I + k]) != Prefix[k]) return false;
    return true;
}

// Whether an am/pm specifier follows the hour at I, before the next hour or any other 'a'.
bool TwelveHourClockAfter(std::string_view F, size_t I) {
    char quote = 0;
    for (; I < F.size(); ++I) {
        const char c = F[I];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == 'a' || c == 'A') {
            return StartsWithNoCase(F, I, "AM/PM") || StartsWithNoCase(F, I, "A/P") || StartsWithNoCase(F, I, "AMPM");
        } else if (c == 'h' || c == 'H') {
            return false;
        }
    }
    return false;
}

// A picture read once into the steps that write it, so that the same picture over many values
// (a date cell on every record) is not read again for each. Settings texts a picture names (the
// separators, the short date inside "ddddd", the am/pm texts) are taken in while reading, so
// steps belong to the settings they were read with.
struct TDateStep {
    enum TKind : uint8_t { Text, Number, Name, AmPm, SkipAtMidnight };
    enum TPart : uint8_t { Year2, Year, Month, Day, Hour, Hour12, Min, Sec, MSec };
    enum TNames : uint8_t { ShortMonth, LongMonth, ShortDay, LongDay };
    TKind Kind = Text;
    uint8_t Which = 0;   // the TPart of a Number, the TNames of a Name
    uint8_t Digits = 0;  // Number: at least this many, zero-padded
    uint32_t Skip = 0;   // SkipAtMidnight: the steps after it left out when the time is 0:00:00
    std::string Str;     // Text: the text; AmPm: the text before noon
    std::string Alt;     // AmPm: the text from noon on
};

class TDateStepWriter {
public:
    explicit TDateStepWriter(std::vector<TDateStep>& Steps) : FSteps(Steps) { FSteps.clear(); }

    void Text(std::string_view T) {
        // Texts next to each other are one step, but never across the end of a group that may be
        // left out.
        if (!FSteps.empty() && FSteps.size() > FFloor && FSteps.back().Kind == TDateStep::Text)
            FSteps.back().Str.append(T);
        else
            Add(TDateStep::Text).Str.assign(T);
    }
    void Text(char C) { Text(std::string_view(&C, 1)); }
    void Number(TDateStep::TPart Part, int Digits) {
        TDateStep& st = Add(TDateStep::Number);
        st.Which = Part;
        st.Digits = static_cast<uint8_t>(Digits);
    }
    void Name(TDateStep::TNames Names) { Add(TDateStep::Name).Which = Names; }
    void AmPm(std::string_view Am, std::string_view Pm) {
        TDateStep& st = Add(TDateStep::AmPm);
        st.Str.assign(Am);
        st.Alt.assign(Pm);
    }
    // Steps written between these two are left out at midnight.
    size_t BeginUnlessMidnight() {
        Add(TDateStep::SkipAtMidnight);
        return FSteps.size() - 1;
    }
    void EndUnlessMidnight(size_t At) {
        FSteps[At].Skip = static_cast<uint32_t>(FSteps.size() - At - 1);
        FFloor = FSteps.size();
    }

private:
    TDateStep& Add(TDateStep::TKind Kind) {
        FSteps.emplace_back();
        FSteps.back().Kind = Kind;
        return FSteps.back();
    }
    std::vector<TDateStep>& FSteps;
    size_t FFloor = 0;  // texts are not joined onto steps before this index
};

void ReadDatePicture(TDateStepWriter& Out, std::string_view F, const TFormatSettings& S, int Depth) {
    // Settings formats may name each other ("c" inside a short date); two levels are enough for
    // any sensible format and stop a loop.
    if (Depth > 2) return;
    char last = 0;
    size_t i = 0;
    while (i < F.size()) {
        const char starter = F[i];
        char token = Up(starter);
        if (IsAsciiLetter(starter)) {
            if (token == 'M' && last == 'H') token = 'N';
            last = token;
        }
        size_t count = 1;
        auto takeCount = [&] {
            while (i + count < F.size() && F[i + count] == starter) ++count;
        };
        switch (token) {
            case 'Y':
                takeCount();
                if (count <= 2)
                    Out.Number(TDateStep::Year2, 2);
                else
                    Out.Number(TDateStep::Year, 4);
                break;
            case 'M':
                takeCount();
                if (count <= 2)
                    Out.Number(TDateStep::Month, static_cast<int>(count));
                else
                    Out.Name(count == 3 ? TDateStep::ShortMonth : TDateStep::LongMonth);
                break;
            case 'D':
                takeCount();
                if (count <= 2)
                    Out.Number(TDateStep::Day, static_cast<int>(count));
                else if (count == 3)
                    Out.Name(TDateStep::ShortDay);
                else if (count == 4)
                    Out.Name(TDateStep::LongDay);
                else
                    ReadDatePicture(Out, count == 5 ? S.ShortDateFormat : S.LongDateFormat, S, Depth + 1);
                break;
            case 'H':
                takeCount();
                Out.Number(TwelveHourClockAfter(F, i + count) ? TDateStep::Hour12 : TDateStep::Hour,
                           count >= 2 ? 2 : 1);
                break;
            case 'N':
                takeCount();
                Out.Number(TDateStep::Min, count >= 2 ? 2 : 1);
                break;
            case 'S':
                takeCount();
                Out.Number(TDateStep::Sec, count >= 2 ? 2 : 1);
                break;
            case 'Z':
                takeCount();
                Out.Number(TDateStep::MSec, count >= 3 ? 3 : 1);
                break;
            case 'T':
                takeCount();
                ReadDatePicture(Out, count == 1 ? S.ShortTimeFormat : S.LongTimeFormat, S, Depth + 1);
                break;
            case 'C': {
                takeCount();
                ReadDatePicture(Out, S.ShortDateFormat, S, Depth + 1);
                const size_t group = Out.BeginUnlessMidnight();
                Out.Text(' ');
                ReadDatePicture(Out, S.LongTimeFormat, S, Depth + 1);
                Out.EndUnlessMidnight(group);
                break;
            }
            case 'A':
                if (StartsWithNoCase(F, i, "AM/PM")) {
                    Out.AmPm(F.substr(i, 2), F.substr(i + 3, 2));
                    count = 5;
                } else if (StartsWithNoCase(F, i, "A/P")) {
                    Out.AmPm(F.substr(i, 1), F.substr(i + 2, 1));
                    count = 3;
                } else if (StartsWithNoCase(F, i, "AMPM")) {
                    Out.AmPm(S.TimeAMString, S.TimePMString);
                    count = 4;
                } else {
                    Out.Text(starter);
                }
                break;
            case '/': Out.Text(S.DateSeparator); break;
            case ':': Out.Text(S.TimeSeparator); break;
            case '\'':
            case '"': {
                const size_t end = F.find(starter, i + 1);
                const size_t stop = end == std::string_view::npos ? F.size() : end;
                Out.Text(F.substr(i + 1, stop - i - 1));
                count = stop + 1 - i;
                break;
            }
            default: Out.Text(starter); break;
        }
        i += count;
    }
}

int PartValue(const TParts& P, uint8_t Part) {
    switch (Part) {
        case TDateStep::Year2: return P.Year % 100;
        case TDateStep::Year: return P.Year;
        case TDateStep::Month: return P.Month;
        case TDateStep::Day: return P.Day;
        case TDateStep::Hour: return P.Hour;
        case TDateStep::Hour12: return P.Hour == 0 ? 12 : P.Hour > 12 ? P.Hour - 12 : P.Hour;
        case TDateStep::Min: return P.Min;
        case TDateStep::Sec: return P.Sec;
        default: return P.MSec;
    }
}

// A date's pieces gathered on the stack and added to the text once: a date cell has five pieces
// or more ("dd", "/", "mm", "/", "yyyy"), and each append of its own would check and grow Out.
class TDatePieces {
public:
    explicit TDatePieces(std::string& Out) : FOut(Out) {}
    void Add(std::string_view S) {
        if (S.size() > sizeof FBuf - FLen) {
            Flush();
            if (S.size() > sizeof FBuf) {
                FOut.append(S);
                return;
            }
        }
        std::memcpy(FBuf + FLen, S.data(), S.size());
        FLen += S.size();
    }
    void Char(char C) {
        if (FLen == sizeof FBuf) Flush();
        FBuf[FLen++] = C;
    }
    // As AppendNumber; one or two digits (days, months, hours...) without the loop.
    void Number(int Value, int Digits) {
        if (Value >= 0 && Value < 100 && Digits <= 2) {
            if (sizeof FBuf - FLen < 2) Flush();
            if (Value >= 10 || Digits == 2) FBuf[FLen++] = static_cast<char>('0' + Value / 10);
            FBuf[FLen++] = static_cast<char>('0' + Value % 10);
            return;
        }
        char buf[16];
        const char* p = WriteNumberBefore(buf + sizeof buf, Value, Digits);
        Add(std::string_view(p, static_cast<size_t>(buf + sizeof buf - p)));
    }
    void Flush() {
        FOut.append(FBuf, FLen);
        FLen = 0;
    }

private:
    std::string& FOut;
    char FBuf[64];
    size_t FLen = 0;
};

void WriteDateSteps(std::string& Out, const std::vector<TDateStep>& Steps, const TParts& P, const TFormatSettings& S) {
    TDatePieces out(Out);
    for (size_t k = 0; k < Steps.size(); ++k) {
        const TDateStep& st = Steps[k];
        switch (st.Kind) {
            case TDateStep::Text:
                if (st.Str.size() == 1)
                    out.Char(st.Str[0]);
                else
                    out.Add(st.Str);
                break;
            case TDateStep::Number: out.Number(PartValue(P, st.Which), st.Digits); break;
            case TDateStep::Name:
                switch (st.Which) {
                    case TDateStep::ShortMonth: out.Add(S.ShortMonthNames[static_cast<size_t>(P.Month - 1)]); break;
                    case TDateStep::LongMonth: out.Add(S.LongMonthNames[static_cast<size_t>(P.Month - 1)]); break;
                    case TDateStep::ShortDay: out.Add(S.ShortDayNames[static_cast<size_t>(P.DayOfWeek - 1)]); break;
                    default: out.Add(S.LongDayNames[static_cast<size_t>(P.DayOfWeek - 1)]); break;
                }
                break;
            case TDateStep::AmPm: out.Add(P.Hour >= 12 ? st.Alt : st.Str); break;
            case TDateStep::SkipAtMidnight:
                if (P.Hour == 0 && P.Min == 0 && P.Sec == 0) k += st.Skip;
                break;
        }
    }
    out.Flush();
}



// A picture whose every piece has a fixed width (texts, and numbers always written with the same
// count of digits: "dd/mm/yyyy", "hh:nn:ss", "c" with such short date and long time) is written
// as a copy of its whole text with each number put in its place. A picture with names, am/pm,
// numbers of one or two digits or a left-out group anywhere but at its end is written step by step.
struct TDateLayout {
    struct TSlot {
        uint8_t Offset, Part, Width;
    };
    static constexpr size_t kMaxText = 64, kMaxSlots = 16;
    bool Usable = false;
    bool NeedsTime = false;      // a time part is written, or the time is looked at for midnight
    bool CutAtMidnight = false;  // the picture ends with a group left out at midnight
    uint8_t Length = 0;          // of the whole text
    uint8_t MidnightLength = 0;  // of the text before that group
    uint8_t Slots = 0, MidnightSlots = 0;
    char Text[kMaxText] = {};  // the texts, '0' where the numbers go
    TSlot Slot[kMaxSlots] = {};
    // A picture with each part at most once (the short dates and long times of every locale, "c"
    // of them): where each part goes, by TDateStep::TPart, kNone for one it does not have.
    static constexpr uint8_t kNone = 0xFF;
    bool EachOnce = false;
    uint8_t At[TDateStep::MSec + 1] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
};

// The fixed width of a number step, or 0 when its width depends on the value. Years are 1 to 9999
// and the other parts within their two or three digits, so the zero padding makes the width.
int FixedWidthOf(const TDateStep& St) {
    switch (St.Which) {
        case TDateStep::Year: return St.Digits == 4 ? 4 : 0;
        case TDateStep::MSec: return St.Digits == 3 ? 3 : 0;
        default: return St.Digits == 2 ? 2 : 0;
    }
}

TDateLayout LayoutOf(const std::vector<TDateStep>& Steps) {
    TDateLayout l;
    size_t length = 0;
    auto room = [&](size_t N) { return length + N <= TDateLayout::kMaxText; };
    for (size_t k = 0; k < Steps.size(); ++k) {
        const TDateStep& st = Steps[k];
        switch (st.Kind) {
            case TDateStep::Text:
                if (!room(st.Str.size())) return {};
                std::memcpy(l.Text + length, st.Str.data(), st.Str.size());
                length += st.Str.size();
                break;
            case TDateStep::Number: {
                const int width = FixedWidthOf(st);
                if (width == 0 || !room(static_cast<size_t>(width)) || l.Slots == TDateLayout::kMaxSlots) return {};
                std::memset(l.Text + length, '0', static_cast<size_t>(width));
                l.Slot[l.Slots++] = {static_cast<uint8_t>(length), st.Which, static_cast<uint8_t>(width)};
                if (st.Which >= TDateStep::Hour) l.NeedsTime = true;
                length += static_cast<size_t>(width);
                break;
            }
            case TDateStep::SkipAtMidnight:
                // Only a group that ends the picture, the only one: the text at midnight is then the
                // text before it.
                if (l.CutAtMidnight || k + st.Skip + 1 != Steps.size()) return {};
                l.CutAtMidnight = l.NeedsTime = true;
                l.MidnightLength = static_cast<uint8_t>(length);
                l.MidnightSlots = l.Slots;
                break;
            default: return {};
        }
    }
    l.Length = static_cast<uint8_t>(length);
    if (!l.CutAtMidnight) {
        l.MidnightLength = l.Length;
        l.MidnightSlots = l.Slots;
    }
    l.Usable = true;
    l.EachOnce = true;
    for (size_t k = 0; k < l.Slots && l.EachOnce; ++k) {
        const TDateLayout::TSlot& sl = l.Slot[k];
        if (l.At[sl.Part] != TDateLayout::kNone) l.EachOnce = false;  // a part twice: the loop over the slots
        l.At[sl.Part] = sl.Offset;
    }
    return l;
}

// A picture as it is written: its steps, and their fixed layout when they have one.
struct TDatePlan {
    std::vector<TDateStep> Steps;
    TDateLayout Layout;
};

void ReadPlan(TDatePlan& Plan, std::string_view F, const TFormatSettings& S) {
    Plan.Layout = {};
    TDateStepWriter writer(Plan.Steps);
    ReadDatePicture(writer, F, S, 0);
    Plan.Layout = LayoutOf(Plan.Steps);
}

// What DecodeDate, DecodeTime and DayOfWeek give, from one rounding of the value.
TParts PartsOf(const TStamp& St) {
    TParts p{};
    CivilFromDays(St.Day + kEpoch, p.Year, p.Month, p.Day);
    int64_t ms = St.MSec;
    p.MSec = static_cast<int>(ms % 1000);
    ms /= 1000;
    p.Sec = static_cast<int>(ms % 60);
    ms /= 60;
    p.Min = static_cast<int>(ms % 60);
    p.Hour = static_cast<int>(ms / 60);
    // Day 0, 30 December 1899, was a Saturday.
    p.DayOfWeek = static_cast<int>(((St.Day + 6) % 7 + 7) % 7) + 1;
    return p;
}

// CivilFromDays for a day of years 1 to 9999, by multiplications and shifts instead of divisions
// (the "Euclidean affine" form of the calendar): every quantity is positive and fits 32 bits, the
// one product that does not is taken in 64.
void CivilFromDaysInRange(int64_t Z, unsigned& Year, unsigned& Month, unsigned& Day) {
    const auto n = static_cast<uint32_t>(Z + 719468);  // days since 1 March of year 0
    const uint32_t n1 = 4 * n + 3;
    const uint32_t century = n1 / 146097;
    const uint32_t nc = n1 % 146097 / 4;  // day of the century
    const uint32_t n2 = 4 * nc + 3;
    const uint64_t p2 = uint64_t{2939745} * n2;
    const auto yearOfCentury = static_cast<uint32_t>(p2 >> 32);
    const uint32_t ny = static_cast<uint32_t>(p2) / 2939745 / 4;  // day of the year, from 1 March
    const uint32_t n3 = 2141 * ny + 197913;
    const uint32_t month = n3 >> 16;  // 3 to 14
    const bool january = ny >= 306;   // January or February: the next year's
    Year = 100 * century + yearOfCentury + (january ? 1 : 0);
    Month = january ? month - 12 : month;
    Day = (n3 & 0xFFFF) / 2141 + 1;
}

// Writes L's text for St at Out, which has room for TDateLayout::kMaxText bytes; returns its length.
size_t WriteLayout(char* Out, const TDateLayout& L, const TStamp& St) {
    if (L.EachOnce) {
        // The common date or time cell: each part put in its place, no loop over the slots. A
        // part at or past the text's length (one it does not have, kNone, or one of the group
        // left out at midnight) is not written.
        unsigned year, month, day;
        CivilFromDaysInRange(St.Day + kEpoch, year, month, day);
        std::memcpy(Out, L.Text, TDateLayout::kMaxText);
        size_t length = L.Length;
        if (L.NeedsTime) {
            const auto seconds = static_cast<unsigned>(St.MSec / 1000);
            if (L.CutAtMidnight && seconds == 0) length = L.MidnightLength;
            const unsigned hour = seconds / 3600;
            if (L.At[TDateStep::Hour] < length) PutTwoDigits(Out + L.At[TDateStep::Hour], hour);
            if (L.At[TDateStep::Hour12] < length)
                PutTwoDigits(Out + L.At[TDateStep::Hour12], hour == 0 ? 12 : hour > 12 ? hour - 12 : hour);
            if (L.At[TDateStep::Min] < length) PutTwoDigits(Out + L.At[TDateStep::Min], seconds / 60 % 60);
            if (L.At[TDateStep::Sec] < length) PutTwoDigits(Out + L.At[TDateStep::Sec], seconds % 60);
            if (L.At[TDateStep::MSec] < length) {
                const auto ms = static_cast<unsigned>(St.MSec % 1000);
                Out[L.At[TDateStep::MSec]] = static_cast<char>('0' + ms / 100);
                PutTwoDigits(Out + L.At[TDateStep::MSec] + 1, ms % 100);
            }
        }
        if (L.At[TDateStep::Day] < length) PutTwoDigits(Out + L.At[TDateStep::Day], day);
        if (L.At[TDateStep::Month] < length) PutTwoDigits(Out + L.At[TDateStep::Month], month);
        if (L.At[TDateStep::Year] < length) {
            PutTwoDigits(Out + L.At[TDateStep::Year], year / 100);
            PutTwoDigits(Out + L.At[TDateStep::Year] + 2, year % 100);
        }
        if (L.At[TDateStep::Year2] < length) PutTwoDigits(Out + L.At[TDateStep::Year2], year % 100);
        return length;
    }
    unsigned v[TDateStep::MSec + 1] = {};  // by TDateStep::TPart
    CivilFromDaysInRange(St.Day + kEpoch, v[TDateStep::Year], v[TDateStep::Month], v[TDateStep::Day]);
    v[TDateStep::Year2] = v[TDateStep::Year] % 100;
    bool midnight = false;
    if (L.NeedsTime) {
        const auto seconds = static_cast<unsigned>(St.MSec / 1000);
        const unsigned hour = seconds / 3600;
        v[TDateStep::MSec] = static_cast<unsigned>(St.MSec % 1000);
        v[TDateStep::Sec] = seconds % 60;
        v[TDateStep::Min] = seconds / 60 % 60;
        v[TDateStep::Hour] = hour;
        v[TDateStep::Hour12] = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
        midnight = L.CutAtMidnight && seconds == 0;
    }
    // The whole text at once (a copy of known size), then the digits over its zeros.
    std::memcpy(Out, L.Text, TDateLayout::kMaxText);
    const size_t slots = midnight ? L.MidnightSlots : L.Slots;
    for (size_t k = 0; k < slots; ++k) {
        const TDateLayout::TSlot& sl = L.Slot[k];
        const unsigned n = v[sl.Part];
        char* d = Out + sl.Offset;
        if (sl.Width == 2) {
            PutTwoDigits(d, n);
        } else if (sl.Width == 4) {
            PutTwoDigits(d, n / 100);
            PutTwoDigits(d + 2, n % 100);
        } else {
            d[0] = static_cast<char>('0' + n / 100);
            PutTwoDigits(d + 1, n % 100);
        }
    }
    return midnight ? L.MidnightLength : L.Length;
}

// Whether St's year has the four digits of a fixed layout. The last values below kMaxDateTime
// round to the millisecond into 1 January 10000, a year of five digits, written step by step.
bool FitsLayout(const TStamp& St) { return St.Day < static_cast<int64_t>(kMaxDateTime); }

void WritePlan(std::string& Out, const TDatePlan& Plan, TDateTime D, const TFormatSettings& S) {
    const TStamp st = ToStamp(D);  // a value that is no date raises before anything is written
    if (Plan.Layout.Usable && FitsLayout(st)) {
        char text[TDateLayout::kMaxText];
        Out.append(text, WriteLayout(text, Plan.Layout, st));
    } else {
        WriteDateSteps(Out, Plan.Steps, PartsOf(st), S);
    }
}

// The plan of a picture with the process-wide settings, read again only when the picture is new
// or the settings were replaced. A few pictures are kept, since a report mixes a date, a time
// and a date-time cell on one line; each thread keeps its own, so that reports running on two
// threads never share the plan one of them is reading.
const TDatePlan& PlanWithGlobalSettings(std::string_view F) {
    struct TEntry {
        std::string Picture;
        uint64_t Generation = 0;
        TDatePlan Plan;
    };
    thread_local std::array<TEntry, 4> entries;
    thread_local size_t nextEntry = 0;
    const uint64_t generation = SettingsGeneration().load(std::memory_order_acquire);
    for (TEntry& e : entries)
        if (e.Generation == generation && e.Picture == F) return e.Plan;
    TEntry& e = entries[nextEntry];
    nextEntry = (nextEntry + 1) % entries.size();
    e.Generation = 0;  // not valid while it is being read, in case reading raises
    ReadPlan(e.Plan, F, GlobalSettings());
    e.Picture.assign(F);
    e.Generation = generation;
    return e.Plan;
}

}  // namespace

// ---- Date-times -------------------------------------------------------------------------------

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) {
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1) return false;
    if (Day > 28 && Day > DaysInMonth(Year, Month)) return false;  // every month has 28 days
    // DaysFromCivil for years 1 to 9999 (a store's date column is read through here for every
    // row), where every quantity counted from 1 March of year 0 is positive.
    const auto y = static_cast<unsigned>(Year - (Month <= 2 ? 1 : 0));
    const unsigned era = y / 400, yoe = y - era * 400;
    const auto doy = static_cast<unsigned>((153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    Result = static_cast<TDateTime>(static_cast<int64_t>(era) * 146097 + doe - 719468 - kEpoch);
    return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result) {
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999) return false;
    Result = static_cast<double>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / static_cast<double>(kMSecsPerDay);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    TDateTime r;
    if (!TryEncodeDate(Year, Month, Day, r))
        throw EConvertError(
            TrFormat("Invalid date %1-%2-%3", {std::to_string(Year), std::to_string(Month), std::to_string(Day)}));
    return r;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    TDateTime r;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, r))
        throw EConvertError(TrFormat("Invalid time %1:%2:%3.%4", {std::to_string(Hour), std::to_string(Min),
                                                                  std::to_string(Sec), std::to_string(MSec)}));
    return r;
}

void DecodeDate(TDateTime DateTime, int& Year, int& Month, int& Day) {
    CivilFromDays(ToStamp(DateTime).Day + kEpoch, Year, Month, Day);
}

void DecodeTime(TDateTime DateTime, int& Hour, int& Min, int& Sec, int& MSec) {
    int64_t ms = ToStamp(DateTime).MSec;
    MSec = static_cast<int>(ms % 1000);
    ms /= 1000;
    Sec = static_cast<int>(ms % 60);
    ms /= 60;
    Min = static_cast<int>(ms % 60);
    Hour = static_cast<int>(ms / 60);
}

int DayOfWeek(TDateTime DateTime) {
    // Day 0, 30 December 1899, was a Saturday.
    const int64_t d = ToStamp(DateTime).Day;
    return static_cast<int>(((d + 6) % 7 + 7) % 7) + 1;
}

namespace {
// The pinned moment, read by every Now(): a flag and a value, each atomic, set value first.
std::atomic<bool> FixedClockSet{false};
std::atomic<double> FixedClockMoment{0};
}  // namespace

void SetFixedClock(TDateTime Moment) {
    FixedClockMoment.store(Moment);
    FixedClockSet.store(true);
}

void ClearFixedClock() { FixedClockSet.store(false); }

namespace {

// Exactly Count decimal digits at Pos (no sign, no space), moved past.
bool ReadDigits(std::string_view S, size_t& Pos, size_t Count, int& Out) {
    if (Pos > S.size() || S.size() - Pos < Count) return false;
    int v = 0;
    for (size_t i = 0; i < Count; ++i) {
        const unsigned digit = static_cast<unsigned char>(S[Pos + i]) - unsigned{'0'};
        if (digit > 9) return false;
        v = v * 10 + static_cast<int>(digit);
    }
    Pos += Count;
    Out = v;
    return true;
}

// "HH:MM:SS" (Loose: "HH:MM[:SS[.f]]") from Pos to the end of S.
std::optional<TDateTime> ReadIsoTime(std::string_view S, size_t Pos, bool Loose) {
    int h = 0, mi = 0, s = 0, ms = 0;
    if (!ReadDigits(S, Pos, 2, h) || Pos >= S.size() || S[Pos++] != ':' || !ReadDigits(S, Pos, 2, mi)) return std::nullopt;
    if (!Loose && Pos == S.size()) return std::nullopt;
    if (Pos < S.size()) {
        if (S[Pos++] != ':' || !ReadDigits(S, Pos, 2, s)) return std::nullopt;
        if (Pos < S.size()) {
            if (!Loose || (S[Pos] != '.' && S[Pos] != ',')) return std::nullopt;
            ++Pos;
            if (Pos == S.size()) return std::nullopt;
            // Milliseconds count; finer digits are dropped, fewer are tenths or hundredths.
            size_t given = 0;
            for (; Pos < S.size(); ++Pos, ++given) {
                const unsigned digit = static_cast<unsigned char>(S[Pos]) - unsigned{'0'};
                if (digit > 9) return std::nullopt;
                if (given < 3) ms = ms * 10 + static_cast<int>(digit);
            }
            for (; given < 3; ++given) ms *= 10;
        }
    }
    TDateTime t = 0;
    if (!TryEncodeTime(h, mi, s, ms, t)) return std::nullopt;
    return t;
}

}  // namespace

std::optional<TDateTime> ParseIsoDateTime(std::string_view Text, bool DatabaseForms) {
    size_t pos = 0;
    int y = 0, mo = 0, d = 0;
    if (!ReadDigits(Text, pos, 4, y) || pos >= Text.size() || Text[pos++] != '-' || !ReadDigits(Text, pos, 2, mo) ||
        pos >= Text.size() || Text[pos++] != '-' || !ReadDigits(Text, pos, 2, d))
        return std::nullopt;
    TDateTime date = 0;
    if (y < 1 || !TryEncodeDate(y, mo, d, date)) return std::nullopt;
    if (pos == Text.size()) return date;
    if (Text[pos] != 'T' && !(DatabaseForms && Text[pos] == ' ')) return std::nullopt;
    const auto time = ReadIsoTime(Text, pos + 1, DatabaseForms);
    if (!time) return std::nullopt;
    // Before 30 December 1899 the day counts down and the time forward: -1.25 is 29 December
    // 1899 at 06:00, so the time moves the value away from zero.
    return date < 0 ? date - *time : date + *time;
}

std::optional<TDateTime> ParseIsoTime(std::string_view Text, bool DatabaseForms) { return ReadIsoTime(Text, 0, DatabaseForms); }

TDateTime Now() {
    if (FixedClockSet.load()) return FixedClockMoment.load();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    return EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) +
           EncodeTime(t.tm_hour, t.tm_min, std::min(t.tm_sec, 59), static_cast<int>(ts.tv_nsec / 1000000));
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
    const TDateTime n = Now();
    return n - std::trunc(n);
}

std::string FormatDateTime(std::string_view Format, TDateTime DateTime, const TFormatSettings& Settings) {
    std::string r;
    AppendFormatDateTime(r, Format, DateTime, Settings);
    return r;
}

void AppendFormatDateTime(std::string& Out, std::string_view Format, TDateTime DateTime,
                          const TFormatSettings& Settings) {
    const std::string_view picture = Format.empty() ? std::string_view("c") : Format;
    if (&Settings == &GlobalSettings()) {
        WritePlan(Out, PlanWithGlobalSettings(picture), DateTime, Settings);
        return;
    }
    ToStamp(DateTime);  // a value that is no date raises before the picture is read
    TDatePlan plan;
    ReadPlan(plan, picture, Settings);
    WritePlan(Out, plan, DateTime, Settings);
}


struct TDateTimePicture::TPlan {
    TDatePlan Plan;
};

TDateTimePicture::TDateTimePicture() = default;
TDateTimePicture::TDateTimePicture(std::string_view Format) : FFormat(Format) {}
TDateTimePicture::~TDateTimePicture() = default;

void TDateTimePicture::SetFormat(std::string_view Format) {
    if (Format == FFormat) return;
    FFormat.assign(Format);
    FGeneration = 0;
}

inline const TDateTimePicture::TPlan& TDateTimePicture::Plan() const {
    const uint64_t generation = SettingsGeneration().load(std::memory_order_acquire);
    if (FGeneration != generation || !FPlan) {
        if (!FPlan) FPlan = std::make_unique<TPlan>();
        FGeneration = 0;  // not valid while it is being read, in case reading raises
        ReadPlan(FPlan->Plan, FFormat.empty() ? std::string_view("c") : std::string_view(FFormat), GlobalSettings());
        FGeneration = generation;
    }
    return *FPlan;
}

void TDateTimePicture::Append(std::string& Out, TDateTime DateTime) const {
    WritePlan(Out, Plan().Plan, DateTime, GlobalSettings());
}

int TDateTimePicture::Write(char* Out, TDateTime DateTime) const {
    static_assert(kShortText >= TDateLayout::kMaxText);
    const TStamp st = ToStamp(DateTime);  // a value that is no date raises whatever the picture
    const TDatePlan& plan = Plan().Plan;
    if (!plan.Layout.Usable || !FitsLayout(st)) return -1;
    return static_cast<int>(WriteLayout(Out, plan.Layout, st));
}

std::string DateToStr(TDateTime DateTime, const TFormatSettings& Settings) {
    return FormatDateTime("ddddd", DateTime, Settings);
}

std::string TimeToStr(TDateTime DateTime, const TFormatSettings& Settings) {
    return FormatDateTime("tt", DateTime, Settings);
}

std::string DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings) {
    return FormatDateTime("c", DateTime, Settings);
}

}  // namespace linhagrafo
