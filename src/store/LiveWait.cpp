/*
 * Counts the waits open on each thread, handles pending events between slices of a wait, and polls
 * one socket for readiness.
 */
#include "LiveWait.h"

#include <QCoreApplication>
#include <QThread>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace store {

namespace {
// One counter per thread: nested waits add up, and a wait on one thread does not show on another.
thread_local int waits = 0;
} // namespace

LiveWait::LiveWait()
{
    ++waits;
}

LiveWait::~LiveWait()
{
    --waits;
}

bool LiveWait::active()
{
    return waits > 0;
}

void LiveWait::keepWindowsLive()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace store

namespace store {

bool LiveWait::waitSocket(int socket, bool forWrite, std::chrono::milliseconds within)
{
    if (socket < 0)
        return true;
#ifdef _WIN32
    WSAPOLLFD p{SOCKET(socket), short(forWrite ? POLLWRNORM : POLLRDNORM), 0};
    // Zero means the time ran out; an error result also counts as ready.
    return WSAPoll(&p, 1, int(within.count())) != 0;
#else
    pollfd p{socket, short(forWrite ? POLLOUT : POLLIN), 0};
    return poll(&p, 1, int(within.count())) != 0;
#endif
}

} // namespace store
