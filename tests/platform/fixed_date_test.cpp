// The pinned clock that lets printed dates be compared with expected files.
#include <gtest/gtest.h>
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
         })
        EXPECT_FALSE(ParseIsoDateTime(bad).has_value()) << bad;
}

}  // namespace
}  // namespace linhagrafo
