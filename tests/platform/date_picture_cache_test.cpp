// Date-time pictures are read once and kept for the process-wide settings: what they write must
// follow those settings as soon as they are replaced, and match a picture read afresh.
#include <gtest/gtest.h>

#include <string>

#include "linhagrafo/platform/sysutils.h"

using namespace linhagrafo;

namespace {

TEST(DatePictureCache, ReplacedSettingsApplyToAPictureAlreadyUsed) {
    TFormatSettingsPin pin;  // Brazilian, put back at the end
    const TDateTime d = EncodeDate(2024, 3, 5);
    EXPECT_EQ(FormatDateTime("ddddd", d), "05/03/2024");
    EXPECT_EQ(FormatDateTime("dd/mm", d), "05/03");
    TFormatSettings iso = BrazilianFormatSettings();
    iso.ShortDateFormat = "yyyy-mm-dd";
    iso.DateSeparator = '.';
    iso.LongMonthNames[2] = "MARCH";
    SetFormatSettings(iso);
    EXPECT_EQ(FormatDateTime("ddddd", d), "2024-03-05") << "the short date named inside the picture";
    EXPECT_EQ(FormatDateTime("dd/mm", d), "05.03") << "the separator taken in while reading";
    EXPECT_EQ(FormatDateTime("mmmm", d), "MARCH") << "names are read from the settings in use";
    SetFormatSettings(BrazilianFormatSettings());
    EXPECT_EQ(FormatDateTime("ddddd", d), "05/03/2024") << "and back";
}

TEST(DatePictureCache, KeptPicturesWriteWhatAFreshReadingWrites) {
    TFormatSettingsPin pin;
    // A copy of the settings is not the process-wide object, so it is read afresh every time.
    const TFormatSettings copy = FormatSettings();
    const char* const pictures[] = {"ddddd", "tt", "c", "hh:nn am/pm", "dddd, d 'de' mmmm", "yy z", "t"};
    const TDateTime times[] = {EncodeDate(2024, 3, 5), EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 7),
                               EncodeDate(2000, 1, 1) + EncodeTime(0, 0, 1, 0)};
    // More pictures than are kept, twice over, so entries are both reused and replaced.
    for (int round = 0; round < 2; ++round)
        for (const char* p : pictures)
            for (TDateTime t : times) EXPECT_EQ(FormatDateTime(p, t), FormatDateTime(p, t, copy)) << p << " " << t;
}

TEST(DatePictureCache, TextAfterTheTimeOfCStaysAtMidnight) {
    TFormatSettingsPin pin;
    const TDateTime d = EncodeDate(2024, 3, 5);
    const TDateTime dt = d + EncodeTime(14, 7, 9, 0);
    // c leaves out its time at midnight; the text after it is not part of what is left out.
    EXPECT_EQ(FormatDateTime("c' fim'", d), "05/03/2024 fim");
    EXPECT_EQ(FormatDateTime("c' fim'", dt), "05/03/2024 14:07:09 fim");
    EXPECT_EQ(FormatDateTime("c|c", d), "05/03/2024|05/03/2024");
    EXPECT_EQ(FormatDateTime("c|c", dt), "05/03/2024 14:07:09|05/03/2024 14:07:09");
}

}  // namespace
