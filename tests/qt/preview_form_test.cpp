// The preview window and control on the offscreen platform, driven by their object names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSpinBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/qt/preview_form.h"
#include "linhagrafo/qt/preview_widget.h"
#include "linhagrafo/qt/printer_dialog.h"
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include "linhagrafo/qt/progress_form.h"
#include "qt_test_util.h"
#include "report/report_fixture.h"

namespace linhagrafo {
namespace {

using testing::ReportFixture;

// A store of its own in a private system folder, holding pages From..To.
class PreviewFormTest : public ReportFixture {
protected:
    // Fills a store of its own and opens the form on it. The start page is set before
    // StartPreview, so pages are numbered from From; Pages(3, 5) stores 3, 4 and 5. With To below
    // From the loop does not run and the store stays empty.
    void Pages(int From, int To) {
        Store = std::make_unique<TLNViewCtrl>();
        Store->SetStartPage(From);
        Store->StartPreview();
        for (int n = From; n <= To; ++n) {
            // Each page declares 20 lines of 40 columns, which fixes the sheet at 460 × 528 pixels
            // at 100 %, and carries its number in capitals, which the search test looks for.
            const std::string page = FormatPageHeader(20, 40) + "\r\nPAGINA " + std::to_string(n) + "\r\n";
            // A page goes in by steps: the store hands out a descriptor, the test writes the bytes
            // and closes it, and PostPage then enters the page.
            const int fd = Store->CreateNewPage();
            ASSERT_EQ(write(fd, page.data(), page.size()), static_cast<ssize_t>(page.size()));
            close(fd);
            Store->PostPage();
        }
        // The control is attached once the pages are in, so the form comes up on the first stored
        // page with its buttons and status text already set.
        Form.LNPreview1->SetViewCtrl(Store.get());
        Form.show();
    }
    // The result of findChild is used without a check, so Name must be the object name of a button
    // that exists.
    bool Enabled(const char* Name) { return Form.findChild<QToolButton*>(Name)->isEnabled(); }
    QAction* Action(const char* Name) { return Form.findChild<QAction*>(Name); }
    // Types into the zoom box as a person would: selecting everything first makes the new text
    // replace the old, and Return makes the form read it.
    void TypeZoom(const QString& Text) {
        QLineEdit* edit = Form.CbZoom->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, Text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Declared before Form on purpose of order: members are destroyed in reverse, so the form,
    // whose control was given a plain pointer to this store, goes first.
    std::unique_ptr<TLNViewCtrl> Store;
    TLNPreviewForm Form;
};

TEST_F(PreviewFormTest, ControlsCarryTheirNamesHintsAndCaptions) {
    EXPECT_EQ(Form.windowTitle(), "Visualizando...");
    EXPECT_EQ(Form.size(), QSize(544, 435));
    const std::pair<const char*, QString> hints[] = {
        {"BtPrint", "Imprimir"}, {"BtFirst", QString::fromUtf8("P\xC3\xA1gina inicial")},
        {"BtPrior", QString::fromUtf8("P\xC3\xA1gina anterior")}, {"BtNext", QString::fromUtf8("Pr\xC3\xB3xima p\xC3\xA1gina")},
        {"BtLast", QString::fromUtf8("\xC3\x9altima p\xC3\xA1gina")}, {"BtExit", "Fechar"}};
    for (const auto& [name, hint] : hints) {
        auto* b = Form.findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->toolTip(), hint) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
    }
    auto* zoom = Form.findChild<QComboBox*>("CbZoom");
    ASSERT_NE(zoom, nullptr);
    QStringList items;
    for (int i = 0; i < zoom->count(); ++i) items << zoom->itemText(i);
    // The order counts as well as the texts: other tests choose items by index, such as 0 for 20
    // %, 3 for 50 %, 5 for 100 % and 7 for 200 %.
    EXPECT_EQ(items, QStringList({"20 %", "30 %", "40 %", "50 %", "75 %", "100 %", "150 %", "200 %"}));
    EXPECT_EQ(zoom->currentText(), "100 %");
    EXPECT_NE(Form.findChild<QStatusBar*>("StatusBar1"), nullptr);
    EXPECT_NE(Form.findChild<TLNPreview*>("LNPreview1"), nullptr);
    // Accented letters are written as UTF-8 bytes. The caption of Botes1 is split into two
    // literals because a hex escape takes in every hex digit that follows, and the "e" after \xB5
    // is one.
    const std::pair<const char*, QString> items2[] = {
        {"SelecionarImpressora1", "&Selecionar Impressora"}, {"Imprimir1", "&Imprimir"}, {"Fechar1", "&Fechar"},
        {"Botes1", QString::fromUtf8("&Bot\xC3\xB5" "es")}, {"BarradeStatus1", "Barra de &Status"},
        {"TelaCheia1", "Tela &Cheia"}, {"Zoom2", "Zoom (+)"}, {"Zoom3", "Zoom (-)"}, {"Zoom4", "Zoom 1:1"},
        {"PrimeiraPagina1", QString::fromUtf8("&Primeira P\xC3\xA1gina")},
        {"PaginaAnterior1", QString::fromUtf8("P\xC3\xA1gina &Anterior")},
        {"ProximaPagina1", QString::fromUtf8("Pr\xC3\xB3&xima P\xC3\xA1gina")},
        {"UltimaPagina1", QString::fromUtf8("\xC3\x9A&ltima P\xC3\xA1gina")},
        {"AjustarLargura1", QString::fromUtf8("Ajustar \xC3\xA0 &largura")},
        {"PaginaInteira1", QString::fromUtf8("P\xC3\xA1gina i&nteira")}, {"Procurar1", "P&rocurar..."}};
    for (const auto& [name, caption] : items2) {
        QAction* a = Action(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(), caption) << name;
    }
    EXPECT_TRUE(Action("Botes1")->isChecked());
    EXPECT_TRUE(Action("BarradeStatus1")->isChecked());
    EXPECT_FALSE(Action("TelaCheia1")->isChecked());
}

TEST_F(PreviewFormTest, NoPageDisablesTheFourButtonsAndCountsPageOneOfZero) {
    Pages(1, 0);  // a run that wrote no page: PageCount = StartPage - 1
    for (const char* b : {"BtFirst", "BtPrior", "BtNext", "BtLast"}) EXPECT_FALSE(Enabled(b)) << b;
    EXPECT_EQ(Form.StatusText(0), QString::fromUtf8("P\xC3\xA1gina 1 de 0"));
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 1);
    // The blank sheet of 80 × 60 cells (10 × 18 pixels).
    EXPECT_EQ(Form.LNPreview1->ViewImage().Bitmap().Width(), 800);
    EXPECT_EQ(Form.LNPreview1->ViewImage().Bitmap().Height(), 1080);
}

TEST_F(PreviewFormTest, PagesThreeToFive) {
    Pages(3, 5);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 3);
    EXPECT_EQ(Form.StatusText(0), QString::fromUtf8("P\xC3\xA1gina 3 de 5"));
    // Page 3 is the first one stored, so there is nothing before it although its number is not 1:
    // the limits come from the store, not from the number 1.
    EXPECT_FALSE(Enabled("BtPrior"));
    EXPECT_FALSE(Enabled("BtFirst"));
    EXPECT_TRUE(Enabled("BtNext"));
    EXPECT_TRUE(Enabled("BtLast"));
    // Two steps from page 3 reach page 5, the last one, where the enabled pair of buttons changes
    // sides.
    QTest::mouseClick(Form.BtNext, Qt::LeftButton);
    QTest::mouseClick(Form.BtNext, Qt::LeftButton);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 5);
    EXPECT_FALSE(Enabled("BtNext"));
    EXPECT_FALSE(Enabled("BtLast"));
    EXPECT_TRUE(Enabled("BtPrior"));
    QTest::mouseClick(Form.BtFirst, Qt::LeftButton);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 3);
    Form.LNPreview1->GotoPage(2);  // not a stored page: nothing changes
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 3);
    Form.LNPreview1->GotoPage(4);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 4);
    // The sheet of a 20 × 40 page: (40 + 6) × 10 by (20 + 2) × 24 pixels.
    EXPECT_EQ(Form.LNPreview1->ViewImage().Width(), 460);
    EXPECT_EQ(Form.LNPreview1->ViewImage().Height(), 528);
}

