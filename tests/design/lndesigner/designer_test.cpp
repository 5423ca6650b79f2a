// lndesigner as a person uses it: open the sales report, change it through the inspector and the
// surface, save, print the saved form with the tool, undo, run the report's verbs.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QApplication>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QMenu>
#include <QDockWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QDropEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTableWidget>
#include <QToolBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>

#include "designer_window.h"
#include "about_form.h"
#include "linhagrafo/data/sql_dataset.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/qt/application.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"
#include "qt/qt_test_util.h"
#include "tool_run.h"

namespace linhagrafo {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& P) { return lgtest::SlurpFile(P); }

class Designer : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lg-lndesigner-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("LINHAGRAFO_SYSDIR", (dir / "sys").c_str(), 1);
        manager = std::make_unique<TScopedPrnManager>((dir / "config").string());
        // The sales report beside a copy of its database, so the test's saves stay in its folder.
        fs::create_directories(dir / "data");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "data" / "vendas.db").c_str(), &db), SQLITE_OK);
        const std::string sql = Slurp(fs::path(LG_EXAMPLES_DIR) / "data" / "sample.sql");
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        fs::copy_file(fs::path(LG_EXAMPLES_DIR) / "vendas.lfm", dir / "vendas.lfm");
        // The person's answers: every message box and file dialog goes through UI(), as a person
        // at the window sees them.
        ui = std::make_shared<TScriptedInteraction>();
        scopedUi = std::make_unique<TScopedInteraction>(ui);
        window = std::make_unique<TDesignerWindow>();
    }
    void TearDown() override {
        window.reset();
        scopedUi.reset();
        manager.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    TDesignDocument& Doc() { return window->Document(); }
    void Select(const char* Name, int Cell = -1) {
        TComponent* c = SameText(Doc().Root()->Name(), Name) ? Doc().Root() : Doc().Root()->FindComponent(Name);
        ASSERT_NE(c, nullptr) << Name;
        Doc().Select({c, Cell});
    }
    QComboBox* Combo(const std::string& Path) {
        QTreeWidgetItem* item = window->InspectorItem(Path);
        EXPECT_NE(item, nullptr) << Path;
        return item ? qobject_cast<QComboBox*>(window->Inspector()->itemWidget(item, 1)) : nullptr;
    }
    // The field of a row that is typed into.
    QLineEdit* Field(const std::string& Path) {
        QTreeWidgetItem* item = window->InspectorItem(Path);
        EXPECT_NE(item, nullptr) << Path;
        return item ? qobject_cast<QLineEdit*>(window->Inspector()->itemWidget(item, 1)) : nullptr;
    }
    void ShowActive() {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The list as the person sees it when they open it.
    QStringList Items(QComboBox* Box) {
        if (Box) {
            Box->showPopup();
            Box->hidePopup();
        }
        QStringList r;
        for (int i = 0; Box && i < Box->count(); ++i) r << Box->itemText(i);
        return r;
    }
    lgtest::TToolRun Print(const fs::path& Form, const fs::path& Out) {
        const std::string env = "env LANGUAGE= LC_ALL=C.UTF-8 LINHAGRAFO_CONFIG_DIR=" + lgtest::ShellQuote((dir / "cli").string()) +
                                " LINHAGRAFO_SYSDIR=" + lgtest::ShellQuote((dir / "sys").string()) +
                                " LINHAGRAFO_LOCALE=pt_BR LINHAGRAFO_FIXED_DATE=2026-01-31T10:20:30 ";
        return lgtest::RunTool(env, LG_CLI, {"print", Form.string(), "--file", Out.string(), "--no-spool", "--driver", "PADRAO"}, dir);
    }

    // The preview opens its data off the GUI thread: events run until its window has been shown.
    void WaitForPreview() {
        for (int waited = 0; window->PreviewBusy() && waited < 20000; waited += 10) QTest::qWait(10);
        ASSERT_FALSE(window->PreviewBusy());
    }
    QAction* Action(const char* Name) {
        auto* a = window->findChild<QAction*>(Name);
        EXPECT_NE(a, nullptr) << Name;
        return a;
    }

    fs::path dir;
    std::unique_ptr<TScopedPrnManager> manager;
    std::shared_ptr<TScriptedInteraction> ui;
    std::unique_ptr<TScopedInteraction> scopedUi;
    std::unique_ptr<TDesignerWindow> window;
};

TEST_F(Designer, OpensTheSalesReportAndNamesItsFileInTheTitle) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    EXPECT_TRUE(window->windowTitle().startsWith("vendas.lfm"));
    EXPECT_FALSE(Doc().IsModified());
    // An untouched form saves as it was read, comment lines at its head included.
    EXPECT_EQ(Doc().StoredText(), Slurp(dir / "vendas.lfm"));
    // The surface is the report's own size, with every band laid out by the report.
    TLinhagrafo* r = Doc().Report();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Bands().size(), 10u);
    EXPECT_GE(window->Surface()->width(), r->Width());
    const TDesignSelection hit = window->Surface()->HitTest(window->Surface()->RectOf({r->Bands()[0], -1}).center());
    EXPECT_EQ(hit.Component->Name().rfind("LinTitulo", 0), 0u);  // the title band's lines fill it
}

TEST_F(Designer, PropertyChangedInTheInspectorIsTheOnlyDifferenceOfTheSavedFile) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    const std::string original = Slurp(dir / "vendas.lfm");
    Select("RelVendas");
    ASSERT_NE(window->InspectorItem("PageLines"), nullptr);
    ASSERT_TRUE(window->SetInspectorValue("PageLines", "72"));
    EXPECT_TRUE(window->windowTitle().startsWith("vendas.lfm*"));
    ASSERT_TRUE(window->SaveFile((dir / "saved.lfm").string()));
    std::string expected = original;
    const std::string from = "  PageLines = 66\n", to = "  PageLines = 72\n";
    ASSERT_NE(expected.find(from), std::string::npos);
    expected.replace(expected.find(from), from.size(), to);
    EXPECT_EQ(Slurp(dir / "saved.lfm"), expected);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_TRUE(window->windowTitle().startsWith("saved.lfm"));
}

TEST_F(Designer, ReportLaidOutFromThePalettePrintsWithTheTool) {
    // A new report: a title band, a data line in it, two label cells.
    ASSERT_TRUE(window->AddFromPalette("TLNTextBand"));
    ASSERT_TRUE(window->AddFromPalette("TLNDataLine"));
    ASSERT_TRUE(Doc().AddCell());
    ASSERT_TRUE(window->SetInspectorValue("DataType", "ctLabel"));  // a data line's new cells show a field
    ASSERT_TRUE(window->SetInspectorValue("Text", "Ol\xc3\xa1"));  // typed as UTF-8, stored as Windows-1252
    ASSERT_TRUE(window->SetInspectorValue("Width", "6"));
    ASSERT_TRUE(Doc().AddCell());
    ASSERT_TRUE(window->SetInspectorValue("DataType", "ctLabel"));
    ASSERT_TRUE(window->SetInspectorValue("Text", "mundo"));
    ASSERT_TRUE(window->SetInspectorValue("Alignment", "taRightJustify"));
    ASSERT_TRUE(window->SetInspectorValue("Width", "8"));
    Doc().Select({Doc().Root(), -1});
    ASSERT_TRUE(window->SetInspectorValue("PageLines", "4"));
    ASSERT_TRUE(window->SaveFile((dir / "novo.lfm").string()));
    const auto run = Print(dir / "novo.lfm", dir / "novo.prn");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string bytes = Slurp(dir / "novo.prn");
    // Each cell in PADRAO's Draft 10 cpi (ESC x 0, ESC P) and back to 10 cpi after it (Draft is
    // on already), fitted to its width; the accented letter as the report's csASCII character set
    // prints it; the line's CR LF and the form feed that ends the only page.
    const std::string expected = "\x1bx0\x1bP" "Ola   " "\x1bP" "\x1bx0\x1bP" "   mundo" "\x1bP" "\r\n\f";
    EXPECT_EQ(bytes, expected) << lgtest::ShellQuote(bytes);
}

TEST_F(Designer, FieldNameListOfACellWithItsSQLiteDataSetAndWithout) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    Select("LinPedido", 0);
    QComboBox* box = Combo("FieldName");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Items(box), (QStringList{"cidade", "cliente_id", "emissao", "nome", "observacao", "pedido", "total"}));
    EXPECT_EQ(box->currentText(), "pedido");
    EXPECT_TRUE(box->isEditable());
    // A detail query's columns: opened after its master for the look-up.
    Select("LinItem", 3);
    box = Combo("FieldName");
    EXPECT_EQ(Items(box), (QStringList{"descricao", "preco", "quantidade", "seq", "subtotal"}));
    EXPECT_EQ(Doc().StoredText(), Slurp(dir / "vendas.lfm"));  // every dataset closed again
    Select("LinTitulo1", 0);  // a label cell without a dataset
    box = Combo("FieldName");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Items(box).isEmpty());
}

