/*
 * Checks the Qt side of the program's contact with the user: message boxes, text prompts, file
 * filters, forms shown by name, the print progress window and the translation of Qt's own buttons.
 * Modal boxes are answered by a callback set up beforehand, which also copies what the box showed
 * so that it can be compared after the call returns. The progress window is tested without a modal
 * loop, by reading its widgets and cancelling it in different ways.
 */
#include "linhagrafo/qt/application.h"
#include "linhagrafo/qt/interaction.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/progress_form.h"
#include <QLayout>
#include <cstdlib>

#include "qt_test_util.h"

namespace linhagrafo {
namespace {

// Looks through all descendants of W for the exact text, including the "&" that marks the shortcut
// letter. Gives null if there is none.
QAbstractButton* ButtonWithText(QWidget* W, const QString& Text) {
    for (auto* b : W->findChildren<QAbstractButton*>())
        if (b->text() == Text) return b;
    return nullptr;
}

TEST(QtInteraction, MessageBoxesShowTheAskedButtonsAndAnswerTheEnginesNumbers) {
    struct Case {
        const char* Name;
        unsigned Flags;
        QStringList Buttons;
        QString Press;  // empty: closed with Escape
        TModalResult Expected;
        QMessageBox::Icon Icon;
    } cases[] = {
        {"retry after a printer not ready", MB_RETRYCANCEL | MB_ICONWARNING, {"&Repetir", "Cancelar"}, "&Repetir",
         mrRetry, QMessageBox::Warning},
        {"escape cancels", MB_RETRYCANCEL | MB_ICONWARNING, {"&Repetir", "Cancelar"}, "", mrCancel, QMessageBox::Warning},
        {"a question answered no", MB_YESNO | MB_ICONQUESTION, {"&Sim", "&Não"}, "&Não", mrNo, QMessageBox::Question},
        {"escape on yes/no is no", MB_YESNO | MB_ICONQUESTION, {"&Sim", "&Não"}, "", mrNo, QMessageBox::Question},
        {"yes of three", MB_YESNOCANCEL, {"&Sim", "&Não", "Cancelar"}, "&Sim", mrYes, QMessageBox::NoIcon},
        {"ignore", MB_ABORTRETRYIGNORE | MB_ICONERROR, {"&Anular", "&Repetir", "&Ignorar"}, "&Ignorar", mrIgnore,
         QMessageBox::Critical},
        {"ok alone", MB_OK | MB_ICONINFORMATION, {"OK"}, "", mrOk, QMessageBox::Information},
        {"ok of two", MB_OKCANCEL, {"OK", "Cancelar"}, "OK", mrOk, QMessageBox::NoIcon},
    };
    TQtInteraction ui;
    for (const auto& c : cases) {
        // Filled inside the callback, while the box exists; the checks come after MessageBox has
        // returned.
        QStringList shown;
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        const auto watch = lgqt::WhenModalShows([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // A failed ASSERT here ends the callback only, with the box still open.
            ASSERT_NE(box, nullptr);
            for (auto* b : box->buttons()) shown << b->text();
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // What Escape means depends on the buttons: it gives cancel where there is one, no for
            // yes/no, and ok when that is the single button.
            if (c.Press.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                ButtonWithText(box, c.Press)->click();
            }
        });
        EXPECT_EQ(ui.MessageBox("Impressora n\xC3\xA3o est\xC3\xA1 pronta", "Linhagrafo", c.Flags), c.Expected) << c.Name;
        // Both lists are sorted because the order of the buttons depends on the platform's style;
        // only the set of buttons is compared.
        shown.sort();
        QStringList expected = c.Buttons;
        expected.sort();
        EXPECT_EQ(shown, expected) << c.Name;
        EXPECT_EQ(caption, "Linhagrafo") << c.Name;
        EXPECT_EQ(text, QString::fromUtf8("Impressora n\xC3\xA3o est\xC3\xA1 pronta")) << c.Name;
        EXPECT_EQ(icon, c.Icon) << c.Name;
    }
}

TEST(QtInteraction, InputQueryGivesTheAnswerOrFalse) {
    TQtInteraction ui;
    std::string value = "inicial";
    // Not const, because the second prompt below replaces it with a callback that rejects.
    auto watch = lgqt::WhenModalShows([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "inicial");
        // The answer has an accent to show that text comes back as UTF-8, the encoding in which
        // the caption and prompt are passed.
        edit->setText(QString::fromUtf8("Jo\xC3\xA3o"));
        qobject_cast<QDialog*>(w)->accept();
    });
    EXPECT_TRUE(ui.InputQuery("Nome", "Cliente:", value));
    EXPECT_EQ(value, "Jo\xC3\xA3o");
    watch = lgqt::WhenModalShows([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(ui.InputQuery("Nome", "Cliente:", value));
    EXPECT_EQ(value, "Jo\xC3\xA3o") << "a cancelled box leaves the value";
}

TEST(QtInteraction, FiltersBecomeQtNameFilters) {
    struct Case {
        std::string Filter, Expected;
    } cases[] = {
        {"", ""},
        {"Modelos|*.ntf", "Modelos (*.ntf)"},
        {"Modelos (*.ntf;*.dup)|*.ntf;*.dup|Todos|*.*", "Modelos (*.ntf *.dup);;Todos (*.*)"},
        {"*.mpd", "*.mpd (*.mpd)"},
    };
    for (const auto& c : cases) EXPECT_EQ(QtNameFilter(c.Filter), c.Expected) << c.Filter;
}

TEST(QtInteraction, FormsAreShownByTheirClassNames) {
    TQtInteraction ui;
    TComponent subject(nullptr);
    TComponent* seen = nullptr;
    // The handler receives the same component that was passed to ShowForm, and its result becomes
    // that of ShowForm.
    RegisterQtForm("TTestForm", [&](TComponent* S) {
        seen = S;
        return mrOk;
    });
    EXPECT_TRUE(QtFormRegistered("TTestForm"));
    EXPECT_EQ(ui.ShowForm("TTestForm", &subject), mrOk);
    EXPECT_EQ(seen, &subject);
    try {
        ui.ShowForm("TNoSuchForm", &subject);
        // Reached only if no exception came. An unknown class name must raise an error that names
        // it, not act as a cancelled form.
        FAIL();
    } catch (const EQtError& e) {
        EXPECT_NE(std::string(e.what()).find("TNoSuchForm"), std::string::npos);
    }
}

TEST(QtProgressForm, LayoutAndTexts) {
    TLNBarFormN form;
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Imprimindo..."));
    EXPECT_TRUE(lgqt::AtDesignSize(form, QSize(385, 137))) << form.width() << "x" << form.height();
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    auto* bar = form.findChild<QProgressBar*>("ProgressBar1");
    auto* button = form.findChild<QPushButton*>("BitBtn1");
    auto* label = form.findChild<QLabel*>("Label1");
    ASSERT_TRUE(bar && button && label);
    EXPECT_EQ(button->text(), "Cancelar");
    // The bar across the window, the title under it, the button centred under the title.
    form.show();
    // Lets the layout settle first; the geometry read below would otherwise be that of a window
    // not yet arranged.
    QApplication::processEvents();
    EXPECT_EQ(bar->width(), form.width() - 16);
    EXPECT_LT(bar->geometry().bottom(), label->geometry().top());
    EXPECT_LT(label->geometry().bottom(), button->geometry().top());
    // One pixel of play, since centring with whole numbers rounds when a width is odd or even.
    EXPECT_LE(std::abs(button->geometry().center().x() - form.width() / 2), 1);
    EXPECT_GE(button->width(), 100);
    EXPECT_EQ(label->text(), QString::fromUtf8("Titulo do Relat\xC3\xB3rio"));
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    form.SetTitle("Relat\xF3rio de Vendas");  // Windows-1252, as the report keeps it
    // The byte F3 is ó in Windows-1252 and C3 B3 in UTF-8, so the title has to be converted and
    // not just copied.
    EXPECT_EQ(label->text(), QString::fromUtf8("Relat\xC3\xB3rio de Vendas"));
    form.Initialize();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    // Values out of range are brought to the nearest end: 250 shows as 100 and -5 as 0.
    form.Percent(250);
    EXPECT_EQ(bar->value(), 100) << "above 100 the bar stays full";
    form.Percent(-5);
    EXPECT_EQ(bar->value(), 0);
}

TEST(QtProgressForm, CancelarMarksHidesAndTellsTheOwner) {
    TLNBarFormN form;
    form.show();
    ASSERT_TRUE(form.isVisible());
    // The mark is cleared on a visible window to show that SetCanceled hides it only when setting
    // the mark, not when clearing it.
    form.SetCanceled(false);
    EXPECT_FALSE(form.Canceled());
    EXPECT_TRUE(form.isVisible()) << "clearing the mark leaves the window";
    // No owner told: the window only hides and is marked.
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(form.Canceled());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);

    // A second window, because the first one covers the case where OnCancel is empty and must not
    // be called.
    TLNBarFormN told;
    int calls = 0;
    told.OnCancel = [&](TLNBarForm* Sender) {
        // The sender arrives as a pointer to the base form and must be the very window whose
        // button was pressed.
        EXPECT_EQ(Sender, &told);
        ++calls;
    };
    told.show();
    QTest::mouseClick(told.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
}

TEST(QtProgressForm, EscAndTheCloseBoxCancelAsCancelarDoes) {
    for (const char* how : {"Esc", "close box"}) {
        SCOPED_TRACE(how);
        TLNBarFormN form;
        // Counted, not just flagged, because a second notification would tell the owner to cancel
        // twice.
        int calls = 0;
        form.OnCancel = [&](TLNBarForm*) { ++calls; };
        form.show();
        if (std::string(how) == "Esc") QTest::keyClick(&form, Qt::Key_Escape);
        else form.close();
        EXPECT_TRUE(form.Canceled());
        EXPECT_FALSE(form.isVisible());
        // The result is the same as for the button, so a caller need not know how the window was
        // closed.
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_EQ(calls, 1);  // told once, not again by the dialog's own rejection
    }
}

TEST(QtTranslations, QtsOwnButtonsSpeakTheLanguageOfTheMessages) {
    // Needed first: translators are installed on the application object, so one has to exist.
    EnsureQtApplication();
    // The name is in the form of a locale variable, with the encoding after the dot. Everything
    // below depends on the Portuguese texts being found, hence the ASSERT.
    ASSERT_TRUE(InstallQtTranslations("pt_BR.UTF-8"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
    // English, or no language named: Qt's own texts.
    EXPECT_FALSE(InstallQtTranslations("C"));
    // Besides returning false, the call has to take out the Portuguese translator installed above,
    // or "Cancelar" would remain.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    EXPECT_FALSE(InstallQtTranslations("en_US"));
}

}  // namespace
}  // namespace linhagrafo
