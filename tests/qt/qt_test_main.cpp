// The Qt tests run inside one QApplication on the offscreen platform: widgets are real, nothing is
// shown, and the same pixels come out with or without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "linhagrafo/qt/application.h"
#include "qt_test_util.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The windows speak the person's language; the tests read their Portuguese captions.
    lgqt::UseLanguage("pt_BR");
    linhagrafo::QuietQtNotes();
    QApplication app(argc, argv);
    linhagrafo::InstallQtGraphics();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
