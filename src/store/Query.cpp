#include "Query.h"

#include "DatasetError.h"
#include "pg/PgSchema.h"
#include "sqlite/SqlBackend.h"

#include <sqlite3.h>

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
    m_lastRun.reset();
    open();
    m_lastRun = stampNow();
}

Query::Stamp Query::stampNow()
{
    Stamp s{m_condition, m_values, std::nullopt, -1};
    if (!backend())
        return s;
    if (m_server) {
        // Other sessions' commits and our own both come back as notifications,
        // all of them by the end of one round trip.
        m_server->catchUp();
        s.version = backend()->dataVersion();
        s.ownChanges = qint64(m_server->ownChangeCount());
        return s;
    }
    if (!m_database)
        return s;
    s.version = backend()->dataVersion();
    // data_version tells only other connections' commits; our own writes count here.
    s.ownChanges = qint64(sqlite3_total_changes64(m_database->handle()));
    return s;
}

void Query::runAgainIfChanged()
{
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
    if (m_server)
        return pg::openQuery(m_server, m_sql, m_fields, m_keyField, m_condition, m_values, name());
    if (!m_database)
        throw DatasetError(name(), QStringLiteral("Local dos arquivos de dados não definido"));
    SqlBackend::Config config;
    config.database = m_database;
    config.source = QStringLiteral("(") + m_sql + QStringLiteral(")");
    config.keyColumn = sqlite::ident(m_keyField);
    // Key order, the order the rows come in anyway; it lets keys be read in parts.
    config.order = config.keyColumn;
    config.keyOrder = true;
    config.fields = m_fields;
    config.readOnly = true;
    config.condition = m_condition;
    config.conditionValues = m_values;
    try {
        // Prepare once to report a bad query (missing table or column) at opening.
        QStringList columns;
        for (const FieldDef &f : m_fields)
            columns << sqlite::ident(QString::fromLatin1(f.name));
        // The query reads across the attached files: any of them may change.
        sqlite::Statement list(m_database->handle(), QStringLiteral("PRAGMA database_list"));
        while (list.step())
            if (list.text(1) != QLatin1String("main") && list.text(1) != QLatin1String("temp"))
                config.watchSchemas << list.text(1);
        sqlite::Statement probe(m_database->handle(), QStringLiteral("SELECT ") +
                                                          columns.join(QStringLiteral(", ")) +
                                                          QStringLiteral(" FROM ") + config.source +
                                                          QStringLiteral(" LIMIT 0"));
    } catch (const DataError &e) {
        throw DatasetError(name(), e.message(), e.busy());
    }
    return std::make_unique<SqlBackend>(std::move(config));
}

} // namespace store
