/*
 * Opens single table files through SQLite for reading, checking, copying and writing.
 * FileConnection owns the handle and keeps the last result code and text; its operations return
 * false or nothing on failure, and the caller then asks busy(), diskFull() or problem() for the
 * reason. TableFile and TableFileWriter choose the open mode and build on the shared exec and
 * scalar. The attaching connection at the end stands apart: it is a bare handle and reports
 * failure by throwing.
 */
#include "TableFile.h"

#include "Connection.h"
#include "Sqlite.h"
#include "core/FileModes.h"
#include "store/DatasetError.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace store::sqlite {

namespace {
// SQLite calls this while a statement runs; a result other than 0 ends the statement with
// SQLITE_INTERRUPT.
int stopWhenCancelled(void *cancel)
{
    return static_cast<const std::atomic<bool> *>(cancel)->load() ? 1 : 0;
}

// The file's own connection to write the copy into: made anew, the mode of
// the program's new files.
class CopyTarget : public FileConnection
{
public:
    bool open(const QString &path)
    {
        QFile::remove(path);
        if (!openFile(path, "rwc", true))
            return false;
        // Set while the file holds no copied page yet.
        core::giveNewFileItsMode(path);
        return true;
    }
    sqlite3 *handle() const { return m_db; }
    std::optional<qint64> pages() { return scalar("PRAGMA page_count"); }
    using FileConnection::code;
};
} // namespace

FileConnection::FileConnection() : m_waitMs(Connection::lockWaitMs)
{
}

// SQLite keeps the address given with the busy handler, so it must be registered again or a lock
// would call busyWait on the old object. The source is left without a handle, so its destructor
// closes nothing. m_busySince need not move, since the first attempt of a wait sets it.
FileConnection::FileConnection(FileConnection &&other) noexcept
    : m_db(other.m_db), m_code(other.m_code), m_text(std::move(other.m_text)),
      m_waitMs(other.m_waitMs)
{
    other.m_db = nullptr;
    if (m_db)
        sqlite3_busy_handler(m_db, &FileConnection::busyWait, this); // the handler's new home
}

FileConnection::~FileConnection()
{
    close();
}

// Leaves m_code and m_text alone, so problem() still explains a failed open after its handle is
// gone.
void FileConnection::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// The low byte is the primary code; extended codes add detail above it. SQLITE_BUSY_SNAPSHOT is
// 517, and 517 & 0xff is 5, SQLITE_BUSY.
bool FileConnection::busy() const
{
    return (m_code & 0xff) == SQLITE_BUSY || (m_code & 0xff) == SQLITE_LOCKED;
}

bool FileConnection::diskFull() const
{
    return (m_code & 0xff) == SQLITE_FULL;
}

// Also true when a file opened read only is missing, which SQLite reports as SQLITE_CANTOPEN.
bool FileConnection::cannotWrite() const
{
    const int code = m_code & 0xff;
    return code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_PERM;
}

QString FileConnection::problem() const
{
    return failed() ? describe(m_code, m_text) : QString();
}

// Turns SQLITE_OK into SQLITE_ERROR so that failed() holds after every call. The constant false
// lets callers return the call itself.
bool FileConnection::failWith(int rc, const QString &text)
{
    m_code = rc == SQLITE_OK ? SQLITE_ERROR : rc;
    m_text = text;
    return false;
}

