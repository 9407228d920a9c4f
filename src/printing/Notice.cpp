/*
 * Passes messages and exceptions to replaceable handlers shared by the whole program, or to Qt's
 * log while none is set.
 */
#include "Notice.h"

#include <QDebug>

namespace printing {

namespace {
NoticeHandler &handler()
{
    // Built on first use, so a handler can be set even during another file's static
    // initialisation.
    static NoticeHandler h;
    return h;
}

FailureHandler &failureHandler()
{
    static FailureHandler h;
    return h;
}
} // namespace

void setNoticeHandler(NoticeHandler h)
{
    handler() = std::move(h);
}

void notice(const QString &text, const QString &title)
{
    if (handler()) {
        handler()(text, title);
        return;
    }
    qWarning().noquote() << title << ":" << text;
}

void setFailureHandler(FailureHandler h)
{
    failureHandler() = std::move(h);
}

void failure(const std::exception &e)
{
    if (failureHandler()) {
        failureHandler()(e);
        return;
    }
    qWarning("%s", e.what());
}

} // namespace printing
