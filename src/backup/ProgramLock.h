#pragma once

#include "FileLock.h"

#include <QString>
#include <memory>

namespace backup {

// The running program's hold on its tables' folder: a shared lock on
// ZendraII.lock, which keeps a restore from replacing the tables under it.
// Taking it first finishes or undoes a restore that was interrupted there.
class ProgramLock
{
public:
    // Waits up to waitMs for a restore in progress to end. Returns what the
    // recovery of an interrupted restore did, if anything.
    QString acquire(const QString &dataDir, int waitMs = 15000);
    bool held() const { return m_lock && m_lock->isLocked(); }
    // Why the folder could not be held (a lock file this account may not
    // open, naming its owner, or a restore that did not end in time); empty
    // when it is held, or when the folder cannot be written at all (a
    // read-only medium), where there is nothing a restore could replace.
    // A program that gets a reason must not go on with the tables.
    const QString &refusal() const { return m_refusal; }

private:
    std::unique_ptr<FileLock> m_lock;
    QString m_refusal;
};

// Why lock could not be taken when its file cannot be opened: the file, the
// system's reason and its owner, in Portuguese for the user.
QString lockFileRefusal(const FileLock &lock);

} // namespace backup
