/*
 * Shows a small borderless notice while the program waits, centred over a window or else on the
 * primary screen. LockWaitNotice pairs it with a wait cursor: begin() puts both up, pause() waits,
 * and end() or the destructor takes both down.
 */
#include "WaitNotice.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace ui {

std::unique_ptr<QLabel> showWaitNotice(const QString &text, QWidget *over)
{
    auto notice = std::make_unique<QLabel>(text);
    notice->setObjectName(QStringLiteral("WaitNotice"));
    notice->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    notice->setAttribute(Qt::WA_ShowWithoutActivating);
    notice->setFocusPolicy(Qt::NoFocus);
    notice->setMargin(12);
    notice->setFrameStyle(QFrame::Box);
    notice->setAccessibleName(text);
    notice->adjustSize();
    QRect area;
    if (over)
        area = over->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        notice->move(area.center() - notice->rect().center());
    notice->show();
    // show() leaves painting to the event loop; this asks for it at once, in case the caller
    // blocks next.
    notice->repaint();
    return notice;
}

LockWaitNotice::LockWaitNotice() = default;

LockWaitNotice::~LockWaitNotice()
{
    end();
}

QString LockWaitNotice::text()
{
    return QStringLiteral("Aguardando o outro terminal…");
}

void LockWaitNotice::begin()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_notice = showWaitNotice(text(), QApplication::activeWindow());
}

void LockWaitNotice::pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Timers and repaints go on during the wait, while clicks and keys stay queued until later.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void LockWaitNotice::end()
{
    // The notice marks a running wait, so a second end() cannot pop another's cursor.
    if (!m_notice)
        return;
    m_notice.reset();
    QApplication::restoreOverrideCursor();
}

} // namespace ui
