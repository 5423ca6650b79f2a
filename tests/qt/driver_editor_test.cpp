/*
 * Drives the model editor dialog with simulated clicks and keystrokes and checks what it shows,
 * what it keeps in its working copies and what it writes out. Tests built on TEditorFixture hand
 * Prepare a state that points at their own items, change the edits, and compare WorkPages with the
 * items, which stay as they were until "Aplicar" or a confirmed "Ok". Tests that call Execute set
 * up the clicks beforehand, because the call returns only once the dialog has closed. Tests that
 * go through the manager register a form handler, call Add or Edit, and read the outcome back from
 * the manager and its stored settings.
 */
#include "linhagrafo/qt/driver_editor.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialog_test_util.h"
#include "linhagrafo/platform/settings.h"
#include "qt_test_util.h"

namespace linhagrafo {
namespace {

using lgqt::TDialogFixture;

// Five models of their own (M1 to M5, each with its number as Draft text) and PREVIEW, as the
// manager hands them to the editor for an edit.
struct TEditorFixture : TDialogFixture {
    // Owns the items that State.Models points at. Each sits in its own allocation, so those raw
    // pointers stay good while this vector grows. The tests declare the fixture before the dialog,
    // so the dialog is destroyed first.
    std::vector<std::unique_ptr<TDrvItem>> Items;
    TDriverEditorState State;
    // Items and State.Models are filled in step, so one index means the same model in both: 0 to 4
    // are M1 to M5 and 5 is PREVIEW.
    TEditorFixture() {
        for (int i = 1; i <= 5; ++i) {
            auto item = std::make_unique<TDrvItem>(NewModelPage(0));
            item->Page.Name.Set("M" + std::to_string(i));
            // The number in DraftText is what tells the pages apart, since their other commands
            // come from the same NewModelPage(0): the page at index 2 is M3 with "3".
            item->Page.DraftText.Set(std::to_string(i));
            // The raw pointer has to be taken before the move on the next line, which leaves item
            // empty.
            State.Models.push_back({item->Page.Name.Get(), item.get()});
            Items.push_back(std::move(item));
        }
        Items.push_back(std::make_unique<TDrvItem>(PreviewPage()));
        State.Models.push_back({PreviewDriverName, Items.back().get()});
        State.Caption = "Propriedades da Impressora";
    }
};

// Reads the names from the combo box, in the order shown, so that a test sees the visible list and
// not just the editor's own Models().
QStringList ModelNames(const TFmPrnEdit& E) {
    QStringList l;
    for (int i = 0; i < E.CbModelos->count(); ++i) l << E.CbModelos->itemText(i);
    return l;
}

TEST(DriverEditor, ShowsTheSelectedModelsCommandsByTag) {
    TEditorFixture f;
    // The index counts from 0, so 1 opens the editor on M2.
    f.State.ItemIndex = 1;
    TFmPrnEdit e;
    e.Prepare(f.State);
    e.show();
    // The three groups of font commands, then the group of the document's commands (four rows).
    EXPECT_TRUE(lgqt::AtDesignSize(e, QSize(328, 596))) << e.width() << "x" << e.height();
    EXPECT_EQ(e.CbModelos->currentText(), "M2");
    const TPrinterPage& page = f.Items[1]->Page;
    // The tags start at 1. FieldOfTag gives a pointer to a page member, so the loop can compare
    // each edit with its field without listing the fourteen names.
    for (int tag = 1; tag <= 14; ++tag) {
        QLineEdit* edit = e.EditByTag(tag);
        EXPECT_EQ(edit->property("Tag").toInt(), tag);
        EXPECT_EQ(edit->text().toStdString(), (page.*TFmPrnEdit::FieldOfTag(tag)).Get()) << tag;
        EXPECT_FALSE(edit->isReadOnly());
    }
    // The names and tags that do not follow each other: Edit13 holds bold off, Edit12 italic on.
    EXPECT_EQ(e.findChild<QLineEdit*>("Edit13"), e.EditByTag(12));
    EXPECT_EQ(e.findChild<QLineEdit*>("Edit12"), e.EditByTag(13));
    // Fixed texts are needed here: the loop above reaches edit and field through the same tag, so
    // it would still pass if both were swapped together.
    EXPECT_EQ(e.EditByTag(12)->text(), "27;70");
    EXPECT_EQ(e.EditByTag(13)->text(), "27;52");
    // Filling the edits from the page must not count as a change by the user.
    EXPECT_FALSE(e.BtAplic->isEnabled());
    EXPECT_FALSE(e.BtCancel->isEnabled());
    EXPECT_TRUE(e.CbModelos->isEnabled());
}

TEST(DriverEditor, PreviewShowsFourteenEmptyReadOnlyEdits) {
    TEditorFixture f;
    // Opening on M1 first puts commands in the edits, so the switch to PREVIEW has to clear and
    // lock them. Opening on PREVIEW directly would not show that.
    f.State.ItemIndex = 0;
    TFmPrnEdit e;
    e.Prepare(f.State);
    e.show();
    e.CbModelos->setCurrentIndex(e.CbModelos->findText("PREVIEW"));
    for (int tag = 1; tag <= 14; ++tag) {
        EXPECT_TRUE(e.EditByTag(tag)->text().isEmpty()) << tag;
        EXPECT_TRUE(e.EditByTag(tag)->isReadOnly()) << tag;
    }
    // Emptying the edits for PREVIEW is not taken for typing, so there is still nothing to apply.
    EXPECT_FALSE(e.BtAplic->isEnabled());
}

TEST(DriverEditor, TypingEnablesAplicarAndOkAsksWhetherToSave) {
    for (TModalResult answer : {mrNo, mrYes}) {
        // A new fixture for each answer, because "yes" writes into the item and the next round
        // expects the original command.
        TEditorFixture f;
        TFmPrnEdit e;
        e.Prepare(f.State);
        // The answer is queued before Execute, since the question comes up during the click on
        // "Ok", while Execute is still running.
        f.Person->BoxAnswers = {answer};
        const auto watch = lgqt::WhenModalShows([&](QWidget*) {
            QLineEdit* roman = e.EditByTag(2);
            roman->setFocus();
            // Puts the cursor after the last character without selecting, so ";9" is added to
            // "27;107;48" and gives "27;107;48;9". A selection would be replaced by the typing.
            roman->end(false);
            QTest::keyClicks(roman, ";9");
            EXPECT_TRUE(e.BtAplic->isEnabled());
            EXPECT_TRUE(e.BtCancel->isEnabled());
            QTest::mouseClick(e.BtOk, Qt::LeftButton);
        });
        const bool applied = e.Execute("Propriedades da Impressora");
        ASSERT_EQ(f.Person->Shown.size(), 1u);
        EXPECT_EQ(f.Person->Shown[0].Text, "Deseja salvar as alterações feitas ?");
        EXPECT_EQ(f.Person->Shown[0].Caption, "Modelos de Impressoras");
        EXPECT_EQ(f.Person->Shown[0].Flags, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
        // Execute tells whether the changes were applied, not which button closed the dialog: "Ok"
        // followed by "no" gives false.
        EXPECT_EQ(applied, answer == mrYes);
        // Until applied, the manager's item keeps its page.
        EXPECT_EQ(f.Items[0]->Page.RomanText.Get(), answer == mrYes ? "27;107;48;9" : "27;107;48");
    }
}

TEST(DriverEditor, OkWithoutChangesAsksNothing) {
    TEditorFixture f;
    TFmPrnEdit e;
    e.Prepare(f.State);
    const auto watch = lgqt::WhenModalShows([&](QWidget*) { QTest::mouseClick(e.BtOk, Qt::LeftButton); });
    // "Ok" with nothing changed also gives false, as nothing was applied.
    EXPECT_FALSE(e.Execute("Propriedades da Impressora"));
    EXPECT_TRUE(f.Person->Shown.empty());
}

TEST(DriverEditor, AnotherModelStartsUnchangedButKeepsTheEdits) {
    TEditorFixture f;
    TFmPrnEdit e;
    e.Prepare(f.State);
    e.show();
    // setText bypasses the keyboard but still counts as a change: the working page is updated and
    // "Aplicar" comes on.
    e.EditByTag(1)->setText("27;64");
    EXPECT_TRUE(e.BtAplic->isEnabled());
    e.CbModelos->setCurrentIndex(3);
    // The two buttons tell of changes since the model was selected. They go off here although M1
    // still has an unapplied edit in WorkPages[0].
    EXPECT_FALSE(e.BtAplic->isEnabled());
    EXPECT_FALSE(e.BtCancel->isEnabled());
    EXPECT_EQ(e.WorkPages[0].DraftText.Get(), "27;64");
    e.CbModelos->setCurrentIndex(0);
    EXPECT_EQ(e.EditByTag(1)->text(), "27;64");
}

// The optional values: one edit each, named by the value, filled from the model's item, typed
// through the filters (n only where the value takes a count), kept per model and applied with the
// pages; a text the printer could not be sent is refused on "Aplicar".
TEST(DriverEditor, TheDocumentCommandsAreEditedAndAppliedWithThePage) {
    TEditorFixture f;
    // Only M2 gets a value, so an empty InitText on M1 and "27;64" after the switch show that the
    // edit follows the selected model.
    f.Items[1]->Values.Set("InitText", "27;64");
    TFmPrnEdit e;
    e.Prepare(f.State);
    e.show();
    auto* init = e.findChild<QLineEdit*>("InitText");
    auto* length = e.findChild<QLineEdit*>("PageLengthText");
    ASSERT_TRUE(init && length);
    EXPECT_EQ(init->text(), "");
    e.CbModelos->setCurrentIndex(1);
    EXPECT_EQ(init->text(), "27;64");
    // Loading M2's value into the edit leaves "Aplicar" off, as loading a page's commands does.
    EXPECT_FALSE(e.BtAplic->isEnabled());
    length->setFocus();
    // The filter drops the x and keeps the n, which stands for the count in this value.
    QTest::keyClicks(length, "27;67;nx");
    EXPECT_EQ(length->text(), "27;67;n");
    init->setFocus();
    QTest::keyClicks(init, "n");
    EXPECT_EQ(init->text(), "27;64") << "InitText takes no count";
    // It is the typing in PageLengthText that turned the button on; the n refused by InitText
    // changed nothing.
    EXPECT_TRUE(e.BtAplic->isEnabled());
    // Another model shows its own (none) and keeps the edit of this one.
    e.CbModelos->setCurrentIndex(2);
    EXPECT_EQ(length->text(), "");
    e.CbModelos->setCurrentIndex(1);
    EXPECT_EQ(length->text(), "27;67;n");
    EXPECT_EQ(f.Items[1]->Values.Get("PageLengthText"), "") << "not before Aplicar";

    // "27;" cannot be sent: refused with a message, nothing applied.
    length->setText("27;67;");
    // The text ends in ";" with no number after it. setText put it there past the key filter,
    // which leaves the check on "Aplicar" to catch it.
    QTest::mouseClick(e.BtAplic, Qt::LeftButton);
    ASSERT_EQ(f.Person->Shown.size(), 1u);
    EXPECT_NE(f.Person->Shown[0].Text.find("PageLengthText"), std::string::npos) << f.Person->Shown[0].Text;
    EXPECT_FALSE(e.Applied);
    length->setText("27;67;n");
    QTest::mouseClick(e.BtAplic, Qt::LeftButton);
    EXPECT_TRUE(e.Applied);
    EXPECT_EQ(f.Items[1]->Values.Get("PageLengthText"), "27;67;n");
    EXPECT_EQ(f.Items[1]->Values.Get("InitText"), "27;64");
    // M1 was shown but not given any value, and applying must not create one for it.
    EXPECT_TRUE(f.Items[0]->Values.Empty());
}

// The printer language is a word: "/" and letters can be typed, and a word that names no
// language is refused on "Aplicar" like a command that cannot be sent.
TEST(DriverEditor, ThePrinterLanguageIsTypedAsItsNameAndChecked) {
    TEditorFixture f;
    f.State.ItemIndex = 1;
    TFmPrnEdit e;
    e.Prepare(f.State);
    e.show();
    auto* language = e.findChild<QLineEdit*>("Language");
    ASSERT_TRUE(language);
    language->setFocus();
    // These letters would be dropped in a command edit. Here they are accepted while typing, and
    // the word is judged only on "Aplicar".
    QTest::keyClicks(language, "PCL");
    QTest::mouseClick(e.BtAplic, Qt::LeftButton);
    ASSERT_EQ(f.Person->Shown.size(), 1u);
    EXPECT_NE(f.Person->Shown[0].Text.find("not a printer language"), std::string::npos) << f.Person->Shown[0].Text;
    EXPECT_FALSE(e.Applied);
    // The refused word is still in the edit; without clearing it the typing would give
    // "PCLESC/POS".
    language->clear();
    QTest::keyClicks(language, "ESC/POS");
    EXPECT_EQ(language->text(), "ESC/POS");
    QTest::mouseClick(e.BtAplic, Qt::LeftButton);
    EXPECT_TRUE(e.Applied);
    EXPECT_EQ(f.Items[1]->Values.Language(), plEscPos);
}

TEST(DriverEditor, KeyFiltersLetOnlyNumbersAndSemicolonsThrough) {
    TEditorFixture f;
    TFmPrnEdit e;
    e.Prepare(f.State);
    e.show();
    QLineEdit* edit = e.EditByTag(5);
    // The edit opens with the model's own command, which would otherwise stand before the typed
    // text.
    edit->clear();
    edit->setFocus();
    // The a, the space, the x and the "!" are dropped one by one, while the characters around them
    // are kept.
    QTest::keyClicks(edit, "27a;3 x!");
    EXPECT_EQ(edit->text(), "27;3");
    // Home and End do nothing: what follows is typed where the cursor was.
    QTest::keyClick(edit, Qt::Key_Home);
    // The cursor is still after the 3, so the 9 lands at the end. Had Home worked, the text would
    // be "927;3".
    QTest::keyClicks(edit, "9");
    EXPECT_EQ(edit->text(), "27;39");
    // Two steps left take the cursor from position 5 to 3, just before "39". End is ignored, so
    // the 1 goes in there and gives "27;139".
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "1");
    EXPECT_EQ(edit->text(), "27;139");
    QTest::keyClick(edit, Qt::Key_Backspace);  // the 1 before the cursor
    QTest::keyClick(edit, Qt::Key_Delete);     // the 3 after it
    EXPECT_EQ(edit->text(), "27;9");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);  // no select-all either
    // With everything selected the 0 would replace the whole text. It is inserted before the 9
    // instead, where the cursor was left by the deletions.
    QTest::keyClicks(edit, "0");
    EXPECT_EQ(edit->text(), "27;09");
    // The working page has followed the keystrokes without any button being pressed; tag 5 belongs
    // to Cpp5Text.
    EXPECT_EQ(e.WorkPages[0].Cpp5Text.Get(), "27;09");
}

TEST(DriverEditor, TheDialogsOwnKeysStillReachItFromACommandEdit) {
    // Enter presses the default "Ok" (which asks, as there are changes); Escape closes unapplied.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        TEditorFixture f;
        TFmPrnEdit e;
        e.Prepare(f.State);
        // Queued in both rounds but used only for Enter: Escape must close without asking, which
        // the count of shown boxes checks below.
        f.Person->BoxAnswers = {mrYes};
        bool closedByKey = false;
        const auto watch = lgqt::WhenModalShows([&](QWidget*) {
            QLineEdit* edit = e.EditByTag(4);
            // The cursor stands at the end of the loaded command, so "27;120;1" becomes
            // "27;120;17".
            QTest::keyClicks(edit, "7");
            QTest::keyClick(edit, key);
            // Noted inside the callback, right after the key, because after Execute the dialog is
            // closed in either case.
            closedByKey = !e.isVisible();
            // If the key did not close the dialog, this does, so that the test fails on
            // closedByKey instead of waiting in Execute for good.
            if (!closedByKey) e.reject();
        });
        const bool applied = e.Execute("Propriedades da Impressora");
        EXPECT_TRUE(closedByKey) << key;
        EXPECT_EQ(applied, key == Qt::Key_Return) << key;
        EXPECT_EQ(f.Person->Shown.size(), key == Qt::Key_Return ? 1u : 0u) << key;
        EXPECT_EQ(f.Items[0]->Page.LetterText.Get(), key == Qt::Key_Return ? "27;120;17" : "27;120;1") << key;
    }
}

