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
        return rows(sql + QStringLiteral(" FOR UPDATE"), params, types);
    }

    void transaction(const std::function<void()> &body) override
    {
        m_connection->transaction(body);
    }

private:
    QString marked(const QString &sql)
    {
        auto found = m_numbered.constFind(sql);
        if (found == m_numbered.constEnd())
            found = m_numbered.insert(sql, numbered(sql));
        return *found;
    }

    ConnectionPtr m_connection;
    QHash<QString, QString> m_numbered;
};
} // namespace

std::unique_ptr<SqlLink> openLink(const QString &server)
{
    return std::make_unique<ServerLink>(server);
}

} // namespace store::pg
