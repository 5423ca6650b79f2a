#pragma once
// The output channel: every byte the engine produces (printer output, preview page files, HTML
// pages) leaves through a TLNCom bound to one device name. It checks a local port's status before
// opening and before every line (asking the person to retry or cancel while the printer is not
// ready), and with the spool option on obtains a spool entry and writes its file instead of the
// port. Single-threaded: one channel is used from one thread.
#include "linhagrafo/config.h"
#include <chrono>
#include <memory>
#include <string>

#include "linhagrafo/printer/spool_client.h"
#include "linhagrafo/printer/transports.h"

namespace linhagrafo {

// Milliseconds that a full printer buffer (status 10) is given before the line is sent anyway.
constexpr int BufferFullWaitMs = 2000;

class LINHAGRAFO_EXPORT TLNCom {
public:
    // Device and spool setting from PrnManager() (the selected printer's port, empty when none is
    // selected); the spool server object from CreateChannelSpool(). Closed.
    TLNCom();
    // Cancels a spool entry still held.
    ~TLNCom();
    TLNCom(const TLNCom&) = delete;
    TLNCom& operator=(const TLNCom&) = delete;

    // While closed only: device and spool setting again from PrnManager().
    void Refresh();
    bool Active() const { return FActive; }
    const std::string& Device() const { return FDevice; }
    // A name that differs (letter case counts) replaces the device and is checked (CheckDevice).
    void SetDevice(const std::string& Name);
    // Whether the device is a local port (IsLocalPort); an empty device changes nothing.
    void CheckDevice();
    // The file written while a spool entry is held, else the device.
    std::string GetDevice() const;
    bool UseSpool() const { return FUseSpool; }
    void SetUseSpool(bool Value) { FUseSpool = Value; }

    // Opens the channel for document DocName (the title, passed to the spool server and to a
    // CUPS job). PrinterOutput false is a file of the caller's own (a preview page file, an HTML
    // page): written straight to the device name, never through the spool. Raises EOutputError
    // "Linhagrafo Erro: Nenhuma impressora selecionada !" without a device, and for a malformed
    // device name; an ESpoolError of a server that answers propagates. False when the spool link
    // is refused, when the person cancels at a port that is not ready, or when the device cannot
    // be opened (LastError says why; a spool entry is cancelled).
    bool Open(const std::string& DocName, bool PrinterOutput = true);
    // Open(DocName, false) on Fd, a new regular file of the caller's own already open for writing
    // (a preview page file just made), named Device: the file is not opened a second time. The
    // channel owns Fd from here; Close closes it. False (Fd closed) when the channel is open.
    bool OpenFile(int Fd, const std::string& Device, const std::string& DocName);
    // Sends Line as it is (no line end added, zero bytes included); output to a file, a TCP port
    // or a CUPS queue is buffered until Close (see TIOWriter), a local port's is flushed before
    // every status check. False when the person
    // cancels at a port that is not ready (the line is dropped, the channel stays open). True
    // on a closed channel, which sends nothing. A write the device refuses closes the channel,
    // cancels a spool entry and raises EOutputError naming the device and the system's reason.
    bool Write(const std::string& Line);
    // Line and its end (CR LF) into the output's buffer, for a port without a status to ask whose
    // output has room for them (see TIOWriter::Append); false, writing nothing, otherwise.
    bool AppendLine(std::string_view Line);
    // Closes the device, then confirms (Commit) or cancels the spool entry. Commit false also
    // cancels a CUPS job. A refused commit raises after the channel is closed.
    void Close(bool Commit);
    // Closes after an error ended the run: as Close(false), and a regular file keeps its earlier
    // content (the failed document never takes its place). Never raises.
    void Discard();

    // True when the status of a local port is ready (PrnState 0); true without a check when the
    // device is not a local port or the spool is used. Msg gets the status message.
    bool PrinterOk(std::string& Msg);
    // As PrinterOk, but a full buffer (code 7) waits BufferFullWaitMs on ChannelClock() and counts
    // as ready.
    bool CanSendLine(std::string& Msg);
    // For a local port name: false with Msg "Erro de Impressão: " + the status message when it is
    // not ready; true for every other name.
    bool LocalPortOk(const std::string& Port, std::string& Msg);
    // Repeats LocalPortOk(Port) with a Retry/Cancel message box until it passes (true) or the
    // person cancels (false).
    bool LopTestPrinter(const std::string& Port);
    // Starts the spool link when printing with the spool on; the link result, or true.
    bool BeginDoc(const std::string& DocName);
    // Ends the spool link (CloseLink); the channel is inactive afterwards.
    void EndDoc(bool Commit);
    // The negation of the link result; kept for callers of the original interface.
    bool CanPrint() const { return !FSpoolLink.LinkOk; }

    // The spool link (see spool_client.h).
    void CreateConectID();
    bool Conected();
    void StartLink(const std::string& DocName);
    void CloseLink(bool Commit);

    const TSpoolData& SpoolLink() const { return FSpoolLink; }
    const TIOWriter& Writer() const { return FWriter; }
    // Why the last Open could not open the device; empty after a successful one.
    const std::string& LastError() const { return FWriter.LastError(); }

private:
    // Whether Write asks a local port for its status before every line.
    bool StatusChecked() const;

    bool FActive = false;
    std::string FDevice;
    TIOWriter FWriter;
    TSpoolData FSpoolLink;
    bool FUseSpool = false;
    std::shared_ptr<IKRVSpool> FSpool;
    bool FPrinterOutput = true;
};

}  // namespace linhagrafo
