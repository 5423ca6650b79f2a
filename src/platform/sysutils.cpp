#include "linhagrafo/platform/sysutils.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"

namespace linhagrafo {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;

char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
constexpr double kMinDateTime = -693593.0;
constexpr double kMaxDateTime = 2958466.0;

[[noreturn]] [[gnu::noinline, gnu::cold]] void NoDateTime(TDateTime D) {
    throw EConvertError(TrFormat("Invalid date-time value %1", {std::to_string(D)}));
}

TStamp ToStamp(TDateTime D) {
    if (!(D >= kMinDateTime && D < kMaxDateTime)) NoDateTime(D);
    // Rounded half away from zero, as llround rounds, without the call: in this range the product
    // is below 2^49, so its whole part and its fraction are both exact.
    const double x = D * static_cast<double>(kMSecsPerDay);
    auto ms = static_cast<int64_t>(x);
    const double fraction = x - static_cast<double>(ms);
    if (fraction >= 0.5) ++ms;
    else if (fraction <= -0.5) --ms;
    return {ms / kMSecsPerDay, (ms < 0 ? -ms : ms) % kMSecsPerDay};
}

// ---- Settings ---------------------------------------------------------------------------------

TFormatSettings& GlobalSettings() {
    static TFormatSettings s = LocaleFormatSettings("");
    return s;
}

// A locale text in Windows-1252. glibc hands texts over in the locale's code set.
std::string LocaleText(const char* S, const char* Codeset) {
    if (!S) return {};
    if (std::strcmp(Codeset, "UTF-8") == 0) return Utf8ToCp1252Lossy(S);
    std::string r(S);
    if (std::strcmp(Codeset, "ISO-8859-1") != 0)
        for (char& c : r)
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return r;
}

// Turns a strftime format into a picture. The first punctuation between fields becomes the
// separator (written as Placeholder, '/' or ':'); other literal text is quoted so that it is copied.
struct TStrftimeConverter {
    TStrftimeConverter(locale_t L, const char* C, char P) : Loc(L), Codeset(C), Placeholder(P) {}
    locale_t Loc;
    const char* Codeset;
    char Placeholder;
    char Separator = 0;
    bool TwelveHours = false;
    std::string Out;
    std::string Literal;

