// Date-time pictures read once (TDateTimePicture, and the ones AppendFormatDateTime keeps): the
// pictures of fixed width are written as a copy of their text with the digits put in, the others
// step by step. Both must write, byte for byte, what the picture says, at the edges of the calendar
// and of the day, and follow the settings when they are replaced.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/sysutils.h"

using namespace linhagrafo;

namespace {

std::string Written(const char* Picture, TDateTime Value) {
    TDateTimePicture p(Picture);
    // The leading x proves that Append adds to what the string already holds: if it overwrote the
    // string instead, substr(1) would cut off the first character of the picture and the
    // comparison would fail.
    std::string out = "x";
    p.Append(out, Value);
    return out.substr(1);
}

TEST(DateTimePicture, WritesTheEdgesOfTheCalendarAndOfTheDay) {
    TFormatSettingsPin pin;  // Brazilian: dd/mm/yyyy, hh:nn:ss
    struct TCase {
        const char* Picture;
        double Value;
        const char* Text;
        const char* Why;
    };
    // Values count days from 30/12/1899. The whole part, cut towards zero, picks the day, and the
    // size of the fraction gives the time, even for negative values: -1.25 is day -1 (29/12/1899)
    // at 0.25 (06:00), while -0.75 is still day 0, at 18:00.
    const TCase cases[] = {
        {"c", 0, "30/12/1899", "the epoch, midnight: no time"},
        {"c", 0.5, "30/12/1899 12:00:00", "noon"},
        {"c", -1.25, "29/12/1899 06:00:00", "before the epoch the time still counts forward"},
        {"c", -0.75, "30/12/1899 18:00:00", "a negative fraction of the epoch's own day"},
        {"c", -693593, "01/01/0001", "the first day"},
        {"c", -693592.75, "02/01/0001 18:00:00", "the first days, with a time"},
        {"c", 2958465.99999999, "31/12/9999 23:59:59", "the last millisecond"},
        // The last double of the range rounds to the millisecond into the day after 31/12/9999,
        // which DecodeDate gives as 1/1/10000: a year of five digits.
        {"c", std::nextafter(2958466.0, 0.0), "01/01/10000", "rounded past the last day"},
        {"dd/mm/yyyy hh:nn:ss.zzz", std::nextafter(2958466.0, 0.0), "01/01/10000 00:00:00.000", "and with a time"},
        {"yymmdd", std::nextafter(2958466.0, 0.0), "000101", "two digits of that year"},
        {"c", 45356.99999999999, "06/03/2024", "rounded to the millisecond into the next day, at midnight"},
        {"c", 45356.000005, "05/03/2024", "less than a second after midnight is midnight for c"},
        {"c", 1.0000000001, "31/12/1899", "a rounding error after midnight"},
        {"yyyy-mm-dd hh:nn:ss.zzz", 45356.000006, "2024-03-05 00:00:00.518", "milliseconds, three digits"},
        {"yyyy-mm-dd hh:nn:ss.zzz", 2958465.99999999, "9999-12-31 23:59:59.999", "the widest year"},
        {"yyyy-mm-dd hh:nn:ss.zzz", -693593, "0001-01-01 00:00:00.000", "a year of one digit, padded"},
        {"yyyy-mm-dd hh:nn:ss.zzz", 45356.99999999999, "2024-03-06 00:00:00.000", "rounded into the next day"},
        {"dd/mm/yy hh:nn", -693593, "01/01/01 00:00", "two-digit year of year 1"},
        {"dd/mm/yy hh:nn", 2958465.99999999, "31/12/99 23:59", "two-digit year of 9999"},
        {"ddddd", 36526.125, "01/01/2000", "the short date alone"},
        {"tt", -1.25, "06:00:00", "the long time alone"},
        {"hh:nn:ss", 45356.99999999999, "00:00:00", "midnight written out"},
        {"d/m/yyyy h:n:s", 45356.99999999999, "6/3/2024 0:0:0", "numbers of one or two digits"},
        {"d/m/yyyy h:n:s", 2958465.99999999, "31/12/9999 23:59:59", "and of two"},
        {"hh:nn am/pm", 0, "12:00 am", "midnight on a twelve-hour clock"},
        {"hh:nn am/pm", -0.75, "06:00 pm", "afternoon"},
        {"dddd, d 'de' mmmm 'de' yyyy", -693593, "segunda-feira, 1 de janeiro de 0001", "names of the first day"},
        {"dddd, d 'de' mmmm 'de' yyyy", 0, "s\xE1" "bado, 30 de dezembro de 1899", "names in Windows-1252"},
        {"c' fim'", 45356, "05/03/2024 fim", "text after c is written at midnight too"},
        {"c' fim'", 45356.5, "05/03/2024 12:00:00 fim", "and at noon"},
        {"c|c", 45356.5, "05/03/2024 12:00:00|05/03/2024 12:00:00", "two groups left out at midnight"},
        {"c|c", 45356, "05/03/2024|05/03/2024", "both left out"},
        {"", 45356.5, "05/03/2024 12:00:00", "an empty picture is c"},
        {"'hoje' dd", 45356, "hoje 05", "quoted text"},
    };
    // Each case goes through a picture object, the process-wide settings and a separate copy of
    // the settings, so a kept picture and a fresh reading are held to the same literal text.
    for (const TCase& c : cases) {
        EXPECT_EQ(Written(c.Picture, c.Value), c.Text) << c.Picture << " " << c.Why;
        EXPECT_EQ(FormatDateTime(c.Picture, c.Value), c.Text) << c.Picture << " " << c.Why;
        const TFormatSettings copy = FormatSettings();  // read afresh every time
        EXPECT_EQ(FormatDateTime(c.Picture, c.Value, copy), c.Text) << c.Picture << " " << c.Why;
        // A picture of fixed width may write the value in place; what it writes is the same text.
        char buf[TDateTimePicture::kShortText];
        // A negative result means the picture is not written in place, and the case then rests on
        // the three checks above. Otherwise n is the length, and the string is built from it
        // rather than from a terminator.
        if (const int n = TDateTimePicture(c.Picture).Write(buf, c.Value); n >= 0) {
            EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.Text) << c.Picture << " " << c.Why << ", in place";
        }
    }
}

