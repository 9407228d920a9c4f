#pragma once

// Answering windows from inside their own event loop. The caller schedules
// the answer, then does what shows the window (often a modal exec that only
// returns once the window is closed).

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <source_location>

namespace whenshown {

// The test function and data row running now: a window still awaited when
// they change never came up in the test that waited for it.
inline QByteArray runningTest()
{
    const char *function = QTest::currentTestFunction();
    const char *tag = QTest::currentDataTag();
    QByteArray test(function ? function : "");
    if (tag && *tag)
        test += QByteArray(" (") + tag + ')';
    return test;
}

inline void fail(const QByteArray &what, const std::source_location &where)
{
    if (QTest::currentTestFunction())
        QTest::qFail(what.constData(), where.file_name(), int(where.line()));
    else
        qCritical("%s:%u: %s", where.file_name(), unsigned(where.line()), what.constData());
}

} // namespace whenshown

// Runs action once the window that find gives is up: visible, and if it is
// modal, the active modal window (so that the action runs inside its own
// event loop, with the focus where a person would have it). A window the
// action leaves open is closed after it, so that a check that failed inside
// the action never leaves the test waiting on that window. A window that is
// not up within ten seconds, or by the time its test function ends, fails
// the test at the caller's line.
inline void whenShown(std::function<QWidget *()> find, std::function<void()> action,
                      std::source_location where = std::source_location::current())
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    const QDeadlineTimer deadline(10000);
    const QByteArray test = whenshown::runningTest();
    QObject::connect(timer, &QTimer::timeout, [=] {
        const QPointer<QWidget> window = find();
        const bool up = window && window->isVisible() &&
                        (!window->isModal() || QApplication::activeModalWidget() == window);
        if (!up) {
            if (whenshown::runningTest() != test) {
                timer->stop();
                timer->deleteLater();
                whenshown::fail("a window awaited by " + test + " never came up in it", where);
            } else if (deadline.hasExpired()) {
                timer->stop();
                timer->deleteLater();
                whenshown::fail("the window awaited here never came up", where);
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (!window->isActiveWindow() && !QTest::qWaitForWindowActive(window, 2000))
            qWarning("%s:%u: window \"%s\" is not active", where.file_name(),
                     unsigned(where.line()), qPrintable(window->windowTitle()));
        action();
        if (window && window->isVisible()) {
            qWarning("%s:%u: window \"%s\" left open; closing it", where.file_name(),
                     unsigned(where.line()), qPrintable(window->windowTitle()));
            window->close();
        }
    });
    timer->start();
}

// The same for a window known already (it is only shown later).
inline void whenShown(QWidget *window, std::function<void()> action,
                      std::source_location where = std::source_location::current())
{
    whenShown([w = QPointer<QWidget>(window)] { return w.data(); }, std::move(action), where);
}

// The same for the next modal window of type T, handed to the action.
template <typename T>
void whenModal(std::function<void(T *)> action,
               std::source_location where = std::source_location::current())
{
    const auto find = [] { return qobject_cast<T *>(QApplication::activeModalWidget()); };
    whenShown(
        find, [find, action] { action(find()); }, where);
}
