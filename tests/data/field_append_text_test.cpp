// TField::AppendText, the form of AsString that report cells write into their own storage: it must
// give AsString's text for every kind of value and field, after whatever the buffer held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/platform/sysutils.h"

using namespace linhagrafo;

namespace {

// Puts one value of each kind through three ways of writing it: AppendText, AsString and
// WriteShortText. The first two must agree for every column; the third may decline, but must do so
// for exactly the columns not listed as short.
TEST(FieldAppendText, GivesAsStringAfterWhatTheBufferHolds) {
    TFormatSettingsPin pin;  // Brazilian: dd/mm/yyyy, hh:nn:ss, decimal comma
    TMemDataSet ds(nullptr);
    struct TColumn {
        const char* Name;
        TFieldType Type;
        TFieldValue Value;
        const char* Text;
        const char* Why;
    };
    const double day = EncodeDate(2024, 3, 5);
    const double time = EncodeTime(14, 7, 9, 0);
    // Day numbers count from 30/12/1899, so 45356 is 05/03/2024. The DX value is the largest
    // double below 2958466, a hair before midnight at the end of 31/12/9999; rounding the time
    // carries it into the next day and a fifth digit in the year.
    const TColumn columns[] = {
        {"S", ftString, std::string("Jo\xE3o"), "Jo\xE3o", "text as it is"},
        {"I", ftInteger, int64_t{-9223372036854775807 - 1}, "-9223372036854775808", "the widest integer"},
        {"Z", ftInteger, int64_t{0}, "0", "zero has a digit"},
        {"IF", ftFloat, int64_t{3}, "3", "an integer in a float field goes through FloatToStr"},
        {"F", ftFloat, 1234.5L, "1234,5", "decimal comma"},
        {"D", ftDate, static_cast<long double>(day), "05/03/2024", "short date"},
        {"DI", ftDate, int64_t{45356}, "05/03/2024", "a date held as whole days"},
        {"T", ftTime, static_cast<long double>(time), "14:07:09", "long time"},
        {"DT", ftDateTime, static_cast<long double>(day + time), "05/03/2024 14:07:09", "date and time"},
        {"DM", ftDateTime, static_cast<long double>(day), "05/03/2024", "no time at midnight"},
        {"DX", ftDateTime, static_cast<long double>(std::nextafter(2958466.0, 0.0)), "01/01/10000",
         "rounded past 31/12/9999: a year of five digits"},
        {"B", ftBoolean, true, "True", "booleans in words"},
        {"N", ftString, TFieldValue{}, "", "null is empty"},
    };
    // All values go into one record, filled in the same loop that defines the fields so that
    // positions match.
    std::vector<TFieldValue> record;
    for (const auto& c : columns) {
        ds.AddFieldDef(c.Name, c.Type);
        record.push_back(c.Value);
    }
    ds.AppendRecord(record);
    ds.Open();
    // What a cell writes in a short buffer: integers, dates of a fixed picture, booleans, null.
    const std::string shortOnes[] = {"I", "Z", "D", "DI", "T", "DT", "DM", "B", "N"};
    for (const auto& c : columns) {
        const TField* field = ds.FieldByName(c.Name);
        // The mark in front shows that AppendText adds to the buffer and does not overwrite it.
        std::string out = "x|";
        field->AppendText(out);
        EXPECT_EQ(out, std::string("x|") + c.Text) << c.Why;
        EXPECT_EQ(field->AsString(), c.Text) << c.Why;
        char buf[TField::kShortText];
        const int n = field->WriteShortText(buf);
        // The list holds std::string, so names are compared by content and not by pointer.
        if (std::find(std::begin(shortOnes), std::end(shortOnes), c.Name) != std::end(shortOnes)) {
            // Must stop the test on failure: a negative count cast to size_t below would become a
            // huge length.
            ASSERT_GE(n, 0) << c.Why;
            EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.Text) << c.Why;
        } else {
            EXPECT_EQ(n, -1) << c.Why << ": written by AppendText alone";
        }
    }
}

