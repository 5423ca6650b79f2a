/*
 * Drives the printer dialog with simulated clicks, keys and selections and checks what reaches the
 * manager, the stored settings text and the components that open the dialog. Apart from the CUPS
 * test at the end, a test first builds a fixture, which supplies the manager behind f.M(), a
 * settings folder and a scripted person that records messages, and then the dialog, which takes
 * its opening state from that manager. Calls that open a modal window block, so the watch from
 * WhenModalShows has to be armed before them and kept alive while they run. Facts seen inside a
 * watch are copied to locals and checked after the call returns.
 */
#include "linhagrafo/qt/printer_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialog_test_util.h"
#include "printer/cups_server_util.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/settings.h"
#include "linhagrafo/qt/driver_editor.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/report/direct_print.h"
#include "linhagrafo/report/printer_dialog_component.h"
#include "linhagrafo/report/report.h"
#include "qt_test_util.h"

namespace linhagrafo {
namespace {

using lgqt::TDialogFixture;

// The order matters: tests refer to these printers by position, so "Rede" is index 2, and the
// dialog's file entry comes after them as index 3. Inserting a printer here shifts those numbers.
TSystemPrinterList ThreePrinters() {
    TSystemPrinterList l;
    l.Printers = {{"Epson LX-300", "LPT1:"}, {"Serial", "COM1:"}, {"Rede", "\\\\localhost\\rede"}};
    l.Current = 0;
    return l;
}

// Three system printers (one on a serial port, which cannot take the stream), the file entry,
// and the models PADRAO, EPSON and PREVIEW.
struct TPrinterDialogFixture : TDialogFixture {
    // EPSON starts as a copy of the page NewModelPage(0) gives and differs by its name. It is put
    // into the manager before a test builds its dialog, so CbDrivers can offer it.
    TPrinterDialogFixture() : TDialogFixture(ThreePrinters()) {
        TDrvItem epson(NewModelPage(0));
        epson.Page.Name.Set("EPSON");
        M().PutDriver(epson);
    }
    // findText gives -1 for a name that is not in the list, and setCurrentIndex(-1) would leave
    // the combo box with no selection, so Name has to match the entry's text.
    static int Entry(TFOxPrinterDialog& D, const QString& Name) { return D.CbPrinters->findText(Name); }
};

// Sends the focus-out event straight to the edit instead of moving the focus. sendEvent returns
// after the event is handled, so the caller can check the edit's text on the next line.
void LeaveEdit(QLineEdit* Edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Edit, &out);
}

TEST(PrinterDialog, OpensOnTheManagersChoices) {
    TPrinterDialogFixture f;
    // Both values differ from the fixture's starting ones (PADRAO, spool on), so the checks below
    // show that the dialog read the manager and did not just open on defaults.
    f.M().SetDriverName("EPSON");
    f.M().SetUseSpool(false);
    TFOxPrinterDialog d;
    EXPECT_EQ(d.windowTitle(), "Imprimir");
    // The design's client area at least; wider where the captions want it (layouts).
    EXPECT_TRUE(lgqt::AtDesignSize(d, QSize(353, 332))) << d.width() << "x" << d.height();
    // Three system printers plus the file entry; the file entry is last, at index 3.
    EXPECT_EQ(d.CbPrinters->count(), 4);
    EXPECT_EQ(d.CbPrinters->itemText(3), "Arquivo");
    EXPECT_EQ(d.CbPrinters->currentText(), "Epson LX-300");
    EXPECT_EQ(d.Label5->text(), "LPT1:");
    EXPECT_EQ(d.Lb1->text(), "");
    EXPECT_EQ(d.BtProp->text(), "&Propriedades");
    EXPECT_EQ(d.BtProp->property("Tag").toInt(), 0);
    EXPECT_EQ(d.CbDrivers->currentText(), "EPSON");
    EXPECT_TRUE(d.Cb1->isChecked());  // spool off
    EXPECT_TRUE(d.Rb1->isChecked());
    EXPECT_TRUE(d.Edit1->isReadOnly());
    EXPECT_EQ(d.Edit1->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(d.Cb1->text(), QString::fromUtf8("Imprimir diretamente na impressora (não usar spool)."));
    // Every documented control is found by its name.
    for (const char* name : {"CbPrinters", "BtProp", "Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Lb1",
                             "Cb1", "CbDrivers", "BtInsert", "BtEdit", "BtDelete", "Rb1", "Rb2", "Edit1", "Edit2",
                             "BtCancel", "BtOk"})
        EXPECT_NE(d.findChild<QWidget*>(name), nullptr) << name;
}

TEST(PrinterDialog, TheFileEntryBrowsesForTheOutputFile) {
    TPrinterDialogFixture f;
    TFOxPrinterDialog d;
    d.CbPrinters->setCurrentIndex(TPrinterDialogFixture::Entry(d, "Arquivo"));
    EXPECT_EQ(d.BtProp->text(), "Procurar...");
    EXPECT_EQ(d.BtProp->property("Tag").toInt(), 1);
    EXPECT_EQ(f.M().PrinterIndex(), 3);  // the selection reaches the manager at once

    // The file lies in the fixture's folder, and its name is distinctive enough to be searched for
    // in the settings text further down.
    const std::string out = f.Folder / "saida.txt";
    QString title;
    // Armed before the click because the click does not return until the file dialog has closed;
    // the lambda runs from that dialog's own event loop.
    const auto watch = lgqt::WhenModalShows([&](QWidget* w) {
        auto* open = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->objectName(), "OpenDlg");
        title = open->windowTitle();
        open->selectFile(QString::fromStdString(out));
        // QFileDialog declares accept() protected, while QDialog has it public. The call through
        // the base still dispatches virtually, so the file dialog's own handling of the selected
        // file runs.
        static_cast<QDialog*>(open)->accept();
    });
    QTest::mouseClick(d.BtProp, Qt::LeftButton);
    EXPECT_EQ(title, QString::fromUtf8("Direcionar Impressão Para o Arquivo..."));
    EXPECT_EQ(f.M().OutFile(), out);
    // With the file entry chosen, the manager's port is the output file itself, which is also what
    // Label5 shows.
    EXPECT_EQ(f.M().PrinterPort(), out);
    EXPECT_EQ(d.Label5->text(), QString::fromStdString(out));
    EXPECT_NE(f.MachineSettings().find("saida.txt"), std::string::npos);  // stored at once

    // Back on a printer, the button is the printer's setup again.
    d.CbPrinters->setCurrentIndex(0);
    EXPECT_EQ(d.BtProp->text(), "&Propriedades");
    EXPECT_EQ(d.BtProp->property("Tag").toInt(), 0);
}

TEST(PrinterDialog, CancellingTheFileChoiceChangesNothing) {
    TPrinterDialogFixture f;
    TFOxPrinterDialog d;
    d.CbPrinters->setCurrentIndex(TPrinterDialogFixture::Entry(d, "Arquivo"));
    // Taken after the file entry is selected, so the comparison at the end covers just the
    // cancelled file dialog.
    const std::string before = f.MachineSettings();
    const auto watch = lgqt::WhenModalShows([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    QTest::mouseClick(d.BtProp, Qt::LeftButton);
    EXPECT_EQ(f.M().OutFile(), "");
    EXPECT_EQ(f.MachineSettings(), before);
}

TEST(PrinterDialog, PropertiesOfARealPrinterOpenTheSetupOfItsQueue) {
    TPrinterDialogFixture f;
    TFOxPrinterDialog d;
    std::vector<std::string> asked;
    // Replaces the system setup with a recorder, so the click opens no window and needs no watch;
    // the test sees which queue name the button passes on.
    d.SystemPrinterSetup = [&](const std::string& Queue) { asked.push_back(Queue); };
    d.CbPrinters->setCurrentIndex(TPrinterDialogFixture::Entry(d, "Rede"));
    QTest::mouseClick(d.BtProp, Qt::LeftButton);
    // Stops the test here if the hook was not called exactly once, since the next line reads
    // element 0.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Rede");
    EXPECT_EQ(d.SystemPrinter(), "Rede");
}

TEST(PrinterDialog, EditAndDeleteFollowTheDriverChosen) {
    TPrinterDialogFixture f;
    TFOxPrinterDialog d;
    struct Case {
        const char* Driver;
        bool Edit, Delete;
    } cases[] = {
        {"PREVIEW", false, false},  // built in: nothing to edit or delete
        {"PADRAO", true, false},    // every run falls back on it: edited, never deleted
        {"EPSON", true, true},
    };
    for (const auto& c : cases) {
        d.CbDrivers->setCurrentIndex(d.CbDrivers->findText(c.Driver));
        EXPECT_EQ(d.BtEdit->isEnabled(), c.Edit) << c.Driver;
        EXPECT_EQ(d.BtDelete->isEnabled(), c.Delete) << c.Driver;
    }
}

TEST(PrinterDialog, OkWithoutChangesKeepsTheManagersSettings) {
    TPrinterDialogFixture f;
    f.M().SetDriverName("EPSON");
    f.M().SetUseSpool(false);
    f.M().SetPrinterIndex(2);
    // Snapshot after the preparation and before the dialog exists, so a difference at the end can
    // come only from opening the dialog or pressing Ok.
    const std::string before = f.MachineSettings();
    TFOxPrinterDialog d;
    const auto watch = lgqt::WhenModalShows([&](QWidget*) { QTest::mouseClick(d.BtOk, Qt::LeftButton); });
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(f.M().DriverName(), "EPSON");
    EXPECT_FALSE(f.M().UseSpool());
    EXPECT_EQ(f.M().PrinterIndex(), 2);
    EXPECT_EQ(f.MachineSettings(), before);
    // Index 2 is "Rede", a printer the dialog accepts, so Ok must not bring up a message.
    EXPECT_TRUE(f.Person->Shown.empty());
}

TEST(PrinterDialog, WithoutACurrentPrinterTheFirstUsableOneIsOffered) {
    struct TCase {
        const char* Why;
        TSystemPrinterList Printers;
        QString Offered;
    };
    TSystemPrinterList one;
    one.Printers = {{"Epson LX-300", "LPT1:"}};
    one.Current = -1;  // a queue, confirmed, but no default destination
    // Index 0 is the serial printer, which cannot take the stream, so the offer has to skip it and
    // land on index 1, "Rede".
    TSystemPrinterList serialFirst;
    serialFirst.Printers = {{"Serial", "COM1:"}, {"Rede", "\\\\localhost\\rede"}};
    serialFirst.Current = -1;
    const TCase cases[] = {
        {"the only printer", one, "Epson LX-300"},
        {"the first that can take the stream", serialFirst, "Rede"},
        {"no printer at all: the file", TSystemPrinterList{}, "Arquivo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        // Uses the base fixture because each case needs its own printer list. It is rebuilt in
        // every turn, so the choice stored by one case cannot leak into the next.
        lgqt::TDialogFixture f(c.Printers);
        // Guards the premise: the manager has no printer selected, so the entry seen below is the
        // dialog's own offer.
        ASSERT_EQ(f.M().PrinterIndex(), -1);
        TFOxPrinterDialog d;
        EXPECT_EQ(d.CbPrinters->currentText(), c.Offered);
        const auto watch = lgqt::WhenModalShows([&](QWidget*) { QTest::mouseClick(d.BtOk, Qt::LeftButton); });
        EXPECT_TRUE(d.Execute());
        // The offer becomes the manager's selection once Ok is pressed, although nobody touched
        // the combo box.
        EXPECT_EQ(f.M().SelectedDisplayName(), c.Offered.toStdString());
        EXPECT_TRUE(f.Person->Shown.empty());
    }
}

TEST(PrinterDialog, OkStoresSpoolAndDriverCancelLeavesThem) {
    // The same three changes are made in both turns and just the closing button differs, so what
    // differs afterwards is the work of Ok.
    for (bool ok : {true, false}) {
        TPrinterDialogFixture f;
        const std::string before = f.MachineSettings();
        TFOxPrinterDialog d;
        d.CbPrinters->setCurrentIndex(TPrinterDialogFixture::Entry(d, "Rede"));
        d.CbDrivers->setCurrentIndex(d.CbDrivers->findText("EPSON"));
        // Cb1 is the inverse of the manager's flag: checked means UseSpool false. Hence the
        // expectation !ok below: false after Ok, still true after Cancel.
        d.Cb1->setChecked(true);
        const auto watch = lgqt::WhenModalShows([&](QWidget*) { QTest::mouseClick(ok ? d.BtOk : d.BtCancel, Qt::LeftButton); });
        EXPECT_EQ(d.Execute(), ok);
        EXPECT_EQ(f.M().DriverName(), ok ? "EPSON" : "PADRAO") << ok;
        EXPECT_EQ(f.M().UseSpool(), !ok) << ok;
        // The printer choice reached the manager when it was made, Ok or not.
        EXPECT_EQ(f.M().PrinterIndex(), 2) << ok;
        const std::string stored = f.MachineSettings();
        if (ok) {
            // The three values of the printer choices, and the drivers as they were.
            TRegistry reg(srMachine, f.Folder.Path());
            ASSERT_TRUE(reg.OpenKey(PrinterSettingsKey, false));
            // Vector equality also compares the order, so this fixes the names, their number and
            // their sequence in the key.
            EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"OutFile", "UseSpool", "Driver"}));
            EXPECT_EQ(reg.ReadString("OutFile"), "");
            EXPECT_EQ(reg.ReadInteger("UseSpool"), 0);
            EXPECT_EQ(reg.ReadString("Driver"), "EPSON");
            // Cuts the text from the printers section to its end, leaving out the three values
            // that Ok rewrites. If the section were missing, find would give npos and substr would
            // throw, failing the test.
            const auto drivers = [](const std::string& Text) { return Text.substr(Text.find("Enum\\Printers]")); };
            EXPECT_EQ(drivers(stored), drivers(before));
        } else {
            // The manager is on index 2 by now, yet the text is unchanged: picking a system
            // printer alters the manager without writing to the settings.
            EXPECT_EQ(stored, before);
        }
    }
}

TEST(PrinterDialog, AnInvalidPortIsRefusedAndTheDialogStaysOpen) {
    TPrinterDialogFixture f;
    TFOxPrinterDialog d;
    // Shown without Execute, so the click on Ok returns here and the dialog can be examined while
    // it is still open.
    d.show();
    d.CbPrinters->setCurrentIndex(TPrinterDialogFixture::Entry(d, "Serial"));
    EXPECT_EQ(d.Label5->text(), "NUL:");
    EXPECT_EQ(d.Lb1->text(), QString::fromUtf8("Dispositivo inválido !"));
    const std::string before = f.MachineSettings();
    // A pending change that differs from the manager's value; without it, the later check that
    // nothing was stored would prove nothing.
    d.Cb1->setChecked(true);
    QTest::mouseClick(d.BtOk, Qt::LeftButton);
    ASSERT_EQ(f.Person->Shown.size(), 1u);
    EXPECT_EQ(f.Person->Shown[0].Text,
              "O dispositovo ao qual está conectada a impressora\nSerial não é válido para este tipo\nde impressão.");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(f.M().UseSpool());  // nothing stored
    EXPECT_EQ(f.MachineSettings(), before);
    // Another printer, and Ok goes through.
    d.CbPrinters->setCurrentIndex(0);
    // Cb1 is still checked from before the refusal, so this second Ok is the one that turns the
    // spool off.
    QTest::mouseClick(d.BtOk, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(f.M().UseSpool());
}

TEST(PrinterDialog, TheInvalidPortMessageIsAQtMessageBox) {
    TPrinterDialogFixture f;
    // Takes the place of the fixture's scripted person until the end of the test, so messages open
    // as real windows. Declared after the fixture, it is destroyed first.
    TScopedInteraction qt(std::make_shared<TQtInteraction>());
    TFOxPrinterDialog d;
    d.show();
    d.CbPrinters->setCurrentIndex(TPrinterDialogFixture::Entry(d, "Serial"));
    QString text;
    const auto watch = lgqt::WhenModalShows([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        // Closes the message box alone; the printer dialog beneath it must stay visible.
        box->accept();
    });
    QTest::mouseClick(d.BtOk, Qt::LeftButton);
    EXPECT_EQ(text, QString::fromUtf8("O dispositovo ao qual está conectada a impressora\nSerial não é válido para este "
                                      "tipo\nde impressão."));
    EXPECT_TRUE(d.isVisible());
}

TEST(PrinterDialog, PageEditsAreEditableOnlyForARange) {
    TPrinterDialogFixture f;
    TFOxPrinterDialog d;
    QTest::mouseClick(d.Rb2, Qt::LeftButton);
    EXPECT_TRUE(d.Rb2->isChecked());
    EXPECT_FALSE(d.Edit1->isReadOnly());
    EXPECT_EQ(d.Edit2->focusPolicy(), Qt::StrongFocus);
    d.Edit1->setText("2");
    d.Edit2->setText("4");
    EXPECT_FALSE(d.AllPages());
    EXPECT_EQ(d.FromPage(), 2);
    EXPECT_EQ(d.ToPage(), 4);
    QTest::mouseClick(d.Rb1, Qt::LeftButton);
    EXPECT_TRUE(d.Edit1->isReadOnly());
    EXPECT_EQ(d.Edit1->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(d.AllPages());
    // The edits still hold "2" and "4" at this point, so the zeros come from the radio button and
    // not from empty text.
    EXPECT_EQ(d.FromPage(), 0);  // all pages: no range, whatever the edits hold
    EXPECT_EQ(d.ToPage(), 0);
}

TEST(PrinterDialog, LeavingAPageEditClearsWhatIsNotAPageNumber) {
    TPrinterDialogFixture f;
    TFOxPrinterDialog d;
    // The edit has to be in a visible window to take the focus and the typed keys.
    d.show();
    QTest::mouseClick(d.Rb2, Qt::LeftButton);
    struct Case {
        const char* Typed;
        const char* Left;  // what the edit holds after the focus left it
        int Page;
    } cases[] = {
        {"-2", "", 0},    // negative
        {"abc", "", 0},   // not a number
        {"1.5", "", 0},   // not a whole number
        {"12", "12", 12},
        {"0", "0", 0},
        {"", "", 0},      // empty stays empty and counts as 0
    };
    for (const auto& c : cases) {
        d.Edit1->clear();
        d.Edit1->setFocus();
        QTest::keyClicks(d.Edit1, c.Typed);
        // The raw text survives while typing, "-2" and "abc" included: the edit does not filter
        // keys, and the clearing happens on leaving it.
        EXPECT_EQ(d.Edit1->text(), c.Typed);
        LeaveEdit(d.Edit1);
        EXPECT_EQ(d.Edit1->text(), c.Left) << c.Typed;
        EXPECT_EQ(d.FromPage(), c.Page) << c.Typed;
    }
}

TEST(PrinterDialog, TheComponentOpensOnItsRangeAndTakesTheAnswer) {
    TPrinterDialogFixture f;
    TScopedInteraction qt(std::make_shared<TQtInteraction>());
    // Has to come before Execute: it registers the Qt form for the component, which then opens as
    // a TFOxPrinterDialog.
    RegisterPrinterDialogForm();
    TLNPrinterDialog dialog(nullptr);
    dialog.SetTitle("Imprimir vendas");
    dialog.AllPages = false;
    dialog.FromPage = 3;
    dialog.ToPage = 5;
    // Both start as the opposite of what is expected, so the test also fails if the watch never
    // runs.
    bool checked = false, editable = false;
    QString from, to, caption;
    auto watch = lgqt::WhenModalShows([&](QWidget* w) {
        auto* d = qobject_cast<TFOxPrinterDialog*>(w);
        ASSERT_NE(d, nullptr);
        caption = d->windowTitle();
        checked = d->Rb2->isChecked();
        editable = !d->Edit1->isReadOnly() && !d->Edit2->isReadOnly();
        from = d->Edit1->text();
        to = d->Edit2->text();
        // Just the upper bound changes, so the answer must be 3 to 7: the untouched 3 comes back
        // along with the new value.
        d->Edit2->setText("7");
        QTest::mouseClick(d->BtOk, Qt::LeftButton);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(caption, "Imprimir vendas");
    EXPECT_TRUE(checked);
    EXPECT_TRUE(editable);
    EXPECT_EQ(from, "3");
    EXPECT_EQ(to, "5");
    EXPECT_FALSE(dialog.AllPages);
    EXPECT_EQ(dialog.FromPage, 3);
    EXPECT_EQ(dialog.ToPage, 7);

    // Cancel changes nothing; all pages gives 0 and 0.
    watch = lgqt::WhenModalShows([](QWidget* w) { QTest::mouseClick(lgqt::Child<QPushButton>(w, "BtCancel"), Qt::LeftButton); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.ToPage, 7);
    watch = lgqt::WhenModalShows([](QWidget* w) {
        // Rb1 is clicked before Ok, since the range is still selected from the component's 3 to 7.
        QTest::mouseClick(lgqt::Child<QRadioButton>(w, "Rb1"), Qt::LeftButton);
        QTest::mouseClick(lgqt::Child<QPushButton>(w, "BtOk"), Qt::LeftButton);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(dialog.AllPages);
    EXPECT_EQ(dialog.FromPage, 0);
    EXPECT_EQ(dialog.ToPage, 0);
}

TEST(PrinterDialog, WithoutAPersonTheComponentAnswersCancel) {
    TPrinterDialogFixture f;
    // With nobody to ask, Execute returns false without opening a window, so no watch is armed,
    // and the component keeps its initial AllPages.
    TScopedInteraction none(std::make_shared<TNonInteractive>());
    TLNPrinterDialog dialog(nullptr);
    EXPECT_EQ(dialog.Title(), "Imprimir...");
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(dialog.AllPages);
}

TEST(PrinterDialog, TheReportsPrinterSetupShowsItAndTakesTheRange) {
    TPrinterDialogFixture f;
    TScopedInteraction qt(std::make_shared<TQtInteraction>());
    RegisterPrinterDialogForm();
    TLinhagrafo report(nullptr);
    report.SetPageRange(2, 4);
    bool rangeEnabled = false;
    QString from;
    const auto watch = lgqt::WhenModalShows([&](QWidget* w) {
        auto* d = qobject_cast<TFOxPrinterDialog*>(w);
        ASSERT_NE(d, nullptr);
        rangeEnabled = d->Rb2->isEnabled();
        from = d->Edit1->text();
        // The report's range 2 to 4 becomes 3 to 4: the new start is taken and the untouched end
        // is kept.
        d->Edit1->setText("3");
        QTest::mouseClick(d->BtOk, Qt::LeftButton);
    });
    report.PrinterSetup();
    EXPECT_TRUE(rangeEnabled);
    EXPECT_EQ(from, "2");
    EXPECT_FALSE(report.AllPages());
    EXPECT_EQ(report.FromPage(), 3);
    EXPECT_EQ(report.ToPage(), 4);
}

TEST(PrinterDialog, TheDirectPrintSetupHasNoPageRange) {
    TPrinterDialogFixture f;
    TScopedInteraction qt(std::make_shared<TQtInteraction>());
    RegisterPrinterDialogForm();
    TLNDirectPrint direct(nullptr);
    // They start true because the expected answer is false; a watch that never ran would leave
    // them true and fail the test.
    bool rb1 = true, rb2 = true;
    const auto watch = lgqt::WhenModalShows([&](QWidget* w) {
        auto* d = qobject_cast<TFOxPrinterDialog*>(w);
        ASSERT_NE(d, nullptr);
        rb1 = d->Rb1->isEnabled();
        rb2 = d->Rb2->isEnabled();
        // Shows that the rest of the dialog still works with the range disabled: the model chosen
        // here reaches the manager through Ok.
        d->CbDrivers->setCurrentIndex(d->CbDrivers->findText("EPSON"));
        QTest::mouseClick(d->BtOk, Qt::LeftButton);
    });
    direct.PrinterSetup();
    EXPECT_FALSE(rb1);
    EXPECT_FALSE(rb2);
    EXPECT_EQ(f.M().DriverName(), "EPSON");
}

TEST(PrinterDialog, AddingAModelGoesThroughTheDriverEditor) {
    TPrinterDialogFixture f;
    // The scripted person answers form requests from this table. The handler runs the real Qt
    // editor on the state it is given and reports mrOk, so the dialog goes on as after an accepted
    // edit.
    f.Person->Forms[DriverEditorFormClass] = [](TComponent* S) {
        ExecuteQtDriverEditor(*dynamic_cast<TDriverEditorState*>(S));
        return mrOk;
    };
    // Answers the question for the new model's name without a window, so the first modal window
    // the watch meets is the editor. The lower-case "oki" comes out as "OKI" in the list.
    f.Person->InputAnswers = {"oki"};
    TFOxPrinterDialog d;
    const auto watch = lgqt::WhenModalShows([](QWidget* w) {
        auto* editor = qobject_cast<TFmPrnEdit*>(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), "Adicionando Modelo de Impressora");
        QTest::mouseClick(editor->BtAplic, Qt::LeftButton);
    });
    QTest::mouseClick(d.BtInsert, Qt::LeftButton);
    EXPECT_EQ(d.CbDrivers->currentText(), "OKI");
    EXPECT_TRUE(f.M().IsDriver("OKI"));
    // Stored already, although the printer dialog's own Ok has not been pressed.
    EXPECT_NE(f.MachineSettings().find("\"OKI\"=hex:"), std::string::npos);
    // Deleting it needs no question here and is stored at once.
    QTest::mouseClick(d.BtDelete, Qt::LeftButton);
    EXPECT_FALSE(f.M().IsDriver("OKI"));
    // With the chosen model gone, the selection falls back to the first entry.
    EXPECT_EQ(d.CbDrivers->currentIndex(), 0);
    EXPECT_EQ(f.MachineSettings().find("\"OKI\""), std::string::npos);
}

}  // namespace
}  // namespace linhagrafo

namespace linhagrafo {
namespace {

// "&Propriedades" of a real printer: Qt's print dialog on the CUPS queue behind the entry, here a
// queue of a private scheduler.
TEST(PrinterDialog, TheSystemSetupIsQtsPrintDialogOnTheQueue) {
    // The test needs a real cupsd, so on a machine without one it is skipped and does not count as
    // a failure.
    if (!lgtest::TCupsServer::Available()) GTEST_SKIP() << "cupsd is not installed";
    lgtest::TCupsServer cups;
    ASSERT_TRUE(cups.Started()) << cups.ErrorLog();
    lgqt::TTempFolder out;
    ASSERT_TRUE(cups.AddRawQueue("LG-MATRICIAL", out / "job"));
    // A second queue makes the check meaningful: the setup is asked for this one, so a dialog that
    // merely opened on the first queue would show the wrong name.
    ASSERT_TRUE(cups.AddRawQueue("LG-OUTRA", out / "job2"));
    // Points the CUPS client library at the private scheduler. It must be set before the setup
    // opens, or the machine's own queues would be consulted.
    setenv("CUPS_SERVER", cups.Server().c_str(), 1);
    QString name, objectName;
    const auto watch = lgqt::WhenModalShows([&](QWidget* w) {
        auto* setup = qobject_cast<QPrintDialog*>(w);
        ASSERT_NE(setup, nullptr);
        objectName = setup->objectName();
        name = setup->printer()->printerName();
        setup->reject();
    });
    ShowSystemPrinterSetup("LG-OUTRA", nullptr);
    EXPECT_EQ(objectName, "PrinterSetupDialog1");
    EXPECT_EQ(name, "LG-OUTRA");
    // A printer that is no queue there (one of the settings' list) is not set up as another one.
    auto person = std::make_shared<TScriptedInteraction>();
    TScopedInteraction script(person);
    // The watch above has already fired, so nothing would close a dialog here; the refusal must
    // arrive as a message to the scripted person.
    ShowSystemPrinterSetup("Epson LX-300", nullptr);
    // Removed before the assertions below, because a failing ASSERT leaves the function and the
    // variable would stay set for later tests in the process.
    unsetenv("CUPS_SERVER");
    ASSERT_EQ(person->Shown.size(), 1u);
    EXPECT_EQ(person->Shown[0].Text,
              "A impressora Epson LX-300 não é uma fila do sistema de impressão (CUPS): não há configuração do sistema "
              "para ela.");
}

}  // namespace
}  // namespace linhagrafo
