#include "spool_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/spool_wire.h"
#include "linhagrafo/printer/transports.h"

namespace lnspoold {

namespace fs = std::filesystem;
using namespace linhagrafo;

namespace {

void Log(const std::string& Line) {
    // One write per line, so lines of the two threads never interleave.
    std::string L = "lnspoold: " + Line + "\n";
    ssize_t Rc = ::write(2, L.data(), L.size());
    (void)Rc;
}

[[noreturn]] void SysFail(const std::string& What) { throw std::runtime_error(What + ": " + std::strerror(errno)); }

void SyncDir(const std::string& Dir) {
    int Fd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd >= 0) {
        ::fsync(Fd);
        ::close(Fd);
    }
}

void WriteAllFd(int Fd, const std::string& Name, std::string_view Data) {
    WriteFully(Name, Data, [Fd](const char* P, size_t N) { return ::write(Fd, P, N); });
}

// Writes Bytes to Path through a synced temporary file and a rename. The temporary name is
// hidden, so that a program watching the output folder never takes a half-written job.
void WriteDurably(const std::string& Path, const std::string& Bytes) {
    const fs::path P(Path);
    const std::string Tmp = (P.parent_path() / ("." + P.filename().string() + ".tmp")).string();
    int Fd = ::open(Tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (Fd < 0) SysFail("cannot create " + Tmp);
    try {
        WriteAllFd(Fd, Tmp, Bytes);
    } catch (...) {
        ::close(Fd);
        ::unlink(Tmp.c_str());
        throw;
    }
    if (::fsync(Fd) != 0 || ::close(Fd) != 0) {
        ::unlink(Tmp.c_str());
        SysFail("cannot write " + Tmp);
    }
    if (::rename(Tmp.c_str(), Path.c_str()) != 0) SysFail("cannot rename " + Tmp);
    SyncDir(fs::path(Path).parent_path().string());
}

std::string ReadWhole(const std::string& Path) {
    int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) SysFail("cannot read " + Path);
    std::string Out;
    char Buf[65536];
    for (;;) {
        ssize_t N = ::read(Fd, Buf, sizeof Buf);
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) {
            int Err = errno;
            ::close(Fd);
            errno = Err;
            SysFail("cannot read " + Path);
        }
        if (N == 0) break;
        Out.append(Buf, static_cast<size_t>(N));
    }
    ::close(Fd);
    return Out;
}

std::string RecordBytes(const TEntry& E) {
    return EncodeSpoolFrame({E.Seq, fs::path(E.JobFile).filename().string(), E.Device, E.DocName, E.AppName,
                             E.ConnectionId});
}

