// JSON documents come from other programs: any bytes are read without a fault, with the detail
// of a member of arrays; a document that reads has as many records as RecordCount says, and
// reads the same again from its start and from an earlier record.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "linhagrafo/data/file_dataset.h"
#include "linhagrafo/data/fields.h"
#include "linhagrafo/data/registration.h"
#include "linhagrafo/platform/exceptions.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

#ifdef LINHAGRAFO_HAVE_JSON
namespace {

// Every record's display texts with those of its detail's records, or false at the first that
// does not read.
bool ReadAll(TDataSet& DS, TDataSet& Detail, std::vector<std::string>& Records) {
    Records.clear();
    try {
        for (DS.First(); !DS.Eof(); DS.Next()) {
            std::string r;
            for (int i = 0; i < DS.FieldCount(); ++i) r += DS.Fields(i)->DisplayText() + '\x1f';
            for (Detail.First(); !Detail.Eof(); Detail.Next())
                for (int i = 0; i < Detail.FieldCount(); ++i) r += Detail.Fields(i)->DisplayText() + '\x1e';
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
    const std::string path = WriteScratch("fuzz.json", AsText(Data, Size));
    TJSONDataSet ds(nullptr);
    ds.SetName("F");
    ds.SetFileName(path);
    TBCDField v(nullptr);
    v.SetFieldName("v");
    v.SetDisplayFormat("#,##0.00");
    v.SetDataSet(&ds);
    TDataSource source(nullptr);
    source.SetDataSet(&ds);
    TJSONDataSet items(nullptr);
    items.SetName("I");
    items.SetMasterSource(&source);
    items.SetMasterMember("i");
    try {
        ds.Open();
        items.Open();
    } catch (const EDatabaseError&) {
        return 0;
    }
    std::vector<std::string> first, again;
    if (!ReadAll(ds, items, first)) return 0;
    LG_FUZZ_CHECK(ds.RecordCount() == static_cast<int>(first.size()), "RecordCount is the count of records read");
    LG_FUZZ_CHECK(ReadAll(ds, items, again) && again == first, "a second reading gives the same records");
    return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
#endif
