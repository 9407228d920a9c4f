#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A folder on a tiny file system of its own (tmpfs), so that writing more
// than it holds fails as on a full disk. Mounting needs root: where it is
// not permitted, mounted() is false and the case skips.
class FullDisk
{
public:
    explicit FullDisk(const QString &size = QStringLiteral("64k"))
    {
        if (!m_dir.isValid())
            return;
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                       QStringLiteral("-o"), QStringLiteral("size=") + size,
                                       QStringLiteral("tmpfs"), m_dir.path()}) == 0;
    }
    ~FullDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // What the folder holds: a failed write must leave nothing behind.
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

#define FULL_DISK(disk)                                                                            \
    do {                                                                                           \
        if (!(disk).mounted())                                                                     \
            QSKIP("mounting a small tmpfs is not permitted here");                                 \
    } while (false)
