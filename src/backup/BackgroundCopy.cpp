/*
 * Runs one copy at a time on a worker thread and reports back through queued calls on the owner's
 * thread. The worker fills a shared result, which the finished handler stores before it emits
 * finished(); until then running() stays true, even if the thread has ended.
 */
#include "BackgroundCopy.h"

#include "CopyFolder.h"

#include <QEventLoop>

namespace backup {

BackgroundCopy::BackgroundCopy(QObject *parent) : QObject(parent)
{
}

// Blocks until the thread ends. The QPointer is null once deleteLater has run, so the thread is
// not deleted twice.
BackgroundCopy::~BackgroundCopy()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool BackgroundCopy::running() const
{
    return m_pending;
}

void BackgroundCopy::start(const QString &dataDir, const QString &copiesDir, int intervalDays,
                           const CopyOptions &options, bool dueOnly)
{
    if (running() || intervalDays <= 0)
        return;
    auto result = std::make_shared<CopyResult>();
    result->status = CopyResult::Status::Skipped;
    CopyOptions withProgress = options;
    // The caller's own callback runs on the copy's thread and must not touch widgets; the progress
    // signal is the way to reach them.
    withProgress.progress = [this, given = options.progress](int percent) {
        if (given)
            given(percent);
        // Queued to the owner's thread, as the copy's own thread emits it.
        QMetaObject::invokeMethod(this, [this, percent] { emit progress(percent); });
    };
    QThread *thread = QThread::create([=] {
        // Checked on the thread: listing a slow folder must not hold up start-up.
        if (!dueOnly || isCopyDue(copiesDir, intervalDays, QDateTime::currentDateTime()))
            *result = takeCopy(dataDir, copiesDir, withProgress);
    });
    connect(thread, &QThread::finished, this, [this, thread, result] {
        m_last = *result;
        m_pending = false;
        thread->deleteLater();
        emit finished(*result);
    });
    m_thread = thread;
    m_pending = true;
    thread->start(QThread::LowPriority);
}

void BackgroundCopy::wait()
{
    if (!running())
        return;
    QEventLoop loop;
    connect(this, &BackgroundCopy::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace backup
