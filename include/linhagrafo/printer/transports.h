#pragma once
// The ways printer bytes leave the machine, behind one interface: a file or device path, a local
// parallel port (its device file), a CUPS queue (\\host\queue, a raw job) and a printer's own TCP
// port (\\host:port). Every transport pushes its bytes through the same write loop (WriteFully),
// so short writes and interrupted calls are handled once, and every failure is an EOutputError
// whose message names the device and the system's reason.
#include "linhagrafo/config.h"
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "linhagrafo/printer/printer_error.h"

namespace linhagrafo {

// The error of the printer output: "cannot write /dev/full: No space left on device".
class LINHAGRAFO_EXPORT EOutputError : public EPrinterError {
public:
    using EPrinterError::EPrinterError;
};

// Writes one piece: returns the count accepted (possibly fewer than Size), or -1 with errno set.
using TChunkWriter = std::function<ssize_t(const char* Data, size_t Size)>;

// Hands all of Data to Chunk: a short count continues with the rest, EINTR repeats the call.
// Any other failure, or a call that accepts nothing, raises EOutputError "cannot write <Device>:
// <reason>". Chunk may raise an EOutputError of its own for failures that errno cannot carry.
LINHAGRAFO_EXPORT void WriteFully(const std::string& Device, std::string_view Data, const TChunkWriter& Chunk);

// The device path that stands for the process's standard output: written through the
// descriptor the process was given (not reopened, not truncated), so that printer bytes can be
// piped into a print command or a socket, or appended to a file.
inline constexpr const char* StandardOutputPath = "/dev/stdout";

// What a device name designates.
enum TDeviceKind : int { dkFile, dkLocalPort, dkCupsQueue, dkTcpPort };

struct LINHAGRAFO_EXPORT TDeviceAddress {
    TDeviceKind Kind = dkFile;
    std::string Path;   // dkFile: the path; dkLocalPort: its device file
    std::string Host;   // dkCupsQueue, dkTcpPort (without IPv6 brackets)
    std::string Queue;  // dkCupsQueue
    int Port = -1;      // dkLocalPort: index 0..3; dkTcpPort: the TCP port
};

// Reads a device name: \\host\queue, \\host:port (\\[::1]:9100 for IPv6), a local port (LPT1 to
// LPT4, see IsLocalPort), or a path. Raises EOutputError for an empty name or a malformed
// network name (\\host alone, a port outside 1..65535).
LINHAGRAFO_EXPORT TDeviceAddress ParseDevice(const std::string& Device);

// One open destination. Not copyable; closing is explicit so that a failure can be reported.
class LINHAGRAFO_EXPORT IOutputTransport {
public:
    virtual ~IOutputTransport() = default;
    // The device name as the caller gave it (used in messages).
    virtual const std::string& Device() const = 0;
    // Raises EOutputError "cannot open <device>: <reason>".
    virtual void Open() = 0;
    virtual bool IsOpen() const = 0;
    // Takes all of Data or raises EOutputError; a failed transport stays open until Close. A
    // buffered transport (every file, device, pipe or socket, a TCP port, a spool entry, a CUPS
    // queue) may keep the bytes until Flush or Close, and then raises the failure of any of them;
    // a printer's side (a device, a socket, a TCP port, a spool entry, a queue) is sent each
    // page at its form feed.
    virtual void Write(std::string_view Data) = 0;
    // Sends what Write kept; raises EOutputError as Write does. Unbuffered transports send at once.
    virtual void Flush() {}
    // Takes Text and then End as Write(Text + End) would, when a buffered transport has room left
    // for both (nothing is sent then); false, taking nothing, when it has not or is unbuffered.
    virtual bool Append(std::string_view Text, std::string_view End) {
        (void)Text;
        (void)End;
        return false;
    }
    // Commit true sends what is still buffered and finishes the output (a CUPS job is submitted
    // for printing); false throws away what a transport can still take back (a CUPS job is
    // cancelled; a file still gets its buffered bytes). Never raises when Commit is false; with
    // Commit true a refused job or buffered bytes that cannot be sent raise EOutputError. Closed
    // afterwards in both cases.
    virtual void Close(bool Commit) = 0;
    // The document failed (an error ended the run): the Close that follows must not let it take
    // the place of an earlier one. A regular file's earlier content stays as it was and the
    // temporary goes; other transports have nothing to keep, and Close(false) is all they need.
    virtual void Discard() {}
};

// A transport for Device. DocName titles a CUPS job. Raises EOutputError for a malformed name
// and for a CUPS queue when the library was built without CUPS.
LINHAGRAFO_EXPORT std::unique_ptr<IOutputTransport> CreateTransport(const std::string& Device, const std::string& DocName);

// A transport over Fd, a descriptor already open for writing (it becomes the transport's, closed
// by Close); Buffered in 64 KiB blocks (else each write is sent at once), FlushPages also sending
// what is buffered at every form feed (a spool entry's file, which is printed as it grows).
// Device names it in messages.
LINHAGRAFO_EXPORT std::unique_ptr<IOutputTransport> AdoptFdTransport(const std::string& Device, int Fd, bool Buffered,
                                                                   bool FlushPages = false);
// AdoptFdTransport(Device, Fd, true) for Fd a regular file (one the caller made or checked): a
// regular file never raises SIGPIPE, so its writes go without the signal guard of pipes and sockets.
LINHAGRAFO_EXPORT std::unique_ptr<IOutputTransport> AdoptFileTransport(const std::string& Device, int Fd);

// The small file writer of the output channel: one device name, opened on Open and kept until
// Close; it never reopens by itself.
class LINHAGRAFO_EXPORT TIOWriter {
public:
    TIOWriter() = default;
    ~TIOWriter();
    TIOWriter(const TIOWriter&) = delete;
    TIOWriter& operator=(const TIOWriter&) = delete;

