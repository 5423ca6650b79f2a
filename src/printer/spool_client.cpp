/*
 * Talks to the spool server over a Unix-domain socket or TCP and gives print jobs a place to write
 * to. Each call sends one frame and waits for its reply, connecting first if there is no
 * connection. A job obtained from GetEntry is written through OpenEntry, straight into the
 * server's file when local or as WRITE_ENTRY pieces when remote, and is then confirmed or
 * cancelled. The rest finds default addresses, lets the spool factory be replaced, and builds and
 * reads the text form of the spool messages.
 */
#include "linhagrafo/printer/spool_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/spool_auth.h"
#include "printer_settings_p.h"
#include "transports_p.h"

namespace linhagrafo {

namespace {

// How long one call may wait for the server. A server that takes longer is treated as gone,
// so a stuck server cannot hang a report run for ever.
constexpr int SpoolCallTimeoutMs = 15000;

class TSpoolConnection;

// A remote entry's output: the bytes go to the server over the connection, in pieces of at most
// one field, and the server writes them into the entry's file.
class TSpoolStreamTransport : public IOutputTransport {
public:
    TSpoolStreamTransport(std::shared_ptr<TSpoolConnection> Link, std::string Device, std::string Seq)
        : FLink(std::move(Link)), FDevice(std::move(Device)), FSeq(std::move(Seq)) {
        FBuffer.FlushPages = true;  // the server gets each page as it ends
    }
    const std::string& Device() const override { return FDevice; }
    void Open() override { FOpen = true; }
    bool IsOpen() const override { return FOpen; }
    void Write(std::string_view Data) override {
        if (!FOpen) throw EOutputError(TrFormat("cannot write %1: not open", {FDevice}));
        FBuffer.Write(Data, [this](std::string_view Piece) { Send(Piece); });
    }
    void Flush() override {
        if (FOpen) FBuffer.Flush([this](std::string_view Piece) { Send(Piece); });
    }
    void Close(bool Commit) override {
        if (!FOpen) return;
        // Cleared before the flush, so the transport counts as closed even if the flush throws,
        // and a second Close does nothing.
        FOpen = false;
        if (!Commit) {
            // The entry is cancelled next: nothing more of it needs to reach the server.
            FBuffer.Discard();
            return;
        }
        // A piece the server refused leaves a hole: the document can no longer be committed.
        if (FFailed) {
            FBuffer.Discard();
            throw EOutputError(TrFormat("cannot write %1: %2", {FDevice, Tr("a piece of the job was refused earlier")}));
        }
        // The last bytes may be refused as well; Send then throws, so the caller learns of it
        // before it confirms the entry.
        FBuffer.Flush([this](std::string_view Piece) { Send(Piece); });
    }

private:
    void Send(std::string_view Data);

    // Shared ownership keeps the connection, and with it the server's hold on the entry, alive
    // while the job is written.
    std::shared_ptr<TSpoolConnection> FLink;
    std::string FDevice, FSeq;
    // A stream starts open, so Write works without a call of Open.
    bool FOpen = true;
    bool FFailed = false;  // a piece was refused
    TWriteBuffer FBuffer;
};

// One connection to lnspoold, kept for the life of the object (the server ties entries to the
// connection that obtained them) and made again on the call after a failure.
class TSpoolConnection : public IKRVSpool, public std::enable_shared_from_this<TSpoolConnection> {
public:
    // Unix-domain socket at Path, or TCP to Host:Port when Host is not empty.
    TSpoolConnection(std::string Path, std::string Host, int Port, std::string SecretFile = "")
        : FPath(std::move(Path)), FHost(std::move(Host)), FPort(Port), FSecretFile(std::move(SecretFile)) {}
    ~TSpoolConnection() override { Disconnect(); }

    std::string GetEntry(const std::string& DocName, const std::string& AppName, const std::string& Device,
                         const std::string& ConnectionId) override {
        return Call({"GET_ENTRY", DocName, AppName, Device, ConnectionId});
    }
    void ConfirmEntry(const std::string& Seq) override { Call({"CONFIRM_ENTRY", Seq}); }
    void CancelEntry(const std::string& Seq) override { Call({"CANCEL_ENTRY", Seq}); }

