#pragma once

#include "LabelPages.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace store {
class DataSet;
}

// The codes the counter's reader takes: "F45" for film 45, "S123" for member 123.
QString filmLabelCode(qint64 code);
QString memberLabelCode(qint64 code);

// What the labels of a film table (TblFilme: Codigo, Titulo) or the cards of
// a member table (TblSocio: Codigo, Nome) carry: every record in the table's
// order when codes is empty, else the records of codes in the order given (a
// code twice gives two labels). A pending change is settled first; the
// current record is the same afterwards. PrintError naming every code that
// does not exist, or when there is nothing to print.
std::vector<LabelEntry> filmEntries(store::DataSet &films, const QList<qint64> &codes);
std::vector<LabelEntry> memberEntries(store::DataSet &members, const QList<qint64> &codes);

// The codes an operator types: "3, 7, 12-15" (commas or blanks between,
// ranges with a hyphen), in that order. Nothing, with the problem in error,
// when the text is not such a list (or a range is absurdly long).
std::optional<QList<qint64>> parseCodeList(const QString &text, QString *error);

// The name the cards print: [Loja] Nome of the ini, else the firm's name of
// the settings in force.
QString shopName(const QString &iniPath);
