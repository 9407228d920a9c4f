/*
 * Builds a throwaway store for one test, either SQLite files in a temporary folder or a database
 * of its own on the test server, and removes it afterwards. The constructor picks the engine once,
 * and the later methods branch on that choice. On the server, m_server is the connection string
 * each new connection uses, while m_peek is the one long-lived connection through which the
 * fixture reads and changes rows. The data module is opened separately, after construction, and is
 * also published through the global DTModulo. Failed statements and openings are reported at the
 * calling test's line, through the source_location each method passes along.
 */
#include "ProgramDir.h"

#include "store/DatasetError.h"
#include "store/Schema.h"
#include "store/Upgrade.h"
#include "store/pg/Engine.h"
#include "store/pg/PgSchema.h"
#include "store/pg/ServerLedger.h"
#include "store/sqlite/Engine.h"
#include "store/sqlite/FileLedger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {
// Table names are matched with exact case against the schema. A name the schema lacks falls back
// to the name plus .db, so a table Extra would be looked for in Extra.db.
QString fileOfTable(const QString &table)
{
    for (const store::TableDef *def : store::schema::storeTables())
        if (table == QLatin1String(def->tableName))
            return QString::fromLatin1(def->fileName);
    return table + QStringLiteral(".db");
}

// Gives nullptr for a table outside the schema, which rows() has to allow for.
const store::TableDef *definition(const QString &table)
{
    for (const store::TableDef *def : store::schema::storeTables())
        if (table == QLatin1String(def->tableName))
            return def;
    return nullptr;
}

// Integers become qint64 so that a row read from a file compares equal to the same row read
// through the server branch of rows(). Anything that is not an integer, float or null is read as
// UTF-8 text.
QVariant columnValue(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, i);
    case SQLITE_NULL:
        return QVariant();
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
    }
}

// A fixture that cannot read or write what the test asked fails the test
// loudly, at the test's line, so that an empty answer never passes for a
// right one.
void failFixture(const QString &message, const std::source_location &where)
{
    // qFail marks the test as failed but does not by itself leave the calling function, so callers
    // must still return something usable or close what they opened.
    QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
}

// A run for the server engine with no test server is skipped as a whole
// (the exit code ctest counts as skipped), before any case starts.
[[maybe_unused]] const bool serverRunPossible = [] {
    // This runs while the program's static objects are being initialised, before main, so no test
    // object exists yet when it exits.
    if (qgetenv("ZENDRA_TEST_ENGINE") == "server" &&
        qEnvironmentVariableIsEmpty("ZENDRA_TEST_PG")) {
        std::fputs("SKIP: no test server (ZENDRA_TEST_PG)\n", stderr);
        std::exit(77);
    }
    return true;
}();
// The tests' own statements are written plainly, as any SQLite tool takes
// them; for the server every name of the shop's tables and columns is quoted
// with its exact spelling and the ? marks numbered.
QString serverText(const QString &sql)
{
    // Maps the lower-case form of each name to its exact spelling, built once on first use.
    // PostgreSQL folds unquoted names to lower case, so mixed-case names are only found when
    // quoted.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> n;
        for (const store::TableDef *def : store::schema::storeTables()) {
            n.insert(QString::fromLatin1(def->tableName).toLower(),
                     QString::fromLatin1(def->tableName));
            for (const store::FieldDef &f : def->fields)
                n.insert(QString::fromLatin1(f.name).toLower(), QString::fromLatin1(f.name));
        }
        return n;
    }();
    QString out;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        // Quoted text is copied untouched, so a value that happens to equal a column name is not
        // rewritten. A doubled quote needs no special case: 'a''b' is copied as 'a' and then 'b',
        // which joins up again unchanged. An unclosed quote takes the rest of the statement.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = sql.indexOf(c, i + 1);
            j = j < 0 ? sql.size() : j + 1;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            const QString word = sql.mid(i, j - i);
            const auto known = names.constFind(word.toLower());
            // The lookup ignores case, as SQLite does with names: if the schema spells a table
            // TblSocio, then tblsocio in a statement becomes the quoted TblSocio. Unknown words,
            // SQL keywords among them, pass through as written.
            out += known == names.constEnd() ? word : store::pg::ident(*known);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return store::pg::numbered(out);
}
} // namespace

ProgramDir::Engine ProgramDir::defaultEngine()
{
    // Any value other than "server", or none at all, means files.
    return qgetenv("ZENDRA_TEST_ENGINE") == "server" ? Engine::Server : Engine::Files;
}

QString ProgramDir::testServer()
{
    return qEnvironmentVariable("ZENDRA_TEST_PG");
}

