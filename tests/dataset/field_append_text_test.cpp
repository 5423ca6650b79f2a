// TField::AppendText, the form of AsString that report cells write into their own storage: it must
// give AsString's text for every kind of value and field, after whatever the buffer held.
#include <gtest/gtest.h>

#include <string>

#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/platform/sysutils.h"

using namespace linhagrafo;

namespace {

// A table drives the test: each row becomes one field of a single record, and the loop reads that
// field both ways. AppendText must leave "x|" in front and add the same text AsString returns, so
// a conversion that clears the buffer or differs between the two calls fails with the row's
// reason.
TEST(FieldAppendText, GivesAsStringAfterWhatTheBufferHolds) {
    // The expected texts hold only under these settings, so the pin has to live through every
    // conversion below.
    TFormatSettingsPin pin;  // Brazilian: dd/mm/yyyy, hh:nn:ss, decimal comma
    TMemDataSet ds(nullptr);
    struct TColumn {
        const char* Name;
        TFieldType Type;
        TFieldValue Value;
        const char* Text;
        const char* Why;
    };
    // A date is a count of days and a time a fraction of one: 5 March 2024 is 45356 and 14:07:09
    // is 50829 of 86400 seconds, about 0.588, so their sum carries both.
    const double day = EncodeDate(2024, 3, 5);
    const double time = EncodeTime(14, 7, 9, 0);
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
        {"B", ftBoolean, true, "True", "booleans in words"},
        {"N", ftString, TFieldValue{}, "", "null is empty"},
    };
    std::vector<TFieldValue> record;
    // Field and value are added in the same pass, since the record matches values to fields by
    // position.
    for (const auto& c : columns) {
        ds.AddFieldDef(c.Name, c.Type);
        record.push_back(c.Value);
    }
    ds.AppendRecord(record);
    ds.Open();
    for (const auto& c : columns) {
        const TField* field = ds.FieldByName(c.Name);
        std::string out = "x|";
        field->AppendText(out);
        EXPECT_EQ(out, std::string("x|") + c.Text) << c.Why;
        EXPECT_EQ(field->AsString(), c.Text) << c.Why;
    }
}

TEST(FieldAppendText, ANonDateIsTheSameErrorAsAsString) {
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("D", ftDate);
    // The value is well formed as a number and fails only on conversion, so both calls must throw.
    // No settings are pinned because no text is compared.
    ds.AppendRecord({1.0e12L});  // far beyond 31 December 9999
    ds.Open();
    std::string out;
    EXPECT_THROW(ds.FieldByName("D")->AsString(), EConvertError);
    EXPECT_THROW(ds.FieldByName("D")->AppendText(out), EConvertError);
}

TEST(FieldAppendText, AppendFormatDateTimeKeepsTheTextBefore) {
    TFormatSettingsPin pin;
    std::string out = "em ";
    AppendFormatDateTime(out, "dd 'de' mmmm 'de' yyyy", EncodeDate(2024, 3, 5));
    EXPECT_EQ(out, "em " + FormatDateTime("dd 'de' mmmm 'de' yyyy", EncodeDate(2024, 3, 5)));
    std::string empty;
    // The picture is empty, not the date; the date has no time part, so only the short date comes
    // out.
    AppendFormatDateTime(empty, "", EncodeDate(2024, 3, 5));
    EXPECT_EQ(empty, "05/03/2024") << "an empty picture is \"c\"";
}

}  // namespace
