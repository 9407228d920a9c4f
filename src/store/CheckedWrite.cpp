/*
 * Decides, column by column, what an update may store by comparing the row as first read, as
 * edited and as stored now, and builds the text of an INSERT. It touches no database itself.
 */
#include "CheckedWrite.h"

namespace store {

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

UpdatePlan planUpdate(const Row &original, const Row &row, const Row &stored,
                      const std::vector<int> &changed, int columnCount, int autoIncColumn)
{
    UpdatePlan plan;
    for (int c : changed) {
        if (c < 0 || c >= columnCount || c == autoIncColumn)
            continue;
        if (sameValue(row.value(c), original.value(c)))
            continue; // typed back to what was read: nothing of ours to write
        const QVariant &now = stored.value(c);
        // With 5 read and 7 typed, a stored 6 is a conflict, but a stored 7 is not, since both
        // sides agree.
        if (!sameValue(now, original.value(c)) && !sameValue(now, row.value(c)))
            plan.conflicts.push_back(c);
        // A conflicting column lands here too, so conflicts must be looked at before anything in
        // write is stored.
        if (!sameValue(now, row.value(c)))
            plan.write.push_back(c);
    }
    return plan;
}

QString insertSql(const QString &table, const QStringList &columns, const QStringList &marks)
{
    QString sql = QStringLiteral("INSERT INTO ") + table;
    if (columns.isEmpty())
        return sql + QStringLiteral(" DEFAULT VALUES");
    return sql + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace store
