#pragma once
// The linhagrafo tool run on a copy of the examples in a private folder, with the sample database
// built from its script, settings and the system folder of its own, and the clock and the format
// settings pinned so that printed files can be compared byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/data/sqlite_dataset.h"
#include "tool_run.h"

namespace linhagrafo::testing {

namespace fs = std::filesystem;

using TCliRun = lgtest::TToolRun;

inline std::string Slurp(const fs::path& Path) { return lgtest::SlurpFile(Path); }

// The first difference of two byte strings, with the line it falls on, for a readable failure.
inline std::string FirstDifference(const std::string& A, const std::string& B) {
    size_t i = 0;
    while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
    if (i == A.size() && i == B.size()) return "equal";
    int line = 1;
    for (size_t k = 0; k < i; ++k) line += A[k] == '\n';
    auto hex = [](const std::string& S, size_t At) {
        std::string r;
        char b[4];
        for (size_t k = At; k < S.size() && k < At + 24; ++k) {
            std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(S[k]));
            r += b;
        }
        return r;
    };
    return "first difference at byte " + std::to_string(i) + " (line " + std::to_string(line) + "): got " +
           hex(A, i) + "| expected " + hex(B, i) + "(sizes " + std::to_string(A.size()) + " and " +
           std::to_string(B.size()) + ")";
}

class CliFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lg-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        ex = dir / "examples";
        fs::create_directories(ex / "data");
        for (const auto& e : fs::directory_iterator(LG_EXAMPLES_DIR))
            if (e.path().extension() == ".lfm") fs::copy_file(e.path(), ex / e.path().filename());
        fs::copy_file(fs::path(LG_EXAMPLES_DIR) / "data" / "direto.txt", ex / "data" / "direto.txt");
        BuildDatabase(ex / "data" / "vendas.db");
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }

    // The sample database from the example script, as the demo builds it.
    static void BuildDatabase(const fs::path& Db) {
        { std::ofstream touch(Db); }  // the connection never creates a database by itself
        TSQLiteConnection conn(nullptr);
        conn.SetDatabaseName(Db.string());
        conn.SetAllowWrites(true);
        conn.ExecSQL(Utf8ToCp1252(Slurp(fs::path(LG_EXAMPLES_DIR) / "data" / "sample.sql")));
        conn.Close();
    }

    // Runs the tool with Args, with its settings, clock and locale the test's own.
    TCliRun Run(const std::vector<std::string>& Args, const std::string& Stdin = "/dev/null") {
        return RunWithEnv("", Args, Stdin);
    }
    // The same with further settings for env, written for the shell ("LANG=pt_BR.UTF-8"); they
    // come after the test's own, so they may replace them.
    TCliRun RunWithEnv(const std::string& Env, const std::vector<std::string>& Args,
                       const std::string& Stdin = "/dev/null") {
        return lgtest::RunTool(EnvPrefix() + Env + " ", LG_CLI, Args, dir, Stdin);
    }
    // The messages are English (the C.UTF-8 locale, no language list) whatever the machine's
    // language; a test of another language sets LC_ALL, LANG or LANGUAGE after these.
    std::string EnvPrefix() const {
        return "env LANGUAGE= LC_ALL=C.UTF-8 LINHAGRAFO_CONFIG_DIR=" + lgtest::ShellQuote((dir / "config").string()) +
               " LINHAGRAFO_SYSDIR=" + lgtest::ShellQuote((dir / "sys").string()) +
               " LINHAGRAFO_LOCALE=pt_BR LINHAGRAFO_FIXED_DATE=2026-01-31T10:20:30 ";
    }
    std::string Form(const char* Name) const { return (ex / Name).string(); }
    std::string Out(const char* Name) const { return (dir / Name).string(); }
    static std::string Expected(const char* Name) { return Slurp(fs::path(LG_GOLDEN_DIR) / "apps" / Name); }

    fs::path dir, ex;
};

}  // namespace linhagrafo::testing