// A cell's Text is a text: typed into a plain field, never offered the dataset's fields.
TEST_F(Designer, OnlyFieldNamePropertiesOfferTheFieldList) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    Select("LinPedido", 0);
    EXPECT_NE(Combo("FieldName"), nullptr);
    QTreeWidgetItem* text = window->InspectorItem("Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(qobject_cast<QComboBox*>(window->Inspector()->itemWidget(text, 1)), nullptr);
    EXPECT_NE(Field("Text"), nullptr);
    Select("RelVendas");
    EXPECT_NE(Field("ReportTitle"), nullptr);
}

// The SQL of a query is edited in a box of several lines that the interaction shows, so the same
// path runs in the window and under a script; the change is a change of the form.
TEST_F(Designer, TheSQLEditorAsksThroughTheInteraction) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    Select("QPedidos");
    QTreeWidgetItem* sql = window->InspectorItem("SQL");
    ASSERT_NE(sql, nullptr);
    auto* dots = window->Inspector()->findChild<QToolButton*>("Dialog_SQL");
    ASSERT_NE(dots, nullptr);
    // Cancelled: nothing changes.
    const std::string before = Doc().StoredText();
    QTest::mouseClick(dots, Qt::LeftButton);
    EXPECT_EQ(Doc().StoredText(), before);
    ui->InputAnswers.push_back("SELECT pedido,\nnome FROM pedidos");
    QTest::mouseClick(dots, Qt::LeftButton);
    auto* query = Doc().Root()->FindComponent("QPedidos");
    ASSERT_NE(query, nullptr);
    EXPECT_NE(Doc().StoredText().find("'nome FROM pedidos'"), std::string::npos) << Doc().StoredText();
    EXPECT_TRUE(ui->InputAnswers.empty());
}

TEST_F(Designer, DriverNameListOffersOnlyTheManagersModels) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    Select("RelVendas");
    QTreeWidgetItem* printer = window->InspectorItem("Printer");
    ASSERT_NE(printer, nullptr);
    EXPECT_GT(printer->childCount(), 0);  // a sub-object, expanded into its own properties
    QComboBox* box = Combo("Printer.PrnDriverName");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable());  // only the list's names can be chosen
    TStringList models;
    PrnManager().GetModelosNames(&models);
    QStringList expected;
    for (const auto& m : models.Lines()) expected << QString::fromStdString(m);
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(Items(box), expected);
    ASSERT_TRUE(window->SetInspectorValue("Printer.PrnDriverName", "PREVIEW"));
    EXPECT_NE(Doc().StoredText().find("Printer.PrnDriverName = 'PREVIEW'"), std::string::npos);
    // The printer font of the report shows as its three enumerations.
    QComboBox* size = Combo("Printer.Font.FontSize");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->currentText(), "fsz10Cpp");
}

TEST_F(Designer, ReportVerbsAndTheirCaptionsAndTheDesignTimePreview) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    Select("RelVendas");
    const auto verbs = window->Verbs();
    ASSERT_EQ(verbs.size(), 3u);
    EXPECT_EQ(verbs[1], "Sobre o Linhagrafo");
    EXPECT_EQ(verbs[2], "Visualizar Impress\xc3\xa3o");
    QMenu menu;
    window->FillContextMenu(menu);
    QStringList captions;
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) captions << a->text();
    EXPECT_TRUE(captions.contains(QString::fromUtf8("Visualizar Impress\xc3\xa3o")));
    EXPECT_TRUE(captions.contains("Excluir") || captions.contains("E&xcluir"));
    // The preview runs against the real data and shows the preview window.
    auto scripted = std::make_shared<TScriptedInteraction>();
    int pages = 0;
    scripted->Forms["TLNPreviewForm"] = [&](TComponent* Subject) {
        auto* report = dynamic_cast<TLinhagrafo*>(Subject);
        pages = report ? report->PageStore()->PageCount() : -1;
        return mrOk;
    };
    {
        TScopedInteraction scope(scripted);
        window->ExecuteVerb(2);
        WaitForPreview();
    }
    EXPECT_TRUE(window->ShownErrors.empty()) << window->ShownErrors.front();
    EXPECT_EQ(scripted->FormsShown, std::vector<std::string>{"TLNPreviewForm"});
    EXPECT_EQ(pages, 4);  // the sales report's four pages, as the tool prints them
    // The datasets are closed again: the stored form is as it was.
    EXPECT_EQ(Doc().StoredText(), Slurp(dir / "vendas.lfm"));
}

TEST_F(Designer, VisualizarImpressaoShowsThePreviewWindow) {
    // Through the Qt interaction the designer installs: the preview window itself, closed once
    // it is up.
    TScopedInteraction qt(std::make_shared<TQtInteraction>());
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    Select("RelVendas");
    QString shown;
    QTimer::singleShot(300, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = w->metaObject()->className();
            if (const char* out = std::getenv("LG_DESIGNER_PREVIEW_PNG")) w->grab().save(out);
            w->close();
        }
    });
    window->ExecuteVerb(2);
    WaitForPreview();
    EXPECT_TRUE(window->ShownErrors.empty());
    EXPECT_TRUE(shown.endsWith("TLNPreviewForm")) << shown.toStdString();
}

TEST_F(Designer, PreviewErrorsAreShownAsTheRunReportsThem) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    fs::remove(dir / "data" / "vendas.db");
    fs::create_directory(dir / "data" / "vendas.db");  // a folder where the database should be
    Select("RelVendas");
    auto scripted = std::make_shared<TScriptedInteraction>();
    TScopedInteraction scope(scripted);
    window->ExecuteVerb(2);
    WaitForPreview();
    ASSERT_EQ(window->ShownErrors.size(), 1u);
    EXPECT_NE(window->ShownErrors[0].find("vendas.db"), std::string::npos) << window->ShownErrors[0];
    EXPECT_TRUE(scripted->FormsShown.empty());
}

TEST_F(Designer, UndoAfterAMoveRestoresTheStoredFormByteForByte) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    const std::string original = Doc().StoredText();
    TLinhagrafo* r = Doc().Report();
    TDesignSurface* s = window->Surface();
    s->resize(s->sizeHint());
    // Drag the summary band onto the column header band: it moves up the stack.
    auto* summary = static_cast<TLNCustomBand*>(Doc().Root()->FindComponent("BandResumo"));
    auto* columns = static_cast<TLNCustomBand*>(Doc().Root()->FindComponent("BandColunas"));
    const int before = summary->BandOrder();
    // Its caption strip below the lines is the band's own body.
    const QRect sr = s->RectOf({summary, -1});
    const QPoint from(sr.center().x(), sr.bottom() - 6);
    ASSERT_EQ(s->HitTest(from).Component, summary);
    QTest::mousePress(s, Qt::LeftButton, {}, from);
    QTest::mouseMove(s, s->RectOf({columns, -1}).center());
    QTest::mouseRelease(s, Qt::LeftButton, {}, s->RectOf({columns, -1}).center());
    summary = static_cast<TLNCustomBand*>(Doc().Root()->FindComponent("BandResumo"));
    EXPECT_LT(summary->BandOrder(), before);
    EXPECT_NE(Doc().StoredText(), original);
    EXPECT_TRUE(Doc().CanUndo());
    Doc().Undo();
    EXPECT_EQ(Doc().StoredText(), original);
    EXPECT_FALSE(Doc().IsModified());
    Doc().Redo();
    EXPECT_NE(Doc().StoredText(), original);
    (void)r;
}

