#pragma once
// Locale format settings, date-times and the classic number and date pictures. Every text here
// (formats, names, results) is Windows-1252 bytes, like the rest of the engine's printed text.
#include "linhagrafo/config.h"
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace linhagrafo {

// Days since 30 December 1899 0:00; the fraction is the time of day. For days before that date the
// fraction still counts forward from midnight (-1.25 is 29 December 1899 6:00).
using TDateTime = double;

// How dates, times and numbers are written. In formats, "/" stands for DateSeparator and ":" for
// TimeSeparator.
struct LINHAGRAFO_EXPORT TFormatSettings {
    std::string ShortDateFormat;
    std::string LongDateFormat;
    std::string ShortTimeFormat;
    std::string LongTimeFormat;
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    std::string CurrencyString;
    std::string TimeAMString;
    std::string TimePMString;
    std::array<std::string, 12> ShortMonthNames;  // January first
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 7> ShortDayNames;  // Sunday first
    std::array<std::string, 7> LongDayNames;
};

// The process-wide settings: taken from the user's locale (LC_ALL, LC_TIME, LC_NUMERIC, LANG) on
// first use, without changing the process's C locale. Replaced by SetFormatSettings. Every
// thread reads them; they are replaced only while no report runs (at start, or in tests).
LINHAGRAFO_EXPORT const TFormatSettings& FormatSettings();
LINHAGRAFO_EXPORT void SetFormatSettings(const TFormatSettings& Settings);

// Neutral English settings (mm/dd/yy, hh:nn:ss, '.' decimal, ',' thousands), used when the locale
// cannot be read.
LINHAGRAFO_EXPORT TFormatSettings DefaultFormatSettings();
// Brazilian settings: dd/mm/yyyy, hh:nn:ss, ',' decimal, '.' thousands, "R$", Portuguese names.
LINHAGRAFO_EXPORT TFormatSettings BrazilianFormatSettings();
// The settings of a named locale ("" for the user's), or DefaultFormatSettings when the locale is
// not installed. Texts outside Windows-1252 become '?'.
LINHAGRAFO_EXPORT TFormatSettings LocaleFormatSettings(const char* LocaleName = "");

// Replaces the process-wide settings for its lifetime and puts the old ones back at its end.
class LINHAGRAFO_EXPORT TFormatSettingsPin {
public:
    explicit TFormatSettingsPin(const TFormatSettings& Settings = BrazilianFormatSettings());
    ~TFormatSettingsPin();
    TFormatSettingsPin(const TFormatSettingsPin&) = delete;
    TFormatSettingsPin& operator=(const TFormatSettingsPin&) = delete;

private:
    TFormatSettings FSaved;
};

// Date-times from parts; raise EConvertError for a date that does not exist (years 1 to 9999) or a
// time outside 0:00:00.000 to 23:59:59.999.
LINHAGRAFO_EXPORT TDateTime EncodeDate(int Year, int Month, int Day);
LINHAGRAFO_EXPORT TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
LINHAGRAFO_EXPORT bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result);
LINHAGRAFO_EXPORT bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result);
// Parts of a date-time, rounded to the millisecond. These, DayOfWeek and the date-time texts raise
// EConvertError for a value outside years 1 to 9999 or NaN.
LINHAGRAFO_EXPORT void DecodeDate(TDateTime DateTime, int& Year, int& Month, int& Day);
LINHAGRAFO_EXPORT void DecodeTime(TDateTime DateTime, int& Hour, int& Min, int& Sec, int& MSec);
// Day of the week, 1 = Sunday.
LINHAGRAFO_EXPORT int DayOfWeek(TDateTime DateTime);

// The local date and time, with milliseconds; Date() is today at 0:00, Time() the time alone.
// All three read the fixed moment instead while one is set (SetFixedClock).
LINHAGRAFO_EXPORT TDateTime Now();
LINHAGRAFO_EXPORT TDateTime Date();
LINHAGRAFO_EXPORT TDateTime Time();
// Pins the clock of the process to Moment: every date the engine prints (date cells, page-file
// names, a document dated today) is then that moment, so output can be compared with expected
// files. ClearFixedClock goes back to the system clock. Safe to call from any thread.
LINHAGRAFO_EXPORT void SetFixedClock(TDateTime Moment);
LINHAGRAFO_EXPORT void ClearFixedClock();
// THE reader of dates and date-times that come from outside (LINHAGRAFO_FIXED_DATE, --param,
// CSV and JSON files, database text): only these forms, with exactly these digits, nothing
// before or after them (no space, no TAB, no sign):
//   YYYY-MM-DD                      midnight of that day
//   YYYY-MM-DDTHH:MM:SS
// and, with DatabaseForms (the text of a database's date and timestamp columns), also
//   YYYY-MM-DD HH:MM[:SS[.f]]       a space or 'T' between date and time, seconds optional,
//   YYYY-MM-DDTHH:MM[:SS[.f]]       .f one or more digits after '.' or ',' (milliseconds count,
//                                   finer digits are dropped)
// Years 0001 to 9999, months 01 to 12, days that exist in that month, hours 00 to 23. nullopt
// for anything else. A day before 30 December 1899 holds its time as the fraction's absolute
// value (1899-12-29T06:00:00 is -1.25), as DecodeTime reads it.
LINHAGRAFO_EXPORT std::optional<TDateTime> ParseIsoDateTime(std::string_view Text, bool DatabaseForms = false);
// A time of day alone from outside text: "HH:MM:SS", with DatabaseForms also "HH:MM" and
// "HH:MM:SS.f"; the same digits as above; a value from 0 up to 1 (a day).
LINHAGRAFO_EXPORT std::optional<TDateTime> ParseIsoTime(std::string_view Text, bool DatabaseForms = false);

