// The clock override that lets printed dates be compared with expected files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {
namespace {

class FixedDate : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("LINHAGRAFO_FIXED_DATE"); }
    static void Fix(const char* V) { setenv("LINHAGRAFO_FIXED_DATE", V, 1); }
};

TEST_F(FixedDate, DateAndTimePinTheClock) {
    Fix("2026-01-31T10:20:30");
    const TDateTime expected = EncodeDate(2026, 1, 31) + EncodeTime(10, 20, 30, 0);
    EXPECT_DOUBLE_EQ(Now(), expected);
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2026, 1, 31));
    EXPECT_NEAR(Time(), EncodeTime(10, 20, 30, 0), 1e-9);
    EXPECT_EQ(DateTimeToStr(Now(), BrazilianFormatSettings()), "31/01/2026 10:20:30");
}

TEST_F(FixedDate, ADateAloneIsMidnight) {
    Fix("2026-02-28");
    EXPECT_DOUBLE_EQ(Now(), EncodeDate(2026, 2, 28));
}

TEST_F(FixedDate, MalformedValuesLeaveTheClock) {
    // Each would pin a wrong or impossible moment if it were taken: the clock is read instead, so
    // the result is within an hour of the clock read without the variable.
    const char* cases[] = {
        "2026-02-30",           // no such day
        "2026-01-31T25:00:00",  // no such hour
        "2026-01-31 10:20:30",  // blank instead of T
        "2026-01-31T10:20",     // seconds missing
        "yesterday",
        "2026-01-31x",  // trailing text
    };
    for (const char* c : cases) {
        unsetenv("LINHAGRAFO_FIXED_DATE");
        const TDateTime clock = Now();
        Fix(c);
        EXPECT_NEAR(Now(), clock, 1.0 / 24) << c;
    }
}

}  // namespace
}  // namespace linhagrafo
