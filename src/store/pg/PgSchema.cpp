/*
 * Turns the program's table definitions into a PostgreSQL schema, keeps that schema at the newest
 * version, fills it from SQLite files and opens its tables as data sets. A new server gets the
 * first tables whole and then passes through the same upgrade steps as an old one, so both end
 * alike and with one version row. Creation, upgrade and copy each run in one transaction on the
 * Connection handed in, while the helpers below them expect to be called inside it. Opening works
 * the other way round: the definition is compared with the server's catalog first, and only then
 * is a PgBackend configured from it.
 */
#include "PgSchema.h"

#include "store/sqlite/Connection.h"
#include "store/DatasetError.h"
#include "PgBackend.h"
#include "store/sqlite/Sqlite.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace store::pg {

namespace {
// The advisory lock an upgrade holds on the server.
constexpr qint64 upgradeLockKey = 0x7a656e647261; // "zendra"

// The bare name, without quotes. It goes through ident() before it enters SQL text or to_regclass,
// which reads its argument as an identifier and would fold an unquoted mixed-case name to lower
// case.
QString table(const TableDef &def)
{
    return QString::fromLatin1(def.tableName);
}

// Text leaves the switch and takes its length from the field: a size of 40 gives varchar(40), so
// the server refuses longer values instead of cutting them.
QString columnType(const FieldDef &f)
{
    switch (f.type) {
    case FieldType::AutoInc:
        // Numbered by the server only; a sequence never hands a number out twice.
        return QStringLiteral("integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    case FieldType::Integer:
        return QStringLiteral("integer");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Text:
        break;
    }
    return QStringLiteral("varchar(%1)").arg(f.size);
}

// Position of the first AutoInc field, which is also its place in a row read in field order; -1
// tells the callers that the table numbers nothing itself.
int autoIncColumn(const std::vector<FieldDef> &fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].type == FieldType::AutoInc)
            return int(i);
    return -1;
}

// Only for a table with an AutoInc field: the -1 of autoIncColumn would become a huge index here.
// copyFromFiles keeps to this by asking only after copyTable returned a number above 0.
QString keyName(const TableDef &def)
{
    return QString::fromLatin1(def.fields[std::size_t(autoIncColumn(def.fields))].name);
}

QString indexStatement(const TableDef &def, const IndexDef &index, const QString &guard)
{
    // The key after the column: rows come in the data set's order from the index alone.
    // A unique index holds its column alone, or it would not keep it unique.
    const QString key = autoIncColumn(def.fields) >= 0 && !index.unique
                            ? QStringLiteral(", ") + ident(keyName(def))
                            : QString();
    // The collation belongs to the column before it, so it must stand ahead of the key in the
    // list. A query can use such an index for ordering only when it asks for the same collation.
    const QString collate = index.bytewise ? QStringLiteral(" COLLATE \"C\"") : QString();
    return QStringLiteral("CREATE %7INDEX %1%2 ON %3 (%4%5%6)")
        .arg(guard, ident(QString::fromLatin1(index.name)), ident(table(def)),
             ident(QString::fromLatin1(index.column)), collate, key,
             index.unique ? QStringLiteral("UNIQUE ") : QString());
}

// With ifNotExists, only what is missing is made (an upgrade step run again).
QStringList tableStatements(const TableDef &def, bool ifNotExists)
{
    const QString guard = ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString();
    QStringList columns;
    for (const FieldDef &f : def.fields)
        columns << ident(QString::fromLatin1(f.name)) + QLatin1Char(' ') + columnType(f);
    const QString name = ident(table(def));
    QStringList sql{QStringLiteral("CREATE TABLE %1%2 (%3)").arg(guard, name, columns.join(", "))};
    for (const IndexDef &index : def.indexes)
        sql << indexStatement(def, index, guard);
    // The trigger calls zendra_changed, so makeChangeFunction must have run before this statement.
    // It fires once per statement, not per row, so a bulk change costs one call. CREATE TRIGGER
    // knows no IF NOT EXISTS, hence OR REPLACE for a step that is run again.
    sql << QStringLiteral("CREATE %1TRIGGER %2 AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %3 "
                          "FOR EACH STATEMENT EXECUTE FUNCTION \"zendra_changed\"()")
               .arg(ifNotExists ? QStringLiteral("OR REPLACE ") : QString(),
                    ident(table(def) + QStringLiteral("Changed")), name);
    return sql;
}

