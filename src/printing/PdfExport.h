#pragma once

#include "PreparedPages.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace printing {

// Writes pages into a PDF file on a thread of its own, so that drawing and
// compressing one page overlaps the walk that builds the next. Only the
// pages cross threads; the data set stays with the caller.
class BackgroundPdfWriter
{
public:
    // Returns once the file is open; PrintError when it cannot be made.
    BackgroundPdfWriter(const QString &path, const PreparedPages &header);
    ~BackgroundPdfWriter(); // leaves no file when finish() was not reached
    BackgroundPdfWriter(const BackgroundPdfWriter &) = delete;
    BackgroundPdfWriter &operator=(const BackgroundPdfWriter &) = delete;

    // Waits while a few pages are already queued. Rethrows a failure of the writer.
    void addPage(PreparedPage &&page);
    // Writes what is queued and closes the file; returns the number of pages.
    int finish();

private:
    void run(QString path);
    void rethrowFailure();

    PreparedPages m_header;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PreparedPage> m_queue;
    bool m_open = false;
    bool m_closing = false;
    bool m_finishing = false;
    bool m_abandoned = false;
    bool m_stopped = false;
    int m_pages = 0;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace printing
