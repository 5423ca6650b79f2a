#include "linhagrafo/printer/channel.h"

#include <unistd.h>

#include <climits>
#include <ctime>
#include <thread>

#include "linhagrafo/platform/ui.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_status.h"
#include "linhagrafo/testing/channel_clock.h"
#include "linhagrafo/testing/printer_status_source.h"

namespace linhagrafo {

namespace {

class TRealClock : public IChannelClock {
public:
    void Sleep(std::chrono::milliseconds Duration) override { std::this_thread::sleep_for(Duration); }
};

std::shared_ptr<IChannelClock>& InstalledClock() {
    static std::shared_ptr<IChannelClock> C = std::make_shared<TRealClock>();
    return C;
}

std::string ExecutablePath() {
    char Buf[PATH_MAX];
    ssize_t N = ::readlink("/proc/self/exe", Buf, sizeof Buf - 1);
    return N > 0 ? std::string(Buf, static_cast<size_t>(N)) : std::string("linhagrafo");
}

// The port index of a device for the status checks: its fourth character as a digit, minus one;
// -1 (no check) when that character is missing or not a digit.
int StatusPortIndex(const std::string& Device) {
    if (Device.size() < 4 || Device[3] < '0' || Device[3] > '9') return -1;
    return Device[3] - '1';
}

}  // namespace

IChannelClock& ChannelClock() { return *InstalledClock(); }

std::shared_ptr<IChannelClock> SetChannelClock(std::shared_ptr<IChannelClock> Clock) {
    auto Previous = InstalledClock();
    InstalledClock() = Clock ? std::move(Clock) : std::make_shared<TRealClock>();
    return Previous;
}

TLNCom::TLNCom() {
    FDevice = PrnManager().PrinterPort();
    FUseSpool = PrnManager().UseSpool();
    CreateConectID();
    FSpool = CreateChannelSpool();
}

TLNCom::~TLNCom() {
    try {
        if (FSpoolLink.Linked) CloseLink(false);
    } catch (...) {
        // A server that fails now gives the entry up with the connection.
    }
}

void TLNCom::Refresh() {
    if (FActive) return;
    FDevice = PrnManager().PrinterPort();
    FUseSpool = PrnManager().UseSpool();
}

void TLNCom::SetDevice(const std::string& Name) {
    if (Name == FDevice) return;
    FDevice = Name;
    CheckDevice();
}

void TLNCom::CheckDevice() {
    if (!FDevice.empty()) FSpoolLink.LocalPort = IsLocalPort(FDevice);
}

std::string TLNCom::GetDevice() const { return FSpoolLink.LinkOk ? FSpoolLink.SpoolFile : FDevice; }

bool TLNCom::BeginDoc(const std::string& DocName) {
    if (FUseSpool && FPrinterOutput) {
        StartLink(DocName);
        return FSpoolLink.LinkOk;
    }
    return true;
}

void TLNCom::EndDoc(bool Commit) { CloseLink(Commit); }

bool TLNCom::PrinterOk(std::string& Msg) {
    Msg.clear();
    if (!FSpoolLink.LocalPort || FUseSpool) return true;
    int Port = StatusPortIndex(FDevice);
    if (Port < 0) return true;
    return PrnState(Port, Msg) == 0;
}

bool TLNCom::StatusChecked() const {
    return FSpoolLink.LocalPort && !FUseSpool && StatusPortIndex(FDevice) >= 0;
}

bool TLNCom::CanSendLine(std::string& Msg) {
    Msg.clear();
    if (!FSpoolLink.LocalPort || FUseSpool) return true;
    int Port = StatusPortIndex(FDevice);
    if (Port < 0) return true;
    int Code = PrnState(Port, Msg);
    if (Code == 7) {
        // The printer is taking the bytes, only slower than they come: give it time, then send.
        ChannelClock().Sleep(std::chrono::milliseconds(BufferFullWaitMs));
        return true;
    }
    return Code == 0;
}

bool TLNCom::LocalPortOk(const std::string& Port, std::string& Msg) {
    if (!IsLocalPort(Port)) return true;
    std::string State;
    if (PrnState(LocalPortIndex(Port), State) == 0) return true;
    Msg = "Erro de Impressão: " + State;
    return false;
}

bool TLNCom::LopTestPrinter(const std::string& Port) {
    std::string Msg;
    while (!LocalPortOk(Port, Msg)) {
        if (UI().MessageBox(Msg, FSpoolLink.AppName, MB_RETRYCANCEL | MB_ICONWARNING) != mrRetry) return false;
        Msg.clear();
    }
    return true;
}

bool TLNCom::Open(const std::string& DocName, bool PrinterOutput) {
    if (FDevice.empty()) {
        FActive = false;
        throw EOutputError("Linhagrafo Erro: Nenhuma impressora selecionada !");
    }
    CheckDevice();
    FPrinterOutput = PrinterOutput;
    if (!BeginDoc(DocName)) {
        FActive = false;
        return false;
    }
    FWriter.SetFileName(GetDevice());
    FWriter.SetDocName(DocName);
    if (!LopTestPrinter(FWriter.FileName())) {
        // The entry stays held until the next Close, EndDoc or the destructor.
        FActive = false;
        return false;
    }
    bool Opened = false;
    try {
        // A held entry's file is opened by the spool link, which checks what the server named.
        std::unique_ptr<IOutputTransport> Entry;
        if (FSpoolLink.Linked && FSpoolLink.LocalPort)
            Entry = FSpool->OpenEntry(FSpoolLink.SpoolFile, FSpoolLink.SpoolSeq, DocName);
        Opened = Entry ? FWriter.Adopt(std::move(Entry)) : FWriter.Open();
    } catch (...) {
        EndDoc(false);
        throw;
    }
    if (!Opened) EndDoc(false);
    FActive = Opened;
    return Opened;
}

bool TLNCom::OpenFile(int Fd, const std::string& Device, const std::string& DocName) {
    // The transport owns Fd at once, so every way out below closes it.
    auto file = AdoptFileTransport(Device, Fd);
    if (FActive) return false;
    SetDevice(Device);
    FPrinterOutput = false;
    FWriter.SetFileName(Device);
    FWriter.SetDocName(DocName);
    FActive = FWriter.Adopt(std::move(file));
    return FActive;
}

bool TLNCom::Write(const std::string& Line) {
    // A port without a status to ask (a file, a queue, a network printer) takes the line at once:
    // most lines of most runs.
    const bool checked = StatusChecked();
    std::string Msg;
    try {
        if (!checked) {
            FWriter.Write(Line);
            return true;
        }
        // The port's status must describe a printer that has every byte sent before this line.
        FWriter.Flush();
        while (!CanSendLine(Msg)) {
            // A message box line break; the text is for a person, not for the printer.
            if (UI().MessageBox("Erro de impressão: \n" + Msg, "Erro", MB_RETRYCANCEL | MB_ICONWARNING) != mrRetry)
                return false;
        }
        FWriter.Write(Line);
    } catch (const EOutputError&) {
        // The document is incomplete: nothing of it may be handed on as a finished job.
        try {
            EndDoc(false);
        } catch (...) {
            // The write error is the one to report.
        }
        FActive = false;
        throw;
    }
    return true;
}

bool TLNCom::AppendLine(std::string_view Line) { return !StatusChecked() && FWriter.Append(Line, "\r\n"); }

void TLNCom::Close(bool Commit) {
    try {
        FWriter.Close(Commit);
    } catch (...) {
        try {
            EndDoc(false);
        } catch (...) {
        }
        throw;
    }
    EndDoc(Commit);
}

void TLNCom::Discard() {
    FWriter.Discard();
    try {
        EndDoc(false);
    } catch (...) {
        // Nothing of a failed document is reported.
    }
}

void TLNCom::CreateConectID() {
    FSpoolLink.AppName = SpoolAppName(ExecutablePath());
    std::time_t Now = std::time(nullptr);
    std::tm Tm{};
    ::localtime_r(&Now, &Tm);
    FSpoolLink.ConnectionId = SpoolConnectionId(FSpoolLink.AppName, Tm);
}

bool TLNCom::Conected() {
    try {
        if (FSpool->Status() == 0) return true;
        return FSpool->Status() == 1;
    } catch (...) {
        return false;
    }
}

void TLNCom::StartLink(const std::string& DocName) {
    FSpoolLink.SpoolSeq.clear();
    FSpoolLink.SpoolFile = FDevice;
    FSpoolLink.LinkOk = false;
    FSpoolLink.Linked = false;
    if (!(FSpool->Status() == 1 && FSpoolLink.LocalPort)) {
        FSpoolLink.LinkOk = true;
        return;
    }
    if (!Conected()) {
        FSpoolLink.LinkOk = false;
        return;
    }
    FSpoolLink.Linked = FSpool->Status() == 1;
    const std::string Reply = FSpool->GetEntry(DocName, FSpoolLink.AppName, FDevice, FSpoolLink.ConnectionId);
    std::string Conect, Name, Seq;
    DecodeSplResult(Reply, Conect, Name, Seq);
    FSpoolLink.SpoolFile = Name;
    FSpoolLink.SpoolSeq = Seq.substr(0, 4);
    FSpoolLink.LinkOk = Conect == FSpoolLink.ConnectionId;
}

void TLNCom::CloseLink(bool Commit) {
    const bool Held = FSpoolLink.Linked && FSpoolLink.LocalPort;
    const std::string Seq = FSpoolLink.SpoolSeq;
    FSpoolLink.Linked = false;
    FSpoolLink.SpoolSeq.clear();
    FSpoolLink.SpoolFile.clear();
    FSpoolLink.LinkOk = false;
    FActive = false;
    // The link is reset first: a server that fails here still leaves the channel closed and
    // reusable, and its error reaches the caller.
    if (Held) {
        if (Commit)
            FSpool->ConfirmEntry(Seq);
        else
            FSpool->CancelEntry(Seq);
    }
}

}  // namespace linhagrafo
