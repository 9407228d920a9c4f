#pragma once

#include <QDateTime>
#include <QList>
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
};

QString defaultCopiesFolder(const QString &dataDir);
QString copyFolderName(const QDateTime &taken);
// copiesDir/<name of taken><suffix>, a second later while that exists.
QString freshCopyPath(const QString &copiesDir, QDateTime taken, const QString &suffix = {});
// The finished copies in copiesDir, newest first.
QList<CopyInfo> finishedCopies(const QString &copiesDir);
// Start-up copies: due when no copy is younger than intervalDays.
bool isCopyDue(const QString &copiesDir, int intervalDays, const QDateTime &now);
// Keeps the newest copy of each day and, of those, the newest `keep`;
// returns the folders removed. newest is never removed.
QStringList rotateCopies(const QString &copiesDir, int keep, const QString &newest);

// Checks one table file: it opens, passes integrity_check, holds its table,
// and (when expectedRows >= 0) that many rows. Returns the problem in
// Portuguese, or an empty string. rows receives the count.
QString checkTableFile(const QString &path, const QString &table, qint64 expectedRows,
                       qint64 *rows = nullptr);
// Checks a copy folder against its row counts: empty when it is whole.
QString verifyCopy(const QString &folder);

// Writes the row counts (table name, rows) into folder's manifest, on disk.
bool writeManifest(const QString &folder, const QList<QPair<QString, qint64>> &rows,
                   const QDateTime &taken);

// Removes a folder and everything in it; false when something stayed.
bool removeFolder(const QString &path);

} // namespace backup
