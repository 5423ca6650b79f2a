/*
 * Turns the state of a local printer port into a BIOS-style status byte, a numeric code and a
 * Portuguese message. PrnState calls PrnStatus, which asks the installed source; the default
 * source finds the device through LocalPortDevicePath and queries the lp driver. PrnStateMessage
 * then maps the byte to code and text. The installed source and the port map are process-wide; a
 * mutex guards the map.
 */
#include "linhagrafo/printer/printer_status.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/testing/printer_status_source.h"
#include "printer_settings_p.h"

namespace linhagrafo {

namespace {

std::shared_ptr<IPrinterStatusSource>& InstalledSource() {
    static std::shared_ptr<IPrinterStatusSource> Source = std::make_shared<TLpStatusSource>();
    return Source;
}

std::mutex& PortMapMutex() {
    static std::mutex M;
    return M;
}
std::map<int, std::string>& PortMap() {
    static std::map<int, std::string> M;
    return M;
}

}  // namespace

uint8_t BiosStatusFromLpStatus(int LpStatus, bool TimedOut) {
    // Keeps the top five bits, inverts 0x40 and 0x08, and uses bit 0 for a timeout. An LpStatus of
    // 0xDF gives 0xD8, then 0xD8 ^ 0x48 = 0x90, the byte PrnStateMessage treats as ready.
    return static_cast<uint8_t>(((LpStatus & 0xF8) ^ 0x48) | (TimedOut ? 0x01 : 0x00));
}

uint8_t TLpStatusSource::ReadStatus(int Port) {
    const std::string Path = LocalPortDevicePath(Port);
    if (Path.empty()) return 0x02;
    // Non-blocking so that a printer that is off line cannot hold the open; the lp driver skips
    // its own paper and on-line checks then, which is what a status query wants.
    int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0) {
        if (errno == ETIMEDOUT || errno == EAGAIN || errno == EBUSY) return 0x01;
        return 0x02;
    }
    int Status = 0;
    int Rc = ::ioctl(Fd, LPGETSTATUS, &Status);
    // Saved at once because close() may overwrite errno.
    int Err = errno;
    ::close(Fd);
    if (Rc == 0) return BiosStatusFromLpStatus(Status, false);
    // No register was read, so 0 goes in: 0x48 | 0x01 = 0x49, which PrnStateMessage reports as
    // code 4 with [#73].
    if (Err == ETIMEDOUT || Err == EAGAIN) return BiosStatusFromLpStatus(0, true);
    // A device without the register (a file the port is mapped to, a USB adapter that refuses
    // the query) has nothing to report: it counts as ready and writes show any real fault.
    if (Err == ENOTTY || Err == EINVAL) return 0x90;
    return 0x02;
}

IPrinterStatusSource& PrinterStatusSource() { return *InstalledSource(); }

std::shared_ptr<IPrinterStatusSource> SetPrinterStatusSource(std::shared_ptr<IPrinterStatusSource> Source) {
    auto Previous = InstalledSource();
    // A null Source puts the lp driver source back; the replaced one goes to the caller, who can
    // install it again later.
    InstalledSource() = Source ? std::move(Source) : std::make_shared<TLpStatusSource>();
    return Previous;
}

uint8_t PrnStatus(int Port) {
    if (Port < 0 || Port > 3) return 0x02;
    return PrinterStatusSource().ReadStatus(Port);
}

std::string PrnStateMessage(uint8_t Status, int& Code) {
    switch (Status) {
        case 0x90: Code = 0; return "";
        case 0x18: Code = 1; return "Impressora Fora de Linha.";
        case 0x30: Code = 2; return "Impressora não conectada.";
        case 0x02: Code = 3; return "Saida de impressora inexistente.";
        case 0xD8: Code = 5; return "Impressora Desligada.";
        case 0x38: Code = 6; return "Impressora sem papel.";
        case 0x10: Code = 7; return "Buffer cheio, aguardando...";
        default: Code = 4; return "Erro indeterminado [#" + IntToStr(Status) + "]";
    }
}

int PrnState(int Port, std::string& Msg) {
    int Code = 4;
    Msg = PrnStateMessage(PrnStatus(Port), Code);
    return Code;
}

int BitVal(int N) { return (N >= 0 && N <= 7) ? (1 << N) : 0; }

bool BitState(uint8_t Value, int N) { return (N >= 0 && N <= 7) && ((Value >> N) & 1) != 0; }

bool IsLocalPort(std::string_view Name) {
    // The length test comes first so that Name[3] exists; both LPT1 and LPT1: have an accepted
    // length.
    if (Name.size() != 4 && Name.size() != 5) return false;
    if (Name[3] < '1' || Name[3] > '4') return false;
    return UpperCase(Name.substr(0, 3)) == "LPT";
}

int LocalPortIndex(std::string_view Name) { return IsLocalPort(Name) ? Name[3] - '1' : -1; }

// The first non-empty answer wins: port map, environment, user's settings, then the lp device.
// Port 0 looks for LINHAGRAFO_LPT1 and ends at /dev/lp0, as names count from 1 and devices from 0.
std::string LocalPortDevicePath(int Port) {
    if (Port < 0 || Port > 3) return "";
    {
        std::lock_guard<std::mutex> Lock(PortMapMutex());
        auto It = PortMap().find(Port);
        if (It != PortMap().end()) return It->second;
    }
    const std::string Var = "LINHAGRAFO_LPT" + IntToStr(Port + 1);
    if (const char* Env = std::getenv(Var.c_str()); Env && *Env) return Env;
    if (auto Mapped = ReadPrinterSetting("Software\\Linhagrafo\\Ports", "LPT" + IntToStr(Port + 1)); !Mapped.empty())
        return Mapped;
    return "/dev/lp" + IntToStr(Port);
}

void SetLocalPortDevicePath(int Port, const std::string& Path) {
    std::lock_guard<std::mutex> Lock(PortMapMutex());
    // An empty path removes the override, so the lookup falls through to the environment again.
    if (Path.empty())
        PortMap().erase(Port);
    else
        PortMap()[Port] = Path;
}

}  // namespace linhagrafo
