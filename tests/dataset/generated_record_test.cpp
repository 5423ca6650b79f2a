// A generated record starts empty: a value the generator does not set reads as null, whatever the
// record before it held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linhagrafo/data/memory_dataset.h"

using namespace linhagrafo;

namespace {

// Even records set both fields and odd ones set nothing, so records 1 and 3 each follow a filled
// record and would show its values if the row buffer were reused without clearing.
TEST(GeneratedRecord, AValueNotSetReadsAsNullAfterARecordThatSetIt) {
    TGeneratedDataSet ds(nullptr);
    ds.AddFieldDef("N", ftInteger);
    ds.AddFieldDef("TEXT", ftString, 40);
    ds.SetRowCount(4);
    // Gets one entry per generator call, so the final comparison also requires exactly four calls,
    // one for each record.
    std::vector<bool> arrivedEmpty;
    ds.SetGenerator([&](int Index, std::vector<TFieldValue>& Values) {
        // Checked before anything is assigned, because the writes below would hide what the
        // generator was handed.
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

}  // namespace
