/*
 * Runs a data set's reads, searches and writes against one SQLite table or SELECT, turning its
 * configuration into SQL text. Filtered reads share whereClause and bindWhere, which must agree on
 * the order of the placeholders, while fetch, update and remove address a row by its key alone.
 * Long-lived statements sit in slots that are filled on first use and reset on later uses, and
 * setLink empties the ones whose text depends on the link column. Writes run in a Transaction
 * inside whileLocked and leave through committed, which also keeps the counters that dataVersion
 * reads. A write that returns early without committing is rolled back by the Transaction's
 * destructor.
 */
#include "SqliteBackend.h"

#include "store/CheckedWrite.h"
#include "store/DatasetError.h"
#include "store/TextMatch.h"

namespace store::sqlite {

// The column list is built once, in field order. fetch and fetchRange select it as it stands, and
// readRow relies on that order to pair each result column with its field type.
SqliteBackend::SqliteBackend(Config config) : m_config(std::move(config))
{
    QStringList columns;
    for (int i = 0; i < int(m_config.fields.size()); ++i)
        columns << columnName(i);
    m_columns = columns.join(QStringLiteral(", "));
}

SqliteBackend::~SqliteBackend()
{
    // Statements first: a schema in use cannot be detached.
    m_keysFirst.reset();
    m_keysAfter.reset();
    m_fetch.reset();
    m_fetchRange.reset();
    m_remove.reset();
    m_inserts.clear();
    m_updates.clear();
    m_exists.clear();
    m_finds.clear();
    m_findEach.clear();
    m_versions.clear();
    // Drops only this backend's share; the folded keys live on while another holder remains.
    m_config.folded.reset();
    if (!m_config.schemaToDetach.isEmpty())
        m_config.database->detach(m_config.schemaToDetach);
    for (const QString &schema : m_config.schemasToRelease)
        m_config.database->detach(schema);
}

// The index is not checked here, so callers taking a column from outside must test its range
// first.
QString SqliteBackend::columnName(int column) const
{
    return ident(QString::fromLatin1(m_config.fields[std::size_t(column)].name));
}

// Suits text that is cheap to make: the string is built by the caller even when the slot is
// already filled.
Statement &SqliteBackend::prepared(std::unique_ptr<Statement> &slot, const QString &sql)
{
    return prepared(slot, [&sql] { return sql; });
}

// The text is asked for only while the slot is empty, so a slot must stand for one fixed SQL text.
// Anything that changes the text needs another slot or has to empty this one, as setLink does. The
// reference stays good until the slot is emptied.
Statement &SqliteBackend::prepared(std::unique_ptr<Statement> &slot,
                                const std::function<QString()> &sql)
{
    if (!slot)
        slot = std::make_unique<Statement>(db(), sql());
    slot->reset();
    return *slot;
}

// Only the link column appears in the SQL text; its value is bound at each run by bindWhere.
// Moving to another master value therefore keeps the prepared statements, and only a change of
// column discards them. m_fetch and m_remove stay in either case, since they test the key alone.
// The parent is a plain pointer that is not owned here, and insert calls through it, so it must
// outlive its use as a link.
void SqliteBackend::setLink(int column, const QVariant &value, Backend *parent, int parentColumn)
{
    if (column != m_linkColumn) {
        // The WHERE text changes: statements that carry it are made again.
        m_keysFirst.reset();
        m_keysAfter.reset();
        m_fetchRange.reset();
        m_exists.clear();
        m_finds.clear();
        m_findEach.clear();
    }
    m_linkColumn = column;
    m_linkValue = value;
    m_parent = parent;
    m_parentColumn = parentColumn;
}

// Joins the tests in a fixed order: condition, link, extra. With condition a = ? OR b = ?, link
// column c and extra k > ?, the result is WHERE (a = ? OR b = ?) AND c = ? AND k > ?, with c
// quoted. The parentheses keep an OR inside the condition from swallowing the tests after it.
QString SqliteBackend::whereClause(const QString &extra) const
{
    QStringList parts;
    if (!m_config.condition.isEmpty())
        parts << QLatin1Char('(') + m_config.condition + QLatin1Char(')');
    if (m_linkColumn >= 0)
        parts << columnName(m_linkColumn) + QStringLiteral(" = ?");
    if (!extra.isEmpty())
        parts << extra;
    return parts.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// Must bind in the order whereClause writes its placeholders, and conditionValues must hold one
// value for each placeholder in the condition. With two condition values and a link, they take 1,
// 2 and 3, and 4 is returned for the caller's own first value.
int SqliteBackend::bindWhere(Statement &st) const
{
    int i = 1;
    for (const QVariant &v : m_config.conditionValues)
        st.bind(i++, v);
    if (m_linkColumn >= 0)
        st.bind(i++, m_linkValue);
    return i;
}

// firstColumn skips what the SELECT puts before the field list: 0 in fetch, 1 in fetchRange, where
// the key comes first.
Row SqliteBackend::readRow(const Statement &st, int firstColumn) const
{
    Row row(int(m_config.fields.size()));
    for (int i = 0; i < row.size(); ++i)
        row[i] = st.value(firstColumn + i, m_config.fields[std::size_t(i)].type);
    return row;
}

std::vector<Key> SqliteBackend::loadKeys(Wait wait)
{
    return loadKeysAfter(std::nullopt, -1, wait);
}

// Reads up to limit keys, starting past `after` when it is given. The page test is key > ?, so
// successive pages fit together only when the order is the key's, ascending, which is what
// keyOrder states. A negative limit reads to the end.
std::vector<Key> SqliteBackend::loadKeysAfter(std::optional<Key> after, int limit, Wait wait)
{
    std::vector<Key> keys;
    if (linkedToNothing())
        return keys;
    return m_config.database->whileLocked(wait, [&]() -> std::vector<Key> {
        // whileLocked may run this body again after a lock, so keys gathered by a broken-off
        // attempt are dropped first.
        keys.clear();
        // The first page and the later ones differ in their WHERE text, hence two slots.
        Statement &st = prepared(after ? m_keysAfter : m_keysFirst, [&] {
            QString sql =
                QStringLiteral("SELECT ") + m_config.keyColumn + QStringLiteral(" FROM ") +
                m_config.source +
                whereClause(after ? m_config.keyColumn + QStringLiteral(" > ?") : QString());
            if (!m_config.order.isEmpty())
                sql += QStringLiteral(" ORDER BY ") + m_config.order;
            return sql + QStringLiteral(" LIMIT ?"); // negative: no limit
        });
        // Binding follows the text: with a link and no condition, the link value is 1, `after` is
        // 2 and the limit is 3.
        int next = bindWhere(st);
        if (after)
            st.bind(next++, QVariant::fromValue(*after));
        st.bind(next, QVariant::fromValue(qint64(limit)));
        // The test also keeps -1 away from the cast, which would turn it into an enormous size.
        if (limit > 0)
            keys.reserve(std::size_t(limit));
        while (st.step())
            keys.push_back(st.int64(0));
        st.reset();
        return keys;
    });
}

// Looks the row up by key only, without the condition or the link, so it can return a row that the
// filtered reads leave out.
std::optional<Row> SqliteBackend::fetch(Key key, Wait wait)
{
    return m_config.database->whileLocked(wait, [&]() -> std::optional<Row> {
        Statement &st = prepared(m_fetch, [this] {
            return QStringLiteral("SELECT ") + m_columns + QStringLiteral(" FROM ") +
                   m_config.source + QStringLiteral(" WHERE ") + m_config.keyColumn +
                   QStringLiteral(" = ?");
        });
        st.bind(1, QVariant::fromValue(key));
        if (!st.step())
            return std::nullopt;
        // The values are copied into the row before the reset, because SQLite's column data does
        // not survive it. The reset then ends the read, which would otherwise stay open on the row
        // just found.
        Row row = readRow(st, 0);
        st.reset();
        return row;
    });
}

// Both ends are included, and the condition and link apply. There is no ORDER BY and keys in the
// range may be absent, so callers should match rows by the key in each pair and not by position.
std::vector<std::pair<Key, Row>> SqliteBackend::fetchRange(Key first, Key last, Wait wait)
{
    std::vector<std::pair<Key, Row>> rows;
    if (linkedToNothing())
        return rows;
    return m_config.database->whileLocked(wait, [&]() -> std::vector<std::pair<Key, Row>> {
        rows.clear();
        const QString where = whereClause(m_config.keyColumn + QStringLiteral(" BETWEEN ? AND ?"));
        Statement &st = prepared(
            m_fetchRange, QStringLiteral("SELECT ") + m_config.keyColumn + QStringLiteral(", ") +
                              m_columns + QStringLiteral(" FROM ") + m_config.source + where);
        const int next = bindWhere(st);
        st.bind(next, QVariant::fromValue(first));
        st.bind(next + 1, QVariant::fromValue(last));
        while (st.step())
            rows.emplace_back(st.int64(0), readRow(st, 1));
        st.reset();
        return rows;
    });
}

// Streams the chosen columns as display text, without building Row objects. The statement is local
// because the column list varies from call to call. The views handed to the sink last only until
// the next step, so the sink must copy what it keeps. An empty link or an empty column list gives
// zero rows and still returns true.
bool SqliteBackend::readDisplayTexts(const std::vector<int> &columns, const TextRowSink &sink,
                                     int *rows, Wait wait)
{
    int given = 0;
    if (!linkedToNothing() && !columns.empty())
        m_config.database->whileLocked(wait, [&] {
            QStringList names;
            for (int c : columns)
                names << columnName(c);
            QString sql = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                          QStringLiteral(" FROM ") + m_config.source + whereClause();
            if (!m_config.order.isEmpty())
                sql += QStringLiteral(" ORDER BY ") + m_config.order;
            Statement st(db(), sql);
            bindWhere(st);
            // One buffer per column, since a view may point into its buffer while the other
            // columns of the same row are being written.
            std::vector<QByteArray> scratch(columns.size());
            std::vector<QByteArrayView> texts(columns.size());
            // Tried again after a lock: the rows given already are not given twice.
            for (int row = 0; st.step(); ++row) {
                // If a lock breaks in after 3 rows were given, the new run passes over rows 0 to 2
                // and resumes with row 3. This counts on the new run returning the rows in the
                // same order.
                if (row < given)
                    continue;
                for (std::size_t i = 0; i < columns.size(); ++i)
                    texts[i] = st.displayUtf8(int(i),
                                              m_config.fields[std::size_t(columns[i])].type,
                                              scratch[i]);
                sink(texts);
                ++given;
            }
        });
    if (rows)
        *rows = given;
    return true;
}

// Prepares the searched value to suit the test findWhere writes for the same mode. An exact search
// on a Date field reduces a date-time to its date. The prefix modes fold the value, and the flag
// given to foldForMatch pairs with the 0 or 1 that findWhere passes to zendra_prefix, so the two
// must change together.
QVariant SqliteBackend::matchValue(int column, const QVariant &value, MatchMode mode) const
{
    switch (mode) {
    case MatchMode::Exact:
        if (m_config.fields[std::size_t(column)].type == FieldType::Date &&
            value.canConvert<QDate>())
            return value.toDate();
        return value;
    case MatchMode::PrefixNoCase:
        return foldForMatch(value.toString(), false);
    case MatchMode::PrefixNoCaseNoAccent:
        return foldForMatch(value.toString(), true);
    }
    return value;
}

// " WHERE ... ORDER BY ... LIMIT 1" of the first row whose column matches `operand`.
QString SqliteBackend::findWhere(int column, MatchMode mode, const QString &operand) const
{
    const QString name = columnName(column);
    const QString test = mode == MatchMode::Exact
                             ? name + QStringLiteral(" = ") + operand
                             : QStringLiteral("zendra_prefix(") + name + QStringLiteral(", ") +
                                   operand +
                                   (mode == MatchMode::PrefixNoCase ? QStringLiteral(", 0) = 1")
                                                                    : QStringLiteral(", 1) = 1"));
    // The test goes in as the extra part, so a ? used as operand comes after the condition and
    // link placeholders and takes the index bindWhere returns.
    QString where = whereClause(test);
    // The order decides which of several matching rows is the first one; without it, SQLite is
    // free to pick.
    if (!m_config.order.isEmpty())
        where += QStringLiteral(" ORDER BY ") + m_config.order;
    return where + QStringLiteral(" LIMIT 1");
}

// The folded keys can stand in for the SQL search only when this backend shows the whole source in
// ascending key order, and only for the very column and mode they were built with. Otherwise null
// is returned and the caller searches by SQL. The pointer stays owned by m_config.
FoldedKeys *SqliteBackend::foldedFor(int column, MatchMode mode) const
{
    FoldedKeys *folded = m_config.folded.get();
    const bool allRows = m_linkColumn < 0 && m_config.condition.isEmpty() && m_config.keyOrder;
    return folded && allRows && folded->column() == column && folded->mode() == mode ? folded
                                                                                    : nullptr;
}

// Tries the folded keys first and goes on to SQL when they give no answer. Statements are kept
// under column * 4 + mode, so column 3 starts at 12 and column 4 at 16; mode values must stay
// below 4 or two columns would share a slot.
std::optional<Key> SqliteBackend::findFirst(int column, const QVariant &value, MatchMode mode)
{
    if (linkedToNothing())
        return std::nullopt;
    if (column < 0 || column >= int(m_config.fields.size()))
        return std::nullopt;
    if (FoldedKeys *folded = foldedFor(column, mode))
        if (const auto answer = folded->find(value.toString(), dataVersion()))
            return *answer;
    // The look-up list searches on every rental move: prepared once per column and mode.
    Statement &st = prepared(m_finds[column * 4 + int(mode)], [&] {
        return QStringLiteral("SELECT ") + m_config.keyColumn + QStringLiteral(" FROM ") +
               m_config.source + findWhere(column, mode, QStringLiteral("?"));
    });
    const int next = bindWhere(st);
    st.bind(next, matchValue(column, value, mode));
    std::optional<Key> found;
    if (st.step())
        found = st.int64(0);
    st.reset();
    return found;
}

// The result has one place per value, in the same order, left empty where nothing matched;
// repeated values each get their own answer. Values go in blocks of 64, so 100 values take two
// runs, the second with 36 real ones.
std::vector<std::optional<Key>> SqliteBackend::findEach(int column, const QVariantList &values)
{
    std::vector<std::optional<Key>> keys(std::size_t(values.size()));
    if (linkedToNothing() || column < 0 || column >= int(m_config.fields.size()))
        return keys;
    // One statement for a block of values: each row of the VALUES list runs
    // the same search as findFirst; unused places hold NULL, which matches nothing.
    constexpr int block = 64;
    const bool date = m_config.fields[std::size_t(column)].type == FieldType::Date;
    Statement &st = prepared(m_findEach[column], [&] {
        QStringList places;
        for (int i = 0; i < block; ++i)
            places << QStringLiteral("(%1, ?)").arg(i);
        // The inner search stands in the SELECT list, ahead of VALUES, so its condition and link
        // placeholders are numbered first and the 64 values follow from the index bindWhere
        // returns. The operand is v.column2, one of the names SQLite gives to VALUES columns, so
        // the search adds no placeholder of its own. v.column1 carries the position back.
        return QStringLiteral("SELECT v.column1, (SELECT ") + m_config.keyColumn +
               QStringLiteral(" FROM ") + m_config.source +
               findWhere(column, MatchMode::Exact, QStringLiteral("v.column2")) +
               QStringLiteral(") FROM (VALUES ") + places.join(QStringLiteral(", ")) +
               QStringLiteral(") AS v");
    });
    for (int start = 0; start < values.size(); start += block) {
        st.reset();
        const int next = bindWhere(st);
        for (int i = 0; i < block && start + i < values.size(); ++i) {
            const QVariant &value = values[start + i];
            if (date)
                st.bind(next + i, matchValue(column, value, MatchMode::Exact));
            else
                st.bind(next + i, value);
        }
        while (st.step()) {
            const int i = start + int(st.int64(0));
            // The statement returns 64 rows even for a short last block. With 100 values, place 40
            // of the second block gives 64 + 40 = 104, which is past the end and is dropped.
            if (i < values.size() && !st.isNull(1))
                keys[std::size_t(i)] = st.int64(1);
        }
    }
    st.reset();
    return keys;
}

// Tells whether a row visible through the condition and link holds the value. Null is answered
// before any SQL, since = NULL is true for no row. A detail's insert asks this of its parent.
bool SqliteBackend::exists(int column, const QVariant &value)
{
    if (column < 0 || column >= int(m_config.fields.size()) || value.isNull() || linkedToNothing())
        return false;
    const QString where = whereClause(columnName(column) + QStringLiteral(" = ?"));
    Statement &st = prepared(m_exists[column], QStringLiteral("SELECT 1 FROM ") + m_config.source +
                                                   where + QStringLiteral(" LIMIT 1"));
    st.bind(bindWhere(st), value);
    const bool found = st.step();
    // LIMIT 1 leaves the statement standing on the row it found; the reset ends that read.
    st.reset();
    return found;
}

// Gives -1 when the source has no auto-increment column. An empty value in that column converts to
// 0.
Key SqliteBackend::keyOf(const Row &row) const
{
    return m_config.autoIncColumn >= 0 ? row.value(m_config.autoIncColumn).toLongLong() : -1;
}

// Gives a number that moves when someone else's commit touches a watched file. SQLite's
// data_version reacts only to other connections, so commits counted on this connection are added
// and this backend's own are taken away. With data_version 5, 5 commits here and 2 of them its
// own, the result is 8. Another own write makes it 5 + 6 - 3, still 8, while one by a neighbouring
// data set makes it 9. Compare results for equality only.
std::optional<std::uint64_t> SqliteBackend::dataVersion()
{
    if (m_versions.empty())
        for (const QString &schema : m_config.watchSchemas)
            m_versions.push_back(std::make_unique<Statement>(
                db(), QStringLiteral("PRAGMA ") + ident(schema) + QStringLiteral(".data_version")));
    // Checking for changes must not hold the caller up, so a lock is not waited for while this
    // scope lasts.
    const Connection::WaitScope scope(*m_config.database, Wait::Never);
    std::uint64_t sum = 0;
    try {
        for (auto &st : m_versions) {
            st->reset();
            if (st->step())
                sum += std::uint64_t(st->int64(0));
            st->reset();
        }
    } catch (const DataError &) {
        return std::nullopt; // locked right now: look again later
    }
    for (const QString &schema : m_config.watchSchemas)
        sum += m_config.database->commits(schema);
    return sum - m_ownCommits;
}

bool SqliteBackend::toldByNotes() const
{
    // The notes name a table's own keys: only a whole table is told by them.
    return m_config.notes && m_linkColumn < 0 && m_config.condition.isEmpty();
}

std::uint64_t SqliteBackend::changeMark()
{
    return toldByNotes() ? m_config.notes->mark() : 0;
}

// When the notes cannot speak for this backend, the mark is left untouched and nothing is
// returned, which differs from an empty list of changed keys.
std::optional<std::vector<Key>> SqliteBackend::changedSince(std::uint64_t &mark)
{
    return toldByNotes() ? m_config.notes->changedSince(mark) : std::nullopt;
}

// ---- writes -------------------------------------------------------------------

void SqliteBackend::committedAndNoted(Transaction &transaction, Key key)
{
    // Read under the transaction's hold on every file: the commit raises it by one.
    const std::optional<std::uint64_t> before =
        m_config.notes ? m_config.notes->counterBeforeCommit() : std::nullopt;
    // If the commit throws, the key is not noted, so the notes hear only of writes that took hold.
    committed(transaction);
    if (before)
        m_config.notes->noted(*before, {key});
}

void SqliteBackend::committed(Transaction &transaction)
{
    transaction.commit();
    // Counted for the other data sets on this connection, not for this one.
    if (!m_config.schemaToDetach.isEmpty()) {
        // Comes after the commit, so a write that failed to commit is not counted.
        m_config.database->noteCommit(m_config.schemaToDetach);
        // dataVersion adds up commits of watched files only. Counting an own commit to an
        // unwatched file would subtract something that was never added.
        if (m_config.watchSchemas.contains(m_config.schemaToDetach))
            ++m_ownCommits;
    }
}

// Bit i of the mask stands for field i, so fields 0 and 2 give mask 5 and a statement with two
// placeholders. Names are listed by ascending field, and the caller must bind in that order. The
// mask has 64 bits, which limits the field index to 63.
Statement &SqliteBackend::insertStatement(Columns columns)
{
    auto &slot = m_inserts[columns];
    if (!slot) {
        QStringList names, marks;
        for (int i = 0; i < int(m_config.fields.size()); ++i)
            if (columns & (Columns(1) << i)) {
                names << columnName(i);
                marks << QStringLiteral("?");
            }
        const QString sql = insertSql(m_config.source, names, marks);
        slot = std::make_unique<Statement>(db(), sql);
    }
    slot->reset();
    return *slot;
}

// Uses the same mask as insertStatement, with the key as the last placeholder. The mask must not
// be 0, because SET would then have nothing after it; update tests for that before calling.
Statement &SqliteBackend::updateStatement(Columns columns)
{
    auto &slot = m_updates[columns];
    if (!slot) {
        QStringList sets;
        for (int i = 0; i < int(m_config.fields.size()); ++i)
            if (columns & (Columns(1) << i))
                sets << columnName(i) + QStringLiteral(" = ?");
        slot = std::make_unique<Statement>(
            db(), QStringLiteral("UPDATE ") + m_config.source + QStringLiteral(" SET ") +
                      sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                      m_config.keyColumn + QStringLiteral(" = ?"));
    }
    slot->reset();
    return *slot;
}

// Adds the row and returns its new key, or Missing when the linked parent has no such row. The
// result is created inside the locked body, so a repeated attempt starts afresh with its own
// transaction.
WriteResult SqliteBackend::insert(const Row &row)
{
    if (m_config.readOnly)
        throw DataError(QString::fromUtf8(msg::readOnlyDataset));
    return m_config.database->whileLocked(Wait::Bounded, [&]() -> WriteResult {
        Transaction transaction(db());
        WriteResult result;
        // Asked after the write lock is held, so no other connection can commit to these files
        // between this check and the insert.
        if (m_parent && !m_parent->exists(m_parentColumn, row.value(m_linkColumn))) {
            result.status = WriteResult::Status::Missing;
            return result;
        }
        Columns columns = 0;
        // Null fields are left out of the statement, so the table's own defaults apply to them,
        // and the auto-increment column is left for SQLite to fill. With field 0 auto-increment,
        // field 2 null and fields 1 and 3 set, the mask is 2 + 8 = 10.
        for (int i = 0; i < int(m_config.fields.size()); ++i)
            if (i != m_config.autoIncColumn && !row.value(i).isNull())
                columns |= Columns(1) << i;
        Statement &st = insertStatement(columns);
        int mark = 1;
        for (int i = 0; i < int(m_config.fields.size()); ++i)
            if (columns & (Columns(1) << i))
                st.bind(mark++, row.value(i));
        st.run();
        st.reset();
        // Read before anything else is inserted on this connection, since SQLite keeps only the
        // latest rowid. It serves as the key because keyColumn is the rowid for tables.
        result.key = sqlite3_last_insert_rowid(db());
        if (FoldedKeys *folded = m_config.folded.get())
            folded->written(result.key, row.value(folded->column()));
        committedAndNoted(transaction, result.key);
        return result;
    });
}

// Compares the caller's original and edited rows with what is stored now, and writes only the
// columns the plan lists. It ends as Missing, as Conflict with the stored row attached, or as a
// normal result, whether or not anything needed writing.
WriteResult SqliteBackend::update(Key key, const Row &original, const Row &row,
                               const std::vector<int> &changed)
{
    if (m_config.readOnly)
        throw DataError(QString::fromUtf8(msg::readOnlyDataset));
    return m_config.database->whileLocked(Wait::Bounded, [&]() -> WriteResult {
        Transaction transaction(db());
        WriteResult result;
        result.key = key;
        // Read again under the write lock, so the row compared is the very row the UPDATE will
        // change.
        const std::optional<Row> stored = fetch(key, Wait::Bounded);
        if (!stored) {
            result.status = WriteResult::Status::Missing;
            return result;
        }
        const UpdatePlan plan = planUpdate(original, row, *stored, changed,
                                           int(m_config.fields.size()), m_config.autoIncColumn);
        result.conflicts = plan.conflicts;
        Columns columns = 0;
        for (int c : plan.write)
            columns |= Columns(1) << c;
        // One conflicting column stops the whole write, including columns that had no conflict, so
        // a row is never half updated.
        if (!result.conflicts.empty()) {
            result.status = WriteResult::Status::Conflict;
            result.stored = *stored;
            return result;
        }
        if (columns != 0) {
            Statement &st = updateStatement(columns);
            // Marks follow the ascending fields of the mask: for mask 5, field 0 binds at 1, field
            // 2 at 2 and the key at 3.
            int mark = 1;
            for (int i = 0; i < int(m_config.fields.size()); ++i)
                if (columns & (Columns(1) << i))
                    st.bind(mark++, row.value(i));
            st.bind(mark, QVariant::fromValue(key));
            st.run();
            st.reset();
            // sqlite3_changes reports the latest write on the connection, so it is read before any
            // other. Throwing here leaves the transaction uncommitted, and it is rolled back.
            if (sqlite3_changes(db()) != 1)
                throw DataError(
                    QStringLiteral("Erro no banco de dados: a gravação não alterou o registro"));
            FoldedKeys *folded = m_config.folded.get();
            if (folded && (columns & (Columns(1) << folded->column())))
                folded->written(key, row.value(folded->column()));
            committedAndNoted(transaction, key);
            return result;
        }
        // Reached when the plan has nothing to write. The transaction is closed normally, and no
        // key is noted because no row was touched.
        committed(transaction);
        return result;
    });
}

// Deletes by key alone, without comparing the row with what the caller last saw. A key that is
// already gone yields Missing and a rollback, not an error.
WriteResult SqliteBackend::remove(Key key)
{
    if (m_config.readOnly)
        throw DataError(QString::fromUtf8(msg::readOnlyDataset));
    return m_config.database->whileLocked(Wait::Bounded, [&]() -> WriteResult {
        Transaction transaction(db());
        Statement &st = prepared(m_remove, QStringLiteral("DELETE FROM ") + m_config.source +
                                               QStringLiteral(" WHERE ") + m_config.keyColumn +
                                               QStringLiteral(" = ?"));
        st.bind(1, QVariant::fromValue(key));
        st.run();
        st.reset();
        WriteResult result;
        result.key = key;
        if (sqlite3_changes(db()) != 1) {
            result.status = WriteResult::Status::Missing;
            return result;
        }
        if (FoldedKeys *folded = m_config.folded.get())
            folded->removed(key);
        committedAndNoted(transaction, key);
        return result;
    });
}

} // namespace store::sqlite
