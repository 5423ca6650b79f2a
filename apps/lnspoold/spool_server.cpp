#include "spool_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/spool_auth.h"
#include "linhagrafo/printer/spool_wire.h"
#include "linhagrafo/printer/transports.h"

namespace lnspoold {

namespace fs = std::filesystem;
using namespace linhagrafo;
using TClock = std::chrono::steady_clock;

namespace {

void Log(const std::string& Line) {
    // One write per line, so lines of the threads never interleave.
    std::string L = "lnspoold: " + Line + "\n";
    ssize_t Rc = ::write(2, L.data(), L.size());
    (void)Rc;
}

[[noreturn]] void SysFail(const std::string& What) { throw std::runtime_error(What + ": " + std::strerror(errno)); }

// A delivery ended because the server stops; the job stays queued on disk.
struct TStopped {};
// The job file of a confirmed entry is not there any more: nothing is left to deliver.
struct TJobGone {};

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

// A new file Dir/<Prefix><random><Suffix>, created here and now: O_EXCL and O_NOFOLLOW, so
// nothing planted under the name (a file, a symbolic link) is ever written through, and a name
// nobody can know in advance. Returns the descriptor; Path gets the name.
int CreateExclusive(const std::string& Dir, const std::string& Prefix, const std::string& Suffix, std::string& Path) {
    for (int Tries = 0; Tries < 16; ++Tries) {
        Path = Dir + "/" + Prefix + SpoolNonce().substr(0, 16) + Suffix;
        int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (Fd >= 0 || errno != EEXIST) return Fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes Bytes to Path through a synced temporary file and a rename. The temporary name is
// hidden, so that a program watching the output folder never takes a half-written job. With
// Replace false an existing Path is kept and the job takes the next free name (Path with -2,
// -3 ... before its extension). Returns the name written.
std::string WriteDurably(const std::string& Path, const std::string& Bytes, bool Replace) {
    const fs::path P(Path);
    const std::string Dir = P.parent_path().string();
    std::string Tmp;
    int Fd = CreateExclusive(Dir, ".", ".tmp", Tmp);
    if (Fd < 0) SysFail("cannot create a file in " + Dir);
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
    std::string Final = Path;
    for (int N = 2;; ++N) {
        int Rc = Replace ? ::rename(Tmp.c_str(), Final.c_str())
                         : ::renameat2(AT_FDCWD, Tmp.c_str(), AT_FDCWD, Final.c_str(), RENAME_NOREPLACE);
        if (Rc == 0) break;
        if (Replace || errno != EEXIST || N > 1000) {
            const int Err = errno;
            ::unlink(Tmp.c_str());
            errno = Err;
            SysFail("cannot rename " + Tmp);
        }
        Final = (P.parent_path() / (P.stem().string() + "-" + std::to_string(N) + P.extension().string())).string();
    }
    SyncDir(Dir);
    return Final;
}

// The same in the folder open as DirFd (DirText names it in messages), never replacing: an
// existing name makes the job take the next free one. Nothing is resolved through the folder's
// path, so a folder swapped for a link after the start is never written through.
std::string WriteDurablyAt(int DirFd, const std::string& DirText, const std::string& Name, const std::string& Bytes) {
    std::string Tmp;
    int Fd = -1;
    for (int Tries = 0; Tries < 16 && Fd < 0; ++Tries) {
        Tmp = "." + SpoolNonce().substr(0, 16) + ".tmp";
        Fd = ::openat(DirFd, Tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (Fd < 0 && errno != EEXIST) break;
    }
    if (Fd < 0) SysFail("cannot create a file in " + DirText);
    try {
        WriteAllFd(Fd, DirText + "/" + Tmp, Bytes);
    } catch (...) {
        ::close(Fd);
        ::unlinkat(DirFd, Tmp.c_str(), 0);
        throw;
    }
    if (::fsync(Fd) != 0 || ::close(Fd) != 0) {
        const int Err = errno;
        ::unlinkat(DirFd, Tmp.c_str(), 0);
        errno = Err;
        SysFail("cannot write " + DirText + "/" + Tmp);
    }
    const fs::path P(Name);
    std::string Final = Name;
    for (int N = 2;; ++N) {
        if (::renameat2(DirFd, Tmp.c_str(), DirFd, Final.c_str(), RENAME_NOREPLACE) == 0) break;
        if (errno != EEXIST || N > 1000) {
            const int Err = errno;
            ::unlinkat(DirFd, Tmp.c_str(), 0);
            errno = Err;
            SysFail("cannot rename " + DirText + "/" + Tmp);
        }
        Final = P.stem().string() + "-" + std::to_string(N) + P.extension().string();
    }
    ::fsync(DirFd);
    return DirText + "/" + Final;
}

// Whether Name is a temporary of WriteDurablyAt: "." and 16 hexadecimal digits, ".tmp".
bool IsOwnTemporaryName(const std::string& Name) {
    if (Name.size() != 21 || Name[0] != '.' || Name.compare(17, 4, ".tmp") != 0) return false;
    return std::all_of(Name.begin() + 1, Name.begin() + 17, [](char C) { return std::isxdigit(static_cast<unsigned char>(C)) != 0; });
}

std::string ReadWhole(const std::string& Path) {
    int Fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0 && errno == ENOENT) throw TJobGone{};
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
    } catch (...) {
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

std::string ModeText(mode_t M) {
    char Buf[8];
    std::snprintf(Buf, sizeof Buf, "%04o", static_cast<unsigned>(M & 07777));
    return Buf;
}

// Dir, made (mode 0700) when missing, must be a folder of this user. A folder of another user is
// refused and left as it is: changing it would hand this server's files to a place another user
// controls, or take that user's folder away from them.
struct stat OwnFolder(const std::string& Dir, const std::string& What) {
    struct stat St{};
    if (::lstat(Dir.c_str(), &St) != 0) {
        if (errno != ENOENT) SysFail("cannot use the " + What + " " + Dir);
        const fs::path Parent = fs::path(Dir).parent_path();
        if (!Parent.empty()) fs::create_directories(Parent);
        if (::mkdir(Dir.c_str(), 0700) != 0 && errno != EEXIST) SysFail("cannot create the " + What + " " + Dir);
        if (::lstat(Dir.c_str(), &St) != 0) SysFail("cannot use the " + What + " " + Dir);
    }
    if (S_ISLNK(St.st_mode) && ::stat(Dir.c_str(), &St) != 0) SysFail("cannot use the " + What + " " + Dir);
    if (!S_ISDIR(St.st_mode)) throw std::runtime_error("the " + What + " " + Dir + " is not a folder");
    if (St.st_uid != ::geteuid())
        throw std::runtime_error("the " + What + " " + Dir + " belongs to user " + std::to_string(St.st_uid) +
                                 ", not to user " + std::to_string(::geteuid()) + ": refusing it (it is left as it is)");
    return St;
}

// Every folder above Path must be this user's or root's, and root's only when nobody else may
// rename in it (not writable by others, or sticky like /tmp): another user could otherwise put
// another folder, or a link, in Path's place.
void CheckParents(const std::string& Path, const std::string& What) {
    fs::path Abs = fs::absolute(Path).lexically_normal();
    if (!Abs.has_filename()) Abs = Abs.parent_path();
    for (fs::path Up = Abs.parent_path();; Up = Up.parent_path()) {
        struct stat H{};
        if (::stat(Up.c_str(), &H) == 0 && H.st_uid != ::geteuid() &&
            !(H.st_uid == 0 && (!(H.st_mode & 022) || (H.st_mode & S_ISVTX))))
            throw std::runtime_error("the folder " + Up.string() + " that holds the " + What + " belongs to user " +
                                     std::to_string(H.st_uid) + ": refusing it");
        if (Up == Up.parent_path()) break;
    }
}

bool IsLoopback(const sockaddr* A) {
    if (A->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(A)->sin_addr.s_addr) >> 24) == 127;
    if (A->sa_family == AF_INET6) {
        const in6_addr& X = reinterpret_cast<const sockaddr_in6*>(A)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&X)) return true;
        return IN6_IS_ADDR_V4MAPPED(&X) && X.s6_addr[12] == 127;
    }
    return false;
}

std::string PeerText(int Fd) {
    sockaddr_storage A{};
    socklen_t L = sizeof A;
    char Host[NI_MAXHOST] = "?", Port[NI_MAXSERV] = "?";
    if (::getpeername(Fd, reinterpret_cast<sockaddr*>(&A), &L) == 0)
        ::getnameinfo(reinterpret_cast<sockaddr*>(&A), L, Host, sizeof Host, Port, sizeof Port, NI_NUMERICHOST | NI_NUMERICSERV);
    return std::string(Host) + ":" + Port;
}

// Which worker delivers to Device: one per port and per CUPS queue; the output folder has one.
std::string DeliveryKey(const std::string& Device) {
    try {
        TDeviceAddress A = ParseDevice(Device);
        if (A.Kind == dkLocalPort) return "port " + A.Path;
        if (A.Kind == dkCupsQueue) return "queue " + A.Host + "\\" + A.Queue;
    } catch (const EOutputError&) {
    }
    return "output folder";
}

}  // namespace

std::string LogText(const std::string& S) {
    std::string Out;
    for (const char Byte : S) {
        const auto C = static_cast<unsigned char>(Byte);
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
    StopWorkers();
    for (auto& [Fd, C] : FClients) ::close(Fd);
    for (int Fd : FListen) ::close(Fd);
    if (FStopEvent >= 0) ::close(FStopEvent);
    if (FOutputFd >= 0) ::close(FOutputFd);
}

void TSpoolServer::PrepareFolders() {
    // The socket's folder decides who can put a socket where clients look for this server: it
    // must be this user's alone, and it is not changed when it is not.
    const fs::path SocketDir = fs::absolute(FOptions.SocketPath).parent_path();
    struct stat St{};
    if (::lstat(SocketDir.c_str(), &St) != 0 && errno == ENOENT) {
        fs::create_directories(SocketDir.parent_path());
        if (::mkdir(SocketDir.c_str(), 0700) != 0 && errno != EEXIST) SysFail("cannot create the socket folder " + SocketDir.string());
    }
    if (::lstat(SocketDir.c_str(), &St) != 0) SysFail("cannot use the socket folder " + SocketDir.string());
    if (!S_ISDIR(St.st_mode))
        throw std::runtime_error("the socket folder " + SocketDir.string() + " is not a folder (a symbolic link is not taken)");
    if (St.st_uid != ::geteuid())
        throw std::runtime_error("the socket folder " + SocketDir.string() + " belongs to user " + std::to_string(St.st_uid) +
                                 ", not to user " + std::to_string(::geteuid()) + ": refusing it");
    if (St.st_mode & 077)
        throw std::runtime_error("the socket folder " + SocketDir.string() + " has mode " + ModeText(St.st_mode) +
                                 ": refusing it (it must be 0700, so that no one else can put a socket there)");

    // The spool folder holds the users' jobs: private. It is this user's, so it is made private
    // when it is not. The folder that holds it must not be another user's either (who could put
    // another folder in its place): /tmp/linhagrafo-<uid>, made by someone else first, is refused.
    CheckParents(FOptions.SpoolDir, "spool folder");
    struct stat Spool = OwnFolder(FOptions.SpoolDir, "spool folder");
    if ((Spool.st_mode & 077) && ::chmod(FOptions.SpoolDir.c_str(), 0700) != 0) SysFail("cannot make " + FOptions.SpoolDir + " private");
    // The output folder is the user's to share with a group or not; but no other user may
    // write in it, and none may swap it for another folder or a link: it is opened once, here,
    // and every delivery goes through that descriptor (OutputFolderTrouble checks it again).
    CheckParents(FOptions.OutputDir, "output folder");
    OwnFolder(FOptions.OutputDir, "output folder");
    FOutputFd = ::open(FOptions.OutputDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (FOutputFd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            throw std::runtime_error("the output folder " + FOptions.OutputDir + " is a symbolic link: refusing it");
        SysFail("cannot open the output folder " + FOptions.OutputDir);
    }
    struct stat Out{};
    if (::fstat(FOutputFd, &Out) != 0) SysFail("cannot use the output folder " + FOptions.OutputDir);
    FOutputDev = Out.st_dev;
    FOutputIno = Out.st_ino;
    if (const std::string Why = OutputFolderTrouble(); !Why.empty()) throw std::runtime_error(Why + ": refusing it");
}

std::string TSpoolServer::OutputFolderTrouble() const {
    const std::string& Dir = FOptions.OutputDir;
    struct stat St{}, Now{};
    if (::fstat(FOutputFd, &St) != 0) return "the output folder " + Dir + " cannot be checked: " + std::strerror(errno);
    if (St.st_uid != ::geteuid())
        return "the output folder " + Dir + " belongs to user " + std::to_string(St.st_uid) + ", not to user " +
               std::to_string(::geteuid());
    if ((St.st_mode & S_IWOTH) && !(St.st_mode & S_ISVTX))
        return "the output folder " + Dir + " has mode " + ModeText(St.st_mode) + ", which lets every user write in it";
    if (::lstat(Dir.c_str(), &Now) != 0 || !S_ISDIR(Now.st_mode) || Now.st_dev != FOutputDev || Now.st_ino != FOutputIno)
        return "the output folder " + Dir + " is no longer the folder checked at the start (it was moved, removed or "
               "replaced by a link)";
    return {};
}

void TSpoolServer::RemoveOwnTemporaries() {
    // A delivery killed half-way leaves its hidden temporary: nothing else will ever take it.
    std::error_code Ec;
    size_t Removed = 0;
    for (const auto& It : fs::directory_iterator(FOptions.OutputDir, Ec)) {
        const std::string Name = It.path().filename().string();
        struct stat St{};
        if (!IsOwnTemporaryName(Name) || ::fstatat(FOutputFd, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(St.st_mode) || St.st_uid != ::geteuid())
            continue;
        if (::unlinkat(FOutputFd, Name.c_str(), 0) == 0) ++Removed;
    }
    if (Removed) Log("removed " + std::to_string(Removed) + " unfinished temporary file(s) of earlier deliveries in " + FOptions.OutputDir);
}

namespace {

// The address --tcp names (numeric, for listening); the caller frees it.
addrinfo* ResolveTcpAddress(const TOptions& Options) {
    addrinfo Hints{};
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_STREAM;
    Hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    addrinfo* List = nullptr;
    if (int G = ::getaddrinfo(Options.TcpAddress.c_str(), std::to_string(Options.TcpPort).c_str(), &Hints, &List); G != 0)
        throw std::runtime_error("invalid TCP address " + Options.TcpAddress + ": " + ::gai_strerror(G));
    return List;
}

}  // namespace

void TSpoolServer::CheckTcpAddress() {
    // Refused before anything is made (the socket, the folders): a start that fails leaves nothing.
    if (FOptions.TcpPort <= 0) return;
    addrinfo* List = ResolveTcpAddress(FOptions);
    const bool Loopback = IsLoopback(List->ai_addr);
    ::freeaddrinfo(List);
    if (!Loopback && FSecret.empty())
        throw std::runtime_error("listening on " + FOptions.TcpAddress +
                                 ", beyond this machine, needs a shared secret: give --secret-file FILE");
}

void TSpoolServer::Recover() {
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
            ::unlink(Path.c_str());
            ::unlink(E.JobFile.c_str());
            Log("entry " + E.Seq + " of an earlier run was never confirmed: removed");
            continue;
        }
        struct stat St{};
        if (::lstat(E.JobFile.c_str(), &St) != 0 && errno == ENOENT) {
            // Its delivery ended and the job file went first: the job is finished, not retried.
            ::unlink(Path.c_str());
            Log("entry " + E.Seq + " confirmed in an earlier run has no job file left (its delivery had ended): record removed");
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
        {
            std::lock_guard<std::mutex> L(FMutex);
            FEntries[E.Seq] = E;
        }
        Log("entry " + E.Seq + " confirmed in an earlier run: queued for " + LogText(E.Device));
        Enqueue(E.Seq);
    }
}

namespace {

// A socket of our own at Path, private to this user: an old socket file that no server answers
// on is replaced, anything else standing there is an error.
int ListenOnUnixPath(const std::string& Path) {
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    if (Path.empty() || Path.size() >= sizeof A.sun_path) throw std::runtime_error("invalid socket path: " + Path);
    std::memcpy(A.sun_path, Path.c_str(), Path.size() + 1);
    struct stat St{};
    if (::lstat(Path.c_str(), &St) == 0) {
        if (!S_ISSOCK(St.st_mode)) throw std::runtime_error(Path + " exists and is not a socket");
        int Probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool Alive = ::connect(Probe, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
        ::close(Probe);
        if (Alive) throw std::runtime_error("another server already listens on " + Path);
        ::unlink(Path.c_str());
    }
    int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Fd < 0) SysFail("socket");
    // Only this user may connect: the socket is created private.
    mode_t Old = ::umask(0177);
    int Rc = ::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A);
    ::umask(Old);
    if (Rc != 0 || ::listen(Fd, 128) != 0) SysFail("cannot listen on " + Path);
    return Fd;
}

}  // namespace

void TSpoolServer::Listen() {
    const std::string& Path = FOptions.SocketPath;
    if (FOptions.ListenFd >= 0) {
        // Socket activation: the socket is bound and listening already; it must be a Unix stream
        // socket, so that every client is checked as on a socket of our own.
        int Type = 0, Domain = 0, Listening = 0;
        socklen_t L = sizeof Type;
        if (::getsockopt(FOptions.ListenFd, SOL_SOCKET, SO_TYPE, &Type, &L) != 0 || Type != SOCK_STREAM ||
            (L = sizeof Domain, ::getsockopt(FOptions.ListenFd, SOL_SOCKET, SO_DOMAIN, &Domain, &L)) != 0 ||
            Domain != AF_UNIX ||
            (L = sizeof Listening, ::getsockopt(FOptions.ListenFd, SOL_SOCKET, SO_ACCEPTCONN, &Listening, &L)) != 0 ||
            !Listening)
            throw std::runtime_error("the socket handed over by the service manager is not a listening Unix stream socket");
        const int Flags = ::fcntl(FOptions.ListenFd, F_GETFL);
        if (Flags < 0 || ::fcntl(FOptions.ListenFd, F_SETFL, Flags | O_NONBLOCK) != 0 ||
            ::fcntl(FOptions.ListenFd, F_SETFD, FD_CLOEXEC) != 0)
            SysFail("cannot use the socket handed over by the service manager");
        FListen.push_back(FOptions.ListenFd);
        FListenUnix.push_back(true);
        Log("listening on " + Path + " (socket of the service manager)");
    } else {
        FListen.push_back(ListenOnUnixPath(Path));
        FListenUnix.push_back(true);
        Log("listening on " + Path);
    }

    if (FOptions.TcpPort > 0) {
        addrinfo* List = ResolveTcpAddress(FOptions);
        int T = ::socket(List->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        int One = 1;
        ::setsockopt(T, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
        int B = ::bind(T, List->ai_addr, List->ai_addrlen);
        ::freeaddrinfo(List);
        if (B != 0 || ::listen(T, 128) != 0)
            SysFail("cannot listen on " + FOptions.TcpAddress + ":" + std::to_string(FOptions.TcpPort));
        FListen.push_back(T);
        FListenUnix.push_back(false);
        Log("listening on " + FOptions.TcpAddress + ":" + std::to_string(FOptions.TcpPort) +
            (FSecret.empty() ? " (no shared secret)" : " (shared secret required)"));
    }
}

bool TSpoolServer::Run(int StopFd) {
    if (!FOptions.SecretFile.empty()) FSecret = ReadSpoolSecret(FOptions.SecretFile);
    CheckTcpAddress();
    PrepareFolders();
    // A share of the descriptors for TCP peers in the handshake, so that silent ones never take
    // them all: the Unix socket's clients and the deliveries keep the rest.
    if (rlimit R{}; ::getrlimit(RLIMIT_NOFILE, &R) == 0 && R.rlim_cur != RLIM_INFINITY)
        FMaxUnauthenticated = std::max<size_t>(2, static_cast<size_t>(R.rlim_cur) / 4);
    FStopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FStopEvent < 0) SysFail("eventfd");
    // Listening first finds a server that already runs here, before its entries are touched.
    Listen();
    Recover();
    RemoveOwnTemporaries();
    for (;;) {
        if (FAcceptPaused && TClock::now() >= FAcceptAgain) FAcceptPaused = false;
        std::vector<pollfd> P;
        P.push_back({StopFd, POLLIN, 0});
        for (int Fd : FListen) P.push_back({Fd, static_cast<short>(FAcceptPaused ? 0 : POLLIN), 0});
        for (auto& [Fd, C] : FClients) P.push_back({Fd, static_cast<short>(POLLIN | (C.Out.empty() ? 0 : POLLOUT)), 0});
        // The next thing to do without a client: accepting again, or dropping a peer whose
        // handshake took too long.
        std::optional<TClock::time_point> Wake;
        if (FAcceptPaused) Wake = FAcceptAgain;
        for (const auto& [Fd, C] : FClients)
            if (!C.Authenticated && (!Wake || C.Deadline < *Wake)) Wake = C.Deadline;
        int Timeout = -1;
        if (Wake)
            Timeout = static_cast<int>(std::max<long>(
                1, std::chrono::duration_cast<std::chrono::milliseconds>(*Wake - TClock::now()).count() + 1));
        int Rc = ::poll(P.data(), P.size(), Timeout);
        if (Rc < 0 && errno == EINTR) continue;
        if (Rc < 0) SysFail("poll");
        if (P[0].revents) break;
        DropLateHandshakes();
        for (size_t I = 0; I < FListen.size(); ++I)
            if (P[1 + I].revents & POLLIN) Accept(FListen[I], FListenUnix[I]);
        for (size_t I = 1 + FListen.size(); I < P.size(); ++I) {
            if (!P[I].revents) continue;
            auto It = FClients.find(P[I].fd);
            if (It == FClients.end()) continue;
            bool Keep = true;
            if (P[I].revents & (POLLIN | POLLHUP | POLLERR)) Keep = Serve(It->second);
            if (Keep && (P[I].revents & POLLOUT)) Keep = Flush(It->second);
            if (!Keep) {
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
    // A socket of the service manager stays: it starts the server again at the next connection.
    if (FOptions.ListenFd < 0) ::unlink(FOptions.SocketPath.c_str());
    return StopWorkers();
}

void TSpoolServer::Accept(int ListenFd, bool Unix) {
    int Fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (Fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The waiting connection stays in the backlog and the socket stays readable: polling
            // it again at once would only spin. Accepting resumes when a connection ends, or in
            // a second (a delivery may have given a descriptor back).
            if (!FAcceptPaused) Log(std::string("out of file descriptors (") + std::strerror(errno) + ") with " +
                                    std::to_string(FClients.size()) + " connections: not accepting new ones until one ends");
            FAcceptPaused = true;
            FAcceptAgain = TClock::now() + std::chrono::seconds(1);
        }
        return;
    }
    TClient C;
    C.Fd = Fd;
    C.Number = FNextClient++;
    C.Tcp = !Unix;
    if (Unix) {
        ucred Cred{};
        socklen_t L = sizeof Cred;
        if (::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Cred, &L) != 0 || (Cred.uid != ::geteuid() && Cred.uid != 0)) {
            Log("connection of user " + std::to_string(Cred.uid) + " refused");
            ::close(Fd);
            return;
        }
        C.Peer = "user " + std::to_string(Cred.uid);
        C.Authenticated = true;
    } else {
        C.Peer = PeerText(Fd);
        if (FSecret.empty()) {
            // Loopback without a secret: the same lock as the Unix socket's, the peer's user.
            std::string Who;
            if (!PeerIsThisUser(Fd, Who)) {
                Log("TCP connection of " + Who + " (" + C.Peer + ") refused: without a shared secret only this user's "
                    "clients are served");
                ::close(Fd);
                return;
            }
            C.Peer += ", " + Who;
            C.Authenticated = true;
        } else {
            // Until it proves the secret a peer holds a descriptor on credit: a deadline, and a share.
            if (Unauthenticated() >= FMaxUnauthenticated) {
                Log("TCP connection of " + C.Peer + " refused: " + std::to_string(FMaxUnauthenticated) +
                    " connections are in the handshake already");
                ::close(Fd);
                return;
            }
            C.Deadline = TClock::now() + FOptions.HandshakeTimeout;
        }
    }
    FClients[Fd] = std::move(C);
}

size_t TSpoolServer::Unauthenticated() const {
    return static_cast<size_t>(std::count_if(FClients.begin(), FClients.end(), [](const auto& KV) { return !KV.second.Authenticated; }));
}

void TSpoolServer::DropLateHandshakes() {
    const auto Now = TClock::now();
    for (auto It = FClients.begin(); It != FClients.end();) {
        if (!It->second.Authenticated && It->second.Deadline <= Now) {
            Log("connection " + std::to_string(It->second.Number) + " (" + It->second.Peer +
                ") dropped: it did not finish the handshake in time");
            DropClient(It->second);
            It = FClients.erase(It);
        } else {
            ++It;
        }
    }
}

namespace {

// The local and remote address of a TCP socket as /proc/net/tcp and tcp6 write them: the
// 32-bit words of the address in hexadecimal as the machine holds them, and the port.
std::string ProcAddress(const sockaddr_storage& A) {
    char Buf[64];
    if (A.ss_family == AF_INET) {
        const auto& V4 = reinterpret_cast<const sockaddr_in&>(A);
        std::snprintf(Buf, sizeof Buf, "%08X:%04X", V4.sin_addr.s_addr, ntohs(V4.sin_port));
        return Buf;
    }
    const auto& V6 = reinterpret_cast<const sockaddr_in6&>(A);
    uint32_t W[4];
    std::memcpy(W, &V6.sin6_addr, sizeof W);
    std::snprintf(Buf, sizeof Buf, "%08X%08X%08X%08X:%04X", W[0], W[1], W[2], W[3], ntohs(V6.sin6_port));
    return Buf;
}

}  // namespace

bool TSpoolServer::PeerIsThisUser(int Fd, std::string& Who) const {
    // The peer's socket on this machine is the one whose local end is the peer's address and
    // whose remote end is ours; the kernel's tables give its owner.
    sockaddr_storage Peer{}, Own{};
    socklen_t PL = sizeof Peer, OL = sizeof Own;
    Who = "an unknown user";
    if (::getpeername(Fd, reinterpret_cast<sockaddr*>(&Peer), &PL) != 0 ||
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&Own), &OL) != 0)
        return false;
    const std::string Local = ProcAddress(Peer), Remote = ProcAddress(Own);
    for (const char* Table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream In(Table);
        std::string Line;
        std::getline(In, Line);  // the heading
        while (std::getline(In, Line)) {
            std::istringstream Fields(Line);
            std::string Sl, L, R, State, Queues, Timer, Retr, Uid;
            if (!(Fields >> Sl >> L >> R >> State >> Queues >> Timer >> Retr >> Uid)) continue;
            if (L != Local || R != Remote) continue;
            const unsigned long U = std::strtoul(Uid.c_str(), nullptr, 10);
            Who = "user " + Uid;
            return U == ::geteuid() || U == 0;
        }
    }
    return false;
}

size_t TSpoolServer::Buffered() const {
    size_t N = 0;
    for (const auto& [Fd, C] : FClients) N += C.Reader.Pending() + C.Out.size();
    return N;
}

void TSpoolServer::Refuse(TClient& Client, const std::string& Why) {
    Log("connection " + std::to_string(Client.Number) + " (" + Client.Peer + ") dropped: " + Why);
    // Said once, without waiting for a client that may not read.
    const std::string Frame = EncodeSpoolFrame({"ERR", Why});
    if (Client.Out.empty()) {
        ssize_t Rc = ::send(Client.Fd, Frame.data(), Frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        (void)Rc;
    }
    // A socket closed with bytes still unread resets the connection, and the client may lose the
    // refusal with it: what already arrived is read and dropped first (a bounded amount).
    char Buf[8192];
    for (int I = 0; I < 64 && ::recv(Client.Fd, Buf, sizeof Buf, MSG_DONTWAIT) > 0; ++I) {
    }
}

bool TSpoolServer::Serve(TClient& Client) {
    char Buf[8192];
    ssize_t N = ::recv(Client.Fd, Buf, sizeof Buf, MSG_DONTWAIT);
    if (N < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (N <= 0) return false;
    if (Buffered() + static_cast<size_t>(N) > FOptions.MaxBuffered) {
        Refuse(Client, "the server holds too much unfinished data of its connections; try again later");
        return false;
    }
    Client.Reader.Feed(std::string_view(Buf, static_cast<size_t>(N)));
    for (;;) {
        std::optional<std::vector<std::string>> Req;
        try {
            Req = Client.Reader.Next();
        } catch (const ESpoolError& E) {
            Log("connection " + std::to_string(Client.Number) + " dropped: " + E.what());
            return false;
        }
        if (!Req) break;
        std::vector<std::string> Reply;
        bool Drop = false;
        try {
            Reply = Handle(Client, *Req, Drop);
        } catch (const std::exception& E) {
            Log(std::string("request failed: ") + E.what());
            Reply = {"ERR", E.what()};
        }
        if (Drop) {
            Refuse(Client, Reply.size() == 2 ? Reply[1] : "refused");
            return false;
        }
        Client.Out += EncodeSpoolFrame(Reply);
        if (Client.Out.size() > FOptions.MaxReplyQueue) {
            Log("connection " + std::to_string(Client.Number) + " (" + Client.Peer + ") dropped: it does not read its replies (" +
                std::to_string(Client.Out.size()) + " bytes waiting)");
            return false;
        }
    }
    return Flush(Client);
}

bool TSpoolServer::Flush(TClient& Client) {
    size_t Sent = 0;
    while (Sent < Client.Out.size()) {
        ssize_t S = ::send(Client.Fd, Client.Out.data() + Sent, Client.Out.size() - Sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (S < 0 && errno == EINTR) continue;
        if (S < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (S <= 0) return false;
        Sent += static_cast<size_t>(S);
    }
    Client.Out.erase(0, Sent);
    return true;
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

size_t TSpoolServer::EntriesHeldBy(long Connection) {
    std::lock_guard<std::mutex> L(FMutex);
    return static_cast<size_t>(std::count_if(FEntries.begin(), FEntries.end(),
                                             [&](const auto& KV) { return KV.second.Connection == Connection; }));
}

std::vector<std::string> TSpoolServer::Authenticate(TClient& Client, const std::vector<std::string>& Req, bool& Drop) {
    const std::string& Cmd = Req.empty() ? std::string() : Req[0];
    // A client's nonce is what SpoolNonce makes: 32 hexadecimal digits, nothing else.
    const auto IsNonce = [](const std::string& S) {
        return S.size() == 32 && std::all_of(S.begin(), S.end(), [](char C) { return std::isxdigit(static_cast<unsigned char>(C)) != 0; });
    };
    if (Cmd == "HELLO" && Req.size() == 2 && Client.ServerNonce.empty() && IsNonce(Req[1])) {
        Client.ClientNonce = Req[1];
        Client.ServerNonce = SpoolNonce();
        return {"OK", Client.ServerNonce};
    }
    Drop = true;
    if (Cmd == "AUTH" && Req.size() == 2 && !Client.ServerNonce.empty()) {
        if (!SpoolProofsEqual(Req[1], SpoolAuthProof(FSecret, "client", Client.ServerNonce, Client.ClientNonce)))
            return {"ERR", "authentication failed"};
        Drop = false;
        Client.Authenticated = true;
        Log("connection " + std::to_string(Client.Number) + " (" + Client.Peer + ") authenticated");
        return {"OK", SpoolAuthProof(FSecret, "server", Client.ServerNonce, Client.ClientNonce)};
    }
    return {"ERR", "authentication required: this server takes TCP clients that know its shared secret"};
}

std::vector<std::string> TSpoolServer::Handle(TClient& Client, const std::vector<std::string>& Req, bool& Drop) {
    if (!Client.Authenticated) return Authenticate(Client, Req, Drop);
    const std::string& Cmd = Req.empty() ? std::string() : Req[0];
    if (Cmd == "STATUS" && Req.size() == 1) return {"OK", "1"};
    if (Cmd == "HELLO" || Cmd == "AUTH")
        return {"ERR", FSecret.empty() || !Client.Tcp ? "this connection takes no shared secret" : "already authenticated"};
    if (Cmd == "GET_ENTRY" && Req.size() == 5) {
        TEntry E;
        E.DocName = Req[1];
        E.AppName = Req[2];
        E.Device = Req[3];
        E.ConnectionId = Req[4];
        if (!ValidConnectionId(E.ConnectionId)) return {"ERR", "invalid connection id"};
        if (E.Device.empty() || E.Device.size() > 1024 || E.Device.find('\0') != std::string::npos)
            return {"ERR", "invalid device name"};
        if (EntriesHeldBy(Client.Number) >= FOptions.MaxEntries)
            return {"ERR", "this connection holds " + std::to_string(FOptions.MaxEntries) +
                               " entries, the most one connection may hold: confirm or cancel one first"};
        E.Seq = NextSeq();
        // A fresh file of the server's own naming: nothing the client sends takes part in a path.
        int Fd = CreateExclusive(FOptions.SpoolDir, "job-" + E.Seq + "-", ".prn", E.JobFile);
        if (Fd < 0) SysFail("cannot create a job file in " + FOptions.SpoolDir);
        ::close(Fd);
        E.Connection = Client.Number;
        try {
            WriteDurably(FOptions.SpoolDir + "/" + E.Seq + ".entry", RecordBytes(E), true);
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
        // A client over TCP may be on another machine, where a path of this one means nothing:
        // it sends the bytes (WRITE_ENTRY) and gets only the file's name.
        const std::string Name = Client.Tcp ? fs::path(E.JobFile).filename().string() : E.JobFile;
        return {"OK", "CONECT=" + E.ConnectionId + "|SPLNAME=" + Name + "|SPLSEQ=" + E.Seq};
    }
    if ((Cmd == "CONFIRM_ENTRY" || Cmd == "CANCEL_ENTRY" || Cmd == "WRITE_ENTRY") && Req.size() == (Cmd == "WRITE_ENTRY" ? 3u : 2u)) {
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
        if (Cmd == "WRITE_ENTRY") {
            // A piece that fails (a full disk) leaves the job with a hole, or a part of the piece:
            // the entry can never be confirmed from here on.
            try {
                if (E.WriteFailed) throw std::runtime_error("an earlier piece of the job of entry " + Seq + " was not written");
                int Fd = ::open(E.JobFile.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
                if (Fd < 0) SysFail("cannot write the job of entry " + Seq);
                try {
                    WriteAllFd(Fd, "the job of entry " + Seq, Req[2]);
                } catch (...) {
                    ::close(Fd);
                    throw;
                }
                if (::close(Fd) != 0) SysFail("cannot write the job of entry " + Seq);
            } catch (...) {
                std::lock_guard<std::mutex> L(FMutex);
                if (auto It = FEntries.find(Seq); It != FEntries.end()) It->second.WriteFailed = true;
                throw;
            }
            return {"OK", ""};
        }
        const std::string Record = FOptions.SpoolDir + "/" + Seq + ".entry";
        if (Cmd == "CANCEL_ENTRY") {
            RemoveEntryFiles(E, ".entry");
            Log("entry " + Seq + " cancelled");
            return {"OK", ""};
        }
        if (E.WriteFailed) {
            RemoveEntryFiles(E, ".entry");
            Log("entry " + Seq + " not confirmed: a piece of its job could not be written; removed");
            return {"ERR", "entry " + Seq + " cannot be confirmed: a piece of its job could not be written, so the job "
                           "is not whole; it was removed"};
        }
        // The job's bytes reach the disk before the entry counts as confirmed, so a confirmed job
        // is never a half one after a crash.
        if (int Fd = ::open(E.JobFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); Fd >= 0) {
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
    // The record goes first: a stop in between leaves a job file without a record, which the
    // next start removes, never a record that points at nothing.
    ::unlink((FOptions.SpoolDir + "/" + E.Seq + Record).c_str());
    ::unlink(E.JobFile.c_str());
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
    // A descriptor is free again.
    FAcceptPaused = false;
}

void TSpoolServer::Enqueue(const std::string& Seq) {
    std::lock_guard<std::mutex> L(FMutex);
    auto It = FEntries.find(Seq);
    if (It == FEntries.end() || FStopping) return;
    const std::string Key = DeliveryKey(It->second.Device);
    auto& W = FWorkers[Key];
    if (!W) {
        W = std::make_unique<TWorker>();
        W->Key = Key;
        TWorker* Raw = W.get();
        W->Thread = std::thread([this, Raw] { WorkerLoop(*Raw); });
    }
    W->Queue.push_back(Seq);
    FWake.notify_all();
}

namespace {

// Writes Bytes to the existing device file Path (a port's device, or what stands for it: a FIFO,
// a regular file that gets the jobs one after the other). A missing device is a failed delivery:
// nothing is created in its place. The descriptor never blocks: a device that takes no bytes
// makes this wait on it and on StopFd, so a stop ends the wait.
void WriteToDevice(const std::string& Path, const std::string& Device, const std::string& Bytes, int StopFd) {
    int Fd = ::open(Path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) {
        if (errno == ENOENT) throw std::runtime_error("the device " + Path + " of " + Device + " does not exist");
        if (errno == ENXIO) throw std::runtime_error("the device " + Path + " of " + Device + " has no reader");
        SysFail("cannot open " + Path + " for " + Device);
    }
    struct stat St{};
    if (::fstat(Fd, &St) != 0 || S_ISDIR(St.st_mode)) {
        ::close(Fd);
        throw std::runtime_error(Path + " is not a device");
    }
    // A device (a printer's character device, through a link of udev or not) is what a port is.
    // Anything else standing for one (a regular file, a FIFO) must be this user's own and no
    // link: another user could create the missing name first and get the jobs, or plant a link
    // that makes the server append to a file of its own user.
    if (!S_ISCHR(St.st_mode)) {
        struct stat L{};
        std::string Why;
        if (::lstat(Path.c_str(), &L) != 0 || S_ISLNK(L.st_mode))
            Why = "a symbolic link to a file that is no device";
        else if (L.st_dev != St.st_dev || L.st_ino != St.st_ino)
            Why = "replaced while it was opened";
        else if (St.st_uid != ::geteuid())
            Why = "a file of user " + std::to_string(St.st_uid) + ", not of user " + std::to_string(::geteuid());
        if (!Why.empty()) {
            ::close(Fd);
            throw std::runtime_error("the port file " + Path + " of " + Device + " is " + Why + ": delivery refused");
        }
    }
    size_t Done = 0;
    while (Done < Bytes.size()) {
        ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (N > 0) {
            Done += static_cast<size_t>(N);
            continue;
        }
        if (N < 0 && errno == EINTR) continue;
        if (N < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd P[2] = {{Fd, POLLOUT, 0}, {StopFd, POLLIN, 0}};
            int Rc = ::poll(P, 2, -1);
            if (Rc < 0 && errno != EINTR) {
                ::close(Fd);
                SysFail("poll");
            }
            if (P[1].revents) {
                ::close(Fd);
                throw TStopped{};
            }
            continue;
        }
        const int Err = N == 0 ? EIO : errno;
        ::close(Fd);
        errno = Err;
        SysFail("cannot write " + Path + " for " + Device);
    }
    if (::close(Fd) != 0 && errno != EINTR) SysFail("cannot write " + Path + " for " + Device);
}

}  // namespace

void TSpoolServer::Deliver(const TEntry& E) {
    const std::string Bytes = ReadWhole(E.JobFile);
    TDeviceAddress A;
    try {
        A = ParseDevice(E.Device);
    } catch (const EOutputError&) {
        A.Kind = dkFile;
    }
    if (A.Kind == dkLocalPort) {
        WriteToDevice(A.Path, E.Device, Bytes, FStopEvent);
        return;
    }
    if (A.Kind == dkCupsQueue) {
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
    if (const std::string Why = OutputFolderTrouble(); !Why.empty()) throw std::runtime_error(Why + ": delivery refused");
    WriteDurablyAt(FOutputFd, FOptions.OutputDir, "job-" + E.Seq + "-" + Stamp + "-" + SafeNamePart(E.Device) + ".prn", Bytes);
}

void TSpoolServer::WorkerLoop(TWorker& W) {
    std::unique_lock<std::mutex> L(FMutex);
    while (!FStopping) {
        if (W.Queue.empty()) {
            FWake.wait(L);
            continue;
        }
        if (TClock::now() < W.NotBefore) {
            FWake.wait_until(L, W.NotBefore);
            continue;
        }
        const std::string Seq = W.Queue.front();
        auto It = FEntries.find(Seq);
        if (It == FEntries.end()) {
            W.Queue.pop_front();
            continue;
        }
        const TEntry E = It->second;
        L.unlock();
        enum { Delivered, Failed, Gone, Stopped } Outcome = Failed;
        try {
            Deliver(E);
            Outcome = Delivered;
        } catch (const TJobGone&) {
            Outcome = Gone;
        } catch (const TStopped&) {
            Outcome = Stopped;
        } catch (const std::exception& Ex) {
            Log("entry " + Seq + " not delivered, kept for another try: " + Ex.what());
        }
        if (Outcome == Delivered || Outcome == Gone) {
            RemoveEntryFiles(E, ".job");
            Log(Outcome == Delivered ? "entry " + Seq + " delivered to " + LogText(E.Device)
                                     : "entry " + Seq + " has no job file left: finished without delivery");
        }
        L.lock();
        if (Outcome == Delivered || Outcome == Gone)
            W.Queue.pop_front();
        else if (Outcome == Failed)
            // The job keeps its place: the device's jobs go out in the order they were confirmed.
            W.NotBefore = TClock::now() + FOptions.Retry;
    }
    W.Ended = true;
    FWake.notify_all();
}

bool TSpoolServer::StopWorkers() {
    std::unique_lock<std::mutex> L(FMutex);
    FStopping = true;
    if (FStopEvent >= 0) {
        uint64_t One = 1;
        ssize_t Rc = ::write(FStopEvent, &One, sizeof One);
        (void)Rc;
    }
    FWake.notify_all();
    auto AllEnded = [this] {
        return std::all_of(FWorkers.begin(), FWorkers.end(), [](const auto& KV) { return KV.second->Ended; });
    };
    // A delivery inside a call that does not look at the stop (a CUPS request) gets a moment to
    // end; after it the server stops without it, and the job is delivered after the next start.
    FWake.wait_for(L, std::chrono::milliseconds(600), AllEnded);
    bool All = true;
    for (auto& [Key, W] : FWorkers) {
        if (!W->Thread.joinable()) continue;
        if (W->Ended) {
            L.unlock();
            W->Thread.join();
            L.lock();
        } else {
            Log("the delivery to " + Key + " did not end: stopping without it (its job stays queued)");
            W->Thread.detach();
            All = false;
        }
    }
    return All;
}

}  // namespace lnspoold
