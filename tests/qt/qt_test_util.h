#pragma once
// Helpers of the Qt tests: acting on the modal window that a call is about to open.
#include <QApplication>
#include <QTimer>
#include <QLayout>
#include <QWidget>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <memory>

// gettext's count of catalogue changes: raised, it looks its translations up again (the way the
// gettext manual gives for a program that changes LANGUAGE while it runs).
extern "C" int _nl_msg_cat_cntr;

namespace lgqt {

// The windows' texts in Language from the build tree's catalogues ("pt_BR"; "en" gives the
// English of the code), for every window made from now on.
inline void UseLanguage(const char* Language) {
    setenv("LANGUAGE", Language, 1);
    // gettext reads LANGUAGE under any message locale but C itself.
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    ++_nl_msg_cat_cntr;
}

// Sets Language for the life of the object, then the Portuguese of the other tests again.
class TScopedLanguage {
public:
    explicit TScopedLanguage(const char* Language) { UseLanguage(Language); }
    ~TScopedLanguage() { UseLanguage("pt_BR"); }
    TScopedLanguage(const TScopedLanguage&) = delete;
    TScopedLanguage& operator=(const TScopedLanguage&) = delete;
};

// A dialog laid out by layouts opens at its design's size, or larger only where its contents
// need it (a longer caption, a larger font): exactly the design's size grown to what the layout
// asks for.
inline bool AtDesignSize(QWidget& W, QSize Design) {
    if (W.layout()) W.layout()->activate();
    return W.size() == W.sizeHint().expandedTo(Design) && W.width() >= Design.width() && W.height() >= Design.height();
}

// Runs Act on the modal widget that the next call opens, once it is shown (polled from the event
// loop of that modal widget). Act is given the widget; it closes it (clicks a button, rejects).
// The watch ends when the returned object goes, so keep it for as long as the call runs.
[[nodiscard]] inline std::unique_ptr<QTimer> WhenModalShows(std::function<void(QWidget*)> Act) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, Act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        t->stop();
        Act(w);
    });
    timer->start();
    return timer;
}

}  // namespace lgqt
