#include "linhagrafo/printer/transports.h"

#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/replacing_file.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/printer_status.h"
#include "linhagrafo/testing/system_io.h"
#include "transports_p.h"

namespace linhagrafo {

namespace {

std::shared_ptr<ISystemIO>& InstalledIO() {
    static std::shared_ptr<ISystemIO> IO = std::make_shared<TPosixIO>();
    return IO;
}

std::string Reason(int Err) { return std::strerror(Err); }

// A reader that went away makes write() raise SIGPIPE, which would end the whole program instead
// of failing one document. The signal is held back for this thread during the call and a
// SIGPIPE the call itself caused is taken off the pending set; EPIPE then reports the fault.
class TSigPipeGuard {
public:
    TSigPipeGuard() {
        sigemptyset(&FPipe);
        sigaddset(&FPipe, SIGPIPE);
        sigset_t Pending;
        sigpending(&Pending);
        FWasPending = sigismember(&Pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &FPipe, &FOld);
    }
    ~TSigPipeGuard() {
        if (!FWasPending) {
            sigset_t Pending;
            sigpending(&Pending);
            if (sigismember(&Pending, SIGPIPE) == 1) {
                timespec Zero{0, 0};
                while (sigtimedwait(&FPipe, nullptr, &Zero) < 0 && errno == EINTR) {
                }
            }
        }
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }

private:
    sigset_t FPipe, FOld;
    bool FWasPending = false;
};

// A file, a device file (a local port's included) or a FIFO, written through the system seam.
class TFdTransport : public IOutputTransport {
public:
    TFdTransport(std::string Device, std::string Path) : FDevice(std::move(Device)), FPath(std::move(Path)) {}
    ~TFdTransport() override {
        try {
            Close(false);
        } catch (...) {
            // An abandoned document reports nothing; nothing may leave a destructor.
        }
    }

    const std::string& Device() const override { return FDevice; }
    bool IsOpen() const override { return FFd >= 0; }

