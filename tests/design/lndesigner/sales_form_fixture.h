/*
 * Gives each test a temporary directory of its own, holding a printer configuration, a database
 * built from sample.sql and a copy of vendas.lfm. SetUp puts the surroundings in place before the
 * window opens the form, and TearDown drops the window first and the directory last. Tests reach
 * components by name and compare the document's stored text with the text kept in original, which
 * shows whether undo brought the form back exactly.
 */
#pragma once
// The sales report opened in lndesigner's window beside a copy of its database, with the
// person's answers scripted through UI(): the fixture of the history and selection tests.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QAction>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "designer_window.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/report/printable.h"
#include "tool_run.h"

namespace linhagrafo {

namespace fs = std::filesystem;

class SalesForm : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/lg-lnhistory-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("LINHAGRAFO_SYSDIR", (dir / "sys").c_str(), 1);
        manager = std::make_unique<TScopedPrnManager>((dir / "config").string());
        // sqlite3_open creates a missing file but not its directory.
        fs::create_directories(dir / "data");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "data" / "vendas.db").c_str(), &db), SQLITE_OK);
        const std::string sql = lgtest::SlurpFile(fs::path(LG_EXAMPLES_DIR) / "data" / "sample.sql");
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        fs::copy_file(fs::path(LG_EXAMPLES_DIR) / "vendas.lfm", dir / "vendas.lfm");
        ui = std::make_shared<TScriptedInteraction>();
        scopedUi = std::make_unique<TScopedInteraction>(ui);
        window = std::make_unique<TDesignerWindow>();
        ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
        original = lgtest::SlurpFile(dir / "vendas.lfm");
    }
    void TearDown() override {
        window.reset();
        scopedUi.reset();
        manager.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    TDesignDocument& Doc() { return window->Document(); }
    TComponent* Find(const char* Name) { return FindDeep(Doc().Root(), Name); }
    TTextCell* Cell(const char* Line, int I) { return static_cast<TTextCell*>(CellsOf(Find(Line))->Items(I)); }
    void Key(int K, Qt::KeyboardModifiers M) { QTest::keyClick(window->Surface(), static_cast<Qt::Key>(K), M); }
    QAction* Action(const char* Name) {
        auto* a = window->findChild<QAction*>(Name);
        // ASSERT_NE needs a void function; after this failure the null is still returned.
        EXPECT_NE(a, nullptr) << Name;
        return a;
    }
    // A small form of the test's own, opened in place of the sales report.
    void OpenText(const std::string& Text) {
        // The temporary stream closes at the semicolon, so the text is on disk before OpenFile
        // reads it.
        std::ofstream(dir / "small.lfm", std::ios::binary) << Text;
        ASSERT_TRUE(window->OpenFile((dir / "small.lfm").string()));
    }
    // The original file with one line replaced.
    std::string Edited(const std::string& From, const std::string& To) {
        // Works on a copy and replaces the first match alone; without a match the test fails and
        // the text returns unchanged.
        std::string r = original;
        const size_t at = r.find(From);
        EXPECT_NE(at, std::string::npos) << From;
        if (at != std::string::npos) r.replace(at, From.size(), To);
        return r;
    }

    fs::path dir;
    std::string original;
    std::unique_ptr<TScopedPrnManager> manager;
    std::shared_ptr<TScriptedInteraction> ui;
    std::unique_ptr<TScopedInteraction> scopedUi;
    std::unique_ptr<TDesignerWindow> window;
};

}  // namespace linhagrafo