// Has to come before the first table, whose trigger names this function. OR REPLACE makes a second
// call harmless: makeTables calls it and then reaches it again through runSteps. The server sends
// the notification only when the transaction commits, and the NULL returned is ignored for an
// AFTER trigger.
void makeChangeFunction(Connection &c)
{
    c.exec(QStringLiteral("CREATE OR REPLACE FUNCTION \"zendra_changed\"() RETURNS trigger "
                          "LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_notify('%1', TG_TABLE_NAME); "
                          "RETURN NULL; END $$")
               .arg(QString::fromLatin1(changeChannel)));
}

// The version of the schema on the server; 1 without TblVersao.
int readVersion(Connection &c)
{
    const TableDef &def = schema::versao();
    // to_regclass answers NULL for a missing table. Selecting from the table directly would raise
    // an error instead, and that would abort the transaction upgradeServer is in.
    const Result exists =
        c.execPrepared(QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {ident(table(def))});
    if (exists.text(0, 0) != QLatin1String("t"))
        return 1;
    const Result r =
        c.exec(QStringLiteral("SELECT max(%1) FROM %2")
                   .arg(ident(QString::fromLatin1(def.fields[0].name)), ident(table(def))));
    // max() gives one row even over an empty table, with NULL in it; that counts as version 1 too.
    return r.isNull(0, 0) ? 1 : int(r.int64(0, 0));
}

// Runs the steps after version `from` and raises the version, inside the
// caller's transaction.
upgrade::Outcome runSteps(Connection &c, int from)
{
    upgrade::Outcome outcome;
    outcome.from = outcome.to = from;
    const int latest = schema::latestVersion();
    // A server at the newest version, or past it, is left untouched: from and to stay equal and no
    // step is reported as done.
    if (from >= latest)
        return outcome;
    // Ahead of the loop, because a step that makes a table also makes its trigger, and a server at
    // version 1 may not have the function yet.
    makeChangeFunction(c);
    const std::vector<schema::Step> &steps = schema::steps();
    // steps[0] leads from version 1 to 2, so from = 1 starts at the first step and from = 3 at
    // steps[2]. from must be at least 1, or the subtraction would wrap round.
    for (std::size_t i = std::size_t(from - 1); i < steps.size(); ++i) {
        const schema::Step &step = steps[i];
        // A step with an index adds just that index to a table already there; one without makes
        // the whole table with its indexes and trigger. Both tolerate what exists, since
        // makeTables builds from today's definitions and may already have made an index that a
        // later step adds.
        const QStringList sql = step.index
                                    ? QStringList{indexStatement(*step.table, *step.index,
                                                                 QStringLiteral("IF NOT EXISTS "))}
                                    : tableStatements(*step.table, true);
        for (const QString &statement : sql)
            c.exec(statement);
        outcome.done << (step.index
                             ? QStringLiteral("índice %1 criado na tabela %2")
                                   .arg(QString::fromLatin1(step.index->name), table(*step.table))
                             : QStringLiteral("tabela %1 criada").arg(table(*step.table)));
    }
    // Deleting first leaves exactly one version row. The table must exist by now: a version above
    // 1 can only have been read from it, and from version 1 one of the steps has to make it.
    const TableDef &versao = schema::versao();
    c.exec(QStringLiteral("DELETE FROM ") + ident(table(versao)));
    c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(ident(table(versao)), ident(QString::fromLatin1(versao.fields[0].name)))
               .arg(latest));
    outcome.to = latest;
    return outcome;
}

// Expects the caller's transaction, so that a failure half way leaves no tables behind.
void makeTables(Connection &c)
{
    // Looks for every table of the store, the newer ones included, not just those made in the loop
    // below. After this the plain CREATE statements without IF NOT EXISTS cannot silently adopt a
    // foreign table.
    const QStringList present = existingTables(c);
    if (!present.isEmpty())
        throw DataError(QStringLiteral("Já existe(m) no servidor: %1. Nada foi alterado.")
                            .arg(present.join(QStringLiteral(", "))));
    makeChangeFunction(c);
    for (const TableDef *def : schema::all())
        for (const QString &sql : tableStatements(*def, false))
            c.exec(sql);
    // The loop made only the tables of version 1; the steps add the newer ones and write the
    // version row.
    runSteps(c, 1);
}

