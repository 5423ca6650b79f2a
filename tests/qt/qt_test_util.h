#pragma once
// Helpers of the Qt tests: acting on the modal window that a call is about to open.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace lgqt {

// Runs Act on the modal widget that the next call opens, once it is shown (polled from the event
// loop of that modal widget). Act is given the widget; it closes it (clicks a button, rejects).
inline void WhenModalShows(std::function<void(QWidget*)> Act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, Act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        Act(w);
    });
    timer->start();
}

}  // namespace lgqt
