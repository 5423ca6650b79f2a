/*
 * Fixtures that own a real system resource for the length of one test and give it back in their
 * destructors, with small functions for files, ports and waiting beside them. TTcpSink runs a
 * background thread that shares its results with the test under a mutex and is stopped through an
 * atomic flag. TChild forks a program and clears its PID once the child is reaped. Neither the
 * thread nor the child signals the test, so a test polls for an outcome with WaitFor, as
 * TChild::Stop does itself.
 */
#pragma once
// Helpers of the printer tests: private temporary folders, free loopback ports, a TCP listener
// that keeps every byte it receives, and child processes stopped by their own PID.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lgtest {

namespace fs = std::filesystem;

class TTempDir {
public:
    TTempDir() {
        // mkdtemp overwrites the six X characters in the string's own buffer, so the template must
        // be a writable string. P points into that buffer and is copied to FPath before Tmpl goes
        // away.
        std::string Tmpl = (fs::temp_directory_path() / "lgprn-XXXXXX").string();
        char* P = ::mkdtemp(Tmpl.data());
        if (!P) std::abort();
        FPath = P;
    }
    ~TTempDir() {
        // The overload with an error code does not throw on a file system error, which would end
        // the program if it left a destructor.
        std::error_code Ec;
        fs::remove_all(FPath, Ec);
    }
    const fs::path& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }

private:
    fs::path FPath;
};

// A file that cannot be opened gives an empty string, the same as an empty file. A test that must
// tell the two apart has to check for existence as well.
inline std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

inline void WriteFile(const std::string& Path, const std::string& Data) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Data;
}

// A port no one listens on at the moment of the call.
inline int FreePort() {
    int S = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which makes the kernel choose an unused one at the bind; getsockname then
    // reads the choice back. The socket is closed before the return, so the number is not reserved
    // for the caller.
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A);
    socklen_t L = sizeof A;
    ::getsockname(S, reinterpret_cast<sockaddr*>(&A), &L);
    ::close(S);
    return ntohs(A.sin_port);
}

// The probe is a real connection, closed at once. Aimed at a TTcpSink it counts as a connection
// and leaves an empty entry in Received.
inline bool CanConnect(int Port) {
    int S = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = htons(static_cast<uint16_t>(Port));
    bool Ok = ::connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
    ::close(S);
    return Ok;
}

// Polls Cond every 20 ms for at most Limit; returns its last value.
inline bool WaitFor(const std::function<bool()>& Cond, std::chrono::milliseconds Limit = std::chrono::seconds(10)) {
    auto End = std::chrono::steady_clock::now() + Limit;
    while (!Cond()) {
        // The condition is tried once more after the deadline, so one that came true during the
        // last sleep still counts.
        if (std::chrono::steady_clock::now() > End) return Cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Accepts connections on a loopback port and keeps the bytes of each one.
class TTcpSink {
public:
    TTcpSink() {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int One = 1;
        ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&A), sizeof A);
        ::listen(FListen, 8);
        socklen_t L = sizeof A;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&A), &L);
        FPort = ntohs(A.sin_port);
        // Started last, when the socket is listening and the port is known. The members declared
        // after FThread, such as the mutex, are already constructed in the constructor body, so
        // Run may use them.
        FThread = std::thread([this] { Run(); });
    }
    ~TTcpSink() {
        // The flag must be set before the join, or Run would never return. The listening socket is
        // closed only afterwards, because Run polls it until it ends.
        FStop = true;
        FThread.join();
        ::close(FListen);
    }
    int Port() const { return FPort; }
    // Bytes of every finished connection, in order.
    std::vector<std::string> Received() {
        std::lock_guard<std::mutex> L(FMutex);
        return FDone;
    }
    // Counted at the accept, so it can be ahead of the size of Received while a client is still
    // connected.
    int Connections() {
        std::lock_guard<std::mutex> L(FMutex);
        return FAccepted;
    }

