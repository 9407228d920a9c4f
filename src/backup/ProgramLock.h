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

private:
    std::unique_ptr<FileLock> m_lock;
};

} // namespace backup
