#pragma once

#include "ReportLayout.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace store {
class DataSet;
}

namespace printing {

// A list as a spreadsheet opens it in Brazil: fields separated by ';',
// UTF-8 with a byte-order mark, lines ended by CR LF, a field quoted when it
// holds ';', a quote or a line break, its quotes doubled. A field that would
// start a formula (=, +, -, @, tab, carriage return) gets a leading
// apostrophe, so a spreadsheet shows it as text; a plain negative number
// stays a number.
QByteArray csvLine(const QStringList &fields);
inline constexpr char csvByteOrderMark[] = "\xEF\xBB\xBF";

// The report's rows as CSV: its column captions as the header, then the
// display text of its detail fields (dates dd/mm/yyyy) for every record of
// the data set in its order. A pending change is settled first, as printing
// does; the cursor is left on the first record.
QByteArray reportCsv(const ReportLayout &layout, store::DataSet &data, int *rows = nullptr);

// Writes csv into path whole, or leaves it as it was: false with error set.
bool writeCsvFile(const QString &path, const QByteArray &csv, QString *error);

// Writes reportCsv into path as it is made, a block at a time (memory does
// not grow with the rows), whole or not at all; returns the number of rows,
// or -1 with error set (Portuguese).
int writeReportCsv(const QString &path, const ReportLayout &layout, store::DataSet &data,
                   QString *error);

} // namespace printing
