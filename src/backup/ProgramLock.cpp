/*
 * Settles a restore that was cut short, then holds the tables' folder with a shared lock. One try
 * at the exclusive lock shows whether anyone else is there; only if it succeeds does recovery run.
 * The shared lock is then polled for, with the recovery's text returned and a failure left in
 * m_refusal, so callers need to look at both.
 */
#include "ProgramLock.h"

#include "Restore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace backup {

QString lockFileRefusal(const FileLock &lock)
{
    const QFileInfo file(lock.path());
    const QString owner = file.owner();
    // The three-argument arg() fills all places in one pass, so a "%2" inside the path is not
    // replaced.
    return QStringLiteral("Não foi possível usar o arquivo de trava \"%1\" (%2)%3. Peça a quem "
                          "cuida deste computador que dê acesso a ele a esta conta, ou que o "
                          "apague com o programa fechado em todos os balcões.")
        .arg(QDir::toNativeSeparators(file.absoluteFilePath()), lock.error(),
             owner.isEmpty() ? QString() : QStringLiteral(", que pertence a %1").arg(owner));
}

QString ProgramLock::acquire(const QString &dataDir, int waitMs)
{
    m_lock = std::make_unique<FileLock>(QDir(dataDir).filePath(QLatin1String(programLockName)));
    QString recovered;
    if (m_lock->tryLockExclusive()) {
        recovered = recoverInterruptedRestore(dataDir);
        m_lock->unlock();
    }
    m_refusal.clear();
    const QDeadlineTimer deadline(waitMs);
    while (!m_lock->tryLockShared()) {
        // A folder we cannot write (a read-only medium) gets no lock at all.
        if (!QFileInfo(dataDir).isWritable() && !m_lock->busy())
            return recovered;
        // Not busy means the file could not be opened, which waiting would not cure.
        if (!m_lock->busy()) {
            m_refusal = lockFileRefusal(*m_lock);
            return recovered;
        }
        // Checked after an attempt, so waitMs 0 still tries once; 15000 allows about 150 tries.
        if (deadline.hasExpired()) {
            m_refusal = QStringLiteral("Uma restauração das tabelas está em andamento em \"%1\". "
                                       "Espere que ela termine e abra o programa de novo.")
                            .arg(QDir::toNativeSeparators(dataDir));
            return recovered;
        }
        QThread::msleep(100);
    }
    return recovered;
}

} // namespace backup