TEST_F(PreviewFormTest, KeysPageAndZoomAsInAViewer) {
    Pages(1, 4);
    Form.activateWindow();
    // Activation is a request that takes effect later; keyboard focus and window shortcuts need an
    // active window, so the test waits for it before sending keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    QWidget* focus = Form.LNPreview1;
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_PageDown);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 2);
    QTest::keyClick(focus, Qt::Key_End);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 4);
    QTest::keyClick(focus, Qt::Key_PageUp);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 3);
    QTest::keyClick(focus, Qt::Key_Home);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 1);
    EXPECT_EQ(Form.StatusText(0), QString::fromUtf8("P\xC3\xA1gina 1 de 4"));
    QTest::keyClick(focus, Qt::Key_Plus);
    EXPECT_EQ(Form.LNPreview1->GetZoom(), 105);
    // A key press moves the zoom by 5: 100 to 105 with plus, then 100 and 95 with the two presses
    // of minus.
    QTest::keyClick(focus, Qt::Key_Minus);
    QTest::keyClick(focus, Qt::Key_Minus);
    EXPECT_EQ(Form.LNPreview1->GetZoom(), 95);
    QTest::keyClick(focus, Qt::Key_F11);
    EXPECT_TRUE(Form.TelaCheia1->isChecked());
    EXPECT_FALSE(Form.Panel1->isVisible());
    QTest::keyClick(focus, Qt::Key_F11);
    EXPECT_FALSE(Form.TelaCheia1->isChecked());
    EXPECT_TRUE(Form.Panel1->isVisible());
}

