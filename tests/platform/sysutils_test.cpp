/*
 * Checks the conversions between numbers, dates and times and their text, mostly through tables
 * whose last field explains the case when it fails. The SysUtils fixture pins Brazilian settings
 * for the length of a test, so calls that pass no settings use a decimal comma and Portuguese
 * names. The locale and integer tests stand outside the fixture because they ask for a locale by
 * name or use no settings. Accented results are compared as Windows-1252 bytes, while the text of
 * a conversion error is compared as UTF-8.
 */
#include "linhagrafo/platform/sysutils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {
namespace {

// Every test here runs on Brazilian settings, whatever the machine's locale.
class SysUtils : public ::testing::Test {
protected:
    // The test framework builds a new fixture object for each test, so the pin is in force before
    // the body starts and is released when the fixture is destroyed, also after a failed
    // assertion.
    TFormatSettingsPin FPin{BrazilianFormatSettings()};
};

// Pins nest: destroying the inner one must bring back the settings of the outer one, not the
// machine's. The last check would fail if a pin restored a fixed default.
TEST_F(SysUtils, PinReplacesAndRestoresTheProcessSettings) {
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    {
        TFormatSettings s = BrazilianFormatSettings();
        s.DecimalSeparator = '#';
        // The pin lives until the closing brace of this block. It has to be a named object, since
        // a temporary would be destroyed at the end of its own statement and the checks below
        // would see the comma again.
        TFormatSettingsPin inner(s);
        EXPECT_EQ(FormatSettings().DecimalSeparator, '#');
        EXPECT_EQ(FloatToStr(1.5), "1#5");  // the default argument follows the pin
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

TEST_F(SysUtils, BrazilianSettingsCarryWindows1252Names) {
    const TFormatSettings s = BrazilianFormatSettings();
    EXPECT_EQ(s.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss");
    EXPECT_EQ(s.ThousandSeparator, '.');
    EXPECT_EQ(s.CurrencyString, "R$");
    // Month names count from 0, so index 2 is March.
    EXPECT_EQ(s.LongMonthNames[2], "mar\xE7o");
    // Day names count from 0 at Sunday, so 2 is Tuesday and 6 is Saturday. The literal is split
    // after \xE7 because a hex escape takes as many hex digits as follow, and the "a" would become
    // part of it; "b" forces the same split below.
    EXPECT_EQ(s.LongDayNames[2], "ter\xE7" "a-feira");
    EXPECT_EQ(s.ShortDayNames[6], "s\xE1" "b");
}

TEST(LocaleFormatSettings, ReadsTheLocaleOrFallsBack) {
    // The C locale is always there: its date is %m/%d/%y, its time %H:%M:%S, it has no thousands
    // separator (so the one that goes with '.' is taken).
    const TFormatSettings c = LocaleFormatSettings("C");
    // The names are translated field by field: %m, %d and %y become mm, dd and yy, the last with
    // two digits because %y has no century.
    EXPECT_EQ(c.ShortDateFormat, "mm/dd/yy");
    EXPECT_EQ(c.DateSeparator, '/');
    EXPECT_EQ(c.LongTimeFormat, "hh:nn:ss");
    EXPECT_EQ(c.ShortTimeFormat, "hh:nn");
    EXPECT_EQ(c.DecimalSeparator, '.');
    EXPECT_EQ(c.ThousandSeparator, ',');
    EXPECT_EQ(c.LongMonthNames[0], "January");
    EXPECT_EQ(c.ShortDayNames[0], "Sun");
    EXPECT_EQ(c.TimePMString, "PM");
    // A locale name that does not exist raises no error; the result is compared with the default
    // settings, one format and one list of names standing for the rest.
    const TFormatSettings none = LocaleFormatSettings("xx_NOWHERE.UTF-8");
    EXPECT_EQ(none.ShortDateFormat, DefaultFormatSettings().ShortDateFormat);
    EXPECT_EQ(none.LongDayNames, DefaultFormatSettings().LongDayNames);
}

// The Brazilian locale of the system, or, where it was never generated (a fresh machine), one
// compiled for this process alone from the system's locale sources into a folder of its own.
TFormatSettings BrazilianSettings() {
    TFormatSettings s = LocaleFormatSettings("pt_BR.UTF-8");
    // A first month called "January" is the sign that the Brazilian locale was not found and the
    // fallback was returned. The calling test uses the same sign to decide whether to skip.
    if (s.LongMonthNames[0] != "January") return s;
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/lglocale.XXXXXX";
    if (!mkdtemp(folder)) return s;
    const std::string dir = folder;
    const std::string cmd = "localedef -i pt_BR -f UTF-8 " + dir + "/pt_BR.UTF-8 >/dev/null 2>&1";
    // Only the exit status matters, as the output is discarded. When the command fails, s keeps
    // the fallback settings from the first attempt and the caller skips its checks.
    if (std::system(cmd.c_str()) == 0) {
        ::setenv("LOCPATH", dir.c_str(), 1);
        // LOCPATH tells the C library where to look for locales, and the compiled folder bears the
        // same name as the locale asked for here. The variable is set around this one call so that
        // later lookups in the process use the system's locales again.
        s = LocaleFormatSettings("pt_BR.UTF-8");
        ::unsetenv("LOCPATH");
    }
    // Reached whether or not the command succeeded, so a half-written locale does not stay behind
    // in /tmp.
    std::filesystem::remove_all(dir);
    return s;
}

TEST(LocaleFormatSettings, ReadsABrazilianLocale) {
    const TFormatSettings s = BrazilianSettings();
    if (s.LongMonthNames[0] == "January")
        GTEST_SKIP() << "no pt_BR.UTF-8 locale, and none could be made with localedef (apt-get install locales)";
    EXPECT_EQ(s.ShortDateFormat, "dd/mm/yyyy");  // from %d/%m/%Y
    EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss");     // from %T
    EXPECT_EQ(s.DecimalSeparator, ',');
    EXPECT_EQ(s.ThousandSeparator, '.');
    EXPECT_EQ(s.CurrencyString, "R$");
    EXPECT_EQ(s.LongMonthNames[2], "mar\xE7o");  // UTF-8 of the locale turned into Windows-1252
}

TEST_F(SysUtils, EncodesDaysFromTheEpoch) {
    // A date is a count of days from 30 December 1899, so 1 January 1900 is 2 and earlier dates
    // are negative. The results are whole numbers that a double holds exactly, which is why they
    // are compared with plain equality.
    struct Case {
        int Y, M, D;
        double Expected;
        const char* Why;
    } cases[] = {
        {1899, 12, 30, 0, "the epoch"},
        {1900, 1, 1, 2, "two days later"},
        {1899, 12, 29, -1, "before the epoch"},
        {2000, 1, 1, 36526, "well-known serial of 2000-01-01"},
        {2024, 2, 29, 45351, "a leap day"},
        {1, 1, 1, -693593, "the first day that exists"},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeDate(c.Y, c.M, c.D), c.Expected) << c.Why;
    // A time is the fraction of a day: 6 of 24 hours is 0.25. Adding it to a date gives one value
    // for both.
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    // DayOfWeek counts from 1 for Sunday to 7 for Saturday, so it is one more than the index of
    // the same day in the settings' lists of names.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29)), 5);  // a Thursday
    EXPECT_EQ(DayOfWeek(0), 7);                          // 30 December 1899 was a Saturday
    EXPECT_EQ(DayOfWeek(-1), 6);
}

TEST_F(SysUtils, RejectsDatesAndTimesThatDoNotExist) {
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);  // centuries are not leap years...
    EXPECT_NO_THROW(EncodeDate(2000, 2, 29));                // ...unless divisible by 400
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    EXPECT_THROW(DateToStr(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(DateTimeToStr(1e15), EConvertError);  // far beyond year 9999
    // The last millisecond of year 9999 is still accepted and must not round up to the next day,
    // which would be out of range.
    EXPECT_EQ(DateToStr(EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999)), "31/12/9999");
    // 7 is an arbitrary mark: 31 April does not exist, so the call must return false and leave the
    // mark in place.
    TDateTime d = 7;
    EXPECT_FALSE(TryEncodeDate(2024, 4, 31, d));
    EXPECT_EQ(d, 7);  // untouched on failure
}

TEST_F(SysUtils, DecodeRoundTripsEveryDayAndMinute) {
    // Stepping by 1 is exact for whole days, so no error builds up over the roughly 292,000 days.
    // The range holds century years of both kinds, such as 1700 (no leap day) and 2000 (leap day).
    for (TDateTime d = EncodeDate(1600, 1, 1); d <= EncodeDate(2400, 12, 31); d += 1) {
        int y, m, dd;
        DecodeDate(d, y, m, dd);
        // ASSERT ends the test at the first wrong day; EXPECT could print a failure for each day
        // after it.
        ASSERT_EQ(EncodeDate(y, m, dd), d);
    }
    for (int minute = 0; minute < 24 * 60; ++minute) {
        // 999 ms is the case where rounding could carry into the next second.
        const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(minute / 60, minute % 60, 59, 999);
        int h, n, s, z, y, m, d;
        DecodeTime(t, h, n, s, z);
        // The date is decoded from the same value as the time: at 23:59:59.999 a rounding that
        // carried over would turn the 5th into the 6th.
        DecodeDate(t, y, m, d);
        ASSERT_EQ(h * 60 + n, minute);
        ASSERT_EQ(s, 59);
        ASSERT_EQ(z, 999);
        ASSERT_EQ(d, 5);
    }
    int h, n, s, z, y, m, d;
    // -1.25 is day -1, 29 December 1899, plus a time of 0.25, which is 06:00. Read as an ordinary
    // negative number it would be 18:00 on the 28th. The date is packed as year, month, day into
    // one number to check all three at once.
    DecodeDate(-1.25, y, m, d);  // before the epoch the time still counts forward from midnight
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
    EXPECT_EQ(h, 6);
}

TEST_F(SysUtils, NowIsTodayPlusTheTime) {
    // The clock is read three times and midnight may pass between the readings. The date is
    // therefore only required not to be earlier than that of the first reading, and no sum of the
    // parts is compared.
    const TDateTime before = Now();
    const TDateTime today = Date();
    const TDateTime time = Time();
    EXPECT_EQ(today, std::trunc(today));
    EXPECT_GE(time, 0);
    EXPECT_LT(time, 1);
    EXPECT_GE(today, std::trunc(before));
}

TEST_F(SysUtils, FormatDateTimeWritesEverySpecifier) {
    // Tuesday 5 March 2024, 14:07:09.045.
    const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    // Day 5, month 3, minute 7 and second 9 have one digit, so padded and unpadded forms differ,
    // and hour 14 tells the 24-hour clock from the 12-hour one.
    struct Case {
        const char* Format;
        const char* Expected;
        const char* Why;
    } cases[] = {
        {"dd/mm/yyyy", "05/03/2024", "padded numbers"},
        {"d/m/yy", "5/3/24", "unpadded, two-digit year"},
        {"y", "24", "one y is a two-digit year"},
        {"ddd dddd", "ter ter\xE7" "a-feira", "day names"},
        {"mmm mmmm", "mar mar\xE7o", "month names"},
        {"ddddd", "05/03/2024", "short date"},
        {"dddddd", "ter\xE7" "a-feira, 5 de mar\xE7o de 2024", "long date with quoted words"},
        {"hh:nn:ss.zzz", "14:07:09.045", "padded time"},
        {"h:n:s.z", "14:7:9.45", "unpadded time"},
        {"hh:mm", "14:07", "m right after hh means minutes"},
        {"hh mmmm", "14 07", "even when repeated: the token is minutes"},
        {"hh yyyy mm", "14 2024 03", "after another field m is a month again"},
        {"h:mm am/pm", "2:07 pm", "am/pm as written, 12-hour clock"},
        {"h:mm AM/PM", "2:07 PM", "upper case as written"},
        {"h a/p", "2 p", "one letter"},
        {"hh ampm", "02 PM", "the settings' strings"},
        {"hh 'h' a", "14 h a", "a lone a is text and keeps the 24-hour clock"},
        {"t", "14:07", "short time"},
        {"tt", "14:07:09", "long time"},
        {"c", "05/03/2024 14:07:09", "short date and long time"},
        {"", "05/03/2024 14:07:09", "an empty format is c"},
        {"'d' d \"at\" hh", "d 5 at 14", "quoted text is copied"},
        {"'unclosed", "unclosed", "an unclosed quote runs to the end"},
        {"dd.mm-yyyy", "05.03-2024", "other punctuation is copied"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.Format, dt), c.Expected) << c.Why << ": " << c.Format;
}

TEST_F(SysUtils, FormatDateTimeFollowsTheSettings) {
    TFormatSettings s = BrazilianFormatSettings();
    // "/" and ":" in a format stand for the separators of the settings, so "dd/mm hh:nn" comes out
    // here as "05-03 00.30". These settings are passed in the call and take precedence over the
    // fixture's pin.
    s.DateSeparator = '-';
    s.TimeSeparator = '.';
    s.TimeAMString = "da manh\xE3";
    const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(0, 30, 0, 0);
    EXPECT_EQ(FormatDateTime("dd/mm hh:nn", dt, s), "05-03 00.30");
    EXPECT_EQ(FormatDateTime("h:nn ampm", dt, s), "12.30 da manh\xE3");  // midnight is 12 on a 12-hour clock
    s.ShortDateFormat = "dd ddddd";  // a format that names itself stops after two levels
    // "ddddd" is replaced by the short date format, which writes "05 " and names itself again; the
    // second level writes another "05 " and the third adds nothing, hence the trailing blank.
    EXPECT_EQ(FormatDateTime("ddddd", dt, s), "05 05 ");
}

TEST_F(SysUtils, DateAndTimeTexts) {
    const TDateTime d = EncodeDate(2024, 3, 5);
    const TDateTime t = EncodeTime(8, 5, 3, 0);
    EXPECT_EQ(DateToStr(d + t), "05/03/2024");
    EXPECT_EQ(TimeToStr(d + t), "08:05:03");
    EXPECT_EQ(DateTimeToStr(d + t), "05/03/2024 08:05:03");
    EXPECT_EQ(DateTimeToStr(d), "05/03/2024");  // no time at midnight
    EXPECT_EQ(DateTimeToStr(d + EncodeTime(0, 0, 0, 500)), "05/03/2024");  // milliseconds alone show no time
}

TEST(IntToStr, WritesAndAppendsTheDigitsOfEveryWidth) {
    // Each count of digits at its edges (9, 10, 99, 100, ...), both signs and the extremes.
    std::vector<int64_t> values{0, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                                std::numeric_limits<int64_t>::min() + 1};
    // Up to 10^18, the last power of ten an int64_t holds (the loop stops before multiplying past it).
    for (int64_t p = 1;; p *= 10) {
        // Around p = 100 this gives 99, 100, 101 and 203. The largest, 2 * 10^18 + 3, still fits
        // in an int64_t, and none of them is the minimum, so the negation below cannot overflow.
        for (const int64_t v : {p - 1, p, p + 1, 2 * p + 3}) {
            values.push_back(v);
            values.push_back(-v);
        }
        // Overflow of a signed integer is undefined, so the test comes before the loop's
        // multiplication: at p = 10^18 it is true and the loop ends.
        if (p > std::numeric_limits<int64_t>::max() / 10) break;
    }
    for (const int64_t v : values) {
        const std::string expected = std::to_string(v);
        char out[24];
        // The filler shows how far the function writes. The longest text, the minimum with its
        // sign, takes exactly 20 characters, leaving 4 of the 24 bytes that must stay "#".
        std::memset(out, '#', sizeof out);
        const int n = WriteIntToStr(out, v);
        // The text is taken by the returned length, so no terminating NUL is needed. The max keeps
        // a negative return from turning into a huge size; it then fails as an empty text.
        ASSERT_EQ(std::string(out, static_cast<size_t>(std::max(n, 0))), expected) << v;
        // The room it is given is 20 bytes: what lies beyond is not touched.
        EXPECT_EQ(std::string(out + 20, sizeof out - 20), std::string(sizeof out - 20, '#')) << v;
        std::string appended = "x";
        AppendIntToStr(appended, v);
        EXPECT_EQ(appended, "x" + expected);
    }
}

TEST_F(SysUtils, FormatFloatWritesPictures) {
    // In a picture "," always asks for grouping and "." marks the decimals, whatever the settings;
    // the characters written come from the settings, so "#,##0.00" gives "1.234.567,89". Sections
    // split by ";" serve positive, negative and zero values, and the choice follows the rounded
    // value: 0.001 under "0.00" counts as zero.
    struct Case {
        const char* Format;
        double Value;
        const char* Expected;
        const char* Why;
    } cases[] = {
        {"#,##0.00", 1234567.891, "1.234.567,89", "grouping and decimals with Brazilian separators"},
        {"#,##0.00", 5, "5,00", "no group for small values"},
        {"#,##0", 1e15, "1.000.000.000.000.000", "many groups"},
        {"0.00", 2.675, "2,68", "rounds on 15 digits, half away from zero (binary is 2.67499...)"},
        {"0.00", 0.125, "0,13", "an exact half rounds up"},
        {"0.00", -0.125, "-0,13", "and away from zero when negative"},
        {"0", 2.5, "3", "half to integer"},
        {"0", 0.49, "0", "below the half"},
        {"0", 9.5, "10", "carry into a new digit"},
        {"0", 123456, "123456", "extra digits go before the first placeholder"},
        {"000", 7, "007", "zeros pad"},
        {"00-00", 1234, "12-34", "literals between placeholders"},
        {"#", 0, "", "# shows nothing for zero"},
        {"#.##", 0.5, ",5", "no integer digit with #"},
        {"0.##", 5, "5", "no separator without decimals"},
        {"0.0#", 5, "5,0", "the last 0 sets the minimum decimals"},
        {"0.0#", 5.126, "5,13", "up to the placeholders"},
        {".00", 5.5, "5,50", "integer digits appear even without integer placeholders"},
        {"0.00E+00", 12345, "1,23E+04", "scientific with the sign always"},
        {"0.00E-00", 12345, "1,23E04", "E- shows only negative signs"},
        {"0.00e-00", 0.00012345, "1,23e-04", "negative exponent"},
        {"00.0E+0", 12345, "12,3E+3", "two mantissa digits"},
        {"0.0E+0", 0, "0,0E+0", "zero in scientific"},
        {"0.00E+00", 9.999, "1,00E+01", "rounding carries into the exponent"},
        {"0.00;(0.00);'zero'", -5, "(5,00)", "the negative section writes its own sign"},
        {"0.00;(0.00);'zero'", 0, "zero", "zero section"},
        {"0.00;(0.00);'zero'", 0.001, "zero", "a value that rounds to zero takes the zero section"},
        {"0.00;(0.00);'zero'", -0.001, "zero", "also when negative"},
        {"0.00;;'zero'", -5, "-5,00", "an empty negative section uses the first with a minus"},
        {"0.00", -0.001, "0,00", "no minus on a zero result"},
        {"0.00", -0.0, "0,00", "negative zero"},
        {"'R$ '#,##0.00", 1500, "R$ 1.500,00", "quoted literal"},
        {"\"n\xBA \"0", 5, "n\xBA 5", "double-quoted Windows-1252 literal"},
        {"0.00 'a;b'", 1, "1,00 a;b", "a quoted ';' is no section break"},
        {"", 1.5, "1,5", "an empty format is FloatToStr"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Expected) << c.Why << ": " << c.Format;
    // Values that are not finite ignore the picture and come out as fixed words, with a minus for
    // negative infinity.
    EXPECT_EQ(FormatFloat("0", std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FormatFloat("0", -std::numeric_limits<double>::infinity()), "-INF");
}

// After the exponent's digits a picture is text: placeholders there stand for no digit. Each of
// these once read before the mantissa's digits (NUL bytes and stack into the printer stream).
TEST_F(SysUtils, FormatFloatWritesPlaceholdersAfterTheExponentAsText) {
    struct TCase {
        const char* Format;
        double Value;
        const char* Expected;
    };
    // The placeholders before the exponent set the number of mantissa digits: with "#00", -0.5
    // becomes 500 times 10^-3, so "-500e-3", and the rest of the picture is copied. In the last
    // case the negative section is used, so no minus is written.
    const TCase cases[] = {
        {"#00e-#0000000000000", 123.456, "123e0#0000000000000"},
        {"#00e-#0000000000000", -0.5, "-500e-3#0000000000000"},
        {"0E+00#.#,0", 7, "7E+00#.#,0"},
        {"0.0e+0 'e'#", 12345, "1,2e+4 e#"},
        {"#E-0;#E-0#", -2, "2E0#"},
    };
    for (const TCase& c : cases) EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Expected) << c.Format << " " << c.Value;
    // Whatever follows the exponent, nothing outside the text the picture and the digits make.
    for (const char* tail : {"#", "##########", "#0#0", ".##", ",#"})
        for (double v : {0.0, 1.0, -1e-300, 9.99e307}) {
            const std::string out = FormatFloat(std::string("#0e+") + tail, v);
            EXPECT_EQ(out.find('\0'), std::string::npos) << tail << " " << v;
            // The tail must come back unchanged, so a "." or "," in it stays as typed and is not
            // exchanged for the Brazilian separators.
            EXPECT_NE(out.find(tail), std::string::npos) << tail << " " << v << ": " << out;
        }
}

TEST_F(SysUtils, FormatFloatOfLongDoubleUsesItsPrecision) {
    // Where long double has no more precision than double, the 18 digits expected below cannot be
    // reached.
    if (std::numeric_limits<long double>::digits10 < 18) GTEST_SKIP() << "long double is no wider than double here";
    // The L suffix makes the division itself run in long double. Without it, as in the next line,
    // the extra digits are lost before the call.
    EXPECT_EQ(FormatFloat("0.000000000000000000", 1.0L / 3), "0,333333333333333333");
    EXPECT_EQ(FormatFloat("0.000000000000000000", 1.0 / 3), "0,333333333333333000");  // double: 15 digits
}

TEST_F(SysUtils, FloatToStrWritesTheShortestText) {
    // Fixed notation runs from 1E-4 up to 15 integer digits; outside that the exponent is written
    // without a plus or padding, as in "1E15". The limit of 15 significant digits makes 0.1 + 0.2
    // read "0,3", although the double is slightly larger.
    struct Case {
        double Value;
        const char* Expected;
        const char* Why;
    } cases[] = {
        {0, "0", "zero"},
        {1.5, "1,5", "decimal separator of the settings"},
        {-2.25, "-2,25", "negative"},
        {100, "100", "integer"},
        {0.1 + 0.2, "0,3", "15 digits hide the binary error"},
        {1.0 / 3, "0,333333333333333", "15 significant digits"},
        {2.0 / 3, "0,666666666666667", "rounded at the 15th digit"},
        {123456789012345, "123456789012345", "15 integer digits stay fixed"},
        {1e15, "1E15", "beyond 15 digits: scientific"},
        {1e100, "1E100", "large exponent"},
        {1e-4, "0,0001", "small but fixed"},
        {1.5e-7, "1,5E-7", "below 1E-4: scientific"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.Value), c.Expected) << c.Why;
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
}

TEST_F(SysUtils, TryStrToFloatReadsTheSettingsSeparator) {
    struct Case {
        const char* Text;
        bool Ok;
        double Value;
        const char* Why;
    } cases[] = {
        {"1,5", true, 1.5, "Brazilian decimal comma"},
        {"  -2,5  ", true, -2.5, "blanks around and a sign"},
        {"+3", true, 3, "plus sign"},
        {",5", true, 0.5, "no integer digits"},
        {"1,", true, 1, "no decimal digits"},
        {"1,5e3", true, 1500, "exponent"},
        {"2E-2", true, 0.02, "upper-case E and a negative exponent"},
        {"1.5", false, 0, "the point is not this locale's separator"},
        {"1.000,5", false, 0, "no thousands separators"},
        {"", false, 0, "empty"},
        {",", false, 0, "no digits"},
        {"1e", false, 0, "exponent without digits"},
        {"1,5x", false, 0, "trailing text"},
        {"1e999", false, 0, "beyond the range of double"},
    };
    for (const auto& c : cases) {
        // -99 is none of the expected values, so a call that returned true without storing a
        // result would fail the comparison. After a false return v is not checked.
        double v = -99;
        EXPECT_EQ(TryStrToFloat(c.Text, v), c.Ok) << c.Why;
        if (c.Ok) {
            EXPECT_DOUBLE_EQ(v, c.Value) << c.Why;
        }
    }
    // The settings given in the call decide the separator, so the point refused in the table above
    // is accepted here while the pin still says comma.
    TFormatSettings point = BrazilianFormatSettings();
    point.DecimalSeparator = '.';
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("1.5", v, point));
    EXPECT_EQ(v, 1.5);
}

TEST_F(SysUtils, StrToFloatNamesTheBadText) {
    EXPECT_EQ(StrToFloat("12,25"), 12.25);
    try {
        // The input holds the Windows-1252 byte for ç, and the message must quote it as UTF-8.
        // FAIL is reached only when nothing is thrown; an exception of another type is not caught
        // here and fails the test by itself.
        StrToFloat("x\xE7");
        FAIL() << "no error raised";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x\u00E7' is not a valid floating point value");  // UTF-8 for a person
    }
}

}  // namespace
}  // namespace linhagrafo