TEST(DriverEditor, ACommandIsStoredCutToFiftyCharacters) {
    TEditorFixture f;
    TFmPrnEdit e;
    e.Prepare(f.State);
    e.show();
    QLineEdit* edit = e.EditByTag(9);
    edit->clear();
    edit->setFocus();
    // Sixty digits, ten more than a command holds; the first fifty are the ones stored.
    const QString typed = QString("1234567890").repeated(6);
    QTest::keyClicks(edit, typed);
    EXPECT_EQ(e.WorkPages[0].CondensedOnText.Get(), typed.left(50).toStdString());
    EXPECT_EQ(e.WorkPages[0].CondensedOnText.Length(), 50u);
}

TEST(DriverEditor, DeletingTheThirdOfFiveModelsKeepsTheLaterPagesWithTheirModels) {
    TEditorFixture f;
    TFmPrnEdit e;
    e.Prepare(f.State);
    e.show();
    // A working change to M4 must move with M4.
    e.CbModelos->setCurrentIndex(3);
    // M4 now differs from its item: the working page says "44", which no other model has, so a
    // page left behind by the deletion would show.
    e.EditByTag(3)->setText("44");
    e.CbModelos->setCurrentIndex(2);
    f.Person->BoxAnswers = {mrYes};
    QTest::mouseClick(e.BtDelete, Qt::LeftButton);
    ASSERT_EQ(f.Person->Shown.size(), 1u);
    EXPECT_EQ(f.Person->Shown[0].Text, "Confirma a exclusão do modelo M3 ?");
    EXPECT_EQ(f.Person->Shown[0].Caption, "Excluir Modelo");
    EXPECT_EQ(f.Person->Shown[0].Flags, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(ModelNames(e), QStringList({"M1", "M2", "M4", "M5", "PREVIEW"}));
    // Six entries less one. The combo box, WorkPages and Models() have to shrink together, because
    // they share one index.
    ASSERT_EQ(e.WorkPages.size(), 5u);
    EXPECT_EQ(e.WorkPages[2].Name.Get(), "M4");
    EXPECT_EQ(e.WorkPages[2].DraftText.Get(), "4");
    EXPECT_EQ(e.WorkPages[2].SansSerifText.Get(), "44");
    EXPECT_EQ(e.WorkPages[3].Name.Get(), "M5");
    // M4 now has index 2 in the editor but its item is still Items[3]: the deletion touches the
    // editor's lists and leaves the manager's items alone.
    EXPECT_EQ(e.Models()[2].Item, f.Items[3].get());
    EXPECT_EQ(e.Models()[3].Item, f.Items[4].get());
    EXPECT_EQ(e.CbModelos->currentIndex(), 0);
    // Selecting another model turns "Aplicar" off, but here the move to the first model follows a
    // deletion, which is itself a change to apply.
    EXPECT_TRUE(e.BtAplic->isEnabled());
    // The edits must agree with the shifted lists: index 2 shows M4's "4" and the unapplied "44".
    e.CbModelos->setCurrentIndex(2);
    EXPECT_EQ(e.EditByTag(1)->text(), "4");
    EXPECT_EQ(e.EditByTag(3)->text(), "44");
}

TEST(DriverEditor, DeletionAskedAndRefused) {
    TEditorFixture f;
    // The name is held twice, in the page and in the state's list, and both are changed so that
    // they agree.
    f.Items[0]->Page.Name.Set("PADRAO");
    f.State.Models[0].Name = "PADRAO";
    TFmPrnEdit e;
    e.Prepare(f.State);
    e.show();
    for (const char* name : {"PADRAO", "PREVIEW"}) {
        // Emptied on each pass so that the count below is about this model alone. Both names get
        // one refusal and no question.
        f.Person->Shown.clear();
        e.CbModelos->setCurrentIndex(e.CbModelos->findText(name));
        QTest::mouseClick(e.BtDelete, Qt::LeftButton);
        ASSERT_EQ(f.Person->Shown.size(), 1u);
        EXPECT_EQ(f.Person->Shown[0].Text, std::string("o Modelo ") + name + " não pode ser excluido !");
    }
    // "No" to the question keeps the model.
    f.Person->Shown.clear();
    f.Person->BoxAnswers = {mrNo};
    e.CbModelos->setCurrentIndex(1);
    QTest::mouseClick(e.BtDelete, Qt::LeftButton);
    EXPECT_EQ(f.Person->Shown.size(), 1u);
    // Five models and PREVIEW, as before.
    EXPECT_EQ(e.CbModelos->count(), 6);
    EXPECT_FALSE(e.BtAplic->isEnabled());
}

TEST(DriverEditor, RenameRefusesAnotherModelsNameAndAsksAgain) {
    TEditorFixture f;
    TFmPrnEdit e;
    e.Prepare(f.State);
    e.show();
    e.CbModelos->setCurrentIndex(1);
    // "m3" matches M3 despite the case and is refused, so the prompt comes a second time and takes
    // "epson fx", kept in capitals. That makes two prompts and one message.
    f.Person->InputAnswers = {"m3", "epson fx"};
    QTest::mouseClick(e.BtRename, Qt::LeftButton);
    ASSERT_EQ(f.Person->Asked.size(), 2u);
    EXPECT_EQ(f.Person->Asked[0].Caption, "Renomear Modelo");
    EXPECT_EQ(f.Person->Asked[0].Prompt, "Novo nome para M2");
    EXPECT_EQ(f.Person->Asked[0].Initial, "");
    ASSERT_EQ(f.Person->Shown.size(), 1u);
    EXPECT_EQ(f.Person->Shown[0].Text, "Já existe um modelo com o nome escolhido !");
    EXPECT_EQ(e.CbModelos->itemText(1), "EPSON FX");
    // The new name has to reach the combo box, the model list and the working page alike; the
    // manager's item keeps the old one until the changes are applied.
    EXPECT_EQ(e.Models()[1].Name, "EPSON FX");
    EXPECT_EQ(e.WorkPages[1].Name.Get(), "EPSON FX");
    EXPECT_EQ(f.Items[1]->Page.Name.Get(), "M2");  // not applied yet
    EXPECT_TRUE(e.BtAplic->isEnabled());
    // Cancelled, empty or the same name: nothing changes.
    for (std::deque<std::string> answers : {std::deque<std::string>{}, {""}, {"epson fx"}}) {
        // An empty queue plays the part of a cancelled prompt. The name in small letters counts as
        // the same one, so it is not refused as a duplicate either.
        f.Person->InputAnswers = answers;
        QTest::mouseClick(e.BtRename, Qt::LeftButton);
        EXPECT_EQ(e.CbModelos->itemText(1), "EPSON FX");
    }
    // A name longer than the stored 40 characters is kept as it is stored.
    f.Person->InputAnswers = {std::string(45, 'x')};
    QTest::mouseClick(e.BtRename, Qt::LeftButton);
    // The 45 letters are cut to 40 and put in capitals, and the list shows the stored form, not
    // the typed one.
    EXPECT_EQ(e.Models()[1].Name, std::string(40, 'X'));
}

TEST(DriverEditor, AddingThroughTheManagerNamesTheNewModelOnAplicar) {
    for (bool named : {true, false}) {
        TDialogFixture f;
        // Takes the place of the program's form registration: when the manager asks for this form
        // class, the real dialog runs on the state it passes.
        f.Person->Forms[DriverEditorFormClass] = [](TComponent* S) {
            ExecuteQtDriverEditor(*dynamic_cast<TDriverEditorState*>(S));
            return mrOk;
        };
        // With no answer queued the name prompt counts as cancelled, and the model keeps its
        // provisional name.
        if (named) f.Person->InputAnswers = {"Epson LX"};
        // Each flag starts as the opposite of what is expected, so the checks fail if the callback
        // does not run.
        bool aplic = false, cancel = false, selector = true, del = true, rename = true;
        QString selected;
        const auto watch = lgqt::WhenModalShows([&](QWidget* w) {
            // The dialog is created inside the handler, so the test can reach it only through the
            // widget given to the callback.
            auto* e = qobject_cast<TFmPrnEdit*>(w);
            // A failed ASSERT in a lambda leaves the lambda, not the test.
            ASSERT_NE(e, nullptr);
            aplic = e->BtAplic->isEnabled();
            cancel = e->BtCancel->isEnabled();
            selector = e->CbModelos->isEnabled();
            del = e->BtDelete->isEnabled();
            rename = e->BtRename->isEnabled();
            selected = e->CbModelos->currentText();
            QTest::mouseClick(e->BtAplic, Qt::LeftButton);
        });
        std::string name;
        f.M().Add(name);
        EXPECT_TRUE(aplic);
        EXPECT_TRUE(cancel);
        // While a model is being added the editor is tied to it: no choosing another, no deleting,
        // no renaming by button. "Aplicar" is on from the start, as the new model itself is to be
        // stored.
        EXPECT_FALSE(selector);
        EXPECT_FALSE(del);
        EXPECT_FALSE(rename);
        EXPECT_EQ(selected, "NOVO MODELO2");
        ASSERT_EQ(f.Person->Asked.size(), 1u);
        EXPECT_EQ(f.Person->Asked[0].Prompt, "Novo nome para NOVO MODELO2");
        const std::string expected = named ? "EPSON LX" : "NOVO MODELO2";
        EXPECT_EQ(name, expected);
        EXPECT_TRUE(f.M().IsDriver(expected));
        // The settings are searched as text for the quoted name followed by its binary value,
        // which shows that the model was stored and not just listed.
        EXPECT_NE(f.MachineSettings().find("\"" + expected + "\"=hex:"), std::string::npos);
    }
}

TEST(DriverEditor, EditThroughTheManagerStoresExactlyTheListedModels) {
    TDialogFixture f;
    for (const char* n : {"A", "B", "C"}) {
        TDrvItem item(NewModelPage(0));
        item.Page.Name.Set(n);
        f.M().PutDriver(item);
    }
    f.Person->Forms[DriverEditorFormClass] = [](TComponent* S) {
        ExecuteQtDriverEditor(*dynamic_cast<TDriverEditorState*>(S));
        return mrOk;
    };
    // One answer is enough: the deletion asks, while "Aplicar" saves without a question.
    f.Person->BoxAnswers = {mrYes};
    f.Person->InputAnswers = {"Z"};
    const auto watch = lgqt::WhenModalShows([](QWidget* w) {
        auto* e = qobject_cast<TFmPrnEdit*>(w);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->windowTitle(), "Propriedades da Impressora");
        EXPECT_EQ(e->CbModelos->currentText(), "B");
        QTest::mouseClick(e->BtDelete, Qt::LeftButton);  // B, confirmed
        // C is looked up by name because the deletion moved it down one place and reset the
        // selection.
        e->CbModelos->setCurrentIndex(e->CbModelos->findText("C"));
        QTest::mouseClick(e->BtRename, Qt::LeftButton);  // C becomes Z
        e->EditByTag(11)->setText("27;71");
        QTest::mouseClick(e->BtAplic, Qt::LeftButton);
    });
    // Index 0 is PADRAO and 1 is A, so 2 opens the editor on B.
    f.M().Edit(2);
    std::vector<std::string> names;
    for (int i = 0; i < f.M().DriverCount(); ++i) names.push_back(f.M().GetDriverName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"PADRAO", "A", "Z", "PREVIEW"}));
    // The typed decimal numbers become bytes: 27 is 1B and 71 is 47 in hexadecimal.
    EXPECT_EQ(f.M().FindDriver("Z")->Page.BoldOnCmd.Get(), "\x1b\x47");  // translated
    TRegistry reg(srMachine, f.Folder.Path());
    reg.OpenKey(DriversKey, false);
    // PREVIEW is in the manager's list but not among the stored values. B must be gone, and C must
    // not remain beside Z.
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"PADRAO", "A", "Z"}));
}