// Copies one attached table file; returns the highest code the file handed out.
qint64 copyTable(Connection &c, sqlite3 *db, const TableDef &def)
{
    const QString name = table(def);
    QStringList columns, selected;
    for (const FieldDef &f : def.fields) {
        columns << QString::fromLatin1(f.name);
        selected << sqlite::ident(QString::fromLatin1(f.name));
    }
    // The file is attached under its table's own name, so schema and table are the same word here.
    // The selected columns follow def.fields, which lets one index serve for the row, the field
    // and the name lists.
    sqlite::Statement rows(db, QStringLiteral("SELECT %1 FROM %2.%2 ORDER BY rowid")
                                   .arg(selected.join(", "), sqlite::ident(name)));
    const int key = autoIncColumn(def.fields);
    qint64 highest = 0;
    try {
        // copyIn pulls the rows: each call reads one from the file and appends its values in the
        // order of columns. row[key] below counts from the start of the row, so the row has to
        // arrive empty.
        c.copyIn(name, columns, [&](QVariantList &row) {
            if (!rows.step())
                return false;
            for (int i = 0; i < int(def.fields.size()); ++i) {
                const FieldDef &f = def.fields[std::size_t(i)];
                const QVariant v = rows.value(i, f.type);
                // A value the program could not read is refused, never dropped.
                if (v.isNull() && !rows.text(i).isEmpty())
                    throw DataError(QStringLiteral("o valor '%1' de %2 não é válido")
                                        .arg(rows.text(i), QString::fromLatin1(f.name)));
                row << v;
            }
            // Rows come by rowid, but the maximum is taken over all of them rather than trusting
            // the last one.
            if (key >= 0)
                highest = std::max(highest, row[key].toLongLong());
            return true;
        });
    } catch (const DataError &e) {
        // Puts the table's name before the reason, whether the value was refused here or the
        // copying itself failed. The exception then leaves the transaction, which undoes the
        // tables already copied.
        throw DataError(name + QStringLiteral(": ") + e.message());
    }
    if (key < 0)
        return 0; // a table without codes of its own (copies per film, contacts)
    // SQLite keeps here the highest number an AUTOINCREMENT table ever gave out, even after its
    // row was deleted. With 40 as the highest code left in the rows and 57 in seq, the result is
    // 57. Without an entry the rows' maximum stands.
    sqlite::Statement seq(db, QStringLiteral("SELECT seq FROM %1.sqlite_sequence WHERE name = ?")
                                  .arg(sqlite::ident(name)));
    seq.bind(1, name);
    if (seq.step())
        highest = std::max(highest, seq.int64(0));
    return highest;
}

// Table columns, index first columns and rights of one table, checked as the
// files' tables are checked on opening. Returns true when it can only be read.
bool checkTable(Connection &c, const TableDef &def)
{
    const QString name = ident(table(def));
    // For a missing table to_regclass gives NULL, the comparison matches nothing, and zero rows
    // mean "no such table" below. Positive attnum leaves out the system columns; dropped columns
    // stay in the catalog and must be filtered.
    const Result columns = c.execPrepared(
        QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass($1) "
                       "AND attnum > 0 AND NOT attisdropped"),
        {name});
    if (columns.rows() == 0)
        throw DataError(QStringLiteral("Tabela %1 não encontrada no servidor").arg(table(def)));
    QSet<QString> present;
    for (int i = 0; i < columns.rows(); ++i)
        present.insert(columns.text(i, 0));
    for (const FieldDef &f : def.fields)
        if (!present.contains(QString::fromLatin1(f.name)))
            throw DataError(QStringLiteral("Campo '%1' não encontrado na tabela %2")
                                .arg(QString::fromLatin1(f.name), table(def)));
    // indkey[0] is the index's first column. An index that begins with an expression has 0 there,
    // finds no partner in pg_attribute and so does not count.
    const Result indexes = c.execPrepared(
        QStringLiteral("SELECT c.relname, a.attname FROM pg_index i "
                       "JOIN pg_class c ON c.oid = i.indexrelid "
                       "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] "
                       "WHERE i.indrelid = to_regclass($1)"),
        {name});
    // An empty index name accepts any index that begins with column; a given name must match
    // together with its column.
    const auto hasIndex = [&](const QString &index, const QString &column) {
        for (int i = 0; i < indexes.rows(); ++i)
            if (indexes.text(i, 1) == column && (index.isEmpty() || indexes.text(i, 0) == index))
                return true;
        return false;
    };
    // A missing index stops the opening only when it is marked required; the others may be absent.
    for (const IndexDef &index : def.indexes)
        if (index.required &&
            !hasIndex(QString::fromLatin1(index.name), QString::fromLatin1(index.column)))
            throw DataError(
                QStringLiteral("Índice não encontrado: %1").arg(QString::fromLatin1(index.name)));
    // The rows are read in this field's order, so some index must begin with it. Its name does not
    // matter, and the primary key's own index will do.
    const QString order = QString::fromLatin1(def.orderField);
    if (!hasIndex(QString(), order))
        throw DataError(QString::fromUtf8(msg::noIndexForFields).arg(order));
    // Rows are found by the auto-increment number: it must be the table's
    // whole primary key, and an integer.
    for (const FieldDef &f : def.fields) {
        if (f.type != FieldType::AutoInc)
            continue;
        const Result key = c.execPrepared(
            QStringLiteral("SELECT 1 FROM pg_index i JOIN pg_attribute a ON a.attrelid = "
                           "i.indrelid AND a.attnum = i.indkey[0] WHERE i.indrelid = "
                           "to_regclass($1) AND i.indisprimary AND i.indnatts = 1 AND "
                           "a.attname = $2 AND a.atttypid IN ('int2'::regtype, 'int4'::regtype, "
                           "'int8'::regtype)"),
            {name, QString::fromLatin1(f.name)});
        if (key.rows() == 0)
            throw DataError(QStringLiteral("A tabela %1 não tem o campo '%2' como sua chave "
                                           "inteira (INTEGER PRIMARY KEY); ela não pode ser "
                                           "aberta")
                                .arg(table(def), QString::fromLatin1(f.name)));
    }
    // All three rights are needed for writing; lacking one, the table opens read-only instead of
    // failing. The setting also covers a session or server that takes no writes at all, whatever
    // rights were granted.
    const Result rights =
        c.execPrepared(QStringLiteral("SELECT has_table_privilege(to_regclass($1), 'INSERT') AND "
                                      "has_table_privilege(to_regclass($1), 'UPDATE') AND "
                                      "has_table_privilege(to_regclass($1), 'DELETE') AND "
                                      "current_setting('transaction_read_only') = 'off'"),
                       {name});
    return rights.text(0, 0) != QLatin1String("t");
}
} // namespace

