#pragma once
// A Firebird server of a test program's own, started once per process when a test first asks for
// it and stopped and removed when the process ends. Its root is a private temporary folder: a
// firebird.conf of its own (listening only on 127.0.0.1, on a free port the system chose), its own
// lock and temporary folders, and a copy of the packaged security database whose SYSDBA password
// is set beforehand by isql-fb opening that file directly. The server runs as the user running the
// tests (root under CI, which it allows).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tool_run.h"

namespace lgtest {

class TFirebirdTestServer {
public:
    // The server, started at the first call; null when it cannot run here, with the reason in Why.
    static TFirebirdTestServer* Get(std::string& Why) {
        static std::unique_ptr<TFirebirdTestServer> server;
        static std::string reason;
        static bool tried = false;
        if (!tried) {
            tried = true;
            auto s = std::unique_ptr<TFirebirdTestServer>(new TFirebirdTestServer);
            reason = s->Start();
            if (reason.empty()) server = std::move(s);
        }
        Why = reason;
        return server.get();
    }

    ~TFirebirdTestServer() {
        Stop();
        if (!FDir.empty()) std::filesystem::remove_all(FDir);
    }

    static constexpr const char* User = "SYSDBA";
    static constexpr const char* Password = "lg-test-pw";
    int Port() const { return FPort; }
    // The database Name (a file in the private folder) as the client library names it over TCP.
    std::string DatabaseName(const std::string& Name) const {
        return "127.0.0.1/" + std::to_string(FPort) + ":" + FDir + "/" + Name + ".fdb";
    }
    // Makes the database Name (UTF8 by default); false with isql's words in Err.
    bool CreateDatabase(const std::string& Name, std::string* Err = nullptr) const {
        return Isql("", "CREATE DATABASE '" + DatabaseName(Name) + "' USER '" + User + "' PASSWORD '" + Password +
                            "' DEFAULT CHARACTER SET UTF8;\n",
                    Err);
    }
    // Runs SQL (UTF-8) through isql-fb on the database Name, committed at the end; false when it
    // failed, with isql's words in Err.
    bool Sql(const std::string& Name, const std::string& SQL, std::string* Err = nullptr) const {
        return Isql(DatabaseName(Name), SQL + "\nCOMMIT;\n", Err);
    }

private:
    TFirebirdTestServer() = default;

    static constexpr const char* Home = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
    static constexpr const char* ServerProgram = "/usr/sbin/firebird";
    static constexpr const char* IsqlProgram = "/usr/bin/isql-fb";
    static constexpr const char* SecurityDatabase = "/var/lib/firebird/3.0/system/security3.fdb";

    // The environment that makes a Firebird program of the package use the private folder.
    std::string Env() const {
        return "FIREBIRD=" + ShellQuote(FDir) + " FIREBIRD_LOCK=" + ShellQuote(FDir + "/lock") +
               " FIREBIRD_TMP=" + ShellQuote(FDir + "/tmp") + " ISC_USER= ISC_PASSWORD= ";
    }

    bool Isql(const std::string& Database, const std::string& SQL, std::string* Err) const {
        const std::string file = FDir + "/script-" + std::to_string(++FScripts) + ".sql";
        std::ofstream(file, std::ios::binary) << SQL;
        const std::string log = file + ".log";
        const std::string login = Database.empty() ? std::string()
                                                   : " -user " + std::string(User) + " -password " + Password + " " +
                                                         ShellQuote(Database);
        const int rc = std::system((Env() + IsqlProgram + " -q -b -ch UTF8 -i " + ShellQuote(file) + login + " >" +
                                    ShellQuote(log) + " 2>&1 </dev/null")
                                       .c_str());
        if (Err) *Err = SlurpFile(log);
        return rc == 0;
    }

