/*
 * Turns table and query definitions into backends over one shared SQLite connection, and answers
 * questions about the directory behind it. openTable attaches the table's file, checks the
 * columns, indexes and integer key the backend will rely on, and then adds the folded search keys
 * and the change notes. openQuery attaches the files its statement names and tries the statement
 * once. Each attach adds a user to the schema in Connection, so it must be passed on to an owner
 * or given back when opening fails. The ledger, the links and the upgrade steps are given the
 * directory instead of this connection.
 */
#include "Engine.h"

#include "FileLedger.h"
#include "SqliteLink.h"
#include "store/Upgrade.h"

#include "ChangeNotes.h"
#include "SqliteBackend.h"
#include "store/DatasetError.h"
#include "store/SqlMarks.h"

#include <QFileInfo>
#include <QSet>
#include <map>
#include <sqlite3.h>

namespace store::sqlite {

namespace {
// True when column is the table's integer primary key, that is its rowid.
bool isIntegerPrimaryKey(sqlite3 *db, const QString &schema, const QString &table,
                         const QString &column)
{
    // In a table_info row, column 1 is the name, 2 the declared type and 5 the place in the
    // primary key, counted from 1, with 0 for a column outside it.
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
    // SQLite makes a column the rowid only when it is the whole primary key and is declared
    // INTEGER. A key declared INT, or INTEGER as one of two key columns, is an ordinary column
    // beside the rowid.
    return columnIsIntegerPk && pkColumns == 1;
}

// True when the table is read in an order that begins with `column`: an index
// whose first column it is, or the column is the table's integer primary key.
bool hasIndexOver(sqlite3 *db, const QString &schema, const QString &table, const QString &column)
{
    // Asked first because the rowid order has no index of its own and index_list would not show
    // it.
    if (isIntegerPrimaryKey(db, schema, table, column))
        return true;
    Statement list(db, QStringLiteral("PRAGMA %1.index_list(%2)").arg(ident(schema), ident(table)));
    QStringList indexes;
    while (list.step())
        indexes << list.text(1);
    for (const QString &index : indexes) {
        Statement cols(db,
                       QStringLiteral("PRAGMA %1.index_info(%2)").arg(ident(schema), ident(index)));
        // The first row of index_info is the index's leading column, so one step is enough. An
        // index over (A, B) gives an order by A but none by B alone.
        if (cols.step() && cols.text(2).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool hasNamedIndexOver(sqlite3 *db, const QString &schema, const QString &table,
                       const QString &index, const QString &column)
{
    // The index name is matched whatever its case, while the table name must agree to the letter.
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

// Throws at the first thing missing: the table, or a field of def. Extra columns in the file pass,
// and declared types are not compared.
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
    // Names are held in lower case on both sides, since SQLite does not tell column names apart by
    // case.
    QSet<QString> present;
    Statement info(db, QStringLiteral("PRAGMA %1.table_info(%2)").arg(ident(schema), ident(table)));
    while (info.step())
        present.insert(info.text(1).toLower());
    for (const FieldDef &f : def.fields)
        if (!present.contains(QString::fromLatin1(f.name).toLower()))
            throw DataError(QStringLiteral("Campo '%1' não encontrado na tabela %2")
                                .arg(QString::fromLatin1(f.name), table));
}
// FoldedKeys on the shop's connection: TblBusca attached once for every table searched.
class SqliteFolded : public FoldedSql
{
public:
    // Call it after the schema was attached: the object takes over that one use, and its
    // destructor gives it back.
    SqliteFolded(ConnectionPtr database, bool readOnly)
        : m_database(std::move(database)), m_readOnly(readOnly)
    {
    }
    ~SqliteFolded() override
    {
        m_statements.clear(); // before the file is detached
        m_database->detach(schemaName());
    }
    static QString schemaName() { return QString::fromLatin1(schema::busca().tableName); }

    std::vector<QVariantList> rows(const QString &sql, const QVariantList &values,
                                   int columns) override
    {
        Statement &st = prepared(sql, values);
        std::vector<QVariantList> out;
        while (st.step()) {
            QVariantList row;
            // Column 0 is read as an integer and the others as text, so a statement must select
            // its number first. NULL becomes an invalid QVariant.
            for (int i = 0; i < columns; ++i)
                row << (st.isNull(i) ? QVariant()
                        : i == 0     ? QVariant::fromValue(st.int64(0))
                                     : QVariant(st.text(i)));
            out.push_back(std::move(row));
        }
        // The reset ends the read and lets its lock go, while the prepared statement stays for the
        // next call.
        st.reset();
        return out;
    }
    void exec(const QString &sql, const QVariantList &values) override
    {
        Statement &st = prepared(sql, values);
        st.run();
        st.reset();
    }
    void transaction(const std::function<void()> &body) override
    {
        sqlite3 *db = m_database->handle();
        // SQLite does not nest BEGIN, so with a transaction already open the body joins it, and
        // whether its work is kept is up to that transaction's owner.
        if (!sqlite3_get_autocommit(db)) {
            body(); // inside the write that keeps the keys in step
            return;
        }
        const Connection::WaitScope scope(*m_database, Wait::Bounded);
        // When the body throws, commit is not reached and the exception goes on to the caller.
        Transaction transaction(db);
        body();
        transaction.commit();
    }
    // SQLite's default collation already compares text byte by byte, so the expression needs
    // nothing added.
    QString bytewise(const QString &expr) const override { return expr; }
    // A unary plus leaves the value alone but keeps SQLite's planner from using an index on the
    // column for that term.
    QString unindexed(const QString &expr) const override { return QLatin1Char('+') + expr; }
    QString upsertHead() const override
    {
        // REPLACE removes the row that collides on a unique key before it inserts, so the
        // statement needs no conflict clause and upsertTail is empty.
        return QStringLiteral(
            "INSERT OR REPLACE INTO \"TblBusca\" (\"Linha\", \"Texto\", \"Chave\") VALUES ");
    }
    QString upsertTail() const override { return QString(); }
    bool writable() const override { return !m_readOnly; }
    // Zero is the same unknown that ChangeNotes::mark gives, so a store without notes and a failed
    // reading look alike to the caller.
    std::uint64_t changeMark() override { return m_notes ? m_notes->mark() : 0; }
    // The second argument is left unused because the notes were opened for one table already.
    std::optional<std::vector<Key>> changedSince(std::uint64_t &mark, const QString &) override
    {
        return m_notes ? m_notes->changedSince(mark) : std::nullopt;
    }
    // The searched table's notes (ChangeNotes.h).
    void setNotes(std::unique_ptr<ChangeNotes> notes) { m_notes = std::move(notes); }

private:
    Statement &prepared(const QString &sql, const QVariantList &values)
    {
        // Statements are kept by their exact text. Values belong in the bindings: written into the
        // SQL, each new value would add another statement to the map.
        auto &slot = m_statements[sql];
        if (!slot)
            slot = std::make_unique<Statement>(m_database->handle(), sql);
        // SQLite refuses to bind to a statement that is part way through. The reset keeps old
        // bindings, so values must cover each mark or one from the last call stays in force.
        slot->reset();
        // SQLite counts its marks from 1, the list from 0.
        for (int i = 0; i < values.size(); ++i)
            slot->bind(i + 1, values[i]);
        return *slot;
    }

    ConnectionPtr m_database;
    bool m_readOnly;
    std::map<QString, std::unique_ptr<Statement>> m_statements;
    std::unique_ptr<ChangeNotes> m_notes;
};

// The folded keys of def's searched column, when the store has TblBusca; none otherwise.
std::shared_ptr<FoldedKeys> openFolded(const ConnectionPtr &database, const TableDef &def)
{
    const QString file = QString::fromLatin1(schema::busca().fileName);
    const QString schemaName = SqliteFolded::schemaName();
    for (const schema::FoldedSearch &search : schema::foldedSearches()) {
        // Compared by address: def must be the very object the search refers to, and an equal copy
        // would find no keys.
        if (search.table != &def)
            continue;
        if (!QFileInfo::exists(database->directory() + file))
            return nullptr;
        bool readOnly = false;
        try {
            readOnly = database->attach(file, schemaName);
        } catch (const DataError &) {
            return nullptr; // the searches scan, as without the keys
        }
        // From here the object owns the use taken by attach, so the early return below gives the
        // file back through its destructor. The statement is declared after it and is therefore
        // gone before the detach.
        auto sql = std::make_unique<SqliteFolded>(database, readOnly);
        Statement holds(
            database->handle(),
            QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE name = ?").arg(ident(schemaName)));
        holds.bind(1, schemaName);
        if (!holds.step())
            return nullptr; // left empty by an upgrade cut short
        sql->setNotes(ChangeNotes::open(database, QString::fromLatin1(def.tableName)));
        // FoldedKeys is given the column's position in def.fields. If no field has that name, sql
        // is destroyed with its use of the file, and the loop goes on.
        for (std::size_t i = 0; i < def.fields.size(); ++i)
            if (qstrcmp(def.fields[i].name, search.column) == 0)
                return std::make_shared<FoldedKeys>(std::move(sql), search, int(i));
    }
    return nullptr;
}
} // namespace

std::unique_ptr<Backend> Engine::openTable(const TableDef &def, const QString &dataSetName)
{
    const QString schema = QString::fromLatin1(def.tableName);
    const QString table = schema;
    bool readOnly = false;
    const QString order = QString::fromLatin1(def.orderField);
    try {
        // The schema has the table's own name, which lets statements name tables without saying
        // which file they are in.
        readOnly = m_database->attach(QString::fromLatin1(def.fileName), schema);
    } catch (const DataError &e) {
        throw DatasetError(dataSetName, e.message(), e.busy());
    }
    try {
        sqlite3 *db = m_database->handle();
        checkColumns(db, schema, def);
        bool ordered = false;
        for (const IndexDef &index : def.indexes) {
            // An index that is not marked as required may be missing without stopping the opening.
            if (!index.required)
                continue;
            const QString column = QString::fromLatin1(index.column);
            if (!hasNamedIndexOver(db, schema, table, QString::fromLatin1(index.name), column))
                throw DataError(QStringLiteral("Índice não encontrado: %1")
                                    .arg(QString::fromLatin1(index.name)));
            // A required index on the order field settles the question of order, sparing the wider
            // search below.
            ordered = ordered || column.compare(order, Qt::CaseInsensitive) == 0;
        }
        // Any index that begins with the order field will do, as will the integer key. Without one
        // the table is refused, not sorted at each reading.
        if (!ordered && !hasIndexOver(db, schema, table, order))
            throw DataError(QString::fromUtf8(msg::noIndexForFields).arg(order));
        // Rows are found by their rowid, which is the auto-increment number
        // only when that column is the integer key: any other table would
        // be read partly and out of order.
        for (const FieldDef &f : def.fields)
            if (f.type == FieldType::AutoInc &&
                !isIntegerPrimaryKey(db, schema, table, QString::fromLatin1(f.name)))
                throw DataError(QStringLiteral("A tabela %1 não tem o campo '%2' como sua chave "
                                               "inteira (INTEGER PRIMARY KEY); ela não pode ser "
                                               "aberta")
                                    .arg(table, QString::fromLatin1(f.name)));
    } catch (const DataError &e) {
        // No backend exists yet to release the schema, so it is done here. The statements of the
        // checks went out of scope with the try block and do not hold the file.
        m_database->detach(schema);
        throw DatasetError(dataSetName, e.message(), e.busy());
    }

    SqliteBackend::Config config;
    config.database = m_database;
    // The same name stands twice: first for the attached file, then for the table inside it.
    config.source = ident(schema) + QLatin1Char('.') + ident(table);
    config.keyColumn = QStringLiteral("rowid");
    // The rowid settles ties between rows with equal order values, so that each row has one
    // definite place.
    config.order = ident(QString::fromLatin1(def.orderField)) + QStringLiteral(", rowid");
    config.fields = def.fields;
    for (std::size_t i = 0; i < def.fields.size(); ++i)
        if (def.fields[i].type == FieldType::AutoInc) {
            // The field's position in def.fields, counted from 0.
            config.autoIncColumn = int(i);
            // The auto-increment column is the rowid: ordered by it, keys rise.
            config.keyOrder =
                order.compare(QString::fromLatin1(def.fields[i].name), Qt::CaseInsensitive) == 0;
        }
    config.readOnly = readOnly;
    // The use taken by attach at the top passes to the backend here. watchSchemas names the same
    // schema and adds no use.
    config.schemaToDetach = schema;
    config.watchSchemas = {schema};
    // The folded keys and the notes below take uses of their own. The table's notes may be open
    // twice, once inside the folded keys and once for the backend, and Connection counts both.
    config.folded = openFolded(m_database, def);
    config.notes = ChangeNotes::open(m_database, schema);
    return std::make_unique<SqliteBackend>(std::move(config));
}

std::unique_ptr<Backend> Engine::openQuery(const QueryDef &query, const QString &dataSetName)
{
    SqliteBackend::Config config;
    config.database = m_database;
    // As a subquery the statement can have conditions and an order put round it, so its text must
    // not end in a semicolon.
    config.source = QStringLiteral("(") + query.sql + QStringLiteral(")");
    config.keyColumn = ident(query.keyField);
    // Key order, the order the rows come in anyway; it lets keys be read in parts.
    config.order = config.keyColumn;
    config.keyOrder = true;
    config.fields = query.fields;
    config.readOnly = true;
    config.condition = query.condition;
    config.conditionValues = query.values;
    // Every file the statement names is attached for as long as it runs,
    // whoever opened its table; files it does not name stay out (a connection
    // holds at most ten).
    QStringList attached;
    try {
        // The condition is searched as well, because it may name a table that the statement itself
        // does not.
        for (const TableDef *def :
             schema::tablesNamedIn(query.sql + QLatin1Char(' ') + query.condition)) {
            const QString name = QString::fromLatin1(def->tableName);
            m_database->attach(QString::fromLatin1(def->fileName), name);
            // Added only after attach succeeded, so when the third of four files fails, the catch
            // gives back the two that were taken.
            attached << name;
        }
        // Prepare once to report a bad query (missing table or column) at opening.
        QStringList columns;
        for (const FieldDef &f : query.fields)
            columns << ident(QString::fromLatin1(f.name));
        // Preparing is enough to have the engine resolve the names; the statement is not stepped.
        // The condition is not part of this check.
        Statement probe(m_database->handle(),
                        QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                            QStringLiteral(" FROM ") + config.source + QStringLiteral(" LIMIT 0"));
    } catch (const DataError &e) {
        // The probe is already gone here, so it does not stand in the way of detaching.
        for (const QString &name : attached)
            m_database->detach(name);
        throw DatasetError(dataSetName, e.message(), e.busy());
    }
    config.watchSchemas = attached;
    // The backend receives one use of each file, matching the one attach made above for each name.
    config.schemasToRelease = attached;
    return std::make_unique<SqliteBackend>(std::move(config));
}

EnginePtr engineFor(const QString &directory)
{
    // Nothing is opened yet, since Connection starts SQLite at its first use. File names are
    // appended directly, so the directory must end with a separator.
    return std::make_shared<Engine>(std::make_shared<Connection>(directory));
}

std::optional<std::uint64_t> Engine::dataVersion(Backend &backend)
{
    return backend.dataVersion();
}

// Counts the rows inserted, changed or deleted since the connection was opened, in all its files
// and not per table. Rows of a transaction later rolled back count too, so a higher number means a
// possible change.
std::uint64_t Engine::ownChanges()
{
    // data_version tells only other connections' commits; our own writes count here.
    return std::uint64_t(sqlite3_total_changes64(m_database->handle()));
}

namespace {
// Keeps a wait in force for as long as the caller holds the guard. It refers to the connection
// without owning it, so the guard must go first. Nested guards must end in reverse order, because
// each puts back the wait it found.
struct Waiting final : store::Engine::WaitGuard
{
    Waiting(Connection &database, Wait wait) : scope(database, wait) {}
    Connection::WaitScope scope;
};
} // namespace

std::unique_ptr<store::Engine::WaitGuard> Engine::waitScope(Wait wait)
{
    return std::make_unique<Waiting>(*m_database, wait);
}

QString Engine::render(const QString &sql, int first) const
{
    return numberMarks(sql, u"?", first);
}

QString Engine::quote(const QString &name) const
{
    return ident(name);
}

std::unique_ptr<money::Ledger> Engine::openLedger()
{
    // A connection of its own: the ledger attaches the money files.
    return sqlite::openLedger(m_database->directory(), readOnly());
}

std::unique_ptr<SqlLink> Engine::openLink(const std::vector<const TableDef *> &tables)
{
    return sqlite::openLink(m_database->directory(), tables);
}

std::unique_ptr<ReadLink> Engine::openReadLink()
{
    return sqlite::openReadLink(m_database->directory());
}

QStringList Engine::tableFiles() const
{
    // The paths are built from the table definitions without looking at the disk, so a file listed
    // here need not exist.
    QStringList paths;
    for (const TableDef *def : schema::storeTables())
        paths << m_database->directory() + QString::fromLatin1(def->fileName);
    return paths;
}

QString Engine::place() const
{
    return QStringLiteral("A pasta %1").arg(m_database->directory());
}

bool Engine::hasFirstFour()
{
    // Compares counts, so a directory holding just some of the files gives false, the same as an
    // empty one.
    return schema::existingTableFiles(m_database->directory()).size() == int(schema::all().size());
}

int Engine::schemaVersion()
{
    return upgrade::filesVersion(m_database->directory());
}

void Engine::settle()
{
    upgrade::settleFiles(m_database->directory());
}

upgrade::Outcome Engine::upgrade()
{
    return upgrade::upgradeFiles(m_database->directory());
}

void Engine::createTables()
{
    schema::createTables(m_database->directory());
}

void Engine::copyFromFiles(const QString &)
{
    // Throws before touching anything, whatever directory is passed.
    throw DataError(QStringLiteral("As tabelas só podem ser copiadas para um servidor."));
}

} // namespace store::sqlite