int serverVersion(Connection &connection)
{
    return readVersion(connection);
}

upgrade::Outcome upgradeServer(Connection &connection)
{
    upgrade::Outcome outcome;
    connection.transaction([&] {
        // Two counters opening an old store at once: the second waits, then finds it done.
        connection.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(upgradeLockKey));
        // The version must be read after the lock is held. Read before it, the waiting counter
        // would keep the old number and run the steps a second time. The lock needs no release: it
        // ends with the transaction.
        outcome = runSteps(connection, readVersion(connection));
    });
    return outcome;
}

bool hasFirstFour(Connection &connection)
{
    for (const TableDef *def : schema::all()) {
        const Result r = connection.execPrepared(
            QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {ident(table(*def))});
        if (r.text(0, 0) != QLatin1String("t"))
            return false;
    }
    return true;
}

// Goes through the whole store, newer tables included, in the schema's order, while hasFirstFour
// asks only about the first ones. makeTables refuses to go on when this list is not empty.
QStringList existingTables(Connection &connection)
{
    QStringList present;
    for (const TableDef *def : schema::storeTables()) {
        const Result r = connection.execPrepared(
            QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {ident(table(*def))});
        if (r.text(0, 0) == QLatin1String("t"))
            present << table(*def);
    }
    return present;
}

void createTables(Connection &connection)
{
    connection.transaction([&] { makeTables(connection); });
}

