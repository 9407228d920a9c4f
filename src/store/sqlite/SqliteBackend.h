#pragma once

#include "store/Backend.h"
#include "ChangeNotes.h"
#include "Connection.h"
#include "store/Field.h"
#include "store/FoldedKeys.h"
#include "Sqlite.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>

namespace store::sqlite {

// Backend over one SQLite table or SELECT. `source` is what follows FROM
// (a qualified table name or a parenthesised SELECT), `keyColumn` the column
// that identifies a row (rowid for tables). Every statement is prepared once
// and kept; writes are prepared once per set of columns written.
class SqliteBackend : public Backend
{
public:
    struct Config
    {
        ConnectionPtr database;
        QString source;
        QString keyColumn;
        QString order;         // ORDER BY text, empty for the source's own order
        bool keyOrder = false; // that order is the key column's, ascending
        std::vector<FieldDef> fields;
        int autoIncColumn = -1; // not written on insert
        bool readOnly = false;
        QString schemaToDetach; // detached when the backend goes
        QStringList schemasToRelease; // a query's files, each detached once when the backend goes
        QString condition;      // extra WHERE text (program constant)
        QVariantList conditionValues;
        QStringList watchSchemas; // attached files whose commits dataVersion() follows
        std::shared_ptr<FoldedKeys> folded; // folded keys of a searched column, when the store has them
        std::shared_ptr<ChangeNotes> notes; // the rows each write touched, when the store keeps them
    };

    explicit SqliteBackend(Config config);
    ~SqliteBackend() override;

    std::vector<Key> loadKeys(Wait wait) override;
    bool keysAscending() const override { return m_config.keyOrder; }
    std::vector<Key> loadKeysAfter(std::optional<Key> after, int limit, Wait wait) override;
    std::optional<Row> fetch(Key key, Wait wait) override;
    std::vector<std::pair<Key, Row>> fetchRange(Key first, Key last, Wait wait) override;
    std::optional<Key> findFirst(int column, const QVariant &value, MatchMode mode) override;
    std::vector<std::optional<Key>> findEach(int column, const QVariantList &values) override;
    bool exists(int column, const QVariant &value) override;
    bool readDisplayTexts(const std::vector<int> &columns, const TextRowSink &sink, int *rows,
                          Wait wait) override;
    bool readOnly() const override { return m_config.readOnly; }
    Key keyOf(const Row &row) const override;
    std::optional<std::uint64_t> dataVersion() override;
    std::uint64_t changeMark() override;
    std::optional<std::vector<Key>> changedSince(std::uint64_t &mark) override;

    void setLink(int column, const QVariant &value, Backend *parent, int parentColumn) override;

    WriteResult insert(const Row &row) override;
    WriteResult update(Key key, const Row &original, const Row &row,
                       const std::vector<int> &changed) override;
    WriteResult remove(Key key) override;

private:
    using Columns = std::uint64_t; // one bit per field
    // " WHERE ..." of the rows behind this backend, with `extra` as one more test.
    QString whereClause(const QString &extra = QString()) const;
    int bindWhere(Statement &st) const; // returns next free index
    bool linkedToNothing() const { return m_linkColumn >= 0 && m_linkValue.isNull(); }
    QString columnName(int column) const;
    QVariant matchValue(int column, const QVariant &value, MatchMode mode) const;
    QString findWhere(int column, MatchMode mode, const QString &operand) const;
    Row readRow(const Statement &st, int firstColumn) const;
    Statement &prepared(std::unique_ptr<Statement> &slot, const QString &sql);
    // The same, the text made only when the statement is not prepared yet.
    Statement &prepared(std::unique_ptr<Statement> &slot,
                                const std::function<QString()> &sql);
    Statement &insertStatement(Columns columns);
    Statement &updateStatement(Columns columns);
    sqlite3 *db() const { return m_config.database->handle(); }
    void committed(Transaction &transaction);
    // Whether changedSince can tell this backend's rows (changeMark is 0 otherwise).
    bool toldByNotes() const;
    // The same, the key it wrote noted for the other counters.
    void committedAndNoted(Transaction &transaction, Key key);
    // The folded keys, when they can answer a search of this backend.
    FoldedKeys *foldedFor(int column, MatchMode mode) const;

    Config m_config;
    QString m_columns;
    int m_linkColumn = -1;
    QVariant m_linkValue;
    Backend *m_parent = nullptr;
    int m_parentColumn = -1;
    std::unique_ptr<Statement> m_keysFirst; // a first page
    std::unique_ptr<Statement> m_keysAfter; // a page after a key
    std::unique_ptr<Statement> m_fetch;
    std::unique_ptr<Statement> m_fetchRange;
    std::unique_ptr<Statement> m_remove;
    std::unordered_map<Columns, std::unique_ptr<Statement>> m_inserts;
    std::unordered_map<Columns, std::unique_ptr<Statement>> m_updates;
    std::unordered_map<int, std::unique_ptr<Statement>> m_exists;
    std::unordered_map<int, std::unique_ptr<Statement>> m_finds; // by column and mode
    std::unordered_map<int, std::unique_ptr<Statement>> m_findEach; // by column
    std::vector<std::unique_ptr<Statement>> m_versions;
    std::uint64_t m_ownCommits = 0;
};

} // namespace store::sqlite
