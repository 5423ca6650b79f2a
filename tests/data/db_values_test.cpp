// The values the database backends hand over as text, read into the values of their kinds.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "db_values_p.h"
#include "linhagrafo/data/field_kinds.h"

using namespace linhagrafo;

namespace {

// An integer column's text as an ODBC driver gives it: plain digits read straight as the integer,
// and every other text as the reading of numbers has it (a sign, blanks, a fraction, a number past
// 64 bits, text that is no number), whatever value the record held before.
TEST(OdbcValues, AnIntegerColumnsTextReadsAsItsNumber) {
    struct TCase {
        const char* Name;
        const char* Text;
        TFieldValue Expected;
    };
    const TCase cases[] = {
        {"digits", "42", int64_t{42}},
        {"negative", "-17", int64_t{-17}},
        {"zero with a sign", "-0", int64_t{0}},
        {"leading zeros", "007", int64_t{7}},
        {"the largest", "9223372036854775807", int64_t{9223372036854775807}},
        {"the smallest", "-9223372036854775808", int64_t{-9223372036854775807 - 1}},
        {"past 64 bits", "9223372036854775808", static_cast<long double>(9223372036854775808.0L)},
        {"a plus sign", "+5", int64_t{5}},
        {"a whole fraction", "12.0", int64_t{12}},
        {"a fraction", "1.5", static_cast<long double>(1.5L)},
        {"no number", "abc", std::string("abc")},
        {"empty", "", std::string()},
        {"a sign alone", "-", std::string("-")},
    };
    for (const TCase& c : cases)
        for (const TFieldValue& before : {TFieldValue{}, TFieldValue{std::string("old text")}, TFieldValue{int64_t{99}}}) {
            TFieldValue v = before;
            OdbcReadValue(c.Text, ftInteger, v);
            EXPECT_EQ(v.index(), c.Expected.index()) << c.Name;
            EXPECT_TRUE(v == c.Expected) << c.Name;
        }
}

}  // namespace
