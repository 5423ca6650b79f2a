#include "linhagrafo/printer/driver_transfer.h"

#include "linhagrafo/platform/settings.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/driver_manager.h"

namespace linhagrafo {

namespace {

// Key paths a .reg file may give the driver key under: the machine root in its long or short
// name, and the folder 64-bit Windows keeps 32-bit programs' keys in.
bool IsDriverKeyPath(const std::string& Path) {
    const std::string p = UpperCase(NormalizeKeyPath(Path));
    for (const char* root : {"HKEY_LOCAL_MACHINE", "HKLM"})
        for (const char* key : {"\\SOFTWARE\\KRV\\ENUM\\PRINTERS", "\\SOFTWARE\\WOW6432NODE\\KRV\\ENUM\\PRINTERS"})
            if (p == std::string(root) + key) return true;
    return false;
}

}  // namespace

std::string ExportDrivers(const TPrinterDriverManager& Manager) {
    TRegDocument doc;
    TRegKey key{RootKeyName(srMachine) + DriversKey, {}, false};
    for (const auto& [name, item] : Manager.DriverList()) {
        if (name == PreviewDriverName) continue;
        // Named as SaveDriverList names it, so an export equals what the manager stores.
        key.SetValue({item->Page.Name.Get(), rvBinary, item->Page.ToBytes(), false});
    }
    doc.Keys.push_back(std::move(key));
    return FormatRegFile(doc);
}

TDriverImportResult ImportDrivers(const std::string& Bytes, const std::string& FileName, const std::string& ConfigFolder) {
    TRegDocument doc = ParseRegFile(Bytes, FileName);
    TDriverImportResult result;
    std::vector<TRegValue> taken;
    bool sawKey = false;
    for (const auto& k : doc.Keys) {
        if (!IsDriverKeyPath(k.Path)) {
            result.Skipped.push_back("key [" + k.Path + "]: not the driver key");
            continue;
        }
        if (k.Deleted) {
            result.Skipped.push_back("key [-" + k.Path + "]: deleting the driver key is not imported");
            continue;
        }
        sawKey = true;
        for (const auto& v : k.Values) {
            const std::string shown = v.Name.empty() ? std::string("@") : "\"" + v.Name + "\"";
            if (v.Deleted)
                result.Skipped.push_back(shown + ": deletions are not imported");
            else if (v.Name.empty())
                result.Skipped.push_back(shown + ": the default value is not a driver");
            else if (v.Type != rvBinary)
                result.Skipped.push_back(shown + ": not binary data");
            else if (v.Data.size() != TPrinterPage::RecordSize)
                result.Skipped.push_back(shown + ": " + std::to_string(v.Data.size()) + " bytes, a driver has " +
                                         std::to_string(TPrinterPage::RecordSize));
            else if (SameText(v.Name, PreviewDriverName))
                result.Skipped.push_back(shown + ": the preview driver is built in");
            else
                taken.push_back(v);
        }
    }
    if (!sawKey)
        throw ESettingsError(FileName + ": no key [" + RootKeyName(srMachine) + DriversKey + "] in the file");
    if (taken.empty()) return result;  // nothing to take: the store is left as it is
    TSettingsFile file(ConfigFolder, srMachine);
    file.Modify([&](TSettingsTree& t) {
        TRegKey& key = t.EnsureKey(DriversKey);
        for (auto& v : taken) {
            if (key.FindValue(v.Name)) result.Replaced.push_back(v.Name);
            result.Imported.push_back(v.Name);
            key.SetValue(v);
        }
    });
    return result;
}

}  // namespace linhagrafo
