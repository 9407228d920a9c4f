#pragma once

#include "store/Ledger.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <vector>

namespace printing {

// The money lists as spreadsheets, written as csvLine writes every list:
// amounts as "1.234,56" so that a spreadsheet set for Brazil reads numbers.
// Every rental that owes, in Controle order.
QByteArray debtsCsv(store::money::Ledger &ledger, const QDate &today, int *rows = nullptr);
// The payments given (one day's), one line each.
QByteArray paymentsCsv(const std::vector<store::money::Payment> &payments);

} // namespace printing