TEST_F(PreviewFormTest, ZoomBoxRules) {
    Pages(1, 1);
    struct Case {
        const char* Typed;
        int Zoom;
        int Item;  // -1: the text stays as typed
    } cases[] = {
        {"20", 100, 5},     // 20 or less: 100 % and the item "100 %"
        {"35x", 35, -1},    // only the digits count
        {"abc", 100, 5},    // no digits
        {"1000", 1000, -1}, // no upper limit
        {"99999999999", 100, 5},  // too big to read
        {"7", 100, 5},
    };
    for (const auto& c : cases) {
        // Puts "40 %" in the box before each case, so that a "100 %" found afterwards was written
        // by this case and not left by the one before.
        Form.CbZoom->setCurrentIndex(2);
        TypeZoom(c.Typed);
        EXPECT_EQ(Form.LNPreview1->GetZoom(), c.Zoom) << c.Typed;
        if (c.Item >= 0) {
            EXPECT_EQ(Form.CbZoom->currentIndex(), c.Item) << c.Typed;
            EXPECT_EQ(Form.CbZoom->currentText(), "100 %") << c.Typed;
        } else {
            // A zoom that was accepted leaves the text alone: "35x" gives 35 % yet stays "35x",
            // with no percent sign added.
            EXPECT_EQ(Form.CbZoom->currentText(), c.Typed) << c.Typed;
        }
    }
    // Choosing an item.
    for (const auto& [item, zoom] : {std::pair{0, 20}, std::pair{3, 50}, std::pair{7, 200}}) {
        Form.CbZoom->setCurrentIndex(item);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test emits it by hand to stand for that choice.
        Q_EMIT Form.CbZoom->activated(item);
        EXPECT_EQ(Form.LNPreview1->GetZoom(), zoom) << item;
    }
    // The sheet follows: at 50 % a 460 × 528 sheet is shown as 230 × 264.
    Form.CbZoom->setCurrentIndex(3);
    Q_EMIT Form.CbZoom->activated(3);
    EXPECT_EQ(Form.LNPreview1->ViewImage().Width(), 230);
    EXPECT_EQ(Form.LNPreview1->widget()->size(), QSize(230, 264));
}

TEST_F(PreviewFormTest, ZoomMenuItems) {
    Pages(1, 1);
    // The 20 % is reached by choosing the item, since typing 20 into the box gives 100 %.
    Form.CbZoom->setCurrentIndex(0);
    Q_EMIT Form.CbZoom->activated(0);
    ASSERT_EQ(Form.LNPreview1->GetZoom(), 20);
    Action("Zoom3")->trigger();  // Zoom (-) at 20 %
    // A step down would give 15, below the lowest zoom of 20, so the zoom and the text both stay.
    EXPECT_EQ(Form.LNPreview1->GetZoom(), 20);
    EXPECT_EQ(Form.CbZoom->currentText(), "20 %");
    Action("Zoom4")->trigger();  // Zoom 1:1
    EXPECT_EQ(Form.LNPreview1->GetZoom(), 100);
    EXPECT_EQ(Form.CbZoom->currentIndex(), 5);
    Action("Zoom2")->trigger();  // Zoom (+) from 100 %
    EXPECT_EQ(Form.LNPreview1->GetZoom(), 105);
    // 105 is not one of the items, so the box has to show it as free text.
    EXPECT_EQ(Form.CbZoom->currentText(), "105 %");
    Form.findChild<QAction*>("PopupZoom3")->trigger();
    // The popup item is a separate action with the same effect as Zoom3: 105 less one step of 5 is
    // 100.
    EXPECT_EQ(Form.LNPreview1->GetZoom(), 100);
}

