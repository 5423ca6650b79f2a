#pragma once
// Runs a built program as a user runs it, for end-to-end tests: its arguments quoted for the
// shell, standard output and error caught in files of a test's folder.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lgtest {

struct TToolRun {
    int Status = -1;  // the exit status; -1 when the program did not exit by itself
    std::string Out, Err;
};

// S in single quotes, so the shell reads nothing in it (a quote inside is closed and escaped).
inline std::string ShellQuote(const std::string& S) {
    std::string q = "'";
    for (char c : S) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string SlurpFile(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs Prefix (environment settings or a change of folder, already written for the shell), then
// Program with Args; Stdin is read from a file. Output goes to Dir/stdout and Dir/stderr.
inline TToolRun RunTool(const std::string& Prefix, const std::string& Program, const std::vector<std::string>& Args,
                        const std::filesystem::path& Dir, const std::string& Stdin = "/dev/null") {
    std::string cmd = Prefix + ShellQuote(Program);
    for (const auto& a : Args) cmd += " " + ShellQuote(a);
    const auto out = Dir / "stdout", err = Dir / "stderr";
    cmd += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string()) + " <" + ShellQuote(Stdin);
    TToolRun r;
    const int status = std::system(cmd.c_str());
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = SlurpFile(out);
    r.Err = SlurpFile(err);
    return r;
}

}  // namespace lgtest
