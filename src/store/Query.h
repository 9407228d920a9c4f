#pragma once

#include "DataSet.h"
#include "Engine.h"

#include <QVariantList>
#include <cstdint>
#include <optional>

namespace store {

// A read-only data set over a SELECT whose rows carry a unique key column.
// The key list is taken when the query runs; rows are read on demand, so a
// row changed since shows its stored values.
class Query : public DataSet
{
public:
    Query(const QString &name, const QString &sql, std::vector<FieldDef> fields, QString keyField);

    // The store the query reads; set before open().
    void setEngine(EnginePtr engine) { m_engine = std::move(engine); }
    const EnginePtr &engine() const { return m_engine; }
    const QString &sql() const { return m_sql; }
    // An extra condition over the result's columns (program text, never user
    // text) with its bound values. Takes effect at the next open() or refresh().
    void setCondition(const QString &condition, const QVariantList &values = {});
    void refresh(); // runs the query again, keeping it open
    // The same, unless it would give the same rows: the condition as at the
    // last run and nothing stored since, by this program or another.
    void runAgainIfChanged();

protected:
    std::unique_ptr<Backend> createBackend() override;
    const std::vector<FieldDef> &fieldDefs() const override { return m_fields; }
    bool fieldsModifiable() const override { return false; }

private:
    QString m_sql;
    std::vector<FieldDef> m_fields;
    QString m_keyField;
    QString m_condition;
    QVariantList m_values;
    EnginePtr m_engine;

    // What the last run saw; no version when it cannot be known (a lock).
    struct Stamp
    {
        QString condition;
        QVariantList values;
        std::optional<std::uint64_t> version;
        qint64 ownChanges = -1;
    };
    Stamp stampNow();
    std::optional<Stamp> m_lastRun;
};

} // namespace store