TEST_F(PreviewFormTest, FullScreenRestoresOnlyTheBarsItHid) {
    Pages(1, 1);
    // Hidden beforehand, so that full screen finds only the toolbar left to hide and the way back
    // can be told apart from simply showing both bars.
    Action("BarradeStatus1")->trigger();  // the status bar hidden by the person
    EXPECT_FALSE(Action("BarradeStatus1")->isChecked());
    EXPECT_FALSE(Form.StatusBar1->isVisible());
    Action("TelaCheia1")->trigger();
    EXPECT_TRUE(Action("TelaCheia1")->isChecked());
    // The action's data records what full screen hid: 2 here for the toolbar alone, and 0 again
    // once the normal window is back.
    EXPECT_EQ(Action("TelaCheia1")->data().toInt(), 2) << "only the toolbar was hidden by full screen";
    EXPECT_FALSE(Form.Panel1->isVisible());
    EXPECT_TRUE(Form.windowState() & Qt::WindowFullScreen);
    Action("TelaCheia1")->trigger();
    EXPECT_FALSE(Form.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(Form.Panel1->isVisible()) << "the toolbar comes back";
    EXPECT_FALSE(Form.StatusBar1->isVisible()) << "the status bar stays hidden";
    // Full screen hid the toolbar without touching its menu mark, so the mark still agrees with
    // the toolbar when it returns.
    EXPECT_TRUE(Action("Botes1")->isChecked());
    EXPECT_EQ(Action("TelaCheia1")->data().toInt(), 0);
}

TEST_F(PreviewFormTest, ExecuteWithSomethingElseThanAReportShowsNothing) {
    TLNPreviewForm own;
    TComponent other(nullptr);
    bool shown = false;
    // Should a window appear after all, it is rejected at once; otherwise Execute would wait in
    // its modal loop and the test would hang instead of failing.
    auto watch = lgqt::WhenModalShows([&](QWidget* w) {
        shown = true;
        qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_EQ(own.Execute(&other), QDialog::Rejected);
    EXPECT_EQ(own.Execute(nullptr), QDialog::Rejected);
    EXPECT_FALSE(own.isVisible());
    QTest::qWait(20);  // the poll had its chance to see a window
    EXPECT_FALSE(shown);
    QApplication::processEvents();
}

// A report of N one-line records, "LINHA <n>" on 66-line pages.
void MakeLines(ReportFixture& F, TLinhagrafo* Report, TMemDataSet* Data) {
    (void)F;
    Report->SetDataSet(Data);
    // With 66 lines to a page and one line to a record, 100 records make 2 pages, 150 make 3 and
    // 200 make 4; the page counts expected in the tests below rest on this.
    Report->SetPageLines(66);
    Report->SetPageWidth(40);
    // The title is given in Latin-1, where the byte F3 is an accented o; the printing test expects
    // the same letter in the status bar as a proper Qt string.
    Report->SetTitle("Relat\xF3rio de teste");
}

// Runs real reports through their preview. The interaction, the progress window factory and the
// registered forms are global to the process, so what a test changes there must be undone after
// it.
class PreviewRunTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        InstallQtInteraction();
    }
    // Clears the interaction and the progress factory, then registers the preview forms again,
    // because some tests put a function of their own under "TLNPreviewForm" and the next test
    // would otherwise get it.
    void TearDown() override {
        SetUserInteraction(nullptr);
        SetProgressWindowFactory(nullptr);
        RegisterPreviewForms();
        ReportFixture::TearDown();
    }
};

// Runs Act on the printer dialog once it is shown over the preview window.
[[nodiscard]] std::unique_ptr<QTimer> WhenPrinterDialogShows(std::function<void(TFOxPrinterDialog*)> Act) {
    // The dialog runs its own event loop inside the click that opens it, so the answer has to be
    // set up before that click. The timer looks every 5 ms; the caller owns it and must keep it,
    // since destroying it ends the watch.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    // The callback gets the plain pointer because ownership goes to the caller. It cannot outlive
    // the timer: the connection ends when its sender is destroyed.
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, Act] {
        auto* d = qobject_cast<TFOxPrinterDialog*>(QApplication::activeModalWidget());
        // Another modal window, such as the preview itself, or a dialog not yet visible means
        // trying again at the next tick.
        if (!d || !d->isVisible()) return;
        // Stopped before Act, which may let events run while the dialog is still open; a further
        // tick would then call Act a second time.
        t->stop();
        Act(d);
    });
    timer->start();
    return timer;
}

