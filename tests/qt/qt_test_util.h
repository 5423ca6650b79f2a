#pragma once
// Helpers of the Qt tests: acting on the modal window that a call is about to open.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <memory>

namespace lgqt {

// The windows' texts in Language from the build tree's catalogues ("pt_BR"; "en" gives the
// English of the code), for every window made from now on.
inline void UseLanguage(const char* Language) {
    setenv("LANGUAGE", Language, 1);
    // gettext reads LANGUAGE under any message locale but C itself; setting the locale again
    // also drops the translations it had looked up.
    std::setlocale(LC_MESSAGES, "C.UTF-8");
}

// Sets Language for the life of the object, then the Portuguese of the other tests again.
class TScopedLanguage {
public:
    explicit TScopedLanguage(const char* Language) { UseLanguage(Language); }
    ~TScopedLanguage() { UseLanguage("pt_BR"); }
    TScopedLanguage(const TScopedLanguage&) = delete;
    TScopedLanguage& operator=(const TScopedLanguage&) = delete;
};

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
