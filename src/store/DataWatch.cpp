/*
 * Runs one callback on a repeating timer and another once the event loop is reached again after a
 * widget was shown.
 */
#include "DataWatch.h"

#include <QCoreApplication>
#include <QEvent>

namespace store {

DataWatch::DataWatch(std::function<void()> onIdle, std::function<void()> onWindowShown)
    : m_onIdle(std::move(onIdle)), m_onWindowShown(std::move(onWindowShown))
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_onIdle(); });
    m_timer.start();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool DataWatch::eventFilter(QObject *watched, QEvent *event)
{
    // A window and all its controls are shown at once: one look after them.
    if (event->type() == QEvent::Show && watched->isWidgetType() && !m_showPending) {
        // Further Show events before the timer fires add no second call. The flag is cleared
        // before the callback, so a window shown by it gets its own look.
        m_showPending = true;
        QTimer::singleShot(0, this, [this] {
            m_showPending = false;
            m_onWindowShown();
        });
    }
    // False lets the event go on to its receiver.
    return false;
}

} // namespace store