TEST_F(PreviewRunTest, PrintingFromThePreviewWritesTheReportsBytesAndKeepsThePages) {
    auto* data = Rows(150);
    MakeLines(*this, report, data);
    AddTextBand(btPageHeader, {"CABECALHO"}, true);
    AddDetailField(data, "N", 6);
    // What the report prints by itself.
    report->Print();
    const std::string expected = Printed();
    ASSERT_FALSE(expected.empty());
    std::filesystem::remove(outFile);

    int pagesShown = 0;
    QString title, said;
    // Kept outside the callback below, so that the timer is still alive while the printer dialog
    // waits for its answer.
    std::unique_ptr<QTimer> answer;
    auto watch = lgqt::WhenModalShows([&](QWidget* w) {
        auto* shown = qobject_cast<TLNPreviewForm*>(w);
        ASSERT_NE(shown, nullptr);
        pagesShown = shown->LNPreview1->GetPageCount();
        title = shown->StatusText(1);
        // Armed before the click on BtPrint, which does not come back until the dialog has closed;
        // the status message can therefore be read on the line after it.
        answer = WhenPrinterDialogShows([](TFOxPrinterDialog* d) { QTest::mouseClick(d->BtOk, Qt::LeftButton); });
        QTest::mouseClick(shown->BtPrint, Qt::LeftButton);
        said = shown->StatusBar1->currentMessage();
        // Closing the window is what lets Preview return to the test.
        QTest::mouseClick(shown->BtExit, Qt::LeftButton);
    });
    report->Preview();  // the default path: the Qt window, modal
    EXPECT_EQ(pagesShown, 3);
    EXPECT_EQ(title, QString::fromUtf8("Relat\xC3\xB3rio de teste"));
    // Compared with == inside EXPECT_TRUE, so a failure shows the message and not two whole print
    // files.
    EXPECT_TRUE(Printed() == expected) << "the preview's print differs from the report's own";
    EXPECT_EQ(said, QString::fromUtf8("3 p\xC3\xA1ginas enviadas para Arquivo"));
    EXPECT_EQ(report->State(), stNone);
    EXPECT_EQ(report->PageStore()->PageCount(), 3) << "the previewed pages stay";
    EXPECT_TRUE(report->PageStore()->ValidPage(3));
}