    // Only an unreachable server gives 0. An ERR reply, a refused server or a reply that is not a
    // number is thrown.
    int Status() override {
        std::string Reply;
        try {
            Reply = Call({"STATUS"});
        } catch (const TUnreachable&) {
            return 0;
        }
        auto V = TryStrToInt(Reply);
        if (!V) throw ESpoolError(TrFormat("spool server %1 gave a status that is not a number", {Where()}));
        return *V;
    }

    std::unique_ptr<IOutputTransport> OpenEntry(const std::string& File, const std::string& Seq,
                                                const std::string&) override {
        // A server on another machine cannot share its file, so the bytes travel over the
        // connection. shared_from_this needs this object to be held by a shared_ptr, as the Create
        // functions do.
        if (!FHost.empty())
            return std::make_unique<TSpoolStreamTransport>(shared_from_this(), "spool entry " + Seq + " on " + Where(), Seq);
        return OpenLocalEntry(File);
    }

    // Sends one piece of entry Seq's job (a remote entry).
    void WriteEntry(const std::string& Seq, std::string_view Bytes) { Call({"WRITE_ENTRY", Seq, std::string(Bytes)}); }

private:
    // The server is not there (no socket, refused, dropped, timed out): for Status that is the
    // answer 0, for the other calls an error.
    struct TUnreachable : ESpoolError {
        using ESpoolError::ESpoolError;
    };

    std::string Where() const { return FHost.empty() ? FPath : FHost + ":" + IntToStr(FPort); }

    // Err is passed by value because closing the socket may change errno. After the disconnect the
    // next Call connects anew. An Err of 0 leaves the system's error text out.
    [[noreturn]] void Fail(const std::string& What, int Err) {
        Disconnect();
        throw TUnreachable(TrFormat("cannot reach the spool server %1: %2%3",
                                    {Where(), What, (Err ? std::string(": ") + std::strerror(Err) : std::string())}));
    }

    // Throws a plain ESpoolError, not TUnreachable, so that Status reports the refusal instead of
    // answering 0.
    [[noreturn]] void Refuse(const std::string& Why) {
        Disconnect();
        throw ESpoolError(TrFormat("refusing the spool server %1: %2", {Where(), Why}));
    }

    // The file a local server names must be a fresh entry file of its own spool folder: a
    // regular file of the server's user, not linked elsewhere, in a folder that only that user
    // can change, opened without following a symbolic link. Anything else could make the job
    // overwrite a file that the client may write and the server may not.
    std::unique_ptr<IOutputTransport> OpenLocalEntry(const std::string& File) {
        // Bad throws in spite of its return type, which only lets the checks be written as return
        // statements.
        const std::filesystem::path P(File);
        auto Bad = [&](const std::string& Why) -> std::unique_ptr<IOutputTransport> {
            throw ESpoolError(
                TrFormat("spool server %1 named %2 for the job, which %3: refused", {Where(), File, Why}));
        };
        // A path that changes when normalised is refused: "/spool/../etc/x" would become "/etc/x".
        if (!P.is_absolute() || P.lexically_normal() != P || !P.has_filename())
            return Bad(Tr("is not a plain absolute path"));
        // lstat does not follow a link, so a parent folder that is itself a symbolic link fails
        // the S_ISDIR test.
        struct stat Dir{};
        if (::lstat(P.parent_path().c_str(), &Dir) != 0 || !S_ISDIR(Dir.st_mode)) return Bad(Tr("is not in a folder"));
        // 022 are the write bits of group and others: mode 0755 gives 0 and passes, 0775 gives 020
        // and is refused. FServerUid was learned when the connection was made, so GetEntry has to
        // come first.
        if (Dir.st_uid != FServerUid || (Dir.st_mode & 022))
            return Bad(Tr("is in a folder that is not the server's own private folder"));
        // Neither O_CREAT nor O_TRUNC is given: the file must exist already, and its content stays
        // untouched while it is being checked.
        int Fd = ::open(File.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (Fd < 0) {
            // Saved at once, since building the message could change errno.
            const int Err = errno;
            if (Err == ELOOP) return Bad(Tr("is a symbolic link"));
            return Bad(TrFormat("cannot be opened (%1)", {std::strerror(Err)}));
        }
        struct stat St{};
        std::string Why;
        // These tests use the open descriptor, so they hold for the file that will be written even
        // if the name changes its meaning meanwhile.
        if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode))
            Why = "is not a regular file";
        else if (St.st_uid != FServerUid)
            Why = "does not belong to the server's user";
        else if (St.st_nlink != 1)
            Why = "has other names (hard links)";
        else if (St.st_size != 0)
            Why = "is not a fresh, empty entry file";
        // The descriptor still belongs to this method here and Bad throws, so it is closed first;
        // AdoptFdTransport receives it only after the checks.
        if (!Why.empty()) {
            ::close(Fd);
            return Bad(Why);
        }
        ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
        // The server prints an entry as it grows: each page goes to it at its form feed.
        return AdoptFdTransport(File, Fd, true, true);
    }

