#pragma once
// Helpers of the Qt tests: acting on the modal window that a call is about to open.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace lgqt {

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