// Print from the preview, the pages chosen in the printer dialog: the bytes are those of the
// report printed with the same pages (as print --pages does), and the report's own range is
// left as it was.
TEST_F(PreviewRunTest, PrintingFromThePreviewSendsThePagesChosen) {
    // One way of choosing pages, told twice: Choose makes the choice in the dialog, Pages gives
    // the same choice as text for the reference print, and Sent is the number of pages the status
    // bar must announce.
    struct TCase {
        const char* Name;
        std::function<void(TFOxPrinterDialog*)> Choose;
        const char* Pages;  // as print --pages takes them; "" all
        int Sent;
    };
    const TCase cases[] = {
        {"all pages", [](TFOxPrinterDialog*) {}, "", 4},
        {"the page shown (2)", [](TFOxPrinterDialog* d) { QTest::mouseClick(d->RbCurrent, Qt::LeftButton); }, "2", 1},
        {"a range",
         [](TFOxPrinterDialog* d) {
             QTest::mouseClick(d->Rb2, Qt::LeftButton);
             d->Edit1->setText("2");
             d->Edit2->setText("3");
         },
         "2-3", 2},
        {"a list",
         [](TFOxPrinterDialog* d) {
             QTest::mouseClick(d->RbPages, Qt::LeftButton);
             // Typed out of order and with a space, while the reference uses "1,4": the pages are
             // printed in ascending order whatever the order typed.
             QTest::keyClicks(d->EdPages, "4, 1");
         },
         "1,4", 2},
    };
    auto* data = Rows(200);
    MakeLines(*this, report, data);
    AddTextBand(btPageHeader, {"CABECALHO"}, true);
    AddDetailField(data, "N", 6);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TPageSpan> spans;
        // For all pages nothing is parsed and spans stays empty, which SetPageList takes as no
        // restriction.
        if (*c.Pages) {
            ASSERT_TRUE(ParsePageList(c.Pages, spans));
        }
        report->SetPageList(spans);
        report->Print();
        const std::string expected = Printed();
        std::filesystem::remove(outFile);
        // Puts the report back to all pages after the reference print. Without this the preview
        // would start from the restricted list, and the checks at the end of the case could not
        // show that the dialog left the report alone.
        report->SetPageRange(0, 0);

        QString said, offered;
        bool listShown = false;
        std::unique_ptr<QTimer> answer;
        auto watch = lgqt::WhenModalShows([&](QWidget* w) {
            auto* shown = qobject_cast<TLNPreviewForm*>(w);
            ASSERT_NE(shown, nullptr);
            shown->BtNextClick();  // page 2 is the one shown
            answer = WhenPrinterDialogShows([&](TFOxPrinterDialog* d) {
                // Label and visibility are read before Choose changes the dialog and before OK
                // closes it.
                offered = d->RbCurrent->text();
                listShown = d->RbPages->isVisible() && d->EdPages->isVisible();
                c.Choose(d);
                QTest::mouseClick(d->BtOk, Qt::LeftButton);
            });
            QTest::mouseClick(shown->BtPrint, Qt::LeftButton);
            said = shown->StatusBar1->currentMessage();
            shown->BtExitClick();
        });
        report->Preview();
        EXPECT_EQ(offered, QString::fromUtf8("P\xC3\xA1gina atual (2)"));
        EXPECT_TRUE(listShown);
        EXPECT_TRUE(Printed() == expected) << "the preview's print differs from print --pages " << c.Pages;
        // The wording follows the number: one page gives "página enviada", more give "páginas
        // enviadas".
        EXPECT_EQ(said, QString::fromUtf8((std::to_string(c.Sent) + (c.Sent == 1 ? " p\xC3\xA1gina enviada" : " p\xC3\xA1ginas enviadas") +
                                           " para Arquivo").c_str()));
        EXPECT_TRUE(report->AllPages()) << "the report's own range changed";
        EXPECT_TRUE(report->PageList().empty());
        std::filesystem::remove(outFile);
    }
}

// A list that does not read keeps the dialog open and says why; nothing is printed.
TEST_F(PreviewRunTest, APageListThatDoesNotReadIsRefusedWithItsReason) {
    auto* data = Rows(100);
    MakeLines(*this, report, data);
    AddDetailField(data, "N", 6);
    auto person = std::make_shared<TScriptedInteraction>();
    bool stayedOpen = false;
    std::unique_ptr<QTimer> answer;
    auto watch = lgqt::WhenModalShows([&](QWidget* w) {
        auto* shown = qobject_cast<TLNPreviewForm*>(w);
        ASSERT_NE(shown, nullptr);
        answer = WhenPrinterDialogShows([&](TFOxPrinterDialog* d) {
            QTest::mouseClick(d->RbPages, Qt::LeftButton);
            // A range that runs backwards, so it is refused although it consists of valid
            // characters.
            QTest::keyClicks(d->EdPages, "3-1");
            {
                // The refusal goes through the interaction seam: a scripted person reads it.
                TScopedInteraction scripted(person);
                // Only this click runs under the scripted person, who records the refusal in
                // Shown. The scope ends right after it, which brings the earlier interaction back
                // before Cancel is pressed.
                QTest::mouseClick(d->BtOk, Qt::LeftButton);
            }
            // Read before Cancel, which closes the dialog in either case.
            stayedOpen = d->isVisible();
            QTest::mouseClick(d->BtCancel, Qt::LeftButton);
        });
        QTest::mouseClick(shown->BtPrint, Qt::LeftButton);
        shown->BtExitClick();
    });
    report->Preview();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(person->Shown.size(), 1u);
    // The reason quotes the text as it was typed, so the person can see which entry was refused.
    EXPECT_NE(person->Shown[0].Text.find("\"3-1\""), std::string::npos) << person->Shown[0].Text;
    EXPECT_FALSE(std::filesystem::exists(outFile)) << "something was printed";
}

