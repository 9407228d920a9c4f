#pragma once

#include <QDate>
#include <QDateTime>

namespace store {

// "Today" for every rule that needs the date. Tests pin it with setToday().
QDate today();
void setToday(const QDate &date); // an invalid date returns to the system clock
// Local date and time now; its date is today() when that is pinned.
QDateTime now();

} // namespace store
