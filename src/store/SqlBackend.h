#pragma once

#include "Backend.h"
#include "Database.h"
#include "Field.h"
#include "Sqlite.h"

#include <memory>

namespace store {

// Backend over one SQLite table or SELECT. `source` is what follows FROM
// (a qualified table name or a parenthesised SELECT), `keyColumn` the column
// that identifies a row (rowid for tables).
class SqlBackend : public Backend
{
public:
    struct Config
    {
        DatabasePtr database;
        QString source;
        QString keyColumn;
        QString order; // ORDER BY text, empty for the source's own order
        std::vector<FieldDef> fields;
        int autoIncColumn = -1; // not written on insert
        bool readOnly = false;
        QString schemaToDetach; // detached when the backend goes
        QString condition;      // extra WHERE text (program constant)
        QVariantList conditionValues;
    };

    explicit SqlBackend(Config config);
    ~SqlBackend() override;

    // Restricts the rows to column = value (null: no rows at all).
    void setLink(const QString &column, const QVariant &value);

    std::vector<Key> loadKeys() override;
    std::optional<Row> fetch(Key key) override;
    std::vector<std::pair<Key, Row>> fetchRange(Key first, Key last) override;
    Key insert(const Row &row) override;
    void update(Key key, const Row &row) override;
    void remove(Key key) override;
    std::optional<Key> findFirst(int column, const QVariant &value, MatchMode mode) override;
    bool readOnly() const override { return m_config.readOnly; }
    Key keyOf(const Row &row) const override;

private:
    QString whereClause() const;
    int bindWhere(sqlite::Statement &st) const; // returns next free index
    sqlite3 *db() const { return m_config.database->handle(); }

    Config m_config;
    QString m_columns;
    QString m_linkColumn;
    QVariant m_linkValue;
    bool m_linked = false;
    std::unique_ptr<sqlite::Statement> m_fetch;
    std::unique_ptr<sqlite::Statement> m_fetchRange;
};

} // namespace store
