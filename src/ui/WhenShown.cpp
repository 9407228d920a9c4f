#include "WhenShown.h"

#include <QEvent>
#include <QWidget>

namespace ui {

WhenShown::WhenShown(QWidget *control, std::function<void()> refresh)
    : QObject(control), m_control(control), m_refresh(std::move(refresh))
{
    control->installEventFilter(this);
}

void WhenShown::request()
{
    if (!m_control->isVisible()) {
        m_pending = true;
        return;
    }
    m_pending = false;
    m_refresh();
}

bool WhenShown::eventFilter(QObject *watched, QEvent *event)
{
    // Before the control's own show handling, so it shows the current value.
    if (watched == m_control && event->type() == QEvent::Show && m_pending) {
        m_pending = false;
        m_refresh();
    }
    return false;
}

} // namespace ui