void copyFromFiles(Connection &connection, const QString &directory)
{
    // The folder is judged before the server is touched, so refusing an incomplete or newer store
    // needs nothing undone.
    const QStringList files = schema::existingTableFiles(directory);
    if (files.size() != int(schema::all().size()))
        throw DataError(QStringLiteral("A pasta %1 não tem as quatro tabelas do programa (achadas: "
                                       "%2). Nada foi copiado.")
                            .arg(directory, files.isEmpty() ? QStringLiteral("nenhuma")
                                                            : files.join(QStringLiteral(", "))));
    const int version = upgrade::filesVersion(directory);
    if (version > schema::latestVersion())
        throw DataError(upgrade::newerStoreMessage(version) + QStringLiteral(" Nada foi copiado."));
    // The newer tables that are there go too; the server gets its own version row.
    // Each file is attached while its table is read, and detached after: a
    // connection attaches at most ten files.
    sqlite::Connection files_(directory);
    // Leaves the file attached whatever the answer, so the caller has to detach it. One of the
    // first four tables is accepted even when its file does not hold it: the copy then fails with
    // an error instead of quietly leaving the table out. A newer table that is not in its file is
    // simply passed over.
    const auto attachTable = [&](const TableDef &def) {
        files_.attach(QString::fromLatin1(def.fileName), table(def));
        sqlite::Statement holds(files_.handle(),
                                QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE name = ?")
                                    .arg(sqlite::ident(table(def))));
        holds.bind(1, table(def));
        return schema::isFirstFour(def) || holds.step();
    };
    std::vector<const TableDef *> copied;
    for (const TableDef *def : schema::storeTables()) {
        // directory is joined straight to the file name, so it must end with a separator. The
        // existence test comes before attaching, as SQLite would otherwise create an empty file
        // for a missing one.
        if (def == &schema::versao() ||
            (!schema::isFirstFour(*def) &&
             !QFileInfo::exists(directory + QString::fromLatin1(def->fileName))))
            continue;
        if (attachTable(*def))
            copied.push_back(def);
        files_.detach(table(*def));
    }
    // Making the tables and copying them share one transaction: a bad value in the last file
    // leaves the server as empty as before.
    connection.transaction([&] {
        makeTables(connection);
        for (const TableDef *def : copied) {
            attachTable(*def);
            // Detaches at the end of each round, also when copyTable throws. copyTable's
            // statements are local to it and gone by then; SQLite does not detach a file that a
            // statement is still reading.
            const struct Detach
            {
                sqlite::Connection &files;
                QString schema;
                ~Detach() { files.detach(schema); }
            } detach{files_, table(*def)};
            const qint64 highest = copyTable(connection, files_.handle(), *def);
            // After setval with 57 the next code is 58. A highest of 0 is skipped, for an identity
            // starts at 1 and its sequence would refuse 0. pg_get_serial_sequence parses the table
            // as an identifier but takes the column literally, so only the first is quoted.
            if (highest > 0)
                connection.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence($1, $2), $3)"),
                                {ident(table(*def)), keyName(*def), QVariant::fromValue(highest)});
        }
    });
}

namespace {
// FoldedKeys on the server: TblBusca is a table of the shop's database.
class PgFolded : public FoldedSql
{
public:
    PgFolded(ConnectionPtr connection, bool readOnly)
        : m_connection(std::move(connection)), m_readOnly(readOnly)
    {
    }
    // The first column is read as an integer and the others as text; NULL becomes an invalid
    // QVariant in either case. The SQL arrives with ? marks, which numbered() turns into $1, $2
    // and so on.
    std::vector<QVariantList> rows(const QString &sql, const QVariantList &values,
                                   int columns) override
    {
        const Result r = m_connection->execPrepared(numbered(sql), values);
        std::vector<QVariantList> out;
        out.reserve(std::size_t(r.rows()));
        for (int row = 0; row < r.rows(); ++row) {
            QVariantList values;
            for (int i = 0; i < columns; ++i)
                values << (r.isNull(row, i) ? QVariant()
                           : i == 0         ? QVariant::fromValue(r.int64(row, 0))
                                            : QVariant(r.text(row, i)));
            out.push_back(std::move(values));
        }
        return out;
    }
    void exec(const QString &sql, const QVariantList &values) override
    {
        m_connection->execPrepared(numbered(sql), values);
    }
    void transaction(const std::function<void()> &body) override
    {
        m_connection->transaction(body);
    }
    // The index is ordered by character codes (COLLATE "C"), whatever the server's locale.
    QString bytewise(const QString &expr) const override
    {
        return expr + QStringLiteral(" COLLATE \"C\"");
    }
    QString unindexed(const QString &expr) const override { return bytewise(expr); }
    // Goes before the value lists, with upsertTail after them. OVERRIDING SYSTEM VALUE lets the
    // statement bring its own number for a column that is GENERATED ALWAYS, which the server would
    // otherwise refuse.
    QString upsertHead() const override
    {
        return QStringLiteral(
            "INSERT INTO \"TblBusca\" (\"Linha\", \"Texto\", \"Chave\") OVERRIDING SYSTEM VALUE VALUES ");
    }
    QString upsertTail() const override
    {
        // EXCLUDED is the row that could not be inserted, so an existing "Linha" takes the new
        // text and key instead of raising a duplicate error.
        return QStringLiteral(
            " ON CONFLICT (\"Linha\") DO UPDATE SET \"Texto\" = EXCLUDED.\"Texto\", \"Chave\" = EXCLUDED.\"Chave\"");
    }
    bool writable() const override { return !m_readOnly; }
    // The mark counts the connection's news of every table; changedSince picks out those of the
    // one table asked about.
    std::uint64_t changeMark() override { return m_connection->newsMark(); }
    std::optional<std::vector<Key>> changedSince(std::uint64_t &mark, const QString &table) override
    {
        return m_connection->changedSince(mark, {table});
    }

private:
    ConnectionPtr m_connection;
    bool m_readOnly;
};

std::shared_ptr<FoldedKeys> openFolded(const ConnectionPtr &connection, const TableDef &def,
                                       bool readOnly)
{
    for (const schema::FoldedSearch &search : schema::foldedSearches()) {
        // Compares addresses, not names: def must be the schema's own object, and a copy of it
        // would get no folded keys.
        if (search.table != &def)
            continue;
        const Result there = connection->execPrepared(QStringLiteral("SELECT to_regclass($1)"),
                                                      {ident(table(schema::busca()))});
        if (there.rows() == 0 || there.isNull(0, 0))
            return nullptr; // not upgraded yet: the searches scan
        // FoldedKeys wants the column's position among the fields, while the schema gives its
        // name.
        for (std::size_t i = 0; i < def.fields.size(); ++i)
            if (qstrcmp(def.fields[i].name, search.column) == 0)
                return std::make_shared<FoldedKeys>(
                    std::make_unique<PgFolded>(connection, readOnly), search, int(i));
    }
    return nullptr;
}
} // namespace

