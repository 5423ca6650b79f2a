#include "linhagrafo/printer/spool_client.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "linhagrafo/platform/strutils.h"
#include "printer_settings_p.h"

namespace linhagrafo {

namespace {

// How long one call may wait for the server. A server that takes longer is treated as gone,
// so a stuck server cannot hang a report run for ever.
constexpr int SpoolCallTimeoutMs = 15000;

// One connection to lnspoold, kept for the life of the object (the server ties entries to the
// connection that obtained them) and made again on the call after a failure.
class TSpoolConnection : public IKRVSpool {
public:
    // Unix-domain socket at Path, or TCP to Host:Port when Host is not empty.
    TSpoolConnection(std::string Path, std::string Host, int Port)
        : FPath(std::move(Path)), FHost(std::move(Host)), FPort(Port) {}
    ~TSpoolConnection() override { Disconnect(); }

    std::string GetEntry(const std::string& DocName, const std::string& AppName, const std::string& Device,
                         const std::string& ConnectionId) override {
        return Call({"GET_ENTRY", DocName, AppName, Device, ConnectionId});
    }
    void ConfirmEntry(const std::string& Seq) override { Call({"CONFIRM_ENTRY", Seq}); }
    void CancelEntry(const std::string& Seq) override { Call({"CANCEL_ENTRY", Seq}); }

    int Status() override {
        std::string Reply;
        try {
            Reply = Call({"STATUS"});
        } catch (const TUnreachable&) {
            return 0;
        }
        auto V = TryStrToInt(Reply);
        if (!V) throw ESpoolError("spool server " + Where() + " gave a status that is not a number");
        return *V;
    }

private:
    // The server is not there (no socket, refused, dropped, timed out): for Status that is the
    // answer 0, for the other calls an error.
    struct TUnreachable : ESpoolError {
        using ESpoolError::ESpoolError;
    };

    std::string Where() const { return FHost.empty() ? FPath : FHost + ":" + IntToStr(FPort); }

    [[noreturn]] void Fail(const std::string& What, int Err) {
        Disconnect();
        throw TUnreachable("cannot reach the spool server " + Where() + ": " + What +
                           (Err ? std::string(": ") + std::strerror(Err) : std::string()));
    }

    void Connect() {
        if (FFd >= 0) return;
        if (FHost.empty()) {
            sockaddr_un A{};
            A.sun_family = AF_UNIX;
            if (FPath.size() >= sizeof A.sun_path) Fail("socket path too long", 0);
            std::memcpy(A.sun_path, FPath.c_str(), FPath.size() + 1);
            int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (Fd < 0) Fail("socket", errno);
            if (::connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0) {
                int Err = errno;
                ::close(Fd);
                Fail("connect", Err);
            }
            FFd = Fd;
            return;
        }
        addrinfo Hints{};
        Hints.ai_family = AF_UNSPEC;
        Hints.ai_socktype = SOCK_STREAM;
        addrinfo* List = nullptr;
        if (int Rc = ::getaddrinfo(FHost.c_str(), IntToStr(FPort).c_str(), &Hints, &List); Rc != 0) {
            Disconnect();
            throw TUnreachable("cannot reach the spool server " + Where() + ": " + ::gai_strerror(Rc));
        }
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
    }

    void Disconnect() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
        FReader = TSpoolFrameReader();
    }

    bool WaitFd(short Events) {
        pollfd P{FFd, Events, 0};
        int Rc;
        do Rc = ::poll(&P, 1, SpoolCallTimeoutMs);
        while (Rc < 0 && errno == EINTR);
        return Rc > 0;
    }

    std::string Call(const std::vector<std::string>& Request) {
        std::lock_guard<std::mutex> Lock(FMutex);
        Connect();
        const std::string Frame = EncodeSpoolFrame(Request);
        size_t Sent = 0;
        while (Sent < Frame.size()) {
            if (!WaitFd(POLLOUT)) Fail("no answer", ETIMEDOUT);
            ssize_t N = ::send(FFd, Frame.data() + Sent, Frame.size() - Sent, MSG_NOSIGNAL);
            if (N < 0 && errno == EINTR) continue;
            if (N <= 0) Fail("send", errno);
            Sent += static_cast<size_t>(N);
        }
        for (;;) {
            std::optional<std::vector<std::string>> Reply;
            try {
                Reply = FReader.Next();
            } catch (const ESpoolError& E) {
                Disconnect();
                throw;
            }
            if (Reply) {
                const auto& F = *Reply;
                if (F.size() == 2 && F[0] == "OK") return F[1];
                if (F.size() == 2 && F[0] == "ERR") throw ESpoolError("spool server " + Where() + ": " + F[1]);
                Disconnect();
                throw ESpoolError("spool server " + Where() + " gave a reply of unknown form");
            }
            if (!WaitFd(POLLIN)) Fail("no answer", ETIMEDOUT);
            char Buf[4096];
            ssize_t N = ::recv(FFd, Buf, sizeof Buf, 0);
            if (N < 0 && errno == EINTR) continue;
            if (N == 0) Fail("the server closed the connection", 0);
            if (N < 0) Fail("receive", errno);
            FReader.Feed(std::string_view(Buf, static_cast<size_t>(N)));
        }
    }