TEST_F(Designer, CellsAddedRemovedAndReorderedAndResizedInColumns) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    auto* line = static_cast<TLNCustomPrintable*>(Doc().Root()->FindComponent("LinCabecalho1"));
    ASSERT_EQ(line->Cells()->Count(), 3);
    Doc().Select({line, 0});
    ASSERT_TRUE(Doc().MoveCell(1));
    EXPECT_EQ(static_cast<TTextCell*>(line->Cells()->Items(0))->DataType(), ctSysDate);
    ASSERT_TRUE(Doc().AddCell());
    EXPECT_EQ(line->Cells()->Count(), 4);
    ASSERT_TRUE(Doc().RemoveCell());
    ASSERT_TRUE(Doc().RemoveCell());
    EXPECT_EQ(line->Cells()->Count(), 2);
    // Dragging a cell's right edge by three characters adds three columns.
    TDesignSurface* s = window->Surface();
    s->resize(s->sizeHint());
    Doc().Select({line, 0});
    auto* cell = static_cast<TTextCell*>(line->Cells()->Items(0));
    const int width = cell->Width();
    const QRect cr = s->RectOf({line, 0});
    const int charW = cr.width() / width;
    const QPoint edge(cr.right() - 1, cr.center().y());
    QTest::mousePress(s, Qt::LeftButton, {}, edge);
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(3 * charW, 0)), QPointF(s->mapToGlobal(edge + QPoint(3 * charW, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &move);
    QTest::mouseRelease(s, Qt::LeftButton, {}, edge + QPoint(3 * charW, 0));
    EXPECT_EQ(cell->Width(), width + 3);
    for (int i = 0; i < 5; ++i) Doc().Undo();
    EXPECT_EQ(Doc().StoredText(), Slurp(dir / "vendas.lfm"));
}

TEST_F(Designer, FormThatFailsToLoadShowsItsLineAndLoadsNothing) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    std::ofstream(dir / "bad.lfm") << "object R: TLinhagrafo\n  PageLines = 66\n  Nothing = 1\nend\n";
    EXPECT_FALSE(window->OpenFile((dir / "bad.lfm").string()));
    ASSERT_EQ(window->ShownErrors.size(), 1u);
    ASSERT_EQ(ui->Shown.size(), 1u);  // a message box, as the person sees it
    EXPECT_EQ(ui->Shown[0].Text, window->ShownErrors[0]);
    EXPECT_EQ(ui->Shown[0].Flags, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(window->ShownErrors[0].rfind((dir / "bad.lfm").string() + ":3: ", 0), 0u) << window->ShownErrors[0];
    EXPECT_EQ(Doc().FileName(), (dir / "vendas.lfm").string());
    EXPECT_EQ(Doc().Root()->Name(), "RelVendas");
}

TEST_F(Designer, ChangedFormAsksBeforeItIsClosedOrReplaced) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    const std::string original = Slurp(dir / "vendas.lfm");
    Select("LinPedido");
    ASSERT_TRUE(Doc().AddCell());
    ASSERT_TRUE(Doc().IsModified());
    struct TCase {
        const char* Name;
        TModalResult Answer;
        bool Closes, Saved;
    };
    // Cancelar keeps the window and the change; Não lets it go unsaved; Sim saves, then closes.
    for (const TCase& c : {TCase{"Cancelar", mrCancel, false, false}, TCase{"Nao", mrNo, true, false}, TCase{"Sim", mrYes, true, true}}) {
        SCOPED_TRACE(c.Name);
        ui->Shown.clear();
        ui->BoxAnswers = {c.Answer};
        QCloseEvent e;
        QApplication::sendEvent(window.get(), &e);
        ASSERT_EQ(ui->Shown.size(), 1u);
        EXPECT_EQ(ui->Shown[0].Flags, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_NE(ui->Shown[0].Text.find("alterado"), std::string::npos);
        EXPECT_EQ(e.isAccepted(), c.Closes);
        EXPECT_EQ(Slurp(dir / "vendas.lfm") != original, c.Saved);
        EXPECT_EQ(Doc().IsModified(), !c.Saved);
    }
    // An unchanged form closes without a question.
    ui->Shown.clear();
    QCloseEvent e;
    QApplication::sendEvent(window.get(), &e);
    EXPECT_TRUE(e.isAccepted());
    EXPECT_TRUE(ui->Shown.empty());
}

TEST_F(Designer, OpenAndSaveAskForTheFileThroughTheFileDialogs) {
    // A new form saved: "Salvar" asks where; a cancelled dialog writes nothing.
    Action("ActNew")->trigger();
    ASSERT_TRUE(window->AddFromPalette("TLNDetailBand"));
    Action("ActSave")->trigger();
    EXPECT_TRUE(Doc().FileName().empty());
    EXPECT_TRUE(Doc().IsModified());
    ui->InputAnswers = {(dir / "novo.lfm").string()};
    Action("ActSave")->trigger();
    EXPECT_EQ(Doc().FileName(), (dir / "novo.lfm").string());
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_NE(Slurp(dir / "novo.lfm").find("TLNDetailBand"), std::string::npos);
    // "Abrir" on an unchanged form asks for the file only.
    ui->Shown.clear();
    ui->InputAnswers = {(dir / "vendas.lfm").string()};
    Action("ActOpen")->trigger();
    EXPECT_TRUE(ui->Shown.empty());
    EXPECT_EQ(Doc().Root()->Name(), "RelVendas");
    // Changed, then "Abrir" answered Cancelar: neither the question nor the form goes further.
    Select("LinPedido");
    ASSERT_TRUE(Doc().AddCell());
    ui->BoxAnswers = {mrCancel};
    ui->InputAnswers = {(dir / "novo.lfm").string()};
    Action("ActOpen")->trigger();
    EXPECT_EQ(ui->Shown.size(), 1u);
    EXPECT_EQ(Doc().Root()->Name(), "RelVendas");
    EXPECT_TRUE(Doc().IsModified());
}

TEST_F(Designer, PalettePlacesEachComponentWhereItBelongs) {
    // The package's page, then the datasets; entries carry their class.
    QStringList classes;
    for (int i = 0; i < window->Palette()->count(); ++i)
        if (QListWidgetItem* it = window->Palette()->item(i); it->flags() & Qt::ItemIsEnabled)
            classes << it->data(Qt::UserRole).toString();
    EXPECT_EQ(classes.front(), "TLinhagrafo");
    EXPECT_TRUE(classes.contains("TLNNotaFiscal"));
    EXPECT_TRUE(classes.contains("TSQLiteQuery"));
    // A line needs a band: with the report selected it is refused, and nothing is added.
    Doc().Select({Doc().Root(), -1});
    const std::string before = Doc().StoredText();
    EXPECT_FALSE(window->AddFromPalette("TLNTextLine"));
    ASSERT_EQ(window->ShownErrors.size(), 1u);
    EXPECT_EQ(Doc().StoredText(), before);
    // A connection joins the form; a band the report; a line the selected band.
    ASSERT_TRUE(window->AddFromPalette("TSQLiteConnection"));
    EXPECT_EQ(Doc().Selection().Component->Name(), "SQLiteConnection1");
    EXPECT_EQ(Doc().Selection().Component->Owner(), Doc().Root());
    ASSERT_TRUE(window->AddFromPalette("TLNDetailBand"));
    auto* band = dynamic_cast<TLNCustomBand*>(Doc().Selection().Component);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Report(), Doc().Report());
    ASSERT_TRUE(window->AddFromPalette("TLNTextLine"));
    auto* line = dynamic_cast<TLNCustomPrintable*>(Doc().Selection().Component);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Band(), band);
    // Three steps, undone one by one back to the empty report.
    for (int i = 0; i < 3; ++i) Doc().Undo();
    EXPECT_EQ(Doc().StoredText(), before);
    EXPECT_FALSE(Doc().CanUndo());
}

TEST_F(Designer, EditarLinhaOpensTheCellsCollectionEditor) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    Select("LinColunas");
    auto* line = static_cast<TLNCustomPrintable*>(Doc().Selection().Component);
    const auto verbs = window->Verbs();
    ASSERT_EQ(verbs.size(), 3u);
    EXPECT_EQ(verbs[2], "Editar Linha");
    window->ExecuteVerb(2);
    auto* editor = window->findChild<QDialog*>("CollectionEditor");
    ASSERT_NE(editor, nullptr);
    auto* items = editor->findChild<QListWidget*>("CollectionItems");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->count(), 4);
    // Picking an item shows that cell in the inspector.
    items->setCurrentRow(2);
    EXPECT_EQ(Doc().Selection().Cell, 2);
    ASSERT_NE(window->InspectorItem("Width"), nullptr);
    QTest::mouseClick(editor->findChild<QPushButton*>("BtUp"), Qt::LeftButton);
    EXPECT_EQ(static_cast<TTextCell*>(line->Cells()->Items(1))->Width(), 44);  // "Observação" moved up
    QTest::mouseClick(editor->findChild<QPushButton*>("BtAdd"), Qt::LeftButton);
    EXPECT_EQ(items->count(), 5);
    EXPECT_EQ(line->Cells()->Count(), 5);
    QTest::mouseClick(editor->findChild<QPushButton*>("BtDelete"), Qt::LeftButton);
    EXPECT_EQ(line->Cells()->Count(), 4);
    editor->close();
    // A band's double click goes to its first event in the inspector.
    TDesignSurface* s = window->Surface();
    s->resize(s->sizeHint());
    auto* band = static_cast<TLNCustomBand*>(Doc().Root()->FindComponent("BandResumo"));
    const QRect br = s->RectOf({band, -1});
    QTest::mouseDClick(s, Qt::LeftButton, {}, QPoint(br.center().x(), br.bottom() - 6));
    EXPECT_EQ(Doc().Selection().Component, band);
    ASSERT_NE(window->Inspector()->currentItem(), nullptr);
    EXPECT_EQ(window->Inspector()->currentItem()->text(0), "BeforePrint");
}

