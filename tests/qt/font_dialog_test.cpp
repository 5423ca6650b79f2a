/*
 * Exercises the printer font dialog, in which three lists choose type, style and size while a
 * sample panel shows a matching screen font. The first tests work on the dialog directly and
 * compare rows, texts and sample. The others call ExecutePrinterFontDialog, which depends on the
 * current interaction, and check that the caller's font changes only on "Ok".
 */
#include "linhagrafo/qt/font_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "linhagrafo/printer/font_dialog_data.h"
#include "linhagrafo/qt/interaction.h"
#include "qt_test_util.h"

namespace linhagrafo {
namespace {

// The click goes to the viewport because that is the widget that receives a list's mouse events,
// and visualItemRect is given in its coordinates. The row must exist and the list must be shown.
void ClickRow(QListWidget* List, int Row) {
    const QRect r = List->visualItemRect(List->item(Row));
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, r.center());
}

TEST(PrinterFontDialog, OpensOnTheFontWithItsThreeChoicesAndSample) {
    TPrinterFont font;
    font.SetFontType(pftRoman);
    font.SetFontStyle(pfsBoldItalic);
    font.SetFontSize(fszCondensed);
    TPrnFontFormDlg d;
    d.SetPFont(&font);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Fonte de Impressora");
    EXPECT_TRUE(lgqt::AtDesignSize(d, QSize(426, 170))) << d.width() << "x" << d.height();
    // Rows count from 0 in the order of the choices: Roman is 1, bold italic 3 and condensed 4.
    EXPECT_EQ(d.ListNames->currentRow(), 1);
    EXPECT_EQ(d.ListStyle->currentRow(), 3);
    EXPECT_EQ(d.ListSize->currentRow(), 4);
    EXPECT_EQ(d.Edit1->text(), "Roman");
    EXPECT_EQ(d.Edit2->text(), QString::fromUtf8("Negrito Itálico"));
    EXPECT_EQ(d.Edit3->text(), "Condensado");
    EXPECT_TRUE(d.Edit1->isReadOnly());
    EXPECT_EQ(d.Panel2->text(), "AaBbCcYy");
    // The condensed screen face, bold and italic.
    EXPECT_EQ(d.SampleFont().Name(), "Terminal");
    EXPECT_EQ(d.SampleFont().Style(), fsBold | fsItalic);
    EXPECT_TRUE(d.Panel2->font().bold());
    EXPECT_TRUE(d.Panel2->font().italic());
    // The size is set in pixels, so it does not depend on the screen's resolution.
    EXPECT_EQ(d.Panel2->font().pixelSize(), 12);
    EXPECT_EQ(d.BitBtn1->text(), "Ok");
    EXPECT_EQ(d.BitBtn2->text(), "Cancela");
    const QStringList sizes = {"5 Cpp", "8 Cpp", "10 Cpp", "12 Cpp", "Condensado"};
    for (int i = 0; i < d.ListSize->count(); ++i) EXPECT_EQ(d.ListSize->item(i)->text(), sizes[i]);
}

TEST(PrinterFontDialog, CondensedThenTwelveCppChangesTheSamplesFace) {
    TPrnFontFormDlg d;
    d.show();
    // No font was given to this dialog, so the choices go to the one it holds itself, read below
    // through PFont().
    ClickRow(d.ListSize, 4);
    EXPECT_EQ(d.Edit3->text(), "Condensado");
    EXPECT_EQ(d.SampleFont().Name(), "Terminal");
    // A negative height gives the size of the characters themselves, and its absolute value
    // becomes the pixel size: -12 gives 12, and -13 below gives 13.
    EXPECT_EQ(d.SampleFont().Height(), -12);
    EXPECT_EQ(d.Panel2->font().pixelSize(), 12);
    ClickRow(d.ListSize, 3);
    EXPECT_EQ(d.Edit3->text(), "12 Cpp");
    EXPECT_EQ(d.PFont()->FontSize(), fsz12Cpp);
    EXPECT_EQ(d.SampleFont().Name(), "Courier New");
    EXPECT_EQ(d.SampleFont().Height(), -13);
    EXPECT_EQ(d.Panel2->font().pixelSize(), 13);
    // Either test will do, as Courier New may not be installed and Qt then picks another face.
    EXPECT_TRUE(d.Panel2->font().fixedPitch() || QFontInfo(d.Panel2->font()).fixedPitch());
}

TEST(PrinterFontDialog, OkGivesTheChoiceCancelLeavesTheFont) {
    // Both lines are needed before the call: the interaction that can show Qt forms, and the
    // registration that lets it find this one.
    TScopedInteraction qt(std::make_shared<TQtInteraction>());
    RegisterPrinterFontForm();
    for (bool ok : {true, false}) {
        TPrinterFont font;  // Draft, normal, 10 cpp
        int notified = 0;
        // Counts notifications to show that the three choices reach the font as a single change.
        font.OnChange = [&](TPersistent*) { ++notified; };
        const auto watch = lgqt::WhenModalShows([&](QWidget* w) {
            auto* d = qobject_cast<TPrnFontFormDlg*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->ListNames->currentRow(), 0);
            // Rows 3, 1 and 0 stand for Letter, bold and 5 cpp, all different from the starting
            // values, so a choice that got lost would show.
            ClickRow(d->ListNames, 3);
            ClickRow(d->ListStyle, 1);
            ClickRow(d->ListSize, 0);
            QTest::mouseClick(ok ? d->BitBtn1 : d->BitBtn2, Qt::LeftButton);
        });
        EXPECT_EQ(ExecutePrinterFontDialog(font), ok);
        EXPECT_EQ(font.FontType(), ok ? pftLetter : pftDraft) << ok;
        EXPECT_EQ(font.FontStyle(), ok ? pfsBold : pfsNormal) << ok;
        EXPECT_EQ(font.FontSize(), ok ? fsz5Cpp : fsz10Cpp) << ok;
        EXPECT_EQ(notified, ok ? 1 : 0) << ok;
    }
}

TEST(PrinterFontDialog, WithoutAPersonTheFontStaysAsItWas) {
    TScopedInteraction none(std::make_shared<TNonInteractive>());
    TPrinterFont font;
    font.SetFontSize(fsz12Cpp);
    // Without anyone to ask, the call returns false, as a cancelled dialog does.
    EXPECT_FALSE(ExecutePrinterFontDialog(font));
    EXPECT_EQ(font.FontSize(), fsz12Cpp);
}

}  // namespace
}  // namespace linhagrafo
