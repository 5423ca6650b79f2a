// The pinned clock that lets printed dates be compared with expected files.
#include <gtest/gtest.h>

#include <optional>
#include <vector>
#include <stdlib.h>

#include <string>

#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {
namespace {

class FixedDate : public ::testing::Test {
protected:
    void TearDown() override { ClearFixedClock(); }
};

TEST_F(FixedDate, APinnedMomentIsWhatNowDateAndTimeRead) {
    SetFixedClock(EncodeDate(2026, 1, 31) + EncodeTime(10, 20, 30, 0));
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2026, 1, 31));
    EXPECT_NEAR(Time(), EncodeTime(10, 20, 30, 0), 1e-9);
    EXPECT_EQ(DateTimeToStr(Now(), BrazilianFormatSettings()), "31/01/2026 10:20:30");
    ClearFixedClock();
    EXPECT_GT(Now(), EncodeDate(2026, 1, 31) + 1) << "cleared, the system clock is read again";
}

TEST_F(FixedDate, TheLibraryReadsNoVariableOfTheTool) {
    // The tool turns LINHAGRAFO_FIXED_DATE into SetFixedClock; a program of its own that happens to
    // run with the variable set keeps its clock.
    setenv("LINHAGRAFO_FIXED_DATE", "2001-02-03", 1);
    EXPECT_NE(Date(), EncodeDate(2001, 2, 3));
    unsetenv("LINHAGRAFO_FIXED_DATE");
}

TEST(ParseIsoDateTime, TakesTheTwoFormsAndNothingElse) {
    EXPECT_EQ(ParseIsoDateTime("2026-01-31T10:20:30"), EncodeDate(2026, 1, 31) + EncodeTime(10, 20, 30, 0));
    EXPECT_EQ(ParseIsoDateTime("2026-02-28"), EncodeDate(2026, 2, 28));
    // Each would pin a wrong or impossible moment if it were taken.
    for (const char* bad : {
             "2026-02-30",           // no such day
             "2026-01-31T25:00:00",  // no such hour
             "2026-01-31 10:20:30",  // blank instead of T
             "2026-01-31T10:20",     // seconds missing
             "yesterday",
             "2026-01-31x",  // trailing text
             "",
             // Every digit is where the form puts it: scanf-like readers took these.
             "1-01-01", "6012-11-3", "2026-01-\t31", "2026-01-31T10:\t20:30", " 2026-01-31", "+2026-01-31",
             "2026-+1-31", "0000-01-01", "2026-01-31T10:20:30.5",
         })
        EXPECT_FALSE(ParseIsoDateTime(bad).has_value()) << bad;
}

// A database's text has its own habits (a space before the time, no seconds, a fraction); they
// are taken only when asked for, and still digit by digit.
TEST(ParseIsoDateTime, DatabaseFormsAreTakenWhenAskedFor) {
    const TDateTime day = EncodeDate(2024, 3, 5);
    struct TCase {
        const char* Text;
        std::optional<TDateTime> Value;
    };
    const TCase cases[] = {
        {"2024-03-05 10:30:00", day + EncodeTime(10, 30, 0, 0)},
        {"2024-03-05T10:30", day + EncodeTime(10, 30, 0, 0)},
        {"2024-03-05 10:30:00.25", day + EncodeTime(10, 30, 0, 250)},
        {"2024-03-05 10:30:00,1239", day + EncodeTime(10, 30, 0, 123)},  // finer than milliseconds: dropped
        {"2024-03-05", day},
        {"2024-03-05  10:30", std::nullopt},
        {"2024-03-05 10:30:00.", std::nullopt},
        {"2024-3-05 10:30", std::nullopt},
    };
    for (const TCase& c : cases) EXPECT_EQ(ParseIsoDateTime(c.Text, true), c.Value) << c.Text;
    EXPECT_EQ(ParseIsoTime("13:45:30.25", true), EncodeTime(13, 45, 30, 250));
    EXPECT_FALSE(ParseIsoTime("13:45", false).has_value());
    EXPECT_FALSE(ParseIsoTime("1:45:30", true).has_value());
}

// Before 30 December 1899 the day counts down and the time forward: 06:00 of 29 December 1899
// is -1.25, and it prints as 06:00, not as 18:00 (which -0.75 would be).
TEST(ParseIsoDateTime, ATimeBeforeTheEpochIsCountedForwardFromItsMidnight) {
    const auto v = ParseIsoDateTime("1899-12-29T06:00:00");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, -1.25);
    int h = 0, m = 0, sec = 0, ms = 0, y = 0, mo = 0, d = 0;
    DecodeTime(*v, h, m, sec, ms);
    DecodeDate(*v, y, mo, d);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, m}), std::vector<int>({1899, 12, 29, 6, 0}));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", *v), "1899-12-29 06:00:00");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", *ParseIsoDateTime("0001-01-01T23:59:59")), "0001-01-01 23:59:59");
}

}  // namespace
}  // namespace linhagrafo