// The line's cells editor and the fields editor speak the window's language too.
TEST_F(Designer, CellsAndFieldsEditorsFollowTheLanguage) {
    const struct {
        const char* Language;
        const char* CellsTitle;
        std::vector<std::pair<const char*, const char*>> CellsButtons;
        const char* FieldsTitle;
        std::vector<std::pair<const char*, const char*>> FieldsButtons;
    } cases[] = {
        {"pt_BR", "Editando LinColunas \xe2\x80\x94 c\xc3\xa9lulas",
         {{"BtAdd", "&Adicionar"}, {"BtDelete", "&Excluir"}, {"BtUp", "&Para cima"}, {"BtDown", "Para &baixo"}, {"BtClose", "Fechar"}},
         "Campos de QItens", {{"BtAddFields", "&Adicionar selecionados"}, {"BtClose", "Fechar"}}},
        {"en", "Editing LinColunas \xe2\x80\x94 cells",
         {{"BtAdd", "&Add"}, {"BtDelete", "&Delete"}, {"BtUp", "Move &up"}, {"BtDown", "Move &down"}, {"BtClose", "Close"}},
         "Fields of QItens", {{"BtAddFields", "&Add the checked ones"}, {"BtClose", "Close"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Language);
        lgqt::TScopedLanguage language(c.Language);
        window = std::make_unique<TDesignerWindow>();
        ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
        Select("LinColunas");
        window->ExecuteVerb(2);
        auto* cells = window->findChild<QDialog*>("CollectionEditor");
        ASSERT_NE(cells, nullptr);
        EXPECT_EQ(cells->windowTitle(), QString::fromUtf8(c.CellsTitle));
        for (const auto& [name, text] : c.CellsButtons) {
            auto* b = cells->findChild<QPushButton*>(name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_EQ(b->text(), QString::fromUtf8(text)) << name;
        }
        cells->close();
        Select("QItens");
        QDialog* fields = window->ShowFieldsEditor();
        ASSERT_NE(fields, nullptr);
        EXPECT_EQ(fields->windowTitle(), QString::fromUtf8(c.FieldsTitle));
        for (const auto& [name, text] : c.FieldsButtons) {
            auto* b = fields->findChild<QPushButton*>(name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_EQ(b->text(), QString::fromUtf8(text)) << name;
        }
        for (int waited = 0; fields->property("Busy").toBool() && waited < 20000; waited += 10) QTest::qWait(10);
        fields->close();
    }
}

// No control of the window leaves it or covers another: a longer caption widened the window.
void ExpectLaidOutApart(QWidget& W, const std::vector<const char*>& Names) {
    std::vector<QRect> seen;
    for (const char* n : Names) {
        auto* c = W.findChild<QWidget*>(n);
        ASSERT_NE(c, nullptr) << n;
        const QRect r = c->geometry();
        EXPECT_TRUE(W.rect().contains(r)) << n;
        EXPECT_GE(r.width(), c->sizeHint().width()) << n << " is cut";
        for (const QRect& o : seen) EXPECT_FALSE(r.intersects(o)) << n << " covers another control";
        seen.push_back(r);
    }
}

TEST_F(Designer, AboutWindow) {
    const struct {
        const char* Language;
        const char* Title;
        const char* Subtitle;
        const char* Version;
        const char* Ok;
    } cases[] = {
        {"pt_BR", "Sobre", "Gerador de Relat\xc3\xb3rios", "Vers\xc3\xa3o 1.0", "Ok"},
        {"en", "About", "Report Generator", "Version 1.0", "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Language);
        lgqt::TScopedLanguage language(c.Language);
        TLNAbb about;
        EXPECT_EQ(about.windowTitle(), QString::fromUtf8(c.Title));
        auto* ok = about.findChild<QPushButton*>("BtOk");
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(ok->text(), QString::fromUtf8(c.Ok));
        EXPECT_EQ(about.findChild<QLabel*>("LbVersion")->text(), QString::fromUtf8(c.Version));
        about.show();
        // Laid out: the design's size unless a caption needs more, and no caption cut or covered.
        ASSERT_NE(about.layout(), nullptr);
        EXPECT_TRUE(lgqt::AtDesignSize(about, QSize(276, 195))) << about.size().width() << "x" << about.size().height();
        ExpectLaidOutApart(about, {"Image1", "LbTitle", "LbSubtitle", "Bevel1", "LbVersion", "BtOk"});
        const QWidget* sub = about.findChild<QWidget*>("LbSubtitle");
        EXPECT_GE(sub->width(), QFontMetrics(sub->font()).horizontalAdvance(QString::fromUtf8(c.Subtitle)));
        // The picture stands left of the title, the rule below both, Ok below the version.
        EXPECT_LT(about.findChild<QWidget*>("Image1")->geometry().right(), about.findChild<QWidget*>("LbTitle")->x());
        EXPECT_GT(about.findChild<QWidget*>("Bevel1")->y(), sub->geometry().bottom());
        EXPECT_GT(ok->y(), about.findChild<QWidget*>("LbVersion")->geometry().bottom());
        // Under an X server (LG_SCREENSHOT_DIR set), the window as the screen shows it.
        if (const char* shots = std::getenv("LG_SCREENSHOT_DIR")) {
            QTest::qWait(300);
            about.screen()->grabWindow(about.winId()).save(QString::fromUtf8(shots) + "/designer-about" +
                                                           (std::string_view(c.Language) == "en" ? "-en" : "") + ".png");
        }
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(about.result(), QDialog::Accepted);
    }
}

// The window speaks the person's language: Portuguese as the other tests run, English when the
// environment asks for it; menus, actions, docks and the parameters' headings alike.
TEST_F(Designer, WindowTextsFollowTheLanguage) {
    const struct {
        const char* Language;
        std::vector<const char*> Menus;
        std::vector<std::pair<const char*, const char*>> Actions, Docks;
        std::vector<const char*> ParamsHeadings;
    } cases[] = {
        {"pt_BR",
         {"&Arquivo", "&Editar", "Aj&uda"},
         {{"ActNew", "&Novo"}, {"ActSave", "&Salvar"}, {"ActQuit", "Sai&r"}, {"ActUndo", "&Desfazer"},
          {"ActDelete", "E&xcluir"}, {"ActPreview", "&Visualizar impress\xc3\xa3o"}, {"ActAbout", "&Sobre o Linhagrafo"}},
         {{"ComponentsDock", "Componentes"}, {"FieldDock", "Campos"}, {"InspectorDock", "Inspetor de objetos"},
          {"ParamsDock", "Par\xc3\xa2metros"}, {"ProblemsDock", "Problemas"}},
         {"Par\xc3\xa2metro", "Tipo", "Valor"}},
        {"en",
         {"&File", "&Edit", "&Help"},
         {{"ActNew", "&New"}, {"ActSave", "&Save"}, {"ActQuit", "&Quit"}, {"ActUndo", "&Undo"},
          {"ActDelete", "De&lete"}, {"ActPreview", "Print &preview"}, {"ActAbout", "&About Linhagrafo"}},
         {{"ComponentsDock", "Components"}, {"FieldDock", "Fields"}, {"InspectorDock", "Object inspector"},
          {"ParamsDock", "Parameters"}, {"ProblemsDock", "Problems"}},
         {"Parameter", "Type", "Value"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Language);
        lgqt::TScopedLanguage language(c.Language);
        TDesignerWindow w;
        QStringList menus;
        for (QAction* a : w.menuBar()->actions())
            if (a->menu()) menus << a->text();
        QStringList want;
        for (const char* m : c.Menus) want << QString::fromUtf8(m);
        EXPECT_EQ(menus, want);
        for (const auto& [name, text] : c.Actions) {
            auto* a = w.findChild<QAction*>(name);
            ASSERT_NE(a, nullptr) << name;
            EXPECT_EQ(a->text(), QString::fromUtf8(text)) << name;
        }
        for (const auto& [name, title] : c.Docks) {
            auto* d = w.findChild<QDockWidget*>(name);
            ASSERT_NE(d, nullptr) << name;
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(title)) << name;
        }
        auto* params = w.findChild<QTableWidget*>("Params");
        ASSERT_NE(params, nullptr);
        ASSERT_EQ(params->columnCount(), static_cast<int>(c.ParamsHeadings.size()));
        for (int i = 0; i < params->columnCount(); ++i)
            EXPECT_EQ(params->horizontalHeaderItem(i)->text(), QString::fromUtf8(c.ParamsHeadings[static_cast<size_t>(i)]));
        // The status line of the new form's report counts in the same language.
        w.Document().New();
        w.Document().Select({w.Document().Root()->FindComponent("Linhagrafo1"), -1});
        EXPECT_TRUE(w.findChild<QLabel*>("StatusText")->text().contains(
            QString::fromUtf8(std::string_view(c.Language) == "en" ? "lines per page" : "linhas por p\xc3\xa1gina")))
            << w.findChild<QLabel*>("StatusText")->text().toStdString();
    }
}

// The lines taken out ("-...") and put in ("+...") from A to B, in order (a longest common
// subsequence of lines).
std::vector<std::string> LineDiff(const std::string& A, const std::string& B) {
    auto lines = [](const std::string& T) {
        std::vector<std::string> r;
        std::istringstream in(T);
        for (std::string l; std::getline(in, l);) r.push_back(l);
        return r;
    };
    const auto a = lines(A), b = lines(B);
    std::vector<std::vector<int>> l(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;) l[i][j] = a[i] == b[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    std::vector<std::string> r;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) ++i, ++j;
        else if (j >= b.size() || (i < a.size() && l[i + 1][j] >= l[i][j + 1])) r.push_back("-" + a[i++]);
        else r.push_back("+" + b[j++]);
    }
    return r;
}

TEST_F(Designer, EverySaveOfAHandWrittenFormChangesOnlyWhatWasEdited) {
    struct TCase {
        const char* Name;
        std::function<void()> Edit;
        std::vector<std::string> Diff;  // empty: checked by Check instead
        std::function<void(const std::vector<std::string>&)> Check = {};
    };
    auto allRemoved = [](size_t N) {
        return [N](const std::vector<std::string>& D) {
            EXPECT_EQ(D.size(), N) << ::testing::PrintToString(D);
            for (const auto& l : D) EXPECT_EQ(l[0], '-') << l;
        };
    };
    const std::vector<TCase> cases = {
        {"a cell's width", [&] { Select("LinPedido", 2); ASSERT_TRUE(window->SetInspectorValue("Width", "30")); },
         {"-          Width = 44", "+          Width = 30"}},
        {"a report property", [&] { Select("RelVendas"); ASSERT_TRUE(window->SetInspectorValue("PageLines", "72")); },
         {"-  PageLines = 66", "+  PageLines = 72"}},
        {"a cell added after the second",
         [&] { Select("LinPedido", 1); ASSERT_TRUE(Doc().AddCell()); },
         {"+          DataType = ctData", "+          Font.FontType = pftDraft", "+          Font.FontStyle = pfsNormal",
          "+          Font.FontSize = fsz10Cpp", "+        end", "+        item"}},
        {"a cell removed", [&] { Select("LinPedido", 1); ASSERT_TRUE(Doc().RemoveCell()); },
         {"-          FieldName = 'emissao'", "-          Width = 12", "-        end", "-        item", "-          DataSet = QPedidos",
          "-          DataType = ctData"}},
        {"a cell moved: the two cells swap their own lines",
         [&] { Select("LinPedido", 0); ASSERT_TRUE(Doc().MoveCell(1)); },
         {"-          FieldName = 'pedido'", "-          Width = 8", "+          FieldName = 'emissao'", "+          Width = 12",
          "-          FieldName = 'emissao'", "-          Width = 12", "+          FieldName = 'pedido'", "+          Width = 8"}},
        {"bands reordered",
         [&] {
             TLinhagrafo* r = Doc().Report();
             TLNCustomBand* b = r->Bands()[3];
             r->ChangePos(b, b->BandOrder(), r->Bands()[1]->BandOrder());
             Doc().Modified();
         },
         {}, [](const std::vector<std::string>& D) {
             for (const auto& l : D) EXPECT_EQ(l.rfind("+    BandOrder = ", 0), 0u) << l;
             EXPECT_FALSE(D.empty());
         }},
        {"a component added", [&] { Select("RelVendas"); ASSERT_TRUE(window->AddFromPalette("TSQLiteQuery")); },
         {"+  object SQLiteQuery1: TSQLiteQuery", "+  end"}},
        {"a line added to a band", [&] { Select("BandPedidos"); ASSERT_TRUE(window->AddFromPalette("TLNTextLine")); },
         {"+    object LNTextLine1: TLNTextLine", "+      PrintOrder = 1", "+    end"}},
        {"a line deleted", [&] { Select("LinColunas"); ASSERT_TRUE(Doc().DeleteSelection()); }, {}, allRemoved(24)},
        {"a band deleted with its line: the band that named it as its header, and the order of the bands after it",
         [&] { Select("BandColunas"); ASSERT_TRUE(Doc().DeleteSelection()); }, {},
         [](const std::vector<std::string>& D) {
             size_t removed = 0;
             for (const auto& l : D) {
                 if (l[0] == '-') ++removed;
                 else EXPECT_EQ(l.rfind("+    BandOrder = ", 0), 0u) << l;
             }
             EXPECT_EQ(removed, 29u);  // the band's 28 lines and "HeaderBand = BandColunas"
             EXPECT_NE(std::find(D.begin(), D.end(), "-    HeaderBand = BandColunas"), D.end());
         }},
        {"a line renamed", [&] { Select("LinPedido"); ASSERT_TRUE(window->SetInspectorValue("Name", "LinhaPedido")); },
         {"-    object LinPedido: TLNDataLine", "+    object LinhaPedido: TLNDataLine"}},
        {"a rename that changes only letter case", [&] { Select("LinPedido"); ASSERT_TRUE(window->SetInspectorValue("Name", "LINPEDIDO")); },
         {"-    object LinPedido: TLNDataLine", "+    object LINPEDIDO: TLNDataLine"}},
        {"the report renamed", [&] { Select("RelVendas"); ASSERT_TRUE(window->SetInspectorValue("Name", "RelVendas2")); },
         {"-object RelVendas: TLinhagrafo", "+object RelVendas2: TLinhagrafo"}},
    };
    const std::string original = Slurp(dir / "vendas.lfm");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
        c.Edit();
        const std::string want = WriteForm(*ReadForm(Doc().StoredText(), "saved"));
        ASSERT_TRUE(window->SaveFile((dir / "saved.lfm").string()));
        const std::string saved = Slurp(dir / "saved.lfm");
        const auto diff = LineDiff(original, saved);
        if (c.Check) c.Check(diff);
        else EXPECT_EQ(diff, c.Diff);
        // The patched file reads as the form in the designer: opened again, it has no changes to
        // save and writes as the form did.
        ASSERT_TRUE(window->OpenFile((dir / "saved.lfm").string()));
        EXPECT_EQ(Doc().StoredText(), saved);
        EXPECT_EQ(WriteForm(*ReadForm(saved, "saved")), want);
    }
}

TEST_F(Designer, EachShippedExampleSavesAsItWasReadAndPatchesAWidth) {
    for (const char* name : {"vendas.lfm", "grupos.lfm", "itens132.lfm", "direto.lfm"}) {
        SCOPED_TRACE(name);
        const fs::path file = fs::path(LG_EXAMPLES_DIR) / name;
        if (!fs::exists(file)) continue;
        ASSERT_TRUE(window->OpenFile(file.string()));
        const std::string original = Slurp(file);
        EXPECT_EQ(Doc().StoredText(), original);
        // The first cell of the first line that has cells: one line of the file changes.
        TLNCustomPrintable* line = nullptr;
        std::vector<TComponent*> all{Doc().Root()};
        for (size_t i = 0; i < all.size() && !line; ++i) {
            for (TComponent* c : all[i]->ComponentList()) all.push_back(c);
            if (auto* l = dynamic_cast<TLNCustomPrintable*>(all[i]); l && l->Cells() && l->Cells()->Count() > 0) line = l;
        }
        if (!line) continue;
        Doc().Select({line, 0});
        auto* cell = static_cast<TTextCell*>(line->Cells()->Items(0));
        const int width = cell->Width();
        ASSERT_TRUE(window->SetInspectorValue("Width", std::to_string(width + 1)));
        const auto diff = LineDiff(original, Doc().StoredText());
        ASSERT_EQ(diff.size(), 2u) << ::testing::PrintToString(diff);
        EXPECT_EQ(diff[1].substr(diff[1].find_first_not_of("+ ")), "Width = " + std::to_string(width + 1));
    }
}

TEST_F(Designer, RefusedValueIsToldBesideTheRowsAndTheNextClickStillLands) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    ShowActive();
    Select("LinPedido", 2);
    auto* cell = static_cast<TTextCell*>(Doc().Selection().Object());
    QLineEdit* width = Field("Width");
    QLineEdit* text = Field("ModuleSize");
    ASSERT_NE(width, nullptr);
    ASSERT_NE(text, nullptr);
    auto* message = window->findChild<QLabel*>("InspectorMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isHidden());
    // A width below one column, typed, then a click on another row's field, which gets the focus.
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, "-5");
    QPointer<QLineEdit> widthAlive(width);
    QTest::mouseClick(text, Qt::LeftButton);
    // No message box (it would take the focus and the click); the reason beside the rows.
    EXPECT_TRUE(ui->Shown.empty());
    EXPECT_TRUE(text->hasFocus());
    EXPECT_FALSE(message->isHidden());
    EXPECT_NE(message->text().indexOf("-5"), -1) << message->text().toStdString();
    EXPECT_EQ(cell->Width(), 44);
    EXPECT_FALSE(Doc().IsModified());
    // The field whose signal refused the value is made again only after its handlers are done.
    EXPECT_FALSE(widthAlive.isNull());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widthAlive.isNull());
    ASSERT_NE(Field("Width"), nullptr);
    EXPECT_EQ(Field("Width")->text(), "44");
    // The value taken next clears the message.
    ASSERT_TRUE(window->SetInspectorValue("Width", "40"));
    EXPECT_TRUE(message->isHidden());
    EXPECT_EQ(cell->Width(), 40);
}

TEST_F(Designer, OneClickOnARowEditsItsValue) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    ShowActive();
    Select("LinPedido", 2);
    QTreeWidgetItem* row = window->InspectorItem("Width");
    ASSERT_NE(row, nullptr);
    QTreeWidget* tree = window->Inspector();
    const QRect name = tree->visualItemRect(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(name.left() + 10, name.center().y()));
    QLineEdit* width = Field("Width");
    ASSERT_NE(width, nullptr);
    EXPECT_TRUE(width->hasFocus());
    EXPECT_EQ(width->selectedText(), "44");
    QTest::keyClicks(width, "12");
    QTest::keyClick(width, Qt::Key_Return);
    EXPECT_EQ(static_cast<TTextCell*>(Doc().Selection().Object())->Width(), 12);
}

