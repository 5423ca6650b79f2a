// dialog_shots: opens the printer dialog, the driver editor, the printer font dialog and the model
// dialog one after the other on a real display and saves a screenshot of each (the display's own
// pixels, QScreen::grabWindow of the root window over the dialog's frame) into a folder.
// scripts/dialog-screenshots.sh runs it under a private Xvfb; it is not one of the tests.
//   dialog_shots OUTDIR MODELDIR
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <string>

#include "linhagrafo/fiscal/layout_dialog.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/settings.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/qt/application.h"
#include "linhagrafo/qt/driver_editor.h"
#include "linhagrafo/qt/font_dialog.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/qt/model_dialog.h"
#include "linhagrafo/qt/printer_dialog.h"

using namespace linhagrafo;

namespace {

void Settle(int Ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Shoot(QDialog& Dialog, const std::string& File) {
    Dialog.move(16, 16);
    Dialog.show();
    Dialog.raise();
    Dialog.activateWindow();
    Settle(700);
    const QRect frame = Dialog.frameGeometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    Dialog.hide();
    const bool ok = shot.save(QString::fromStdString(File), "PNG");
    std::fprintf(stderr, "%s %s (%dx%d)\n", ok ? "wrote" : "could not write", File.c_str(), shot.width(), shot.height());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dialog_shots OUTDIR MODELDIR\n");
        return 2;
    }
    const std::string out = argv[1], models = argv[2];
    // The windows in the language the script asks for (LANGUAGE=pt_BR).
    UseEnvironmentLanguage();
    QApplication app(argc, argv);
    InstallQtGraphics();
    InstallQtInteraction();
    // Dates as a Brazilian office reads them, whatever locales this machine has.
    SetFormatSettings(BrazilianFormatSettings());

    // Printers as a small office has them: a parallel-port printer, a CUPS queue, a serial one.
    TSystemPrinterList printers;
    printers.Printers = {{"EPSON-LX300", "LPT1:"}, {"OKI-ML320", "\\\\localhost\\OKI-ML320"}, {"Bematech", "COM1:"}};
    printers.Current = 0;
    TScopedPrnManager manager(SettingsFolder(), printers);
    TPrinterDriverManager& m = manager.Manager();
    TDrvItem epson(NewModelPage(0));
    epson.Page.Name.Set("EPSON LX-300");
    m.PutDriver(epson);
    m.SetDriverName("EPSON LX-300");
    SaveModelFolder(models);

    bool ok = true;
    {
        TFOxPrinterDialog d;
        QApplication::processEvents();
        d.CbDrivers->setCurrentIndex(d.CbDrivers->findText("EPSON LX-300"));
        ok &= Shoot(d, out + "/printer-dialog.png");
    }
    {
        // As Imprimir opens it from the preview window on page 2, a list of pages typed.
        TFOxPrinterDialog d;
        d.OfferPreviewPages(2);
        d.CbDrivers->setCurrentIndex(d.CbDrivers->findText("EPSON LX-300"));
        d.RbPages->click();
        d.EdPages->setText(QStringLiteral("1-3,5"));
        ok &= Shoot(d, out + "/printer-dialog-pages.png");
    }
    {
        // A person's large desktop font (18 points): the layouts make room for every caption.
        const QFont original = QApplication::font();
        QFont large = original;
        large.setPointSize(18);
        QApplication::setFont(large);
        {
            TFOxPrinterDialog d;
            d.OfferPreviewPages(2);
            d.CbDrivers->setCurrentIndex(d.CbDrivers->findText("EPSON LX-300"));
            ok &= Shoot(d, out + "/printer-dialog-large-font.png");
        }
        {
            TPrinterFont font;
            font.SetFontType(pftRoman);
            font.SetFontStyle(pfsBoldItalic);
            font.SetFontSize(fszCondensed);
            TPrnFontFormDlg d;
            d.SetPFont(&font);
            ok &= Shoot(d, out + "/font-dialog-large-font.png");
        }
        QApplication::setFont(original);
    }
    {
        TDriverEditorState state;
        for (const auto& [name, item] : m.DriverList()) state.Models.push_back({name, item.get()});
        state.ItemIndex = 1;
        TFmPrnEdit d;
        d.Prepare(state);
        d.setWindowTitle(QStringLiteral("Propriedades da Impressora"));
        ok &= Shoot(d, out + "/driver-editor.png");
    }
    {
        TPrinterFont font;
        font.SetFontType(pftRoman);
        font.SetFontStyle(pfsBold);
        font.SetFontSize(fsz10Cpp);
        TPrnFontFormDlg d;
        d.SetPFont(&font);
        ok &= Shoot(d, out + "/font-dialog.png");
    }
    {
        TFmModDlg d;
        // The list is filled by Execute; shown without running it modally, it is filled here.
        d.setWindowTitle(QStringLiteral("Abrir Modelo..."));
        d.FillList();
        ok &= Shoot(d, out + "/model-dialog.png");
    }
    return ok ? 0 : 1;
}