// A date-time written by a picture: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (m and mm right after
// h or hh are minutes), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm (which make h and hh
// count 12 hours), / :, and 'text' or "text" copied as they are. Other characters are copied. An
// empty format is "c".
LINHAGRAFO_EXPORT std::string FormatDateTime(std::string_view Format, TDateTime DateTime,
                           const TFormatSettings& Settings = FormatSettings());
// FormatDateTime appending to Out instead of returning a new string, for callers that build a
// line or a buffer piece by piece. Out keeps what it held; on EConvertError (no date) Out may
// hold part of the text.
LINHAGRAFO_EXPORT void AppendFormatDateTime(std::string& Out, std::string_view Format, TDateTime DateTime,
                          const TFormatSettings& Settings = FormatSettings());
// A date-time picture read once for a value written over and over (a date field on every record).
// Append writes what AppendFormatDateTime(Out, Format(), DateTime) writes with the process-wide
// settings, and reads the picture again when SetFormatSettings has replaced them. Like the
// components, one object is used by one thread at a time.
class LINHAGRAFO_EXPORT TDateTimePicture {
public:
    TDateTimePicture();
    explicit TDateTimePicture(std::string_view Format);
    ~TDateTimePicture();
    TDateTimePicture(const TDateTimePicture&) = delete;
    TDateTimePicture& operator=(const TDateTimePicture&) = delete;

    // An empty format is "c", as for FormatDateTime.
    const std::string& Format() const { return FFormat; }
    void SetFormat(std::string_view Format);
    void Append(std::string& Out, TDateTime DateTime) const;
    // For a picture of fixed width (numbers always written with the same count of digits, no
    // names or am/pm: "dd/mm/yyyy", "hh:nn:ss", "c" of such settings): the text Append would
    // append, written at Out, which has room for kShortText bytes; returns its length. Any other
    // picture, or a value that rounds into the year 10000, writes nothing and returns -1. A value
    // that is no date raises, whatever the picture, as Append does.
    static constexpr size_t kShortText = 64;
    int Write(char* Out, TDateTime DateTime) const;

private:
    struct TPlan;
    const struct TPlan& Plan() const;
    std::string FFormat;
    mutable std::unique_ptr<TPlan> FPlan;
    mutable uint64_t FGeneration = 0;  // of the settings the plan was read with; 0 for none
};
LINHAGRAFO_EXPORT std::string DateToStr(TDateTime DateTime, const TFormatSettings& Settings = FormatSettings());
LINHAGRAFO_EXPORT std::string TimeToStr(TDateTime DateTime, const TFormatSettings& Settings = FormatSettings());
// Short date, then " " and the long time unless the time is 0:00:00.
LINHAGRAFO_EXPORT std::string DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings = FormatSettings());

// A number written by a picture: 0 (digit or zero), # (digit if any), the first '.' (decimal
// separator), ',' (thousands grouping on), E+ E- e+ e- (scientific, the zeros after it the minimum
// exponent digits), up to three ';' sections for positive;negative;zero (an empty section uses the
// first), and 'text' or "text" copied as they are. Rounds half away from zero on the value's 15
// (long double: 18) significant digits. A value that rounds to zero takes the zero section and never
// shows a minus sign. An empty format writes FloatToStr. NaN and infinities write "NAN", "INF", "-INF".
LINHAGRAFO_EXPORT std::string FormatFloat(std::string_view Format, double Value, const TFormatSettings& Settings = FormatSettings());
LINHAGRAFO_EXPORT std::string FormatFloat(std::string_view Format, long double Value,
                        const TFormatSettings& Settings = FormatSettings());

// Value's decimal digits (IntToStr) appended to Out, two digits at a time, with no string made.
LINHAGRAFO_EXPORT void AppendIntToStr(std::string& Out, int64_t Value);
// The same digits written at Out, which has room for 20 bytes; returns their count.
LINHAGRAFO_EXPORT int WriteIntToStr(char* Out, int64_t Value);

// The shortest text that reads back as Value, with at most 15 significant digits; scientific
// ("1,5E-7", "1E20") when the exponent is below -4 or beyond 15 digits.
LINHAGRAFO_EXPORT std::string FloatToStr(double Value, const TFormatSettings& Settings = FormatSettings());

// Reads blanks, an optional sign, digits with the settings' decimal separator, and an optional
// exponent (E or e, optional sign, digits), then blanks. No thousands separators. False for anything
// else, also for values beyond the range of double.
LINHAGRAFO_EXPORT bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& Settings = FormatSettings());
// As TryStrToFloat; raises EConvertError "'S' is not a valid floating point value".
LINHAGRAFO_EXPORT double StrToFloat(std::string_view S, const TFormatSettings& Settings = FormatSettings());

}  // namespace linhagrafo