TEST_F(Designer, EventListsOfferTheGenericHandlersThatFitWithTheDataSetsFields) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    struct TCase {
        const char* Object;
        int Cell;
        const char* Event;
        std::vector<QString> Offered, NotOffered;
    };
    const std::vector<TCase> cases = {
        {"LinPedido", 3, "OnPrint",
         {"Sum_total", "Count_pedido", "Avg_total", "Min_emissao", "Max_total", "RunningSum_total", "LastPrinted_nome",
          "GroupSum_total", "PageCount"},
         {"NewGroupOn_nome", "PrintWhenFilled_nome"}},
        {"BandCliente", -1, "OnEvaluateExpression", {"NewGroupOn_cliente_id", "NewGroupOn_cidade"}, {"Sum_total"}},
        {"BandPedidos", -1, "BeforePrint", {"PrintWhenFilled_observacao"}, {"Sum_total", "NewGroupOn_nome"}},
        {"RelVendas", -1, "OnStartPage", {}, {"Sum_total", "NewGroupOn_nome", "PrintWhenFilled_nome", "PageCount"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Object) + "." + c.Event);
        Select(c.Object, c.Cell);
        const QStringList items = Items(Combo(c.Event));
        for (const auto& o : c.Offered) EXPECT_TRUE(items.contains(o)) << o.toStdString() << " in " << items.join(' ').toStdString();
        for (const auto& o : c.NotOffered) EXPECT_FALSE(items.contains(o)) << o.toStdString();
    }
    // A generic name typed in binds, registered as the tool registers it when it reads the form.
    Select("LinPedido", 0);
    ASSERT_TRUE(window->SetInspectorValue("OnPrint", "Max_pedido")) << window->Inspector()->objectName().toStdString();
    EXPECT_NE(Doc().StoredText().find("OnPrint = Max_pedido"), std::string::npos);
    // A name that is neither registered nor generic is still refused.
    EXPECT_FALSE(window->SetInspectorValue("OnPrint", "Nada_total"));
}