    // A port no one listens on now, as the system hands them out.
    static int FreePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) return -1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = -1;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(s);
        return port;
    }

    static bool Answers(int Port) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(Port));
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        return ok;
    }

    void Stop() {
        if (FPid <= 0) return;
        kill(FPid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(FPid, SIGKILL);
        waitpid(FPid, &status, 0);
        FPid = -1;
    }

    // The private folder's firebird.conf: the copy of the security database, the port, loopback only.
    void WriteConfig() const {
        std::ofstream(FDir + "/firebird.conf", std::ios::trunc)
            << "RemoteServicePort = " << FPort << "\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = " << FDir
            << "/security3.fdb\nUdfAccess = None\nIpcName = lgfb_" << FPort << "\nRemotePipeName = lgfb_" << FPort
            << "\nServerMode = Super\n";
    }

    std::string Start() {
        namespace fs = std::filesystem;
        if (!fs::exists(ServerProgram) || !fs::exists(IsqlProgram) || !fs::exists(SecurityDatabase) ||
            !fs::exists(fs::path(Home) / "plugins"))
            return "the Firebird server programs (firebird, isql-fb) are not installed: apt-get install "
                   "firebird3.0-server firebird3.0-utils";
        std::string tmpl = (fs::temp_directory_path() / "lgfirebird.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return "cannot make a temporary folder";
        FDir = tmpl;
        std::error_code ec;
        for (const char* part : {"plugins", "UDF", "firebird.msg", "plugins.conf"})
            fs::create_symlink(fs::path(Home) / part, fs::path(FDir) / part, ec);
        // The character sets beyond the built-in ones: their module and its list, which names
        // the module by the root's path.
        fs::create_directory(FDir + "/intl", ec);
        for (const char* part : {"libfbintl.so", "fbintl.conf"})
            fs::copy_file(fs::path(Home) / "intl" / part, fs::path(FDir) / "intl" / part, ec);
        fs::create_directory(FDir + "/lock", ec);
        fs::create_directory(FDir + "/tmp", ec);
        fs::copy_file(SecurityDatabase, FDir + "/security3.fdb", ec);
        if (ec) return "cannot copy the security database: " + ec.message();
        fs::permissions(FDir + "/security3.fdb", fs::perms::owner_read | fs::perms::owner_write, ec);
        std::ofstream(FDir + "/databases.conf") << "security.db = " << FDir << "/security3.fdb\n";
        // SYSDBA's password, set in the copy opened directly (no server yet).
        // A port the system chose free a moment ago may be taken meanwhile: another try then.
        for (int attempt = 0; attempt < 3; ++attempt) {
            FPort = FreePort();
            if (FPort <= 0) return "no free port";
            WriteConfig();
            // SYSDBA's password, set in the copy opened directly (no server yet), once the
            // configuration names the copy as the security database: never the system's own.
            if (attempt == 0) {
                std::string err;
                if (!Isql(FDir + "/security3.fdb",
                          "CREATE OR ALTER USER SYSDBA PASSWORD '" + std::string(Password) + "' USING PLUGIN Srp;\nCOMMIT;\n",
                          &err))
                    return "cannot set the password of SYSDBA: " + err;
            }
            FPid = fork();
            if (FPid < 0) return "cannot start the server";
            if (FPid == 0) {
                setenv("FIREBIRD", FDir.c_str(), 1);
                setenv("FIREBIRD_LOCK", (FDir + "/lock").c_str(), 1);
                setenv("FIREBIRD_TMP", (FDir + "/tmp").c_str(), 1);
                if (chdir(FDir.c_str()) != 0) _exit(127);
                if (std::freopen((FDir + "/server.out").c_str(), "w", stdout)) dup2(1, 2);
                execl(ServerProgram, ServerProgram, static_cast<char*>(nullptr));
                _exit(127);
            }
            // Ready once it answers on its port (within about 20 s).
            for (int i = 0; i < 200; ++i) {
                if (Answers(FPort)) return {};
                int status = 0;
                if (waitpid(FPid, &status, WNOHANG) == FPid) {
                    FPid = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            Stop();
        }
        return "the server did not start: " + SlurpFile(FDir + "/server.out") + SlurpFile(FDir + "/firebird.log");
    }

    std::string FDir;
    int FPort = -1;
    pid_t FPid = -1;
    mutable int FScripts = 0;
};

}  // namespace lgtest
