#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace backup {

struct CopyOptions
{
    int keep = 30;               // earlier days whose last copy is kept
    bool manual = false;         // asked for by hand (zendra-backup): never rotated away
    int tries = 3;               // takes of the four files before giving up
    int pagesPerStep = 64;       // pages copied while the source is read-locked
    int pauseMicroseconds = 500; // between steps, so other counters can post
    QDateTime now;               // the copy's name; the clock when invalid
    // How long the step-wise takes may go on before the four files are
    // taken in one go under their read locks (other counters' posts then
    // wait the moment that takes).
    int stepwiseMs = 10000;
    // Called after each file of a take has been copied (tests post here).
    std::function<void(int take, const QString &table)> afterFile;
    // The share of the copy done so far, 0 to 100, now and then; called on
    // the copying thread.
    std::function<void(int percent)> progress;
};

struct CopyResult
{
    enum class Status
    {
        Done,    // a verified copy in folder
        Skipped, // another program is copying into the same place right now
        Failed   // message says why; no copy was counted
    };
    Status status = Status::Failed;
    QString folder;
    QString message; // Portuguese, for the user
    int takes = 0;
    QStringList removed; // old copies removed by rotation
    QString shrunk;      // tables far smaller than in the copy before, for the user
    bool ok() const { return status == Status::Done; }
};

// Copies every table file of dataDir (the four, and the newer ones it has) into a new folder under
// copiesDir with SQLite's online backup, in small steps. When any table changed while the files
// were being copied, the changed ones are taken again (up to options.tries rounds) so that the copy
// shows one moment. When the rounds run out, or other counters' posts keep restarting a file's copy
// past options.stepwiseMs, every file's read transaction is taken together and the files copied
// whole under them: still one moment, and always an end. The folder gets its final name only after
// every file passed integrity_check and holds the rows its source held; then the old copies are
// rotated. A copy whose tables hold far fewer rows than the newest copy before it is kept beside
// that one (see shrunk). Never writes to the tables.
CopyResult takeCopy(const QString &dataDir, const QString &copiesDir,
                    const CopyOptions &options = {});

// The options of a copy asked for by hand (zendra-backup): kept from
// rotation, and taken without pauses between its steps.
CopyOptions copyByHand(int keep);

// The copy an upgrade of the tables' schema takes first, into dataDir's
// Copias: empty when it was taken and verified, else why not (Portuguese).
QString copyBeforeUpgrade(const QString &dataDir, int keep);

} // namespace backup