TEST_F(Designer, FieldsEditorAddsAPersistentFieldThatTakesADisplayFormat) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    Select("QItens");
    QDialog* dlg = window->ShowFieldsEditor();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->objectName(), "FieldsEditor");
    // The fields are read off the GUI thread; the persistent ones are listed meanwhile.
    for (int waited = 0; dlg->property("Busy").toBool() && waited < 20000; waited += 10) QTest::qWait(10);
    ASSERT_FALSE(dlg->property("Busy").toBool());
    auto* list = dlg->findChild<QListWidget*>("FieldsList");
    ASSERT_NE(list, nullptr);
    QStringList names, checked;
    for (int i = 0; i < list->count(); ++i) {
        names << list->item(i)->text();
        if (list->item(i)->checkState() == Qt::Checked) checked << list->item(i)->text();
    }
    EXPECT_EQ(names, QStringList({"seq", "descricao", "quantidade", "preco", "subtotal"}));
    EXPECT_EQ(checked, QStringList({"preco", "subtotal"}));  // the form's persistent fields
    list->item(2)->setSelected(true);
    QTest::mouseClick(dlg->findChild<QPushButton*>("BtAddFields"), Qt::LeftButton);
    // The new field is selected, and the inspector gives it its format and label.
    TComponent* field = Doc().Selection().Component;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Name(), "QItensQuantidade");
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    ASSERT_TRUE(window->SetInspectorValue("DisplayFormat", "#,##0.000"));
    ASSERT_TRUE(window->SetInspectorValue("DisplayLabel", "Qtde."));
    dlg->close();
    ASSERT_TRUE(window->SaveFile((dir / "vendas.lfm").string()));
    const std::string saved = Slurp(dir / "vendas.lfm");
    const size_t at = saved.find("    object QItensQuantidade: T");
    ASSERT_NE(at, std::string::npos) << saved;
    // Inside the dataset it belongs to: after its header, before the next object of the form.
    const size_t query = saved.find("  object QItens: TSQLiteQuery\n");
    ASSERT_NE(query, std::string::npos);
    EXPECT_GT(at, query);
    EXPECT_LT(at, saved.find("\n  object ", query + 1));
    EXPECT_NE(saved.find("      DisplayFormat = '#,##0.000'\n      DisplayLabel = 'Qtde.'\n", at), std::string::npos);
    // The quantities print in that format.
    const auto run = Print(dir / "vendas.lfm", dir / "vendas.prn");
    ASSERT_EQ(run.Status, 0) << run.Err;
}

TEST_F(Designer, BandsAreDrawnInPrintOrderUnderTheirCaptions) {
    // Bands in the file in an order no page prints them.
    std::ofstream(dir / "ordem.lfm") << "object R: TLinhagrafo\n"
                                        "  object Rodape: TLNTextBand\n    BandType = btPageFooter\n  end\n"
                                        "  object Resumo: TLNTextBand\n    BandType = btSumary\n  end\n"
                                        "  object Detalhe: TLNDetailBand\n  end\n"
                                        "  object Cabecalho: TLNTextBand\n    BandType = btPageHeader\n  end\n"
                                        "  object Titulo: TLNTextBand\n    BandType = btTitle\n  end\n"
                                        "  object Colunas: TLNTextBand\n    BandType = btColumnHeader\n  end\n"
                                        "end\n";
    ASSERT_TRUE(window->OpenFile((dir / "ordem.lfm").string()));
    TDesignSurface* s = window->Surface();
    std::vector<std::pair<int, std::string>> drawn;
    for (TLNCustomBand* b : Doc().Report()->Bands()) drawn.emplace_back(s->RectOf({b, -1}).top(), b->Name());
    std::sort(drawn.begin(), drawn.end());
    std::vector<std::string> order;
    for (const auto& d : drawn) order.push_back(d.second);
    EXPECT_EQ(order, (std::vector<std::string>{"Titulo", "Cabecalho", "Colunas", "Detalhe", "Resumo", "Rodape"}));
    // Each band clear of the next, its caption strip between them; a click there selects no band.
    for (size_t i = 1; i < drawn.size(); ++i) EXPECT_GE(drawn[i].first - drawn[i - 1].first, 15);
    auto* title = dynamic_cast<TLNCustomBand*>(Doc().Root()->FindComponent("Titulo"));
    ASSERT_NE(title, nullptr);
    const QRect tr = s->RectOf({title, -1});
    EXPECT_EQ(s->HitTest(tr.center()).Component, title);
    EXPECT_NE(s->HitTest(QPoint(tr.left() + 5, tr.top() - 5)).Component, title);
    // The file keeps its own order: nothing changed.
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(Designer, ANewReportShowsItsSheetAtThePagesWidth) {
    TDesignSurface* s = window->Surface();
    ASSERT_NE(Doc().Report(), nullptr);
    EXPECT_GT(Doc().Report()->Width(), 0);
    EXPECT_GE(s->SheetSize().width(), Doc().Report()->Width());
    EXPECT_GE(s->size().width(), s->SheetSize().width());
    // Painted: the sheet is white where it will take the bands.
    const QImage shot = s->grab().toImage();
    EXPECT_EQ(shot.pixelColor(s->SheetSize().width() / 2, 40), QColor(Qt::white));
    EXPECT_FALSE(Doc().IsModified());
}

// What a drop of Format/Data on the sheet at Pos does, as the person's mouse gives it.
void DropOn(TDesignSurface* S, QPoint Pos, const char* Format, const QString& Data, Qt::KeyboardModifiers Keys = {}) {
    QMimeData mime;
    mime.setData(Format, Data.toUtf8());
    QDragEnterEvent enter(Pos, Qt::CopyAction, &mime, Qt::LeftButton, Keys);
    QApplication::sendEvent(S, &enter);
    QDragMoveEvent move(Pos, Qt::CopyAction, &mime, Qt::LeftButton, Keys);
    QApplication::sendEvent(S, &move);
    QDropEvent drop(QPointF(Pos), Qt::CopyAction, &mime, Qt::LeftButton, Keys);
    QApplication::sendEvent(S, &drop);
}

TEST_F(Designer, AFieldDraggedOntoABandBecomesADataCellAndWithCtrlItsLabelTheColumnsHeader) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    // The field list shows the fields of the dataset the selection reads.
    Select("LinPedido", 0);
    auto* fields = window->findChild<QListWidget*>("FieldList");
    ASSERT_NE(fields, nullptr);
    // The dataset is opened off the GUI thread: the list fills when it has.
    for (int waited = 0; window->FieldListBusy() && waited < 20000; waited += 10) QTest::qWait(10);
    ASSERT_FALSE(window->FieldListBusy());
    QStringList names;
    for (int i = 0; i < fields->count(); ++i) names << fields->item(i)->text();
    EXPECT_TRUE(names.contains("cidade")) << names.join(' ').toStdString();
    EXPECT_EQ(fields->item(static_cast<int>(names.indexOf("cidade")))->data(Qt::UserRole).toString(), "QPedidos.cidade");
    auto* line = dynamic_cast<TLNCustomPrintable*>(Doc().Root()->FindComponent("LinPedido"));
    auto* header = dynamic_cast<TLNCustomPrintable*>(Doc().Root()->FindComponent("LinColunas"));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(header, nullptr);
    const int cells = line->Cells()->Count(), heads = header->Cells()->Count();
    TDesignSurface* s = window->Surface();
    auto* band = dynamic_cast<TLNCustomBand*>(Doc().Root()->FindComponent("BandPedidos"));
    const QRect br = s->RectOf({band, -1});
    // Dropped plain: a data cell at the end of the band's data line, selected.
    DropOn(s, QPoint(br.center().x(), br.bottom() - 3), FieldMimeType, "QPedidos.cidade");
    ASSERT_EQ(line->Cells()->Count(), cells + 1);
    auto* cell = static_cast<TTextCell*>(line->Cells()->Items(cells));
    EXPECT_EQ(cell->FieldName(), "cidade");
    EXPECT_EQ(cell->DataType(), ctData);
    EXPECT_EQ(cell->DataSet(), Doc().Root()->FindComponent("QPedidos"));
    EXPECT_EQ(cell->Width(), 20);  // a text column of no declared size
    EXPECT_EQ(Doc().Selection(), (TDesignSelection{line, cells}));
    EXPECT_EQ(header->Cells()->Count(), heads);
    // With Ctrl: its label in the column header band the detail names, as wide.
    DropOn(s, QPoint(br.center().x(), br.bottom() - 3), FieldMimeType, "QPedidos.total", Qt::ControlModifier);
    ASSERT_EQ(header->Cells()->Count(), heads + 1);
    auto* label = static_cast<TTextCell*>(header->Cells()->Items(heads));
    EXPECT_EQ(label->DataType(), ctLabel);
    EXPECT_EQ(label->Text(), "Total R$");  // the persistent field's DisplayLabel
    EXPECT_EQ(label->Width(), static_cast<TTextCell*>(line->Cells()->Items(cells + 1))->Width());
    // Each drop is one step.
    Doc().Undo();
    Doc().Undo();
    EXPECT_EQ(Doc().StoredText(), Slurp(dir / "vendas.lfm"));
    // A field dropped off every band does nothing.
    const std::string before = Doc().StoredText();
    DropOn(s, QPoint(2, 2), FieldMimeType, "QPedidos.cidade");
    EXPECT_EQ(Doc().StoredText(), before);
}

