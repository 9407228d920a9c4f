#include "TakeCopy.h"
#include "core/FileModes.h"

#include "CopyFolder.h"
#include "FileLock.h"
#include "HotJournal.h"
#include "store/Schema.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <sqlite3.h>
#include <vector>

namespace backup {

namespace {

// Another program holding this lock is copying into the same folder.
constexpr const char *copyLockName = "copia.lock";

// How long a source's lock is waited for, as the program's own connections do.
constexpr int sourceLockWaitMs = 5000;
// A source's lock taken while others are held, before all are let go.
constexpr int laterLockWaitMs = 20;
// How long the last take goes on taking the locks of all the sources together.
constexpr int underLocksWaitMs = 30000;

QString describe(int rc, const QString &detail)
{
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("não há espaço livre no destino");
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("não foi possível gravar no destino (%1)").arg(detail);
    default:
        return detail;
    }
}

class Connection
{
public:
    ~Connection() { sqlite3_close_v2(db); }
    int open(const QString &path, bool readOnly)
    {
        QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        url.setQuery(readOnly ? QStringLiteral("mode=ro") : QStringLiteral("mode=rwc"));
        const int flags =
            SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
            (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const bool made = !readOnly && !QFileInfo::exists(path);
        const int rc = sqlite3_open_v2(url.toString(QUrl::FullyEncoded).toUtf8().constData(), &db,
                                       flags, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_busy_timeout(db, sourceLockWaitMs);
        if (rc == SQLITE_OK && made)
            core::giveNewFileItsMode(path);
        return rc;
    }
    QString error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(); }
    // -1 on failure.
    qint64 scalar(const QByteArray &sql)
    {
        sqlite3_stmt *st = nullptr;
        qint64 v = -1;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }
    sqlite3 *db = nullptr;
};

struct Source
{
    const store::TableDef *def;
    Connection connection;
    qint64 version = -1;
    qint64 rows = -1;
    bool stale = true;
    QByteArray countSql() const
    {
        return QByteArray("SELECT count(*) FROM \"") + def->tableName + '"';
    }
};

// The share done, as the source files' sizes weigh it.
class Progress
{
public:
    Progress(const CopyOptions &options, qint64 total) : m_report(options.progress), m_total(total)
    {
    }
    void at(qint64 before, double fileShare, qint64 fileBytes)
    {
        if (!m_report || m_total <= 0)
            return;
        const int percent =
            int(std::clamp<qint64>(qint64((double(before) + fileShare * double(fileBytes)) * 100 /
                                          double(m_total)),
                                   0, 100));
        if (percent != m_last)
            m_report(m_last = percent);
    }

private:
    std::function<void(int)> m_report;
    qint64 m_total;
    int m_last = -1;
};

struct FileProgress
{
    Progress *progress = nullptr;
    qint64 before = 0; // bytes of the files copied before this one
    qint64 bytes = 0;  // this file's
};

// Copies one file in steps (all at once for pagesPerStep -1); empty on
// success, else the problem. Gives up with *contended set when other
// counters' commits keep restarting it past deadline.
QString copyFile(Source &source, const QString &target, const CopyOptions &options,
                 const QDeadlineTimer &deadline, bool *contended, const FileProgress &shown,
                 int pagesPerStep)
{
    QFile::remove(target);
    Connection dest;
    int rc = dest.open(target, false);
    if (rc != SQLITE_OK)
        return describe(rc, dest.error());
    sqlite3_backup *b = sqlite3_backup_init(dest.db, "main", source.connection.db, "main");
    if (!b)
        return describe(sqlite3_errcode(dest.db), dest.error());
    do {
        rc = sqlite3_backup_step(b, pagesPerStep);
        const int pages = sqlite3_backup_pagecount(b);
        if (shown.progress && pages > 0)
            shown.progress->at(shown.before,
                               double(pages - sqlite3_backup_remaining(b)) / pages, shown.bytes);
        if ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
            deadline.hasExpired()) {
            *contended = true;
            break;
        }
        if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            QThread::usleep(rc == SQLITE_OK ? options.pauseMicroseconds : 5000);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (*contended)
        return QString();
    if (rc != SQLITE_DONE)
        return describe(rc, dest.error().isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc))
                                                   : dest.error());
    rc = sqlite3_errcode(dest.db);
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        return describe(rc, dest.error());
    source.rows = source.connection.scalar(source.countSql());
    if (source.rows < 0)
        return QStringLiteral("%1: %2").arg(QString::fromLatin1(source.def->fileName),
                                            source.connection.error());
    return QString();
}

