#include "linhagrafo/qt/application.h"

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
}  // namespace

bool HasDisplay() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

QApplication& EnsureQtApplication() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    if (!HasDisplay() && !Set("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "linhagrafo";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the process ends with the application up, which Qt allows, whereas a
    // static destructor would run it down after statics it relies on are gone.
    static QApplication* app = new QApplication(argc, argv);
    InstallQtGraphics();
    return *app;
}

void InstallQtGraphics() {
    SetBitmapFactory([] { return std::make_unique<TQtBitmap>(); });
    TLNCustomSheet::SetCanvasFactory([] { return std::make_unique<TQtCanvas>(); });
}

}  // namespace linhagrafo
