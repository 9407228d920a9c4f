#pragma once

#include "Connection.h"
#include "store/Engine.h"

namespace store::sqlite {

// The shop's table files through one SQLite connection: each table's file is
// attached under the table's name when a table or a query needs it.
class Engine final : public store::Engine
{
public:
    explicit Engine(ConnectionPtr database) : m_database(std::move(database)) {}

    const ConnectionPtr &connection() const { return m_database; }

    std::unique_ptr<Backend> openTable(const TableDef &def, const QString &dataSetName) override;
    std::unique_ptr<Backend> openQuery(const QueryDef &query, const QString &dataSetName) override;
    std::optional<std::uint64_t> dataVersion(Backend &backend) override;
    std::uint64_t ownChanges() override;
    void setReadOnly() override { m_database->setReadOnly(); }
    bool readOnly() const override { return m_database->readOnly(); }
    std::unique_ptr<WaitGuard> waitScope(Wait wait) override;
    QString render(const QString &sql, int first = 1) const override;
    QString quote(const QString &name) const override;
    std::unique_ptr<money::Ledger> openLedger() override;
    std::unique_ptr<SqlLink> openLink(const std::vector<const TableDef *> &tables) override;
    std::unique_ptr<ReadLink> openReadLink() override;
    void follow(Followers) override {}
    void reach() override {}
    bool linkUp() override { return true; }
    void relinkInBackground() override {}
    QStringList tableFiles() const override;
    QString place() const override;
    bool hasFirstFour() override;
    int schemaVersion() override;
    bool copiesBeforeUpgrade() const override { return true; }
    void settle() override;
    upgrade::Outcome upgrade() override;
    void createTables() override;
    void copyFromFiles(const QString &directory) override;

private:
    ConnectionPtr m_database;
};

// The engine of the table files in directory (with its trailing separator),
// on a connection of its own.
EnginePtr engineFor(const QString &directory);

} // namespace store::sqlite
