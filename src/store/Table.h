#pragma once

#include "DataSet.h"
#include "Engine.h"
#include "Schema.h"

namespace store {

// A stored table in its index order, optionally restricted by a master link.
class Table : public DataSet
{
public:
    Table(const QString &name, const TableDef &def);

    // The store the table lives in; set before open().
    void setEngine(EnginePtr engine) { m_engine = std::move(engine); }
    const EnginePtr &engine() const { return m_engine; }
    const TableDef &definition() const { return m_def; }

protected:
    std::unique_ptr<Backend> createBackend() override;
    const std::vector<FieldDef> &fieldDefs() const override { return m_def.fields; }

private:
    const TableDef &m_def;
    EnginePtr m_engine;
};

} // namespace store