TEST(DateTimePicture, AValueThatIsNoDateRaisesAndWritesNothing) {
    TFormatSettingsPin pin;
    for (const char* picture : {"c", "ddddd", "d/m/yy", "dddd"})
        // -693594 is the last moment of the year 0; -693593.1 is 1 January 0001 at 02:24 (its time
        // counts away from zero), a date.
        for (double v : {2958466.0, -693594.0, -693594.5, 1e12, -1e12, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            TDateTimePicture p(picture);
            std::string out = "before";
            EXPECT_THROW(p.Append(out, v), EConvertError) << picture << " " << v;
            EXPECT_EQ(out, "before") << picture << " " << v;
        }
}

TEST(DateTimePicture, WritesWhatAFreshReadingWritesOverTheCalendar) {
    const TFormatSettings settings[] = {BrazilianFormatSettings(), DefaultFormatSettings()};
    const char* const pictures[] = {"c", "ddddd", "tt", "t", "yyyy-mm-dd hh:nn:ss.zzz", "d/m/yy h:n",
                                    "hh:nn am/pm", "mmm dddd", "c' fim'", "yymmdd"};
    for (const TFormatSettings& s : settings) {
        // The pin makes s the process-wide settings for this pass, which p follows, while
        // FormatDateTime below is handed s itself and so reads the picture afresh. The two paths
        // must agree under both sets of settings.
        TFormatSettingsPin pin(s);
        for (const char* picture : pictures) {
            TDateTimePicture p(picture);
            // Every 997th day of the calendar, at a time that moves through the day.
            for (double day = -693593; day < 2958466; day += 997) {
                // The added fraction is below 1, so v stays inside the calendar. For negative days
                // it also changes the day: -693593 gets 0.41 and becomes -693592.59, which reads
                // as day -693592 at 0.59, about 14:09.
                const double v = day + std::fmod(std::fabs(day) * 0.37, 1.0);
                std::string out;
                p.Append(out, v);
                ASSERT_EQ(out, FormatDateTime(picture, v, s)) << picture << " " << v;
            }
        }
    }
}

TEST(DateTimePicture, FollowsReplacedSettingsAndANewFormat) {
    TFormatSettingsPin pin;
    // The same object is used across the change of settings below, so anything it worked out from
    // the old short date has to be renewed by itself, without a call to SetFormat.
    TDateTimePicture p("ddddd");
    std::string out;
    p.Append(out, 45356);
    EXPECT_EQ(out, "05/03/2024");
    TFormatSettings iso = BrazilianFormatSettings();
    iso.ShortDateFormat = "yyyy-mm-dd";
    SetFormatSettings(iso);
    out.clear();
    p.Append(out, 45356);
    EXPECT_EQ(out, "2024-03-05") << "the short date of the settings in use";
    // The replaced settings are still in force here, but they differ from the Brazilian ones only
    // in the short date. The separator is still a slash, hence 05/03.
    p.SetFormat("dd/mm");
    out.clear();
    p.Append(out, 45356);
    EXPECT_EQ(out, "05/03");
    EXPECT_EQ(p.Format(), "dd/mm");
}

}  // namespace

