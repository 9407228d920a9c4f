/*
 * Keeps one TblBusca row per source row, holding Linha (key * 2 + tag), a copy of the text and its
 * folded form, and turns a prefix search into a range test on that form. find() first brings the
 * keys up to the given version, through repairTouched() when the changed rows are known and blocks
 * of repair() otherwise, and only then queries. The m_checked fields record the last state found
 * matching; the m_round fields and m_resumeAfter carry a check over several calls. A nullopt from
 * find() sends the caller to its own scan.
 */
#include "FoldedKeys.h"

#include <QHash>

#include "DatasetError.h"
#include "TextMatch.h"

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <limits>

namespace store {

namespace {
// One count for the whole process, raised by find() once the keys have given an answer, "no match"
// included.
std::atomic<std::uint64_t> answers{0};
constexpr Key firstKey = std::numeric_limits<Key>::min(); // below every row's

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

QString keyColumn(const TableDef &def)
{
    for (const FieldDef &f : def.fields)
        if (f.type == FieldType::AutoInc)
            return latin(f.name);
    return {};
}
} // namespace

// Table and column names go into the SQL text, where ? marks cannot stand, so they are taken from
// the schema; row values are bound.
FoldedKeys::FoldedKeys(std::unique_ptr<FoldedSql> sql, const schema::FoldedSearch &search,
                       int column)
    : m_sql(std::move(sql)), m_search(search), m_column(column),
      m_table(latin(search.table->tableName)), m_key(keyColumn(*search.table)),
      m_text(latin(search.column))
{
}

FoldedKeys::~FoldedKeys() = default;

std::uint64_t FoldedKeys::answered()
{
    return answers.load();
}

// The tag leads the folded text so that searches sharing TblBusca occupy separate ranges: with tag
// 1, a text folded to "ana" gives "1ana". An empty text still gives "1", while a null one gives a
// null string, which is stored as NULL and so falls in no range.
QString FoldedKeys::key(const QVariant &text) const
{
    if (text.isNull())
        return {};
    return QChar(u'0' + m_search.tag) + foldForMatch(text.toString(), m_search.ignoreAccents);
}

// Raises the last code point by one to get the upper bound: "1ab" gives ["1ab", "1ac"). A trailing
// U+10FFFF has no successor, so it is dropped and the code before it raised; if none is left, the
// null upper bound means the range is open above.
std::pair<QString, QString> FoldedKeys::range(const QString &tagged)
{
    // The successor of the last code point: every text that begins with
    // `tagged` lies below it, and none that does not.
    std::u32string codes = tagged.toStdU32String();
    while (!codes.empty() && codes.back() >= 0x10FFFF)
        codes.pop_back();
    if (codes.empty())
        return {tagged, QString()};
    ++codes.back();
    if (codes.back() >= 0xD800 && codes.back() <= 0xDFFF)
        codes.back() = 0xE000; // no text holds a lone surrogate
    return {tagged, QString::fromStdU32String(codes)};
}

void FoldedKeys::put(const std::vector<QVariantList> &rows)
{
    // Several rows a statement: the server is one round trip each.
    constexpr int perStatement = 200;
    QString full;
    // 450 rows go out as statements of 200, 200 and 50; no rows means no statement at all.
    for (std::size_t start = 0; start < rows.size(); start += perStatement) {
        const std::size_t count = std::min<std::size_t>(perStatement, rows.size() - start);
        QStringList marks;
        QVariantList values;
        for (std::size_t i = start; i < start + count; ++i) {
            const QVariantList &row = rows[i];
            marks << QStringLiteral("(?, ?, ?)");
            values << linha(row.value(0).toLongLong()) << row.value(1) << [&] {
                const QString k = key(row.value(1));
                return k.isNull() ? QVariant() : QVariant(k);
            }();
        }
        m_sql->exec(m_sql->upsertHead() + marks.join(QStringLiteral(", ")) + m_sql->upsertTail(),
                    values);
    }
}

void FoldedKeys::written(Key key, const QVariant &text)
{
    put({QVariantList{QVariant::fromValue(key), text}});
}

void FoldedKeys::removed(Key key)
{
    m_sql->exec(QStringLiteral("DELETE FROM \"TblBusca\" WHERE \"Linha\" = ?"), {linha(key)});
}

// Finds rows whose key row is missing or whose stored Texto differs from the text now, so nothing
// needs folding to detect a change. IS DISTINCT FROM treats two NULLs as equal; a plain <> would
// yield NULL and miss a change to or from NULL.
FoldedKeys::Repair FoldedKeys::repair()
{
    const QString tag = QString::number(m_search.tag);
    // In code order from where the last block stopped: a rebuild in blocks
    // reads each row once.
    const QString stale =
        QStringLiteral("SELECT s.\"%1\", CAST(s.\"%2\" AS TEXT) FROM \"%3\" s LEFT JOIN \"TblBusca\" b ON b.\"Linha\" "
                       "= s.\"%1\" * 2 + %4 WHERE s.\"%1\" > CAST(? AS BIGINT) AND (b.\"Linha\" IS NULL OR b.\"Texto\" IS "
                       "DISTINCT FROM CAST(s.\"%2\" AS TEXT)) ORDER BY s.\"%1\" LIMIT %5")
            .arg(m_key, m_text, m_table, tag, QString::number(repairBlock));
    const QVariantList after{QVariant::fromValue(m_resumeAfter)};
    std::vector<QVariantList> rows = m_sql->rows(stale, after, 2);
    // Orphans are looked for only when no stale row is left; finding one leads to the transaction
    // below with nothing to put, just keys to delete.
    if (rows.empty()) {
        // Rows deleted behind the keys' back leave keys of their own.
        const QString orphans = QStringLiteral("SELECT b.\"Linha\" FROM \"TblBusca\" b WHERE b.\"Linha\" % 2 "
                                               "= %1 AND NOT EXISTS (SELECT 1 FROM \"%2\" s WHERE "
                                               "s.\"%3\" = (b.\"Linha\" - %1) / 2) LIMIT 1")
                                    .arg(tag, m_table, m_key);
        if (m_sql->rows(orphans, {}, 1).empty()) {
            m_resumeAfter = firstKey;
            return Repair::Matching;
        }
    }
    if (!m_sql->writable())
        return Repair::Impossible;
    m_sql->transaction([&] {
        // Read again under the write lock: nothing slips in between.
        rows = m_sql->rows(stale, after, 2);
        put(rows);
        m_sql->exec(QStringLiteral("DELETE FROM \"TblBusca\" WHERE \"Linha\" % 2 = %1 AND NOT EXISTS "
                                   "(SELECT 1 FROM \"%2\" s WHERE s.\"%3\" = (\"TblBusca\".\"Linha\" - %1) / 2)")
                        .arg(tag, m_table, m_key),
                    {});
    });
    // A block that is not full was the last one, so the round is over. This also covers the empty
    // block of a repair that only removed orphans.
    if (int(rows.size()) < repairBlock) {
        m_resumeAfter = firstKey;
        return Repair::Matching;
    }
    // Rows come in key order, so the last one is the highest key repaired. The point moves only
    // after the transaction has returned; if that throws, the block is not skipped.
    m_resumeAfter = rows.back().value(0).toLongLong();
    return Repair::Partly;
}

// Cheaper path than a full round, open only after a check has succeeded. Returning false leaves
// m_checkedMark as it was, and find() goes on to repair() instead.
bool FoldedKeys::repairTouched()
{
    constexpr std::size_t mostRows = 2000;
    if (!m_checkedMark || !m_sql->writable())
        return false;
    // Works on a copy, because changedSince() takes the mark by reference; the member takes the
    // new value only once the touched rows are known to be in step or repaired.
    std::uint64_t mark = *m_checkedMark;
    const std::optional<std::vector<Key>> touched = m_sql->changedSince(mark, m_table);
    if (!touched || touched->size() > mostRows)
        return false;
    if (!touched->empty()) {
        QStringList marks;
        QVariantList keys;
        for (Key key : *touched) {
            marks << QStringLiteral("?");
            keys << QVariant::fromValue(key);
        }
        const QString in = marks.join(QStringLiteral(", "));
        if (inStep(keys, in)) {
            // The other counter kept them in step, as the program does: nothing to write.
            m_checkedMark = mark;
            return true;
        }
        m_sql->transaction([&] {
            // Read under the write lock: nothing slips in between.
            const std::vector<QVariantList> rows = m_sql->rows(
                QStringLiteral("SELECT \"%1\", CAST(\"%2\" AS TEXT) FROM \"%3\" WHERE \"%1\" IN (%4)")
                    .arg(m_key, m_text, m_table, in),
                keys, 2);
            QVariantList gone;
            QStringList goneMarks;
            // A touched key that the table no longer returns was deleted, so its key row must go
            // too; those still there are folded again by put().
            for (const QVariant &key : std::as_const(keys)) {
                const bool stored = std::any_of(rows.begin(), rows.end(), [&](const QVariantList &r) {
                    return r.value(0).toLongLong() == key.toLongLong();
                });
                if (!stored) {
                    gone << linha(key.toLongLong());
                    goneMarks << QStringLiteral("?");
                }
            }
            if (!rows.empty())
                put(rows);
            if (!gone.isEmpty())
                m_sql->exec(QStringLiteral("DELETE FROM \"TblBusca\" WHERE \"Linha\" IN (%1)")
                                .arg(goneMarks.join(QStringLiteral(", "))),
                            gone);
        });
    }
    m_checkedMark = mark;
    return true;
}

// Compares without writing, which spares a write transaction when the other connection maintained
// the keys itself. The same `in` serves both queries because there is one Linha for each key.
bool FoldedKeys::inStep(const QVariantList &keys, const QString &in)
{
    const std::vector<QVariantList> rows = m_sql->rows(
        QStringLiteral("SELECT \"%1\", CAST(\"%2\" AS TEXT) FROM \"%3\" WHERE \"%1\" IN (%4)")
            .arg(m_key, m_text, m_table, in),
        keys, 2);
    QVariantList linhas;
    for (const QVariant &key : keys)
        linhas << linha(key.toLongLong());
    const std::vector<QVariantList> stored = m_sql->rows(
        QStringLiteral("SELECT \"Linha\", \"Texto\", \"Chave\" FROM \"TblBusca\" WHERE \"Linha\" IN (%1)")
            .arg(in),
        linhas, 3);
    // A deleted row should have no key row either, so the counts must agree. Equal counts do not
    // suffice: one missing key row and one orphan cancel out, which the lookup by Linha below
    // catches.
    if (stored.size() != rows.size())
        return false;
    QHash<qint64, const QVariantList *> byLinha;
    for (const QVariantList &r : stored)
        byLinha.insert(r.value(0).toLongLong(), &r);
    // Nullness is compared separately because toString() gives an empty text for a null value,
    // which would make NULL and "" look alike.
    const auto same = [](const QVariant &a, const QVariant &b) {
        return a.isNull() == b.isNull() && a.toString() == b.toString();
    };
    for (const QVariantList &row : rows) {
        const QVariantList *keyRow = byLinha.value(linha(row.value(0).toLongLong()).toLongLong());
        const QString k = key(row.value(1));
        if (!keyRow || !same(keyRow->value(1), row.value(1)) ||
            !same(keyRow->value(2), k.isNull() ? QVariant() : QVariant(k)))
            return false;
    }
    return true;
}

std::optional<std::optional<Key>> FoldedKeys::find(const QString &prefix,
                                                   std::optional<std::uint64_t> version)
{
    if (!version)
        return std::nullopt;
    try {
        if (m_checkedAt && m_checkedAt != version && repairTouched())
            m_checkedAt = version;
        if (m_checkedAt != version) {
            if (m_roundAt != version) {
                m_roundAt = version; // rows checked before another commit are checked again
                // Taken before any row is read, so that a commit made during the round counts as
                // later than the mark and is looked at again by repairTouched().
                m_roundMark = m_sql->changeMark(); // before the rows it covers are read
                m_resumeAfter = firstKey;
            }
            QElapsedTimer spent;
            spent.start();
            Repair state = repair();
            // At least one block is done per search, however long it takes. When the time runs
            // out, the next search with the same version goes on from m_resumeAfter.
            while (state == Repair::Partly && spent.elapsed() < repairBudgetMs)
                state = repair();
            if (state != Repair::Matching)
                return std::nullopt;
            m_checkedAt = version;
            m_checkedMark = m_roundMark;
        }
        const auto [low, high] = range(key(prefix));
        auto within = [&high](const QString &chave) {
            return chave + QStringLiteral(" >= ?") +
                   (high.isNull() ? QString() : QStringLiteral(" AND ") + chave + QStringLiteral(" < ?"));
        };
        const QString indexed = within(m_sql->bytewise(QStringLiteral("\"Chave\"")));
        // The values must match the ? marks that within() writes: two normally, one when the range
        // has no upper end.
        QVariantList bounds{low};
        if (!high.isNull())
            bounds << high;
        // Few matches: the least key among them. Many: one comes early in key order.
        const auto many = m_sql->rows(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM "
                                                     "\"TblBusca\" WHERE %1 LIMIT %2) AS m")
                                          .arg(indexed, QString::number(rangeLimit)),
                                      bounds, 1);
        std::vector<QVariantList> first;
        // Within one tag Linha grows with the key, so the smallest Linha belongs to the first row
        // in key order.
        if (many.empty() || many[0].value(0).toLongLong() < rangeLimit) {
            first = m_sql->rows(QStringLiteral("SELECT min(\"Linha\") FROM \"TblBusca\" WHERE ") + indexed,
                                bounds, 1);
        } else {
            // The tag is bound first because its mark stands before those of the range in the
            // statement.
            QVariantList values{QVariant::fromValue(qint64(m_search.tag))};
            values << bounds;
            first = m_sql->rows(
                QStringLiteral("SELECT \"Linha\" FROM \"TblBusca\" WHERE \"Linha\" % 2 = ? AND %1 ORDER BY "
                               "\"Linha\" LIMIT 1")
                    .arg(within(m_sql->unindexed(QStringLiteral("\"Chave\"")))),
                values, 1);
        }
        ++answers;
        // min() over no matches still returns one row, holding NULL, whereas the ordered walk
        // returns none; both mean "no such row". That is an engaged result with an empty key
        // inside, unlike the nullopt that asks for a scan.
        if (first.empty() || first[0].value(0).isNull())
            return std::optional<Key>();
        // Undoes linha(): with tag 1, key 7 is stored as 15, and (15 - 1) / 2 gives 7 again.
        return std::optional<Key>((first[0].value(0).toLongLong() - m_search.tag) / 2);
    } catch (const DataError &) {
        // Clearing m_roundAt as well makes the next search start a new round, with a new mark and
        // from the first key.
        m_checkedAt.reset();
        m_checkedMark.reset();
        m_roundAt.reset();
        return std::nullopt; // locked or failing: the scan answers, the keys are checked again
    }
}

} // namespace store