std::unique_ptr<Backend> openTable(const ConnectionPtr &connection, const TableDef &def,
                                   const QString &dataSetName)
{
    PgBackend::Config config;
    try {
        config.readOnly = checkTable(*connection, def);
    } catch (const DataError &e) {
        throw DatasetError(dataSetName, e.message());
    }
    config.connection = connection;
    config.source = ident(table(def));
    config.keyColumn = ident(keyName(def));
    config.order = ident(QString::fromLatin1(def.orderField));
    // Rows with the same order value need the key as a tie-break to have one fixed order. It is
    // also what the non-unique indexes made by indexStatement hold, column first and then key.
    // When the order field is the key itself, nothing is added and keyOrder says so.
    if (def.orderField != keyName(def))
        config.order += QStringLiteral(", ") + config.keyColumn;
    else
        config.keyOrder = true;
    config.fields = def.fields;
    config.autoIncColumn = autoIncColumn(def.fields);
    config.watchTables = {table(def)};
    try {
        config.folded = openFolded(connection, def, config.readOnly);
    } catch (const DataError &) {
        // Without the keys the searches scan, as they always could.
    }
    return std::make_unique<PgBackend>(std::move(config));
}

std::unique_ptr<Backend> openQuery(const ConnectionPtr &connection, const QString &sql,
                                   const std::vector<FieldDef> &fields, const QString &keyField,
                                   const QString &condition, const QVariantList &values,
                                   const QString &dataSetName)
{
    PgBackend::Config config;
    config.connection = connection;
    // The query becomes a derived table, so that the backend can select, filter and order it like
    // a real one. It runs without values of its own: conditionValues belong to the condition,
    // whose marks are numbered from $1 as well, so sql may hold no ? marks.
    config.source = QStringLiteral("(") + numbered(sql) + QStringLiteral(") AS \"Query\"");
    config.keyColumn = ident(keyField);
    config.fields = fields;
    config.order = config.keyColumn; // the file engine hands rows back in key order too
    config.keyOrder = true;
    config.readOnly = true;
    config.condition = numbered(condition);
    config.conditionValues = values;
    // A table named only in the condition is watched too, since a change there can alter which
    // rows belong to the result.
    for (const TableDef *def : schema::tablesNamedIn(sql + QLatin1Char(' ') + condition))
        config.watchTables << table(*def);
    try {
        // Run once to report a bad query (missing table or column) at opening.
        QStringList columns;
        for (const FieldDef &f : fields)
            columns << ident(QString::fromLatin1(f.name));
        // LIMIT 0 makes the server resolve every name without returning rows. The condition is not
        // part of this trial, so a mistake in it does not show here.
        connection->exec(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM ") + config.source + QStringLiteral(" LIMIT 0"));
    } catch (const DataError &e) {
        throw DatasetError(dataSetName, e.message());
    }
    return std::make_unique<PgBackend>(std::move(config));
}

} // namespace store::pg
