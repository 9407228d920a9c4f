#pragma once

#include <QString>

namespace backup {

// An advisory lock on a file that other processes see: many shared holders
// or one exclusive holder. (QLockFile knows only one holder.) Released on
// destruction and by the system when the process ends.
class FileLock
{
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Neither call waits: false when another process holds a conflicting lock
    // or the file cannot be opened (error() says which).
    bool tryLockShared();
    bool tryLockExclusive();
    void unlock();
    bool isLocked() const { return m_mode != Mode::None; }
    const QString &path() const { return m_path; }
    const QString &error() const { return m_error; }
    // The last failure was another holder's lock, not a file that cannot be opened.
    bool busy() const { return m_busy; }

private:
    enum class Mode
    {
        None,
        Shared,
        Exclusive
    };
    bool lock(Mode mode);

    QString m_path;
    QString m_error;
    bool m_busy = false;
    Mode m_mode = Mode::None;
    qintptr m_handle = -1;
};

// Flushes a written file to the disk; false on failure.
bool syncFileToDisk(const QString &path);
// Renames from over to (replacing it) in one step.
bool replaceFile(const QString &from, const QString &to);

} // namespace backup
