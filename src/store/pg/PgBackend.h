#pragma once

#include "store/Backend.h"
#include "store/Field.h"
#include "store/FoldedKeys.h"
#include "PgConnection.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace store::pg {

// Backend over one server table or SELECT. Names in the SQL pieces are
// already quoted; `condition` numbers its marks from $1. Statements are
// prepared once per session by the connection. Reads never wait for other
// sessions' row locks (the server keeps versions); one that may not wait
// (Wait::Never) also never tries to reconnect. Writes wait at most the
// session's lock_timeout.
class PgBackend : public Backend
{
public:
    struct Config
    {
        ConnectionPtr connection;
        QString source;        // quoted table name, or a parenthesised SELECT with an alias
        QString keyColumn;     // quoted column that identifies a row
        QString order;         // ORDER BY text
        bool keyOrder = false; // that order is the key column's, ascending
        std::vector<FieldDef> fields;
        int autoIncColumn = -1; // written by the server
        bool readOnly = false;
        QString condition; // extra WHERE text (program constant)
        QVariantList conditionValues;
        QStringList watchTables; // tables whose change notifications dataVersion() counts
        std::shared_ptr<FoldedKeys> folded; // folded keys of a searched column, when the server has them
    };

    explicit PgBackend(Config config);

    std::vector<Key> loadKeys(Wait wait) override;
    bool keysAscending() const override { return m_config.keyOrder; }
    std::vector<Key> loadKeysAfter(std::optional<Key> after, int limit, Wait wait) override;
    std::optional<Row> fetch(Key key, Wait wait) override;
    std::vector<std::pair<Key, Row>> fetchRange(Key first, Key last, Wait wait) override;
    std::optional<Key> findFirst(int column, const QVariant &value, MatchMode mode) override;
    bool exists(int column, const QVariant &value) override;
    bool readOnly() const override { return m_config.readOnly; }
    Key keyOf(const Row &row) const override;
    std::optional<std::uint64_t> dataVersion() override;
    std::uint64_t session() const override { return m_config.connection->sessions(); }
    std::uint64_t changeMark() override { return m_config.connection->newsMark(); }
    std::optional<std::vector<Key>> changedSince(std::uint64_t &mark) override;
    void report(const QString &text) override { m_config.connection->tell(text); }

    void setLink(int column, const QVariant &value, Backend *parent, int parentColumn) override;

    WriteResult insert(const Row &row) override;
    WriteResult update(Key key, const Row &original, const Row &row,
                       const std::vector<int> &changed) override;
    WriteResult remove(Key key) override;

private:
    // " WHERE ..." over the condition, the link and extra (marks numbered
    // after those before it), with the values to bind in order.
    QString where(QVariantList &values, const QString &extra = QString()) const;
    bool linkedToNothing() const { return m_linkColumn >= 0 && m_linkValue.isNull(); }
    Row readRow(const Result &result, int row, int firstColumn) const;
    QString columnName(int column) const;
    void checkWritable() const;
    // Runs a write in a transaction of its own. A COMMIT left in doubt is
    // remembered, and the same write asked again is first answered by what
    // became of it, so that a retry never stores twice.
    enum class Op
    {
        Insert,
        Update,
        Remove
    };
    WriteResult write(Op op, Key key, const Row &row, const std::function<void(WriteResult &)> &body);
    // Right after a write's statement: the other counters learn which row it was.
    void noteKey(Key key);

    Config m_config;
    QString m_columns;
    int m_linkColumn = -1;
    QVariant m_linkValue;
    Backend *m_parent = nullptr;
    int m_parentColumn = -1;
    bool m_noteKeys = false; // the write under way is a transaction of its own
    struct Doubt
    {
        QString transaction;
        Op op;
        Key key;
        Row row;
    };
    std::optional<Doubt> m_doubt;
};

} // namespace store::pg
