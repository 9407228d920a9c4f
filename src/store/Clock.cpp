#include "Clock.h"

namespace store {

namespace {
QDate pinnedToday;
}

QDate today()
{
    return pinnedToday.isValid() ? pinnedToday : QDate::currentDate();
}

void setToday(const QDate &date)
{
    pinnedToday = date;
}

} // namespace store