    std::mutex FMutex;
    std::string FPath, FHost;
    int FPort;
    int FFd = -1;
    TSpoolFrameReader FReader;
};

TSpoolFactory& InstalledFactory() {
    static TSpoolFactory F;
    return F;
}

}  // namespace

std::string DefaultSpoolSocketPath() {
    if (const char* Env = std::getenv("LINHAGRAFO_SPOOL_SOCKET"); Env && *Env) return Env;
    if (auto S = ReadPrinterSetting("Software\\Linhagrafo\\Spool", "Socket"); !S.empty()) return S;
    if (const char* Run = std::getenv("XDG_RUNTIME_DIR"); Run && *Run) return std::string(Run) + "/linhagrafo/lnspoold.sock";
    return "/tmp/linhagrafo-" + IntToStr(::getuid()) + "/lnspoold.sock";
}

std::shared_ptr<IKRVSpool> CoKRVSpool::Create() { return CreateAt(DefaultSpoolSocketPath()); }

std::shared_ptr<IKRVSpool> CoKRVSpool::CreateAt(const std::string& SocketPath) {
    return std::make_shared<TSpoolConnection>(SocketPath, "", 0);
}

std::shared_ptr<IKRVSpool> CoKRVSpool::CreateRemote(const std::string& MachineName) {
    std::string Host = MachineName;
    int Port = DefaultSpoolTcpPort;
    if (!Host.empty() && Host.front() == '[') {
        auto Close = Host.find(']');
        if (Close == std::string::npos) throw ESpoolError("invalid spool server name " + MachineName);
        std::string Rest = Host.substr(Close + 1);
        Host = Host.substr(1, Close - 1);
        if (!Rest.empty()) {
            auto P = Rest[0] == ':' ? TryStrToInt(Rest.substr(1)) : std::nullopt;
            if (!P || *P < 1 || *P > 65535) throw ESpoolError("invalid spool server name " + MachineName);
            Port = *P;
        }
    } else if (auto Colon = Host.rfind(':'); Colon != std::string::npos && Host.find(':') == Colon) {
        auto P = TryStrToInt(Host.substr(Colon + 1));
        if (!P || *P < 1 || *P > 65535) throw ESpoolError("invalid spool server name " + MachineName);
        Port = *P;
        Host = Host.substr(0, Colon);
    }
    if (Host.empty()) throw ESpoolError("invalid spool server name " + MachineName);
    return std::make_shared<TSpoolConnection>("", Host, Port);
}

TSpoolFactory SetSpoolFactory(TSpoolFactory Factory) {
    auto Previous = InstalledFactory();
    InstalledFactory() = std::move(Factory);
    return Previous;
}

std::shared_ptr<IKRVSpool> CreateChannelSpool() {
    if (InstalledFactory()) return InstalledFactory()();
    return CoKRVSpool::Create();
}

std::string GetSplNewEntryCmd(const std::string& A, const std::string& B, const std::string& C, const std::string& D) {
    return "GET_ENTRY\r\n" + A + "\r\n" + B + "\r\n" + C + "\r\n" + D;
}

std::string GetSplConfirmCmd(const std::string& Seq) { return "CONFIRM_ENTRY\r\n" + Seq; }

std::string GetSplCancelCmd(const std::string& Seq) { return "CANCEL_ENTRY\r\n" + Seq; }

bool IsSplCallReturn(const std::string& Msg, const std::string& ConnId) {
    const std::string First = Msg.substr(0, Msg.find('|'));
    std::string Id;
    if (auto K = First.find("CONECT="); K != std::string::npos) Id = First.substr(K + 7);
    return UpperCase(Id) == UpperCase(ConnId);
}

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
        if (End == std::string::npos) break;
        Start = End + 1;
    }
}

std::string SpoolAppName(const std::string& ExePath) {
    std::string Name = ExePath.substr(ExePath.find_last_of('/') == std::string::npos ? 0 : ExePath.find_last_of('/') + 1);
    if (auto Dot = Name.rfind('.'); Dot != std::string::npos) Name.erase(Dot);
    if (auto Dot = Name.find('.'); Dot != std::string::npos) Name.erase(Dot);
    return Name;
}

std::string SpoolConnectionId(const std::string& AppName, const std::tm& At) {
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "%02d%02d%02d", At.tm_hour % 100, At.tm_min % 100, At.tm_sec % 100);
    return AppName + Buf;
}

}  // namespace linhagrafo
