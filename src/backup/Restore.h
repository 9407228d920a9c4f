#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace backup {

// Each running program holds this file in the tables' folder with a shared
// lock; a restore takes it exclusively.
inline constexpr const char *programLockName = "ZendraII.lock";
// Present while restored files are being put in place: an interrupted
// restore with this marker is finished, without it undone.
inline constexpr const char *restoreMarkerName = "ZendraII.restauracao";
inline constexpr const char *restoredSuffix = ".restaurado";
inline constexpr const char *safetySuffix = "_antes-da-restauracao";

struct RestoreOptions
{
    QDateTime now; // names the safety copy; the clock when invalid
    // Tests stop the restore after this many of its steps (see restoreCopy).
    int stopAfterStep = -1;
};

struct RestoreResult
{
    bool ok = false;
    QStringList steps; // what was done, in Portuguese, one line each
    QString message;   // the failure, when !ok
    QString safetyCopy;
};

// Puts the copy in copyDir back as the tables of dataDir. Refuses, changing
// nothing, when the copy fails verification or any program holds dataDir's
// lock. Steps: (1) a byte copy of the current tables into
// Copias/<now>_antes-da-restauracao, (2) the copy's files written beside the
// tables, (3) the marker, (4) leftover journals removed, (5) the files renamed
// over the tables one by one, (6) the marker removed.
RestoreResult restoreCopy(const QString &copyDir, const QString &dataDir,
                          const RestoreOptions &options = {});

// Finishes or undoes a restore that was interrupted in dataDir. The caller
// holds the program lock exclusively. Returns what was done (empty when
// there was nothing to do); *failed set when a file could not be handled.
QString recoverInterruptedRestore(const QString &dataDir, bool *failed = nullptr);

} // namespace backup
