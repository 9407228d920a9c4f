/*
 * Names, lists, checks and prunes the folders that hold copies of the tables. The folder name
 * carries the time of the copy, and finishedCopies turns those names into a newest-first list on
 * which isCopyDue, rotateCopies and newestGoodCopy rely. The manifest inside a folder holds the
 * row counts and marks: writeManifest stores them, verifyCopy compares the counts with the real
 * tables, and rotation reads the marks.
 */
#include "CopyFolder.h"

#include "FileLock.h"
#include "store/Schema.h"
#include "store/sqlite/TableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace backup {

namespace {
// Fixed-width fields from year down to second make the order by name the order by time. The
// pattern in finishedCopies must change with it.
constexpr const char *nameFormat = "yyyy-MM-dd_HHmmss";
} // namespace

QString defaultCopiesFolder(const QString &dataDir)
{
    return QDir(dataDir).filePath(QLatin1String(copiesFolderName));
}

QString copyFolderName(const QDateTime &taken)
{
    return taken.toString(QLatin1String(nameFormat));
}

// The unfinished name is tested too, so a copy still being made keeps its moment to itself. If
// 2026-03-14_183005 is taken in either form, the result is 2026-03-14_183006.
QString freshCopyPath(const QString &copiesDir, QDateTime taken, const QString &suffix)
{
    const QDir dir(copiesDir);
    QString path = dir.filePath(copyFolderName(taken) + suffix);
    while (QFileInfo::exists(path) || QFileInfo::exists(path + QLatin1String(unfinishedSuffix))) {
        taken = taken.addSecs(1);
        path = dir.filePath(copyFolderName(taken) + suffix);
    }
    return path;
}

// The pattern leaves out folders with a suffix, and the date check leaves out impossible moments
// such as 2026-02-30_120000. Entries arrive sorted by name, oldest first, so prepending puts the
// newest in front.
QList<CopyInfo> finishedCopies(const QString &copiesDir)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{6}$"));
    QList<CopyInfo> copies;
    const QDir dir(copiesDir);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QDateTime taken = QDateTime::fromString(name, QLatin1String(nameFormat));
        if (taken.isValid())
            copies.prepend({dir.filePath(name), taken});
    }
    return copies;
}

// With an interval of 1, a copy taken on the 14th at 18:30 makes the next one due from the 15th at
// 18:30. Without a copy up to now one is due at once; an interval of 0 or less never is.
bool isCopyDue(const QString &copiesDir, int intervalDays, const QDateTime &now)
{
    if (intervalDays <= 0)
        return false;
    for (const CopyInfo &c : finishedCopies(copiesDir))
        if (c.taken <= now)
            return c.taken.addDays(intervalDays) <= now; // the newest one not in the future
    return true;
}

// A missing manifest or key reads as false, which is why writeManifest stores a mark only when it
// is set.
CopyMarks readMarks(const QString &folder)
{
    CopyMarks marks;
    const QString manifest = QDir(folder).filePath(QLatin1String(manifestName));
    if (!QFileInfo(manifest).isFile())
        return marks;
    const QSettings m(manifest, QSettings::IniFormat);
    marks.manual = m.value(QStringLiteral("Copia/Manual")).toBool();
    marks.shrunk = m.value(QStringLiteral("Copia/Menor")).toBool();
    return marks;
}

// Counts that do not parse as whole numbers are left out, so shrunkTables skips those tables.
QMap<QString, qint64> manifestRows(const QString &folder)
{
    QMap<QString, qint64> rows;
    const QString manifest = QDir(folder).filePath(QLatin1String(manifestName));
    if (!QFileInfo(manifest).isFile())
        return rows;
    QSettings m(manifest, QSettings::IniFormat);
    m.beginGroup(QStringLiteral("Registros"));
    for (const QString &table : m.childKeys()) {
        bool ok = false;
        const qint64 n = m.value(table).toLongLong(&ok);
        if (ok)
            rows.insert(table, n);
    }
    return rows;
}

