// lnspoold: the spool server of the output channel. Grants spool entries to clients, hands each
// confirmed job to its device and deletes cancelled ones.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/spool_client.h"
#include "spool_server.h"

namespace {

// The signal handler writes to end 1, and TSpoolServer::Run polls end 0. It is global because a
// signal handler gets no argument for context.
int StopPipe[2] = {-1, -1};

// Does nothing but write(), one of the few calls allowed in a signal handler. The server does not
// read the byte: the pipe being readable is the signal to leave its loop.
void OnStopSignal(int) {
    char C = 1;
    ssize_t Rc = ::write(StopPipe[1], &C, 1);
    (void)Rc;
}

// An empty variable counts as unset. With only HOME=/home/u the result is
// /home/u/.local/state/linhagrafo/lnspoold. The last choice carries the user id, so that two users
// do not share one folder under /tmp.
std::string DefaultStateDir() {
    if (const char* S = std::getenv("XDG_STATE_HOME"); S && *S) return std::string(S) + "/linhagrafo/lnspoold";
    if (const char* H = std::getenv("HOME"); H && *H) return std::string(H) + "/.local/state/linhagrafo/lnspoold";
    return "/tmp/linhagrafo-" + std::to_string(::getuid()) + "/lnspoold";
}

// A socket handed over by the service manager (socket activation): LISTEN_PID names this process
// and LISTEN_FDS counts the descriptors passed from 3 on. Returns the descriptor, or -1 when none
// was passed. The variables are cleared so that nothing the server starts takes them for its own.
int SocketFromServiceManager(std::string& Path) {
    const char* Pid = std::getenv("LISTEN_PID");
    const char* Fds = std::getenv("LISTEN_FDS");
    // Mine and Count are worked out before the variables are removed, because the pointers from
    // getenv may not outlive unsetenv. A different process id means the variables were inherited
    // and the descriptors are not meant for this process.
    const bool Mine = Pid && Fds && std::to_string(::getpid()) == Pid;
    const std::string Count = Fds ? Fds : "";
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    if (!Mine || Count == "0") return -1;
    if (Count != "1")
        throw std::runtime_error("the service manager passed " + Count +
                                 " sockets; lnspoold listens on one (a ListenStream of a Unix socket)");
    constexpr int Fd = 3;
    sockaddr_un A{};
    socklen_t L = sizeof A;
    // An unnamed socket returns no more than the family, so its length fails the offsetof test; an
    // abstract name starts with a NUL byte. Neither has a path that clients could be told. Whether
    // the socket is a listening stream is checked later, in TSpoolServer::Listen.
    if (::getsockname(Fd, reinterpret_cast<sockaddr*>(&A), &L) != 0 || A.sun_family != AF_UNIX ||
        L <= offsetof(sockaddr_un, sun_path) || A.sun_path[0] == '\0')
        throw std::runtime_error("the socket passed by the service manager is not a Unix socket with a path");
    // sun_path need not end with a NUL, so the search is limited to the length the kernel
    // returned.
    Path.assign(A.sun_path, strnlen(A.sun_path, L - offsetof(sockaddr_un, sun_path)));
    return Fd;
}

// The defaults in this text are written by hand: a change to one in the options or in main has to
// be made here too.
void Usage(std::ostream& Out) {
    Out << "Usage: lnspoold [options]\n"
           "Spool server for Linhagrafo printer output. Clients obtain an entry (a file to write the\n"
           "job into), then confirm it (the job is delivered to its device) or cancel it.\n"
           "\n"
           "  --socket PATH      Unix-domain socket to listen on (default: $LINHAGRAFO_SPOOL_SOCKET,\n"
           "                     the Spool\\Socket setting, or $XDG_RUNTIME_DIR/linhagrafo/lnspoold.sock)\n"
           "  --spool-dir DIR    private folder of the entries (default: $XDG_STATE_HOME/linhagrafo/lnspoold/spool)\n"
           "  --output-dir DIR   folder that receives jobs for devices that are neither a local port\n"
           "                     nor a CUPS queue (default: beside the spool folder, output)\n"
           "  --tcp [ADDR:]PORT  also listen on TCP; ADDR defaults to 127.0.0.1 (loopback only); TCP\n"
           "                     clients send the job's bytes over the connection\n"
           "  --secret-file FILE shared secret that TCP clients must prove they know; required when\n"
           "                     ADDR is not a loopback address (a file of this user, mode 0600)\n"
           "  --retry SECONDS    wait between delivery attempts of a job whose device fails (default 10;\n"
           "                     fractions allowed)\n"
           "  --handshake-timeout SECONDS  time a TCP client has to prove the shared secret\n"
           "                     (default 5; fractions allowed); one that has not is dropped\n"
           "  --max-entries N    entries one connection may hold at a time (default 64)\n"
           "  --max-buffered BYTES  unfinished requests and unsent replies held for all connections\n"
           "                     together (default 64 MiB); a connection that would pass it is dropped\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "\n"
           "Jobs for LPT1 to LPT4 are written to the port's device file; jobs for \\\\host\\queue go to\n"
           "that CUPS queue as raw jobs. A confirmed job stays in the spool folder until it is\n"
           "delivered, across restarts. Each entry is logged on standard error.\n"
           "\n"
           "Started by a service manager with a listening Unix socket (LISTEN_FDS=1, as the unit\n"
           "lnspoold.socket passes it), the server listens on that socket instead of its own.\n";
}

}  // namespace

