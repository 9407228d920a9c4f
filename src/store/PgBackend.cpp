/*
 * Builds and runs the SQL for one table or SELECT, with row values bound to numbered marks. The
 * key list, key ranges and searches share one filter, made of the fixed condition, the link and
 * the caller's own test, and a link to null makes them return nothing without asking the server.
 * Single rows are read, changed and removed by key alone. Values must join the list in the order
 * their marks are numbered.
 */
#include "PgBackend.h"

#include "TextMatch.h"

namespace store::pg {

namespace {
constexpr int scanBlock = 2000;
}

PgBackend::PgBackend(Config config) : m_config(std::move(config))
{
    QStringList columns;
    // The select list keeps the order of the fields, because readRow finds each value by its
    // position.
    for (std::size_t i = 0; i < m_config.fields.size(); ++i)
        columns << fieldName(int(i));
    m_columns = columns.join(QStringLiteral(", "));
}

QString PgBackend::fieldName(int column) const
{
    return ident(QString::fromLatin1(m_config.fields[std::size_t(column)].name));
}

// Only stores the link, so statements built later use it. A null value still counts as linked,
// which is how linkedToNothing tells "no rows" from "no link".
void PgBackend::setLink(const QString &column, const QVariant &value)
{
    m_linkColumn = column;
    m_linkValue = value;
    m_linked = true;
}

// Replaces whatever values held, so callers append the values for extra's marks only after this
// returns. With one condition value, a link and a BETWEEN test, the condition uses $1, the link $2
// and the test $3 and $4.
QString PgBackend::where(QVariantList &values, const QString &extra) const
{
    QStringList parts;
    values = m_config.conditionValues;
    // The parentheses keep an OR inside the condition from widening the link and the extra test
    // joined to it by AND.
    if (!m_config.condition.isEmpty())
        parts << QLatin1Char('(') + m_config.condition + QLatin1Char(')');
    if (m_linked) {
        values << m_linkValue;
        // The link value is already in the list, so its size is the number of this mark, counted
        // from 1.
        parts << ident(m_linkColumn) + QStringLiteral(" = $") + QString::number(values.size());
    }
    if (!extra.isEmpty())
        parts << serverSql(extra, int(values.size()) + 1);
    return parts.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

Row PgBackend::readRow(const Result &result, int row, int firstColumn) const
{
    Row values(int(m_config.fields.size()));
    // firstColumn skips what the statement selected ahead of the fields: 1 when the key comes
    // first, 0 otherwise.
    for (int i = 0; i < values.size(); ++i)
        values[i] = result.value(row, firstColumn + i, m_config.fields[std::size_t(i)].type);
    return values;
}

std::vector<Key> PgBackend::loadKeys()
{
    if (linkedToNothing())
        return {};
    QVariantList values;
    QString sql = QStringLiteral("SELECT ") + m_config.keyColumn + QStringLiteral(" FROM ") +
                  m_config.source + where(values);
    if (!m_config.order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_config.order;
    return m_config.connection->keys(sql, values);
}

std::optional<Row> PgBackend::fetch(Key key)
{
    // Neither the condition nor the link applies here: a row that has left the filter is still
    // found by its key.
    const Result r = m_config.connection->execPrepared(
        QStringLiteral("SELECT ") + m_columns + QStringLiteral(" FROM ") + m_config.source +
            QStringLiteral(" WHERE ") + m_config.keyColumn + QStringLiteral(" = $1"),
        {QVariant::fromValue(key)});
    if (r.rows() == 0)
        return std::nullopt;
    return readRow(r, 0, 0);
}

std::vector<std::pair<Key, Row>> PgBackend::fetchRange(Key first, Key last)
{
    std::vector<std::pair<Key, Row>> rows;
    if (linkedToNothing())
        return rows;
    QVariantList values;
    // The shared filter still applies, so a key inside the range whose row lies outside the link
    // or condition is left out. No order is requested; each row is returned with its key instead.
    const QString filter = where(values, m_config.keyColumn + QStringLiteral(" BETWEEN ? AND ?"));
    values << QVariant::fromValue(first) << QVariant::fromValue(last);
    const Result r = m_config.connection->execPrepared(
        QStringLiteral("SELECT ") + m_config.keyColumn + QStringLiteral(", ") + m_columns +
            QStringLiteral(" FROM ") + m_config.source + filter,
        values);
    rows.reserve(std::size_t(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        rows.emplace_back(r.int64(i, 0), readRow(r, i, 1));
    return rows;
}

Key PgBackend::insert(const Row &row)
{
    QStringList names, marks;
    QVariantList values;
    for (int i = 0; i < int(m_config.fields.size()); ++i) {
        // A skipped column takes no mark, so marks follow the size of the list and not i: with
        // three fields and column 0 skipped, fields 1 and 2 get $1 and $2.
        if (i == m_config.autoIncColumn)
            continue;
        names << fieldName(i);
        values << row.value(i);
        marks << QStringLiteral("$") + QString::number(values.size());
    }
    QString sql = QStringLiteral("INSERT INTO ") + m_config.source;
    // Reached when there is no field to write besides the server's own; an empty column list would
    // not be valid SQL.
    if (names.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
               QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    // The same statement hands back the new row's key, so no second query has to look for it.
    sql += QStringLiteral(" RETURNING ") + m_config.keyColumn;
    const Result r = m_config.connection->execPrepared(sql, values);
    return r.int64(0, 0);
}

void PgBackend::update(Key key, const Row &row)
{
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < int(m_config.fields.size()); ++i) {
        if (i == m_config.autoIncColumn)
            continue;
        values << row.value(i);
        sets << fieldName(i) + QStringLiteral(" = $") + QString::number(values.size());
    }
    if (sets.isEmpty())
        return;
    // Bound after all the columns, so the key's mark is the last number.
    values << QVariant::fromValue(key);
    m_config.connection->execPrepared(QStringLiteral("UPDATE ") + m_config.source +
                                          QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                                          QStringLiteral(" WHERE ") + m_config.keyColumn +
                                          QStringLiteral(" = $") + QString::number(values.size()),
                                      values);
}

void PgBackend::remove(Key key)
{
    m_config.connection->execPrepared(QStringLiteral("DELETE FROM ") + m_config.source +
                                          QStringLiteral(" WHERE ") + m_config.keyColumn +
                                          QStringLiteral(" = $1"),
                                      {QVariant::fromValue(key)});
}

std::optional<Key> PgBackend::findFirst(int column, const QVariant &value, MatchMode mode)
{
    if (linkedToNothing() || column < 0 || column >= int(m_config.fields.size()))
        return std::nullopt;
    const QString name = fieldName(column);
    QString sql = QStringLiteral("SELECT ") + m_config.keyColumn + QStringLiteral(", ") + name +
                  QStringLiteral(" FROM ") + m_config.source;
    QVariantList values;
    if (mode == MatchMode::Exact) {
        QVariant bound = value;
        // A date column is compared with a real date, so a value given as text is converted before
        // it is bound.
        if (m_config.fields[std::size_t(column)].type == FieldType::Date) {
            bound = value.toDate();
            if (!bound.toDate().isValid())
                return std::nullopt; // no stored date equals a text that is no date
        }
        sql += where(values, name + QStringLiteral(" = ?"));
        values << bound;
    } else {
        // Rows with null in the column never become candidates, not even for an empty prefix.
        sql += where(values, name + QStringLiteral(" IS NOT NULL"));
    }
    if (!m_config.order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_config.order;
    if (mode == MatchMode::Exact) {
        const Result r = m_config.connection->execPrepared(sql + QStringLiteral(" LIMIT 1"), values);
        return r.rows() ? std::optional<Key>(r.int64(0, 0)) : std::nullopt;
    }
    // Folded here, by the program's own rule, not by the server's locale.
    const bool noAccents = mode == MatchMode::PrefixNoCaseNoAccent;
    const QString prefix = foldForMatch(value.toString(), noAccents);
    std::optional<Key> found;
    // Returning true goes on to the next row and false ends the scan. Rows arrive in the
    // configured order, so the first match is the one wanted. Column 0 is the key and column 1 the
    // text compared.
    m_config.connection->scan(sql, values, scanBlock, [&](const Result &r, int row) {
        if (!foldForMatch(r.text(row, 1), noAccents).startsWith(prefix))
            return true;
        found = r.int64(row, 0);
        return false;
    });
    return found;
}

Key PgBackend::keyOf(const Row &row) const
{
    // Without a server-written column the row does not tell its key, and -1 stands for that.
    return m_config.autoIncColumn >= 0 ? row.value(m_config.autoIncColumn).toLongLong() : -1;
}

} // namespace store::pg