    void Flush() {
        if (Literal.empty()) return;
        Out += '\'' + LocaleText(Literal.c_str(), Codeset) + '\'';
        Literal.clear();
    }
    void Field(const char* Picture) {
        Flush();
        Out += Picture;
    }
    void Run(std::string_view F, int Depth) {
        if (Depth > 3) return;
        for (size_t i = 0; i < F.size(); ++i) {
            const char c = F[i];
            if (c != '%') {
                const bool punct = static_cast<unsigned char>(c) < 0x80 && !IsAsciiLetter(c) && !IsDigit(c) &&
                                   c != ' ' && c != '\'' && c != '"';
                if (punct && (Separator == 0 || Separator == c)) {
                    Separator = c;
                    Flush();
                    Out += Placeholder;
                } else if (c == ' ') {
                    Flush();
                    Out += ' ';
                } else if (c != '\'' && c != '"') {
                    Literal += c;  // converted as a whole: it may be a multibyte character
                }
                continue;
            }
            if (++i >= F.size()) break;
            char k = F[i];
            while ((k == 'E' || k == 'O' || k == '-' || k == '_' || k == '0' || k == '^' || k == '#') && i + 1 < F.size())
                k = F[++i];
            switch (k) {
                case 'd': Field("dd"); break;
                case 'e': Field("d"); break;
                case 'm': Field("mm"); break;
                case 'y': Field("yy"); break;
                case 'Y': Field("yyyy"); break;
                case 'b':
                case 'h': Field("mmm"); break;
                case 'B': Field("mmmm"); break;
                case 'a': Field("ddd"); break;
                case 'A': Field("dddd"); break;
                case 'H': Field("hh"); break;
                case 'k': Field("h"); break;
                case 'I': TwelveHours = true; Field("hh"); break;
                case 'l': TwelveHours = true; Field("h"); break;
                case 'M': Field("nn"); break;
                case 'S': Field("ss"); break;
                case 'p':
                case 'P': Field("ampm"); break;
                case 'D': Run("%m/%d/%y", Depth + 1); break;
                case 'F': Run("%Y-%m-%d", Depth + 1); break;
                case 'T': Run("%H:%M:%S", Depth + 1); break;
                case 'R': Run("%H:%M", Depth + 1); break;
                case 'r': Run(nl_langinfo_l(T_FMT_AMPM, Loc), Depth + 1); break;
                case 'n':
                case 't': Flush(); Out += ' '; break;
                case '%': Literal += '%'; break;
                default: break;  // time zones, week numbers: not part of a picture
            }
        }
        Flush();
    }
};

// Drops the seconds (and the separator in front of them) from a long time picture.
std::string WithoutSeconds(std::string Picture) {
    size_t p = Picture.find(":ss");
    if (p != std::string::npos) return Picture.erase(p, 3);
    p = Picture.find("ss");
    if (p != std::string::npos) Picture.erase(p, 2);
    return Picture;
}

// Single-byte separator from a locale text, or Fallback. Thin and no-break spaces become 0xA0.
char SeparatorOf(const char* S, const char* Codeset, char Fallback) {
    if (!S || !*S) return Fallback;
    if (std::strcmp(S, "\u202F") == 0 || std::strcmp(S, "\u2009") == 0) return '\xA0';
    const std::string t = LocaleText(S, Codeset);
    return t.size() == 1 && t != "?" ? t[0] : Fallback;
}

// ---- Date-time pictures -----------------------------------------------------------------------

struct TParts {
    int Year, Month, Day, Hour, Min, Sec, MSec, DayOfWeek;
};

// Value in decimal, zero-padded to Digits ("%0*d") up to 14 places, written so that it ends at
// End (16 bytes before it are room for any int); returns where it starts. Dates print several of
// these per cell, so this stays clear of the printf machinery.
char* WriteNumberBefore(char* End, int Value, int Digits) {
    char* p = End;
    const bool negative = Value < 0;
    unsigned v = negative ? 0u - static_cast<unsigned>(Value) : static_cast<unsigned>(Value);
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    const int width = std::min(Digits, 14) - (negative ? 1 : 0);
    while (End - p < width) *--p = '0';
    if (negative) *--p = '-';
    return p;
}

void AppendNumber(std::string& Out, int Value, int Digits) {
    char buf[16];
    const char* p = WriteNumberBefore(buf + sizeof buf, Value, Digits);
    Out.append(p, static_cast<size_t>(buf + sizeof buf - p));
}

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
                    case TDateStep::ShortMonth: out.Add(S.ShortMonthNames[P.Month - 1]); break;
                    case TDateStep::LongMonth: out.Add(S.LongMonthNames[P.Month - 1]); break;
                    case TDateStep::ShortDay: out.Add(S.ShortDayNames[P.DayOfWeek - 1]); break;
                    default: out.Add(S.LongDayNames[P.DayOfWeek - 1]); break;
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

// The two digits of every number below 100, for writing numbers two digits at a time.
constexpr char kTwoDigits[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

inline void PutTwoDigits(char* Out, unsigned Value) { std::memcpy(Out, kTwoDigits + 2 * Value, 2); }

// Value's digits, two at a time, ending just before End; returns where they start.
char* DigitsBefore(char* End, int64_t Value) {
    char* p = End;
    uint64_t u = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    while (u >= 100) {
        const uint64_t q = u / 100;
        p -= 2;
        PutTwoDigits(p, static_cast<unsigned>(u - q * 100));
        u = q;
    }
    if (u >= 10) {
        p -= 2;
        PutTwoDigits(p, static_cast<unsigned>(u));
    } else {
        *--p = static_cast<char>('0' + u);
    }
    if (Value < 0) *--p = '-';
    return p;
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

// Bumped by SetFormatSettings: plans read with the process-wide settings are good while it stays.
std::atomic<uint64_t> GSettingsGeneration{1};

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
    const uint64_t generation = GSettingsGeneration.load(std::memory_order_acquire);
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

// ---- Numbers ----------------------------------------------------------------------------------

// A finite value as decimal digits: Value = 0.Digits x 10^Exponent, no leading or trailing zeros;
// no digits for zero.
struct TDecimal {
    std::string Digits;
    int Exponent = 0;
    bool Negative = false;
};

void StripTrailingZeros(TDecimal& d) {
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    if (d.Digits.empty()) d.Exponent = 0;
}

// The digits and exponent of std::to_chars's scientific text [Begin, End): "d.ddd...e+XX", or
// "de+XX" for one digit.
void ReadScientific(const char* Begin, const char* End, TDecimal& D) {
    const char* e = std::find(Begin, End, 'e');
    D.Digits.assign(1, Begin[0]);
    if (e - Begin > 2) D.Digits.append(Begin + 2, static_cast<size_t>(e - Begin - 2));
    int exponent = 0;
    const char* x = e + 1;
    if (x < End && *x == '+') ++x;
    std::from_chars(x, End, exponent);
    D.Exponent = exponent + 1;
}

// The digits of a positive normal double that is a decimal of six places or fewer and fifteen
// digits at most (money, quantities, what a person typed), found without converting it: such a
// decimal D is the value's fifteen digits when the double nearest to D is the value, since the
// value then lies within half a unit of its own last place of D, less than half a unit of D's
// fifteenth digit. Each scale is tried by dividing back, which the hardware rounds exactly; false
// when no scale gives the value back.
bool ShortDecimal(double V, TDecimal& D) {
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    for (int k = 0; k < 7; ++k) {
        const double scaled = V * kScale[k];
        if (!(scaled < 1e15)) return false;
        const auto m = static_cast<int64_t>(scaled + 0.5);
        if (m == 0 || static_cast<double>(m) / kScale[k] != V) continue;
        char digits[20];
        char* end = digits + sizeof digits;
        const char* first = DigitsBefore(end, m);
        while (end[-1] == '0') --end;  // m is not zero
        D.Digits.assign(first, static_cast<size_t>(end - first));
        D.Exponent = static_cast<int>(digits + sizeof digits - first) - k;
        return true;
    }
    return false;
}

TDecimal ToDecimal(long double V, int Precision, bool TryShortest = true) {
    TDecimal d;
    d.Negative = std::signbit(V);
    if (V == 0) return d;
    // The digits printf's "%.*e" gives (std::to_chars with a precision is defined as printf in
    // the C locale, and is exact), without the printf machinery; a value a double holds, as
    // stores hand them over, converted as the double it is.
    char buf[64];
    const long double a = std::fabs(V);
    const auto d64 = static_cast<double>(a);
    const bool isDouble = static_cast<long double>(d64) == a;
    std::to_chars_result r{};
    bool done = false;
    if (TryShortest && isDouble && Precision == 15 && d64 >= std::numeric_limits<double>::min() &&
        ShortDecimal(d64, d))
        return d;
    if (TryShortest && isDouble && Precision == 15 && d64 >= std::numeric_limits<double>::min()) {
        // The shortest digits that read back as a normal double, when there are 15 at most, are
        // its digits rounded to 15: the double lies within half a unit of its own last place of
        // them, and that (2^-53 of it) is less than half a unit of the fifteenth digit (5 x 10^-16
        // of it at least). Money read from a store is such a value, and the shortest digits come
        // much cheaper. A subnormal double has fewer places of its own, so it is printed.
        r = std::to_chars(buf, buf + sizeof buf, d64, std::chars_format::scientific);
        const char* e = std::find(buf, r.ptr, 'e');
        done = (e - buf > 2 ? e - buf - 1 : 1) <= 15;
    }
    if (!done)
        r = isDouble ? std::to_chars(buf, buf + sizeof buf, d64, std::chars_format::scientific, Precision - 1)
                     : std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, Precision - 1);
    ReadScientific(buf, r.ptr, d);
    StripTrailingZeros(d);
    return d;
}

// Keeps Keep leading digits, rounding half away from zero; Keep <= 0 leaves zero unless the
// dropped first digit rounds up into a new leading 1.
void RoundTo(TDecimal& d, int Keep) {
    if (d.Digits.empty() || Keep >= static_cast<int>(d.Digits.size())) return;
    if (Keep < 0) {
        d.Digits.clear();
        d.Exponent = 0;
        return;
    }
    const bool up = d.Digits[static_cast<size_t>(Keep)] >= '5';
    d.Digits.resize(static_cast<size_t>(Keep));
    if (up) {
        int k = Keep - 1;
        while (k >= 0 && d.Digits[static_cast<size_t>(k)] == '9') d.Digits[static_cast<size_t>(k--)] = '0';
        if (k >= 0) {
            ++d.Digits[static_cast<size_t>(k)];
        } else {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        }
    }
    StripTrailingZeros(d);
}

// What one section of a number picture asks for.
struct TSection {
    std::string_view Text;
    int IntPlaces = 0;        // 0 and # before the decimal point
    int FirstIntZero = -1;    // index of the first 0 among them
    int DecPlaces = 0;        // 0 and # after the point
    int MinDecimals = 0;      // up to the last 0 after the point
    bool Thousands = false;
    bool Scientific = false;
};

TSection ScanSection(std::string_view T) {
    TSection s;
    s.Text = T;
    bool point = false;
    for (size_t i = 0; i < T.size(); ++i) {
        const char c = T[i];
        if (c == '\'' || c == '"') {
            const size_t end = T.find(c, i + 1);
            i = end == std::string_view::npos ? T.size() : end;
        } else if (c == '0' || c == '#') {
            if (point) {
                ++s.DecPlaces;
                if (c == '0') s.MinDecimals = s.DecPlaces;
            } else {
                if (c == '0' && s.FirstIntZero < 0) s.FirstIntZero = s.IntPlaces;
                ++s.IntPlaces;
            }
        } else if (c == '.') {
            point = true;
        } else if (c == ',') {
            s.Thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < T.size() && (T[i + 1] == '+' || T[i + 1] == '-')) {
            s.Scientific = true;
            break;  // what follows are exponent digits and literals
        }
    }
    return s;
}

// Up to three sections, on the stack: a picture is split for every value it writes.
struct TSections {
    std::string_view Part[3];
    size_t Count = 0;
    size_t size() const { return Count; }
    std::string_view operator[](size_t K) const { return Part[K]; }
};

TSections SplitSections(std::string_view F) {
    TSections r;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i <= F.size() && r.Count < 3; ++i) {
        if (i == F.size()) {
            r.Part[r.Count++] = F.substr(start);
            break;
        }
        const char c = F[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            r.Part[r.Count++] = F.substr(start, i - start);
            start = i + 1;
        }
    }
    return r;
}

// Digits Digits[From, From + N) with zeros where the decimal holds none, into R.
void DigitRangeInto(std::string& r, const TDecimal& d, int From, int N) {
    r.clear();
    if (N <= 0) return;
    const int size = static_cast<int>(d.Digits.size());
    const int lo = std::max(From, 0), hi = std::min(From + N, size);  // the digits it has
    r.reserve(static_cast<size_t>(N));
    if (From < 0) r.append(static_cast<size_t>(std::min(-From, N)), '0');  // places before the first digit
    if (hi > lo) r.append(d.Digits, static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
    if (r.size() < static_cast<size_t>(N)) r.append(static_cast<size_t>(N) - r.size(), '0');
}

std::string DigitRange(const TDecimal& d, int From, int N) {
    std::string r;
    DigitRangeInto(r, d, From, N);
    return r;
}

// The digits Section keeps of D: rounded to its places, or to its digits when scientific.
void RoundForSection(TDecimal& D, const TSection& Section) {
    if (Section.Scientific)
        RoundTo(D, std::max(Section.IntPlaces + Section.DecPlaces, 1));
    else
        RoundTo(D, D.Exponent + Section.DecPlaces);
}

// Writes d, already rounded for s (RoundForSection), by s.
std::string RenderSection(const TSection& s, const TDecimal& d, bool Minus, const TFormatSettings& Fs) {
    std::string intStr, fracStr;
    int exponent = 0;
    if (s.Scientific) {
        if (!d.Digits.empty()) {
            DigitRangeInto(intStr, d, 0, s.IntPlaces);
            exponent = d.Exponent - s.IntPlaces;
        }
        DigitRangeInto(fracStr, d, s.IntPlaces, s.DecPlaces);
        // Leading zeros of the mantissa come only from the minimum digits below.
        const size_t nz = intStr.find_first_not_of('0');
        intStr.erase(0, nz == std::string::npos ? intStr.size() : nz);
    } else {
        if (d.Exponent > 0) DigitRangeInto(intStr, d, 0, d.Exponent);
        DigitRangeInto(fracStr, d, d.Exponent, s.DecPlaces);
    }
    while (static_cast<int>(fracStr.size()) > s.MinDecimals && fracStr.back() == '0') fracStr.pop_back();
    const int minInt = s.FirstIntZero < 0 ? 0 : s.IntPlaces - s.FirstIntZero;
    if (static_cast<int>(intStr.size()) < minInt) intStr.insert(0, static_cast<size_t>(minInt) - intStr.size(), '0');

    std::string out;
    if (Minus) out += '-';
    const int len = static_cast<int>(intStr.size());
    auto emitIntDigit = [&](int k) {  // k indexes intStr from the left
        out += intStr[static_cast<size_t>(k)];
        const int pos = len - 1 - k;  // from the right, 0 = units
        if (s.Thousands && pos > 0 && pos % 3 == 0) out += Fs.ThousandSeparator;
    };
    auto emitIntegerHere = [&] {
        for (int k = 0; k < len; ++k) emitIntDigit(k);
    };
    int intPlace = 0, decPlace = 0;
    bool point = false, integerDone = s.IntPlaces > 0;
    const std::string_view T = s.Text;
    for (size_t i = 0; i < T.size(); ++i) {
        const char c = T[i];
        if (c == '\'' || c == '"') {
            const size_t end = T.find(c, i + 1);
            const size_t stop = end == std::string_view::npos ? T.size() : end;
            out.append(T.substr(i + 1, stop - i - 1));
            i = stop;
        } else if ((c == '0' || c == '#') && !point) {
            const int pos = s.IntPlaces - 1 - intPlace;  // digit position this placeholder stands for
            if (intPlace == 0) {
                for (int k = 0; k < len - pos; ++k) emitIntDigit(k);
            } else if (pos < len) {
                emitIntDigit(len - 1 - pos);
            }
            ++intPlace;
        } else if ((c == '0' || c == '#') && point) {
            if (decPlace < static_cast<int>(fracStr.size())) out += fracStr[static_cast<size_t>(decPlace)];
            ++decPlace;
        } else if (c == '.' && !point) {
            point = true;
            if (!integerDone) {
                emitIntegerHere();
                integerDone = true;
            }
            if (!fracStr.empty()) out += Fs.DecimalSeparator;
        } else if (c == ',') {
            // grouping only
        } else if (s.Scientific && (c == 'E' || c == 'e') && i + 1 < T.size() && (T[i + 1] == '+' || T[i + 1] == '-')) {
            if (!integerDone) {
                emitIntegerHere();
                integerDone = true;
            }
            out += c;
            const bool always = T[i + 1] == '+';
            i += 2;
            int digits = 0;
            while (i < T.size() && T[i] == '0') ++digits, ++i;
            --i;
            if (exponent < 0)
                out += '-';
            else if (always)
                out += '+';
            AppendNumber(out, std::abs(exponent), std::min(std::max(digits, 1), 4));
        } else {
            out += c;
        }
    }
    if (!integerDone) emitIntegerHere();
    return out;
}

// A number picture split into its sections and each read, kept for the pictures a thread used
// last (a field's display format writes every record): what FormatFloatImpl reads of a picture
// is the same whatever the value and the settings.
struct TNumberPlan {
    std::string Format;
    TSections Sections;   // views into Format
    TSection Scanned[3];  // the sections for positive, negative and zero values
    bool Valid = false;
};

const TNumberPlan& NumberPlanOf(std::string_view F) {
    thread_local std::array<TNumberPlan, 4> plans;
    thread_local size_t nextPlan = 0;
    for (const TNumberPlan& p : plans)
        if (p.Valid && p.Format == F) return p;
    TNumberPlan& p = plans[nextPlan];
    nextPlan = (nextPlan + 1) % plans.size();
    p.Valid = false;
    p.Format.assign(F);
    p.Sections = SplitSections(p.Format);
    for (size_t k = 0; k < 3; ++k) {
        // A section that is not there, or empty, is the first.
        const std::string_view section =
            k < p.Sections.size() && !p.Sections[k].empty() ? p.Sections[k] : p.Sections[0];
        p.Scanned[k] = ScanSection(section);
    }
    p.Valid = true;
    return p;
}

std::string FormatFloatImpl(std::string_view Format, long double Value, int Precision, const TFormatSettings& Fs) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
    if (Format.empty()) return FloatToStr(static_cast<double>(Value), Fs);
    const TNumberPlan& plan = NumberPlanOf(Format);
    const TSections& sections = plan.Sections;
    TDecimal v = ToDecimal(Value, Precision);
    const bool negative = v.Negative && !v.Digits.empty();
    const bool ownNegative = negative && sections.size() > 1 && !sections[1].empty();
    if (!v.Digits.empty()) {
        const TSection& s = plan.Scanned[negative ? 1 : 0];
        // A value that rounds away to nothing is zero, and is written by the zero section.
        RoundForSection(v, s);
        if (!v.Digits.empty()) return RenderSection(s, v, negative && !ownNegative, Fs);
    }
    return RenderSection(plan.Scanned[2], TDecimal{}, false, Fs);
}

}  // namespace

