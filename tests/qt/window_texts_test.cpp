// The package's windows in the person's language and at any font: every caption comes from the
// catalogue (English in the code, the Portuguese of the windows' design in pt_BR), and the layouts
// give every caption the room it asks for, with a large application font too.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <functional>
#include <memory>
#include <string>

#include "dialog_test_util.h"
#include "linhagrafo/qt/canvas.h"
#include "linhagrafo/qt/driver_editor.h"
#include "linhagrafo/qt/font_dialog.h"
#include "linhagrafo/qt/model_dialog.h"
#include "linhagrafo/qt/preview_form.h"
#include "linhagrafo/qt/printer_dialog.h"
#include "linhagrafo/qt/progress_form.h"
#include "qt_test_util.h"

namespace linhagrafo {
namespace {

struct TWindow {
    const char* Name;
    std::function<std::unique_ptr<QWidget>()> Make;
};

// Every dialog of the package, made as its callers make it (the printer dialog as the preview
// opens it, with the page choices).
std::vector<TWindow> Windows() {
    return {
        {"printer dialog",
         [] {
             auto d = std::make_unique<TFOxPrinterDialog>();
             d->OfferPreviewPages(3);
             return std::unique_ptr<QWidget>(std::move(d));
         }},
        {"driver editor", [] { return std::unique_ptr<QWidget>(std::make_unique<TFmPrnEdit>()); }},
        {"printer font dialog", [] { return std::unique_ptr<QWidget>(std::make_unique<TPrnFontFormDlg>()); }},
        {"model dialog", [] { return std::unique_ptr<QWidget>(std::make_unique<TFmModDlg>()); }},
        {"progress window", [] { return std::unique_ptr<QWidget>(std::make_unique<TLNBarFormN>()); }},
        {"preview window", [] { return std::unique_ptr<QWidget>(std::make_unique<TLNPreviewForm>()); }},
    };
}

// The captions that do not get the room they ask for: a label, button or group box narrower or
// lower than its text wants, or standing out of its window.
std::vector<std::string> ClippedCaptions(QWidget& Window) {
    std::vector<std::string> clipped;
    const QRect inside = Window.rect();
    const auto check = [&](QWidget* W, const QString& Text, QSize Wanted) {
        if (!W->isVisibleTo(&Window) || Text.isEmpty()) return;
        const QRect at(W->mapTo(&Window, QPoint(0, 0)), W->size());
        std::string why;
        if (W->width() < Wanted.width()) why += " narrower";
        if (W->height() < Wanted.height()) why += " lower";
        if (!inside.contains(at)) why += " outside the window";
        if (!why.empty())
            clipped.push_back(W->objectName().toStdString() + " \"" + Text.toStdString() + "\"" + why + " (" +
                              std::to_string(W->width()) + "x" + std::to_string(W->height()) + ", wants " +
                              std::to_string(Wanted.width()) + "x" + std::to_string(Wanted.height()) + ")");
    };
    for (QLabel* l : Window.findChildren<QLabel*>()) check(l, l->text(), l->minimumSizeHint());
    for (QAbstractButton* b : Window.findChildren<QAbstractButton*>()) check(b, b->text(), b->minimumSizeHint());
    for (QGroupBox* g : Window.findChildren<QGroupBox*>()) check(g, g->title(), g->minimumSizeHint());
    return clipped;
}

class WindowTexts : public ::testing::Test {
protected:
    lgqt::TDialogFixture Fixture;
};

TEST_F(WindowTexts, NoCaptionIsClippedAtTheDesignFontOrAtALargeOneInEitherLanguage) {
    const QFont original = QApplication::font();
    struct TSetting {
        const char* Name;
        const char* Language;
        int Points;  // 0: the application's own font
    };
    const TSetting settings[] = {
        {"Portuguese, design font", "pt_BR", 0},
        {"English, design font", "en", 0},
        {"Portuguese, 20 points", "pt_BR", 20},
        {"English, 20 points", "en", 20},
    };
    for (const TSetting& s : settings) {
        lgqt::TScopedLanguage language(s.Language);
        if (s.Points) {
            QFont large = original;
            large.setPointSize(s.Points);
            QApplication::setFont(large);
        }
        for (const TWindow& w : Windows()) {
            SCOPED_TRACE(std::string(s.Name) + ", " + w.Name);
            std::unique_ptr<QWidget> window = w.Make();
            window->show();
            QApplication::processEvents();
            if (s.Points) {
                // The large font reached the window (the design's 8 points would be 11 pixels).
                EXPECT_GE(QFontInfo(window->font()).pixelSize(), 20);
            }
            for (const std::string& c : ClippedCaptions(*window)) ADD_FAILURE() << c;
        }
        QApplication::setFont(original);
    }
}

// The captions of each window in both languages: English from the code, and in pt_BR the texts of
// the windows' design, accents and access keys included.
TEST_F(WindowTexts, EachWindowSpeaksTheLanguageAskedFor) {
    struct TCaption {
        const char* Window;
        const char* Control;  // objectName; "" for the window's title
        const char* English;
        const char* Portuguese;
    };
    const TCaption captions[] = {
        {"printer dialog", "", "Print", "Imprimir"},
        {"printer dialog", "Cb1", "Print straight to the printer (do not use the spool).",
         "Imprimir diretamente na impressora (n\xC3\xA3o usar spool)."},
        {"printer dialog", "Rb1", "All pages of the document.", "Todas as p\xC3\xA1ginas do documento."},
        {"printer dialog", "RbCurrent", "Current page (3)", "P\xC3\xA1gina atual (3)"},
        {"printer dialog", "RbPages", "Pages:", "P\xC3\xA1ginas:"},
        {"printer dialog", "BtDelete", "De&lete", "E&xcluir"},
        {"printer dialog", "BtOk", "OK", "Ok"},
        {"driver editor", "Label7", "10 Cpp (Default)", "10 Cpp (Padr\xC3\xA3o)"},
        {"driver editor", "Label13", "Italic - On", "It\xC3\xA1lico - Ativar"},
        {"driver editor", "BtAplic", "Apply", "Aplicar"},
        {"printer font dialog", "", "Printer Font", "Fonte de Impressora"},
        {"printer font dialog", "Label2", "Font Style:", "Estilo da Fonte:"},
        {"printer font dialog", "BitBtn2", "Dismiss", "Cancela"},
        {"model dialog", "BtAlterar", "C&hange...", "A&lterar..."},
        {"model dialog", "Label1", "Current Folder:", "Pasta Atual:"},
        {"progress window", "", "Printing...", "Imprimindo..."},
        {"progress window", "BitBtn1", "Cancel", "Cancelar"},
        {"preview window", "", "Previewing...", "Visualizando..."},
    };
    for (const char* language : {"en", "pt_BR"}) {
        lgqt::TScopedLanguage scoped(language);
        const bool english = std::string(language) == "en";
        for (const TWindow& w : Windows()) {
            std::unique_ptr<QWidget> window = w.Make();
            for (const TCaption& c : captions) {
                if (std::string(c.Window) != w.Name) continue;
                SCOPED_TRACE(std::string(language) + ", " + w.Name + ", " + (*c.Control ? c.Control : "title"));
                QString text;
                if (!*c.Control) {
                    text = window->windowTitle();
                } else if (auto* l = window->findChild<QLabel*>(c.Control)) {
                    text = l->text();
                } else if (auto* b = window->findChild<QAbstractButton*>(c.Control)) {
                    text = b->text();
                } else {
                    ADD_FAILURE() << "no control " << c.Control;
                    continue;
                }
                EXPECT_EQ(text, QString::fromUtf8(english ? c.English : c.Portuguese));
            }
        }
    }
    // The items of the font dialog's lists: the styles and "Condensado" are translated, the
    // printer's own words (Draft, 10 Cpp) are not.
    lgqt::TScopedLanguage english("en");
    TPrnFontFormDlg font;
    EXPECT_EQ(font.ListStyle->item(1)->text(), "Bold");
    EXPECT_EQ(font.ListSize->item(4)->text(), "Condensed");
    EXPECT_EQ(font.ListNames->item(0)->text(), "Draft");
    EXPECT_EQ(font.ListSize->item(2)->text(), "10 Cpp");
}

}  // namespace
}  // namespace linhagrafo