private:
    // Serves one client at a time; others wait in the listen queue. Both polls time out after 20
    // ms so that a stop is noticed even when nothing arrives.
    void Run() {
        while (!FStop) {
            pollfd P{FListen, POLLIN, 0};
            if (::poll(&P, 1, 20) <= 0) continue;
            int C = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (C < 0) continue;
            {
                std::lock_guard<std::mutex> L(FMutex);
                ++FAccepted;
            }
            std::string Data;
            char Buf[4096];
            while (!FStop) {
                pollfd Q{C, POLLIN, 0};
                if (::poll(&Q, 1, 20) <= 0) continue;
                ssize_t N = ::read(C, Buf, sizeof Buf);
                // Zero means the peer closed its side, a negative value a read error. Either way
                // the bytes gathered so far are kept as that connection's entry.
                if (N <= 0) break;
                Data.append(Buf, static_cast<size_t>(N));
            }
            ::close(C);
            std::lock_guard<std::mutex> L(FMutex);
            FDone.push_back(Data);
        }
    }
    int FListen = -1, FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    std::mutex FMutex;
    std::vector<std::string> FDone;
    int FAccepted = 0;
};

// A child program; stopped (SIGTERM, then SIGKILL) and reaped by its PID.
class TChild {
public:
    TChild() = default;
    TChild(const std::vector<std::string>& Argv, const std::vector<std::string>& Env = {},
           const std::string& StdErrFile = "") {
        Start(Argv, Env, StdErrFile);
    }
    ~TChild() { Stop(); }
    // PassFd, when given, reaches the child as descriptor 3 with LISTEN_FDS=1 and LISTEN_PID set
    // to the child, as a service manager hands a socket over.
    void Start(const std::vector<std::string>& Argv, const std::vector<std::string>& Env = {},
               const std::string& StdErrFile = "", int PassFd = -1) {
        // Call it only when no child is running, since the PID is overwritten. If the fork fails,
        // FPid becomes -1, which Running and Stop treat as no child.
        FPid = ::fork();
        if (FPid == 0) {
            for (const auto& E : Env) ::putenv(const_cast<char*>(E.c_str()));
            if (PassFd >= 0) {
                // dup2 clears close-on-exec on the copy, so descriptor 3 survives the execv. A
                // socket that already is descriptor 3 must not be closed here.
                if (PassFd != 3) {
                    ::dup2(PassFd, 3);
                    ::close(PassFd);
                }
                ::setenv("LISTEN_FDS", "1", 1);
                ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
            }
            int Null = ::open("/dev/null", O_RDWR);
            ::dup2(Null, 0);
            ::dup2(Null, 1);
            if (!StdErrFile.empty()) {
                int Err = ::open(StdErrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
                ::dup2(Err, 2);
            } else {
                ::dup2(Null, 2);
            }
            std::vector<char*> A;
            for (const auto& S : Argv) A.push_back(const_cast<char*>(S.c_str()));
            // execv needs the null pointer as end mark and takes A[0] as a path, without searching
            // PATH. If it fails, _exit ends the child with 127 and skips the exit handlers and
            // stdio buffers copied from the test program.
            A.push_back(nullptr);
            ::execv(A[0], A.data());
            ::_exit(127);
        }
    }
    pid_t Pid() const { return FPid; }
    bool Running() {
        if (FPid <= 0) return false;
        int St;
        pid_t R = ::waitpid(FPid, &St, WNOHANG);
        if (R == FPid) {
            FStatus = St;
            // Once reaped, the PID may be given to another process, so it is forgotten here and
            // Stop cannot signal a stranger.
            FPid = -1;
            return false;
        }
        return true;
    }
    // Sends Sig and waits (bounded) for the child to end; SIGKILL if it does not.
    void Stop(int Sig = SIGTERM) {
        if (FPid <= 0) return;
        ::kill(FPid, Sig);
        if (!WaitFor([this] { return !Running(); }, std::chrono::seconds(5))) {
            ::kill(FPid, SIGKILL);
            int St;
            ::waitpid(FPid, &St, 0);
            FPid = -1;
        }
    }
    // The raw wait status stored by Running, to be read with WIFEXITED and WEXITSTATUS: on Linux
    // an exit code of 127 appears as 127 * 256 = 32512.
    int Status() const { return FStatus; }

private:
    pid_t FPid = -1;
    int FStatus = 0;
};

}  // namespace lgtest
