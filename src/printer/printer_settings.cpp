#include "printer_settings_p.h"

#include "linhagrafo/platform/settings.h"

namespace linhagrafo {

std::string ReadPrinterSetting(const std::string& Key, const std::string& Name) {
    try {
        TRegistry Reg(srUser);
        if (!Reg.OpenKey("\\" + Key, false)) return "";
        auto V = Reg.ReadValue(Name);
        if (!V || V->Type != rvString) return "";
        return Reg.ReadString(Name);
    } catch (const Exception&) {
        // A damaged settings file must not stop printing; the default device or socket applies.
        return "";
    }
}

}  // namespace linhagrafo