    void ConnectUnix() {
        sockaddr_un A{};
        A.sun_family = AF_UNIX;
        // One place must remain for the closing zero, which the copy below includes: a field of
        // 108 bytes takes a path of at most 107.
        if (FPath.size() >= sizeof A.sun_path) Fail("socket path too long", 0);
        std::memcpy(A.sun_path, FPath.c_str(), FPath.size() + 1);
        int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (Fd < 0) Fail("socket", errno);
        if (::connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0) {
            // Kept before close, which may set errno itself.
            int Err = errno;
            ::close(Fd);
            Fail("connect", Err);
        }
        // Stored before the checks on the peer, so that Fail and Refuse close the socket through
        // Disconnect.
        FFd = Fd;
        // Nothing is sent to a server of another user: anyone may create a socket where this
        // one is looked for, and a job holds the user's data.
        ucred Cred{};
        socklen_t L = sizeof Cred;
        if (::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Cred, &L) != 0) Fail("cannot learn who runs the server", errno);
        if (Cred.uid != ::geteuid() && Cred.uid != 0)
            Refuse("it runs as user " + IntToStr(static_cast<int>(Cred.uid)) + ", not as user " +
                   IntToStr(static_cast<int>(::geteuid())) + " or root");
        // OpenLocalEntry compares the owner of the folder and of the file with this user.
        FServerUid = Cred.uid;
    }

    // Tries the host's addresses in turn until one connects. If a secret file is set, both sides
    // then prove that they know the secret before Connect returns.
    void ConnectTcp() {
        addrinfo Hints{};
        Hints.ai_family = AF_UNSPEC;
        Hints.ai_socktype = SOCK_STREAM;
        addrinfo* List = nullptr;
        // getaddrinfo has its own error codes, which strerror does not know, so this does not go
        // through Fail.
        if (int Rc = ::getaddrinfo(FHost.c_str(), IntToStr(FPort).c_str(), &Hints, &List); Rc != 0) {
            Disconnect();
            throw TUnreachable(TrFormat("cannot reach the spool server %1: %2", {Where(), ::gai_strerror(Rc)}));
        }
        // The loop replaces this with the error of the latest failed address, which is the one
        // reported.
        int Err = ECONNREFUSED;
        for (addrinfo* I = List; I && FFd < 0; I = I->ai_next) {
            int Fd = ::socket(I->ai_family, I->ai_socktype | SOCK_CLOEXEC, I->ai_protocol);
            if (Fd < 0) {
                Err = errno;
                continue;
            }
            if (::connect(Fd, I->ai_addr, I->ai_addrlen) == 0) {
                FFd = Fd;
            } else {
                Err = errno;
                ::close(Fd);
            }
        }
        ::freeaddrinfo(List);
        if (FFd < 0) Fail("connect", Err);
        // Without a secret file no proofs are exchanged.
        if (FSecretFile.empty()) return;
        std::string Secret;
        // The file is read for each new connection, so a changed secret applies from the next one
        // on.
        try {
            Secret = ReadSpoolSecret(FSecretFile);
        } catch (const ESpoolError&) {
            // Needed because FFd is already set: left open, the next Connect would return at once
            // and the proofs would be skipped.
            Disconnect();
            throw;
        }
        // A connection that did not pass both proofs is never used for anything else.
        try {
            const std::string ClientNonce = SpoolNonce();
            // Exchange and not Call, because Call already holds FMutex, which a thread cannot lock
            // twice. The client's nonce goes out first, and the server's nonce comes back as the
            // reply.
            const std::string ServerNonce = Exchange({"HELLO", ClientNonce});
            const std::string ServerProof = Exchange({"AUTH", SpoolAuthProof(Secret, "client", ServerNonce, ClientNonce)});
            if (!SpoolProofsEqual(ServerProof, SpoolAuthProof(Secret, "server", ServerNonce, ClientNonce)))
                Refuse("it does not know the shared secret");
        } catch (...) {
            // An ERR reply leaves the connection open in Exchange, so it has to be closed here.
            // After Refuse this is a harmless second call.
            Disconnect();
            throw;
        }
    }

