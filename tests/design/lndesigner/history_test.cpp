// lndesigner's history: the steps are commands of a QUndoStack (properties set in place, lines of
// the form's text for additions and deletions), bursts of keys merge, the selection comes back
// with a step, the stack's clean state is the saved state, and a save after undo and redo still
// patches only the edit.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QApplication>
#include <QAction>
#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

#include "designer_window.h"
#include "linhagrafo/design/editors.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"
#include "tool_run.h"
#include "sales_form_fixture.h"

namespace linhagrafo {
namespace {

using History = SalesForm;

TEST_F(History, APropertySetIsAStepOfItsObjectUndoneInPlace) {
    // SetProperty is the way every view changes a property: one command, which puts back the
    // cell's own properties (the cell object stays the same one: the form is not read again).
    TTextCell* cell = Cell("LinPedido", 1);
    const int width = cell->Width();
    Doc().Select({Find("LinPedido"), 1});
    QSignalSpy replaced(&Doc(), &TDesignDocument::FormReplaced);
    Doc().SetProperty(cell, "Width", std::to_string(width + 4));
    EXPECT_EQ(cell->Width(), width + 4);
    ASSERT_EQ(Doc().History().count(), 1);
    EXPECT_TRUE(Doc().IsModified());
    Doc().Undo();
    EXPECT_EQ(Cell("LinPedido", 1), cell);
    EXPECT_EQ(cell->Width(), width);
    EXPECT_EQ(Doc().StoredText(), original);
    EXPECT_FALSE(Doc().IsModified());
    Doc().Redo();
    EXPECT_EQ(Cell("LinPedido", 1), cell);
    EXPECT_EQ(cell->Width(), width + 4);
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(Doc().Selection(), (TDesignSelection{Find("LinPedido"), 1}));
    // A sub-property of a component, and a value its editor refuses (no step, nothing changed).
    TComponent* report = Doc().Root();
    Doc().Select({report, -1});
    Doc().SetProperty(report, "Printer.Font.FontSize", "fsz12Cpp");
    EXPECT_EQ(Doc().History().count(), 2);
    EXPECT_THROW(Doc().SetProperty(report, "PageLines", "muitas"), std::exception);
    EXPECT_EQ(Doc().History().count(), 2);
    EXPECT_THROW(Doc().SetProperty(report, "NoSuchProperty", "1"), EPropertyError);
    Doc().Undo();
    Doc().Undo();
    EXPECT_EQ(Doc().StoredText(), original);
}

TEST_F(History, ABurstOfKeysIsOneStepAndAnotherKindIsAnother) {
    window->Surface()->resize(window->Surface()->sizeHint());
    TTextCell* cell = Cell("LinPedido", 0);
    const int width = cell->Width();
    Doc().Select({Find("LinPedido"), 0});
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(cell->Width(), width + 3);
    EXPECT_EQ(Doc().History().count(), 1);
    // The band taller: a step of another kind; two more widths: a third step (the burst ended).
    for (int i = 0; i < 2; ++i) Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Doc().History().count(), 2);
    Doc().Select({Find("LinPedido"), 0});
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Doc().History().count(), 3);
    Doc().Undo();
    EXPECT_EQ(cell->Width(), width + 3);
    Doc().Undo();
    Doc().Undo();
    EXPECT_EQ(cell->Width(), width);
    EXPECT_EQ(Doc().StoredText(), original);
    // Moves by key merge too: a line twice down its band (Alt+Down), a cell twice along its line
    // (Ctrl+Right), each one step that undoes to the form as read.
    struct TCase {
        const char* Name;
        const char* Line;  // by name: a step undone reads the form anew
        int Cell, EndCell;
        std::function<void()> Press;
    };
    for (const TCase& c : {TCase{"Alt+Down", "LinTitulo1", -1, -1, [&] { Key(Qt::Key_Down, Qt::AltModifier); }},
                           TCase{"Ctrl+Right", "LinCabecalho1", 0, 2, [&] { Action("ActCellRight")->trigger(); }}}) {
        SCOPED_TRACE(c.Name);
        const int steps = Doc().History().index();
        Doc().Select({Find(c.Line), c.Cell});
        c.Press();
        c.Press();
        EXPECT_EQ(Doc().History().index(), steps + 1);
        EXPECT_EQ(Doc().Selection(), (TDesignSelection{Find(c.Line), c.EndCell}));
        Doc().Undo();
        EXPECT_EQ(Doc().StoredText(), original);
    }
    EXPECT_EQ(static_cast<TLNCustomBand*>(Find("BandTitulo"))->CompoList().front(), Find("LinTitulo1"));
}

TEST_F(History, TheSelectionComesBackWithTheStep) {
    // A cell deleted and undone: the cell is selected again (the form was read anew, so it is
    // found by its line's name and place).
    Doc().Select({Find("LinPedido"), 2});
    QSignalSpy replaced(&Doc(), &TDesignDocument::FormReplaced);
    ASSERT_TRUE(Doc().DeleteSelection());
    EXPECT_EQ(Doc().Selection().Cell, 2);  // the next cell
    Doc().Undo();
    EXPECT_EQ(replaced.count(), 1);  // a deletion's step reads the lines of the text back
    EXPECT_EQ(Doc().Selection().Component, Find("LinPedido"));
    EXPECT_EQ(Doc().Selection().Cell, 2);
    EXPECT_EQ(Doc().StoredText(), original);
    // A band added and undone: the line selected before it is selected again; redone, the band.
    Doc().Select({Find("LinPedido"), -1});
    std::string why;
    ASSERT_NE(Doc().Add("TLNTextBand", why), nullptr);
    const std::string band = Doc().Selection().Component->Name();
    Doc().Undo();
    EXPECT_EQ(Find(band.c_str()), nullptr);
    EXPECT_EQ(Doc().Selection().Component, Find("LinPedido"));
    Doc().Redo();
    ASSERT_NE(Find(band.c_str()), nullptr);
    EXPECT_EQ(Doc().Selection().Component, Find(band.c_str()));
}