// Walks from newest to oldest, so the first copy met of a day is that day's last. With keep 2 and
// unmarked copies on the 10th (two), the 9th at 18:00 and 09:00, the 8th and the 7th, both of the
// 10th stay, as do the 9th at 18:00 and the 8th; the other two go. A keep below 1 counts as 1.
QStringList rotateCopies(const QString &copiesDir, int keep, const QString &newest,
                         const QDateTime &now)
{
    const QString newestPath = QFileInfo(newest).absoluteFilePath();
    // Copies dated after now (made while the clock was set ahead) are
    // neither counted nor removed.
    const QDateTime until = now.isValid() ? now : QDateTime::currentDateTime();
    QList<CopyInfo> copies;
    for (const CopyInfo &c : finishedCopies(copiesDir))
        if (c.taken <= until || QFileInfo(c.path).absoluteFilePath() == newestPath)
            copies << c;
    if (copies.isEmpty())
        return {};
    const QDate lastDay = copies.first().taken.date();
    QStringList removed;
    QList<QDate> earlierDays;
    QDate day;
    bool dayHasWholeCopy = false; // the day kept a copy that is not a shrunk one
    for (const CopyInfo &c : copies) {
        const QDate d = c.taken.date();
        if (d == lastDay)
            continue;
        const CopyMarks marks = readMarks(c.path);
        bool keepIt = false;
        if (d != day) {
            day = d;
            earlierDays << d;
            dayHasWholeCopy = !marks.shrunk;
            keepIt = earlierDays.size() <= qMax(keep, 1);
        } else if (!dayHasWholeCopy && !marks.shrunk) {
            // The day's last copy was taken of shrunken tables: its last whole one stays.
            dayHasWholeCopy = true;
            keepIt = earlierDays.size() <= qMax(keep, 1);
        }
        if (keepIt || marks.manual || QFileInfo(c.path).absoluteFilePath() == newestPath)
            continue;
        // A folder that could not be removed completely is not reported as removed.
        if (removeFolder(c.path))
            removed << c.path;
    }
    return removed;
}

// Both limits must be passed. From 100 rows, 90 left is exactly 10 % fewer and gives no line,
// while 89 does (11 * 10 > 100). From 20 rows, 15 left gives none, as 5 is not more than 5. Tables
// unknown to previous are skipped.
QStringList shrunkTables(const QList<QPair<QString, qint64>> &rows,
                         const QMap<QString, qint64> &previous, const QDateTime &previousTaken)
{
    static const QMap<QString, QString> things{
        {QStringLiteral("TblSocio"), QStringLiteral("sócios")},
        {QStringLiteral("TblFilme"), QStringLiteral("filmes")},
        {QStringLiteral("TblAlug"), QStringLiteral("aluguéis")},
        {QStringLiteral("TblAlugFilme"), QStringLiteral("filmes de aluguéis")},
    };
    QStringList lines;
    for (const auto &[table, count] : rows) {
        const auto before = previous.constFind(table);
        if (before == previous.constEnd())
            continue;
        const qint64 fewer = *before - count;
        if (fewer > 5 && fewer * 10 > *before)
            lines << QStringLiteral("%1 tem %2 %3 a menos que a última cópia de %4")
                         .arg(table)
                         .arg(fewer)
                         .arg(things.value(table, QStringLiteral("registros")),
                              previousTaken.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    }
    return lines;
}

// Verifying opens and checks the table files, so the search stops at the first copy that passes.
CopyInfo newestGoodCopy(const QString &copiesDir)
{
    for (const CopyInfo &c : finishedCopies(copiesDir))
        if (verifyCopy(c.path).isEmpty())
            return c;
    return {};
}

QString restoreAdvice(const QString &dataDir)
{
    const CopyInfo good = newestGoodCopy(defaultCopiesFolder(dataDir));
    if (!good.isValid())
        return QStringLiteral("Não há cópia de segurança boa em \"%1\".")
            .arg(QDir::toNativeSeparators(defaultCopiesFolder(dataDir)));
    return QStringLiteral("A cópia boa mais nova é a de %1. Para restaurá-la, feche o programa em "
                          "todos os computadores e rode:\nzendra-backup --restaurar \"%2\" \"%3\"")
        .arg(good.taken.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
             QDir::toNativeSeparators(good.path),
             QDir::toNativeSeparators(QDir(dataDir).absolutePath()));
}

// The checks run from cheapest to dearest and stop at the first problem. rows is set once the
// count is read, even if it then differs from expectedRows; on earlier failures it stays
// untouched. A negative expectedRows skips the comparison.
QString checkTableFile(const QString &path, const QString &table, qint64 expectedRows, qint64 *rows)
{
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo(path).isFile())
        return QStringLiteral("falta o arquivo %1").arg(name);
    store::sqlite::TableFile file;
    if (!file.open(path))
        return QStringLiteral("%1 não pode ser aberto: %2").arg(name, file.problem());
    const std::optional<QStringList> damage = file.check(true, nullptr, 1);
    if (!damage)
        return QStringLiteral("%1 não pode ser lido: %2").arg(name, file.problem());
    if (!damage->isEmpty())
        return QStringLiteral("%1 está danificado (%2)").arg(name, damage->first());
    const std::optional<qint64> count = file.rowCount(table.toUtf8());
    if (!count)
        return QStringLiteral("%1 não pode ser lido: %2").arg(name, file.problem());
    if (rows)
        *rows = *count;
    if (expectedRows >= 0 && *count != expectedRows)
        return QStringLiteral("%1 tem %2 registro(s) em vez de %3")
            .arg(name)
            .arg(*count)
            .arg(expectedRows);
    return QString();
}