TEST_F(Designer, APaletteEntryDraggedOntoTheSheetIsMadeWhereItWasDropped) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    TDesignSurface* s = window->Surface();
    auto* band = dynamic_cast<TLNCustomBand*>(Doc().Root()->FindComponent("BandResumo"));
    ASSERT_NE(band, nullptr);
    const size_t lines = band->CompoList().size();
    const QRect br = s->RectOf({band, -1});
    DropOn(s, QPoint(br.center().x(), br.bottom() - 3), ClassMimeType, "TLNTextLine");
    ASSERT_EQ(band->CompoList().size(), lines + 1);
    EXPECT_EQ(Doc().Selection().Component, band->CompoList().back());
    // A band dropped anywhere on the sheet joins the report.
    DropOn(s, QPoint(br.center().x(), br.bottom() - 3), ClassMimeType, "TLNTextBand");
    EXPECT_NE(dynamic_cast<TLNCustomBand*>(Doc().Selection().Component), nullptr);
    EXPECT_TRUE(window->ShownErrors.empty());
}

TEST_F(Designer, F9PreviewsTheReportWhateverIsSelected) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    Select("LinPedido", 1);
    int pages = 0;
    ui->Forms["TLNPreviewForm"] = [&](TComponent* Subject) {
        auto* report = dynamic_cast<TLinhagrafo*>(Subject);
        pages = report ? report->PageStore()->PageCount() : -1;
        return mrOk;
    };
    QAction* preview = Action("ActPreview");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_TRUE(window->findChild<QToolBar*>("ToolBar")->actions().contains(preview));
    preview->trigger();
    WaitForPreview();
    EXPECT_EQ(ui->FormsShown, std::vector<std::string>{"TLNPreviewForm"});
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(Doc().Selection(), (TDesignSelection{Doc().Root()->FindComponent("LinPedido"), 1}));
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(Designer, TheParametersOfTheFormsQueriesAreShownAndTakeValues) {
    std::ofstream(dir / "param.lfm") << "object R: TLinhagrafo\n"
                                        "  DataSet = Q\n"
                                        "  object C: TSQLiteConnection\n    DatabaseName = 'data/vendas.db'\n  end\n"
                                        "  object Q: TSQLiteQuery\n    Connection = C\n"
                                        "    SQL.Strings = (\n      'SELECT id FROM pedidos WHERE emissao >= :inicio AND cliente_id = :cliente')\n"
                                        "    Params = <\n      item\n        DataType = ftDate\n        Name = 'inicio'\n      end>\n"
                                        "  end\n"
                                        "end\n";
    ASSERT_TRUE(window->OpenFile((dir / "param.lfm").string()));
    auto* table = window->findChild<QTableWidget*>("Params");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), "INICIO");
    EXPECT_EQ(table->item(0, 1)->text(), "ftDate");
    EXPECT_EQ(table->item(1, 0)->text(), "CLIENTE");
    EXPECT_EQ(table->item(1, 1)->text(), "ftString");
    // Typed in the row: the queries take it, and the row shows it.
    table->item(0, 2)->setText("2026-01-31");
    EXPECT_TRUE(window->ShownErrors.empty());
    auto* q = dynamic_cast<TQueryParamsAccess*>(Doc().Root()->FindComponent("Q"));
    ASSERT_NE(q, nullptr);
    TFieldValue v;
    ASSERT_TRUE(q->GetParamValue("inicio", v));
    EXPECT_EQ(table->item(0, 2)->text(), "2026-01-31");
    // Not a date: refused, the query keeps what it had.
    EXPECT_FALSE(window->SetParamValue("INICIO", "amanh\xc3\xa3"));
    EXPECT_EQ(window->ShownErrors.size(), 1u);
    EXPECT_EQ(table->item(0, 2)->text(), "2026-01-31");
    // The form stores no value: nothing to save.
    EXPECT_FALSE(Doc().IsModified());
    // Undo and redo read the form again; the values typed stay.
    Select("Q");
    ASSERT_TRUE(window->SetInspectorValue("Tag", "5"));
    Doc().Undo();
    q = dynamic_cast<TQueryParamsAccess*>(Doc().Root()->FindComponent("Q"));
    ASSERT_TRUE(q && q->GetParamValue("inicio", v));
}

