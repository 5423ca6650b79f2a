// lndesigner's new-report wizard, its problems pane and the data it reads off the GUI thread, as a
// person uses them: the wizard's controls by name through the scripted interaction, the pane's
// findings next to `linhagrafo check`'s, and a query that never ends while the window goes on.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "designer_window.h"
#include "form_worker.h"
#include "new_report_wizard.h"
#include "problems_pane.h"
#include "sales_form_fixture.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"
#include "pg_test_server.h"
#include "tool_run.h"

namespace linhagrafo {
namespace {

// Lets events run until Done holds or Ms pass (a failure then, never a measure of speed).
bool WaitUntil(const std::function<bool()>& Done, int Ms = 20000) {
    for (int waited = 0; !Done(); waited += 10) {
        if (waited >= Ms) return false;
        QTest::qWait(10);
    }
    return true;
}

// The sales of two customers, the amounts with cents (their sums are checked in the printout).
struct TSale {
    const char* Customer;
    int Order;
    double Amount;
};
const TSale Sales[] = {{"Ana", 1, 10.25}, {"Ana", 3, 20.50}, {"Bruno", 2, 7.10}, {"Bruno", 4, 100.00}, {"Bruno", 5, 0.15}};

std::string Money(double V) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", V);
    std::string s = b;
    s[s.find('.')] = ',';  // pt_BR
    return s;
}

// The designer window of the history tests (sales_form_fixture.h), with a small database of
// its own beside the sales report: vendas.db, the sales of two customers.
class WizardAndProblems : public SalesForm {
protected:
    void SetUp() override {
        SalesForm::SetUp();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "vendas.db").c_str(), &db), SQLITE_OK);
        std::string sql = "CREATE TABLE vendas (cliente TEXT, pedido INTEGER, valor REAL);";
        // Stored out of order: the wizard's query orders them by the group.
        for (int i : {3, 0, 4, 1, 2})
            sql += "INSERT INTO vendas VALUES ('" + std::string(Sales[i].Customer) + "', " + std::to_string(Sales[i].Order) +
                   ", " + std::to_string(Sales[i].Amount) + ");";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // The tasks start from an empty designer.
        Doc().New();
    }
    template <class T>
    static T* Child(QWidget* W, const char* Name) {
        auto* c = W->findChild<T*>(Name);
        EXPECT_NE(c, nullptr) << Name;
        return c;
    }
    static void Check(QListWidget* List, const char* Text, bool On) {
        const auto items = List->findItems(Text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << Text;
        items.front()->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    }
    // What the person does in the wizard: the database, its table from the list, the fields
    // read; then Group (or none) and the totals; Finish.
    void ScriptWizard(const std::string& Group, const std::vector<const char*>& Totals, bool* Finished = nullptr) {
        ui->Forms["TNewReportWizard"] = [this, Group, Totals, Finished](TComponent* Subject) -> TModalResult {
            auto* choice = dynamic_cast<TNewReportChoice*>(Subject);
            EXPECT_NE(choice, nullptr);
            if (!choice) return mrCancel;
            TNewReportWizard w(*choice);
            w.show();
            auto* kind = Child<QComboBox>(&w, "WzKind");
            kind->setCurrentIndex(kind->findData(static_cast<int>(nrSQLite)));
            ui->InputAnswers = {(dir / "vendas.db").string()};
            QTest::mouseClick(Child<QPushButton>(&w, "WzBrowse"), Qt::LeftButton);
            EXPECT_EQ(Child<QLineEdit>(&w, "WzDatabase")->text().toStdString(), (dir / "vendas.db").string());
            QTest::mouseClick(Child<QPushButton>(&w, "WzListTables"), Qt::LeftButton);
            EXPECT_TRUE(WaitUntil([&] { return !w.Busy(); }));
            EXPECT_EQ(Child<QComboBox>(&w, "WzTable")->currentText(), "vendas");
            QSignalSpy read(&w, &TNewReportWizard::FieldsRead);
            QTest::mouseClick(Child<QPushButton>(&w, "WzReadFields"), Qt::LeftButton);
            EXPECT_TRUE(WaitUntil([&] { return read.count() > 0; })) << Child<QLabel>(&w, "WzMessage")->text().toStdString();
            auto* fields = Child<QListWidget>(&w, "WzFields");
            EXPECT_EQ(fields->count(), 3) << Child<QLabel>(&w, "WzMessage")->text().toStdString();
            auto* group = Child<QComboBox>(&w, "WzGroup");
            if (!Group.empty()) group->setCurrentIndex(group->findText(QString::fromStdString(Group)));
            for (const char* t : Totals) Check(Child<QListWidget>(&w, "WzTotals"), t, true);
            QTest::keyClicks(Child<QLineEdit>(&w, "WzTitle"), QString::fromUtf8("Vendas por cliente"));
            if (std::getenv("LG_WIZARD_SHOT")) w.grab().save(std::getenv("LG_WIZARD_SHOT"));
            QTest::mouseClick(Child<QPushButton>(&w, "WzFinish"), Qt::LeftButton);
            if (Finished) *Finished = w.result() == QDialog::Accepted;
            return w.result() == QDialog::Accepted ? mrOk : mrCancel;
        };
    }
    // The tool speaks the windows' language (Portuguese, as the tests run), so that its messages
    // can be set beside the problems pane's.
    lgtest::TToolRun Tool(const std::vector<std::string>& Args) {
        const std::string env = "env LANGUAGE=pt_BR LC_ALL=C.UTF-8 LINHAGRAFO_CONFIG_DIR=" + lgtest::ShellQuote((dir / "cli").string()) +
                                " LINHAGRAFO_SYSDIR=" + lgtest::ShellQuote((dir / "sys").string()) +
                                " LINHAGRAFO_LOCALE=pt_BR LINHAGRAFO_FIXED_DATE=2026-01-31T10:20:30 ";
        return lgtest::RunTool(env, LG_CLI, Args, dir);
    }

};

