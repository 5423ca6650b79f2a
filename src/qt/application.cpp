#include "linhagrafo/qt/application.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "linhagrafo/qt/canvas.h"
#include "linhagrafo/report/sheet.h"

namespace linhagrafo {

namespace {
bool Set(const char* Name) {
    const char* v = std::getenv(Name);
    return v && *v;
}

// The application EnsureQtApplication made, until it is deleted.
QApplication* MadeApplication = nullptr;

void DeleteMadeApplication() {
    delete MadeApplication;
    MadeApplication = nullptr;
}
}  // namespace

bool HasDisplay() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

QApplication& EnsureQtApplication() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    if (!HasDisplay() && !Set("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QuietQtNotes();
    // QApplication keeps argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "linhagrafo";
    static char* argv[] = {name, nullptr};
    MadeApplication = new QApplication(argc, argv);
    // A program that does not call EndQtApplication has it taken down when the process exits,
    // before the statics that Qt set up while it was being made (an exit handler registered now
    // runs before their destructors): the font database and its fontconfig state go with it
    // instead of being left behind.
    static const bool registered = [] {
        std::atexit(DeleteMadeApplication);
        return true;
    }();
    (void)registered;
    InstallQtGraphics();
    return *MadeApplication;
}

void EndQtApplication() {
    if (!MadeApplication) return;
    // Windows deleted later (deleteLater) and posted events go first, while Qt is whole.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DeleteMadeApplication();
}

void QuietQtNotes() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    static QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
            // Qt notes that it falls back to a runtime folder of its own when the session has
            // none (as under cron or ssh), and the offscreen platform that it cannot pass size
            // hints or raise a window on a window system it does not have: nothing to act on.
            if (Message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
                Message == QLatin1String("This plugin does not support propagateSizeHints()") ||
                Message == QLatin1String("This plugin does not support raise()"))
                return;
            if (previous) {
                previous(Type, Context, Message);
            } else {
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(Type, Context, Message)));
            }
        });
}

void InstallQtGraphics() {
    SetBitmapFactory([] { return std::make_unique<TQtBitmap>(); });
    TLNCustomSheet::SetCanvasFactory([] { return std::make_unique<TQtCanvas>(); });
}

}  // namespace linhagrafo
