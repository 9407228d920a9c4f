/*
 * Runs the money ledger's statements on a PostgreSQL connection that the caller hands in and may
 * share. Reads and writes both take their text from serverText, which keeps what numbered made of
 * it, and go on to execPrepared. Writes that belong together run inside writing, which opens the
 * transaction and takes the rental's lock before it calls the body.
 */
#include "ServerLedger.h"

#include "store/Schema.h"

#include <unordered_map>

namespace store::pg {

namespace {
class ServerLedger : public money::Ledger
{
public:
    explicit ServerLedger(ConnectionPtr connection)
        : m_connection(std::move(connection))
    {
    }

    bool available() override
    {
        // A yes is remembered, but a no is asked again at the next call, so tables created later
        // are noticed on the same object.
        if (m_available)
            return true;
        for (const TableDef *def : schema::money()) {
            // to_regclass gives NULL for a missing table instead of an error. It parses its
            // argument as an identifier and folds unquoted capitals, hence ident.
            const Result r =
                m_connection->execPrepared(QStringLiteral("SELECT to_regclass($1) IS NOT NULL"),
                                           {ident(QString::fromLatin1(def->tableName))});
            if (r.text(0, 0) != QLatin1String("t"))
                return false;
        }
        m_available = true;
        return true;
    }

    quint64 version() override
    {
        QStringList names;
        for (const TableDef *def : tables())
            names << QString::fromLatin1(def->tableName);
        return m_connection->changeCount(names) + m_connection->ownChangeCount();
    }

protected:
    Rows select(const QString &sql, const QVariantList &params,
                const std::vector<Type> &types) override
    {
        const Result r = m_connection->execPrepared(serverText(sql), params);
        Rows rows;
        rows.reserve(std::size_t(r.rows()));
        for (int i = 0; i < r.rows(); ++i) {
            std::vector<QVariant> row;
            // The length of types decides how many columns are read, in the order of the select; a
            // type other than Int or Date is read as text.
            for (std::size_t c = 0; c < types.size(); ++c)
                row.push_back(r.value(i, int(c),
                                      types[c] == Type::Int    ? FieldType::Integer
                                      : types[c] == Type::Date ? FieldType::Date
                                                               : FieldType::Text));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void run(const QString &sql, const QVariantList &params) override
    {
        m_connection->execPrepared(serverText(sql), params);
    }

    void writing(qint64 controle, const std::function<void()> &body) override
    {
        // The advisory lock belongs to the transaction: PostgreSQL releases it at commit or
        // rollback, so there is no unlock. It comes before the body so that nothing the body reads
        // or writes runs ahead of it.
        m_connection->transaction([&] {
            // One rental's payments one at a time, whichever counter makes them.
            m_connection->execPrepared(QStringLiteral("SELECT pg_advisory_xact_lock(25, $1::int)"),
                                       {controle});
            body();
        });
    }

private:
    const QString &serverText(const QString &sql)
    {
        // The reference handed back stays good when later texts are added: an unordered_map does
        // not move its elements when it grows.
        auto it = m_texts.find(sql);
        if (it == m_texts.end())
            it = m_texts.emplace(sql, numbered(sql)).first;
        return it->second;
    }

    ConnectionPtr m_connection;
    bool m_available = false;
    std::unordered_map<QString, QString> m_texts;
};
} // namespace

std::unique_ptr<money::Ledger> openLedger(ConnectionPtr connection)
{
    return std::make_unique<ServerLedger>(std::move(connection));
}

} // namespace store::pg