// The texts of Text in order, each found after the one before: where one is missing, its index.
int MissingInOrder(const std::string& Text, const std::vector<std::string>& Parts) {
    size_t at = 0;
    for (size_t i = 0; i < Parts.size(); ++i) {
        const size_t p = Text.find(Parts[i], at);
        if (p == std::string::npos) return static_cast<int>(i);
        at = p + Parts[i].size();
    }
    return -1;
}

TEST_F(WizardAndProblems, TheWizardLaysOutAGroupedReportWithTotalsInOneStepThatPrints) {
    const std::string before = Doc().StoredText();
    bool finished = false;
    ScriptWizard("cliente", {"valor"}, &finished);
    window->findChild<QAction*>("ActNewReport")->trigger();
    ASSERT_TRUE(finished);
    EXPECT_EQ(ui->FormsShown, std::vector<std::string>{"TNewReportWizard"});
    EXPECT_TRUE(window->ShownErrors.empty()) << window->ShownErrors.front();
    TLinhagrafo* report = Doc().Report();
    ASSERT_NE(report, nullptr);
    // A grouped report: every kind of band the layout promises, linked as a run needs them.
    std::vector<TLNBandType> kinds;
    for (TLNCustomBand* b : report->Bands()) kinds.push_back(b->BandType());
    for (TLNBandType k : {btPageHeader, btColumnHeader, btGroup, btDetail, btGroupFooter, btSumary, btPageFooter})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << k;
    // One step of the history: undo gives the form before, redo the wizard's again.
    const std::string made = Doc().StoredText();
    Doc().Undo();
    EXPECT_EQ(Doc().StoredText(), before);
    Doc().Redo();
    EXPECT_EQ(Doc().StoredText(), made);
    // Saved like any form (it has no file yet: the save asks where), then printed by the tool.
    ui->InputAnswers = {(dir / "vendas.lfm").string()};
    window->findChild<QAction*>("ActSave")->trigger();
    ASSERT_EQ(Doc().FileName(), (dir / "vendas.lfm").string());
    EXPECT_FALSE(Doc().IsModified());
    // For the pictures of docs/designer.md: the form the wizard made, beside a copy of its
    // database, which it names there by the name alone.
    if (const char* out = std::getenv("LG_WIZARD_FORM")) {
        std::string text = lgtest::SlurpFile(dir / "vendas.lfm");
        const std::string db = (dir / "vendas.db").string();
        text.replace(text.find(db), db.size(), "vendas.db");
        std::ofstream(out, std::ios::binary) << text;
        fs::copy_file(dir / "vendas.db", fs::path(out).parent_path() / "vendas.db", fs::copy_options::overwrite_existing);
    }
    // Opened again, every line is drawn as wide as its band (the file lays no page out, as a
    // hand-written form need not).
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    for (TLNCustomBand* b : Doc().Report()->Bands())
        for (const TLNCustomPrintable* l : b->CompoList()) EXPECT_EQ(l->Width(), b->Width()) << l->Name();
    const auto check = Tool({"check", (dir / "vendas.lfm").string(), "--driver", "PADRAO"});
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
    const auto run = Tool({"print", (dir / "vendas.lfm").string(), "--file", (dir / "out.prn").string(), "--no-spool",
                           "--driver", "PADRAO"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string bytes = lgtest::SlurpFile(dir / "out.prn");
    // The page header, the column headers; each customer heads their orders (in the data's order
    // within the group) and closes with their sum; the summary sums them all; amounts with two
    // decimals.
    EXPECT_EQ(MissingInOrder(bytes, {"Vendas por cliente", "31/01/2026", "pedido", "valor", "Ana"}), -1) << bytes;
    double grand = 0;
    size_t from = bytes.find("Ana");
    for (const char* customer : {"Ana", "Bruno"}) {
        SCOPED_TRACE(customer);
        const size_t head = bytes.find(customer, from), total = bytes.find(Tr("Total"), head);
        ASSERT_NE(total, std::string::npos);
        const std::string group = bytes.substr(head, total - head);
        double sum = 0;
        for (const TSale& s : Sales)
            if (std::string(s.Customer) == customer) {
                EXPECT_EQ(MissingInOrder(group, {" " + std::to_string(s.Order) + "\x1bP", Money(s.Amount)}), -1) << group;
                sum += s.Amount;
            }
        const size_t end = bytes.find('\n', total);
        EXPECT_NE(bytes.substr(total, end - total).find(Money(sum)), std::string::npos) << bytes.substr(total, end - total);
        grand += sum;
        from = end;
    }
    EXPECT_EQ(MissingInOrder(bytes.substr(from), {Tr("Grand total"), Money(grand)}), -1) << bytes;
}

#ifdef LINHAGRAFO_HAVE_PG
// A server's tables come with their schema ("public.vendas"), which the layout's query names
// part by part; the totals are the server's exact numerics.
TEST_F(WizardAndProblems, TheWizardListsAServersTablesAndLaysOneOutGroupedWithTotals) {
    std::string why;
    lgtest::TPGTestServer* pg = lgtest::TPGTestServer::Get(why);
    if (!pg) GTEST_SKIP() << "no PostgreSQL server for the tests: " << why;
    std::string err;
    ASSERT_TRUE(pg->Psql("postgres", "DROP DATABASE IF EXISTS wizard; CREATE DATABASE wizard", &err)) << err;
    std::string sql = "CREATE TABLE vendas (cliente text, pedido integer, valor numeric(10,2));";
    for (const TSale& v : Sales)
        sql += "INSERT INTO vendas VALUES ('" + std::string(v.Customer) + "', " + std::to_string(v.Order) + ", " +
               std::to_string(v.Amount) + ");";
    ASSERT_TRUE(pg->Psql("wizard", sql, &err)) << err;
    ui->Forms["TNewReportWizard"] = [&](TComponent* Subject) -> TModalResult {
        TNewReportWizard w(*dynamic_cast<TNewReportChoice*>(Subject));
        auto* kind = Child<QComboBox>(&w, "WzKind");
        kind->setCurrentIndex(kind->findData(static_cast<int>(nrPostgreSQL)));
        Child<QLineEdit>(&w, "WzDatabase")->setText(QString::fromStdString(pg->ConnInfo("wizard")));
        QTest::mouseClick(Child<QPushButton>(&w, "WzListTables"), Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([&] { return !w.Busy(); }));
        EXPECT_EQ(Child<QComboBox>(&w, "WzTable")->currentText(), "public.vendas")
            << Child<QLabel>(&w, "WzMessage")->text().toStdString();
        QTest::mouseClick(Child<QPushButton>(&w, "WzReadFields"), Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([&] { return !w.Busy(); }));
        auto* group = Child<QComboBox>(&w, "WzGroup");
        group->setCurrentIndex(group->findText("cliente"));
        Check(Child<QListWidget>(&w, "WzTotals"), "valor", true);
        QTest::mouseClick(Child<QPushButton>(&w, "WzFinish"), Qt::LeftButton);
        return w.result() == QDialog::Accepted ? mrOk : mrCancel;
    };
    ASSERT_TRUE(window->NewReportWizard());
    ui->InputAnswers = {(dir / "pg.lfm").string()};
    ASSERT_TRUE(window->Save());
    const auto run = Tool({"print", (dir / "pg.lfm").string(), "--file", (dir / "pg.prn").string(), "--no-spool",
                           "--driver", "PADRAO"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string bytes = lgtest::SlurpFile(dir / "pg.prn");
    EXPECT_EQ(MissingInOrder(bytes, {"Ana", Tr("Total"), Money(10.25 + 20.50), "Bruno", Tr("Total"),
                                     Money(7.10 + 100.00 + 0.15), Tr("Grand total"), Money(138.00)}),
              -1)
        << bytes;
}
#endif

#ifdef LINHAGRAFO_HAVE_JSON
TEST_F(WizardAndProblems, TheWizardLaysAJsonFileOutAsAListWithItsGrandTotal) {
    std::ofstream(dir / "vendas.json") << R"([{"pedido": 1, "valor": 10.25}, {"pedido": 2, "valor": 7.10},
                                              {"pedido": 3, "valor": 100.00}])";
    ui->Forms["TNewReportWizard"] = [this](TComponent* Subject) -> TModalResult {
        TNewReportWizard w(*dynamic_cast<TNewReportChoice*>(Subject));
        auto* kind = Child<QComboBox>(&w, "WzKind");
        kind->setCurrentIndex(kind->findData(static_cast<int>(nrJSON)));
        Child<QLineEdit>(&w, "WzDatabase")->setText(QString::fromStdString((dir / "vendas.json").string()));
        QTest::mouseClick(Child<QPushButton>(&w, "WzReadFields"), Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([&] { return !w.Busy(); }));
        Check(Child<QListWidget>(&w, "WzTotals"), "valor", true);
        QTest::mouseClick(Child<QPushButton>(&w, "WzFinish"), Qt::LeftButton);
        return w.result() == QDialog::Accepted ? mrOk : mrCancel;
    };
    ASSERT_TRUE(window->NewReportWizard());
    std::vector<TLNBandType> kinds;
    for (TLNCustomBand* b : Doc().Report()->Bands()) kinds.push_back(b->BandType());
    // A list: no group band, no group footer; the summary sums the whole file.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), btGroup), 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), btGroupFooter), 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), btSumary), 1);
    ui->InputAnswers = {(dir / "lista.lfm").string()};
    ASSERT_TRUE(window->Save());
    const auto run = Tool({"print", (dir / "lista.lfm").string(), "--file", (dir / "lista.prn").string(), "--no-spool",
                           "--driver", "PADRAO"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string bytes = lgtest::SlurpFile(dir / "lista.prn");
    EXPECT_EQ(MissingInOrder(bytes, {"pedido", "valor", " 1\x1bP", "10,25", " 2\x1bP", "7,10", " 3\x1bP", "100,00",
                                     Tr("Grand total"), Money(10.25 + 7.10 + 100.00)}),
              -1)
        << bytes;
}
#endif

TEST_F(WizardAndProblems, TheWizardRefusesToFinishWithoutWhatALayoutNeeds) {
    struct TCase {
        const char* Name;
        std::function<void(TNewReportWizard&)> Do;
        bool Finishes;
        const char* Told = nullptr;  // a part of what WzMessage says
    };
    const TCase cases[] = {
        {"nothing chosen", [](TNewReportWizard&) {}, false},
        {"fields read, none checked",
         [this](TNewReportWizard& w) {
             Child<QLineEdit>(&w, "WzDatabase")->setText(QString::fromStdString((dir / "vendas.db").string()));
             Child<QComboBox>(&w, "WzTable")->setEditText("vendas");
             w.ReadFields();
             EXPECT_TRUE(WaitUntil([&] { return !w.Busy(); }));
             auto* f = Child<QListWidget>(&w, "WzFields");
             for (int i = 0; i < f->count(); ++i) f->item(i)->setCheckState(Qt::Unchecked);
         },
         false},
        {"a query that names a table the database lacks",
         [this](TNewReportWizard& w) {
             Child<QLineEdit>(&w, "WzDatabase")->setText(QString::fromStdString((dir / "vendas.db").string()));
             Child<QPlainTextEdit>(&w, "WzQuery")->setPlainText("SELECT * FROM nenhuma");
             w.ReadFields();
             EXPECT_TRUE(WaitUntil([&] { return !w.Busy(); }));
         },
         false, "nenhuma"},
        {"a total of a field no handler can name",
         [this](TNewReportWizard& w) {
             Child<QLineEdit>(&w, "WzDatabase")->setText(QString::fromStdString((dir / "vendas.db").string()));
             Child<QPlainTextEdit>(&w, "WzQuery")->setPlainText("SELECT pedido, valor AS \"valor pago\" FROM vendas");
             w.ReadFields();
             EXPECT_TRUE(WaitUntil([&] { return !w.Busy(); }));
             Check(Child<QListWidget>(&w, "WzTotals"), "valor pago", true);
         },
         false, "AS valor_pago"},
        {"a list of a query's fields",
         [this](TNewReportWizard& w) {
             Child<QLineEdit>(&w, "WzDatabase")->setText(QString::fromStdString((dir / "vendas.db").string()));
             Child<QPlainTextEdit>(&w, "WzQuery")->setPlainText("SELECT pedido, valor FROM vendas ORDER BY pedido");
             w.ReadFields();
             EXPECT_TRUE(WaitUntil([&] { return !w.Busy(); }));
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TNewReportChoice choice;
        TNewReportWizard w(choice);
        c.Do(w);
        QTest::mouseClick(Child<QPushButton>(&w, "WzFinish"), Qt::LeftButton);
        EXPECT_EQ(w.result() == QDialog::Accepted, c.Finishes);
        EXPECT_EQ(Child<QLabel>(&w, "WzMessage")->isHidden(), c.Finishes) << Child<QLabel>(&w, "WzMessage")->text().toStdString();
        if (c.Told) {
            EXPECT_NE(Child<QLabel>(&w, "WzMessage")->text().toStdString().find(c.Told), std::string::npos)
                << Child<QLabel>(&w, "WzMessage")->text().toStdString();
        }
        if (c.Finishes) {
            EXPECT_NO_THROW(NewReportText(choice));
        }
    }
}

TEST_F(WizardAndProblems, TheProblemsPaneShowsChecksFindingsAsTheFormChangesAndSelectsWhatTheyAreAbout) {
    // A report whose query lacks a field its cell reads: an error at once.
    std::ofstream(dir / "r.lfm") << "object R: TLinhagrafo\n  DataSet = Q\n  PageWidth = 40\n"
        "  object Con: TSQLiteConnection\n    DatabaseName = 'vendas.db'\n  end\n"
        "  object Q: TSQLiteQuery\n    Connection = Con\n    SQL.Strings = (\n      'SELECT cliente, valor FROM vendas')\n  end\n"
        "  object Detalhe: TLNDetailBand\n    DataSet = Q\n"
        "    object Linha: TLNDataLine\n      DataCells = <\n"
        "        item\n          DataSet = Q\n          FieldName = 'cliente'\n          Width = 20\n        end\n"
        "        item\n          DataSet = Q\n          FieldName = 'preco'\n          Width = 10\n        end>\n    end\n  end\n"
        "end\n";
    TProblemsPane* pane = window->Problems();
    ASSERT_NE(pane, nullptr);
    pane->SetDelay(50);
    auto* list = window->findChild<QListWidget*>("Problems");
    ASSERT_EQ(list, pane->List());
    ASSERT_TRUE(window->OpenFile((dir / "r.lfm").string()));
    ASSERT_TRUE(WaitUntil([&] { return !pane->Busy(); }));
    // What the pane shows is what `linhagrafo check` prints, line for line, without the file name.
    auto same = [&] {
        ui->InputAnswers = {(dir / "r.lfm").string()};
        ASSERT_TRUE(window->SaveFile((dir / "r.lfm").string()));
        const auto check = Tool({"check", (dir / "r.lfm").string(), "--driver", "PREVIEW"});
        std::string shown;
        for (int i = 0; i < list->count(); ++i) shown += (dir / "r.lfm").string() + ": " + list->item(i)->text().toStdString() + "\n";
        EXPECT_EQ(shown, check.Out);
        EXPECT_FALSE(shown.empty());
    };
    ASSERT_EQ(list->count(), 1);
    EXPECT_NE(list->item(0)->text().toStdString().find("'preco'"), std::string::npos);
    same();
    // A cell made wider than the page: the pane says so once the typing pauses.
    Doc().Select({Doc().Root()->FindComponent("Linha"), 0});
    ASSERT_TRUE(window->SetInspectorValue("Width", "35"));
    EXPECT_TRUE(pane->Busy());
    ASSERT_TRUE(WaitUntil([&] { return !pane->Busy(); }));
    ASSERT_EQ(list->count(), 2);
    EXPECT_NE(list->item(1)->text().toStdString().find("45"), std::string::npos) << list->item(1)->text().toStdString();
    same();
    // A click on a finding selects what it is about: the cell, or the line.
    Doc().Select({Doc().Root(), -1});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(Doc().Selection(), (TDesignSelection{Doc().Root()->FindComponent("Linha"), 1}));
    EXPECT_TRUE(pane->Pick(1));
    EXPECT_EQ(Doc().Selection(), (TDesignSelection{Doc().Root()->FindComponent("Linha"), -1}));
    // Mended, the pane is empty.
    Doc().Select({Doc().Root()->FindComponent("Linha"), 1});
    ASSERT_TRUE(window->SetInspectorValue("FieldName", "valor"));
    Doc().Select({Doc().Root()->FindComponent("Linha"), 0});
    ASSERT_TRUE(window->SetInspectorValue("Width", "20"));
    ASSERT_TRUE(WaitUntil([&] { return !pane->Busy(); }));
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(window->findChild<QLabel*>("ProblemsStatus")->text().isEmpty());
}

// A query that runs until it is stopped (SQLite's recursive CTE has no end here).
const char* const EndlessQuery =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) AS n FROM c";

TEST_F(WizardAndProblems, AQueryThatNeverEndsLeavesTheWindowWorkingAndIsStoppedWhenTheWindowCloses) {
    std::ofstream(dir / "lento.lfm") << "object R: TLinhagrafo\n  DataSet = Q\n"
        "  object Con: TSQLiteConnection\n    DatabaseName = 'vendas.db'\n  end\n"
        "  object Q: TSQLiteQuery\n    Connection = Con\n    SQL.Strings = (\n      '" << EndlessQuery << "')\n  end\n"
        "  object Rapida: TSQLiteQuery\n    Connection = Con\n    SQL.Strings = (\n      'SELECT cliente FROM vendas')\n  end\n"
        "end\n";
    const int abandonedBefore = TFormWorker::Abandoned();
    ASSERT_TRUE(window->OpenFile((dir / "lento.lfm").string()));
    window->Problems()->SetDelay(1);
    // The field list of the endless query: the window's timers go on turning while it runs.
    Doc().Select({Doc().Root()->FindComponent("Q"), -1});
    ASSERT_TRUE(window->FieldListBusy());
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 20; }));
    EXPECT_TRUE(window->FieldListBusy());  // still running: nothing waited for it
    // Another dataset picked meanwhile: its fields come although the first query still runs.
    Doc().Select({Doc().Root()->FindComponent("Rapida"), -1});
    auto* fields = window->findChild<QListWidget*>("FieldList");
    ASSERT_TRUE(WaitUntil([&] { return !window->FieldListBusy(); }));
    ASSERT_GE(fields->count(), 1);
    EXPECT_EQ(fields->item(0)->text(), "cliente");
    // Its fields editor reads it off the GUI thread too, and closes while it runs.
    Doc().Select({Doc().Root()->FindComponent("Q"), -1});
    QPointer<QDialog> editor = window->ShowFieldsEditor();
    ASSERT_FALSE(editor.isNull());
    ticks = 0;
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 20; }));
    EXPECT_TRUE(editor->property("Busy").toBool());
    editor->close();
    EXPECT_TRUE(WaitUntil([&] { return editor.isNull(); }));
    // The preview (F9) opens it off the GUI thread as well: the window goes on, no preview shows.
    ui->Forms["TLNPreviewForm"] = [](TComponent*) { return mrOk; };
    window->findChild<QAction*>("ActPreview")->trigger();
    ticks = 0;
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 20; }));
    EXPECT_TRUE(window->PreviewBusy());
    EXPECT_TRUE(ui->FormsShown.empty());
    // The problems pane opened the endless query too: closing the window stops every job.
    Doc().Select({Doc().Root()->FindComponent("Q"), -1});
    ASSERT_TRUE(WaitUntil([&] { return window->Problems()->Busy(); }));
    window.reset();
    EXPECT_TRUE(ui->FormsShown.empty());
    EXPECT_EQ(TFormWorker::Abandoned(), abandonedBefore);
}

}  // namespace
}  // namespace linhagrafo