TEST(FieldAppendText, ShortTextOfEveryIntegerAndOfDatesOfEveryPicture) {
    TFormatSettingsPin pin;
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("I", ftInteger);
    ds.AddFieldDef("D", ftDate);
    ds.AddFieldDef("T", ftDateTime);
    const int64_t values[] = {0, 7, -7, 99, 100, -100, 123456789, -9223372036854775807 - 1, 9223372036854775807};
    // The remainder brings large values down to day numbers near the calendar's range and keeps
    // their sign: 123456789 gives 456789 and the lowest integer gives -775808. The added 0.25 puts
    // a time of day in the third field, 06:00 for days from 0 on.
    for (int64_t v : values) ds.AppendRecord({v, v % 3000000, static_cast<long double>(v % 3000000) + 0.25L});
    ds.AppendRecord({89.0L, 45356.5L, 45356.0L});  // a whole number held as a fraction; midnight
    ds.Open();
    // Compares the short form with AppendText for each field of each record under the settings in
    // force. It starts again from First, so it can be run after every change of settings on the
    // same open dataset.
    auto check = [&](const char* Why) {
        for (ds.First(); !ds.Eof(); ds.Next())
            for (int f = 0; f < ds.FieldCount(); ++f) {
                const TField* field = ds.Fields(f);
                std::string expected;
                try {
                    field->AppendText(expected);
                } catch (const EConvertError&) {
                    char buf[TField::kShortText];
                    // Where a value has no date text, both forms must raise; a count of -1 here
                    // would not be enough.
                    EXPECT_THROW(field->WriteShortText(buf), EConvertError) << Why;
                    continue;
                }
                char buf[TField::kShortText];
                const int n = field->WriteShortText(buf);
                // A refusal passes only in the run called "names". Why is turned into a
                // std::string so that its content is compared, not its address.
                if (n >= 0) EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), expected) << Why << " " << f;
                else EXPECT_EQ(std::string(Why), "names") << "only a picture with names is written by AppendText alone";
            }
    };
    check("dd/mm/yyyy");
    // The records stay as they are and only the settings change, so this also shows that a field
    // writes its text with the settings in force at the time of reading, not those at opening.
    TFormatSettings s = BrazilianFormatSettings();
    s.ShortDateFormat = "yyyy-mm-dd";
    s.LongTimeFormat = "hh:nn:ss.zzz";
    SetFormatSettings(s);
    check("ISO");
    // A picture with a month name has no fixed length, which is why WriteShortText may decline it
    // and leave it to AppendText.
    s.ShortDateFormat = "d 'de' mmmm";
    SetFormatSettings(s);
    check("names");
}

TEST(FieldAppendText, ANonDateIsTheSameErrorAsAsString) {
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("D", ftDate);
    ds.AppendRecord({1.0e12L});  // far beyond 31 December 9999
    ds.Open();
    std::string out;
    // AppendText has to fail just as AsString does, so that a cell does not end up with an
    // invented or empty date.
    EXPECT_THROW(ds.FieldByName("D")->AsString(), EConvertError);
    EXPECT_THROW(ds.FieldByName("D")->AppendText(out), EConvertError);
}

TEST(FieldAppendText, AppendFormatDateTimeKeepsTheTextBefore) {
    TFormatSettingsPin pin;
    std::string out = "em ";
    AppendFormatDateTime(out, "dd 'de' mmmm 'de' yyyy", EncodeDate(2024, 3, 5));
    // The expected text is built with FormatDateTime, so the test holds the two functions to the
    // same result without spelling out the month name.
    EXPECT_EQ(out, "em " + FormatDateTime("dd 'de' mmmm 'de' yyyy", EncodeDate(2024, 3, 5)));
    std::string empty;
    AppendFormatDateTime(empty, "", EncodeDate(2024, 3, 5));
    EXPECT_EQ(empty, "05/03/2024") << "an empty picture is \"c\"";
}

}  // namespace