TEST_F(PreviewRunTest, TheControlFollowsItsReportAndForgetsItWhenItIsFreed) {
    auto* data = Rows(100);
    MakeLines(*this, report, data);
    AddDetailField(data, "N", 6);
    // An empty handler takes the place of the window, so Preview only fills the page store and
    // returns without waiting for anyone.
    report->OnShowPreview = [](TPersistent*) {};
    report->Preview();
    TLNPreview preview;
    EXPECT_EQ(preview.size(), QSize(250, 250));
    EXPECT_EQ(preview.GetZoom(), 100);
    preview.SetReport(report);
    EXPECT_EQ(preview.Report(), report);
    EXPECT_EQ(preview.GetPageNumber(), 1);
    EXPECT_EQ(preview.GetPageCount(), 2);
    preview.LastPage();
    EXPECT_EQ(preview.GetPageNumber(), 2);
    preview.NextPage();  // past the last page: nothing changes
    EXPECT_EQ(preview.GetPageNumber(), 2);
    preview.SetZoom(5);
    // The control itself raises a lower zoom to 20, so the limit also holds for callers that do
    // not go through the form.
    EXPECT_EQ(preview.GetZoom(), 20);
    // Frees the report while the control still refers to it. The fixture's own pointer is cleared
    // next, as it would otherwise point to a destroyed object.
    form.reset();  // the report goes with its form
    report = nullptr;
    EXPECT_EQ(preview.Report(), nullptr);
    // Without a report the page number is 0, unlike an attached store with no pages, which counts
    // as page 1 of 0.
    EXPECT_EQ(preview.GetPageNumber(), 0);
    EXPECT_EQ(preview.GetPageCount(), 0);
    preview.Print();  // no report: nothing to do
    preview.PrinterSetup();
    preview.SetReport(nullptr);
    EXPECT_EQ(preview.GetPageNumber(), 0);
}

TEST_F(PreviewRunTest, OnShowPreviewReplacesTheWindow) {
    auto* data = Rows(3);
    MakeLines(*this, report, data);
    AddDetailField(data, "N", 6);
    int fired = 0;
    report->OnShowPreview = [&](TPersistent*) { ++fired; };
    // Takes the place of the real window, so a preview that ignored the handler would fail here at
    // once and not block in a modal loop.
    RegisterQtForm("TLNPreviewForm", [](TComponent*) -> TModalResult {
        ADD_FAILURE() << "the window was shown";
        return mrCancel;
    });
    report->Preview();
    EXPECT_EQ(fired, 1);
}

TEST_F(PreviewRunTest, CancelarEndsARunOfTenToTheFifthRecords) {
    auto* data = Rows(100000);
    MakeLines(*this, report, data);
    AddDetailField(data, "N", 6);
    // Asks for the progress window, which holds the button that the test presses.
    report->SetShowProgres(true);
    int windows = 0;
    RegisterQtForm("TLNPreviewForm", [&](TComponent*) {
        ++windows;
        return mrOk;
    });
    // Stays -1 if no progress window is found, so the later check for 0 also proves that the
    // window was there.
    int percent = -1;
    // When the third page starts, the person presses "Cancelar"; the click reaches the window
    // when the run next lets events be processed.
    report->OnStartPage = [&](TPersistent*) {
        // PageCount counts the pages already posted, so it is 2 when the third page begins. The
        // test acts at that moment alone, and the handler returns at once for other pages.
        if (report->PageStore()->PageCount() != 2) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* bar = qobject_cast<TLNBarFormN*>(w)) {
                EXPECT_TRUE(bar->isVisible());
                percent = bar->ProgressBar1->value();
                QMetaObject::invokeMethod(bar->BitBtn1, "click", Qt::QueuedConnection);
            }
    };
    report->Preview();
    EXPECT_EQ(report->State(), stNone);
    EXPECT_EQ(windows, 0) << "a cancelled preview shows nothing";
    // Two pages hold at most 132 records, about 0.13 % of 100 000, which shows as 0 in whole
    // percent.
    EXPECT_EQ(percent, 0) << "two pages of 66 lines are 0 % of 100 000 records";
    TLNViewCtrl* store = report->PageStore();
    // Pages 1 and 2 were written, the third had begun: the store holds only those written.
    EXPECT_GE(store->PageCount(), 2);
    // The queued click is handled only when events are next processed, and the third page may be
    // finished by then, so both 2 and 3 are right.
    EXPECT_LE(store->PageCount(), 3);
    for (int n = 1; n <= store->PageCount(); ++n) EXPECT_TRUE(store->ValidPage(n)) << n;
    EXPECT_FALSE(store->ValidPage(store->PageCount() + 1));
    // The progress window must be destroyed after a cancelled run and not merely hidden, since
    // hidden windows are listed here too.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TLNBarFormN*>(w), nullptr);
}

