#pragma once

#include "PgConnection.h"
#include "store/Engine.h"

namespace store::pg {

// The shop's database on a PostgreSQL server, through one connection.
class Engine final : public store::Engine
{
public:
    explicit Engine(ConnectionPtr connection) : m_connection(std::move(connection)) {}

    const ConnectionPtr &connection() const { return m_connection; }

    std::unique_ptr<Backend> openTable(const TableDef &def, const QString &dataSetName) override;
    std::unique_ptr<Backend> openQuery(const QueryDef &query, const QString &dataSetName) override;
    std::optional<std::uint64_t> dataVersion(Backend &backend) override;
    std::uint64_t ownChanges() override { return m_connection->ownChangeCount(); }
    void setReadOnly() override { m_connection->setReadOnly(); }
    bool readOnly() const override { return m_connection->readOnly(); }
    // Reads never wait for another session's locks; writes wait the session's lock_timeout.
    std::unique_ptr<WaitGuard> waitScope(Wait) override { return nullptr; }
    QString render(const QString &sql, int first = 1) const override;
    QString quote(const QString &name) const override;
    std::unique_ptr<money::Ledger> openLedger() override;
    std::unique_ptr<SqlLink> openLink(const std::vector<const TableDef *> &tables) override;
    std::unique_ptr<ReadLink> openReadLink() override;
    void follow(Followers followers) override;
    void reach() override { m_connection->ensureOpen(); }
    bool linkUp() override;
    void relinkInBackground() override { m_connection->reconnectInBackground(); }
    QStringList tableFiles() const override { return {}; }
    QString place() const override;
    bool hasFirstFour() override;
    int schemaVersion() override;
    bool copiesBeforeUpgrade() const override { return false; }
    void settle() override;
    upgrade::Outcome upgrade() override;
    void createTables() override;
    void copyFromFiles(const QString &directory) override;

private:
    ConnectionPtr m_connection;
};

// The server connection behind engine; null when it is another kind (for
// tests and benchmarks that look past the engine).
inline ConnectionPtr connectionOf(const store::EnginePtr &engine)
{
    const auto *server = dynamic_cast<const Engine *>(engine.get());
    return server ? server->connection() : nullptr;
}

} // namespace store::pg
