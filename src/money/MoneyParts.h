#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QTableWidget;
class QPushButton;
class QWidget;
class TDTModulo;

namespace store::money {
class Ledger;
}

// Small pieces the money windows share.
namespace money {

// The shop's ledger (the data module's).
store::money::Ledger &ledger();

// A read-only table of whole rows with these column captions and widths.
QTableWidget *makeTable(QWidget *parent, const char *name, const QStringList &captions,
                        const QList<int> &widths);
// Sets one row of texts; amounts (columns in `right`) aligned right.
void setRow(QTableWidget *table, int row, const QStringList &texts, const QList<int> &right = {});
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption);

// Saves CSV bytes where the operator chooses; false when they gave up. The
// failure to write is shown.
bool saveCsv(QWidget *parent, const QString &title, const QString &suggestedName,
             const QByteArray &csv);

// While window is shown, runs reload whenever the money, the rentals or the
// films change (on this counter or another), looking once a second.
void followChanges(QWidget *window, std::function<void()> reload);

// "dd/MM/yyyy HH:mm" of a stored Momento "yyyy-MM-dd HH:mm:ss".
QString momentShown(const QString &momento);

} // namespace money