TEST_F(PreviewFormTest, ThePageBoxJumpsToThePageTypedAndFollowsThePages) {
    Pages(1, 12);
    QApplication::setActiveWindow(&Form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    auto* box = Form.findChild<QSpinBox*>("EdPage");
    auto* of = Form.findChild<QLabel*>("LbPageCount");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(of, nullptr);
    Form.UpdateButtons();
    EXPECT_EQ(box->value(), 1);
    EXPECT_EQ(of->text(), "de 12");
    box->setFocus();
    // Selected first so that the 3 replaces the 1 already in the box and is not added to it.
    box->selectAll();
    QTest::keyClicks(box, "3");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 3);
    EXPECT_EQ(Form.StatusText(0), QString::fromUtf8("P\xC3\xA1gina 3 de 12"));
    // PageDown and End reach the window though the box has the focus.
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_PageDown);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 4);
    EXPECT_EQ(box->value(), 4);
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 12);
    Form.CbZoom->lineEdit()->setFocus();
    // In a text field Home would normally move the cursor; here the window takes the key first and
    // goes to page 1.
    QTest::keyClick(Form.CbZoom->lineEdit(), Qt::Key_Home);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 1);
    // A page past the last goes to the last.
    Form.GoToPage(99);
    // The form brings 99 down to 12, while GotoPage of the control ignores a page that is not
    // stored.
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 12);
    EXPECT_EQ(box->value(), 12);
}

TEST_F(PreviewFormTest, FindGoesToTheNextPageWithTheTextAndF3Repeats) {
    Pages(1, 12);
    QApplication::setActiveWindow(&Form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    auto* find = Form.findChild<QLineEdit*>("EdFind");
    ASSERT_NE(find, nullptr);
    find->setText("pagina 1");  // pages 1, 10, 11, 12; letter case aside
    // The first search includes the page on view, so page 1 finds itself; repeating it goes on
    // from the page after the last hit. Page 10 matches because the text may be part of a longer
    // one.
    EXPECT_EQ(Form.FindNext(), 1);
    EXPECT_EQ(Form.FindNext(), 10);
    QTest::keyClick(&Form, Qt::Key_F3);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 11);
    EXPECT_EQ(Form.FindNext(), 12);
    EXPECT_EQ(Form.FindNext(), 1);  // round again from the start
    find->setText("nada disso");
    // 0 means that no page has the text. The page on view stays where it was and the status bar
    // gives the reason.
    EXPECT_EQ(Form.FindNext(), 0);
    EXPECT_EQ(Form.LNPreview1->GetPageNumber(), 1);
    EXPECT_NE(Form.StatusText(1).indexOf(QString::fromUtf8("n\xC3\xA3o foi encontrado")), -1);
}

TEST_F(PreviewFormTest, FitWidthAndFitPageZoomTheSheetToTheWindow) {
    Pages(1, 2);
    Form.resize(900, 700);
    // Lets the resize reach the layout, so the viewport has its new size when the fit is worked
    // out from it.
    QApplication::processEvents();
    Form.FitWidthClick();
    const int width = Form.LNPreview1->widget()->width();
    EXPECT_LE(width, Form.LNPreview1->viewport()->width());
    // The zoom is a whole percent, and one percent of a 460 pixel sheet is 4.6 pixels, so an exact
    // fit cannot be expected; 40 pixels leave room for rounding and a margin.
    EXPECT_GE(width, Form.LNPreview1->viewport()->width() - 40);
    Form.FitPageClick();
    EXPECT_LE(Form.LNPreview1->widget()->height(), Form.LNPreview1->viewport()->height());
    // The whole page must fit both ways, so the tighter of the two directions decides the zoom.
    EXPECT_LE(Form.LNPreview1->widget()->width(), Form.LNPreview1->viewport()->width());
    EXPECT_EQ(Form.CbZoom->currentText(), QString::number(Form.LNPreview1->GetZoom()) + " %");
    // Every button says what it does to a screen reader too, the glyph buttons by their hint.
    for (QToolButton* b : Form.Panel1->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
        if (!b->toolTip().isEmpty()) {
            EXPECT_EQ(b->accessibleName(), b->toolTip()) << b->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace linhagrafo