// Returns the first problem found. Extra files in the folder are not looked at.
QString verifyCopy(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return QStringLiteral("a pasta \"%1\" não existe").arg(folder);
    const QString manifest = dir.filePath(QLatin1String(manifestName));
    if (!QFileInfo(manifest).isFile())
        return QStringLiteral("falta o arquivo %1 (cópia incompleta)").arg(manifestName);
    QSettings counts(manifest, QSettings::IniFormat);
    counts.beginGroup(QStringLiteral("Registros"));
    for (const store::TableDef *def : store::schema::storeTables()) {
        const QString table = QString::fromLatin1(def->tableName);
        // A copy of an older store has none of the newer tables.
        if (!store::schema::isFirstFour(*def) && !counts.contains(table))
            continue;
        // A missing count also fails to convert, so one of the first four tables without its entry
        // makes the copy bad.
        bool ok = false;
        const qint64 expected = counts.value(table).toLongLong(&ok);
        if (!ok)
            return QStringLiteral("%1 não informa os registros de %2").arg(manifestName, table);
        const QString problem =
            checkTableFile(dir.filePath(QString::fromLatin1(def->fileName)), table, expected);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

// The inner block destroys the QSettings object before the file is flushed, so nothing is written
// after syncFileToDisk. False means the manifest may be absent or not yet on disk.
bool writeManifest(const QString &folder, const QList<QPair<QString, qint64>> &rows,
                   const QDateTime &taken, const CopyMarks &marks)
{
    const QString path = QDir(folder).filePath(QLatin1String(manifestName));
    {
        QSettings m(path, QSettings::IniFormat);
        m.setValue(QStringLiteral("Copia/Tomada"), taken.toString(Qt::ISODate));
        if (marks.manual)
            m.setValue(QStringLiteral("Copia/Manual"), true);
        if (marks.shrunk)
            m.setValue(QStringLiteral("Copia/Menor"), true);
        for (const auto &[table, count] : rows)
            m.setValue(QStringLiteral("Registros/") + table, count);
        m.sync();
        if (m.status() != QSettings::NoError)
            return false;
    }
    return syncFileToDisk(path);
}

// A folder that does not exist counts as removed.
bool removeFolder(const QString &path)
{
    QDir dir(path);
    return !dir.exists() || dir.removeRecursively();
}

} // namespace backup
