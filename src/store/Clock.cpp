/*
 * Supplies the date and time that rules go by; a pinned date replaces the system's while the time
 * of day keeps running.
 */
#include "Clock.h"

namespace store {

namespace {
QDate pinnedToday;
}

QDate today()
{
    return pinnedToday.isValid() ? pinnedToday : QDate::currentDate();
}

QDateTime now()
{
    const QDateTime clock = QDateTime::currentDateTime();
    return pinnedToday.isValid() ? QDateTime(pinnedToday, clock.time()) : clock;
}

void setToday(const QDate &date)
{
    pinnedToday = date;
}

} // namespace store
