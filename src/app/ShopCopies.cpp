/*
 * Ties the folder lock, the copy settings and one background copier together. open must come
 * first, since it sets the folder and settings that the later calls use; setTablesOpen then
 * decides whether startIfDue and finish may start a copy. Results come back through report.
 */
#include "ShopCopies.h"

#include "CopyProgress.h"
#include "backup/CopyFolder.h"
#include "backup/TakeCopy.h"
#include "ui/MessageBoxes.h"

#include <QObject>
#include <memory>

namespace {
const QString title = QStringLiteral("Cópia de segurança");
}

bool ShopCopies::open(const QString &dataDir, const QString &iniPath)
{
    m_dataDir = dataDir;
    m_settings = backup::CopySettings::load(iniPath);
    for (const QString &problem : m_settings.problems)
        ui::warningBox(problem, title);
    // The returned text tells of a recovery and does not stop the program; only a refusal does.
    const QString recovered = m_lock.acquire(dataDir);
    if (!recovered.isEmpty())
        ui::warningBox(recovered, title);
    if (!m_lock.refusal().isEmpty()) {
        ui::standardErrorBox(m_lock.refusal() + QStringLiteral(" O programa será encerrado"));
        return false;
    }
    QObject::connect(&m_copy, &backup::BackgroundCopy::finished,
                     [this](const backup::CopyResult &r) { report(r); });
    return true;
}

void ShopCopies::startIfDue()
{
    if (!m_tablesOpen)
        return;
    backup::CopyOptions options;
    options.keep = m_settings.keep;
    m_copy.start(m_dataDir, backup::defaultCopiesFolder(m_dataDir), m_settings.intervalDays,
                 options, true);
}

void ShopCopies::finish(bool copyNow)
{
    // The other windows are gone: this one says what the program still does.
    std::unique_ptr<CopyProgress> shown;
    // Makes the window only while a copy runs and none is shown yet, so it can be called before
    // both waits.
    auto show = [&shown, this] {
        if (!m_copy.running() || shown)
            return;
        shown = std::make_unique<CopyProgress>();
        QObject::connect(&m_copy, &backup::BackgroundCopy::progress, shown.get(),
                         &CopyProgress::setPercent);
        shown->show();
    };
    show();
    // A copy begun at start-up may lack later changes, so it is waited for and a new one is
    // started below.
    m_copy.wait();
    if (!copyNow || !m_tablesOpen)
        return;
    backup::CopyOptions options;
    options.keep = m_settings.keep;
    // Differs from the call in startIfDue only in the last argument: this copy is made whether or
    // not the interval has passed.
    m_copy.start(m_dataDir, backup::defaultCopiesFolder(m_dataDir), m_settings.intervalDays,
                 options, false);
    // The window from the first wait is kept, so its bar goes back to the start for the second
    // copy.
    if (shown)
        shown->setPercent(0);
    show();
    m_copy.wait();
}

QString ShopCopies::copyBeforeUpgrade() const
{
    return backup::copyBeforeUpgrade(m_dataDir, m_settings.keep);
}

void ShopCopies::report(const backup::CopyResult &result)
{
    // Shrinkage and failure have separate flags, so one result can show both warnings, each at
    // most once per run. Each flag is set before its box opens, so a result arriving meanwhile
    // does not open a second one.
    if (!result.shrunk.isEmpty() && !m_shrinkShown) {
        m_shrinkShown = true;
        ui::warningBox(result.shrunk, title);
    }
    if (result.status != backup::CopyResult::Status::Failed || m_failureShown)
        return;
    m_failureShown = true;
    ui::warningBox(result.message, title);
}

QString ShopCopies::restoreAdvice() const
{
    // The folder is empty until open has run, and then there is no advice to give.
    return m_dataDir.isEmpty() ? QString() : backup::restoreAdvice(m_dataDir);
}
