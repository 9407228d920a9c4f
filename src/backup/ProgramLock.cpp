#include "ProgramLock.h"

#include "Restore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace backup {

QString ProgramLock::acquire(const QString &dataDir, int waitMs)
{
    m_lock = std::make_unique<FileLock>(QDir(dataDir).filePath(QLatin1String(programLockName)));
    QString recovered;
    if (m_lock->tryLockExclusive()) {
        recovered = recoverInterruptedRestore(dataDir);
        m_lock->unlock();
    }
    // A folder we cannot write (a read-only medium) gets no lock at all.
    const QDeadlineTimer deadline(waitMs);
    while (!m_lock->tryLockShared() && QFileInfo::exists(m_lock->path()) && !deadline.hasExpired())
        QThread::msleep(100);
    return recovered;
}

} // namespace backup
