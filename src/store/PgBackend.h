#pragma once

#include "Backend.h"
#include "Field.h"
#include "PgConnection.h"

namespace store::pg {

// Backend over one server table or SELECT. Names in the SQL pieces are
// already quoted; `condition` numbers its marks from $1.
class PgBackend : public Backend
{
public:
    struct Config
    {
        ConnectionPtr connection;
        QString source;    // quoted table name, or a parenthesised SELECT with an alias
        QString keyColumn; // quoted column that identifies a row
        QString order;     // ORDER BY text
        std::vector<FieldDef> fields;
        int autoIncColumn = -1; // written by the server
        bool readOnly = false;
        QString condition; // extra WHERE text (program constant)
        QVariantList conditionValues;
    };

    explicit PgBackend(Config config);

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
    // " WHERE ..." over the condition, the link and extra (marks numbered
    // after those before it), with the values to bind in order.
    QString where(QVariantList &values, const QString &extra = QString()) const;
    bool linkedToNothing() const { return m_linked && m_linkValue.isNull(); }
    Row readRow(const Result &result, int row, int firstColumn) const;
    QString fieldName(int column) const;

    Config m_config;
    QString m_columns;
    QString m_linkColumn;
    QVariant m_linkValue;
    bool m_linked = false;
};

} // namespace store::pg
