#include "Notice.h"

#include <QApplication>
#include <QMessageBox>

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
    QMessageBox::warning(QApplication::activeWindow(), title, text);
}

} // namespace printing
