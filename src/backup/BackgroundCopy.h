#pragma once

#include "TakeCopy.h"

#include <QObject>
#include <QPointer>
#include <QThread>

namespace backup {

// Runs takeCopy on a thread of its own, so the windows and other counters
// never wait for it; finished() arrives on the owner's thread.
class BackgroundCopy : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundCopy(QObject *parent = nullptr);
    ~BackgroundCopy() override; // waits for a copy still running

    // Starts a copy unless one is running; dueOnly: only when isCopyDue.
    void start(const QString &dataDir, const QString &copiesDir, int intervalDays,
               const CopyOptions &options, bool dueOnly);
    bool running() const;
    // Runs the event loop until the copy in progress, if any, has finished.
    void wait();
    const CopyResult &lastResult() const { return m_last; }

signals:
    void finished(const backup::CopyResult &result);
    // The running copy's share done, 0 to 100; on the owner's thread.
    void progress(int percent);

private:
    QPointer<QThread> m_thread;
    bool m_pending = false; // started, finished() not yet delivered
    CopyResult m_last;
};

} // namespace backup
