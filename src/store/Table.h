#pragma once

#include "DataSet.h"
#include "sqlite/Database.h"
#include "pg/PgConnection.h"
#include "Schema.h"

namespace store {

// A stored table in its index order, optionally restricted by a master link.
class Table : public DataSet
{
public:
    Table(const QString &name, const TableDef &def);

    void setDatabase(DatabasePtr database) { m_database = std::move(database); }
    const DatabasePtr &database() const { return m_database; }
    // When set, the table lives on this server instead of the database's files.
    void setServer(pg::ConnectionPtr server) { m_server = std::move(server); }
    const TableDef &definition() const { return m_def; }

protected:
    std::unique_ptr<Backend> createBackend() override;
    const std::vector<FieldDef> &fieldDefs() const override { return m_def.fields; }

private:
    const TableDef &m_def;
    DatabasePtr m_database;
    pg::ConnectionPtr m_server;
};

} // namespace store