bool IsSeq(const std::string& S) {
    return S.size() == 4 && std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// The job file a record names must be a plain name of the spool folder's own form: a damaged or
// planted record cannot make the server read or delete anything else.
bool IsJobFileName(const std::string& N) {
    if (N.rfind("job-", 0) != 0 || N.size() < 12 || N.substr(N.size() - 4) != ".prn") return false;
    return std::all_of(N.begin(), N.end(), [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '-' || C == '.'; });
}

bool ReadRecord(const std::string& Path, const std::string& SpoolDir, TEntry& E) {
    try {
        TSpoolFrameReader R;
        R.Feed(ReadWhole(Path));
        auto F = R.Next();
        if (!F || F->size() != 6 || !IsSeq((*F)[0]) || !IsJobFileName((*F)[1])) return false;
        E.Seq = (*F)[0];
        E.JobFile = SpoolDir + "/" + (*F)[1];
        E.Device = (*F)[2];
        E.DocName = (*F)[3];
        E.AppName = (*F)[4];
        E.ConnectionId = (*F)[5];
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A connection id travels inside the "|"-separated reply: it must not hold the separator or
// anything that could end the field.
bool ValidConnectionId(const std::string& S) {
    if (S.empty() || S.size() > 256) return false;
    return std::none_of(S.begin(), S.end(), [](char C) { return C == '|' || static_cast<unsigned char>(C) < 32 || C == 127; });
}

// A file name for the output folder from a device name: letters, digits, "-", "_" and "." only.
std::string SafeNamePart(const std::string& S) {
    std::string Out;
    for (char C : S) {
        if (Out.size() >= 40) break;
        Out += (std::isalnum(static_cast<unsigned char>(C)) || C == '-' || C == '_') ? C : '_';
    }
    return Out.empty() ? std::string("device") : Out;
}

}  // namespace

std::string LogText(const std::string& S) {
    std::string Out;
    for (unsigned char C : S) {
        if (C >= 32 && C < 127 && C != '\\') {
            Out += static_cast<char>(C);
        } else {
            char Buf[8];
            std::snprintf(Buf, sizeof Buf, "\\x%02X", C);
            Out += Buf;
        }
    }
    return Out;
}

TSpoolServer::TSpoolServer(TOptions Options) : FOptions(std::move(Options)) {
    if (FOptions.SpoolDir.find('|') != std::string::npos)
        throw std::runtime_error("the spool folder name must not contain \"|\": " + FOptions.SpoolDir);
}

TSpoolServer::~TSpoolServer() {
    {
        std::lock_guard<std::mutex> L(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    if (FDelivery.joinable()) FDelivery.join();
    for (auto& [Fd, C] : FClients) ::close(Fd);
    for (int Fd : FListen) ::close(Fd);
}

void TSpoolServer::Recover() {
    for (const std::string& D : {FOptions.SpoolDir, FOptions.OutputDir}) {
        fs::create_directories(D);
        ::chmod(D.c_str(), 0700);
    }
    std::vector<std::string> Referenced;
    std::vector<TEntry> Confirmed;
    for (const auto& It : fs::directory_iterator(FOptions.SpoolDir)) {
        const std::string Name = It.path().filename().string();
        const std::string Path = It.path().string();
        const std::string Ext = It.path().extension().string();
        if (Ext == ".tmp") {
            fs::remove(It.path());
            continue;
        }
        if (Ext != ".entry" && Ext != ".job") continue;
        TEntry E;
        if (!ReadRecord(Path, FOptions.SpoolDir, E)) {
            Log("unreadable record " + LogText(Name) + " left alone");
            continue;
        }
        FNextSeq = std::max(FNextSeq, std::stoi(E.Seq) % 9999 + 1);
        if (Ext == ".entry") {
            // Granted in an earlier run and never confirmed: its client is gone, and a half-written
            // job must never reach a printer.
            ::unlink(E.JobFile.c_str());
            ::unlink(Path.c_str());
            Log("entry " + E.Seq + " of an earlier run was never confirmed: removed");
            continue;
        }
        Referenced.push_back(E.JobFile);
        Confirmed.push_back(E);
    }
    for (const auto& It : fs::directory_iterator(FOptions.SpoolDir)) {
        const std::string Name = It.path().filename().string();
        if (IsJobFileName(Name) && std::find(Referenced.begin(), Referenced.end(), It.path().string()) == Referenced.end())
            fs::remove(It.path());
    }
    std::sort(Confirmed.begin(), Confirmed.end(), [](const TEntry& A, const TEntry& B) { return A.Seq < B.Seq; });
    for (auto& E : Confirmed) {
        E.Connection = 0;
        FEntries[E.Seq] = E;
        FQueue.push_back(E.Seq);
        Log("entry " + E.Seq + " confirmed in an earlier run: queued for " + LogText(E.Device));
    }
}

void TSpoolServer::Listen() {
    const std::string& Path = FOptions.SocketPath;
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    if (Path.empty() || Path.size() >= sizeof A.sun_path) throw std::runtime_error("invalid socket path: " + Path);
    std::memcpy(A.sun_path, Path.c_str(), Path.size() + 1);
    const fs::path Parent = fs::path(Path).parent_path();
    if (!Parent.empty() && !fs::exists(Parent)) {
        fs::create_directories(Parent);
        ::chmod(Parent.c_str(), 0700);
    }
    struct stat St{};
    if (::lstat(Path.c_str(), &St) == 0) {
        if (!S_ISSOCK(St.st_mode)) throw std::runtime_error(Path + " exists and is not a socket");
        int Probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool Alive = ::connect(Probe, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
        ::close(Probe);
        if (Alive) throw std::runtime_error("another server already listens on " + Path);
        ::unlink(Path.c_str());
    }
    int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0) SysFail("socket");
    // Only this user may connect: the socket is created private.
    mode_t Old = ::umask(0177);
    int Rc = ::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A);
    ::umask(Old);
    if (Rc != 0 || ::listen(Fd, 16) != 0) SysFail("cannot listen on " + Path);
    FListen.push_back(Fd);
    FListenUnix.push_back(true);
    Log("listening on " + Path);

    if (FOptions.TcpPort > 0) {
        addrinfo Hints{};
        Hints.ai_family = AF_UNSPEC;
        Hints.ai_socktype = SOCK_STREAM;
        Hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
        addrinfo* List = nullptr;
        if (int G = ::getaddrinfo(FOptions.TcpAddress.c_str(), std::to_string(FOptions.TcpPort).c_str(), &Hints, &List); G != 0)
            throw std::runtime_error("invalid TCP address " + FOptions.TcpAddress + ": " + ::gai_strerror(G));
        int T = ::socket(List->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int One = 1;
        ::setsockopt(T, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
        int B = ::bind(T, List->ai_addr, List->ai_addrlen);
        ::freeaddrinfo(List);
        if (B != 0 || ::listen(T, 16) != 0)
            SysFail("cannot listen on " + FOptions.TcpAddress + ":" + std::to_string(FOptions.TcpPort));
        FListen.push_back(T);
        FListenUnix.push_back(false);
        Log("listening on " + FOptions.TcpAddress + ":" + std::to_string(FOptions.TcpPort));
    }
}

void TSpoolServer::Run(int StopFd) {
    Recover();
    Listen();
    FDelivery = std::thread([this] { DeliveryLoop(); });
    for (;;) {
        std::vector<pollfd> P;
        P.push_back({StopFd, POLLIN, 0});
        for (int Fd : FListen) P.push_back({Fd, POLLIN, 0});
        for (auto& [Fd, C] : FClients) P.push_back({Fd, POLLIN, 0});
        int Rc = ::poll(P.data(), P.size(), -1);
        if (Rc < 0 && errno == EINTR) continue;
        if (Rc < 0) SysFail("poll");
        if (P[0].revents) break;
        for (size_t I = 0; I < FListen.size(); ++I)
            if (P[1 + I].revents & POLLIN) Accept(FListen[I], FListenUnix[I]);
        for (size_t I = 1 + FListen.size(); I < P.size(); ++I) {
            if (!P[I].revents) continue;
            auto It = FClients.find(P[I].fd);
            if (It == FClients.end()) continue;
            if (!Serve(It->second)) {
                DropClient(It->second);
                FClients.erase(It);
            }
        }
    }
    Log("stopping");
    for (auto& [Fd, C] : FClients) DropClient(C);
    FClients.clear();
    for (int Fd : FListen) ::close(Fd);
    FListen.clear();
    ::unlink(FOptions.SocketPath.c_str());
}

void TSpoolServer::Accept(int ListenFd, bool Unix) {
    int Fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (Fd < 0) return;
    if (Unix) {
        ucred Cred{};
        socklen_t L = sizeof Cred;
        if (::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Cred, &L) != 0 || (Cred.uid != ::geteuid() && Cred.uid != 0)) {
            Log("connection of user " + std::to_string(Cred.uid) + " refused");
            ::close(Fd);
            return;
        }
    }
    // A client that stops reading must not hold the server: replies are small, and a send that
    // cannot finish in a few seconds drops the connection.
    timeval Tv{5, 0};
    ::setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &Tv, sizeof Tv);
    TClient C;
    C.Fd = Fd;
    C.Number = FNextClient++;
    FClients[Fd] = C;
}

bool TSpoolServer::Serve(TClient& Client) {
    char Buf[8192];
    ssize_t N = ::recv(Client.Fd, Buf, sizeof Buf, MSG_DONTWAIT);
    if (N < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (N <= 0) return false;
    Client.Reader.Feed(std::string_view(Buf, static_cast<size_t>(N)));
    for (;;) {
        std::optional<std::vector<std::string>> Req;
        try {
            Req = Client.Reader.Next();
        } catch (const ESpoolError& E) {
            Log("connection " + std::to_string(Client.Number) + " dropped: " + E.what());
            return false;
        }
        if (!Req) return true;
        std::vector<std::string> Reply;
        try {
            Reply = Handle(Client, *Req);
        } catch (const std::exception& E) {
            Log(std::string("request failed: ") + E.what());
            Reply = {"ERR", E.what()};
        }
        const std::string Out = EncodeSpoolFrame(Reply);
        size_t Sent = 0;
        while (Sent < Out.size()) {
            ssize_t S = ::send(Client.Fd, Out.data() + Sent, Out.size() - Sent, MSG_NOSIGNAL);
            if (S < 0 && errno == EINTR) continue;
            if (S <= 0) return false;
            Sent += static_cast<size_t>(S);
        }
    }
}

std::string TSpoolServer::NextSeq() {
    for (int Tries = 0; Tries < 9999; ++Tries) {
        char Buf[8];
        std::snprintf(Buf, sizeof Buf, "%04d", FNextSeq);
        FNextSeq = FNextSeq % 9999 + 1;
        std::lock_guard<std::mutex> L(FMutex);
        if (!FEntries.count(Buf)) return Buf;
    }
    throw std::runtime_error("every entry sequence is in use");
}

std::vector<std::string> TSpoolServer::Handle(TClient& Client, const std::vector<std::string>& Req) {
    const std::string& Cmd = Req.empty() ? std::string() : Req[0];
    if (Cmd == "STATUS" && Req.size() == 1) return {"OK", "1"};
    if (Cmd == "GET_ENTRY" && Req.size() == 5) {
        TEntry E;
        E.DocName = Req[1];
        E.AppName = Req[2];
        E.Device = Req[3];
        E.ConnectionId = Req[4];
        if (!ValidConnectionId(E.ConnectionId)) return {"ERR", "invalid connection id"};
        if (E.Device.empty() || E.Device.size() > 1024 || E.Device.find('\0') != std::string::npos)
            return {"ERR", "invalid device name"};
        E.Seq = NextSeq();
        // A fresh file of the server's own naming: nothing the client sends takes part in a path.
        std::string Tmpl = FOptions.SpoolDir + "/job-" + E.Seq + "-XXXXXX.prn";
        int Fd = ::mkstemps(Tmpl.data(), 4);
        if (Fd < 0) SysFail("cannot create a job file in " + FOptions.SpoolDir);
        ::close(Fd);
        E.JobFile = Tmpl;
        E.Connection = Client.Number;
        try {
            WriteDurably(FOptions.SpoolDir + "/" + E.Seq + ".entry", RecordBytes(E));
        } catch (...) {
            ::unlink(E.JobFile.c_str());
            throw;
        }
        {
            std::lock_guard<std::mutex> L(FMutex);
            FEntries[E.Seq] = E;
        }
        Log("entry " + E.Seq + " granted to " + LogText(E.ConnectionId) + " (" + LogText(E.AppName) + ") for " +
            LogText(E.Device) + ": " + LogText(E.DocName));
        return {"OK", "CONECT=" + E.ConnectionId + "|SPLNAME=" + E.JobFile + "|SPLSEQ=" + E.Seq};
    }
    if ((Cmd == "CONFIRM_ENTRY" || Cmd == "CANCEL_ENTRY") && Req.size() == 2) {
        const std::string& Seq = Req[1];
        TEntry E;
        {
            std::lock_guard<std::mutex> L(FMutex);
            auto It = FEntries.find(Seq);
            if (It == FEntries.end() || It->second.Connection == 0) return {"ERR", "no entry " + LogText(Seq) + " is held"};
            if (It->second.Connection != Client.Number) {
                Log("connection " + std::to_string(Client.Number) + " refused: entry " + Seq + " is held by another connection");
                return {"ERR", "entry " + Seq + " is held by another connection"};
            }
            E = It->second;
        }
        const std::string Record = FOptions.SpoolDir + "/" + Seq + ".entry";
        if (Cmd == "CANCEL_ENTRY") {
            RemoveEntryFiles(E, ".entry");
            Log("entry " + Seq + " cancelled");
            return {"OK", ""};
        }
        // The job's bytes reach the disk before the entry counts as confirmed, so a confirmed job
        // is never a half one after a crash.
        if (int Fd = ::open(E.JobFile.c_str(), O_RDONLY | O_CLOEXEC); Fd >= 0) {
            ::fsync(Fd);
            ::close(Fd);
        } else {
            SysFail("cannot read " + E.JobFile);
        }
        if (::rename(Record.c_str(), (FOptions.SpoolDir + "/" + Seq + ".job").c_str()) != 0) SysFail("cannot confirm " + Record);
        SyncDir(FOptions.SpoolDir);
        {
            std::lock_guard<std::mutex> L(FMutex);
            FEntries[Seq].Connection = 0;
        }
        Log("entry " + Seq + " confirmed for " + LogText(E.Device));
        Enqueue(Seq);
        return {"OK", ""};
    }
    return {"ERR", "unknown request"};
}

void TSpoolServer::RemoveEntryFiles(const TEntry& E, const char* Record) {
    ::unlink(E.JobFile.c_str());
    ::unlink((FOptions.SpoolDir + "/" + E.Seq + Record).c_str());
    std::lock_guard<std::mutex> L(FMutex);
    FEntries.erase(E.Seq);
}

void TSpoolServer::DropClient(TClient& Client) {
    std::vector<TEntry> Held;
    {
        std::lock_guard<std::mutex> L(FMutex);
        for (auto& [Seq, E] : FEntries)
            if (E.Connection == Client.Number) Held.push_back(E);
    }
    for (const auto& E : Held) {
        RemoveEntryFiles(E, ".entry");
        Log("entry " + E.Seq + " abandoned by its connection: removed");
    }
    ::close(Client.Fd);
}

void TSpoolServer::Enqueue(const std::string& Seq) {
    {
        std::lock_guard<std::mutex> L(FMutex);
        FQueue.push_back(Seq);
    }
    FWake.notify_all();
}

void TSpoolServer::Deliver(const TEntry& E) {
    const std::string Bytes = ReadWhole(E.JobFile);
    TDeviceKind Kind = dkFile;
    try {
        Kind = ParseDevice(E.Device).Kind;
    } catch (const EOutputError&) {
        Kind = dkFile;
    }
    if (Kind == dkCupsQueue || Kind == dkLocalPort) {
        TIOWriter W;
        W.SetFileName(E.Device);
        W.SetDocName(E.DocName);
        if (!W.Open()) throw std::runtime_error(W.LastError());
        W.Write(Bytes);
        W.Close(true);
        return;
    }
    // Any other device is a name chosen by the client: the job goes into the output folder under
    // a name of the server's own making instead.
    char Stamp[32];
    std::time_t Now = std::time(nullptr);
    std::tm Tm{};
    ::localtime_r(&Now, &Tm);
    std::strftime(Stamp, sizeof Stamp, "%Y%m%d-%H%M%S", &Tm);
    const std::string Out = FOptions.OutputDir + "/job-" + E.Seq + "-" + Stamp + "-" + SafeNamePart(E.Device) + ".prn";
    WriteDurably(Out, Bytes);
}

void TSpoolServer::DeliveryLoop() {
    std::unique_lock<std::mutex> L(FMutex);
    for (;;) {
        FWake.wait(L, [this] { return FStopping || !FQueue.empty(); });
        if (FStopping) return;
        const std::string Seq = FQueue.front();
        FQueue.pop_front();
        auto It = FEntries.find(Seq);
        if (It == FEntries.end()) continue;
        const TEntry E = It->second;
        L.unlock();
        bool Done = false;
        try {
            Deliver(E);
            Done = true;
        } catch (const std::exception& Ex) {
            Log("entry " + Seq + " not delivered, kept for another try: " + Ex.what());
        }
        if (Done) {
            RemoveEntryFiles(E, ".job");
            Log("entry " + Seq + " delivered to " + LogText(E.Device));
        }
        L.lock();
        if (!Done) {
            // Wait before the next try, unless the server is stopping (the job stays queued on disk).
            FWake.wait_for(L, std::chrono::seconds(FOptions.RetrySeconds), [this] { return FStopping; });
            if (FStopping) return;
            FQueue.push_back(Seq);
        }
    }
}

}  // namespace lnspoold
