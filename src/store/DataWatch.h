#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace store {

// Keeps the data module up to date while the program idles: a look for other
// processes' commits on a short timer, and another (with a retry of data sets
// that could not open) whenever a window is shown.
class DataWatch : public QObject
{
public:
    // Another counter's commit on the folder shows within one period and a
    // reload; a look that finds nothing costs a few microseconds. The timer
    // itself keeps the looks apart: each of its looks is made (`now`), none
    // skipped for a look a move made meanwhile.
    static constexpr int intervalMs = 100;

    DataWatch(std::function<void()> onIdle, std::function<void()> onWindowShown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onIdle;
    std::function<void()> m_onWindowShown;
    QTimer m_timer;
    bool m_showPending = false;
};

} // namespace store
