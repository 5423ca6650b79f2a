/*
 * Checks where the list of system printers comes from: the mapping of queue addresses to ports,
 * the list kept in the settings, and, when built with CUPS, the queues of a real server. The
 * PrivateCupsd fixture starts a daemon in a temporary folder, points libcups at it through the
 * environment and waits until it answers; the tests then add queues with lpadmin and read them
 * through DefaultPrinterListSource. When the server is stopped, the same call must hand out the
 * settings list instead.
 */
#include "linhagrafo/printer/printer_list.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "linhagrafo/config.h"
#ifdef LINHAGRAFO_HAVE_CUPS
#include <cups/cups.h>
#endif

#include "linhagrafo/platform/settings.h"

namespace fs = std::filesystem;
using namespace linhagrafo;

// Device numbers 0 to 3 map to LPT ports one higher; other addresses become a network path built
// from the host and queue arguments. The doubled backslashes in the literals stand for single
// ones.
TEST(CupsQueuePort, ParallelQueuesKeepTheirPortOthersAreNetworkPaths) {
    struct Case {
        const char* Uri;
        const char* Expected;
    };
    const Case cases[] = {
        {"parallel:/dev/lp0", "LPT1:"},  // the first parallel port is LPT1
        {"parallel:/dev/lp3", "LPT4:"},  // the last of the four the engine knows
        // Beyond LPT4 and USB adapters have no LPT name: reached through the queue.
        {"parallel:/dev/lp4", "\\\\localhost\\q"},
        {"parallel:/dev/usb/lp0", "\\\\localhost\\q"},
        {"usb://EPSON/LX-300", "\\\\localhost\\q"},
        {"socket://10.0.0.5:9100", "\\\\localhost\\q"},
        {"", "\\\\localhost\\q"},  // a remote queue's device is not told
    };
    for (const auto& c : cases) EXPECT_EQ(CupsQueuePort(c.Uri, "localhost", "q"), c.Expected) << c.Uri;
}

namespace {

// Makes a folder of its own and removes it, with its contents, at the end of its life. The path
// stays empty when creation fails.
class TTempFolder {
public:
    TTempFolder() {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/lg-printers-XXXXXX";
        if (::mkdtemp(tmpl)) FPath = tmpl;
    }
    ~TTempFolder() {
        // Without a folder there is nothing to remove.
        if (!FPath.empty()) fs::remove_all(FPath);
    }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

}  // namespace

TEST(SettingsPrinterList, StoredListReadsBackInOrderWithItsCurrentPrinter) {
    TTempFolder dir;
    TSettingsPrinterList src(dir.Path());
    EXPECT_TRUE(src.Read().Printers.empty());  // no key: an empty list, not an error
    EXPECT_EQ(src.Read().Current, -1);
    TSystemPrinterList list;
    // Deliberately out of alphabetical order, so a list sorted on the way would fail below.
    list.Printers = {{"Zeta", "LPT1:"}, {"Alfa", "\\\\server\\printer"}, {"Serial", "COM1"}};
    list.Current = 1;
    TSettingsPrinterList::Store(dir.Path(), list);
    // The source was made and read before the list was stored, so this also shows that Read looks
    // at the settings afresh.
    TSystemPrinterList back = src.Read();
    // Stops on a wrong size, since the next lines index the vector.
    ASSERT_EQ(back.Printers.size(), 3u);
    EXPECT_EQ(back.Printers[0].DeviceName, "Zeta");  // stored order, not sorted
    EXPECT_EQ(back.Printers[1].Port, "\\\\server\\printer");
    EXPECT_EQ(back.Printers[2].Port, "COM1");  // given as stored; the manager judges ports
    EXPECT_EQ(back.Current, 1);
}

#ifdef LINHAGRAFO_HAVE_CUPS
namespace {

// Finds a port by letting the system choose one, reading the number back and closing the socket so
// that the daemon can listen there. Returns -1 on failure.
int FreeLoopbackPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system to pick a free one.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(s);
        return -1;
    }
    ::close(s);
    return ntohs(a.sin_port);
}