    void Open() override {
        if (FFd >= 0) return;
        if (FPath == StandardOutputPath) {
            // The descriptor the shell gave is written as it is: reopened by name, a file behind
            // "> out.prn" would be truncated and written from its start beside the process's
            // own offset, ">>" would lose its appending, and a socket cannot be opened at all.
            const int Fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
            if (Fd < 0) throw EOutputError(TrFormat("cannot open %1: %2", {FDevice, Reason(errno)}));
            struct stat St{};
            const bool Known = ::fstat(Fd, &St) == 0;
            SetKind(Known && S_ISREG(St.st_mode), Known && IsPrinterSide(St.st_mode));
            FFd = Fd;
            return;
        }
        // A regular file (or a missing name) is written under a temporary name beside it and
        // renamed onto it at a committed close: a run that fails half-way leaves the earlier
        // file whole. A folder that takes no new file is written in place, as before.
        if (TReplacingFile::Replaces(FPath)) {
            auto Replacing = std::make_unique<TReplacingFile>(FPath);
            const int Fd = Replacing->Open([](const char* P, int F, mode_t M) { return SystemIO().Open(P, F, M); });
            if (Fd >= 0) {
                SetKind(true, false);
                FFd = Fd;
                FWriteFailed = false;
                FDiscarded = false;
                FOwnFile = false;
                FReplacing = std::move(Replacing);
                return;
            }
            if (errno != EACCES && errno != EPERM)
                throw EOutputError(TrFormat("cannot open %1: %2", {FDevice, Reason(errno)}));
        }
        // An existing device or file is opened as it is, so that a printer device is never
        // replaced by a file of its name; only a missing name is created.
        int Fd = SystemIO().Open(FPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
        if (Fd < 0 && errno == ENOENT) Fd = SystemIO().Open(FPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (Fd < 0) throw EOutputError(TrFormat("cannot open %1: %2", {FDevice, Reason(errno)}));
        // A regular file starts empty: a shorter document must not keep the tail of an older one.
        struct stat St{};
        const bool Regular = ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode);
        if (Regular && St.st_size > 0 && ::ftruncate(Fd, 0) != 0) {
            int Err = errno;
            SystemIO().Close(Fd);
            throw EOutputError(TrFormat("cannot open %1: %2", {FDevice, Reason(Err)}));
        }
        SetKind(Regular, IsPrinterSide(St.st_mode));
        FFd = Fd;
        FWriteFailed = false;
        FOwnFile = Regular;
        FFileDev = St.st_dev;
        FFileIno = St.st_ino;
    }

    void Write(std::string_view Data) override {
        if (FFd < 0) throw EOutputError(TrFormat("cannot write %1: not open", {FDevice}));
        if (!FBuffered) {
            Send(Data);
            return;
        }
        FBuffer.Write(Data, [this](std::string_view Piece) { Send(Piece); });
    }

    void Flush() override {
        if (FFd >= 0) FBuffer.Flush([this](std::string_view Piece) { Send(Piece); });
    }

    bool Append(std::string_view Text, std::string_view End) override {
        return FFd >= 0 && FBuffered && FBuffer.Append(Text, End);
    }

    void Discard() override { FDiscarded = true; }

    void Close(bool Commit) override {
        if (FFd < 0) return;
        // What is still buffered belongs to the document: it is sent even when the document is
        // abandoned (as it would have been unbuffered), but only a commit reports its failure.
        try {
            Flush();
        } catch (const EOutputError&) {
            if (Commit) {
                SystemIO().Close(FFd);
                FFd = -1;
                RemovePartialFile();
                throw;
            }
        }
        int Fd = FFd;
        FFd = -1;
        // A file system that defers its errors reports them at close; for a committed document
        // that is lost output.
        if (SystemIO().Close(Fd) != 0 && Commit && errno != EINTR) {
            const int Err = errno;
            FWriteFailed = true;
            RemovePartialFile();
            throw EOutputError(TrFormat("cannot write %1: %2", {FDevice, Reason(Err)}));
        }
        RemovePartialFile();
        // The document takes the earlier file's place unless it failed; an abandoned one (a
        // cancelled run) keeps what it wrote, as a file written in place did.
        if (auto Replacing = std::move(FReplacing)) {
            if (FDiscarded || FWriteFailed) {
                Replacing->Discard();
                return;
            }
            if (const int Err = Replacing->Commit(); Err != 0 && Commit)
                throw EOutputError(TrFormat("cannot write %1: %2", {FDevice, Reason(Err)}));
        }
    }

    // Takes a descriptor opened elsewhere; Buffered in blocks (else every write is sent at once),
    // FlushPages to send each page at its form feed; Regular when it is a regular file.
    void Adopt(int Fd, bool Buffered, bool FlushPages, bool Regular = false) {
        FFd = Fd;
        FBuffered = Buffered;
        FBuffer.FlushPages = FlushPages;
        FRegular = Regular;
    }

private:
    // Every kind is written a block at a time, as a file is: a system call (and, for a pipe or a
    // socket, the SIGPIPE guard's four) per line cost pipes and devices about twice a file's time.
    // What reaches a printer still follows the document page by page: a device or a socket gets
    // each page at its form feed. A pipe or FIFO gets blocks (its reader is a program: a filter,
    // lp, a pager); what is left goes at Close, whose commit reports a failure.
    static bool IsPrinterSide(mode_t Mode) { return S_ISCHR(Mode) || S_ISSOCK(Mode); }
    void SetKind(bool Regular, bool PrinterSide) {
        FBuffered = true;
        FRegular = Regular;
        FBuffer.FlushPages = PrinterSide;
    }

    void Send(std::string_view Data) {
        // Only a pipe or a socket raises SIGPIPE: a regular file is written without the four
        // signal calls of the guard (a preview writes one file per page).
        if (FRegular) {
            SendUnguarded(Data);
            return;
        }
        TSigPipeGuard Guard;
        SendUnguarded(Data);
    }
    void SendUnguarded(std::string_view Data) {
        try {
            WriteFully(FDevice, Data, [this](const char* P, size_t N) { return SystemIO().Write(FFd, P, N); });
        } catch (const EOutputError&) {
            FWriteFailed = true;
            throw;
        }
    }

    // A regular file whose document failed to write (a full disk) must not look printed: it
    // goes, when it is still the file this transport opened.
    void RemovePartialFile() {
        if (FReplacing && FWriteFailed) FReplacing->Discard();
        if (!FWriteFailed || !FOwnFile) return;
        FOwnFile = false;
        struct stat St{};
        if (::lstat(FPath.c_str(), &St) == 0 && S_ISREG(St.st_mode) && St.st_dev == FFileDev && St.st_ino == FFileIno)
            ::unlink(FPath.c_str());
    }

    std::string FDevice, FPath;
    int FFd = -1;
    bool FBuffered = false;
    bool FRegular = false;  // a regular file, which never raises SIGPIPE
    TWriteBuffer FBuffer;
    bool FWriteFailed = false;
    bool FOwnFile = false;  // a regular file opened by name (not the shell's standard output)
    dev_t FFileDev = 0;
    ino_t FFileIno = 0;
    std::unique_ptr<TReplacingFile> FReplacing;  // the temporary of a regular file being written
    bool FDiscarded = false;                     // the document failed: it replaces nothing
};

// A printer's own TCP port (AppSocket): the bytes go straight to the socket.
class TTcpTransport : public TFdTransport {
public:
    TTcpTransport(std::string Device, std::string Host, int Port)
        : TFdTransport(Device, Device), FHost(std::move(Host)), FPort(Port) {}