// The task a newcomer does with docs/designer.md: from the empty designer to a saved report of
// orders grouped by customer, with the total of each customer and the amounts formatted, made
// with the palette, the inspector's lists, the fields editor and fields dragged onto the bands.
// It prints byte for byte as the same report written by hand.
TEST_F(Designer, NewcomerTaskAGroupedReportWithATotalPrintsAsTheHandWrittenOne) {
    const char* const Sql =
        "SELECT c.nome, p.id AS pedido,"
        " (SELECT sum(i.quantidade * i.preco) FROM itens_pedido i WHERE i.pedido_id = p.id) AS total"
        " FROM pedidos p JOIN clientes c ON c.id = p.cliente_id ORDER BY c.nome, p.id";
    TDesignSurface* s = window->Surface();
    auto drop = [&](const char* Band, const char* Field, bool Label) {
        auto* band = dynamic_cast<TLNCustomBand*>(Doc().Root()->FindComponent(Band));
        ASSERT_NE(band, nullptr) << Band;
        const QRect r = s->RectOf({band, -1});
        DropOn(s, QPoint(r.center().x(), r.bottom() - 3), FieldMimeType, QString("SQLiteQuery1.") + Field,
               Label ? Qt::ControlModifier : Qt::NoModifier);
    };
    auto offered = [&](const char* Event, const QString& Value) {
        EXPECT_TRUE(Items(Combo(Event)).contains(Value)) << Event << " " << Value.toStdString();
        ASSERT_TRUE(window->SetInspectorValue(Event, Value.toStdString()));
    };
    // 1. The page and the data.
    ASSERT_TRUE(window->SetInspectorValue("PageLines", "30"));
    ASSERT_TRUE(window->AddFromPalette("TSQLiteConnection"));
    ASSERT_TRUE(window->SetInspectorValue("DatabaseName", "data/vendas.db"));
    ASSERT_TRUE(window->AddFromPalette("TSQLiteQuery"));
    ASSERT_TRUE(window->SetInspectorValue("Connection", "SQLiteConnection1"));
    // The "..." of SQL opens a text box; what it does with the text typed there:
    auto* query = dynamic_cast<TDataSet*>(Doc().Selection().Component);
    ASSERT_NE(query, nullptr);
    dynamic_cast<TStringList*>(query->ClassInfo().FindProp("SQL")->GetObj(query))->SetText(Sql);
    Doc().Modified();
    // Saved early: the database's name is taken from the form's folder.
    ui->InputAnswers = {(dir / "pedidos.lfm").string()};
    Action("ActSave")->trigger();
    ASSERT_EQ(Doc().FileName(), (dir / "pedidos.lfm").string());
    // 2. A persistent field for the amount, with its format.
    QDialog* fields = window->ShowFieldsEditor();
    ASSERT_NE(fields, nullptr);
    for (int waited = 0; fields->property("Busy").toBool() && waited < 20000; waited += 10) QTest::qWait(10);
    auto* list = fields->findChild<QListWidget*>("FieldsList");
    ASSERT_EQ(list->count(), 3) << fields->findChild<QLabel*>("FieldsMessage")->text().toStdString();
    list->item(2)->setSelected(true);
    QTest::mouseClick(fields->findChild<QPushButton*>("BtAddFields"), Qt::LeftButton);
    fields->close();
    ASSERT_EQ(Doc().Selection().Component->Name(), "SQLiteQuery1Total");
    ASSERT_TRUE(window->SetInspectorValue("DisplayFormat", "#,##0.00"));
    Select("Linhagrafo1");
    ASSERT_TRUE(window->SetInspectorValue("DataSet", "SQLiteQuery1"));
    // 3. The orders: a detail band, two fields dragged in with their labels (Ctrl).
    ASSERT_TRUE(window->AddFromPalette("TLNDetailBand"));
    ASSERT_TRUE(window->SetInspectorValue("DataSet", "SQLiteQuery1"));
    drop("LNDetailBand1", "pedido", true);
    drop("LNDetailBand1", "total", true);
    Select("LNDataLine1", 1);
    ASSERT_TRUE(window->SetInspectorValue("Alignment", "taRightJustify"));
    // 4. The customer: a group band that starts again when the name changes.
    Select("Linhagrafo1");
    ASSERT_TRUE(window->AddFromPalette("TLNGroupBand"));
    ASSERT_TRUE(window->SetInspectorValue("DataBand", "LNDetailBand1"));
    offered("OnEvaluateExpression", "NewGroupOn_nome");
    drop("LNGroupBand1", "nome", false);
    // 5. Its total: a group footer band with the sum of the amounts.
    Select("Linhagrafo1");
    ASSERT_TRUE(window->AddFromPalette("TLNTextBand"));
    ASSERT_TRUE(window->SetInspectorValue("BandType", "btGroupFooter"));
    const std::string footer = Doc().Selection().Component->Name();
    Select("LNGroupBand1");
    ASSERT_TRUE(window->SetInspectorValue("FooterBand", footer));
    drop(footer.c_str(), "pedido", false);
    drop(footer.c_str(), "total", false);
    TComponent* footerLine = Doc().Selection().Component;
    Doc().Select({footerLine, 0});
    ASSERT_TRUE(window->SetInspectorValue("DataType", "ctLabel"));
    ASSERT_TRUE(window->SetInspectorValue("Text", "Total"));
    Doc().Select({footerLine, 1});
    ASSERT_TRUE(window->SetInspectorValue("Alignment", "taRightJustify"));
    offered("OnPrint", "Sum_total");
    EXPECT_TRUE(window->ShownErrors.empty()) << window->ShownErrors.front();
    // 6. Saved, and printed by the tool.
    Action("ActSave")->trigger();
    EXPECT_FALSE(Doc().IsModified());
    // For the pictures of docs/designer.md: the form the task made.
    if (const char* out = std::getenv("LG_DESIGNER_TASK_FORM")) fs::copy_file(dir / "pedidos.lfm", out, fs::copy_options::overwrite_existing);
    const auto made = Print(dir / "pedidos.lfm", dir / "made.prn");
    ASSERT_EQ(made.Status, 0) << made.Err;

    // The same report written by hand.
    std::ofstream(dir / "hand.lfm") << "object Pedidos: TLinhagrafo\n"
        "  DataSet = Q\n  PageLines = 30\n"
        "  object Con: TSQLiteConnection\n    DatabaseName = 'data/vendas.db'\n  end\n"
        "  object Q: TSQLiteQuery\n    Connection = Con\n    SQL.Strings = (\n      '" << Sql << "')\n"
        "    object QTotal: TFloatField\n      FieldName = 'total'\n      DisplayFormat = '#,##0.00'\n    end\n  end\n"
        "  object Colunas: TLNTextBand\n    BandType = btColumnHeader\n"
        "    object LColunas: TLNTextLine\n      TextCells = <\n"
        "        item\n          Text = 'pedido'\n          Width = 8\n        end\n"
        "        item\n          Text = 'total'\n          Width = 14\n        end>\n    end\n  end\n"
        "  object Cliente: TLNGroupBand\n    DataBand = Pedido\n    FooterBand = Rodape\n    OnEvaluateExpression = NewGroupOn_nome\n"
        "    object LCliente: TLNDataLine\n      DataCells = <\n"
        "        item\n          DataSet = Q\n          FieldName = 'nome'\n          Width = 20\n        end>\n    end\n  end\n"
        "  object Pedido: TLNDetailBand\n    DataSet = Q\n    HeaderBand = Colunas\n"
        "    object LPedido: TLNDataLine\n      DataCells = <\n"
        "        item\n          DataSet = Q\n          FieldName = 'pedido'\n          Width = 8\n        end\n"
        "        item\n          Alignment = taRightJustify\n          DataSet = Q\n          FieldName = 'total'\n          Width = 14\n        end>\n    end\n  end\n"
        "  object Rodape: TLNTextBand\n    BandType = btGroupFooter\n"
        "    object LRodape: TLNDataLine\n      DataCells = <\n"
        "        item\n          DataType = ctLabel\n          Text = 'Total'\n          Width = 8\n        end\n"
        "        item\n          Alignment = taRightJustify\n          DataSet = Q\n          FieldName = 'total'\n          OnPrint = Sum_total\n          Width = 14\n        end>\n    end\n  end\n"
        "end\n";
    const auto hand = Print(dir / "hand.lfm", dir / "hand.prn");
    ASSERT_EQ(hand.Status, 0) << hand.Err;
    const std::string bytes = Slurp(dir / "made.prn");
    EXPECT_EQ(bytes, Slurp(dir / "hand.prn")) << Slurp(dir / "pedidos.lfm");
    // A grouped report with a formatted total: a customer's orders summed with two decimals.
    EXPECT_NE(bytes.find("Total"), std::string::npos);
    EXPECT_NE(bytes.find(",00"), std::string::npos);
}

TEST_F(Designer, TheKeyboardResizesCellsAndBandsAndMovesLinesAndBands) {
    ASSERT_TRUE(window->OpenFile((dir / "vendas.lfm").string()));
    TDesignSurface* s = window->Surface();
    Select("LinPedido", 2);
    auto* cell = static_cast<TTextCell*>(Doc().Selection().Object());
    QTest::keyClick(s, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(s, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(s, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(cell->Width(), 45);
    auto* band = dynamic_cast<TLNCustomBand*>(Doc().Root()->FindComponent("BandCabecalho"));
    ASSERT_NE(band, nullptr);
    Select("BandCabecalho");
    const int height = band->Height();
    QTest::keyClick(s, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(band->Height(), height + 4);
    // Alt+Down: the first line of the header band below the second.
    auto* first = dynamic_cast<TLNCustomPrintable*>(Doc().Root()->FindComponent("LinCabecalho1"));
    ASSERT_NE(first, nullptr);
    Select("LinCabecalho1");
    QTest::keyClick(s, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(band->CompoList().back(), first);
    // Each key one step: undone, the file as it was.
    for (int i = 0; i < 5; ++i) Doc().Undo();
    EXPECT_FALSE(Doc().CanUndo());
    EXPECT_EQ(Doc().StoredText(), Slurp(dir / "vendas.lfm"));
    // A cell does not go below one column.
    Select("LinPedido", 0);
    cell = static_cast<TTextCell*>(Doc().Selection().Object());
    for (int i = 0; i < 12; ++i) QTest::keyClick(s, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(cell->Width(), 1);
}
}  // namespace
}  // namespace linhagrafo

int main(int argc, char** argv) {
    // Offscreen, unless screenshots are being taken under an X server (LG_SCREENSHOT_DIR).
    if (!getenv("LG_SCREENSHOT_DIR")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    linhagrafo::QuietQtNotes();
    QApplication app(argc, argv);
    // The designer's own language when the environment names none.
    lgqt::UseLanguage("pt_BR");
    linhagrafo::InstallDesigner();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
