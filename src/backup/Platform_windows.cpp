// File locks, flushing and replacing renames on Windows.
#include "FileLock.h"

#include <windows.h>

namespace backup {

namespace {
HANDLE asHandle(qintptr h)
{
    return reinterpret_cast<HANDLE>(h);
}

// Sharing everything lets several programs have the lock file open at once; without it a second
// open would fail and be reported as an open error instead of a busy lock.
HANDLE openFile(const QString &path, DWORD access, DWORD disposition)
{
    return CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
} // namespace

FileLock::FileLock(const QString &path) : m_path(path)
{
}

FileLock::~FileLock()
{
    unlock();
    if (m_handle != -1)
        CloseHandle(asHandle(m_handle));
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
    m_busy = false;
    // -1 is INVALID_HANDLE_VALUE as an integer and marks a file not opened yet.
    if (m_handle == -1) {
        HANDLE h = openFile(m_path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
        if (h == INVALID_HANDLE_VALUE) {
            m_error = QStringLiteral("erro %1 ao abrir").arg(GetLastError());
            return false;
        }
        m_handle = reinterpret_cast<qintptr>(h);
    }
    // Windows cannot change a lock's kind in place.
    unlock();
    // A zeroed OVERLAPPED starts the range at offset 0, and the call below locks one byte. Windows
    // allows a lock past the end of a file, so an empty lock file will do.
    OVERLAPPED at{};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
    if (mode == Mode::Exclusive)
        flags |= LOCKFILE_EXCLUSIVE_LOCK;
    if (!LockFileEx(asHandle(m_handle), flags, 0, 1, 0, &at)) {
        m_busy = true;
        m_error = QStringLiteral("em uso por outro programa");
        return false;
    }
    m_mode = mode;
    return true;
}

void FileLock::unlock()
{
    if (m_handle != -1 && m_mode != Mode::None) {
        // Must name the same range that lock() took: one byte at offset 0.
        OVERLAPPED at{};
        UnlockFileEx(asHandle(m_handle), 0, 1, 0, &at);
    }
    m_mode = Mode::None;
}

bool syncFileToDisk(const QString &path)
{
    // FlushFileBuffers needs write access, and OPEN_EXISTING makes a missing file a failure
    // instead of creating an empty one.
    HANDLE h = openFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    return ok;
}

bool replaceFile(const QString &from, const QString &to)
{
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of turning into a slow
    // copy.
    return MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()),
                       reinterpret_cast<const wchar_t *>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace backup
