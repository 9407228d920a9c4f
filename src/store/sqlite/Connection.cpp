#include "Connection.h"

#include "store/DatasetError.h"
#include "Sqlite.h"
#include "store/TextMatch.h"

#include <QFileInfo>
#include <QUrl>
#include <chrono>
#include <sqlite3.h>

namespace store::sqlite {

namespace {
// zendra_prefix(text, foldedPrefix, ignoreAccents): 1 when text begins with the prefix.
void prefixFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 3 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const auto *prefix = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const bool noAccents = sqlite3_value_int(argv[2]) != 0;
    const QString folded = foldForMatch(QString::fromUtf8(text), noAccents);
    sqlite3_result_int(ctx, folded.startsWith(QString::fromUtf8(prefix ? prefix : "")) ? 1 : 0);
}
} // namespace

Connection::Connection(const QString &directory) : m_directory(directory)
{
}

Connection::~Connection()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

sqlite3 *Connection::handle()
{
    if (m_db)
        return m_db;
    // The connection itself lives in memory; every table file is attached.
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(
        ":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? errorText(db) : QStringLiteral("memória insuficiente");
        sqlite3_close(db);
        throw DataError(QStringLiteral("Não foi possível iniciar o banco de dados: ") + message);
    }
    sqlite3_busy_handler(db, &Connection::busyWait, this);
    sqlite3_create_function_v2(db, "zendra_prefix", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               prefixFunction, nullptr, nullptr, nullptr);
    m_db = db;
    return m_db;
}

bool Connection::attach(const QString &fileName, const QString &schema)
{
    auto it = m_attached.find(schema);
    if (it == m_attached.end())
        it = m_attached.emplace(schema, std::make_pair(0, attachFile(fileName, schema))).first;
    ++it->second.first;
    return it->second.second;
}

void Connection::detach(const QString &schema)
{
    auto it = m_attached.find(schema);
    if (it == m_attached.end() || --it->second.first > 0)
        return;
    m_attached.erase(it);
    if (!m_db)
        return;
    try {
        exec(m_db, QStringLiteral("DETACH DATABASE ") + ident(schema));
    } catch (const DataError &) {
        // Still in use: nothing to undo.
    }
}

bool Connection::attachFile(const QString &fileName, const QString &schema)
{
    sqlite3 *db = handle();
    const QString path = m_directory + fileName;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw DataError(QStringLiteral("O arquivo de dados não existe: %1").arg(path));
    // A file nobody may write (or one we cannot write) is opened for reading only.
    const QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // The engine writes its journal beside the file: a folder that cannot be
    // written makes the file read-only too, however its own bits are set.
    const QFileInfo folder(info.absolutePath());
    const bool writeProtected = m_readOnly || !(info.permissions() & writeBits) ||
                                !info.isWritable() || !folder.isWritable();
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    url.setQuery(writeProtected ? QStringLiteral("mode=ro") : QStringLiteral("mode=rw"));
    Statement attach(db, QStringLiteral("ATTACH DATABASE ? AS ") + ident(schema));
    attach.bind(1, url.toString(QUrl::FullyEncoded));
    try {
        attach.run();
    } catch (const DataError &e) {
        throw DataError(QStringLiteral("%1: %2").arg(fileName, e.message()), e.busy());
    }
    return writeProtected || sqlite3_db_readonly(db, schema.toUtf8().constData()) == 1;
}

} // namespace store::sqlite

namespace store {

namespace {
LockWait *installedLockWait = nullptr;
int pausing = 0;
} // namespace

void setLockWait(LockWait *wait)
{
    installedLockWait = wait;
}

LockWait *lockWait()
{
    return installedLockWait;
}

bool lockWaitInProgress()
{
    return pausing > 0;
}

} // namespace store

namespace store::sqlite {

void Connection::noteRetrying(int change)
{
    pausing += change;
}

int Connection::busyWait(void *self, int attempt)
{
    // Polled often rather than with the engine's growing sleeps: between two
    // posts of a busy counter the lock is free only for a moment.
    auto *database = static_cast<Connection *>(self);
    if (database->m_wait == Wait::Never)
        return 0;
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        database->m_busySince = now;
    const int limit = database->m_retrying ? lockSliceMs : lockWaitMs;
    if (now - database->m_busySince >= std::chrono::milliseconds(limit))
        return 0;
    sqlite3_sleep(1);
    return 1;
}

void Connection::applyWait(Wait wait)
{
    if (wait == m_wait)
        return;
    m_wait = wait;
}

Connection::WaitScope::WaitScope(Connection &database, Wait wait)
    : m_database(database), m_previous(database.m_wait)
{
    m_database.applyWait(wait);
}

Connection::WaitScope::~WaitScope()
{
    m_database.applyWait(m_previous);
}

QString Connection::lastError() const
{
    return m_db ? errorText(m_db) : QString();
}

} // namespace store::sqlite
