/*
 * Builds and runs the SQL behind a dataset over one SQLite source: loadKeys() reads the ordered
 * keys, fetch() and fetchRange() bring the rows for them, and insert(), update() and remove()
 * write single rows. The optional condition and the link are put into the WHERE text by
 * whereClause() and bound by bindWhere(), which must agree on their order. Field i of the Config
 * is position i of a Row throughout. The two fetch statements are prepared on first use and kept,
 * while the others are prepared for each call.
 */
#include "SqlBackend.h"

#include "DatasetError.h"
#include "TextMatch.h"

namespace store {

using sqlite::ident;
using sqlite::Statement;

SqlBackend::SqlBackend(Config config) : m_config(std::move(config))
{
    // Quoted once, in field order, and reused by both fetches; that order is what lets them read
    // result columns by field index.
    QStringList columns;
    for (const FieldDef &f : m_config.fields)
        columns << ident(QString::fromLatin1(f.name));
    m_columns = columns.join(QStringLiteral(", "));
}

SqlBackend::~SqlBackend()
{
    m_fetch.reset();
    if (!m_config.schemaToDetach.isEmpty())
        m_config.database->detach(m_config.schemaToDetach);
}

void SqlBackend::setLink(const QString &column, const QVariant &value)
{
    // The value is bound and never written into the SQL, so a new value for the same column also
    // works with a range statement prepared earlier.
    m_linkColumn = column;
    m_linkValue = value;
    m_linked = true;
}

QString SqlBackend::whereClause() const
{
    // The parentheses keep an OR inside the condition from swallowing the link: (a = ? OR b = ?)
    // AND "Controle" = ?.
    QStringList parts;
    if (!m_config.condition.isEmpty())
        parts << QLatin1Char('(') + m_config.condition + QLatin1Char(')');
    if (m_linked)
        parts << ident(m_linkColumn) + QStringLiteral(" = ?");
    return parts.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

int SqlBackend::bindWhere(Statement &st) const
{
    // Binds in the order whereClause() writes the marks, and conditionValues must hold one value
    // per mark of the condition. With two of them and a link, marks 1 to 3 are filled and 4 is
    // returned for the caller's own.
    int i = 1;
    for (const QVariant &v : m_config.conditionValues)
        st.bind(i++, v);
    if (m_linked)
        st.bind(i++, m_linkValue);
    return i;
}

std::vector<Key> SqlBackend::loadKeys()
{
    std::vector<Key> keys;
    // A null link means no rows, so the query is spared; fetchRange() and findFirst() start with
    // the same test.
    if (m_linked && m_linkValue.isNull())
        return keys;
    QString sql = QStringLiteral("SELECT ") + m_config.keyColumn + QStringLiteral(" FROM ") +
                  m_config.source + whereClause();
    if (!m_config.order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_config.order;
    Statement st(db(), sql);
    bindWhere(st);
    while (st.step())
        keys.push_back(st.int64(0));
    return keys;
}

std::optional<Row> SqlBackend::fetch(Key key)
{
    // Looks the row up by key alone: neither the condition nor the link is applied, so a key that
    // no longer meets them still gives its row.
    if (!m_fetch)
        m_fetch = std::make_unique<Statement>(
            db(), QStringLiteral("SELECT ") + m_columns + QStringLiteral(" FROM ") +
                      m_config.source + QStringLiteral(" WHERE ") + m_config.keyColumn +
                      QStringLiteral(" = ?"));
    // SQLite refuses to bind to a statement that is still in the middle of a run, so it is reset
    // before the key is bound.
    m_fetch->reset();
    m_fetch->bind(1, QVariant::fromValue(key));
    if (!m_fetch->step())
        return std::nullopt;
    Row row(int(m_config.fields.size()));
    for (int i = 0; i < row.size(); ++i)
        row[i] = m_fetch->value(i, m_config.fields[std::size_t(i)].type);
    // Ends the read at once; a kept statement left on its row would go on holding the read lock on
    // the file.
    m_fetch->reset();
    return row;
}

std::vector<std::pair<Key, Row>> SqlBackend::fetchRange(Key first, Key last)
{
    std::vector<std::pair<Key, Row>> rows;
    if (m_linked && m_linkValue.isNull())
        return rows;
    // The range is added after the condition and the link, so its two marks come last. With a link
    // and no condition, the link is mark 1, first is 2 and last is 3.
    if (!m_fetchRange) {
        QString where = whereClause();
        const QString range = m_config.keyColumn + QStringLiteral(" BETWEEN ? AND ?");
        where = where.isEmpty() ? QStringLiteral(" WHERE ") + range
                                : where + QStringLiteral(" AND ") + range;
        m_fetchRange = std::make_unique<Statement>(
            db(), QStringLiteral("SELECT ") + m_config.keyColumn + QStringLiteral(", ") +
                      m_columns + QStringLiteral(" FROM ") + m_config.source + where);
    }
    m_fetchRange->reset();
    const int next = bindWhere(*m_fetchRange);
    m_fetchRange->bind(next, QVariant::fromValue(first));
    m_fetchRange->bind(next + 1, QVariant::fromValue(last));
    const int n = int(m_config.fields.size());
    // Both ends are included, and keys without a row are simply absent. There is no ORDER BY, so
    // callers should go by the key in each pair and not by position.
    while (m_fetchRange->step()) {
        Row row(n);
        // The key is result column 0, which moves field i to column i + 1.
        for (int i = 0; i < n; ++i)
            row[i] = m_fetchRange->value(i + 1, m_config.fields[std::size_t(i)].type);
        rows.emplace_back(m_fetchRange->int64(0), std::move(row));
    }
    m_fetchRange->reset();
    return rows;
}

Key SqlBackend::insert(const Row &row)
{
    QStringList names, marks;
    QVariantList values;
    for (int i = 0; i < int(m_config.fields.size()); ++i) {
        // Left out so that SQLite assigns the number itself.
        if (i == m_config.autoIncColumn)
            continue;
        names << ident(QString::fromLatin1(m_config.fields[std::size_t(i)].name));
        marks << QStringLiteral("?");
        values << row.value(i);
    }
    // With no column left to write, an empty list would not be valid SQL, so the row is made from
    // DEFAULT VALUES.
    QString sql = QStringLiteral("INSERT INTO ") + m_config.source;
    if (names.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
               QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    Statement st(db(), sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    st.run();
    // SQLite keeps this value per connection, so no other insert may run on it between run() and
    // this read.
    return sqlite3_last_insert_rowid(db());
}

void SqlBackend::update(Key key, const Row &row)
{
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < int(m_config.fields.size()); ++i) {
        if (i == m_config.autoIncColumn)
            continue;
        sets << ident(QString::fromLatin1(m_config.fields[std::size_t(i)].name)) +
                    QStringLiteral(" = ?");
        values << row.value(i);
    }
    // A source whose one field is the automatic number has nothing to set, and an UPDATE without
    // SET terms would not parse.
    if (sets.isEmpty())
        return;
    Statement st(db(), QStringLiteral("UPDATE ") + m_config.source + QStringLiteral(" SET ") +
                           sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                           m_config.keyColumn + QStringLiteral(" = ?"));
    // The key's mark follows those of SET. For the eight fields of TblSocio with Codigo as the
    // automatic column, marks 1 to 7 take values and 8 takes the key.
    int i = 1;
    for (const QVariant &v : values)
        st.bind(i++, v);
    st.bind(i, QVariant::fromValue(key));
    st.run();
}

void SqlBackend::remove(Key key)
{
    Statement st(db(), QStringLiteral("DELETE FROM ") + m_config.source +
                           QStringLiteral(" WHERE ") + m_config.keyColumn + QStringLiteral(" = ?"));
    st.bind(1, QVariant::fromValue(key));
    st.run();
}

std::optional<Key> SqlBackend::findFirst(int column, const QVariant &value, MatchMode mode)
{
    if (m_linked && m_linkValue.isNull())
        return std::nullopt;
    if (column < 0 || column >= int(m_config.fields.size()))
        return std::nullopt;
    const QString name = ident(QString::fromLatin1(m_config.fields[std::size_t(column)].name));
    QString test;
    QVariant bound = value;
    switch (mode) {
    case MatchMode::Exact:
        test = name + QStringLiteral(" = ?");
        // Cuts a date-time down to its day, as the column holds days. canConvert() judges by type,
        // so text that is not a date becomes an invalid QDate.
        if (m_config.fields[std::size_t(column)].type == FieldType::Date &&
            value.canConvert<QDate>())
            bound = value.toDate();
        break;
    // The sought text is folded here once, and the last argument of zendra_prefix states the same
    // choice about accents; the two must change together. A test through a function cannot use a
    // plain index on the column.
    case MatchMode::PrefixNoCase:
        test = QStringLiteral("zendra_prefix(") + name + QStringLiteral(", ?, 0) = 1");
        bound = foldForMatch(value.toString(), false);
        break;
    case MatchMode::PrefixNoCaseNoAccent:
        test = QStringLiteral("zendra_prefix(") + name + QStringLiteral(", ?, 1) = 1");
        bound = foldForMatch(value.toString(), true);
        break;
    }
    QString where = whereClause();
    where =
        where.isEmpty() ? QStringLiteral(" WHERE ") + test : where + QStringLiteral(" AND ") + test;
    QString sql = QStringLiteral("SELECT ") + m_config.keyColumn + QStringLiteral(" FROM ") +
                  m_config.source + where;
    // The same order as in loadKeys(), so among several matches the one found is the first the
    // dataset shows.
    if (!m_config.order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_config.order;
    sql += QStringLiteral(" LIMIT 1");
    Statement st(db(), sql);
    const int next = bindWhere(st);
    st.bind(next, bound);
    if (st.step())
        return st.int64(0);
    return std::nullopt;
}

Key SqlBackend::keyOf(const Row &row) const
{
    // A source without an automatic column has no key inside its rows, and -1 says so.
    return m_config.autoIncColumn >= 0 ? row.value(m_config.autoIncColumn).toLongLong() : -1;
}

} // namespace store