TEST_F(History, TheCleanStateOfTheStackIsTheSavedForm) {
    struct TCase {
        const char* Name;
        std::function<void()> Move;  // from "one edit saved"
        bool Modified;
    };
    TTextCell* cell = Cell("LinPedido", 1);
    const int width = cell->Width();
    Doc().Select({Find("LinPedido"), 1});
    Doc().SetProperty(cell, "Width", std::to_string(width + 1));
    ASSERT_TRUE(window->SaveFile((dir / "vendas.lfm").string()));
    EXPECT_FALSE(Doc().IsModified());
    for (const TCase& c : {TCase{"undone", [&] { Doc().Undo(); }, true},  //
                           TCase{"undone and redone", [&] { Doc().Undo(); Doc().Redo(); }, false},
                           TCase{"another edit", [&] { Doc().SetProperty(Cell("LinPedido", 1), "Width", "3"); }, true},
                           TCase{"another edit undone", [&] { Doc().SetProperty(Cell("LinPedido", 1), "Width", "3"); Doc().Undo(); }, false}}) {
        SCOPED_TRACE(c.Name);
        c.Move();
        EXPECT_EQ(Doc().IsModified(), c.Modified);
        EXPECT_EQ(window->windowTitle().startsWith("vendas.lfm*"), c.Modified);
        // Closing asks only when the form is not as saved (answered Cancelar: the window stays).
        ui->Shown.clear();
        ui->BoxAnswers = {mrCancel};
        QCloseEvent e;
        QApplication::sendEvent(window.get(), &e);
        EXPECT_EQ(ui->Shown.size(), c.Modified ? 1u : 0u);
        // Back to the saved state for the next case.
        while (Doc().History().index() > Doc().History().cleanIndex()) Doc().Undo();
        while (Doc().History().index() < Doc().History().cleanIndex()) Doc().Redo();
        ASSERT_FALSE(Doc().IsModified());
    }
}

TEST_F(History, ASaveAfterUndoAndRedoStillPatchesOnlyTheEdit) {
    // A width changed, a band added and both undone, the width redone: the file differs from the
    // hand-written one by that width only, in every kind of step.
    TTextCell* cell = Cell("LinPedido", 0);
    const std::string from = "          Width = " + std::to_string(cell->Width()) + "\n";
    Doc().Select({Find("LinPedido"), 0});
    Doc().SetProperty(cell, "Width", std::to_string(cell->Width() + 3));  // 10 is the default, not written
    const std::string to = "          Width = " + std::to_string(cell->Width()) + "\n";
    std::string why;
    ASSERT_NE(Doc().Add("TLNTextBand", why), nullptr);
    Doc().Undo();
    Doc().Undo();
    Doc().Redo();
    ASSERT_TRUE(window->SaveFile((dir / "saved.lfm").string()));
    // The cell's Width line is the first one after LinPedido's TextCells.
    std::string expected = original;
    const size_t line = expected.find("object LinPedido");
    ASSERT_NE(line, std::string::npos);
    const size_t at = expected.find(from, line);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, from.size(), to);
    EXPECT_EQ(lgtest::SlurpFile(dir / "saved.lfm"), expected);
}

TEST_F(History, AFormReplacedAndAMacroUndoAsOneStep) {
    // What a wizard does: the whole form replaced, one step; undone, the hand-written form.
    const std::string made = "object Novo1: TLinhagrafo\n  PageLines = 33\n  object Banda1: TLNTextBand\n    BandType = btTitle\n  end\nend\n";
    Doc().ReplaceForm(made, "Assistente");
    EXPECT_EQ(Doc().Root()->Name(), "Novo1");
    EXPECT_EQ(Doc().History().count(), 1);
    EXPECT_TRUE(Doc().IsModified());
    Doc().Undo();
    EXPECT_EQ(Doc().Root()->Name(), "RelVendas");
    EXPECT_EQ(Doc().StoredText(), original);
    EXPECT_FALSE(Doc().IsModified());
    // A text that is no form changes nothing and leaves no step.
    const int steps = Doc().History().count();
    EXPECT_THROW(Doc().ReplaceForm("object X: TNoSuchClass\nend\n", "x"), EFormError);
    EXPECT_EQ(Doc().History().count(), steps);
    EXPECT_EQ(Doc().Root()->Name(), "RelVendas");
    // Several steps in a macro: one undo takes them all back.
    const size_t lines = static_cast<TLNCustomBand*>(Find("BandPedidos"))->CompoList().size();
    Doc().Select({Find("BandPedidos"), -1});
    Doc().BeginMacro("Duas linhas");
    std::string why;
    ASSERT_NE(Doc().Add("TLNTextLine", why), nullptr);
    Doc().Select({Find("BandPedidos"), -1});
    ASSERT_NE(Doc().Add("TLNTextLine", why), nullptr);
    Doc().EndMacro();
    Doc().Undo();
    EXPECT_EQ(Doc().StoredText(), original);
    Doc().Redo();
    EXPECT_EQ(static_cast<TLNCustomBand*>(Find("BandPedidos"))->CompoList().size(), lines + 2);
}

}  // namespace
}  // namespace linhagrafo
