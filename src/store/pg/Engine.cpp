#include "Engine.h"

#include "ServerLedger.h"
#include "ServerLink.h"
#include "store/Upgrade.h"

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
    return numbered(sql, first);
}

QString Engine::quote(const QString &name) const
{
    return ident(name);
}

std::unique_ptr<money::Ledger> Engine::openLedger()
{
    return pg::openLedger(m_connection);
}

std::unique_ptr<SqlLink> Engine::openLink(const std::vector<const TableDef *> &)
{
    return pg::openLink(m_connection->conninfo());
}

std::unique_ptr<ReadLink> Engine::openReadLink()
{
    return pg::openReadLink(m_connection->conninfo());
}

void Engine::follow(Followers followers)
{
    Connection *connection = m_connection.get();
    connection->onNotice = followers.notice;
    // Other counters' committed changes arrive as notifications, without polling.
    connection->listen(QString::fromLatin1(changeChannel));
    if (followers.othersChanged)
        QObject::connect(connection, &Connection::notified, connection,
                         [changed = followers.othersChanged] { changed(); });
    // A link made again: whatever changed meanwhile was never announced.
    if (followers.linkBack)
        QObject::connect(connection, &Connection::madeAgain, connection,
                         [back = followers.linkBack] { back(); });
}

bool Engine::linkUp()
{
    if (m_connection->isOpen())
        return true;
    try {
        m_connection->ensureOpen();
        return true;
    } catch (const DataError &) {
        return false;
    }
}

QString Engine::place() const
{
    return QStringLiteral("O servidor");
}

bool Engine::hasFirstFour()
{
    return pg::hasFirstFour(*m_connection);
}

int Engine::schemaVersion()
{
    return serverVersion(*m_connection);
}

void Engine::settle()
{
    // Nothing left half-way: an upgrade is one transaction.
}

upgrade::Outcome Engine::upgrade()
{
    return upgradeServer(*m_connection);
}

void Engine::createTables()
{
    pg::createTables(*m_connection);
}

void Engine::copyFromFiles(const QString &directory)
{
    pg::copyFromFiles(*m_connection, directory);
}

} // namespace store::pg
