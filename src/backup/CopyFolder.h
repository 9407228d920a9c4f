#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace backup {

// "Copias" beside the tables holds one folder per copy, named after the
// moment it was taken ("2026-03-14_183005"). A folder counts as a copy only
// under that exact name, which it receives after it was verified; until then
// it carries a suffix, so a half-made copy is never taken for a good one.
inline constexpr const char *copiesFolderName = "Copias";
inline constexpr const char *unfinishedSuffix = ".incompleta";
// Row counts of the tables at the moment of the copy, written into each copy.
inline constexpr const char *manifestName = "Copia.ini";

struct CopyInfo
{
    QString path;
    QDateTime taken;
    bool isValid() const { return !path.isEmpty(); }
};

// What a copy's manifest says about it besides its row counts.
struct CopyMarks
{
    bool manual = false; // made by hand: rotation leaves it alone
    bool shrunk = false; // some table far smaller than in the copy before
};
CopyMarks readMarks(const QString &folder);
// Row counts of a copy's manifest by table; empty when it has none.
QMap<QString, qint64> manifestRows(const QString &folder);

QString defaultCopiesFolder(const QString &dataDir);
QString copyFolderName(const QDateTime &taken);
// copiesDir/<name of taken><suffix>, a second later while that exists.
QString freshCopyPath(const QString &copiesDir, QDateTime taken, const QString &suffix = {});
// The finished copies in copiesDir, newest first.
QList<CopyInfo> finishedCopies(const QString &copiesDir);
// Start-up copies: due when no copy is younger than intervalDays. A copy
// dated after now (a clock set wrong, then right) is not counted.
bool isCopyDue(const QString &copiesDir, int intervalDays, const QDateTime &now);
// Keeps every copy of the newest copy's day and the last copy of each of
// the `keep` days with a copy before it; a day whose last copy is a shrunk
// one keeps its last whole copy too. Copies made by hand and newest are
// never removed. Copies dated after now (the clock when invalid) are neither
// counted nor removed. Returns the folders removed.
QStringList rotateCopies(const QString &copiesDir, int keep, const QString &newest,
                         const QDateTime &now = {});

// Tables of rows that hold far fewer rows than previous (more than 10 % and
// more than 5 rows fewer), each as a line for the user naming when previous
// was taken; empty when none shrank.
QStringList shrunkTables(const QList<QPair<QString, qint64>> &rows,
                         const QMap<QString, qint64> &previous, const QDateTime &previousTaken);

// The newest copy in copiesDir that passes verifyCopy; invalid when none does.
CopyInfo newestGoodCopy(const QString &copiesDir);
// For a damaged table: which copy to put back and the command that does it.
QString restoreAdvice(const QString &dataDir);

// Checks one table file: it opens, passes integrity_check, holds its table,
// and (when expectedRows >= 0) that many rows. Returns the problem in
// Portuguese, or an empty string. rows receives the count.
QString checkTableFile(const QString &path, const QString &table, qint64 expectedRows,
                       qint64 *rows = nullptr);
// Checks a copy folder against its row counts: empty when it is whole.
QString verifyCopy(const QString &folder);

// Writes the row counts (table name, rows) into folder's manifest, on disk.
bool writeManifest(const QString &folder, const QList<QPair<QString, qint64>> &rows,
                   const QDateTime &taken, const CopyMarks &marks = {});

// Removes a folder and everything in it; false when something stayed.
bool removeFolder(const QString &path);

} // namespace backup
