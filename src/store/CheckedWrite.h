#pragma once

#include "Backend.h"

#include <QStringList>
#include <vector>

namespace store {

// Two stored values equal; a blank equals only a blank.
bool sameValue(const QVariant &a, const QVariant &b);

// The checked-write rule every engine applies to the row it read again
// inside the write's transaction (see Backend::update).
struct UpdatePlan
{
    std::vector<int> write;     // columns to store, in order
    std::vector<int> conflicts; // changed here and, differently, by another connection
};
UpdatePlan planUpdate(const Row &original, const Row &row, const Row &stored,
                      const std::vector<int> &changed, int columnCount, int autoIncColumn);

// INSERT text for the given columns and their parameter marks; no columns
// stores a row of defaults.
QString insertSql(const QString &table, const QStringList &columns, const QStringList &marks);

} // namespace store