TEST(DriverEditor, AnEditThatIsNotAppliedStoresNothing) {
    for (bool cancel : {true, false}) {
        TDialogFixture f;
        TDrvItem item(NewModelPage(0));
        item.Page.Name.Set("A");
        f.M().PutDriver(item);
        // The whole text of the settings is kept, so any write during the edit would show in the
        // comparison at the end.
        const std::string before = f.MachineSettings();
        f.Person->Forms[DriverEditorFormClass] = [](TComponent* S) {
            ExecuteQtDriverEditor(*dynamic_cast<TDriverEditorState*>(S));
            return mrOk;
        };
        // The order matters, as the answers are used in turn. In the round that presses "Cancelar"
        // no save question comes and the second is left over.
        f.Person->BoxAnswers = {mrYes, mrNo};  // the deletion confirmed, saving refused
        const auto watch = lgqt::WhenModalShows([&](QWidget* w) {
            auto* e = qobject_cast<TFmPrnEdit*>(w);
            ASSERT_NE(e, nullptr);
            QTest::mouseClick(e->BtDelete, Qt::LeftButton);
            if (cancel)
                QTest::mouseClick(e->BtCancel, Qt::LeftButton);
            else
                QTest::mouseClick(e->BtOk, Qt::LeftButton);
        });
        f.M().Edit(1);
        // The confirmed deletion took A out of the editor's lists only; the manager still has it.
        EXPECT_TRUE(f.M().IsDriver("A")) << cancel;
        EXPECT_EQ(f.MachineSettings(), before) << cancel;
    }
}

TEST(DriverEditor, CancelAndClosingDiscardEverything) {
    TEditorFixture f;
    TFmPrnEdit e;
    e.Prepare(f.State);
    const auto watch = lgqt::WhenModalShows([&](QWidget*) {
        e.EditByTag(1)->setText("99");
        QTest::mouseClick(e.BtCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(e.Execute("Propriedades da Impressora"));
    // The item still has the "1" from the fixture: "99" went no further than the working page.
    EXPECT_EQ(f.Items[0]->Page.DraftText.Get(), "1");
}

}  // namespace
}  // namespace linhagrafo
