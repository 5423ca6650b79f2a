// Several objects selected at once on lndesigner's sheet: Ctrl/Shift+click and the rubber band,
// resizing them together, aligning and spreading cells in their columns, and the clipboard as
// form text between bands and between forms.
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QScreen>
#include <QListWidget>
#include <QScrollBar>
#include <QScrollArea>
#include <cstdlib>
#include <QTest>
#include <vector>

#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/report.h"
#include "sales_form_fixture.h"

namespace linhagrafo {
namespace {

using Selection = SalesForm;

// Text lines of label cells in one band, by the widths of their cells; a negative width is a
// filler (a label of nothing) that wide.
std::string LinesForm(const std::vector<std::vector<int>>& Widths) {
    std::string t = "object R: TLinhagrafo\n  PageWidth = 80\n  object B: TLNTextBand\n    BandType = btTitle\n";
    for (size_t l = 0; l < Widths.size(); ++l) {
        t += "    object L" + std::to_string(l + 1) + ": TLNTextLine\n      TextCells = <";
        for (size_t c = 0; c < Widths[l].size(); ++c)
            t += "\n        item\n          DataType = ctLabel\n          Text = '" +
                 (Widths[l][c] < 0 ? std::string() : "c" + std::to_string(l + 1) + std::to_string(c)) + "'\n          Width = " +
                 std::to_string(std::abs(Widths[l][c])) + "\n        end";
        t += ">\n    end\n";
    }
    return t + "  end\nend\n";
}

// The columns where the cells of a line start, and the text of each.
std::vector<std::pair<int, std::string>> Columns(TComponent* Line) {
    std::vector<std::pair<int, std::string>> r;
    for (int i = 0; i < CellsOf(Line)->Count(); ++i)
        r.emplace_back(TDesignDocument::CellColumn(Line, i), static_cast<TTextCell*>(CellsOf(Line)->Items(i))->Text());
    return r;
}

TEST_F(Selection, CtrlAndShiftClickAddAndTakeOutAndARubberBandSelectsTheCellsItTouches) {
    TDesignSurface* s = window->Surface();
    s->resize(s->sizeHint());
    TComponent* header = Find("LinColunas");
    TComponent* data = Find("LinPedido");
    QTest::mouseClick(s, Qt::LeftButton, {}, s->RectOf({header, 1}).center());
    QTest::mouseClick(s, Qt::LeftButton, Qt::ControlModifier, s->RectOf({data, 1}).center());
    QTest::mouseClick(s, Qt::LeftButton, Qt::ShiftModifier, s->RectOf({data, 3}).center());
    EXPECT_EQ(Doc().Selected(), (std::vector<TDesignSelection>{{header, 1}, {data, 1}, {data, 3}}));
    EXPECT_EQ(Doc().Selection(), (TDesignSelection{data, 3}));  // the inspector shows the last
    // Clicked again with Ctrl: out of the selection.
    QTest::mouseClick(s, Qt::LeftButton, Qt::ControlModifier, s->RectOf({data, 1}).center());
    EXPECT_EQ(Doc().Selected(), (std::vector<TDesignSelection>{{header, 1}, {data, 3}}));
    // A plain click selects that alone.
    QTest::mouseClick(s, Qt::LeftButton, {}, s->RectOf({data, 0}).center());
    EXPECT_EQ(Doc().Selected(), (std::vector<TDesignSelection>{{data, 0}}));
    // A rubber band from the margin left of the sheet over the second and third columns of the
    // header and data lines.
    const QPoint from(2, s->RectOf({header, 1}).top() + 2);
    const QPoint to(s->RectOf({data, 2}).left() + 4, s->RectOf({data, 2}).bottom() - 2);
    QTest::mousePress(s, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(s->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &move);
    EXPECT_FALSE(s->RubberBand().isEmpty());
    QTest::mouseRelease(s, Qt::LeftButton, {}, to);
    EXPECT_TRUE(s->RubberBand().isEmpty());
    std::vector<TDesignSelection> cells = Doc().SelectedCells();
    const std::vector<TDesignSelection> want = s->ObjectsIn(QRect(from, to).normalized());
    EXPECT_EQ(Doc().Selected(), want);
    // Every line from the header to the data line, its first three cells: none of another band's.
    ASSERT_GE(cells.size(), 6u);
    for (const TDesignSelection& c : cells) EXPECT_LE(c.Cell, 2) << c.Component->Name();
    EXPECT_NE(std::find(cells.begin(), cells.end(), TDesignSelection{header, 2}), cells.end());
    EXPECT_NE(std::find(cells.begin(), cells.end(), TDesignSelection{data, 0}), cells.end());
}

TEST_F(Selection, TheSelectedCellsResizeTogetherByKeyAndByMouseInOneStepEach) {
    TDesignSurface* s = window->Surface();
    s->resize(s->sizeHint());
    TComponent* header = Find("LinColunas");
    TComponent* data = Find("LinPedido");
    Doc().SetSelected({{data, 1}, {header, 1}});
    const int w = Cell("LinPedido", 1)->Width(), h = Cell("LinColunas", 1)->Width();
    for (int i = 0; i < 2; ++i) QTest::keyClick(s, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Cell("LinPedido", 1)->Width(), w + 2);
    EXPECT_EQ(Cell("LinColunas", 1)->Width(), h + 2);
    EXPECT_EQ(Doc().History().count(), 1);
    // The shown cell's right edge dragged three columns left: both narrower by three.
    const QRect r = s->RectOf({data, 1});
    const int charW = r.width() / Cell("LinPedido", 1)->Width();
    const QPoint edge(r.right() - 1, r.center().y()), to = edge - QPoint(3 * charW, 0);
    QTest::mousePress(s, Qt::LeftButton, {}, edge);
    ASSERT_EQ(Doc().Selected().size(), 2u) << Doc().Selected()[0].Component->Name() << Doc().Selected()[0].Cell;  // pressing on a selected cell keeps the others
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(s->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &move);
    QTest::mouseRelease(s, Qt::LeftButton, {}, to);
    EXPECT_EQ(Cell("LinPedido", 1)->Width(), w - 1);
    EXPECT_EQ(Cell("LinColunas", 1)->Width(), h - 1);
    EXPECT_EQ(Doc().History().count(), 2);
    Doc().Undo();
    Doc().Undo();
    EXPECT_EQ(Doc().StoredText(), original);
    // The selection came back whole.
    EXPECT_EQ(Doc().Selected().size(), 2u);
}

TEST_F(Selection, SelectedLinesDraggedTogetherKeepTheirOrder) {
    TDesignSurface* s = window->Surface();
    s->resize(s->sizeHint());
    auto order = [&] {
        std::string r;
        for (TLNCustomPrintable* l : static_cast<TLNCustomBand*>(Find("BandTitulo"))->CompoList()) r += l->Name() + " ";
        return r;
    };
    ASSERT_EQ(order(), "LinTitulo1 LinTitulo2 LinTitulo3 ");
    struct TCase {
        const char* Name;
        std::vector<const char*> Selected;  // the first is dragged
        const char* Onto;
        const char* Want;
    };
    for (const TCase& c : {TCase{"two down past the third", {"LinTitulo1", "LinTitulo2"}, "LinTitulo3", "LinTitulo3 LinTitulo1 LinTitulo2 "},
                           TCase{"first and last up onto the first", {"LinTitulo3", "LinTitulo1"}, "LinTitulo2",
                                 "LinTitulo1 LinTitulo3 LinTitulo2 "},
                           TCase{"one alone", {"LinTitulo2"}, "LinTitulo1", "LinTitulo2 LinTitulo1 LinTitulo3 "}}) {
        SCOPED_TRACE(c.Name);
        std::vector<TDesignSelection> pick;
        for (const char* n : c.Selected) pick.push_back({Find(n), -1});
        Doc().SetSelected(pick);
        // Pressed on the line's body past its cells (a cell there would be pressed instead).
        const QRect from = s->RectOf({Find(c.Selected[0]), -1}), to = s->RectOf({Find(c.Onto), -1});
        const QPoint a(from.right() - 2, from.center().y()), b(to.right() - 2, to.center().y());
        QTest::mousePress(s, Qt::LeftButton, {}, a);
        QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(s->mapToGlobal(b)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s, &move);
        QTest::mouseRelease(s, Qt::LeftButton, {}, b);
        EXPECT_EQ(order(), c.Want);
        EXPECT_EQ(Doc().History().count(), 1);
        Doc().Undo();
        EXPECT_EQ(Doc().StoredText(), original);
        Doc().History().clear();
    }
}

TEST_F(Selection, AlignLinesUpTheSelectedCellsWithTheShownOne) {
    struct TCase {
        const char* Name;
        std::vector<std::vector<int>> Widths;
        std::vector<TDesignSelection> Pick;  // by line number (Component unused) filled below
        std::vector<std::pair<int, int>> Cells;  // {line, cell}; the first is the one shown
        TDesignDocument::TAlign How;
        std::vector<std::vector<std::pair<int, std::string>>> Want;  // columns of each line after
    };
    using C = std::vector<std::pair<int, std::string>>;
    const std::vector<TCase> cases = {
        {"left edges: the cell before grows", {{5, 10, 7}, {3, 6, 9}}, {}, {{0, 1}, {1, 1}}, TDesignDocument::alLeft,
         {C{{0, "c10"}, {5, "c11"}, {15, "c12"}}, C{{0, "c20"}, {5, "c21"}, {11, "c22"}}}},
        {"left edges: the cell before shrinks", {{2, 10}, {6, 4}}, {}, {{0, 1}, {1, 1}}, TDesignDocument::alLeft,
         {C{{0, "c10"}, {2, "c11"}}, C{{0, "c20"}, {2, "c21"}}}},
        {"left edges: a first cell gets a filler", {{5, 10}, {4, 4}}, {}, {{0, 1}, {1, 0}}, TDesignDocument::alLeft,
         {C{{0, "c10"}, {5, "c11"}}, C{{0, ""}, {5, "c20"}, {9, "c21"}}}},
        {"right edges", {{5, 10, 7}, {3, 6, 9}}, {}, {{0, 1}, {1, 1}}, TDesignDocument::alRight,
         {C{{0, "c10"}, {5, "c11"}, {15, "c12"}}, C{{0, "c20"}, {9, "c21"}, {15, "c22"}}}},
        {"same width", {{5, 10, 7}, {3, 6, 9}}, {}, {{0, 1}, {1, 1}}, TDesignDocument::alSameWidth,
         {C{{0, "c10"}, {5, "c11"}, {15, "c12"}}, C{{0, "c20"}, {3, "c21"}, {13, "c22"}}}},
        {"top: to the first line, past its end", {{5, 10}, {20, 8, 2}}, {}, {{0, 0}, {1, 1}}, TDesignDocument::alTop,
         {C{{0, "c10"}, {5, "c11"}, {15, ""}, {20, "c21"}}, C{{0, "c20"}, {20, ""}, {28, "c22"}}}},
        {"bottom: to the last line, into a filler", {{5, 8}, {5, -20}}, {}, {{1, 0}, {0, 1}}, TDesignDocument::alBottom,
         {C{{0, "c10"}, {5, ""}}, C{{0, "c20"}, {5, "c11"}, {13, ""}}}},
        {"top: no room where a cell is, it stays", {{5, 10}, {8, 4}}, {}, {{0, 0}, {1, 1}}, TDesignDocument::alTop,
         {C{{0, "c10"}, {5, "c11"}}, C{{0, "c20"}, {8, "c21"}}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenText(LinesForm(c.Widths));
        const std::string before = Doc().StoredText();
        std::vector<TDesignSelection> pick;
        for (const auto& [l, i] : c.Cells) pick.push_back({Find(("L" + std::to_string(l + 1)).c_str()), i});
        Doc().SetSelected(pick);
        const bool moves = c.Want[1] != Columns(Find("L2")) || c.Want[0] != Columns(Find("L1"));
        EXPECT_EQ(Doc().AlignCells(c.How), moves);
        for (size_t l = 0; l < c.Want.size(); ++l) EXPECT_EQ(Columns(Find(("L" + std::to_string(l + 1)).c_str())), c.Want[l]) << "L" << l + 1;
        // One step, which undoes to the form as it was.
        EXPECT_EQ(Doc().History().count(), moves ? 1 : 0);
        Doc().Undo();
        EXPECT_EQ(Doc().StoredText(), before);
    }
    // One cell alone has nothing to line up with.
    Doc().Select({Find("L1"), 0});
    EXPECT_FALSE(Doc().AlignCells(TDesignDocument::alLeft));
}

TEST_F(Selection, DistributeGivesEqualGapsAndKeepsTheFirstAndTheLast) {
    struct TCase {
        const char* Name;
        std::vector<int> Widths;
        std::vector<int> Pick;
        std::vector<std::pair<int, std::string>> Want;
    };
    const std::vector<TCase> cases = {
        // A 0..4, B 6..9, C 19..23: 12 columns of gaps, 6 and 6.
        {"cells between take the gaps", {4, 2, 3, 10, 4}, {0, 2, 4}, {{0, "c10"}, {4, "c11"}, {10, "c12"}, {13, "c13"}, {19, "c14"}}},
        // B right after A: a filler goes between them rather than A growing.
        {"a filler between neighbours", {4, 3, 10, 4}, {0, 1, 3}, {{0, "c10"}, {4, ""}, {9, "c11"}, {12, "c12"}, {17, "c13"}}},
        // 9 columns over 2 gaps: 5, then 4.
        {"what does not divide goes first", {2, 1, 2, 8, 2}, {0, 2, 4}, {{0, "c10"}, {2, "c11"}, {7, "c12"}, {9, "c13"}, {13, "c14"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenText(LinesForm({c.Widths}));
        const std::string before = Doc().StoredText();
        std::vector<TDesignSelection> pick;
        for (int i : c.Pick) pick.push_back({Find("L1"), i});
        Doc().SetSelected(pick);
        ASSERT_TRUE(Doc().DistributeCells());
        EXPECT_EQ(Columns(Find("L1")), c.Want);
        Doc().Undo();
        EXPECT_EQ(Doc().StoredText(), before);
    }
    // Two cells have no gap between others to even out.
    OpenText(LinesForm({{4, 2, 3}}));
    Doc().SetSelected({{Find("L1"), 0}, {Find("L1"), 2}});
    EXPECT_FALSE(Doc().DistributeCells());
    EXPECT_EQ(Doc().History().count(), 0);
}

TEST_F(Selection, CellsCopiedAndPastedIntoAnotherLineAndABandIntoTheReport) {
    // Two data cells of the order line, through the window's actions and the system clipboard.
    Doc().SetSelected({{Find("LinPedido"), 1}, {Find("LinPedido"), 3}});
    Action("ActCopy")->trigger();
    const std::string clip = QGuiApplication::clipboard()->text().toStdString();
    // Form text: the cells in a line of the copied line's class.
    EXPECT_NE(clip.find("object LinPedido: TLNDataLine"), std::string::npos) << clip;
    EXPECT_NE(clip.find("FieldName = 'emissao'"), std::string::npos) << clip;
    EXPECT_EQ(clip.find("FieldName = 'pedido'"), std::string::npos) << clip;
    // Pasted after the summary line's first cell.
    Doc().Select({Find("LinResumo"), 0});
    const int count = CellsOf(Find("LinResumo"))->Count();
    Action("ActPaste")->trigger();
    ASSERT_EQ(CellsOf(Find("LinResumo"))->Count(), count + 2);
    EXPECT_EQ(Cell("LinResumo", 1)->FieldName(), "emissao");
    EXPECT_EQ(Cell("LinResumo", 2)->FieldName(), "total");
    EXPECT_EQ(Cell("LinResumo", 2)->DataSet(), Find("QPedidos"));
    EXPECT_EQ(Doc().Selected(), (std::vector<TDesignSelection>{{Find("LinResumo"), 1}, {Find("LinResumo"), 2}}));
    EXPECT_EQ(Doc().History().count(), 1);
    Doc().Undo();
    EXPECT_EQ(Doc().StoredText(), original);
    // The summary band copied and pasted with the report selected: a second band with a line of
    // its own, both named anew.
    Doc().Select({Find("BandResumo"), -1});
    Action("ActCopy")->trigger();
    Doc().Select({Doc().Root(), -1});
    Action("ActPaste")->trigger();
    auto* band = dynamic_cast<TLNCustomBand*>(Find("BandResumo1"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->BandType(), btSumary);
    ASSERT_EQ(band->CompoList().size(), 1u);
    EXPECT_EQ(band->CompoList()[0]->Name(), "LinResumo1");
    EXPECT_EQ(Doc().Selection().Component, band);
    // Cut: the copy is gone from the form, one step, and pasted back.
    Action("ActCut")->trigger();
    EXPECT_EQ(Find("BandResumo1"), nullptr);
    Doc().Select({Doc().Root(), -1});
    Action("ActPaste")->trigger();
    EXPECT_NE(Find("BandResumo1"), nullptr);
    for (int i = 0; i < 3; ++i) Doc().Undo();
    EXPECT_EQ(Doc().StoredText(), original);
}

TEST_F(Selection, PasteBetweenFormsAndFromATextEditor) {
    Doc().SetSelected({{Find("LinPedido"), 0}, {Find("LinPedido"), 3}});
    ASSERT_TRUE(window->CopySelection());
    // Another form without the sales query: the cells come without a dataset, fields kept.
    OpenText(LinesForm({{5}}));
    Doc().Select({Find("B"), -1});
    ASSERT_TRUE(window->PasteClipboard());
    // The band had a text line of another class: the cells come in a data line of their own.
    auto* band = static_cast<TLNCustomBand*>(Find("B"));
    ASSERT_EQ(band->CompoList().size(), 2u);
    TComponent* line = band->CompoList()[1];
    EXPECT_EQ(line->ClassName(), "TLNDataLine");
    ASSERT_EQ(CellsOf(line)->Count(), 2);
    EXPECT_EQ(static_cast<TTextCell*>(CellsOf(line)->Items(1))->FieldName(), "total");
    EXPECT_EQ(static_cast<TTextCell*>(CellsOf(line)->Items(1))->DataSet(), nullptr);
    // Typed in a text editor (UTF-8, its own indentation): a line into the selected band.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("object Linha: TLNTextLine\n TextCells = <\n  item\n   Text = 'Ol\xc3\xa1'\n   Width = 5\n  end>\nend\n"));
    Doc().Select({Find("B"), -1});
    ASSERT_TRUE(window->PasteClipboard());
    ASSERT_NE(Find("Linha"), nullptr);
    EXPECT_EQ(static_cast<TTextCell*>(CellsOf(Find("Linha"))->Items(0))->Text(), "Ol\xe1");  // Windows-1252
    // Not a form's text: told in a message box, no step.
    const int steps = Doc().History().count();
    QGuiApplication::clipboard()->setText("qualquer coisa");
    EXPECT_FALSE(window->PasteClipboard());
    ASSERT_EQ(window->ShownErrors.size(), 1u);
    ASSERT_EQ(ui->Shown.size(), 1u);
    EXPECT_EQ(Doc().History().count(), steps);
    // A line with no band to take it.
    QGuiApplication::clipboard()->setText("object L9: TLNTextLine\nend\n");
    Doc().Select({Doc().Root(), -1});
    EXPECT_FALSE(window->PasteClipboard());
    EXPECT_EQ(Doc().History().count(), steps);
}

TEST_F(Selection, TwoTotalsSelectedByMouseAndLinedUpByTheirRightEdgesInTheShownWindow) {
    // As a person does it in the window: the summary's label made four columns wider (its total
    // now ends past the page's 80 columns), then the summary's total clicked, the group footer's
    // Ctrl+clicked, and Editar -> Alinhar -> Bordas direitas.
    window->resize(1400, 880);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TDesignSurface* s = window->Surface();
    auto* scroll = window->findChild<QScrollArea*>("SurfaceScroll");
    ASSERT_NE(scroll, nullptr);
    TComponent* summary = Find("LinResumo");
    TComponent* footer = Find("LinRodapeCliente");
    scroll->ensureVisible(s->RectOf({summary, 0}).center().x(), s->RectOf({summary, 0}).center().y(), 50, 200);
    QTest::mouseClick(s, Qt::LeftButton, {}, s->RectOf({summary, 0}).center());
    for (int i = 0; i < 4; ++i) QTest::keyClick(s, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(TDesignDocument::CellColumn(summary, 3) + Cell("LinResumo", 3)->Width(), 84);
    QTest::mouseClick(s, Qt::LeftButton, {}, s->RectOf({summary, 3}).center());
    QTest::mouseClick(s, Qt::LeftButton, Qt::ControlModifier, s->RectOf({footer, 4}).center());
    ASSERT_EQ(Doc().SelectedCells().size(), 2u);
    EXPECT_EQ(Doc().Selection(), (TDesignSelection{footer, 4}));
    const char* shots = std::getenv("LG_SCREENSHOT_DIR");
    // Under an X server (LG_SCREENSHOT_DIR set), what the screen shows once the window painted.
    auto shot = [&](const char* Name) {
        QTest::qWait(300);
        if (shots) window->screen()->grabWindow(window->winId()).save(QString::fromUtf8(shots) + "/" + Name);
    };
    shot("designer-align-before.png");
    auto* act = window->findChild<QAction*>("ActAlignRight");
    ASSERT_NE(act, nullptr);
    EXPECT_TRUE(act->isEnabled());
    act->trigger();
    // The summary's total ends in column 80 again, as the footer's: the cell before it gave up
    // the four columns.
    EXPECT_EQ(TDesignDocument::CellColumn(summary, 3) + Cell("LinResumo", 3)->Width(), 80);
    EXPECT_EQ(Cell("LinResumo", 2)->Width(), 7);
    EXPECT_EQ(Doc().SelectedCells().size(), 2u);
    shot("designer-align.png");
    // The component list still shows the form's components, the shown cell's line current and
    // in view.
    auto* list = window->findChild<QListWidget*>("Components");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toString(), "LinRodapeCliente");
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualItemRect(list->currentItem())))
        << list->verticalScrollBar()->value() << " of " << list->verticalScrollBar()->maximum();
    // Two steps: the widths, the alignment.
    EXPECT_EQ(Doc().History().count(), 2);
}

}  // namespace
}  // namespace linhagrafo