    // Taken only while closed; ignored while open.
    void SetFileName(const std::string& Name);
    const std::string& FileName() const { return FFileName; }
    // Title of a CUPS job; taken only while closed.
    void SetDocName(const std::string& Name);
    // Opens FileName. A regular file is written from empty; devices, FIFOs, queues and sockets
    // open as they are; a missing file is created. False for an empty name or when the device
    // cannot be opened (LastError says why). A malformed device name raises EOutputError.
    bool Open();
    // Takes Transport, already open, as the output instead of opening FileName (a spool entry's
    // file, checked and opened by the spool link). True; ignored (false) while open.
    bool Adopt(std::unique_ptr<IOutputTransport> Transport);
    bool IsOpen() const { return FTransport != nullptr; }
    // Closes and commits the output (Close(true)); returns whether the writer is closed.
    bool Close() { return Close(true); }
    // Closes; Commit false cancels a CUPS job. Returns whether the writer is closed. A commit the
    // device refuses raises EOutputError after the writer is closed.
    bool Close(bool Commit);
    // Closes a failed document (IOutputTransport::Discard, then Close(false)).
    void Discard();
    // -1 when closed. Otherwise takes every byte of Text (zero bytes included) and returns its
    // length. Output is buffered (64 KiB pieces; a device, socket, TCP port, spool entry or CUPS
    // queue also gets each page at its form feed): its failure raises at a later Write, at a form
    // feed, at Flush or at Close(true) at the latest. A failed
    // write closes the writer (cancelling what can be cancelled) and raises EOutputError naming
    // the device and the reason.
    int Write(std::string_view Text);
    // Text and End into the output's buffer when it has room for both (IOutputTransport::Append);
    // false, writing nothing, otherwise (then Write them).
    bool Append(std::string_view Text, std::string_view End) { return FTransport && FTransport->Append(Text, End); }
    // Sends what is buffered; a failure closes the writer and raises as Write does. Nothing when
    // closed.
    void Flush();
    // Why the last Open failed (UTF-8), empty after a successful one.
    const std::string& LastError() const { return FLastError; }

private:
    std::string FFileName;
    std::string FDocName;
    std::string FLastError;
    std::unique_ptr<IOutputTransport> FTransport;
};

}  // namespace linhagrafo
