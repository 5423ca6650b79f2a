// CSV files come from other programs: any bytes are read without a fault under each convention;
// a file that reads has as many records as RecordCount says, and reads the same again from its
// start and from an earlier record.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "linhagrafo/data/file_dataset.h"
#include "linhagrafo/data/fields.h"
#include "linhagrafo/data/registration.h"
#include "linhagrafo/platform/exceptions.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

namespace {

// Every record's display texts, or false at the first that does not read.
bool ReadAll(TDataSet& DS, std::vector<std::string>& Records) {
    Records.clear();
    try {
        for (DS.First(); !DS.Eof(); DS.Next()) {
            std::string r;
            for (int i = 0; i < DS.FieldCount(); ++i) r += DS.Fields(i)->DisplayText() + '\x1f';
            Records.push_back(r);
        }
    } catch (const EDatabaseError&) {
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    ReadyForComponents(RegisterDataClasses);
    // The first byte picks the conventions, the rest is the file.
    if (Size == 0) return 0;
    const uint8_t how = Data[0];
    const std::string path = WriteScratch("fuzz.csv", AsText(Data + 1, Size - 1));
    TCSVDataSet ds(nullptr);
    ds.SetName("F");
    ds.SetFileName(path);
    ds.SetDelimiter((how & 1) ? ";" : ",");
    ds.SetHasHeader((how & 2) == 0);
    if (how & 2) ds.SetFieldNames("a;b;c");
    ds.SetEncoding((how & 4) ? "Windows-1252" : "UTF-8");
    ds.SetDecimalSeparator((how & 8) ? "," : ".");
    // Typed fields by name, when the file names them so.
    TIntegerField a(nullptr);
    TBCDField b(nullptr);
    TDateField c(nullptr);
    if (how & 16) {
        a.SetFieldName("a");
        a.SetDataSet(&ds);
        b.SetFieldName("b");
        b.SetDisplayFormat("#,##0.00");
        b.SetDataSet(&ds);
        c.SetFieldName("c");
        c.SetDataSet(&ds);
        if (how & 32) ds.SetDateFormat("dd/mm/yyyy");
    }
    try {
        ds.Open();
    } catch (const EDatabaseError&) {
        return 0;
    }
    std::vector<std::string> first, again;
    const bool whole = ReadAll(ds, first);
    if (!whole) return 0;
    LG_FUZZ_CHECK(ds.RecordCount() == static_cast<int>(first.size()), "RecordCount is the count of records read");
    LG_FUZZ_CHECK(ReadAll(ds, again) && again == first, "a second reading gives the same records");
    if (!first.empty()) {
        ds.SetRecNo(static_cast<int>(first.size() + 1) / 2);
        std::string r;
        for (int i = 0; i < ds.FieldCount(); ++i) r += ds.Fields(i)->DisplayText() + '\x1f';
        LG_FUZZ_CHECK(r == first[(first.size() + 1) / 2 - 1], "an earlier record reads as it did");
    }
    return 0;
}
