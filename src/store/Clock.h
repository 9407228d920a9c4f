#pragma once

#include <QDate>

namespace store {

// "Today" for every rule that needs the date. Tests pin it with setToday().
QDate today();
void setToday(const QDate &date); // an invalid date returns to the system clock

} // namespace store
