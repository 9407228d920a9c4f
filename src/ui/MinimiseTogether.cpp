/*
 * Watches window state changes through a filter on the application: minimising a modal window
 * takes the other visible windows down too, and restoring a window brings them back. minimiseAll
 * records the windows with their earlier states in m_minimised, and restoreAll empties that list.
 * m_busy is set while either runs, because the changes they cause pass through the same filter.
 */
#include "MinimiseTogether.h"

#include <QApplication>
#include <QEvent>
#include <QWindowStateChangeEvent>

namespace ui {

void MinimiseTogether::install()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<MinimiseTogether *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new MinimiseTogether(app));
}

bool MinimiseTogether::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::WindowStateChange || m_busy || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!window->isWindow())
        return false;
    // The event also comes for changes such as maximising, so old and new state are compared to
    // find a real minimise or restore.
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    const bool minimised = window->windowState() & Qt::WindowMinimized;
    if (minimised && !(before & Qt::WindowMinimized) && window->isModal())
        minimiseAll(window, before);
    else if (!minimised && (before & Qt::WindowMinimized) && !m_minimised.empty())
        restoreAll();
    return false;
}

void MinimiseTogether::minimiseAll(QWidget *modal, Qt::WindowStates modalState)
{
    m_busy = true;
    // The modal window is minimised already, so its earlier state has to come from the event.
    m_minimised.emplace_back(modal, modalState);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        // Windows already minimised are not recorded and so stay down on restoring.
        if (w == modal || !w->isVisible() || w->isMinimized() ||
            (type != Qt::Window && type != Qt::Dialog))
            continue;
        m_minimised.emplace_back(w, w->windowState());
        w->showMinimized();
    }
    m_busy = false;
}

void MinimiseTogether::restoreAll()
{
    m_busy = true;
    const auto windows = std::exchange(m_minimised, {});
    // The windows under the modal ones first, so that those come back on top.
    for (bool modal : {false, true}) {
        // Windows no longer minimised are left alone; the saved state lets a maximised one come
        // back maximised.
        for (const auto &[w, state] : windows)
            if (w && w->isModal() == modal && w->isMinimized())
                w->setWindowState(state & ~Qt::WindowMinimized);
    }
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
    m_busy = false;
}

} // namespace ui
