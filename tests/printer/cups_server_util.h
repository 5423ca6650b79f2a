#pragma once
// A private CUPS scheduler for the tests: its own configuration and state under a temporary
// folder, listening on a free loopback port, with one raw queue whose file: device receives the
// job bytes through a pass-through filter of the test's own (so nothing touches the bytes).
#include <cstdlib>
#include <string>

#include "printer_test_util.h"

namespace lgtest {

class TCupsServer {
public:
    static bool Available() { return ::access("/usr/sbin/cupsd", X_OK) == 0 && ::access("/usr/sbin/lpadmin", X_OK) == 0; }

    TCupsServer() {
        namespace fs = std::filesystem;
        const fs::path R = FDir.Path();
        for (const char* D : {"spool", "cache", "state", "tmp", "log", "bin", "bin/filter"}) fs::create_directories(R / D);
        // The scheduler runs its filters as lp: the folders they reach must be open to it.
        fs::permissions(R, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
        fs::create_symlink("/usr/lib/cups/daemon", R / "bin/daemon");
        fs::create_symlink("/usr/lib/cups/backend", R / "bin/backend");
        WriteFile((R / "bin/filter/lgpassthrough").string(),
                  "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; fi\nexec cat\n");
        fs::permissions(R / "bin/filter/lgpassthrough", fs::perms::owner_all | fs::perms::group_read |
                                                             fs::perms::group_exec | fs::perms::others_read |
                                                             fs::perms::others_exec);
        FPort = FreePort();
        WriteFile((R / "cupsd.conf").string(),
                  "Listen 127.0.0.1:" + std::to_string(FPort) +
                      "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                      "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
                      "<Policy default>\n <Limit All>\n  Order deny,allow\n  Allow all\n </Limit>\n</Policy>\n");
        const std::string Root = R.string();
        WriteFile((R / "cups-files.conf").string(),
                  "FileDevice Yes\nServerRoot " + Root + "\nRequestRoot " + Root + "/spool\nCacheDir " + Root +
                      "/cache\nStateDir " + Root + "/state\nTempDir " + Root + "/tmp\nErrorLog " + Root +
                      "/log/error_log\nAccessLog " + Root + "/log/access_log\nPageLog " + Root +
                      "/log/page_log\nServerBin " + Root + "/bin\nDataDir /usr/share/cups\nUser lp\nGroup lp\n");
        WriteFile((R / "raw.ppd").string(),
                  "*PPD-Adobe: \"4.3\"\n*cupsFilter: \"application/vnd.cups-raw 0 lgpassthrough\"\n");
        FServer = "127.0.0.1:" + std::to_string(FPort);
        FDaemon.Start({"/usr/sbin/cupsd", "-f", "-c", Root + "/cupsd.conf", "-s", Root + "/cups-files.conf"});
        FStarted = WaitFor([this] { return CanConnect(FPort); }, std::chrono::seconds(10));
    }
    ~TCupsServer() { FDaemon.Stop(); }

    bool Started() const { return FStarted; }
    const std::string& Server() const { return FServer; }
    std::string Root() const { return FDir.Path().string(); }
    std::string ErrorLog() const { return ReadFile(FDir / "log/error_log"); }

    // Adds an enabled raw queue Name whose device is the file Output; true on success.
    bool AddRawQueue(const std::string& Name, const std::string& Output) {
        WriteFile(Output, "");
        ::chmod(Output.c_str(), 0666);
        TChild Admin({"/usr/sbin/lpadmin", "-h", FServer, "-p", Name, "-E", "-v", "file://" + Output, "-P",
                      FDir / "raw.ppd"});
        bool Ended = WaitFor([&] { return !Admin.Running(); }, std::chrono::seconds(10));
        return Ended && WIFEXITED(Admin.Status()) && WEXITSTATUS(Admin.Status()) == 0;
    }

private:
    TTempDir FDir;
    int FPort = 0;
    std::string FServer;
    TChild FDaemon;
    bool FStarted = false;
};

}  // namespace lgtest
