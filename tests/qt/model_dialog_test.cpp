/*
 * Tests the dialog that lists model files of one kind from a folder, both as a form and through
 * the TLayOutDialog component. A fixture points the home and settings variables at temporary
 * folders, fills them with files of known date, and answers questions from a script. Each dialog
 * takes its folder when it is built, so the environment or a saved folder must be in place before
 * that. The modal tests click from a watcher callback and then check the returned file, the rows
 * seen and what was written to the settings.
 */
#include "linhagrafo/qt/model_dialog.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "dialog_test_util.h"
#include "linhagrafo/platform/settings.h"
#include "linhagrafo/qt/interaction.h"
#include "qt_test_util.h"

namespace linhagrafo {
namespace {

using lgqt::TTempFolder;

// A home folder with models of the three kinds and a private settings folder, both in the
// environment while the fixture lives; a scripted person.
struct TModelFixture {
    // Declared first and therefore destroyed last: the folders still exist while the destructor
    // puts the environment back.
    TTempFolder Home, Config, Other;
    std::string SavedHome, SavedConfig;
    std::shared_ptr<lgqt::TRecordingInteraction> Person = std::make_shared<lgqt::TRecordingInteraction>();
    // Must stay below Person, since members are initialised in the order of declaration and this
    // one uses it.
    TScopedInteraction UseScript{Person};
    TFormatSettingsPin Brazil;