// Prefers the connection's own text, which is more precise than the general one for rc. Call it
// before finalizing the statement or closing, while that text still belongs to this failure.
bool FileConnection::fail(int rc)
{
    if (m_db && sqlite3_errcode(m_db) != SQLITE_OK)
        return failWith(rc, errorText(m_db));
    return failWith(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

bool FileConnection::openFile(const QString &path, const char *mode, bool create)
{
    close();
    m_code = SQLITE_OK;
    m_text.clear();
    // A URI, so that a name holding '?' or '#' stays a name.
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // The mode may not ask for more than the flags below allow, or SQLite refuses to open: "rwc"
    // needs create to be true.
    url.setQuery(QStringLiteral("mode=") + QLatin1String(mode));
    const bool readOnly = qstrcmp(mode, "ro") == 0;
    // SQLITE_OPEN_NOMUTEX leaves out the connection's own locking, so two threads must not use one
    // object at the same time.
    const int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                      (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(url.toString(QUrl::FullyEncoded).toUtf8().constData(), &m_db,
                                   flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle. Its message is read first, then close
        // releases it.
        fail(rc);
        close();
        return false;
    }
    sqlite3_busy_handler(m_db, &FileConnection::busyWait, this);
    return true;
}

// SQLite counts attempts from 0 for each lock it meets, so 0 starts the clock. Returning 0 gives
// up with SQLITE_BUSY, 1 tries again. The limit is measured by the clock because a sleep can last
// longer than asked. With a wait of 0 the first call already gives up, as 0 >= 0.
int FileConnection::busyWait(void *self, int attempt)
{
    // Polled often, as the store polls: between two posts of a busy counter
    // the lock is free only for a moment.
    auto *c = static_cast<FileConnection *>(self);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        c->m_busySince = now;
    if (now - c->m_busySince >= std::chrono::milliseconds(c->m_waitMs))
        return 0;
    sqlite3_sleep(1);
    return 1;
}

// sql may hold several statements; they run in order up to the first that fails. Those before it
// stay done unless sql opened a transaction.
bool FileConnection::exec(const char *sql)
{
    m_code = SQLITE_OK;
    if (!m_db)
        return failWith(SQLITE_MISUSE, QString());
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || fail(rc);
}

// A query without rows counts as a failure, so an empty result goes with failed(). A NULL in the
// first column reads as 0.
std::optional<qint64> FileConnection::scalar(const QByteArray &sql)
{
    m_code = SQLITE_OK;
    if (!m_db) {
        failWith(SQLITE_MISUSE, QString());
        return std::nullopt;
    }
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    std::optional<qint64> value;
    if (rc == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    else if (rc == SQLITE_DONE)
        failWith(SQLITE_ERROR, QStringLiteral("sem resultado"));
    else
        fail(rc);
    sqlite3_finalize(st);
    return value;
}

bool TableFile::open(const QString &path)
{
    return openFile(path, "ro", false);
}

std::optional<qint64> TableFile::rowCount(const QByteArray &table)
{
    return scalar("SELECT count(*) FROM " + ident(QString::fromUtf8(table)).toUtf8());
}

// Quotes are doubled for the SQL literal: o'b becomes 'o''b'. The name is compared case by case,
// although SQLite itself ignores case in table names.
std::optional<bool> TableFile::hasTable(const QByteArray &table)
{
    QByteArray quoted = table;
    quoted.replace('\'', "''");
    const std::optional<qint64> n = scalar(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '" + quoted + "'");
    if (!n)
        return std::nullopt;
    return *n == 1;
}

// Plain BEGIN takes no lock yet, so a read must follow to get it. The changed wait covers that
// read alone and is put back whether or not it succeeds.
bool TableFile::beginRead(int waitMs)
{
    if (!exec("BEGIN"))
        return false;
    // The first read takes the shared lock; it waits out a commit in progress.
    const int wait = lockWaitMs();
    if (waitMs >= 0)
        setLockWaitMs(waitMs);
    const bool held = scalar("SELECT count(*) FROM sqlite_master").has_value();
    setLockWaitMs(wait);
    if (!held) {
        const QString text = engineText();
        const int why = code();
        // BEGIN did succeed, so the transaction is still open; left so, the next BEGIN would fail.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        failWith(why, text);
    }
    return held;
}

// Autocommit is off only inside a transaction, so this does nothing after a beginRead that failed.
void TableFile::endRead()
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

// Cancelling gives nothing with failed() set but busy() false. cancel must stay valid until the
// call returns.
std::optional<QStringList> TableFile::check(bool full, const std::atomic<bool> *cancel,
                                            int maxLines)
{
    clearError();
    if (!m_db) {
        failWith(SQLITE_MISUSE, QString());
        return std::nullopt;
    }
    if (cancel)
        sqlite3_progress_handler(m_db, 1000, stopWhenCancelled,
                                 const_cast<std::atomic<bool> *>(cancel));
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(m_db, full ? "PRAGMA integrity_check" : "PRAGMA quick_check", -1,
                                &st, nullptr);
    QStringList lines;
    // rc goes back to SQLITE_OK after each row to keep the loop going, and ends as SQLITE_DONE or
    // an error. The row "ok" is dropped, so a sound file gives an empty list. Past maxLines the
    // check still runs on: five problems with a limit of 3 give three lines.
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        const QString line = QString::fromUtf8(text ? text : "");
        if (line != QLatin1String("ok") && lines.size() < maxLines)
            lines << line;
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE)
        fail(rc); // read before the statement goes
    sqlite3_finalize(st);
    // Removed so that later statements do not read the caller's flag.
    if (cancel)
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return lines;
}

// Stopped leaves failed() false. Neither Stopped nor Failed removes the target file; that is left
// to the caller.
TableFile::CopyEnd TableFile::copyTo(const QString &target, int pagesPerStep,
                                     const std::function<bool(const CopyStep &)> &between)
{
    clearError();
    CopyTarget copy;
    if (!m_db) {
        failWith(SQLITE_MISUSE, QString());
        return CopyEnd::Failed;
    }
    if (!copy.open(target)) {
        failWith(copy.code(), copy.engineText());
        return CopyEnd::Failed;
    }
    sqlite3_backup *b = sqlite3_backup_init(copy.handle(), "main", m_db, "main");
    if (!b) {
        // sqlite3_backup_init leaves its error on the destination connection, not on the source.
        failWith(sqlite3_errcode(copy.handle()), errorText(copy.handle()));
        return CopyEnd::Failed;
    }
    // A lock held past the store's wait ends the copy (SQLITE_BUSY); another
    // connection's commit only makes the engine start the file over.
    int rc = SQLITE_OK;
    bool stopped = false;
    for (;;) {
        // SQLITE_OK means pages remain, SQLITE_DONE that none do. For 250 pages in steps of 100,
        // between sees 150 and then 50 remaining; the third step ends the loop.
        rc = sqlite3_backup_step(b, pagesPerStep);
        if (rc != SQLITE_OK)
            break;
        if (between &&
            !between(CopyStep{sqlite3_backup_pagecount(b), sqlite3_backup_remaining(b)})) {
            stopped = true;
            break;
        }
    }
    // Read before the finish, which frees b. The finish in turn must come before copy closes its
    // connection on return.
    const int pages = sqlite3_backup_pagecount(b);
    sqlite3_backup_finish(b);
    if (stopped)
        return CopyEnd::Stopped;
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_errcode(copy.handle());
        failWith(rc, code != SQLITE_OK && code != SQLITE_DONE
                         ? errorText(copy.handle())
                         : QString::fromUtf8(sqlite3_errstr(rc)));
        return CopyEnd::Failed;
    }
    // Every page of the file arrived: the copy ends where the file ends.
    const std::optional<qint64> copied = copy.pages();
    if (!copied) {
        failWith(copy.code(), copy.engineText());
        return CopyEnd::Failed;
    }
    if (*copied != pages) {
        failWith(SQLITE_CORRUPT,
                 QStringLiteral("a cópia tem %1 de %2 páginas").arg(*copied).arg(pages));
        return CopyEnd::Failed;
    }
    return CopyEnd::Done;
}

bool TableFileWriter::open(const QString &path)
{
    return openFile(path, "rw", false);
}

// The caller owns the handle. Without mainFile the URI flag also lets later ATTACH statements name
// files by URI; with one, the flag is not set.
sqlite3 *openAttaching(const QString &mainFile)
{
    sqlite3 *db = nullptr;
    const QByteArray name = mainFile.isEmpty() ? QByteArray(":memory:") : mainFile.toUtf8();
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (mainFile.isEmpty() ? SQLITE_OPEN_URI : 0);
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
        // The handle is null when SQLite had no memory for it. Otherwise its text must be taken
        // before the close.
        const QString message = db ? errorText(db) : QStringLiteral("memória insuficiente");
        sqlite3_close(db);
        throw DataError(message);
    }
    sqlite3_busy_timeout(db, Connection::lockWaitMs);
    return db;
}

void closeAttaching(sqlite3 *db)
{
    sqlite3_close_v2(db);
}

} // namespace store::sqlite
