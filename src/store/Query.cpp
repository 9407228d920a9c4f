/*
 * Runs a SELECT through the engine and keeps a stamp of what the last run saw, so that a repeat
 * can be skipped when the condition, its values and the stored data are unchanged.
 */
#include "Query.h"

#include "DatasetError.h"

namespace store {

Query::Query(const QString &name, const QString &sql, std::vector<FieldDef> fields,
             QString keyField)
    : DataSet(name), m_sql(sql), m_fields(std::move(fields)), m_keyField(std::move(keyField))
{
    buildFields();
}

void Query::setCondition(const QString &condition, const QVariantList &values)
{
    m_condition = condition;
    m_values = values;
}

void Query::refresh()
{
    if (active())
        close();
    // Cleared first: if opening throws, no old stamp remains to make runAgainIfChanged skip the
    // next run.
    m_lastRun.reset();
    open();
    m_lastRun = stampNow();
}

Query::Stamp Query::stampNow()
{
    Stamp s{m_condition, m_values, std::nullopt, -1};
    if (!backend() || !m_engine)
        return s;
    s.version = m_engine->dataVersion(*backend());
    s.ownChanges = qint64(m_engine->ownChanges());
    return s;
}

void Query::runAgainIfChanged()
{
    // A stamp without a version proves nothing about the data, so the query then runs again.
    if (active() && m_lastRun && m_lastRun->version) {
        const Stamp now = stampNow();
        if (now.version == m_lastRun->version && now.ownChanges == m_lastRun->ownChanges &&
            now.condition == m_lastRun->condition && now.values == m_lastRun->values)
            return;
    }
    refresh();
}

std::unique_ptr<Backend> Query::createBackend()
{
    if (!m_engine)
        throw DatasetError(name(), QStringLiteral("Local dos arquivos de dados não definido"));
    return m_engine->openQuery({m_sql, m_fields, m_keyField, m_condition, m_values}, name());
}

} // namespace store
