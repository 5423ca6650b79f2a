/*
 * Supplies the list of printers from CUPS when it is available and its server answers, otherwise
 * from a key in the settings. In that key each named string value is a printer with its port as
 * data, and the unnamed value holds the current printer's name. Read and Store must agree on this
 * layout.
 */
#include "linhagrafo/printer/printer_list.h"

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/settings.h"
#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

TSystemPrinterList TSettingsPrinterList::Read() {
    TSystemPrinterList list;
    TRegistry reg(srMachine, FFolder);
    if (!reg.OpenKey(KeyPath, false)) return list;
    std::string current;
    if (auto def = reg.ReadValue(""); def && def->Type == rvString) current = def->Data;
    if (const TRegKey* key = reg.File().Read().FindKey(KeyPath)) {
        for (const auto& v : key->Values) {
            // The default value names the current printer; values of other types hold no port.
            if (v.Name.empty() || v.Type != rvString) continue;
            // Taken before the push, so the size is the index this printer is about to get.
            if (!current.empty() && SameText(v.Name, current)) list.Current = static_cast<int>(list.Printers.size());
            list.Printers.push_back({v.Name, v.Data});
        }
    }
    return list;
}

void TSettingsPrinterList::Store(const std::string& Folder, const TSystemPrinterList& List) {
    TSettingsFile file(Folder, srMachine);
    file.Modify([&](TSettingsTree& t) {
        // Starting from an empty key drops printers that are no longer in the list.
        t.DeleteKey(KeyPath);
        TRegKey& k = t.EnsureKey(KeyPath);
        if (List.Current >= 0 && List.Current < static_cast<int>(List.Printers.size()))
            k.SetValue({"", rvString, List.Printers[static_cast<size_t>(List.Current)].DeviceName, false});
        for (const auto& p : List.Printers) k.SetValue({p.DeviceName, rvString, p.Port, false});
    });
}

std::string CupsQueuePort(const std::string& DeviceUri, const std::string& Host, const std::string& Queue) {
    // The parallel backend names its ports by their device files; lp0 is the first port, LPT1.
    static const std::string prefix = "parallel:/dev/lp";
    // Exactly one character may follow the prefix: lp0 gives "LPT1:", while lp4 and lp10 get the
    // \\Host\Queue form.
    if (DeviceUri.size() == prefix.size() + 1 && DeviceUri.compare(0, prefix.size(), prefix) == 0) {
        char n = DeviceUri.back();
        if (n >= '0' && n <= '3') return std::string("LPT") + static_cast<char>(n + 1) + ":";
    }
    return "\\\\" + Host + "\\" + Queue;
}

std::unique_ptr<IPrinterListSource> DefaultPrinterListSource(const std::string& Folder) {
    if (CupsAvailable() && CupsServerAnswers()) return CreateCupsPrinterList();
    return std::make_unique<TSettingsPrinterList>(Folder);
}

#include "linhagrafo/config.h"
#ifndef LINHAGRAFO_HAVE_CUPS
// With both tests false, DefaultPrinterListSource does not reach the factory below, which throws.
bool CupsAvailable() { return false; }
bool CupsServerAnswers(int) { return false; }
std::unique_ptr<IPrinterListSource> CreateCupsPrinterList() {
    throw EPrinterListError(Tr("this build of linhagrafo has no CUPS support"));
}
#endif

}  // namespace linhagrafo
