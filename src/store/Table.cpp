#include "Table.h"

#include "DatasetError.h"
#include "PgSchema.h"
#include "SqlBackend.h"

#include <QSet>

namespace store {

using sqlite::ident;
using sqlite::Statement;

namespace {
// True when column is the table's integer primary key, that is its rowid.
bool isIntegerPrimaryKey(sqlite3 *db, const QString &schema, const QString &table,
                         const QString &column)
{
    Statement info(db, QStringLiteral("PRAGMA %1.table_info(%2)").arg(ident(schema), ident(table)));
    int pkColumns = 0;
    bool columnIsIntegerPk = false;
    while (info.step()) {
        if (info.int64(5) > 0) {
            ++pkColumns;
            if (info.text(1).compare(column, Qt::CaseInsensitive) == 0 &&
                info.text(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                columnIsIntegerPk = true;
        }
    }
    return columnIsIntegerPk && pkColumns == 1;
}

// True when the table is read in an order that begins with `column`: an index
// whose first column it is, or the column is the table's integer primary key.
bool hasIndexOver(sqlite3 *db, const QString &schema, const QString &table, const QString &column)
{
    if (isIntegerPrimaryKey(db, schema, table, column))
        return true;
    Statement list(db, QStringLiteral("PRAGMA %1.index_list(%2)").arg(ident(schema), ident(table)));
    QStringList indexes;
    while (list.step())
        indexes << list.text(1);
    for (const QString &index : indexes) {
        Statement cols(db,
                       QStringLiteral("PRAGMA %1.index_info(%2)").arg(ident(schema), ident(index)));
        if (cols.step() && cols.text(2).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool hasNamedIndexOver(sqlite3 *db, const QString &schema, const QString &table,
                       const QString &index, const QString &column)
{
    Statement st(db, QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'index' AND "
                                    "name = ? COLLATE NOCASE AND tbl_name = ?")
                         .arg(ident(schema)));
    st.bind(1, index);
    st.bind(2, table);
    if (!st.step())
        return false;
    Statement cols(db, QStringLiteral("PRAGMA %1.index_info(%2)").arg(ident(schema), ident(index)));
    return cols.step() && cols.text(2).compare(column, Qt::CaseInsensitive) == 0;
}

void checkColumns(sqlite3 *db, const QString &schema, const TableDef &def)
{
    const QString table = QString::fromLatin1(def.tableName);
    Statement exists(db, QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND "
                                        "name = ?")
                             .arg(ident(schema)));
    exists.bind(1, table);
    if (!exists.step())
        throw DataError(QStringLiteral("Tabela %1 não encontrada em %2")
                            .arg(table, QString::fromLatin1(def.fileName)));
    QSet<QString> present;
    Statement info(db, QStringLiteral("PRAGMA %1.table_info(%2)").arg(ident(schema), ident(table)));
    while (info.step())
        present.insert(info.text(1).toLower());
    for (const FieldDef &f : def.fields)
        if (!present.contains(QString::fromLatin1(f.name).toLower()))
            throw DataError(QStringLiteral("Campo '%1' não encontrado na tabela %2")
                                .arg(QString::fromLatin1(f.name), table));
}
} // namespace

Table::Table(const QString &name, const TableDef &def) : DataSet(name), m_def(def)
{
    buildFields();
}

std::unique_ptr<Backend> Table::createBackend()
{
    if (m_server)
        return pg::openTable(m_server, m_def, name());
    if (!m_database)
        throw DatasetError(this->name(),
                           QStringLiteral("Local dos arquivos de dados não definido"));
    const QString schema = QString::fromLatin1(m_def.tableName);
    const QString table = schema;
    bool readOnly = false;
    const QString order = QString::fromLatin1(m_def.orderField);
    try {
        readOnly = m_database->attach(QString::fromLatin1(m_def.fileName), schema);
    } catch (const DataError &e) {
        throw DatasetError(name(), e.message(), e.busy());
    }
    try {
        sqlite3 *db = m_database->handle();
        checkColumns(db, schema, m_def);
        bool ordered = false;
        for (const IndexDef &index : m_def.indexes) {
            if (!index.required)
                continue;
            const QString column = QString::fromLatin1(index.column);
            if (!hasNamedIndexOver(db, schema, table, QString::fromLatin1(index.name), column))
                throw DataError(QStringLiteral("Índice não encontrado: %1")
                                    .arg(QString::fromLatin1(index.name)));
            ordered = ordered || column.compare(order, Qt::CaseInsensitive) == 0;
        }
        if (!ordered && !hasIndexOver(db, schema, table, order))
            throw DataError(QString::fromUtf8(msg::noIndexForFields).arg(order));
        // Rows are found by their rowid, which is the auto-increment number
        // only when that column is the integer key: any other table would
        // be read partly and out of order.
        for (const FieldDef &f : m_def.fields)
            if (f.type == FieldType::AutoInc &&
                !isIntegerPrimaryKey(db, schema, table, QString::fromLatin1(f.name)))
                throw DataError(QStringLiteral("A tabela %1 não tem o campo '%2' como sua chave "
                                               "inteira (INTEGER PRIMARY KEY); ela não pode ser "
                                               "aberta")
                                    .arg(table, QString::fromLatin1(f.name)));
    } catch (const DataError &e) {
        m_database->detach(schema);
        throw DatasetError(name(), e.message(), e.busy());
    }

    SqlBackend::Config config;
    config.database = m_database;
    config.source = ident(schema) + QLatin1Char('.') + ident(table);
    config.keyColumn = QStringLiteral("rowid");
    config.order = ident(QString::fromLatin1(m_def.orderField)) + QStringLiteral(", rowid");
    config.fields = m_def.fields;
    for (std::size_t i = 0; i < m_def.fields.size(); ++i)
        if (m_def.fields[i].type == FieldType::AutoInc) {
            config.autoIncColumn = int(i);
            // The auto-increment column is the rowid: ordered by it, keys rise.
            config.keyOrder =
                order.compare(QString::fromLatin1(m_def.fields[i].name), Qt::CaseInsensitive) == 0;
        }
    config.readOnly = readOnly;
    config.schemaToDetach = schema;
    config.watchSchemas = {schema};
    return std::make_unique<SqlBackend>(std::move(config));
}

} // namespace store