// The last take: every source's read transaction begun before any file is
// copied, so the four show one moment; other counters' commits wait until
// the four are copied (in one step each) and the transactions end.
template <typename FileProgressOf>
QString takeUnderReadLocks(std::vector<Source> &sources, const QString &work,
                           const CopyOptions &options, FileProgressOf fileProgress)
{
    std::vector<Source *> begun;
    auto endAll = [&begun] {
        for (Source *s : begun)
            sqlite3_exec(s->connection.db, "COMMIT", nullptr, nullptr, nullptr);
        begun.clear();
    };
    // A counter's commit over several files locks them one by one and waits
    // for the rest with the first ones held; waiting on a file with others
    // held could deadlock with it until both gave up. So only the first lock
    // is waited for at length: a later one busy lets go of all and starts again.
    const QDeadlineTimer deadline{std::chrono::milliseconds(underLocksWaitMs)};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        Source &s = sources[i];
        // The read that takes the file's shared lock; waits out a commit in progress.
        if (sqlite3_exec(s.connection.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            endAll();
            return QStringLiteral("%1: %2").arg(QString::fromLatin1(s.def->fileName),
                                                s.connection.error());
        }
        begun.push_back(&s);
        sqlite3_busy_timeout(s.connection.db, i == 0 ? sourceLockWaitMs : laterLockWaitMs);
        const qint64 tables = s.connection.scalar("SELECT count(*) FROM sqlite_master");
        const int rc = sqlite3_errcode(s.connection.db) & 0xff;
        sqlite3_busy_timeout(s.connection.db, sourceLockWaitMs);
        if (tables >= 0)
            continue;
        const QString why = s.connection.error();
        endAll();
        if (i > 0 && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired()) {
            QThread::usleep(options.pauseMicroseconds > 0 ? options.pauseMicroseconds : 1000);
            i = std::size_t(-1); // from the first file again
            continue;
        }
        return QStringLiteral("%1: %2").arg(QString::fromLatin1(s.def->fileName), why);
    }
    QString problem;
    bool contended = false;
    for (Source &s : sources) {
        problem = copyFile(s, QDir(work).filePath(QString::fromLatin1(s.def->fileName)), options,
                           QDeadlineTimer::Forever, &contended, fileProgress(s), -1);
        if (!problem.isEmpty())
            break;
    }
    endAll();
    return problem;
}

CopyResult failed(const QString &message)
{
    CopyResult r;
    r.status = CopyResult::Status::Failed;
    r.message = QStringLiteral("A cópia de segurança das tabelas não foi feita: %1.").arg(message);
    return r;
}

} // namespace