namespace {

// What a cell prints of a field with a display format, appended after what its storage holds:
// the same text as DisplayText, for every kind of field and of value (the texts are those the
// field wrote before its pictures were kept by the field).
TEST(FieldAppendText, DisplayTextAppendedForEveryKindOfFormat) {
    TFormatSettingsPin pin;  // Brazilian
    struct TCase {
        TFieldType Type;
        const char* Format;
        TFieldValue Value;
        const char* Text;
        const char* Why;
    };
    // The lowest value is written as a subtraction because 9223372036854775808 without its sign
    // does not fit a signed 64-bit literal.
    const int64_t lowest = -9223372036854775807 - 1, highest = 9223372036854775807;
    // The two extreme integers show how many digits survive: the lowest keeps 15,
    // 9.22337203685478, and the highest 18, 9.22337203685477581, with zeros filling the places
    // after them. Day numbers follow the calendar of the fields: day 1 is 31/12/1899 and day 7
    // falls in January 1900.
    const TCase cases[] = {
        {ftInteger, "#,##0.00", int64_t{-1}, "-1,00", "a negative integer"},
        {ftInteger, "#,##0.00", int64_t{0}, "0,00", "zero"},
        {ftInteger, "#,##0.00", lowest, "-9.223.372.036.854.780.000,00", "the lowest integer, on a double's digits"},
        {ftInteger, "0", highest, "9223372036854775810", "the highest, on a long double's"},
        {ftInteger, "0", 89.9L, "90", "a fraction in an integer field, rounded by the picture"},
        {ftInteger, "#,##0.00", std::string("12,5"), "12,50", "text that reads as a number"},
        {ftInteger, "#,##0.00", std::string("Jo\xE3o"), "Jo\xE3o", "text that does not"},
        {ftInteger, "#,##0.00", TFieldValue{}, "", "null"},
        {ftFloat, "#,##0.00", 0.1L, "0,10", "a float"},
        {ftFloat, "#,##0.00", 9.3e18L, "9.300.000.000.000.000.000,00", "a large float"},
        {ftCurrency, "#,##0.00", -1.5L, "-1,50", "money"},
        {ftFloat, "#,##0.00", static_cast<long double>(std::nan("")), "NAN", "not a number"},
        {ftDate, "dd/mm/yy", int64_t{45356}, "05/03/24", "a date held as whole days"},
        {ftDate, "c", 45356.5L, "05/03/2024 12:00:00", "a date field shows the time its picture asks for"},
        {ftDateTime, "mmmm", int64_t{7}, "janeiro", "a month name"},
        {ftDateTime, "dd/mm/yy", true, "31/12/99", "a boolean in a date field is day 1"},
        {ftDate, "dd/mm/yy", std::string("123"), "123", "text in a date field is written as it is"},
        {ftDate, "dd/mm/yy", TFieldValue{}, "", "a null date"},
        {ftBoolean, "Sim;N\xE3o", true, "Sim", "the text for true"},
        {ftBoolean, "Sim;N\xE3o", false, "N\xE3o", "the text for false"},
        {ftBoolean, "Sim;N\xE3o", std::string(" true "), "Sim", "text that reads as true"},
        {ftBoolean, "yes", false, "", "no text for false"},
        {ftBoolean, "yes", int64_t{2}, "yes", "a number that is not zero"},
        {ftString, "#,##0.00", std::string("7"), "7", "text fields ignore the format"},
        {ftInteger, "", int64_t{-7}, "-7", "no format: the edit text"},
    };
    for (const TCase& c : cases) {
        // A new dataset for each case, because the field's type changes from one to the next.
        TMemDataSet ds(nullptr);
        ds.AddFieldDef("F", c.Type);
        ds.AppendRecord({c.Value});
        ds.Open();
        TField* field = ds.FieldByName("F");
        field->SetDisplayFormat(c.Format);
        std::string out = "x|";
        field->AppendDisplayText(out);
        EXPECT_EQ(out, std::string("x|") + c.Text) << c.Why;
        // DisplayText is asked after AppendDisplayText on the same field, so it also shows that
        // the first call leaves nothing behind that alters the second.
        EXPECT_EQ(field->DisplayText(), c.Text) << c.Why;
    }
}

TEST(FieldAppendText, IntegersAtEveryCountOfDigits) {
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("I", ftLargeint);
    // 0, then 9, 10, 99, 100, ... and their negatives: every length, both sides of each power of ten.
    std::vector<int64_t> values = {0, -9223372036854775807 - 1, 9223372036854775807};
    // Takes p - 1, p and p + 1 with their negatives for each power of ten, such as 99, 100 and
    // 101. The first round yields 0 twice, which does no harm.
    for (int64_t p = 1;; p *= 10) {
        for (int64_t v : {p - 1, p, p + 1}) {
            values.push_back(v);
            values.push_back(-v);
        }
        // Leaves the loop before the multiplication would overflow: 10^18 is still handled, and
        // 10^19 does not fit in 64 bits.
        if (p > 9223372036854775807 / 10) break;
    }
    for (int64_t v : values) ds.AppendRecord({v});
    ds.Open();
    // Walks the list and the dataset in step: the records were appended in the order of values,
    // and Next at the end of each round keeps the two together.
    for (int64_t v : values) {
        std::string out = "n=";
        ds.FieldByName("I")->AppendText(out);
        EXPECT_EQ(out, "n=" + std::to_string(v));
        ds.Next();
    }
}

}  // namespace
