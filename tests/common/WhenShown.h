#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Runs action once the widget found is visible: modal windows are answered
// from inside their own event loop. Gives up after about ten seconds.
inline void whenShown(std::function<QWidget *()> find, std::function<void()> action)
{
    auto *timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, find, action] {
        QWidget *widget = find();
        if (widget && widget->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action();
        } else if (++*ticks > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
