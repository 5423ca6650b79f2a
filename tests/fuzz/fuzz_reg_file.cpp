// .reg files come from other machines (driver tables exported on Windows, settings copied by
// hand): any bytes parse or raise ESettingsError; what the writer writes of a parsed file parses
// back to the same keys and values; a driver import either refuses the file or stores drivers
// that the driver manager then reads.
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "linhagrafo/platform/settings.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/driver_transfer.h"
#include "linhagrafo/printer/printer_list.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

namespace {
bool SameValue(const TRegValue& A, const TRegValue& B) {
    return A.Name == B.Name && A.Type == B.Type && A.Data == B.Data && A.Deleted == B.Deleted;
}
bool SameKey(const TRegKey& A, const TRegKey& B) {
    if (A.Path != B.Path || A.Deleted != B.Deleted || A.Values.size() != B.Values.size()) return false;
    for (size_t i = 0; i < A.Values.size(); ++i)
        if (!SameValue(A.Values[i], B.Values[i])) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string bytes(AsText(Data, Size));
    TRegDocument doc;
    try {
        doc = ParseRegFile(bytes, "fuzz.reg");
    } catch (const ESettingsError&) {
        return 0;
    }
    const std::string written = FormatRegFile(doc);
    TRegDocument back;
    try {
        back = ParseRegFile(written, "written.reg");
    } catch (const ESettingsError& e) {
        Broken(std::string("the writer wrote what the reader refuses: ") + e.what());
    }
    LG_FUZZ_CHECK(back.Keys.size() == doc.Keys.size(), "the written file holds another number of keys");
    for (size_t i = 0; i < doc.Keys.size(); ++i)
        LG_FUZZ_CHECK(SameKey(doc.Keys[i], back.Keys[i]), "key [" + doc.Keys[i].Path + "] changed on the way back");
    LG_FUZZ_CHECK(FormatRegFile(back) == written, "the written file changes when written again");

    const std::string folder = ScratchFolder() + "/config";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    TDriverImportResult result;
    try {
        result = ImportDrivers(bytes, "fuzz.reg", folder);
    } catch (const ESettingsError&) {
        return 0;
    }
    TPrinterDriverManager manager(folder, std::make_unique<TFixedPrinterList>(TSystemPrinterList{}));
    manager.LoadDriverList();
    for (const auto& name : result.Imported)
        LG_FUZZ_CHECK(manager.FindDriver(name) != nullptr, "imported driver \"" + name + "\" is not listed");
    return 0;
}
