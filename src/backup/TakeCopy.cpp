#include "TakeCopy.h"

#include "CopyFolder.h"
#include "FileLock.h"
#include "HotJournal.h"
#include "store/Schema.h"
#include "store/sqlite/TableFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <vector>

namespace backup {

namespace {

using store::sqlite::TableFile;

// Another program holding this lock is copying into the same folder.
constexpr const char *copyLockName = "copia.lock";

// A source's lock taken while others are held, before all are let go.
constexpr int laterLockWaitMs = 20;
// How long the last take goes on taking the locks of all the sources together.
constexpr int underLocksWaitMs = 30000;

// What went wrong with a file's copy, for the user: the destination's
// troubles said as such, the rest as the store says them.
QString describe(const TableFile &file, const char *fileName)
{
    if (file.diskFull())
        return QStringLiteral("não há espaço livre no destino");
    if (file.cannotWrite())
        return QStringLiteral("não foi possível gravar no destino (%1)").arg(file.engineText());
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(fileName), file.problem());
}

struct Source
{
    const store::TableDef *def;
    TableFile file;
    qint64 version = -1;
    qint64 rows = -1; // counted on the copy once it is verified
    bool stale = true;
    QString problem() const
    {
        return QStringLiteral("%1: %2").arg(QString::fromLatin1(def->fileName), file.problem());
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
        const int percent = int(std::clamp<qint64>(
            qint64((double(before) + fileShare * double(fileBytes)) * 100 / double(m_total)), 0,
            100));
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
    const TableFile::CopyEnd end =
        source.file.copyTo(target, pagesPerStep, [&](const TableFile::CopyStep &step) {
            if (shown.progress && step.pages > 0)
                shown.progress->at(shown.before, double(step.pages - step.remaining) / step.pages,
                                   shown.bytes);
            if (deadline.hasExpired()) {
                *contended = true;
                return false;
            }
            if (options.pauseMicroseconds > 0)
                QThread::usleep(options.pauseMicroseconds);
            return true;
        });
    if (end == TableFile::CopyEnd::Failed)
        return describe(source.file, source.def->fileName);
    if (end == TableFile::CopyEnd::Done && shown.progress)
        shown.progress->at(shown.before, 1.0, shown.bytes);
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
            s->file.endRead();
        begun.clear();
    };
    // A counter's commit over several files locks them one by one and waits
    // for the rest with the first ones held; waiting on a file with others
    // held could deadlock with it until both gave up. So only the first lock
    // is waited for at length: a later one busy lets go of all and starts again.
    const QDeadlineTimer deadline{std::chrono::milliseconds(underLocksWaitMs)};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        Source &s = sources[i];
        if (s.file.beginRead(i == 0 ? -1 : laterLockWaitMs)) {
            begun.push_back(&s);
            continue;
        }
        endAll();
        if (i > 0 && s.file.busy() && !deadline.hasExpired()) {
            QThread::usleep(options.pauseMicroseconds > 0 ? options.pauseMicroseconds : 1000);
            i = std::size_t(-1); // from the first file again
            continue;
        }
        return s.problem();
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
        if (!s.file.open(path))
            return failed(s.problem());
        if (required)
            continue;
        // An empty file left by an upgrade cut short holds no table yet.
        const std::optional<bool> has = s.file.hasTable(QByteArray(def->tableName));
        if (!has)
            return failed(s.problem());
        if (!*has)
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
            const qint64 size =
                QFileInfo(data.filePath(QString::fromLatin1(s.def->fileName))).size();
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
            s.version = s.file.dataVersion().value_or(-1);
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
            s.stale = s.file.dataVersion().value_or(-2) != s.version;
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

    // The copy alone is read to verify it: its rows are the source's at the
    // moment it was taken, the engine's copy being page for page.
    for (Source &s : sources) {
        const QString file = QDir(work).filePath(QString::fromLatin1(s.def->fileName));
        const QString problem =
            checkTableFile(file, QString::fromLatin1(s.def->tableName), -1, &s.rows);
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

CopyOptions copyByHand(int keep)
{
    CopyOptions options;
    options.keep = keep;
    options.manual = true;
    // Someone waits for it. Other counters still post between its steps: a
    // commit's pending lock keeps the next step out until the commit is done.
    options.pauseMicroseconds = 0;
    return options;
}

QString copyBeforeUpgrade(const QString &dataDir, int keep)
{
    CopyOptions options;
    options.keep = keep;
    const CopyResult r = takeCopy(dataDir, defaultCopiesFolder(dataDir), options);
    return r.ok() ? QString() : r.message;
}

} // namespace backup
