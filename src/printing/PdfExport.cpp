/*
 * Hands finished pages from the calling thread to a worker that writes them into a PDF. A bounded
 * queue joins the two, and one mutex and one condition variable guard it together with the state
 * flags. An exception on the worker is stored and thrown again on the caller's side. finish() lets
 * the queue drain before the file is completed, while destruction without it drops what is still
 * queued.
 */
#include "PdfExport.h"

#include "PdfWriter.h"

namespace printing {

namespace {
// Enough to keep the writer busy; the rest of the report waits its turn.
constexpr size_t maxQueued = 8;
} // namespace

BackgroundPdfWriter::BackgroundPdfWriter(const QString &path, const PreparedPages &header)
    : m_header(header)
{
    m_header.pages.clear();
    m_thread = std::thread(&BackgroundPdfWriter::run, this, path);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_open || m_stopped; });
    // The destructor does not run when a constructor throws, and destroying a joinable std::thread
    // ends the program, so the thread is joined first.
    if (m_failure) {
        lock.unlock();
        m_thread.join();
        std::rethrow_exception(m_failure);
    }
}

BackgroundPdfWriter::~BackgroundPdfWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        // After finish() this stays false, so a completed file is kept.
        m_abandoned = !m_finishing;
        m_queue.clear();
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundPdfWriter::run(QString path)
{
    try {
        PdfWriter writer(path, m_header);
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
        for (;;) {
            PreparedPage page;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queue.empty() || m_closing; });
                // Closing takes effect only once the queue is empty, so finish() loses no page.
                if (m_queue.empty())
                    break;
                page = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_changed.notify_all();
            // Drawn without the lock, so addPage() can queue more meanwhile.
            writer.addPage(page);
        }
        bool abandoned;
        {
            std::lock_guard lock(m_mutex);
            abandoned = m_abandoned;
        }
        // A report cut short leaves no file that could pass for the whole one:
        // the writer goes without finishing, and its temporary file with it.
        if (!abandoned) {
            writer.finish();
            std::lock_guard lock(m_mutex);
            m_pages = writer.pageCount();
        }
    } catch (...) {
        std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

void BackgroundPdfWriter::addPage(PreparedPage &&page)
{
    std::unique_lock lock(m_mutex);
    // m_stopped ends the wait when the worker failed with the queue full; nothing would make room
    // any more.
    m_changed.wait(lock, [this] { return m_queue.size() < maxQueued || m_stopped; });
    if (m_failure)
        std::rethrow_exception(m_failure);
    m_queue.push_back(std::move(page));
    lock.unlock();
    m_changed.notify_all();
}

int BackgroundPdfWriter::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        m_finishing = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_failure)
        std::rethrow_exception(m_failure);
    return m_pages;
}

} // namespace printing
