/*
 * Checks the existing files one by one on a separate thread, joins the reports into one text and
 * queues it for the object's own thread.
 */
#include "QuickCheck.h"

#include "Integrity.h"

#include <QFileInfo>

namespace store {

QuickCheck::QuickCheck(QStringList files, std::function<void(const QString &)> onDamage,
                       std::function<QString()> advice)
    : m_onDamage(std::move(onDamage))
{
    m_thread = std::thread(
        [this, files = std::move(files), advice = std::move(advice), cancel = m_cancel] {
            QStringList reports;
            for (const QString &path : files)
                if (!cancel->load() && QFileInfo::exists(path))
                    if (QString report = damageReport(path, *cancel); !report.isEmpty())
                        reports << report;
            if (!reports.isEmpty() && advice && !cancel->load())
                if (const QString text = advice(); !text.isEmpty())
                    reports << text;
            // The queued call runs from the event loop of the object's thread; Qt discards it if
            // the object is destroyed first.
            if (!cancel->load() && !reports.isEmpty())
                QMetaObject::invokeMethod(
                    this,
                    [this, text = reports.join(QLatin1Char('\n'))] {
                        if (m_onDamage)
                            m_onDamage(text);
                    },
                    Qt::QueuedConnection);
            m_running = false;
        });
}

QuickCheck::~QuickCheck()
{
    // Cancel comes before the join to shorten the wait. The join is needed because the thread uses
    // this object's members.
    m_cancel->store(true);
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace store
