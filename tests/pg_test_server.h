#pragma once
// A PostgreSQL server of a test program's own: made with initdb in a private temporary folder and
// listening only on a Unix socket there (no TCP port), started once per process when a test first
// asks for it and stopped and removed when the process ends. The server refuses to run as root, so
// under root (CI) it runs as the unprivileged user "postgres" that Debian's package makes.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tool_run.h"

namespace lgtest {

class TPGTestServer {
public:
    // The server, started at the first call; null when it cannot run here, with the reason in Why.
    static TPGTestServer* Get(std::string& Why) {
        static std::unique_ptr<TPGTestServer> server;
        static std::string reason;
        static bool tried = false;
        if (!tried) {
            tried = true;
            auto s = std::unique_ptr<TPGTestServer>(new TPGTestServer);
            reason = s->Start();
            if (reason.empty()) server = std::move(s);
        }
        Why = reason;
        return server.get();
    }

    ~TPGTestServer() {
        if (FStarted) Shell(Bin("pg_ctl") + " -D " + ShellQuote(FDir + "/data") + " -m immediate -s stop");
        if (!FDir.empty()) std::filesystem::remove_all(FDir);
    }

    // The folder of the socket; a libpq connection string for Database.
    const std::string& SocketDir() const { return FDir; }
    std::string ConnInfo(const std::string& Database = "postgres") const {
        return "host=" + FDir + " port=" + std::to_string(Port) + " user=postgres dbname=" + Database;
    }
    // Runs SQL through psql (ON_ERROR_STOP) on Database; false when it failed, with psql's words in Err.
    bool Psql(const std::string& Database, const std::string& SQL, std::string* Err = nullptr) const {
        const std::string file = FDir + "/script-" + std::to_string(++FScripts) + ".sql";
        {
            // The scripts are UTF-8 whatever the database's encoding.
            std::ofstream(file, std::ios::binary) << "SET client_encoding = 'UTF8';\n" << SQL;
        }
        const std::string log = file + ".log";
        const int rc = Shell(Bin("psql") + " -X -q -v ON_ERROR_STOP=1 -h " + ShellQuote(FDir) + " -p " +
                             std::to_string(Port) + " -U postgres -d " + ShellQuote(Database) + " -f " +
                             ShellQuote(file) + " >" + ShellQuote(log) + " 2>&1");
        if (Err) *Err = SlurpFile(log);
        return rc == 0;
    }
    // The server's programs (psql, pg_ctl, ...) by name.
    std::string Bin(const std::string& Program) const { return ShellQuote(BinPath(Program)); }
    std::string BinPath(const std::string& Program) const { return FBinDir + "/" + Program; }
    // Puts Line first in the server's client authentication rules and has the server read them again.
    bool PrependHbaRule(const std::string& Line) const {
        const std::string hba = FDir + "/data/pg_hba.conf";
        const std::string rules = Line + "\n" + SlurpFile(hba);
        {
            std::ofstream(hba, std::ios::binary | std::ios::trunc) << rules;
        }
        return Shell(Bin("pg_ctl") + " -D " + ShellQuote(FDir + "/data") + " -s reload") == 0;
    }
    // Runs a command as the server's user.
    int Shell(const std::string& Command) const {
        const std::string cmd = FAsUser.empty() ? Command : "runuser -u " + FAsUser + " -- sh -c " + ShellQuote(Command);
        return std::system(cmd.c_str());
    }

    static constexpr int Port = 5432;

private:
    TPGTestServer() = default;

    std::string Start() {
        // Debian installs the server's programs under /usr/lib/postgresql/<major>/bin.
        for (const char* root : {"/usr/lib/postgresql"}) {
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(root, ec))
                if (std::filesystem::exists(e.path() / "bin" / "initdb") && std::filesystem::exists(e.path() / "bin/pg_ctl"))
                    FBinDir = (e.path() / "bin").string();
        }
        if (FBinDir.empty())
            return "the PostgreSQL server programs (initdb, pg_ctl) are not installed: apt-get install postgresql";
        std::string tmpl = (std::filesystem::temp_directory_path() / "lgpg.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return "cannot make a temporary folder";
        FDir = tmpl;
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("postgres");
            if (!pw) return "running as root and there is no user 'postgres' to run the server as";
            FAsUser = "postgres";
            if (chown(FDir.c_str(), pw->pw_uid, pw->pw_gid) != 0) return "cannot give the temporary folder to postgres";
        }
        const std::string data = ShellQuote(FDir + "/data");
        if (Shell(Bin("initdb") + " -D " + data + " -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 -N >" +
                  ShellQuote(FDir + "/initdb.log") + " 2>&1") != 0)
            return "initdb failed: " + SlurpFile(FDir + "/initdb.log");
        // No TCP at all; the socket and its lock file in the private folder; no waiting for the
        // disk (a test's data need not survive a crash).
        const std::string opts = "-k " + FDir + " -c listen_addresses= -p " + std::to_string(Port) +
                                 " -F -c full_page_writes=off -c max_connections=40";
        if (Shell(Bin("pg_ctl") + " -D " + data + " -l " + ShellQuote(FDir + "/server.log") + " -w -s -o " +
                  ShellQuote(opts) + " start") != 0)
            return "the server did not start: " + SlurpFile(FDir + "/server.log");
        FStarted = true;
        return {};
    }

    std::string FBinDir, FDir, FAsUser;
    bool FStarted = false;
    mutable int FScripts = 0;
};

}  // namespace lgtest
