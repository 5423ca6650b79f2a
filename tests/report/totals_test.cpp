// The totals of one run, alone: what each kind keeps between the prints of its cell.
#include "linhagrafo/report/totals.h"

#include <gtest/gtest.h>

#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo {
namespace {

// Checks how a handler name is split into a total kind and a field, then how the running totals
// add up records and give their text. The RunTotals fixture registers one cell for each of seven
// kinds over the same field of an in-memory dataset. Records are reported one at a time as
// printed, and a cell's text is then taken with a stamp that identifies the print.
TEST(TotalHandlerNames, NameAKindAndAField) {
    struct Case {
        const char* Name;
        bool Total;
        TLNTotalKind Kind;
        const char* Field;
    };
    const Case cases[] = {
        {"Sum_valor", true, tkSum, "valor"},
        {"Count_id", true, tkCount, "id"},
        {"Avg_preco_unit", true, tkAvg, "preco_unit"},  // the rest of the name, underscores and all
        {"Min_x", true, tkMin, "x"},
        {"Max_x", true, tkMax, "x"},
        {"RunningSum_valor", true, tkRunningSum, "valor"},
        {"LastPrinted_nome", true, tkLastPrinted, "nome"},
        {"GroupSum_valor", true, tkSum, "valor"},  // and the whole group's: see WholeGroup
        {"GroupMax_x", true, tkMax, "x"},
        {"Sum_", false, tkSum, ""},       // no field
        {"sum_valor", false, tkSum, ""},  // names are written as documented
        {"NewGroupOn_nome", false, tkSum, ""},
    };
    for (const Case& c : cases) {
        const auto r = ParseTotalHandlerName(c.Name);
        ASSERT_EQ(r.has_value(), c.Total) << c.Name;
        // Only names expected to give no total get here without a result; the kind and field in
        // their table rows are not compared.
        if (!r) continue;
        EXPECT_EQ(r->Kind, c.Kind) << c.Name;
        EXPECT_EQ(r->FieldName, c.Field) << c.Name;
    }
}

class RunTotals : public ::testing::Test {
protected:
    void SetUp() override {
        Data.SetName("Q");
        Data.AddFieldDef("V", ftFloat);
        for (long double v : {10.5L, 20.25L, 5.0L}) Data.AppendRecord({v});
        // A record without values leaves V null, which lets the tests tell a null from a zero.
        Data.AppendRecord({});
        Data.Open();
        // The loop index is both the kind and the cell's place, which is why Take can index Cells
        // by kind. The cells' int values are never used, only their addresses.
        for (int i = 0; i < 7; ++i) Totals.Watch(&Cells[i], &Data, {static_cast<TLNTotalKind>(i), "V"}, "h");
    }
    // Prints the next Count records.
    void PrintRecords(int Count) {
        for (int i = 0; i < Count; ++i) {
            // The total reads the dataset's current record, so it must be told before Next moves
            // on. The position carries over from one call to the next.
            Totals.RecordPrinted(Data);
            Data.Next();
        }
    }
    // A new stamp on each call makes it count as a new print, which ends the span for the kinds
    // that start again.
    std::string Take(TLNTotalKind Kind) { return Totals.Take(&Cells[Kind], ++Stamp).value_or("(none)"); }

    TFormatSettingsPin Pin;
    TMemDataSet Data{nullptr};
    TLNRunTotals Totals;
    int Cells[7] = {};
    uint64_t Stamp = 0;
};

TEST_F(RunTotals, SpansStartAgainWhenTheCellPrintsButRunningOnesDoNot) {
    PrintRecords(2);
    // For 10.5 and 20.25 the sum is 30.75, the count 2 and the average 30.75 / 2 = 15.375.
    const char* first[] = {"30,75", "2", "15,375", "10,5", "20,25", "30,75", "20,25"};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(Take(static_cast<TLNTotalKind>(k)), first[k]) << k;
    PrintRecords(2);  // 5 and a null
    // The null is left out of the count and the average, 5 / 1, and the running sum goes from
    // 30.75 to 35.75. The last printed value is the null itself, hence the empty text.
    const char* second[] = {"5", "1", "5", "5", "5", "35,75", ""};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(Take(static_cast<TLNTotalKind>(k)), second[k]) << k;
    // Nothing printed since: an empty span, the running sum as it was.
    const char* third[] = {"0", "0", "", "", "", "35,75", ""};
    // An empty span gives "0" for sum and count but empty text for average, minimum and maximum.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(Take(static_cast<TLNTotalKind>(k)), third[k]) << k;
}

TEST_F(RunTotals, TheSecondCallOfOnePrintGivesTheSameText) {
    PrintRecords(1);
    EXPECT_EQ(Totals.Take(&Cells[tkSum], 7), "10,5");
    EXPECT_EQ(Totals.Take(&Cells[tkSum], 7), "10,5") << "the handler runs twice for one print";
    EXPECT_EQ(Totals.Take(&Cells[tkSum], 8), "0") << "the next print starts afresh";
    int other = 0;
    // A cell that was never registered gives no value at all, which differs from the empty text of
    // a watched one.
    EXPECT_FALSE(Totals.Take(&other, 9).has_value());
    EXPECT_TRUE(Totals.Watches(&Cells[0]));
    EXPECT_FALSE(Totals.Watches(&other));
}

// The other dataset has a field V too, so a match by field name alone would bring its 100 into the
// sum.
TEST_F(RunTotals, RecordsOfAnotherDatasetDoNotCount) {
    TMemDataSet other(nullptr);
    other.AddFieldDef("V", ftFloat);
    other.AppendRecord({100.0L});
    other.Open();
    Totals.RecordPrinted(other);
    EXPECT_EQ(Take(tkSum), "0");
    EXPECT_EQ(Take(tkCount), "0");
}

}  // namespace
}  // namespace linhagrafo
