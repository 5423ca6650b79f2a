#pragma once
// A MariaDB server of a test program's own: its data made by mariadb-install-db in a private
// temporary folder, listening only on a Unix socket there (no TCP port: --skip-networking),
// started once per process when a test first asks for it and shut down and removed when the
// process ends. It runs as the user running the tests (root under CI, which the server allows
// when told so with --user), whose login on the socket is the server's root account.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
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

class TMariaDBTestServer {
public:
    // The server, started at the first call; null when it cannot run here, with the reason in Why.
    static TMariaDBTestServer* Get(std::string& Why) {
        static std::unique_ptr<TMariaDBTestServer> server;
        static std::string reason;
        static bool tried = false;
        if (!tried) {
            tried = true;
            auto s = std::unique_ptr<TMariaDBTestServer>(new TMariaDBTestServer);
            reason = s->Start();
            if (reason.empty()) server = std::move(s);
        }
        Why = reason;
        return server.get();
    }

    ~TMariaDBTestServer() {
        if (FPid > 0) {
            if (std::system((Client("mariadb-admin") + " shutdown >/dev/null 2>&1").c_str()) != 0) kill(FPid, SIGKILL);
            int status = 0;
            waitpid(FPid, &status, 0);
        }
        if (!FDir.empty()) std::filesystem::remove_all(FDir);
    }

    const std::string& Socket() const { return FSocket; }
    // An ODBC connection string of the MariaDB driver for Database, as root over the socket.
    std::string OdbcConnection(const std::string& Database) const {
        return "Driver={MariaDB Unicode};Socket=" + FSocket + ";Database=" + Database + ";User=root;CHARSET=utf8mb4";
    }
    // Runs SQL through the mariadb client on Database (empty: none); false when it failed, with
    // the client's words in Err.
    bool Sql(const std::string& Database, const std::string& SQL, std::string* Err = nullptr) const {
        const std::string file = FDir + "/script-" + std::to_string(++FScripts) + ".sql";
        std::ofstream(file, std::ios::binary) << SQL;
        const std::string log = file + ".log";
        const int rc = std::system((Client("mariadb") + " --default-character-set=utf8mb4" +
                                    (Database.empty() ? std::string() : " -D " + ShellQuote(Database)) + " <" +
                                    ShellQuote(file) + " >" + ShellQuote(log) + " 2>&1")
                                       .c_str());
        if (Err) *Err = SlurpFile(log);
        return rc == 0;
    }

private:
    TMariaDBTestServer() = default;

    std::string Client(const std::string& Program) const {
        return Program + " --no-defaults -S " + ShellQuote(FSocket) + " -u root";
    }

    std::string Start() {
        const std::string server = "/usr/sbin/mariadbd", install = "/usr/bin/mariadb-install-db";
        if (!std::filesystem::exists(server) || !std::filesystem::exists(install) ||
            std::system("command -v mariadb-admin >/dev/null 2>&1") != 0)
            return "the MariaDB server programs (mariadbd, mariadb-install-db) are not installed: apt-get install "
                   "mariadb-server";
        std::string tmpl = (std::filesystem::temp_directory_path() / "lgmaria.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return "cannot make a temporary folder";
        FDir = tmpl;
        FSocket = FDir + "/sock";
        const passwd* pw = getpwuid(geteuid());
        const std::string user = pw ? pw->pw_name : "root";
        // A temporary folder of its own: servers made at the same moment (the cases run in parallel,
        // each with its own) otherwise meet on the same temporary tables in /tmp and fail.
        const std::string tmp = FDir + "/tmp";
        std::filesystem::create_directory(tmp);
        if (std::system((install + " --no-defaults --datadir=" + ShellQuote(FDir + "/data") + " --tmpdir=" + ShellQuote(tmp) +
                         " --user=" + ShellQuote(user) +
                         " --auth-root-authentication-method=socket --auth-root-socket-user=" + ShellQuote(user) + " --skip-test-db >" + ShellQuote(FDir + "/install.log") +
                         " 2>&1")
                            .c_str()) != 0)
            return "mariadb-install-db failed: " + SlurpFile(FDir + "/install.log");
        // No TCP at all, the socket in the private folder, small buffers, no binary log, and no
        // waiting for the disk (a test's data need not survive a crash).
        const std::string datadir = "--datadir=" + FDir + "/data", socket = "--socket=" + FSocket,
                          pid = "--pid-file=" + FDir + "/pid", log = "--log-error=" + FDir + "/server.log",
                          userArg = "--user=" + user, tmpArg = "--tmpdir=" + tmp;
        FPid = fork();
        if (FPid < 0) return "cannot start the server";
        if (FPid == 0) {
            // What the server says before its log is open goes to a file of its own.
            const int out = ::open((FDir + "/server.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            execl(server.c_str(), server.c_str(), "--no-defaults", datadir.c_str(), socket.c_str(), pid.c_str(), log.c_str(),
                  userArg.c_str(), tmpArg.c_str(), "--skip-networking", "--skip-log-bin", "--innodb-buffer-pool-size=16M",
                  "--innodb-log-file-size=8M", "--innodb-flush-log-at-trx-commit=0", "--character-set-server=utf8mb4",
                  "--collation-server=utf8mb4_unicode_ci", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ready once it answers on its socket (within about 20 s).
        for (int i = 0; i < 200; ++i) {
            if (std::system((Client("mariadb-admin") + " ping >/dev/null 2>&1").c_str()) == 0) return {};
            int status = 0;
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                return "the server stopped: " + SlurpFile(FDir + "/server.log");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "the server did not answer: " + SlurpFile(FDir + "/server.log");
    }

    std::string FDir, FSocket;
    pid_t FPid = -1;
    mutable int FScripts = 0;
};

}  // namespace lgtest