    void Open() override {
        if (IsOpen()) return;
        addrinfo Hints{};
        Hints.ai_family = AF_UNSPEC;
        Hints.ai_socktype = SOCK_STREAM;
        addrinfo* List = nullptr;
        const std::string Service = IntToStr(FPort);
        int Rc = ::getaddrinfo(FHost.c_str(), Service.c_str(), &Hints, &List);
        if (Rc != 0) throw EOutputError(TrFormat("cannot open %1: %2", {Device(), ::gai_strerror(Rc)}));
        int LastErr = ECONNREFUSED;
        for (addrinfo* A = List; A; A = A->ai_next) {
            int Fd = ::socket(A->ai_family, A->ai_socktype | SOCK_CLOEXEC, A->ai_protocol);
            if (Fd < 0) {
                LastErr = errno;
                continue;
            }
            int C;
            do C = ::connect(Fd, A->ai_addr, A->ai_addrlen);
            while (C != 0 && errno == EINTR);
            if (C == 0) {
                ::freeaddrinfo(List);
                // A printer's socket is fed in large pieces, not one segment per line, and gets
                // each page at its form feed.
                Adopt(Fd, true, true);
                return;
            }
            LastErr = errno;
            ::close(Fd);
        }
        ::freeaddrinfo(List);
        throw EOutputError(TrFormat("cannot open %1: %2", {Device(), Reason(LastErr)}));
    }

private:
    std::string FHost;
    int FPort;
};

bool AllDigits(std::string_view S) {
    if (S.empty()) return false;
    for (char C : S)
        if (C < '0' || C > '9') return false;
    return true;
}

}  // namespace

int TPosixIO::Open(const char* Path, int Flags, mode_t Mode) { return ::open(Path, Flags, Mode); }
ssize_t TPosixIO::Write(int Fd, const void* Data, size_t Size) { return ::write(Fd, Data, Size); }
int TPosixIO::Close(int Fd) { return ::close(Fd); }

ISystemIO& SystemIO() { return *InstalledIO(); }

std::shared_ptr<ISystemIO> SetSystemIO(std::shared_ptr<ISystemIO> IO) {
    auto Previous = InstalledIO();
    InstalledIO() = IO ? std::move(IO) : std::make_shared<TPosixIO>();
    return Previous;
}

void WriteFully(const std::string& Device, std::string_view Data, const TChunkWriter& Chunk) {
    const char* P = Data.data();
    size_t Left = Data.size();
    while (Left > 0) {
        ssize_t N = Chunk(P, Left);
        if (N < 0) {
            if (errno == EINTR) continue;
            throw EOutputError(TrFormat("cannot write %1: %2", {Device, Reason(errno)}));
        }
        if (N == 0) throw EOutputError(TrFormat("cannot write %1: the device accepted no data", {Device}));
        P += N;
        Left -= static_cast<size_t>(N);
    }
}

TDeviceAddress ParseDevice(const std::string& Device) {
    TDeviceAddress A;
    if (Device.empty()) throw EOutputError(Tr("no output device given"));
    if (Device.size() > 2 && Device[0] == '\\' && Device[1] == '\\') {
        std::string Rest = Device.substr(2);
        auto Bs = Rest.find('\\');
        if (Bs != std::string::npos) {
            A.Kind = dkCupsQueue;
            A.Host = Rest.substr(0, Bs);
            A.Queue = Rest.substr(Bs + 1);
            if (A.Host.empty() || A.Queue.empty() || A.Queue.find('\\') != std::string::npos ||
                A.Queue.find('/') != std::string::npos)
                throw EOutputError(TrFormat("invalid printer queue name %1 (expected \\\\host\\queue)", {Device}));
            return A;
        }
        auto Colon = Rest.rfind(':');
        if (Colon == std::string::npos || Colon == 0 || !AllDigits(std::string_view(Rest).substr(Colon + 1)) ||
            Rest.size() - Colon - 1 > 5)
            throw EOutputError(
                TrFormat("invalid network printer name %1 (expected \\\\host\\queue or \\\\host:port)", {Device}));
        A.Kind = dkTcpPort;
        A.Host = Rest.substr(0, Colon);
        A.Port = std::stoi(Rest.substr(Colon + 1));
        if (A.Host.size() > 2 && A.Host.front() == '[' && A.Host.back() == ']') A.Host = A.Host.substr(1, A.Host.size() - 2);
        if (A.Port < 1 || A.Port > 65535)
            throw EOutputError(TrFormat("invalid network printer name %1 (port outside 1 to 65535)", {Device}));
        return A;
    }
    if (IsLocalPort(Device)) {
        A.Kind = dkLocalPort;
        A.Port = LocalPortIndex(Device);
        A.Path = LocalPortDevicePath(A.Port);
        return A;
    }
    A.Kind = dkFile;
    A.Path = Device;
    return A;
}

std::unique_ptr<IOutputTransport> CreateTransport(const std::string& Device, const std::string& DocName) {
    TDeviceAddress A = ParseDevice(Device);
    switch (A.Kind) {
        case dkCupsQueue:
#include "linhagrafo/config.h"
#if defined(LINHAGRAFO_HAVE_CUPS)
            return CreateCupsTransport(Device, A.Host, A.Queue, DocName);
#else
            (void)DocName;
            throw EOutputError(TrFormat("cannot print to %1: CUPS support is not built into this program", {Device}));
#endif
        case dkTcpPort: return std::make_unique<TTcpTransport>(Device, A.Host, A.Port);
        case dkLocalPort:
        case dkFile: break;
    }
    return std::make_unique<TFdTransport>(Device, A.Path);
}

std::unique_ptr<IOutputTransport> AdoptFdTransport(const std::string& Device, int Fd, bool Buffered, bool FlushPages) {
    auto T = std::make_unique<TFdTransport>(Device, Device);
    T->Adopt(Fd, Buffered, FlushPages);
    return T;
}

std::unique_ptr<IOutputTransport> AdoptFileTransport(const std::string& Device, int Fd) {
    auto T = std::make_unique<TFdTransport>(Device, Device);
    T->Adopt(Fd, true, false, true);
    return T;
}

TIOWriter::~TIOWriter() {
    try {
        Close(false);
    } catch (...) {
        // Cancelling never raises; nothing may leave a destructor.
    }
}

void TIOWriter::SetFileName(const std::string& Name) {
    if (!IsOpen()) FFileName = Name;
}

void TIOWriter::SetDocName(const std::string& Name) {
    if (!IsOpen()) FDocName = Name;
}

bool TIOWriter::Open() {
    if (IsOpen()) return true;
    FLastError.clear();
    if (FFileName.empty()) {
        FLastError = Tr("no output device given");
        return false;
    }
    auto T = CreateTransport(FFileName, FDocName);
    try {
        T->Open();
    } catch (const EOutputError& E) {
        FLastError = E.what();
        return false;
    }
    FTransport = std::move(T);
    return true;
}

bool TIOWriter::Adopt(std::unique_ptr<IOutputTransport> Transport) {
    if (IsOpen() || !Transport) return false;
    FLastError.clear();
    FTransport = std::move(Transport);
    return true;
}

bool TIOWriter::Close(bool Commit) {
    if (!FTransport) return true;
    auto T = std::move(FTransport);
    T->Close(Commit);
    return true;
}

void TIOWriter::Discard() {
    if (FTransport) FTransport->Discard();
    Close(false);
}

void TIOWriter::Flush() {
    if (!FTransport) return;
    try {
        FTransport->Flush();
    } catch (const EOutputError&) {
        Close(false);
        throw;
    }
}

int TIOWriter::Write(std::string_view Text) {
    if (!FTransport) return -1;
    try {
        FTransport->Write(Text);
    } catch (const EOutputError&) {
        // What did reach the device is incomplete: cancel what can be cancelled, and leave the
        // writer closed so that the next document opens afresh.
        Close(false);
        throw;
    }
    return static_cast<int>(Text.size());
}

}  // namespace linhagrafo
