// A generated record starts empty: a value the generator does not set reads as null, whatever the
// record before it held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linhagrafo/data/memory_dataset.h"

using namespace linhagrafo;

namespace {

// The generator sets both fields on even records only, so records 1 and 3 each follow one that
// held a number and a long text. If the dataset did not clear the values between calls, record 1
// would show 0 and the text of record 0 where the test wants nulls.
TEST(GeneratedRecord, AValueNotSetReadsAsNullAfterARecordThatSetIt) {
    TGeneratedDataSet ds(nullptr);
    ds.AddFieldDef("N", ftInteger);
    ds.AddFieldDef("TEXT", ftString, 40);
    ds.SetRowCount(4);
    // One entry for each call, noted before the generator writes anything. Comparing it with four
    // trues therefore also fixes the number of calls at one a record.
    std::vector<bool> arrivedEmpty;
    ds.SetGenerator([&](int Index, std::vector<TFieldValue>& Values) {
        bool empty = Values.size() == 2;
        for (const auto& v : Values) empty = empty && std::holds_alternative<std::monostate>(v);
        arrivedEmpty.push_back(empty);
        if (Index % 2 == 0) {
            Values[0] = int64_t{Index};
            Values[1] = std::string("a text longer than any short string buffer");
        }
    });
    ds.Open();
    for (int i = 0; i < 4; ++i, ds.Next()) {
        EXPECT_EQ(ds.FieldByName("N")->IsNull(), i % 2 == 1) << "record " << i;
        EXPECT_EQ(ds.FieldByName("TEXT")->IsNull(), i % 2 == 1) << "record " << i;
    }
    EXPECT_EQ(arrivedEmpty, std::vector<bool>(4, true)) << "the generator is handed one null per field";
}

TEST(GeneratedRecord, AGeneratorThatSetsEveryValueGetsTheRecordBeforeToWriteOver) {
    TGeneratedDataSet ds(nullptr);
    ds.AddFieldDef("N", ftInteger);
    ds.AddFieldDef("TEXT", ftString, 40);
    ds.SetRowCount(3);
    ds.SetGeneratorSetsEveryValue(true);
    std::vector<std::string> arrived;
    // These addresses are only compared, never read through, since the text behind them may be
    // gone by then.
    std::vector<const char*> storage;
    ds.SetGenerator([&](int Index, std::vector<TFieldValue>& Values) {
        const auto* before = std::get_if<std::string>(&Values[1]);
        arrived.push_back(before ? *before : "(null)");
        Values[0] = int64_t{Index};
        // Indexes 0 to 2 have one digit, so the texts are equally long and the next one fits the
        // storage already there. The length also keeps them on the heap, where data() tells
        // whether that storage was kept.
        const std::string text = "record " + std::to_string(Index) + " of a text longer than a short string";
        Values[1] = text;  // copied, as a generator hands over a text it keeps
        storage.push_back(std::get<std::string>(Values[1]).data());
    });
    ds.Open();
    for (int i = 0; i < 3; ++i, ds.Next()) {
        EXPECT_EQ(ds.FieldByName("N")->AsInteger(), i);
        EXPECT_EQ(ds.FieldByName("TEXT")->AsString().rfind("record " + std::to_string(i) + " ", 0), 0u);
    }
    ASSERT_EQ(arrived.size(), 3u);
    EXPECT_EQ(arrived[0], "(null)");
    EXPECT_EQ(arrived[1].rfind("record 0 ", 0), 0u) << "the record before is handed over";
    EXPECT_EQ(arrived[2].rfind("record 1 ", 0), 0u);
    EXPECT_EQ(storage[1], storage[0]) << "a text of the same length is written over the storage it had";
}

}  // namespace