// ---- Settings ---------------------------------------------------------------------------------

const TFormatSettings& FormatSettings() { return GlobalSettings(); }

void SetFormatSettings(const TFormatSettings& Settings) {
    GlobalSettings() = Settings;
    ++GSettingsGeneration;
}

TFormatSettings DefaultFormatSettings() {
    TFormatSettings s;
    s.ShortDateFormat = "mm/dd/yy";
    s.LongDateFormat = "dddd, mmmm d, yyyy";
    s.ShortTimeFormat = "hh:nn";
    s.LongTimeFormat = "hh:nn:ss";
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.DecimalSeparator = '.';
    s.ThousandSeparator = ',';
    s.CurrencyString = "$";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return s;
}

TFormatSettings BrazilianFormatSettings() {
    TFormatSettings s;
    s.ShortDateFormat = "dd/mm/yyyy";
    s.LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
    s.ShortTimeFormat = "hh:nn";
    s.LongTimeFormat = "hh:nn:ss";
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.DecimalSeparator = ',';
    s.ThousandSeparator = '.';
    s.CurrencyString = "R$";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    s.ShortMonthNames = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
    s.LongMonthNames = {"janeiro", "fevereiro", "mar\xE7o",  "abril",   "maio",     "junho",
                        "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    s.ShortDayNames = {"dom", "seg", "ter", "qua", "qui", "sex", "s\xE1" "b"};
    s.LongDayNames = {"domingo",      "segunda-feira", "ter\xE7" "a-feira", "quarta-feira",
                      "quinta-feira", "sexta-feira",   "s\xE1" "bado"};
    return s;
}

TFormatSettings LocaleFormatSettings(const char* LocaleName) {
    TFormatSettings s = DefaultFormatSettings();
    // A private locale object: the process's own C locale, which printf and friends use, stays.
    locale_t loc = newlocale(LC_ALL_MASK, LocaleName ? LocaleName : "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return s;
    const char* cs = nl_langinfo_l(CODESET, loc);
    auto text = [&](nl_item Item) { return LocaleText(nl_langinfo_l(Item, loc), cs); };

    TStrftimeConverter date{loc, cs, '/'};
    date.Run(nl_langinfo_l(D_FMT, loc), 0);
    if (!date.Out.empty()) {
        s.ShortDateFormat = date.Out;
        if (date.Separator) s.DateSeparator = date.Separator;
        const size_t d = date.Out.find('d'), m = date.Out.find('m'), y = date.Out.find('y');
        if (y < d && y < m)
            s.LongDateFormat = "yyyy mmmm d, dddd";
        else if (d < m)
            s.LongDateFormat = "dddd, d mmmm yyyy";
        else
            s.LongDateFormat = "dddd, mmmm d, yyyy";
    }
    TStrftimeConverter time{loc, cs, ':'};
    time.Run(nl_langinfo_l(T_FMT, loc), 0);
    if (!time.Out.empty()) {
        s.LongTimeFormat = time.Out;
        s.ShortTimeFormat = WithoutSeconds(time.Out);
        if (time.Separator) s.TimeSeparator = time.Separator;
    }
    s.DecimalSeparator = SeparatorOf(nl_langinfo_l(RADIXCHAR, loc), cs, '.');
    s.ThousandSeparator = SeparatorOf(nl_langinfo_l(THOUSEP, loc), cs, s.DecimalSeparator == ',' ? '.' : ',');
    if (s.ThousandSeparator == s.DecimalSeparator) s.ThousandSeparator = s.DecimalSeparator == ',' ? '.' : ',';
    // CRNCYSTR carries a leading mark for where the symbol goes.
    std::string cur = text(CRNCYSTR);
    if (!cur.empty() && (cur[0] == '-' || cur[0] == '+' || cur[0] == '.')) cur.erase(0, 1);
    if (!cur.empty()) s.CurrencyString = cur;
    if (const std::string am = text(AM_STR); !am.empty()) s.TimeAMString = am;
    if (const std::string pm = text(PM_STR); !pm.empty()) s.TimePMString = pm;
    for (int i = 0; i < 12; ++i) {
        if (std::string n = text(ABMON_1 + i); !n.empty()) s.ShortMonthNames[static_cast<size_t>(i)] = n;
        if (std::string n = text(MON_1 + i); !n.empty()) s.LongMonthNames[static_cast<size_t>(i)] = n;
    }
    for (int i = 0; i < 7; ++i) {
        if (std::string n = text(ABDAY_1 + i); !n.empty()) s.ShortDayNames[static_cast<size_t>(i)] = n;
        if (std::string n = text(DAY_1 + i); !n.empty()) s.LongDayNames[static_cast<size_t>(i)] = n;
    }
    freelocale(loc);
    return s;
}

TFormatSettingsPin::TFormatSettingsPin(const TFormatSettings& Settings) : FSaved(FormatSettings()) {
    SetFormatSettings(Settings);
}

TFormatSettingsPin::~TFormatSettingsPin() { SetFormatSettings(FSaved); }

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

std::optional<TDateTime> ParseIsoDateTime(std::string_view Text) {
    const std::string v(Text);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    if (std::sscanf(v.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) == 6 &&
        static_cast<size_t>(used) == v.size()) {
    } else if (std::sscanf(v.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 &&
               static_cast<size_t>(used) == v.size()) {
        h = mi = s = 0;
    } else {
        return std::nullopt;
    }
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) return std::nullopt;
    return date + time;
}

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

void AppendIntToStr(std::string& Out, int64_t Value) {
    char digits[20];  // an int64_t has at most 19 digits and a sign
    const char* p = DigitsBefore(digits + sizeof digits, Value);
    Out.append(p, static_cast<size_t>(digits + sizeof digits - p));
}

int WriteIntToStr(char* Out, int64_t Value) {
    // Written at the middle of a buffer twice the widest text, then copied whole: a copy of known
    // size, made without a call.
    char digits[40] = {};
    const char* p = DigitsBefore(digits + 20, Value);
    std::memcpy(Out, p, 20);
    return static_cast<int>(digits + 20 - p);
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
    const uint64_t generation = GSettingsGeneration.load(std::memory_order_acquire);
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

// ---- Numbers ----------------------------------------------------------------------------------

std::string FormatFloat(std::string_view Format, double Value, const TFormatSettings& Settings) {
    return FormatFloatImpl(Format, Value, 15, Settings);
}

std::string FormatFloat(std::string_view Format, long double Value, const TFormatSettings& Settings) {
    return FormatFloatImpl(Format, Value, std::min(std::numeric_limits<long double>::digits10, 18), Settings);
}

std::string FloatToStr(double Value, const TFormatSettings& Settings) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
    if (Value == 0) return "0";
    // The shortest digits that read back as Value; beyond 15 digits the value is written to 15.
    // A decimal of few places is its own shortest digits (ShortDecimal: no other decimal of
    // fifteen digits or fewer reads back as the value).
    TDecimal d;
    const double a = std::fabs(Value);
    if (!(a >= std::numeric_limits<double>::min() && ShortDecimal(a, d))) {
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
        ReadScientific(buf, res.ptr, d);
        if (d.Digits.size() > 15) d = ToDecimal(a, 15, false);  // the shortest has more
    }
    StripTrailingZeros(d);
    std::string r;
    if (Value < 0) r += '-';
    const int n = static_cast<int>(d.Digits.size());
    if (d.Exponent > 15 || d.Exponent < -3) {
        r += d.Digits[0];
        if (n > 1) {
            r += Settings.DecimalSeparator;
            r.append(d.Digits, 1);
        }
        r += 'E';
        const int e = d.Exponent - 1;
        if (e < 0) r += '-';
        r += std::to_string(std::abs(e));
    } else if (d.Exponent <= 0) {
        r += '0';
        r += Settings.DecimalSeparator;
        r.append(static_cast<size_t>(-d.Exponent), '0');
        r += d.Digits;
    } else {
        r += DigitRange(d, 0, d.Exponent);
        if (n > d.Exponent) {
            r += Settings.DecimalSeparator;
            r.append(d.Digits, static_cast<size_t>(d.Exponent));
        }
    }
    return r;
}

bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& Settings) {
    size_t b = 0, e = S.size();
    while (b < e && S[b] == ' ') ++b;
    while (e > b && S[e - 1] == ' ') --e;
    std::string t;  // the number in the form from_chars reads
    size_t i = b;
    if (i < e && (S[i] == '+' || S[i] == '-')) {
        if (S[i] == '-') t += '-';
        ++i;
    }
    size_t digits = 0;
    while (i < e && IsDigit(S[i])) t += S[i++], ++digits;
    if (i < e && S[i] == Settings.DecimalSeparator) {
        t += '.';
        ++i;
        while (i < e && IsDigit(S[i])) t += S[i++], ++digits;
    }
    if (digits == 0) return false;
    if (i < e && (S[i] == 'e' || S[i] == 'E')) {
        t += 'e';
        ++i;
        if (i < e && (S[i] == '+' || S[i] == '-')) t += S[i++];
        size_t expDigits = 0;
        while (i < e && IsDigit(S[i])) t += S[i++], ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != e) return false;
    double v;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
    Value = v;
    return true;
}

double StrToFloat(std::string_view S, const TFormatSettings& Settings) {
    double v;
    if (!TryStrToFloat(S, v, Settings))
        throw EConvertError(TrFormat("'%1' is not a valid floating point value", {Cp1252ToUtf8(S)}));
    return v;
}

}  // namespace linhagrafo