namespace {

TEST(DateTimePicture, WritesAFixedWidthPictureWhereItIsToldAndNoOtherKind) {
    TFormatSettingsPin pin;
    struct TCase {
        const char* Picture;
        bool Fixed;
    };
    // Fixed tells which pictures Write accepts. c is among them although it has two lengths, 10
    // characters at midnight and 19 otherwise, but text after c or a second c rules it out. The
    // am/pm picture is refused too, so a caller needs Append to fall back on when Write returns
    // -1.
    const TCase cases[] = {{"dd/mm/yyyy", true}, {"c", true},  {"tt", true},   {"yyyy-mm-dd hh:nn:ss.zzz", true},
                           {"yymmdd", true},     {"c' fim'", false}, {"c|c", false}, {"d/m/yy", false},
                           {"mmm", false},       {"hh:nn am/pm", false}, {"z", false}};
    for (const TCase& c : cases) {
        TDateTimePicture p(c.Picture);
        for (double v : {45356.0, 45356.5, -1.25, -693593.0, 2958465.99999999}) {
            char buf[TDateTimePicture::kShortText];
            const int n = p.Write(buf, v);
            if (!c.Fixed) {
                EXPECT_EQ(n, -1) << c.Picture;
                continue;
            }
            // This has to stop the test before the next line, where a negative n cast to size_t
            // would become a huge length.
            ASSERT_GE(n, 0) << c.Picture;
            EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), Written(c.Picture, v)) << c.Picture << " " << v;
        }
        char buf[TDateTimePicture::kShortText];
        // This runs for the refused pictures as well: a value outside the calendar raises an error
        // even where a valid one would only give -1.
        EXPECT_THROW(p.Write(buf, 2958466), EConvertError) << c.Picture;
    }
}

TEST(DateTimePicture, TheCalendarOfAFixedPictureIsDecodeDatesDayByDay) {
    TFormatSettingsPin pin;
    TDateTimePicture p("yyyy-mm-dd");
    // An ASSERT inside the lambda returns from the lambda alone, so a mismatch ends its own range
    // and the ranges after it are still checked.
    auto check = [&](int From, int To) {
        for (int d = From; d <= To; ++d) {
            int y = 0, m = 0, day = 0;
            DecodeDate(d, y, m, day);
            char expected[16];
            std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", y, m, day);
            char buf[TDateTimePicture::kShortText];
            ASSERT_EQ(p.Write(buf, d), 10);
            ASSERT_EQ(std::string(buf, 10), expected) << d;
        }
    };
    // Every day of the first and last years, around 1900 (no leap day), 2000 (a leap day) and
    // 2100, and every 13th day in between.
    check(-693593, -693593 + 800);
    // Day 60 is 28/02/1900 and day 61 is 01/03/1900, so this range crosses the missing leap day as
    // well as the epoch, where the values change sign.
    check(-800, 800);
    // Day 36585 is 29/02/2000, the leap day that a year divisible by 400 keeps.
    check(36400, 37300);
    // Day 73109 is 28/02/2100 and is followed directly by 1 March.
    check(73000, 73500);
    check(2958465 - 800, 2958465);
    // Each pass checks 13 days in a row and then moves on 1261 days, which samples one day in 97.
    // The last block starts at 2958263, so d + 12 does not run past the end of the calendar.
    for (int d = -693593; d <= 2958465; d += 13 * 97) check(d, d + 12);
}

}  // namespace

