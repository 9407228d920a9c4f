#include "Notice.h"

#include <QDebug>

namespace printing {

namespace {
NoticeHandler &handler()
{
    static NoticeHandler h;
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

} // namespace printing