CopyResult takeCopy(const QString &dataDir, const QString &copiesDir, const CopyOptions &options)
{
    const QDir data(dataDir);
    if (!QDir().mkpath(copiesDir) || !QFileInfo(copiesDir).isDir())
        return failed(QStringLiteral("não foi possível criar a pasta \"%1\"")
                          .arg(QDir::toNativeSeparators(copiesDir)));
    FileLock copying(QDir(copiesDir).filePath(QLatin1String(copyLockName)));
    if (!copying.tryLockExclusive()) {
        if (!QFileInfo(copying.path()).exists())
            return failed(QStringLiteral("não foi possível gravar na pasta \"%1\" (%2)")
                              .arg(QDir::toNativeSeparators(copiesDir), copying.error()));
        CopyResult r;
        r.status = CopyResult::Status::Skipped;
        r.message = QStringLiteral("Outro programa está fazendo a cópia neste momento.");
        return r;
    }
    // Only we copy here now: what another copy left unfinished is garbage.
    for (const QString &name :
         QDir(copiesDir).entryList({QStringLiteral("*") + QLatin1String(unfinishedSuffix)},
                                   QDir::Dirs | QDir::NoDotAndDotDot))
        removeFolder(QDir(copiesDir).filePath(name));

    const QString journal = rollBackHotJournals(dataDir);
    if (!journal.isEmpty())
        return failed(journal);

    std::vector<Source> sources;
    sources.reserve(store::schema::storeTables().size());
    for (const store::TableDef *def : store::schema::storeTables()) {
        const QString path = data.filePath(QString::fromLatin1(def->fileName));
        const bool required = store::schema::isFirstFour(*def);
        // A newer table is copied when the store has it (an older store has not).
        if (!required && !QFileInfo(path).isFile())
            continue;
        sources.push_back(Source{def, {}});
        Source &s = sources.back();
        if (!QFileInfo(path).isFile())
            return failed(QStringLiteral("falta a tabela %1").arg(QDir::toNativeSeparators(path)));
        if (s.connection.open(path, true) != SQLITE_OK)
            return failed(QStringLiteral("%1: %2").arg(QString::fromLatin1(def->fileName),
                                                       s.connection.error()));
        // An empty file left by an upgrade cut short holds no table yet.
        if (!required && s.connection.scalar(QByteArray("SELECT count(*) FROM sqlite_master WHERE "
                                                        "type = 'table' AND name = '") +
                                             def->tableName + "'") != 1)
            sources.pop_back();
    }

    const QString finalPath = freshCopyPath(
        copiesDir, options.now.isValid() ? options.now : QDateTime::currentDateTime());
    const QDateTime taken =
        QDateTime::fromString(QFileInfo(finalPath).fileName(), QStringLiteral("yyyy-MM-dd_HHmmss"));
    const QString work = finalPath + QLatin1String(unfinishedSuffix);
    if (!QDir().mkpath(work))
        return failed(QStringLiteral("não foi possível criar a pasta \"%1\"")
                          .arg(QDir::toNativeSeparators(work)));

    auto give_up = [&work](const QString &message) {
        removeFolder(work);
        return failed(message);
    };

    qint64 totalBytes = 0;
    for (const Source &s : sources)
        totalBytes += QFileInfo(data.filePath(QString::fromLatin1(s.def->fileName))).size();
    Progress progress(options, totalBytes);
    auto fileProgress = [&](const Source &of) {
        FileProgress p{&progress, 0, 0};
        for (const Source &s : sources) {
            const qint64 size = QFileInfo(data.filePath(QString::fromLatin1(s.def->fileName))).size();
            if (&s == &of) {
                p.bytes = size;
                break;
            }
            p.before += size;
        }
        return p;
    };

    // A file whose data_version is unchanged since its copy began still
    // shows the present; only the files that changed are taken again.
    int take = 0;
    bool oneMoment = false;
    bool contended = false;
    const QDeadlineTimer stepwise(std::max(0, options.stepwiseMs));
    for (Source &s : sources)
        s.stale = true;
    while (!oneMoment && !contended && take < qMax(options.tries, 1)) {
        ++take;
        for (Source &s : sources) {
            if (!s.stale)
                continue;
            s.version = s.connection.scalar("PRAGMA data_version");
            const QString problem =
                copyFile(s, QDir(work).filePath(QString::fromLatin1(s.def->fileName)), options,
                         stepwise, &contended, fileProgress(s), options.pagesPerStep);
            if (!problem.isEmpty())
                return give_up(problem);
            if (contended)
                break;
            if (options.afterFile)
                options.afterFile(take, QString::fromLatin1(s.def->tableName));
        }
        if (contended)
            break;
        oneMoment = true;
        for (Source &s : sources) {
            s.stale = s.connection.scalar("PRAGMA data_version") != s.version;
            oneMoment = oneMoment && !s.stale;
        }
    }
    if (!oneMoment) {
        // Other counters kept changing the tables: hold the four still
        // together, each by a read transaction, and copy them whole.
        ++take;
        const QString problem = takeUnderReadLocks(sources, work, options, fileProgress);
        if (!problem.isEmpty())
            return give_up(problem);
    }

    for (const Source &s : sources) {
        const QString file = QDir(work).filePath(QString::fromLatin1(s.def->fileName));
        const QString problem = checkTableFile(file, QString::fromLatin1(s.def->tableName), s.rows);
        if (!problem.isEmpty())
            return give_up(QStringLiteral("a verificação falhou: %1").arg(problem));
        if (!syncFileToDisk(file))
            return give_up(QStringLiteral("não foi possível gravar %1 no disco")
                               .arg(QString::fromLatin1(s.def->fileName)));
    }
    QList<QPair<QString, qint64>> rows;
    for (const Source &s : sources)
        rows.append({QString::fromLatin1(s.def->tableName), s.rows});
    // Compared with the copy before, so that a copy of damaged tables never
    // takes the place of a good one; rotation keeps both.
    QStringList shrunk;
    if (const QList<CopyInfo> before = finishedCopies(copiesDir); !before.isEmpty())
        shrunk = shrunkTables(rows, manifestRows(before.first().path), before.first().taken);
    CopyMarks marks;
    marks.manual = options.manual;
    marks.shrunk = !shrunk.isEmpty();
    if (!writeManifest(work, rows, taken, marks))
        return give_up(QStringLiteral("não foi possível gravar %1").arg(manifestName));
    if (!QDir().rename(work, finalPath))
        return give_up(QStringLiteral("não foi possível dar o nome final à pasta \"%1\"")
                           .arg(QDir::toNativeSeparators(finalPath)));

    CopyResult r;
    r.status = CopyResult::Status::Done;
    r.folder = finalPath;
    r.takes = take;
    r.removed = rotateCopies(copiesDir, options.keep, finalPath, taken);
    r.message = QStringLiteral("Cópia de segurança verificada em \"%1\".")
                    .arg(QDir::toNativeSeparators(finalPath));
    if (!shrunk.isEmpty())
        r.shrunk = shrunk.join(QLatin1Char('\n')) +
                   QStringLiteral(".\nA cópia nova foi guardada ao lado da anterior, que não foi "
                                  "apagada.");
    return r;
}

QString copyBeforeUpgrade(const QString &dataDir, int keep)
{
    CopyOptions options;
    options.keep = keep;
    const CopyResult r = takeCopy(dataDir, defaultCopiesFolder(dataDir), options);
    return r.ok() ? QString() : r.message;
}

} // namespace backup
