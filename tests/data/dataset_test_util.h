#pragma once
// What the tests of the datasets share, whatever the backend.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "linhagrafo/data/dataset.h"

namespace lgtest {

// The message of the EDatabaseError that Fn raises, or "(no error)".
inline std::string ErrorOf(const std::function<void()>& Fn) {
    try {
        Fn();
    } catch (const linhagrafo::EDatabaseError& e) {
        return e.what();
    }
    return "(no error)";
}

// Field's text in every record of DS, joined by commas.
inline std::string Column(linhagrafo::TDataSet& DS, const char* Field) {
    std::string s;
    for (DS.First(); !DS.Eof(); DS.Next()) s += (s.empty() ? "" : ",") + DS.FieldByName(Field)->AsString();
    return s;
}

// Freeing Connection closes Query, which is open; neither Query's handlers nor those of a data
// source over it may run inside the connection's destructor, where one that throws would end the
// process.
template <class TConn>
void ExpectFreeingTheConnectionRunsNoHandler(std::unique_ptr<TConn> Connection, linhagrafo::TDataSet& Query) {
    ASSERT_TRUE(Query.Active());
    linhagrafo::TDataSource source(nullptr);
    source.SetDataSet(&Query);
    int calls = 0;
    source.OnStateChange = [&](linhagrafo::TPersistent*) {
        ++calls;
        throw std::runtime_error("handler");
    };
    Query.AfterClose = [&](linhagrafo::TDataSet*) {
        ++calls;
        throw std::runtime_error("handler");
    };
    EXPECT_NO_THROW(Connection.reset());
    EXPECT_FALSE(Query.Active());
    EXPECT_EQ(calls, 0);
}

}  // namespace lgtest

namespace lgtest {

// Numbers of 18 digits, what a decimal field (NUMERIC, DECIMAL) holds exactly, and their texts
// under Brazilian settings: each backend stores Literal in a column numeric(18, Scale) of table
// wide_<Scale>, row Id, and reads it back with every digit.
struct TWideDecimal {
    int Id;
    int Scale;
    const char* Literal;
    // SQLite keeps a number with a fraction of more than 15 digits as a double (its NUMERIC
    // columns do), so only whole numbers come back from it exactly.
    bool Whole;
    const char* Text;     // AsString, no display format
    const char* Grouped;  // "#,##0"
    const char* Cents;    // "#,##0.00;-#,##0.00;'zero'"
};

inline const TWideDecimal WideDecimals[] = {
    {1, 0, "999999999999999999", true, "999999999999999999", "999.999.999.999.999.999",
     "999.999.999.999.999.999,00"},
    {2, 0, "123456789012345678", true, "123456789012345678", "123.456.789.012.345.678",
     "123.456.789.012.345.678,00"},
    {3, 0, "-999999999999999999", true, "-999999999999999999", "-999.999.999.999.999.999",
     "-999.999.999.999.999.999,00"},
    // A power of ten that a double holds exactly: no exponent form either.
    {4, 0, "100000000000000000", true, "100000000000000000", "100.000.000.000.000.000",
     "100.000.000.000.000.000,00"},
    {5, 2, "1234567890123456.78", false, "1234567890123456,78", "1.234.567.890.123.457",
     "1.234.567.890.123.456,78"},
    {6, 2, "-9999999999999999.99", false, "-9999999999999999,99", "-10.000.000.000.000.000",
     "-9.999.999.999.999.999,99"},
    // Rounds to zero at two places: the zero section, no minus sign.
    {7, 18, "-0.000000000000000001", false, "-0,000000000000000001", "0", "zero"},
};

// The statements that make the tables wide_0, wide_2 and wide_18 with every case (those Whole
// only, for SQLite), and wide_over with a number of 22 digits, more than a decimal field holds.
inline std::vector<std::string> WideDecimalsSQL(bool WholeOnly) {
    std::vector<std::string> r;
    for (int scale : {0, 2, 18})
        r.push_back("CREATE TABLE wide_" + std::to_string(scale) + " (id integer, v numeric(18," + std::to_string(scale) + "))");
    for (const TWideDecimal& c : WideDecimals)
        if (c.Whole || !WholeOnly)
            r.push_back("INSERT INTO wide_" + std::to_string(c.Scale) + " VALUES (" + std::to_string(c.Id) + ", " + c.Literal + ")");
    r.push_back("CREATE TABLE wide_over (id integer, v numeric(22,0))");
    r.push_back("INSERT INTO wide_over VALUES (1, 1234567890123456789012)");
    return r;
}

inline std::string WideDecimalSelect(const TWideDecimal& C) {
    return "SELECT v FROM wide_" + std::to_string(C.Scale) + " WHERE id = " + std::to_string(C.Id);
}

// What opening "SELECT v FROM wide_over" says: never a rounded or exponent text of the number.
inline void ExpectTooWideDecimalRefused(const std::string& Error) {
    EXPECT_NE(Error.find("Field 'v': "), std::string::npos) << Error;
    EXPECT_NE(Error.find("has more digits than a decimal field holds (18)"), std::string::npos) << Error;
}

// Checks DS, opened on the row of C, whose one field is v.
inline void ExpectWideDecimal(linhagrafo::TDataSet& DS, const TWideDecimal& C) {
    SCOPED_TRACE(C.Literal);
    ASSERT_FALSE(DS.Eof());
    linhagrafo::TField* f = DS.FieldByName("v");
    EXPECT_TRUE(f->DataType() == linhagrafo::ftBCD || f->DataType() == linhagrafo::ftCurrency);
    EXPECT_EQ(f->AsString(), C.Text);
    EXPECT_EQ(f->DisplayText(), C.Text);
    f->SetDisplayFormat("#,##0");
    EXPECT_EQ(f->DisplayText(), C.Grouped);
    f->SetDisplayFormat("#,##0.00;-#,##0.00;'zero'");
    EXPECT_EQ(f->DisplayText(), C.Cents);
    f->SetDisplayFormat("");
}

}  // namespace lgtest