    void Connect() {
        if (FFd >= 0) return;
        if (FHost.empty())
            ConnectUnix();
        else
            ConnectTcp();
    }

    // May be called at any time, also without a connection. The reader is renewed too, or half a
    // frame from the old connection would be joined to the first reply of the next.
    void Disconnect() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
        FReader = TSpoolFrameReader();
    }

    // True also when poll reports an error or a hang-up; the send or recv that follows then tells
    // which. False means that the time ran out or poll failed. An interrupted wait starts again
    // with the full time.
    bool WaitFd(short Events) {
        pollfd P{FFd, Events, 0};
        int Rc;
        do Rc = ::poll(&P, 1, SpoolCallTimeoutMs);
        while (Rc < 0 && errno == EINTR);
        return Rc > 0;
    }

    // The lock spans connecting, sending and receiving, so calls from several threads queue up and
    // each gets the reply to its own request.
    std::string Call(const std::vector<std::string>& Request) {
        std::lock_guard<std::mutex> Lock(FMutex);
        Connect();
        return Exchange(Request);
    }

    // Sends Request on the open connection and returns the value of its OK reply.
    std::string Exchange(const std::vector<std::string>& Request) {
        const std::string Frame = EncodeSpoolFrame(Request);
        size_t Sent = 0;
        // send may take only part of the frame, so the loop goes on from Sent.
        while (Sent < Frame.size()) {
            if (!WaitFd(POLLOUT)) Fail("no answer", ETIMEDOUT);
            // With MSG_NOSIGNAL a connection closed by the server gives an error here instead of a
            // SIGPIPE, which would end the program by default.
            ssize_t N = ::send(FFd, Frame.data() + Sent, Frame.size() - Sent, MSG_NOSIGNAL);
            if (N < 0 && errno == EINTR) continue;
            if (N <= 0) Fail("send", errno);
            Sent += static_cast<size_t>(N);
        }
        // Asks the reader for a whole frame before receiving more, since a reply may arrive in
        // several parts.
        for (;;) {
            std::optional<std::vector<std::string>> Reply;
            try {
                Reply = FReader.Next();
            } catch (const ESpoolError& E) {
                // After a broken frame the start of the next one is unknown, so the connection
                // cannot be used further.
                Disconnect();
                throw;
            }
            if (Reply) {
                const auto& F = *Reply;
                if (F.size() == 2 && F[0] == "OK") return F[1];
                // The server answered properly, so the connection stays open and the entries tied
                // to it live on.
                if (F.size() == 2 && F[0] == "ERR") throw ESpoolError(TrFormat("spool server %1: %2", {Where(), F[1]}));
                Disconnect();
                throw ESpoolError(TrFormat("spool server %1 gave a reply of unknown form", {Where()}));
            }
            if (!WaitFd(POLLIN)) Fail("no answer", ETIMEDOUT);
            char Buf[4096];
            ssize_t N = ::recv(FFd, Buf, sizeof Buf, 0);
            if (N < 0 && errno == EINTR) continue;
            // A recv of 0 bytes means an orderly close, which sets no errno, hence the 0.
            if (N == 0) Fail("the server closed the connection", 0);
            if (N < 0) Fail("receive", errno);
            FReader.Feed(std::string_view(Buf, static_cast<size_t>(N)));
        }
    }

    std::mutex FMutex;
    std::string FPath, FHost;
    int FPort;
    std::string FSecretFile;
    // -1 means not connected, and Connect relies on it.
    int FFd = -1;
    uid_t FServerUid = 0;
    TSpoolFrameReader FReader;
};