// Never lets a standard exception out: a failed setup leaves m_ok false with a warning, so a test
// should check ok() before using the fixture. On the server, the methods that go through m_peek
// need a setup that got as far as connecting it.
ProgramDir::ProgramDir(Engine engine, bool withTables) : m_engine(engine)
{
    if (!m_dir.isValid())
        return;
    try {
        if (m_engine == Engine::Files) {
            if (withTables)
                store::schema::createTables(path());
        } else {
            static int made = 0;
            // The process id keeps parallel test programs apart and the counter keeps fixtures
            // within one program apart: process 4711 makes zt_4711_1, then zt_4711_2. The name is
            // stored before the database is created, so the destructor tries to drop it even if a
            // later step fails.
            m_database =
                QStringLiteral("zt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
            store::pg::Connection admin(testServer());
            // PostgreSQL accepts an encoding different from the template's only when copying
            // template0.
            admin.exec(QStringLiteral("CREATE DATABASE ") + store::pg::ident(m_database) +
                       QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8'"));
            // The database is appended as a further keyword, so the test server's string has to be
            // in keyword=value form.
            m_server = testServer() + QStringLiteral(" dbname=") + m_database;
            m_peek = std::make_unique<store::pg::Connection>(m_server);
            if (withTables)
                store::pg::createTables(*m_peek);
        }
        m_ok = true;
    } catch (const std::exception &e) {
        qWarning("ProgramDir: %s", e.what());
    }
}

ProgramDir::~ProgramDir()
{
    // The global is cleared only if it still points at this fixture's module, since another
    // fixture may have replaced it meanwhile.
    if (DTModulo == m_module.get())
        DTModulo = nullptr;
    // The module and m_peek go before the database they are connected to.
    m_module.reset();
    m_peek.reset();
    if (!m_database.isEmpty()) {
        try {
            // A database cannot be dropped from a session connected to it, hence a connection on
            // the server's own string. FORCE ends sessions a test left open, which would otherwise
            // block the drop. Errors are only logged, because a destructor must not throw.
            store::pg::Connection admin(testServer());
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + store::pg::ident(m_database) +
                       QStringLiteral(" WITH (FORCE)"));
        } catch (const std::exception &e) {
            qWarning("ProgramDir: %s", e.what());
        }
    }
}

QString ProgramDir::path() const
{
    return QDir(m_dir.path()).absolutePath() + QLatin1Char('/');
}

QStringList ProgramDir::toolLocation() const
{
    return onServer() ? QStringList{QStringLiteral("--servidor"), m_server} : QStringList{path()};
}

// Meant for a fixture made with withTables false: QFile::copy does not overwrite, so a table file
// already there makes it return false.
bool ProgramDir::loadPreviousVersion(std::source_location where) const
{
    const QString from =
        qEnvironmentVariable("ZENDRA_SOURCE_DIR") + QStringLiteral("/tests/store/fixtures/v1/");
    try {
        if (!onServer()) {
            // The copy takes over the source's permissions, which may be read-only, so writing is
            // granted explicitly. If the source folder is missing, nothing is copied and the count
            // of four below fails.
            for (const QString &name : QDir(from).entryList({QStringLiteral("Tbl*")}))
                if (!QFile::copy(from + name, file(name)) ||
                    !QFile(file(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner))
                    return false;
            return store::schema::existingTableFiles(path()).size() == 4;
        }
        QFile dump(from + QStringLiteral("server.sql"));
        if (!dump.open(QIODevice::ReadOnly))
            return false;
        // A connection of its own: the dump empties the search path of its session.
        store::pg::Connection load(m_server);
        load.execScript(QString::fromUtf8(dump.readAll()));
        return store::pg::hasFirstFour(*m_peek);
    } catch (const store::DataError &e) {
        failFixture(QStringLiteral("the previous version's store: ") + e.message(), where);
        return false;
    }
}

int ProgramDir::schemaVersion() const
{
    return onServer() ? store::pg::serverVersion(*m_peek) : store::upgrade::filesVersion(path());
}

QString ProgramDir::file(const QString &name) const
{
    return path() + name;
}

TDTModulo &ProgramDir::openModule(std::source_location where)
{
    openModuleAllowingErrors();
    // The module is returned even after a failed opening, with the test already marked as failed.
    if (!openErrors.isEmpty())
        failFixture(QStringLiteral("the data module did not open: ") +
                        openErrors.join(QLatin1Char('\n')),
                    where);
    return *m_module;
}

// The old module is destroyed before the new one is built, so references from an earlier call are
// dead afterwards. The error handler and the server must be set before DataModuleCreate, which
// does the opening; a handler set later would miss its errors.
TDTModulo &ProgramDir::openModuleAllowingErrors()
{
    if (DTModulo == m_module.get())
        DTModulo = nullptr;
    m_module.reset();
    m_module = std::make_unique<TDTModulo>();
    DTModulo = m_module.get();
    openErrors.clear();
    // The handler stays in place after the opening, so later errors of the module are added to
    // openErrors too.
    m_module->onError = [this](const QString &message) { openErrors << message; };
    if (onServer())
        m_module->setServer(m_server);
    m_module->DataModuleCreate(path());
    return *m_module;
}

// Leaves DTModulo and openErrors alone; the caller owns the other module and handles its errors.
void ProgramDir::openOther(TDTModulo &other) const
{
    if (onServer())
        other.setServer(m_server);
    other.DataModuleCreate(path());
}

void ProgramDir::catchUp(TDTModulo &module) const
{
    // A module whose engine has no server connection is passed over.
    if (onServer() && store::pg::connectionOf(module.engine()))
        store::pg::connectionOf(module.engine())->catchUp();
}

store::EnginePtr ProgramDir::openEngine() const
{
    if (onServer())
        return std::make_shared<store::pg::Engine>(
            std::make_shared<store::pg::Connection>(m_server));
    return store::sqlite::engineFor(path());
}

void ProgramDir::place(store::Table &table) const
{
    table.setEngine(openEngine());
}

// On an error the rows read so far are returned, with the test marked as failed.
QList<QVariantList> ProgramDir::rows(const QString &table, const QString &orderBy,
                                     std::source_location where) const
{
    QList<QVariantList> result;
    if (onServer()) {
        const store::TableDef *def = definition(table);
        QString sql = QStringLiteral("SELECT * FROM ") + store::pg::ident(table);
        // The server keeps no row order of its own; the files' is their codes'.
        if (!orderBy.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + serverText(orderBy);
        else if (def)
            sql += QStringLiteral(" ORDER BY 1");
        try {
            const store::pg::Result r = m_peek->exec(sql);
            for (int i = 0; i < r.rows(); ++i) {
                QVariantList row;
                // Values are taken by position, so the schema's field order must match the table's
                // column order. For a table without a definition each row is an empty list, and
                // only the number of rows tells anything.
                for (int c = 0; def && c < int(def->fields.size()); ++c) {
                    const store::FieldType type = def->fields[std::size_t(c)].type;
                    row << (r.isNull(i, c) ? QVariant()
                            : type == store::FieldType::Text || type == store::FieldType::Date
                                ? QVariant(r.text(i, c))
                                : QVariant::fromValue(r.int64(i, c)));
                }
                result << row;
            }
        } catch (const store::DataError &e) {
            failFixture(QStringLiteral("PostgreSQL: %1 (%2)").arg(e.message(), sql), where);
        }
        return result;
    }
    sqlite3 *db = nullptr;
    const QByteArray name = file(fileOfTable(table)).toUtf8();
    // Opened as any SQLite tool opens it, so that a journal left by a writer
    // killed mid-way (an upgrade adding an index to the four) is rolled back
    // first; a file that cannot be written still opens for reading.
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        failFixture(QStringLiteral("SQLite: cannot open %1: %2")
                        .arg(QString::fromUtf8(name), QString::fromUtf8(sqlite3_errmsg(db))),
                    where);
        // SQLite usually hands out a handle even when opening fails, so it must be closed here
        // too, after its message has been read.
        sqlite3_close(db);
        return result;
    }
    QString sql = QStringLiteral("SELECT * FROM ") + table;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << columnValue(st, i);
            result << row;
        }
    }
    // rc holds either the prepare error or the result of the last step; a full read ends in
    // SQLITE_DONE. The message is read before finalizing and closing, and the statement is
    // finalized first because sqlite3_close refuses while one is pending.
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        failFixture(
            QStringLiteral("SQLite: %1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(db)), sql),
            where);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

// On files only the named table's file is opened, so the statement sees that table alone; on the
// server it can reach the whole database. Several statements may be given at once.
void ProgramDir::exec(const QString &table, const QString &sql, std::source_location where) const
{
    if (onServer()) {
        try {
            m_peek->execScript(serverText(sql));
        } catch (const store::DataError &e) {
            failFixture(QStringLiteral("PostgreSQL: %1 (%2)").arg(e.message(), sql), where);
        }
        return;
    }
    sqlite3 *db = nullptr;
    const QByteArray name = file(fileOfTable(table)).toUtf8();
    char *err = nullptr;
    // Without the create flag a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        failFixture(QStringLiteral("SQLite: cannot open %1: %2")
                        .arg(QString::fromUtf8(name), QString::fromUtf8(sqlite3_errmsg(db))),
                    where);
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 2000); // as a counter waits for a copy's read step
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        failFixture(QStringLiteral("SQLite: %1 (%2)").arg(QString::fromUtf8(err), sql), where);
        // SQLite allocates this message, so it must be released with sqlite3_free.
        sqlite3_free(err);
    }
    sqlite3_close(db);
}

std::unique_ptr<store::money::Ledger> ProgramDir::ledger() const
{
    if (onServer())
        return store::pg::openLedger(std::make_shared<store::pg::Connection>(m_server));
    return store::sqlite::openLedger(path());
}

void ProgramDir::dropTable(const QString &table, std::source_location where) const
{
    // Going through exec() gets the name quoted, and passing where on keeps a failure at the
    // test's line.
    if (onServer())
        exec(table, QStringLiteral("DROP TABLE ") + table, where);
    else if (!QFile::remove(file(fileOfTable(table))))
        failFixture(QStringLiteral("cannot remove the table's file"), where);
}
