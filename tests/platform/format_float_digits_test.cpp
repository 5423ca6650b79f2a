// The digits a number picture starts from are the value's 15 significant digits: taken from the
// shortest text that reads back as the value when it has 15 digits or fewer (money read from a
// store), else printed to 15. Both must give the same digits at the edges: values of 15, 16 and 17
// shortest digits, halves that round, subnormal doubles, the smallest normal one.
#include <gtest/gtest.h>

#include <string>

#include "linhagrafo/platform/sysutils.h"

using namespace linhagrafo;

namespace {

TEST(FormatFloatDigits, TheFifteenDigitsOfAValueAtTheEdges) {
    TFormatSettingsPin pin;  // Brazilian
    struct TCase {
        double Value;
        const char* Scientific;  // "0.00000000000000E+00": all fifteen digits
        const char* Money;       // "#,##0.00"
        const char* Decimals;    // "0.##############"
        const char* Shortest;    // FloatToStr
    };
    const TCase cases[] = {
        {1234.56, "1,23456000000000E+03", "1.234,56", "1234,56", "1234,56"},
        {-1234.56, "-1,23456000000000E+03", "-1.234,56", "-1234,56", "-1234,56"},
        {0.1, "1,00000000000000E-01", "0,10", "0,1", "0,1"},
        {0.30000000000000004, "3,00000000000000E-01", "0,30", "0,3", "0,3"},
        {123456789012345.6, "1,23456789012346E+14", "123.456.789.012.346,00", "123456789012346", "123456789012346"},
        {999999999999999.9, "1,00000000000000E+15", "1.000.000.000.000.000,00", "1000000000000000", "1E15"},
        {1e15, "1,00000000000000E+15", "1.000.000.000.000.000,00", "1000000000000000", "1E15"},
        {1.5e-5, "1,50000000000000E-05", "0,00", "0,000015", "1,5E-5"},
        {2.2250738585072014e-308, "2,22507385850720E-308", "0,00", "0", "2,2250738585072E-308"},
        {2.225073858507201e-308, "2,22507385850720E-308", "0,00", "0", "2,2250738585072E-308"},
        {5e-324, "4,94065645841247E-324", "0,00", "0", "5E-324"},
        {4.583577184456282e-310, "4,58357718445628E-310", "0,00", "0", "4,5835771844563E-310"},
        {9007199254740993.0, "9,00719925474099E+15", "9.007.199.254.740.990,00", "9007199254740990", "9,00719925474099E15"},
        {0.125, "1,25000000000000E-01", "0,13", "0,125", "0,125"},
        {0.005, "5,00000000000000E-03", "0,01", "0,005", "0,005"},
        {1.005, "1,00500000000000E+00", "1,01", "1,005", "1,005"},
        {2.675, "2,67500000000000E+00", "2,68", "2,675", "2,675"},
        {-0.0049, "-4,90000000000000E-03", "0,00", "-0,0049", "-0,0049"},
        {123456.785, "1,23456785000000E+05", "123.456,79", "123456,785", "123456,785"},
        {4503599627370496.5, "4,50359962737050E+15", "4.503.599.627.370.500,00", "4503599627370500", "4,5035996273705E15"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FormatFloat("0.00000000000000E+00", c.Value), c.Scientific) << c.Value;
        EXPECT_EQ(FormatFloat("#,##0.00", c.Value), c.Money) << c.Value;
        EXPECT_EQ(FormatFloat("0.##############", c.Value), c.Decimals) << c.Value;
        EXPECT_EQ(FloatToStr(c.Value), c.Shortest) << c.Value;
    }
}

}  // namespace
