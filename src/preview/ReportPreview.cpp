/*
 * Gives a report one preview window at a time and one printer, both created on demand. The object
 * is stored in the report as its viewer, so later lookups find the same one. Opening a preview
 * wires the window to the report's printer, CSV export and page builder, then starts the build;
 * the blocking variant adds a local event loop until the window closes and then rethrows a build
 * failure.
 */
#include "ReportPreview.h"

#include "PreviewWindow.h"
#include "printing/ReportBuilder.h"

#include <QApplication>
#include <QEventLoop>
#include <QPageSize>
#include <QPrinter>

namespace printing {

ReportPreview::ReportPreview(Report &report) : m_report(report)
{
}

ReportPreview::~ReportPreview()
{
    // The window holds a raw pointer to the printer, so it must go before m_printer, which is
    // destroyed after this body.
    delete m_preview.data();
}

ReportPreview &ReportPreview::of(Report &report)
{
    // The cast also gives null for a viewer of another class, which is then replaced.
    if (auto *own = dynamic_cast<ReportPreview *>(report.viewer()))
        return *own;
    auto *made = new ReportPreview(report);
    report.setViewer(std::unique_ptr<ReportViewer>(made));
    return *made;
}

PreviewWindow *ReportPreview::previewWindow() const
{
    return m_preview;
}

QPrinter &ReportPreview::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // A report that imposes no paper takes the printer's current one.
        if (m_report.imposesPaper())
            m_printer->setPageSize(QPageSize(m_report.layout().paper, QPageSize::Millimeter,
                                             QString(), QPageSize::FuzzyMatch));
    }
    return *m_printer;
}

std::optional<QSizeF> ReportPreview::printerPaper() const
{
    if (!m_printer)
        return std::nullopt;
    return m_printer->pageLayout().fullRect(QPageLayout::Millimeter).size();
}

PreviewWindow *ReportPreview::openPreview()
{
    if (m_preview) {
        m_preview->showMaximized();
        m_preview->raise();
        m_preview->activateWindow();
        return m_preview;
    }
    // A modal window would block a top-level preview; a child of it is usable.
    auto *window = new PreviewWindow(QApplication::activeModalWidget());
    window->setAttribute(Qt::WA_DeleteOnClose);
    const ReportLayout layout = m_report.layout();
    if (!layout.caption.isEmpty())
        window->setWindowTitle(layout.caption);
    window->setPrinter(&printer());
    window->addExportType({QStringLiteral("Planilha CSV"),
                           QStringLiteral("csv"),
                           [this](const QString &path) { m_report.exportCsv(path); }});
    window->setBuilderFactory([this](ReportBuilder::PageSink sink) {
        return std::make_unique<ReportBuilder>(m_report, std::move(sink));
    });
    m_preview = window;
    // A closed preview is gone for the report, though Qt deletes it a little later.
    QObject::connect(window, &PreviewWindow::closed, window, [this] { m_preview = nullptr; });
    window->showMaximized();
    try {
        window->startBuild();
    } catch (...) {
        // A failure to start reaches the caller directly, so the window is closed rather than left
        // open without pages.
        window->close();
        throw;
    }
    return window;
}

void ReportPreview::Preview()
{
    if (m_preview) {
        openPreview();
        return;
    }
    PreviewWindow *window = openPreview();
    std::exception_ptr failure;
    QEventLoop wait;
    QObject::connect(window, &PreviewWindow::closed, &wait, [&] {
        // Read while the window still exists: it deletes itself on close and may be gone when
        // exec() returns.
        failure = window->failure();
        wait.quit();
    });
    // Ends the wait as well when the window is deleted without being closed, as the destructor
    // does.
    QObject::connect(window, &QObject::destroyed, &wait, &QEventLoop::quit);
    wait.exec();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace printing
