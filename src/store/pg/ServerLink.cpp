/*
 * Gives two kinds of link to the server database, each on a connection opened in its constructor.
 * ServerLink returns typed rows, can lock the rows it reads and runs a body in a transaction.
 * ServerReadLink is set read only, passes each row to a callback as texts and can be interrupted
 * from its stored canceller. Both send their SQL through numbered first, but ServerLink alone
 * keeps the result for the next call.
 */
#include "ServerLink.h"

#include "PgConnection.h"

#include <QHash>

namespace store::pg {

namespace {
class ServerLink : public SqlLink
{
public:
    explicit ServerLink(const QString &server) : m_connection(std::make_shared<Connection>(server))
    {
        m_connection->ensureOpen();
    }

    Rows rows(const QString &sql, const QVariantList &params,
              const std::vector<FieldType> &types) override
    {
        const Result r = m_connection->execPrepared(marked(sql), params);
        Rows out;
        out.reserve(std::size_t(r.rows()));
        for (int i = 0; i < r.rows(); ++i) {
            QVariantList row;
            for (std::size_t c = 0; c < types.size(); ++c)
                row << r.value(i, int(c), types[c]);
            out.push_back(std::move(row));
        }
        return out;
    }

    Rows rowsToChange(const QString &sql, const QVariantList &params,
                      const std::vector<FieldType> &types) override
    {
        // The clause is added at the very end, so sql must be a plain select without a closing
        // semicolon; PostgreSQL refuses it after GROUP BY or DISTINCT. The row locks last until
        // the transaction ends, so they protect a later write only when both run inside one
        // transaction call.
        return rows(sql + QStringLiteral(" FOR UPDATE"), params, types);
    }

    void transaction(const std::function<void()> &body) override
    {
        m_connection->transaction(body);
    }

private:
    QString marked(const QString &sql)
    {
        // Returned by value: a QHash may move its entries when it grows, so a reference would not
        // outlast the next insert.
        auto found = m_numbered.constFind(sql);
        if (found == m_numbered.constEnd())
            found = m_numbered.insert(sql, numbered(sql));
        return *found;
    }

    ConnectionPtr m_connection;
    QHash<QString, QString> m_numbered;
};

class ServerReadLink final : public ReadLink
{
public:
    explicit ServerReadLink(const QString &server) : m_connection(server)
    {
        // Read only and the deadline are set before ensureOpen, so they are in place when the
        // connection opens; the canceller is taken after it, from the open connection.
        m_connection.setReadOnly();
        // A whole history's aggregate may take its time; a stopped server is
        // still noticed, later.
        m_connection.setDeadline(std::chrono::minutes(2));
        m_connection.ensureOpen();
        m_cancel = m_connection.canceller();
    }

    void each(const QString &sql, const QVariantList &params, const Row &row) override
    {
        // The whole result is fetched before the first call of row, so a long statement shows no
        // rows until it has finished.
        const Result r = m_connection.execPrepared(numbered(sql), params);
        const int columns = r.columns();
        QStringList texts;
        for (int i = 0; i < r.rows(); ++i) {
            texts.clear();
            // NULL becomes a null QString, which isNull tells from an empty text although the two
            // compare equal.
            for (int c = 0; c < columns; ++c)
                texts << (r.isNull(i, c) ? QString() : r.text(i, c));
            row(texts);
        }
    }

    QString monthOf(const QString &column) const override
    {
        // Gives year and month as text, such as 2021-03 for a day in March 2021, so sorting the
        // texts sorts the months. The column goes in as it stands, so the caller quotes it.
        return QStringLiteral("to_char(%1, 'YYYY-MM')").arg(column);
    }

    bool has(const TableDef &def) override
    {
        // The name is quoted by ident because to_regclass would otherwise fold its capitals to
        // lower case and miss the table.
        return m_connection
                   .execPrepared(QStringLiteral("select to_regclass($1) is not null"),
                                 {ident(QString::fromLatin1(def.tableName))})
                   .text(0, 0) == QLatin1String("t");
    }

    void interrupt() override { m_cancel(); }

private:
    Connection m_connection;
    std::function<void()> m_cancel;
};
} // namespace

std::unique_ptr<ReadLink> openReadLink(const QString &server)
{
    return std::make_unique<ServerReadLink>(server);
}

std::unique_ptr<SqlLink> openLink(const QString &server)
{
    return std::make_unique<ServerLink>(server);
}

} // namespace store::pg
