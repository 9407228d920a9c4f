/*
 * Ties a table definition to the engine that opens it.
 */
#include "Table.h"

#include "DatasetError.h"

namespace store {

// The definition is kept by reference and must outlive the table.
Table::Table(const QString &name, const TableDef &def) : DataSet(name), m_def(def)
{
    buildFields();
}

std::unique_ptr<Backend> Table::createBackend()
{
    if (!m_engine)
        throw DatasetError(name(), QStringLiteral("Local dos arquivos de dados não definido"));
    return m_engine->openTable(m_def, name());
}

} // namespace store