// Settles the options, then the socket, then the signals, and runs the server until a stop signal.
// Returns 2 for a bad command line, 1 when the start or the run fails and 0 otherwise.
int main(int argc, char** argv) {
    lnspoold::TOptions Opt;
    const std::string State = DefaultStateDir();
    Opt.SpoolDir = State + "/spool";
    // Kept apart from Opt until the options are read, because its default depends on the final
    // --spool-dir, which may come later on the command line.
    std::string OutputDir;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        auto Value = [&]() -> std::string {
            if (I + 1 >= argc) {
                std::cerr << "lnspoold: " << A << " needs a value\n";
                std::exit(2);
            }
            return argv[++I];
        };
        if (A == "--help" || A == "-h") {
            Usage(std::cout);
            return 0;
        } else if (A == "--version") {
            std::cout << "lnspoold " << LINHAGRAFO_VERSION << "\n";
            return 0;
        } else if (A == "--socket") {
            Opt.SocketPath = Value();
        } else if (A == "--spool-dir") {
            Opt.SpoolDir = Value();
        } else if (A == "--output-dir") {
            OutputDir = Value();
        } else if (A == "--tcp") {
            std::string V = Value();
            // The last colon separates the port, so an IPv6 address keeps its own: "[::1]:9100"
            // gives "[::1]", then "::1" without the brackets, and port 9100. A plain "9100" leaves
            // TcpAddress at its default.
            auto Colon = V.rfind(':');
            std::string PortText = V;
            if (Colon != std::string::npos) {
                Opt.TcpAddress = V.substr(0, Colon);
                if (Opt.TcpAddress.size() > 2 && Opt.TcpAddress.front() == '[')
                    Opt.TcpAddress = Opt.TcpAddress.substr(1, Opt.TcpAddress.size() - 2);
                PortText = V.substr(Colon + 1);
            }
            auto P = linhagrafo::TryStrToInt(PortText);
            if (!P || *P < 1 || *P > 65535) {
                std::cerr << "lnspoold: invalid --tcp value " << V << "\n";
                return 2;
            }
            Opt.TcpPort = *P;
        } else if (A == "--retry" || A == "--handshake-timeout") {
            const std::string V = Value();
            char* End = nullptr;
            const double S = std::strtod(V.c_str(), &End);
            // *End refuses trailing characters, as in "5s". The range test is negated as a whole
            // because comparisons with NaN are false, so "nan" is refused too. The accepted range
            // is 1 ms to one day, and the value is rounded to whole milliseconds: 0.0107 becomes
            // 11.
            if (V.empty() || *End || !(S >= 0.001 && S <= 86400)) {
                std::cerr << "lnspoold: invalid " << A << " value " << V << "\n";
                return 2;
            }
            (A == "--retry" ? Opt.Retry : Opt.HandshakeTimeout) = std::chrono::milliseconds(static_cast<long>(S * 1000 + 0.5));
        } else if (A == "--secret-file") {
            Opt.SecretFile = Value();
        } else if (A == "--max-entries" || A == "--max-buffered") {
            const std::string V = Value();
            char* End = nullptr;
            const unsigned long long N = std::strtoull(V.c_str(), &End, 10);
            // strtoull accepts "-5" and wraps it to a huge number, so the minus sign is looked for
            // in the text.
            if (V.empty() || *End || N < 1 || V[0] == '-') {
                std::cerr << "lnspoold: invalid " << A << " value " << V << "\n";
                return 2;
            }
            (A == "--max-entries" ? Opt.MaxEntries : Opt.MaxBuffered) = static_cast<size_t>(N);
        } else if (A == "--") {
            // The end of the options; the server takes no other words.
            if (I + 1 < argc) {
                std::cerr << "lnspoold: unexpected argument " << argv[I + 1] << " (see --help)\n";
                return 2;
            }
        } else {
            std::cerr << "lnspoold: unknown option " << A << " (see --help)\n";
            return 2;
        }
    }
    // Runs after the option loop, so --help, --version and a wrong option return before the passed
    // descriptor is examined.
    try {
        std::string Passed;
        Opt.ListenFd = SocketFromServiceManager(Passed);
        if (Opt.ListenFd >= 0) {
            // --socket may repeat the service manager's path, but as exactly the same text; the
            // two are not resolved before the comparison.
            if (!Opt.SocketPath.empty() && Opt.SocketPath != Passed)
                throw std::runtime_error("--socket " + Opt.SocketPath + " differs from the socket of the service manager, " +
                                         Passed);
            // The server checks the folder of SocketPath and names the path in its log, so it must
            // be that of the socket really used.
            Opt.SocketPath = Passed;
        }
    } catch (const std::exception& E) {
        std::cerr << "lnspoold: " << E.what() << "\n";
        return 1;
    }
    if (Opt.SocketPath.empty()) Opt.SocketPath = linhagrafo::DefaultSpoolSocketPath();
    // For a spool folder /srv/s/spool this gives /srv/s/spool/../output, that is /srv/s/output.
    // The ".." is resolved through the spool folder, which PrepareFolders makes before it turns to
    // the output folder.
    Opt.OutputDir = OutputDir.empty() ? Opt.SpoolDir + "/../output" : OutputDir;

    // The pipe must exist before the handlers are installed, since a signal may arrive at once and
    // the handler writes to it.
    if (::pipe2(StopPipe, O_CLOEXEC) != 0) {
        std::perror("lnspoold: pipe");
        return 1;
    }
    // Both stop signals share the handler. SIGPIPE is ignored, so that writing to a FIFO whose
    // reader has gone returns an error, which counts as a failed delivery, instead of ending the
    // process.
    struct sigaction Sa{};
    Sa.sa_handler = OnStopSignal;
    sigemptyset(&Sa.sa_mask);
    ::sigaction(SIGTERM, &Sa, nullptr);
    ::sigaction(SIGINT, &Sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    try {
        // Run returns false when it left a delivery thread running. That thread still uses Server,
        // so _Exit ends the process without running Server's destructor.
        lnspoold::TSpoolServer Server(Opt);
        // A delivery stuck in a device call must not keep the server from stopping: the process
        // ends around it (its job is on disk, queued for the next start).
        if (!Server.Run(StopPipe[0])) std::_Exit(0);
    } catch (const std::exception& E) {
        std::cerr << "lnspoold: " << E.what() << "\n";
        return 1;
    }
    return 0;
}