namespace {

template <class... T>
std::string Print(const char* Format, T... Parts) {
    // The longest text printed here has 21 characters. snprintf would cut anything over 63 short
    // without an error, so a longer expected text needs a larger buffer.
    char b[64];
    std::snprintf(b, sizeof b, Format, Parts...);
    return b;
}

// The pictures of fixed width against the parts DecodeDate and DecodeTime give, written here by
// hand: the parts in every order, one part twice, a date with a time.
TEST(DateTimePicture, FixedPicturesWriteTheDecodedParts) {
    TFormatSettingsPin pin;
    struct TCase {
        const char* Picture;
        // A plain function pointer is enough because the lambdas capture nothing. They all take
        // the seven parts, leaving unused ones unnamed, so that they share one type and fit one
        // table.
        std::string (*Expected)(int Y, int M, int D, int H, int N, int S, int Z);
    };
    const TCase cases[] = {
        {"dd/mm/yyyy", [](int Y, int M, int D, int, int, int, int) { return Print("%02d/%02d/%04d", D, M, Y); }},
        {"mm-dd-yy", [](int Y, int M, int D, int, int, int, int) { return Print("%02d-%02d-%02d", M, D, Y % 100); }},
        {"yyyymmdd", [](int Y, int M, int D, int, int, int, int) { return Print("%04d%02d%02d", Y, M, D); }},
        {"yy.mm", [](int Y, int M, int, int, int, int, int) { return Print("%02d.%02d", Y % 100, M); }},
        {"dd 'e' dd", [](int, int, int D, int, int, int, int) { return Print("%02d e %02d", D, D); }},
        {"yyyy yy", [](int Y, int, int, int, int, int, int) { return Print("%04d %02d", Y, Y % 100); }},
        {"dd/mm/yy hh:nn:ss.zzz",
         [](int Y, int M, int D, int H, int N, int S, int Z) {
             return Print("%02d/%02d/%02d %02d:%02d:%02d.%03d", D, M, Y % 100, H, N, S, Z);
         }},
        {"hh:nn:ss dd/mm/yyyy",
         [](int Y, int M, int D, int H, int N, int S, int) { return Print("%02d:%02d:%02d %02d/%02d/%04d", H, N, S, D, M, Y); }},
        {"c",  // Brazilian: the short date, and the long time unless it is midnight
         [](int Y, int M, int D, int H, int N, int S, int) {
             // Milliseconds are left out of the test on purpose of the picture itself: c drops the
             // time when hour, minute and second are all 0, so a value 0.4 seconds after midnight
             // prints as the date alone.
             return Print("%02d/%02d/%04d", D, M, Y) + (H || N || S ? Print(" %02d:%02d:%02d", H, N, S) : "");
         }},
    };
    for (const TCase& c : cases) {
        TDateTimePicture picture(c.Picture);
        for (double day = -693593; day < 2958466; day += 1009) {
            // A time through the day, and every fifth value at midnight exactly.
            const double v = static_cast<long>(day) % 5 == 0 ? day : day + std::fmod(std::fabs(day) * 0.61, 1.0);
            int y, m, d, h, n, s, z;
            // The parts are decoded from v and not from day, since a fraction added to a negative
            // day lands on another one: -693593 plus 0.73 is -693592.27, which is day -693592 at
            // 0.27.
            DecodeDate(v, y, m, d);
            DecodeTime(v, h, n, s, z);
            char buf[TDateTimePicture::kShortText];
            const int len = picture.Write(buf, v);
            ASSERT_GE(len, 0) << c.Picture;
            ASSERT_EQ(std::string(buf, static_cast<size_t>(len)), c.Expected(y, m, d, h, n, s, z))
                << c.Picture << " " << v;
        }
    }
}

}  // namespace