// Cuts Data to the field limit: with a limit of 100, 250 bytes would go as 100, 100 and 50. The
// first failure sets FFailed for good, so a later Close with Commit throws, and the spool error
// becomes the EOutputError that users of a transport expect.
void TSpoolStreamTransport::Send(std::string_view Data) {
    try {
        for (size_t At = 0; At < Data.size(); At += SpoolMaxFieldSize)
            FLink->WriteEntry(FSeq, Data.substr(At, SpoolMaxFieldSize));
    } catch (const ESpoolError& E) {
        FFailed = true;
        throw EOutputError(TrFormat("cannot write %1: %2", {FDevice, E.what()}));
    }
}

// A static inside a function is made on first use, so a factory can be set even while other static
// objects are being initialised.
TSpoolFactory& InstalledFactory() {
    static TSpoolFactory F;
    return F;
}

}  // namespace

// The first source that is not empty wins: the environment, the user's setting, the runtime
// folder, then a folder in /tmp named after the user, such as /tmp/linhagrafo-1000 for user 1000.
// A variable set to nothing counts as not set.
std::string DefaultSpoolSocketPath() {
    if (const char* Env = std::getenv("LINHAGRAFO_SPOOL_SOCKET"); Env && *Env) return Env;
    if (auto S = ReadPrinterSetting("Software\\Linhagrafo\\Spool", "Socket"); !S.empty()) return S;
    if (const char* Run = std::getenv("XDG_RUNTIME_DIR"); Run && *Run) return std::string(Run) + "/linhagrafo/lnspoold.sock";
    return "/tmp/linhagrafo-" + IntToStr(::getuid()) + "/lnspoold.sock";
}

// A spool that does not override this gives no transport, so callers have to expect null.
std::unique_ptr<IOutputTransport> IKRVSpool::OpenEntry(const std::string&, const std::string&, const std::string&) {
    return nullptr;
}

// An empty result means no secret file, and ConnectTcp then leaves the proofs out.
std::string DefaultSpoolSecretFile() {
    if (const char* Env = std::getenv("LINHAGRAFO_SPOOL_SECRET_FILE"); Env && *Env) return Env;
    return ReadPrinterSetting("Software\\Linhagrafo\\Spool", "SecretFile");
}

std::shared_ptr<IKRVSpool> CoKRVSpool::Create() { return CreateAt(DefaultSpoolSocketPath()); }

// Nothing is connected yet; a server that is not there shows at the first call.
std::shared_ptr<IKRVSpool> CoKRVSpool::CreateAt(const std::string& SocketPath) {
    return std::make_shared<TSpoolConnection>(SocketPath, "", 0);
}

std::shared_ptr<IKRVSpool> CoKRVSpool::CreateRemote(const std::string& MachineName) {
    return CreateRemote(MachineName, DefaultSpoolSecretFile());
}

// Takes host, host:port, [address] or [address]:port. "[::1]:9100" has its bracket at 4, which
// gives the host "::1" and the rest ":9100". A bare "::1" has more than one colon, so it is taken
// whole with the default port.
std::shared_ptr<IKRVSpool> CoKRVSpool::CreateRemote(const std::string& MachineName, const std::string& SecretFile) {
    std::string Host = MachineName;
    int Port = DefaultSpoolTcpPort;
    if (!Host.empty() && Host.front() == '[') {
        auto Close = Host.find(']');
        if (Close == std::string::npos) throw ESpoolError(TrFormat("invalid spool server name %1", {MachineName}));
        std::string Rest = Host.substr(Close + 1);
        Host = Host.substr(1, Close - 1);
        if (!Rest.empty()) {
            // Anything but a colon after the bracket yields no number and is refused by the next
            // line.
            auto P = Rest[0] == ':' ? TryStrToInt(Rest.substr(1)) : std::nullopt;
            if (!P || *P < 1 || *P > 65535) throw ESpoolError(TrFormat("invalid spool server name %1", {MachineName}));
            Port = *P;
        }
    } else if (auto Colon = Host.rfind(':'); Colon != std::string::npos && Host.find(':') == Colon) {
        auto P = TryStrToInt(Host.substr(Colon + 1));
        if (!P || *P < 1 || *P > 65535) throw ESpoolError(TrFormat("invalid spool server name %1", {MachineName}));
        Port = *P;
        Host = Host.substr(0, Colon);
    }
    // Catches "", "[]" and ":9100". An empty host must not get through, because TSpoolConnection
    // takes it to mean a Unix socket.
    if (Host.empty()) throw ESpoolError(TrFormat("invalid spool server name %1", {MachineName}));
    return std::make_shared<TSpoolConnection>("", Host, Port, SecretFile);
}