    TModelFixture() {
        // getenv gives null for a variable that is not set, and a std::string must not be built
        // from null, so an unset variable is kept as an empty string.
        SavedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        SavedConfig = std::getenv("LINHAGRAFO_CONFIG_DIR") ? std::getenv("LINHAGRAFO_CONFIG_DIR") : "";
        setenv("HOME", Home.Path().c_str(), 1);
        setenv("LINHAGRAFO_CONFIG_DIR", Config.Path().c_str(), 1);
        // Out of order, in mixed letter case and with a foreign extension, so that sorting and
        // filtering both have something to do.
        for (const char* f : {"NOTA.NTF", "ENTRADA.NTF", "devolucao.ntf", "COBRANCA.DUP", "PEDIDO.MPD", "LEIAME.TXT"}) Model(Home / f);
        std::filesystem::create_directory(Home / "PASTA.NTF");  // a folder is never a model
        Model(Other / "OUTRA.NTF");
    }
    ~TModelFixture() {
        setenv("HOME", SavedHome.c_str(), 1);
        // An empty saved value stands for a variable that was not set, so it is removed again and
        // not left behind as an empty one.
        if (SavedConfig.empty())
            unsetenv("LINHAGRAFO_CONFIG_DIR");
        else
            setenv("LINHAGRAFO_CONFIG_DIR", SavedConfig.c_str(), 1);
    }
    // A model file modified at 24/12/2026 10:20:30 local time.
    static void Model(const std::string& Path) {
        lgqt::WriteBytes(Path, "[Especificacoes]\r\n");
        std::tm t{};
        // tm counts years from 1900 and months from 0, so 126 and 11 are December 2026; -1 lets
        // mktime work out daylight saving for that day.
        t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 24, t.tm_hour = 10, t.tm_min = 20, t.tm_sec = 30, t.tm_isdst = -1;
        // utimes takes the access time first and the modification time second; both get the same
        // value.
        const timeval times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
        ::utimes(Path.c_str(), times);
    }
    // The saved user settings as raw text. Comparing it with an empty string shows that nothing
    // was saved.
    std::string UserSettings() const { return lgqt::FileBytes(Config / "user.reg"); }
};

// Reads one column of the top-level rows from top to bottom, so a comparison checks the order as
// well as the content.
QStringList Rows(QTreeWidget* List, int Column = 0) {
    QStringList l;
    for (int i = 0; i < List->topLevelItemCount(); ++i) l << List->topLevelItem(i)->text(Column);
    return l;
}

TEST(ModelDialog, WithoutSettingsListsTheInvoiceModelsOfTheHomeFolder) {
    TModelFixture f;
    TFmModDlg d;
    EXPECT_EQ(d.size(), QSize(429, 281));
    EXPECT_EQ(d.Edit1->text().toStdString(), f.Home.Path());
    QStringList rows, dates, headers;
    QString caption;
    const auto watch = lgqt::WhenModalShows([&](QWidget*) {
        caption = d.windowTitle();
        rows = Rows(d.ListView1);
        dates = Rows(d.ListView1, 1);
        headers << d.ListView1->headerItem()->text(0) << d.ListView1->headerItem()->text(1);
        EXPECT_EQ(d.ListView1->currentItem(), d.ListView1->topLevelItem(0));  // the first row selected
        // No row is clicked first: Abrir takes the row that is already selected, hence
        // devolucao.ntf below.
        QTest::mouseClick(d.BtAbrir, Qt::LeftButton);
    });
    std::string file = "unchanged";
    EXPECT_TRUE(d.Execute(ltNotaFiscal, QStringLiteral("Abrir Modelo..."), file));
    EXPECT_EQ(caption, "Abrir Modelo...");
    EXPECT_EQ(headers, QStringList({"Modelo", "Modificado em"}));
    EXPECT_EQ(rows, QStringList({"devolucao", "ENTRADA", "NOTA"}));  // by name, letter case ignored
    EXPECT_EQ(dates, QStringList({"24/12/2026 10:20:30", "24/12/2026 10:20:30", "24/12/2026 10:20:30"}));
    // One "/" between the folder and the name.
    EXPECT_EQ(file, f.Home.Path() + "/devolucao.ntf");  // the file as it is written
    // Looking changes no setting.
    EXPECT_EQ(f.UserSettings(), "");
}

TEST(ModelDialog, EachKindListsItsExtension) {
    TModelFixture f;
    struct Case {
        TLNLayoutType Kind;
        const char* Row;
        const char* File;
    } cases[] = {
        {ltCobranca, "COBRANCA", "COBRANCA.DUP"},
        {ltPedido, "PEDIDO", "PEDIDO.MPD"},
    };
    for (const auto& c : cases) {
        TFmModDlg d;
        QStringList rows;
        const auto watch = lgqt::WhenModalShows([&](QWidget*) {
            rows = Rows(d.ListView1);
            QTest::mouseClick(d.BtAbrir, Qt::LeftButton);
        });
        std::string file;
        EXPECT_TRUE(d.Execute(c.Kind, QStringLiteral("Abrir"), file));
        // One row proves the filter, since the home folder also holds models of the other kinds.
        EXPECT_EQ(rows, QStringList({c.Row}));
        EXPECT_EQ(file, f.Home / c.File);
    }
}

TEST(ModelDialog, TheComponentReturnsABillingNoteAndCancelLeavesNothing) {
    TModelFixture f;
    // Put over the fixture's scripted person, because dialog.Execute has to open the real
    // registered form here.
    TScopedInteraction qt(std::make_shared<TQtInteraction>());
    RegisterModelDialogForm();
    TLayOutDialog dialog(nullptr);
    EXPECT_EQ(dialog.Title(), "Abrir Modelo...");
    dialog.SetLayoutType(ltCobranca);
    dialog.SetTitle("Escolha a duplicata");
    QString caption;
    auto watch = lgqt::WhenModalShows([&](QWidget* w) {
        auto* d = qobject_cast<TFmModDlg*>(w);
        ASSERT_NE(d, nullptr);
        caption = d->windowTitle();
        // A double click on the row opens it, as "&Abrir" does.
        QTreeWidgetItem* row = d->ListView1->topLevelItem(0);
        ASSERT_NE(row, nullptr);
        emit d->ListView1->itemDoubleClicked(row, 0);
        // If the double click did not close the dialog, this ends the modal loop, so the test
        // fails at the check below instead of hanging.
        if (d->isVisible()) d->reject();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(caption, "Escolha a duplicata");
    EXPECT_EQ(dialog.FileName(), f.Home / "COBRANCA.DUP");

    watch = lgqt::WhenModalShows([](QWidget* w) { QTest::mouseClick(lgqt::Child<QPushButton>(w, "BtCancelar"), Qt::LeftButton); });
    EXPECT_FALSE(dialog.Execute());
    // Cancel also clears the name left by the first run, so an old choice can't pass for a new
    // one.
    EXPECT_EQ(dialog.FileName(), "");
}

TEST(ModelDialog, AnEmptyFolderGivesAnEmptyListAndAbrirCancels) {
    TModelFixture f;
    TTempFolder empty;
    // Saved before the dialog is built, because the folder is taken at construction and the home
    // folder would be listed otherwise.
    SaveModelFolder(empty.Path());
    TFmModDlg d;
    // Stays -1 if the callback never ran, which tells that apart from a list with no rows.
    int rows = -1;
    const auto watch = lgqt::WhenModalShows([&](QWidget*) {
        rows = d.ListView1->topLevelItemCount();
        QTest::mouseClick(d.BtAbrir, Qt::LeftButton);
    });
    std::string file = "before";
    // With no row to open, Abrir ends like Cancel: the result is false and the caller's string
    // keeps its text.
    EXPECT_FALSE(d.Execute(ltNotaFiscal, QStringLiteral("Abrir Modelo..."), file));
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(file, "before");
}

TEST(ModelDialog, AlterarSavesTheFolderAtOnce) {
    TModelFixture f;
    // The script's reply to the folder question that Alterar asks.
    f.Person->InputAnswers = {f.Other.Path()};
    TFmModDlg d;
    std::string savedWhileOpen;
    QStringList rows;
    const auto watch = lgqt::WhenModalShows([&](QWidget*) {
        QTest::mouseClick(d.BtAlterar, Qt::LeftButton);
        // Read while the dialog is still open, which proves that the click itself saves and not
        // the closing.
        savedWhileOpen = f.UserSettings();
        rows = Rows(d.ListView1);
        QTest::mouseClick(d.BtAbrir, Qt::LeftButton);
    });
    std::string file;
    EXPECT_TRUE(d.Execute(ltNotaFiscal, QStringLiteral("Abrir Modelo..."), file));
    ASSERT_EQ(f.Person->Asked.size(), 1u);
    EXPECT_EQ(f.Person->Asked[0].Caption, "Seleciona a nova pasta padrão para modelos.");
    EXPECT_EQ(f.Person->Asked[0].Initial, f.Home.Path());
    EXPECT_EQ(d.Edit1->text().toStdString(), f.Other.Path());
    EXPECT_NE(savedWhileOpen.find("[HKEY_CURRENT_USER\\Software\\KRV\\Formista\\Directory]"), std::string::npos);
    EXPECT_NE(savedWhileOpen.find("\"SaveFilesDir\"=\"" + f.Other.Path() + "\""), std::string::npos);
    EXPECT_EQ(rows, QStringList({"OUTRA"}));
    EXPECT_EQ(file, f.Other / "OUTRA.NTF");
    // The next dialog starts there; nothing but the folder was written.
    EXPECT_EQ(TFmModDlg().Folder(), f.Other.Path());
    // Reads the key straight from the settings folder, so that another value saved beside the
    // folder would show up in the names.
    TRegistry reg(srUser, f.Config.Path());
    reg.OpenKey(std::string("\\") + ModelDialogKey, false);
    EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"SaveFilesDir"});
}

TEST(ModelDialog, CancellingTheFolderChoiceKeepsTheFolder) {
    TModelFixture f;
    TFmModDlg d;
    // Called directly, without a modal loop. The script holds no answer, so the folder question
    // comes back as cancelled.
    d.BtAlterarClick();
    EXPECT_EQ(d.Folder(), f.Home.Path());
    EXPECT_EQ(f.UserSettings(), "");
}

}  // namespace
}  // namespace linhagrafo
