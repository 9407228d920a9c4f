// File locks, flushing and replacing renames on POSIX systems.
#include "FileLock.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace backup {

namespace {
// An absent lock file is created empty, its 0666 narrowed by the umask. O_CLOEXEC matters because
// a program started from here would otherwise inherit the descriptor and could keep the flock
// alive after this one exits.
int openForLock(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}
} // namespace

FileLock::FileLock(const QString &path) : m_path(path)
{
}

FileLock::~FileLock()
{
    unlock();
    if (m_handle >= 0)
        ::close(int(m_handle));
}

bool FileLock::tryLockShared()
{
    return lock(Mode::Shared);
}

bool FileLock::tryLockExclusive()
{
    return lock(Mode::Exclusive);
}

bool FileLock::lock(Mode mode)
{
    // Cleared first, so that a failed open is not taken for a lock held elsewhere;
    // ProgramLock::acquire retries only while busy.
    m_busy = false;
    // The descriptor outlives unlock() and failed attempts, so a retry reuses it.
    if (m_handle < 0) {
        m_handle = openForLock(m_path);
        if (m_handle < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    // flock, not fcntl: fcntl locks vanish when any descriptor of the file
    // in this process is closed.
    const int op = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (::flock(int(m_handle), op) != 0) {
        m_busy = errno == EWOULDBLOCK;
        m_error = errno == EWOULDBLOCK ? QStringLiteral("em uso por outro programa")
                                       : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_mode = mode;
    return true;
}

void FileLock::unlock()
{
    if (m_handle >= 0 && m_mode != Mode::None)
        ::flock(int(m_handle), LOCK_UN);
    m_mode = Mode::None;
}

bool syncFileToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool replaceFile(const QString &from, const QString &to)
{
    // rename swaps the name in one step, so a reader finds either the old file or the new one. It
    // fails when the two paths are on different file systems.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace backup