// Runs a program without a shell, so arguments need no quoting, and waits for it. Gives its exit
// code, 127 when it could not be started, or -1 when a signal ended it.
int RunProgram(const std::vector<std::string>& Args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        // execvp wants non-const pointers but does not change the text; the strings stay owned by
        // Args.
        for (const auto& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
        // The null pointer marks the end of the argument list.
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Looks in fixed folders, because a normal user's search path often lacks the sbin ones. The first
// executable match wins; an empty string means not found.
std::string FindProgram(const std::string& Name) {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin"}) {
        std::string p = std::string(dir) + "/" + Name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

// A cupsd of the test's own: private folders, a free loopback port, no authentication, a fake
// parallel backend so that a queue on parallel:/dev/lp0 can be added on a machine without one.
class PrivateCupsd : public ::testing::Test {
protected:
    // The order counts: folders and configuration must exist before the daemon starts, and libcups
    // must know the server before it is asked. A skip or failed assertion leaves early, but
    // TearDown still runs.
    void SetUp() override {
        Cupsd = FindProgram("cupsd");
        Lpadmin = FindProgram("lpadmin");
        if (Cupsd.empty() || Lpadmin.empty())
            GTEST_SKIP() << "cupsd or lpadmin is not installed (Debian packages cups-daemon, cups-client)";
        ASSERT_FALSE(Dir.Path().empty());
        const std::string d = Dir.Path();
        // bin/backend is a real folder and not a link, so a backend can be added without touching
        // the system's own.
        for (const char* sub : {"cache", "state", "spool", "log", "bin", "bin/backend"}) fs::create_directories(d + "/" + sub);
        // The daemon's helper programs, with the backends and one parallel backend that accepts
        // the queue but never prints.
        const std::string lib = "/usr/lib/cups";
        // Links the helpers one by one and leaves out backend, whose place the private folder has
        // taken.
        for (const auto& e : fs::directory_iterator(lib))
            if (e.path().filename() != "backend") fs::create_symlink(e.path(), d + "/bin/" + e.path().filename().string());
        if (fs::exists(lib + "/backend"))
            for (const auto& e : fs::directory_iterator(lib + "/backend"))
                fs::create_symlink(e.path(), d + "/bin/backend/" + e.path().filename().string());
        // An installed parallel backend is kept; writing through its link would change the
        // system's file.
        if (!fs::exists(d + "/bin/backend/parallel")) {
            // The temporary stream closes at the end of the statement, so the script is complete
            // before its mode is set.
            std::ofstream(d + "/bin/backend/parallel") << "#!/bin/sh\nexit 1\n";
            ::chmod((d + "/bin/backend/parallel").c_str(), 0755);
        }
        Port = FreeLoopbackPort();
        ASSERT_GT(Port, 0);
        std::ofstream(d + "/cupsd.conf") << "Listen 127.0.0.1:" << Port << "\n"
                                         << "LogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                            "<Location />\n  Order allow,deny\n  Allow from 127.0.0.1\n</Location>\n"
                                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        // Keeps the daemon's working files in the temporary folder. FileDevice Yes permits the
        // file:/dev/null queue used below.
        std::ofstream(d + "/cups-files.conf") << "ServerRoot " << d << "\nServerBin " << d << "/bin\nRequestRoot " << d
                                              << "/spool\nCacheDir " << d << "/cache\nStateDir " << d << "/state\nErrorLog "
                                              << d << "/log/error_log\nAccessLog " << d << "/log/access_log\nPageLog " << d
                                              << "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n";
        // The child becomes the daemon. The -f option keeps it in the foreground, so Pid remains
        // the process to signal and wait for.
        Pid = ::fork();
        ASSERT_GE(Pid, 0);
        if (Pid == 0) {
            ::execl(Cupsd.c_str(), Cupsd.c_str(), "-f", "-c", (d + "/cupsd.conf").c_str(), "-s",
                    (d + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        Server = "127.0.0.1:" + std::to_string(Port);
        ::setenv("CUPS_SERVER", Server.c_str(), 1);
        ::setenv("CUPS_SERVERROOT", d.c_str(), 1);  // no client.conf or lpoptions of this machine
        cupsSetServer(nullptr);                   // libcups reads the environment again
        // Waiting for the daemon to listen is set-up, not a measured result.
        for (int i = 0; i < 200 && !CupsServerAnswers(100); ++i) {
            // Tells a daemon that died from one that is merely slow. The pauses alone allow 200 x
            // 50 ms = 10 seconds.
            if (::waitpid(Pid, nullptr, WNOHANG) == Pid) {
                // The process has been collected, so TearDown must not signal this number again.
                Pid = -1;
                FAIL() << "cupsd exited at start; see " << d << "/log/error_log";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(CupsServerAnswers(1000)) << "cupsd does not answer on " << Server;
    }
    void TearDown() override {
        // The test for a positive number matters: kill with -1 would reach every process this user
        // may signal. Waiting lets the daemon finish before its folder is removed.
        if (Pid > 0) {
            ::kill(Pid, SIGTERM);
            ::waitpid(Pid, nullptr, 0);
        }
        ::unsetenv("CUPS_SERVER");
        ::unsetenv("CUPS_SERVERROOT");
        // Makes libcups drop the private server, so later tests in this process do not ask for it.
        cupsSetServer(nullptr);
    }

    // Created with the fixture, so each test has a fresh folder; it is removed after TearDown.
    TTempFolder Dir;
    std::string Cupsd, Lpadmin, Server;
    int Port = -1;
    // -1 means there is no daemon to stop.
    pid_t Pid = -1;
};

}  // namespace

TEST_F(PrivateCupsd, ListsTheServersQueuesWithTheirPortsAndDefault) {
    // After -p, the -E option enables the queue and lets it accept jobs.
    ASSERT_EQ(RunProgram({Lpadmin, "-h", Server, "-p", "lgnet", "-E", "-v", "file:/dev/null"}), 0);
    ASSERT_EQ(RunProgram({Lpadmin, "-h", Server, "-p", "lgpar", "-E", "-v", "parallel:/dev/lp0"}), 0);
    ASSERT_EQ(RunProgram({Lpadmin, "-h", Server, "-d", "lgpar"}), 0);

    std::unique_ptr<IPrinterListSource> src = DefaultPrinterListSource(Dir.Path());
    EXPECT_EQ(src->Name(), "cups");  // a server answers, so the settings list is not used
    TSystemPrinterList list = src->Read();
    ASSERT_EQ(list.Printers.size(), 2u);
    // The order of the two queues is left open: net is the position of lgnet, and 1 - net that of
    // lgpar.
    int net = list.Printers[0].DeviceName == "lgnet" ? 0 : 1;
    EXPECT_EQ(list.Printers[static_cast<size_t>(net)].DeviceName, "lgnet");
    // A server on a loopback address is this machine: the queue transport maps localhost back to
    // the server libcups is set to.
    EXPECT_EQ(list.Printers[static_cast<size_t>(net)].Port, "\\\\localhost\\lgnet");
    EXPECT_EQ(list.Printers[static_cast<size_t>(1 - net)].Port, "LPT1:");
    // lgpar was made the default, so the current printer is its position.
    EXPECT_EQ(list.Current, 1 - net);
}

TEST_F(PrivateCupsd, WithoutAnAnsweringServerTheSettingsListIsUsed) {
    ::kill(Pid, SIGTERM);
    ::waitpid(Pid, nullptr, 0);
    // Already stopped and collected here, which TearDown has to know.
    Pid = -1;
    TSettingsPrinterList::Store(Dir.Path(), {{{"Fixa", "LPT2:"}}, 0});
    std::unique_ptr<IPrinterListSource> src = DefaultPrinterListSource(Dir.Path());
    EXPECT_EQ(src->Name(), "settings");
    ASSERT_EQ(src->Read().Printers.size(), 1u);
    EXPECT_EQ(src->Read().Printers[0].Port, "LPT2:");
    // Asked directly, the CUPS source raises an error, so it is DefaultPrinterListSource that
    // turns to the settings.
    EXPECT_THROW(CreateCupsPrinterList()->Read(), EPrinterListError);
}
#endif
