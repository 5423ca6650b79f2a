#include "linhagrafo/printer/driver_transfer.h"

#include <algorithm>
#include <cstdio>

#include "linhagrafo/core/char_tables.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/settings.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/driver_manager.h"

namespace linhagrafo {

namespace {

// Key paths a .reg file may give the driver key under: the machine root in its long or short
// name, and the folder 64-bit Windows keeps 32-bit programs' keys in.
bool IsKeyPath(const std::string& Path, const char* Key) {
    const std::string p = UpperCase(NormalizeKeyPath(Path));
    const std::string tail = UpperCase(std::string(Key).substr(std::string("\\SOFTWARE").size()));
    for (const char* root : {"HKEY_LOCAL_MACHINE", "HKLM"})
        for (const char* software : {"\\SOFTWARE", "\\SOFTWARE\\WOW6432NODE"})
            if (p == std::string(root) + software + tail) return true;
    return false;
}

bool IsDriverKeyPath(const std::string& Path) { return IsKeyPath(Path, DriversKey); }

// Which of the two character-table keys Path is: 1 the table names, 2 their commands, 0 neither.
int CharTableKeyKind(const std::string& Path) {
    if (IsKeyPath(Path, CharTablesKey)) return 1;
    if (IsKeyPath(Path, CharTableCommandsKey)) return 2;
    return 0;
}

// The optional value whose key Path is ("...\\DriverValues\\PageLengthText"), or null.
const TDriverValueInfo* DriverValueKeyInfo(const std::string& Path) {
    for (const auto& info : DriverValues())
        if (IsKeyPath(Path, (std::string(DriverValuesKey) + "\\" + info.Name).c_str())) return &info;
    return nullptr;
}

}  // namespace

std::string ExportDrivers(const TPrinterDriverManager& Manager, const std::vector<std::string>& Names) {
    for (const auto& n : Names)
        if (!Manager.FindDriver(n) || SameText(n, PreviewDriverName))
            throw EPrinterError(TrFormat("no stored driver named \"%1\" to export", {n}));
    auto wanted = [&](const std::string& Name) {
        if (Name == PreviewDriverName) return false;
        return Names.empty() || std::any_of(Names.begin(), Names.end(), [&](const std::string& n) { return SameText(n, Name); });
    };
    TRegDocument doc;
    TRegKey key{RootKeyName(srMachine) + DriversKey, {}, false};
    for (const auto& [name, item] : Manager.DriverList()) {
        if (!wanted(name)) continue;
        // Named as SaveDriverList names it, so an export equals what the manager stores.
        key.SetValue({item->Page.Name.Get(), rvBinary, item->Page.ToBytes(), false});
    }
    doc.Keys.push_back(std::move(key));
    // The character tables only when a model names one: a store without any exports as before.
    TRegKey tables{RootKeyName(srMachine) + CharTablesKey, {}, false};
    TRegKey commands{RootKeyName(srMachine) + CharTableCommandsKey, {}, false};
    for (const auto& [name, item] : Manager.DriverList()) {
        if (!wanted(name) || item->CharTable.Empty()) continue;
        tables.SetValue({item->Page.Name.Get(), rvString, item->CharTable.Name, false});
        commands.SetValue({item->Page.Name.Get(), rvString, item->CharTable.SelectText, false});
    }
    if (!tables.Values.empty()) {
        doc.Keys.push_back(std::move(tables));
        doc.Keys.push_back(std::move(commands));
    }
    // Likewise each optional value that some exported model has.
    for (const auto& info : DriverValues()) {
        TRegKey values{RootKeyName(srMachine) + DriverValuesKey + "\\" + info.Name, {}, false};
        for (const auto& [name, item] : Manager.DriverList()) {
            const std::string& text = item->Values.Get(info.Name);
            if (wanted(name) && !text.empty()) values.SetValue({item->Page.Name.Get(), rvString, text, false});
        }
        if (!values.Values.empty()) doc.Keys.push_back(std::move(values));
    }
    return FormatRegFile(doc);
}

TDriverImportResult ImportDrivers(const std::string& Bytes, const std::string& FileName, const std::string& ConfigFolder) {
    TRegDocument doc = ParseRegFile(Bytes, FileName);
    TDriverImportResult result;
    std::vector<TRegValue> taken;
    // Character-table values, by key kind (1 names, 2 commands), checked once the drivers are known.
    std::vector<std::pair<int, TRegValue>> tableValues;
    std::vector<std::pair<const TDriverValueInfo*, TRegValue>> optionValues;
    bool sawKey = false;
    for (const auto& k : doc.Keys) {
        if (const TDriverValueInfo* info = DriverValueKeyInfo(k.Path); info && !k.Deleted) {
            for (const auto& v : k.Values) optionValues.emplace_back(info, v);
            continue;
        }
        const int tableKind = CharTableKeyKind(k.Path);
        if (tableKind != 0 && !k.Deleted) {
            for (const auto& v : k.Values) tableValues.emplace_back(tableKind, v);
            continue;
        }
        if (!IsDriverKeyPath(k.Path)) {
            result.Skipped.push_back("key [" + k.Path + "]: not the driver key");
            continue;
        }
        if (k.Deleted) {
            result.Skipped.push_back("key [-" + k.Path + "]: deleting the driver key is not imported");
            continue;
        }
        sawKey = true;
        for (auto v : k.Values) {
            // A name is shown with its control bytes as \xNN: a file's value name never writes
            // into the terminal by itself.
            std::string printable;
            for (const char ch : v.Name) {
                const auto c = static_cast<unsigned char>(ch);
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
                printable += c < 0x20 || c == 0x7F ? std::string(hex) : std::string(1, ch);
            }
            const bool control = printable.size() != v.Name.size();
            const std::string shown = v.Name.empty() ? std::string("@") : "\"" + printable + "\"";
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
            else if (control)
                result.Skipped.push_back(shown + ": a driver's name holds no control characters");
            else if (v.Name.size() > TPrinterPage::NameCapacity)
                result.Skipped.push_back(shown + ": longer than the " + std::to_string(TPrinterPage::NameCapacity) +
                                         " characters of a driver's name");
            else {
                // One name for both: the record's own name (what an export writes) becomes the
                // value's, so import, export and import elsewhere keep the driver's name.
                TPrinterPage page;
                if (page.FromBytes(v.Data) && page.Name.Get() != v.Name) {
                    page.Name.Set(v.Name);
                    v.Data = page.ToBytes();
                }
                taken.push_back(v);
            }
        }
    }
    if (!sawKey)
        throw ESettingsError(TrFormat("%1: no key [%2%3] in the file", {FileName, RootKeyName(srMachine), DriversKey}));
    // A character table goes with a driver of the same file: the tables of a file belong to the
    // drivers it carries, and one for a model that is not imported would name another printer.
    std::vector<std::pair<int, TRegValue>> takenTables;
    for (auto& [kind, v] : tableValues) {
        const std::string shown = "character table \"" + v.Name + "\"";
        // The name is captured by itself: clang 14 cannot capture a structured binding.
        const std::string& name = v.Name;
        const bool forTaken =
            std::any_of(taken.begin(), taken.end(), [&name](const TRegValue& t) { return SameText(t.Name, name); });
        if (v.Deleted)
            result.Skipped.push_back(shown + ": deletions are not imported");
        else if (v.Type != rvString)
            result.Skipped.push_back(shown + ": not a string");
        else if (!forTaken)
            result.Skipped.push_back(shown + ": no driver of that name in the file");
        else if (kind == 1 && !FindCharTable(v.Data))
            result.Skipped.push_back(shown + ": unknown table \"" + v.Data + "\"");
        else
            takenTables.emplace_back(kind, std::move(v));
    }
    std::vector<std::pair<const TDriverValueInfo*, TRegValue>> takenOptions;
    for (auto& [info, v] : optionValues) {
        const std::string shown = std::string(info->Name) + " \"" + v.Name + "\"";
        const std::string& name = v.Name;
        const bool forTaken =
            std::any_of(taken.begin(), taken.end(), [&name](const TRegValue& t) { return SameText(t.Name, name); });
        std::string why;
        if (v.Deleted)
            result.Skipped.push_back(shown + ": deletions are not imported");
        else if (v.Type != rvString)
            result.Skipped.push_back(shown + ": not a string");
        else if (!forTaken)
            result.Skipped.push_back(shown + ": no driver of that name in the file");
        else if (why = DriverValueError(*info, v.Data); !why.empty())
            result.Skipped.push_back(shown + ": " + why);
        else
            takenOptions.emplace_back(info, std::move(v));
    }
    if (taken.empty()) return result;  // nothing to take: the store is left as it is
    TSettingsFile file(ConfigFolder, srMachine);
    file.Modify([&](TSettingsTree& t) {
        // A store without drivers would take the file's drivers alone, and the default table
        // PADRAO, which every run falls back on, would be gone: it is written first, as the
        // manager writes it into an empty store (a PADRAO of the file then replaces it).
        const TRegKey* before = t.FindKey(DriversKey);
        const bool empty = !before || before->Values.empty();
        TRegKey& key = t.EnsureKey(DriversKey);
        if (empty) {
            TPrinterPage padrao = NewModelPage(0);
            padrao.Name.Set(DefaultDriverName);
            key.SetValue({DefaultDriverName, rvBinary, padrao.ToBytes(), false});
        }
        for (auto& v : taken) {
            if (key.FindValue(v.Name)) result.Replaced.push_back(v.Name);
            result.Imported.push_back(v.Name);
            key.SetValue(v);
            // An imported driver comes with its file's table or none, not with the old one's.
            for (const char* k : {CharTablesKey, CharTableCommandsKey})
                if (TRegKey* tk = t.FindKey(k)) tk->DeleteValue(v.Name);
            for (const auto& info : DriverValues())
                if (TRegKey* vk = t.FindKey(std::string(DriverValuesKey) + "\\" + info.Name)) vk->DeleteValue(v.Name);
        }
        for (auto& [info, v] : takenOptions) t.EnsureKey(std::string(DriverValuesKey) + "\\" + info->Name).SetValue(v);
        for (auto& [kind, v] : takenTables) {
            if (kind == 1) v.Data = FindCharTable(v.Data)->Name;
            t.EnsureKey(kind == 1 ? CharTablesKey : CharTableCommandsKey).SetValue(v);
        }
    });
    return result;
}

}  // namespace linhagrafo
