/*
 * Serves a data set's reads and writes from one server table or SELECT by building SQL text around
 * the pieces in its Config and running it on a shared Connection. Reads go through where(), which
 * joins the fixed condition, the master link and the method's own test and numbers their marks to
 * match the bound values. Writes go through write(), which opens the transaction, runs the
 * method's body and remembers a COMMIT whose outcome is unknown. Each write statement is followed
 * by a key note, from which other sessions' changedSince() learns the rows to reread.
 */
#include "PgBackend.h"

#include "PgSchema.h"
#include "store/CheckedWrite.h"
#include "store/DatasetError.h"
#include "store/TextMatch.h"

#include <algorithm>

namespace store::pg {

namespace {
// Rows per FETCH in findFirst()'s prefix search. With 4500 candidate rows and no match, the scan
// takes three fetches: 2000, 2000 and 500, the short one ending it.
constexpr int scanBlock = 2000;
} // namespace

// Builds the select list once. Its order is that of Config::fields, and readRow() relies on this
// to pair result columns with field types by position.
PgBackend::PgBackend(Config config) : m_config(std::move(config))
{
    QStringList columns;
    for (int i = 0; i < int(m_config.fields.size()); ++i)
        columns << columnName(i);
    m_columns = columns.join(QStringLiteral(", "));
}

// The index is not checked here: callers pass one inside the field list, as findFirst() and
// exists() make sure before they call.
QString PgBackend::columnName(int column) const
{
    return ident(QString::fromLatin1(m_config.fields[std::size_t(column)].name));
}

// Called before write(), so a refused write opens no transaction and leaves a remembered doubt
// untouched.
void PgBackend::checkWritable() const
{
    if (m_config.readOnly)
        throw DataError(QString::fromUtf8(msg::readOnlyDataset));
}

// Only stores the link; the next query applies it. A column of -1 means no link, while a real
// column with a null value is a link to nothing, for which the linked reads return no rows without
// asking the server. The parent is a plain pointer, not owned, and must stay alive while it is
// set.
void PgBackend::setLink(int column, const QVariant &value, Backend *parent, int parentColumn)
{
    m_linkColumn = column;
    m_linkValue = value;
    m_parent = parent;
    m_parentColumn = parentColumn;
}

// Example: a condition using $1 with one value, a link and the extra text "Id" BETWEEN ? AND ?
// give the link $2 and the two marks $3 and $4. On return values holds the first two only; the
// caller must append those for extra, in order.
QString PgBackend::where(QVariantList &values, const QString &extra) const
{
    QStringList parts;
    // Replaces whatever the caller had in the list, so a caller's own values have to be added
    // after this call.
    values = m_config.conditionValues;
    // Parenthesised so that an OR inside the condition cannot swallow the tests joined to it by
    // AND.
    if (!m_config.condition.isEmpty())
        parts << QLatin1Char('(') + m_config.condition + QLatin1Char(')');
    if (m_linkColumn >= 0) {
        values << m_linkValue;
        parts << columnName(m_linkColumn) + QStringLiteral(" = $") + QString::number(values.size());
    }
    if (!extra.isEmpty())
        parts << numbered(extra, int(values.size()) + 1);
    return parts.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// firstColumn is where the fields begin in the result: 0 when only they were selected, 1 when the
// key comes before them.
Row PgBackend::readRow(const Result &result, int row, int firstColumn) const
{
    Row values(int(m_config.fields.size()));
    for (int i = 0; i < values.size(); ++i)
        values[i] = result.value(row, firstColumn + i, m_config.fields[std::size_t(i)].type);
    return values;
}

std::vector<Key> PgBackend::loadKeys(Wait wait)
{
    return loadKeysAfter(std::nullopt, -1, wait);
}

std::vector<Key> PgBackend::loadKeysAfter(std::optional<Key> after, int limit, Wait wait)
{
    // Tested before the linked-to-nothing case, so a caller that may not wait gets BusyError on a
    // closed link even when the answer would be empty.
    if (wait == Wait::Never)
        m_config.connection->requireOpenNow();
    if (linkedToNothing())
        return {};
    QVariantList values;
    QString sql =
        QStringLiteral("SELECT ") + m_config.keyColumn + QStringLiteral(" FROM ") + m_config.source;
    // "After" means a greater key, whatever the configured order; continuing a list this way fits
    // only a source ordered by its key, which keysAscending() reports.
    if (after) {
        sql += where(values, m_config.keyColumn + QStringLiteral(" > ?"));
        values << QVariant::fromValue(*after);
    } else {
        sql += where(values);
    }
    if (!m_config.order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_config.order;
    // Zero is a real limit and is sent; only a negative one leaves the clause out. The limit's
    // mark is numbered after its value is appended: with just an after key bound as $1, it becomes
    // $2.
    if (limit >= 0) {
        values << QVariant::fromValue(qint64(limit));
        sql += QStringLiteral(" LIMIT $") + QString::number(values.size());
    }
    return m_config.connection->keys(sql, values);
}

// Looks the row up by key alone: neither the condition nor the link is applied, so a row outside
// the current filter is still returned.
std::optional<Row> PgBackend::fetch(Key key, Wait wait)
{
    if (wait == Wait::Never)
        m_config.connection->requireOpenNow();
    const Result r = m_config.connection->execPrepared(
        QStringLiteral("SELECT ") + m_columns + QStringLiteral(" FROM ") + m_config.source +
            QStringLiteral(" WHERE ") + m_config.keyColumn + QStringLiteral(" = $1"),
        {QVariant::fromValue(key)});
    if (r.rows() == 0)
        return std::nullopt;
    return readRow(r, 0, 0);
}

// Both ends are included. The statement has no ORDER BY, so the pairs may come in any order and
// must be matched by their key.
std::vector<std::pair<Key, Row>> PgBackend::fetchRange(Key first, Key last, Wait wait)
{
    if (wait == Wait::Never)
        m_config.connection->requireOpenNow();
    std::vector<std::pair<Key, Row>> rows;
    if (linkedToNothing())
        return rows;
    QVariantList values;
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

std::optional<Key> PgBackend::findFirst(int column, const QVariant &value, MatchMode mode)
{
    if (linkedToNothing() || column < 0 || column >= int(m_config.fields.size()))
        return std::nullopt;
    // The folded keys stand in for the search only when they cover the same rows in the same
    // order: no link, no condition, key order, and the same column and mode. An empty answer from
    // find() falls through to the search on the server.
    FoldedKeys *folded = m_config.folded.get();
    if (folded && m_linkColumn < 0 && m_config.condition.isEmpty() && m_config.keyOrder &&
        folded->column() == column && folded->mode() == mode)
        if (const auto answer = folded->find(value.toString(), dataVersion()))
            return *answer;
    const QString name = columnName(column);
    QString sql = QStringLiteral("SELECT ") + m_config.keyColumn + QStringLiteral(", ") + name +
                  QStringLiteral(" FROM ") + m_config.source;
    QVariantList values;
    if (mode == MatchMode::Exact) {
        QVariant bound = value;
        // Converted to a real date so that the bound text is ISO whatever form the value came in.
        if (m_config.fields[std::size_t(column)].type == FieldType::Date) {
            bound = value.toDate();
            if (!bound.toDate().isValid())
                return std::nullopt; // no stored date equals a text that is no date
        }
        sql += where(values, name + QStringLiteral(" = ?"));
        values << bound;
    } else {
        // A null reads as empty text in the scan below and would match an empty prefix, so nulls
        // are left out by the server.
        sql += where(values, name + QStringLiteral(" IS NOT NULL"));
    }
    if (!m_config.order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_config.order;
    if (mode == MatchMode::Exact) {
        const Result r =
            m_config.connection->execPrepared(sql + QStringLiteral(" LIMIT 1"), values);
        return r.rows() ? std::optional<Key>(r.int64(0, 0)) : std::nullopt;
    }
    // Folded here, by the program's own rule, not by the server's locale.
    const bool noAccents = mode == MatchMode::PrefixNoCaseNoAccent;
    const QString prefix = foldForMatch(value.toString(), noAccents);
    std::optional<Key> found;
    // The visitor returns true to go on and false to stop, so the first match in the configured
    // order wins and later blocks are not fetched.
    m_config.connection->scan(sql, values, scanBlock, [&](const Result &r, int row) {
        if (!foldForMatch(r.text(row, 1), noAccents).startsWith(prefix))
            return true;
        found = r.int64(row, 0);
        return false;
    });
    return found;
}

// A null value finds nothing, as SQL's = would have it, and neither does a column outside the
// fields.
bool PgBackend::exists(int column, const QVariant &value)
{
    if (column < 0 || column >= int(m_config.fields.size()) || value.isNull() || linkedToNothing())
        return false;
    QVariantList values;
    QString sql = QStringLiteral("SELECT 1 FROM ") + m_config.source +
                  where(values, columnName(column) + QStringLiteral(" = ?")) +
                  QStringLiteral(" LIMIT 1");
    values << value;
    // Inside a write, the row found stays there until the write commits.
    if (m_config.connection->inTransaction() && !m_config.readOnly)
        sql += QStringLiteral(" FOR KEY SHARE");
    return m_config.connection->execPrepared(sql, values).rows() > 0;
}

// Without a server-numbered column the key cannot be told from the row, and -1 is returned; a null
// in that column gives 0.
Key PgBackend::keyOf(const Row &row) const
{
    return m_config.autoIncColumn >= 0 ? row.value(m_config.autoIncColumn).toLongLong() : -1;
}

std::optional<std::uint64_t> PgBackend::dataVersion()
{
    // Counts the notifications already delivered to this client: no statement.
    // While the link is down nothing is announced: unknown until it is back.
    if (!m_config.connection->isOpen())
        return std::nullopt;
    // The count includes the number of sessions opened, so a reconnect changes the version even
    // when no notification arrived.
    return m_config.connection->changeCount(m_config.watchTables);
}

std::optional<std::vector<Key>> PgBackend::changedSince(std::uint64_t &mark)
{
    // The notes name a table's own keys: only a whole table is told by them.
    if (m_config.autoIncColumn < 0 || m_config.watchTables.size() != 1 || m_linkColumn >= 0 ||
        !m_config.condition.isEmpty())
        return std::nullopt;
    // The mark moves only when the keys are known; with no answer it stays where it was.
    return m_config.connection->changedSince(mark, m_config.watchTables);
}

void PgBackend::noteKey(Key key)
{
    if (!m_noteKeys || m_config.watchTables.size() != 1)
        return;
    // Sends table and key as one payload, such as Clientes:42. The server delivers it at COMMIT,
    // so a rolled back write announces nothing.
    m_config.connection->execPrepared(
        QStringLiteral("SELECT pg_notify($1, $2)"),
        {QString::fromLatin1(changeChannel), Connection::keyNote(m_config.watchTables.first(), key)});
}

// ---- writes -------------------------------------------------------------------

WriteResult PgBackend::write(Op op, Key key, const Row &row,
                             const std::function<void(WriteResult &)> &body)
{
    Connection &connection = *m_config.connection;
    // An earlier COMMIT without an answer is settled before anything new is written. While its
    // outcome stays unknown the doubt is kept and this write is refused too.
    if (m_doubt) {
        switch (connection.outcome(m_doubt->transaction)) {
        case Connection::Outcome::Committed: {
            const Doubt done = *std::exchange(m_doubt, std::nullopt);
            connection.tell(QString::fromUtf8(msg::writeDoneLinkLost));
            // Decides whether this call repeats the doubtful write. An insert is matched by its
            // row, as the caller has no key yet; a removal by its key; an update by both. On a
            // match the stored key is returned and body does not run; otherwise the new write goes
            // ahead.
            const bool same = done.op == op && (op == Op::Insert ? done.row == row
                                                                 : done.key == key &&
                                                                       (op == Op::Remove ||
                                                                        done.row == row));
            if (same) {
                WriteResult result;
                result.key = done.key;
                return result; // stored already: not again
            }
            break;
        }
        case Connection::Outcome::Aborted:
            m_doubt.reset();
            break;
        case Connection::Outcome::Unknown:
            throw LinkError(LinkError::Kind::InDoubt, QString::fromUtf8(msg::writeInDoubt));
        }
    }
    WriteResult result;
    result.key = key;
    // Inside another's transaction its other statements could change the
    // table unnoted: no key notes then, and the other counters read it all.
    m_noteKeys = !connection.inTransaction();
    try {
        connection.transaction([&] { body(result); }, Connection::Kind::Write);
    } catch (const LinkError &e) {
        // By now body has set result.key, so for an insert the doubt already holds the key the
        // server gave.
        if (e.kind() == LinkError::Kind::InDoubt)
            m_doubt = Doubt{connection.doubtfulTransaction(), op, result.key, row};
        throw;
    }
    return result;
}

WriteResult PgBackend::insert(const Row &row)
{
    checkWritable();
    return write(Op::Insert, -1, row, [&](WriteResult &result) {
        // Runs inside the write's transaction, where a PgBackend parent's exists() takes a
        // key-share lock: the parent row cannot be deleted before this insert commits.
        if (m_parent && !m_parent->exists(m_parentColumn, row.value(m_linkColumn))) {
            result.status = WriteResult::Status::Missing;
            return;
        }
        QStringList names, marks;
        QVariantList values;
        for (int i = 0; i < int(m_config.fields.size()); ++i) {
            // The server numbers its own column, and nulls are left out so that column defaults
            // apply. With Id automatic, Name "Ana", Phone null and City "Rio", the statement names
            // Name and City, marked $1 and $2.
            if (i == m_config.autoIncColumn || row.value(i).isNull())
                continue;
            names << columnName(i);
            values << row.value(i);
            marks << QStringLiteral("$") + QString::number(values.size());
        }
        QString sql = insertSql(m_config.source, names, marks);
        sql += QStringLiteral(" RETURNING ") + m_config.keyColumn;
        result.key = m_config.connection->execPrepared(sql, values).int64(0, 0);
        noteKey(result.key);
        if (FoldedKeys *folded = m_config.folded.get())
            folded->written(result.key, row.value(folded->column()));
    });
}

WriteResult PgBackend::update(Key key, const Row &original, const Row &row,
                              const std::vector<int> &changed)
{
    checkWritable();
    return write(Op::Update, key, row, [&](WriteResult &result) {
        // The stored row is locked from this read to the commit: no other
        // counter's write can slip in between the comparison and ours.
        const Result locked = m_config.connection->execPrepared(
            QStringLiteral("SELECT ") + m_columns + QStringLiteral(" FROM ") + m_config.source +
                QStringLiteral(" WHERE ") + m_config.keyColumn + QStringLiteral(" = $1 FOR UPDATE"),
            {QVariant::fromValue(key)});
        if (locked.rows() == 0) {
            result.status = WriteResult::Status::Missing;
            return;
        }
        const Row stored = readRow(locked, 0, 0);
        QStringList sets;
        QVariantList values;
        // Weighs three versions of the row: the one the user started from, the one wanted and the
        // one stored now, just read under the lock.
        const UpdatePlan plan = planUpdate(original, row, stored, changed,
                                           int(m_config.fields.size()), m_config.autoIncColumn);
        result.conflicts = plan.conflicts;
        for (int c : plan.write) {
            values << row.value(c);
            sets << columnName(c) + QStringLiteral(" = $") + QString::number(values.size());
        }
        // One conflicting column stops the whole update; the stored row goes back to the caller
        // and the transaction commits without a change.
        if (!result.conflicts.empty()) {
            result.status = WriteResult::Status::Conflict;
            result.stored = stored;
            return;
        }
        // With nothing to write, the call succeeds without an UPDATE and without a key note.
        if (sets.isEmpty())
            return;
        // The key takes the mark after the last column: two columns use $1 and $2, so the key is
        // $3.
        values << QVariant::fromValue(key);
        const Result done = m_config.connection->execPrepared(
            QStringLiteral("UPDATE ") + m_config.source + QStringLiteral(" SET ") +
                sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + m_config.keyColumn +
                QStringLiteral(" = $") + QString::number(values.size()),
            values);
        // The row is locked and known to exist, so another count means the UPDATE was suppressed,
        // for example by a trigger. Throwing rolls the transaction back.
        if (done.affected() != 1)
            throw DataError(
                QStringLiteral("Erro no banco de dados: a gravação não alterou o registro"));
        noteKey(key);
        FoldedKeys *folded = m_config.folded.get();
        if (folded && std::find(plan.write.begin(), plan.write.end(), folded->column()) !=
                          plan.write.end())
            folded->written(key, row.value(folded->column()));
    });
}

WriteResult PgBackend::remove(Key key)
{
    checkWritable();
    return write(Op::Remove, key, Row(), [&](WriteResult &result) {
        const Result done = m_config.connection->execPrepared(
            QStringLiteral("DELETE FROM ") + m_config.source + QStringLiteral(" WHERE ") +
                m_config.keyColumn + QStringLiteral(" = $1"),
            {QVariant::fromValue(key)});
        noteKey(key); // the statement notifies even when it deleted nothing
        // A row that was already gone is reported as Missing and not thrown, so the transaction
        // still commits.
        if (done.affected() != 1)
            result.status = WriteResult::Status::Missing;
        else if (FoldedKeys *folded = m_config.folded.get())
            folded->removed(key);
    });
}

} // namespace store::pg
