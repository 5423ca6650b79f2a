#pragma once
// The process's Qt application and the Qt graphics of the library.
#include "linhagrafo/config.h"
#include <QApplication>

namespace linhagrafo {

// Whether a display server is named in the environment (DISPLAY or WAYLAND_DISPLAY not empty).
LINHAGRAFO_EXPORT bool HasDisplay();

// The process's QApplication, made on the first call when there is none. Without a display (and
// without QT_QPA_PLATFORM set by the user) Qt's offscreen platform is chosen, so that pages are
// drawn into images and PDFs on a machine that has no screen. Installs the Qt graphics
// (InstallQtGraphics). The application lives until EndQtApplication, or else until the process
// exits; it must not be deleted by the caller.
LINHAGRAFO_EXPORT QApplication& EnsureQtApplication();

// Deletes the application EnsureQtApplication made (nothing when it made none), every window of
// the caller's being gone already. A program calls it before main returns: the exit handler that
// otherwise deletes the application runs after the statics Qt made later (those a file dialog or a
// message box makes) are gone, and Qt then reaches into them.
LINHAGRAFO_EXPORT void EndQtApplication();

// Drops two notes Qt writes on stderr that ask nothing of anyone: the runtime folder it made up
// for a session without XDG_RUNTIME_DIR, and the offscreen platform's missing size hints. Every
// other message passes. EnsureQtApplication calls it.
LINHAGRAFO_EXPORT void QuietQtNotes();

// Makes the library draw with Qt: new bitmaps (NewBitmap) are TQtBitmaps and the design surface
// measures with the Qt fonts. Needs a QGuiApplication.
LINHAGRAFO_EXPORT void InstallQtGraphics();

}  // namespace linhagrafo