// Returns the former factory so that the caller can put it back; an empty one brings back the
// default spool.
TSpoolFactory SetSpoolFactory(TSpoolFactory Factory) {
    auto Previous = InstalledFactory();
    InstalledFactory() = std::move(Factory);
    return Previous;
}

std::shared_ptr<IKRVSpool> CreateChannelSpool() {
    if (InstalledFactory()) return InstalledFactory()();
    return CoKRVSpool::Create();
}

// Name and fields are parted by CR LF, with none after the last field.
std::string GetSplNewEntryCmd(const std::string& A, const std::string& B, const std::string& C, const std::string& D) {
    return "GET_ENTRY\r\n" + A + "\r\n" + B + "\r\n" + C + "\r\n" + D;
}

std::string GetSplConfirmCmd(const std::string& Seq) { return "CONFIRM_ENTRY\r\n" + Seq; }

std::string GetSplCancelCmd(const std::string& Seq) { return "CANCEL_ENTRY\r\n" + Seq; }

// Looks only at the part before the first '|'. The 7 is the length of "CONECT=", and upper or
// lower case makes no difference. Without that mark the id is empty and matches only an empty
// ConnId.
bool IsSplCallReturn(const std::string& Msg, const std::string& ConnId) {
    const std::string First = Msg.substr(0, Msg.find('|'));
    std::string Id;
    if (auto K = First.find("CONECT="); K != std::string::npos) Id = First.substr(K + 7);
    return UpperCase(Id) == UpperCase(ConnId);
}

// Splits at '|' and takes what follows each mark: "CONECT=a1|SPLNAME=/s/f|SPLSEQ=7" gives a1, /s/f
// and 7. An output whose mark is missing keeps its old value, so callers should clear it before;
// if a mark comes twice, the later one wins.
void DecodeSplResult(const std::string& Msg, std::string& Conect, std::string& SplName, std::string& SplSeq) {
    size_t Start = 0;
    for (;;) {
        size_t End = Msg.find('|', Start);
        const std::string Field = Msg.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
        if (auto K = Field.find("CONECT="); K != std::string::npos)
            Conect = Trim(Field.substr(K + 7));
        else if (auto N = Field.find("SPLNAME="); N != std::string::npos)
            SplName = Trim(Field.substr(N + 8));
        else if (auto S = Field.find("SPLSEQ="); S != std::string::npos)
            SplSeq = Trim(Field.substr(S + 7));
        // Checked after the field is handled, so the last one, which has no '|' behind it, still
        // counts.
        if (End == std::string::npos) break;
        Start = End + 1;
    }
}

// Drops the folder and everything from the first dot of the file name: "/opt/report.v2.bin"
// becomes "report.v2.bin", then "report.v2", then "report".
std::string SpoolAppName(const std::string& ExePath) {
    std::string Name = ExePath.substr(ExePath.find_last_of('/') == std::string::npos ? 0 : ExePath.find_last_of('/') + 1);
    if (auto Dot = Name.rfind('.'); Dot != std::string::npos) Name.erase(Dot);
    if (auto Dot = Name.find('.'); Dot != std::string::npos) Name.erase(Dot);
    return Name;
}

std::string SpoolConnectionId(const std::string& AppName, const std::tm& At) {
    char Buf[16];
    // The remainders keep hour, minute and second to two digits, so the text fits Buf: 9:05:07
    // gives "090507", and for the program "report" the id "report090507".
    std::snprintf(Buf, sizeof Buf, "%02d%02d%02d", At.tm_hour % 100, At.tm_min % 100, At.tm_sec % 100);
    return AppName + Buf;
}

}  // namespace linhagrafo
