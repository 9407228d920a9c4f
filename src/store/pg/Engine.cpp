#include "Engine.h"

#include "PgSchema.h"

namespace store::pg {

std::unique_ptr<Backend> Engine::openTable(const TableDef &def, const QString &dataSetName)
{
    return pg::openTable(m_connection, def, dataSetName);
}

std::unique_ptr<Backend> Engine::openQuery(const QueryDef &query, const QString &dataSetName)
{
    return pg::openQuery(m_connection, query.sql, query.fields, query.keyField, query.condition,
                         query.values, dataSetName);
}

std::optional<std::uint64_t> Engine::dataVersion(Backend &backend)
{
    // Other sessions' commits and our own both come back as notifications,
    // all of them by the end of one round trip.
    m_connection->catchUp();
    return backend.dataVersion();
}

QString Engine::render(const QString &sql, int first) const
{
    return serverSql(sql, first);
}

QString Engine::quote(const QString &name) const
{
    return ident(name);
}

} // namespace store::pg
