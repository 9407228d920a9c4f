#include "Report.h"

#include "PageRenderer.h"
#include "PdfExport.h"
#include "PreviewWindow.h"
#include "ReportBuilder.h"

#include <QApplication>
#include <QEventLoop>
#include <QPageSize>
#include <QPrinter>

namespace printing {

Report::Report() = default;

PreviewWindow *Report::previewWindow() const
{
    return m_preview;
}

Report::~Report()
{
    delete m_preview.data();
}

QPrinter &Report::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // A report that imposes no paper takes the printer's current one.
        if (imposesPaper())
            m_printer->setPageSize(
                QPageSize(layout().paper, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    }
    return *m_printer;
}

ReportLayout Report::effectiveLayout() const
{
    ReportLayout l = layout();
    // Until the printer exists, its current paper is the report's default.
    if (!imposesPaper() && m_printer)
        l.paper = m_printer->pageLayout().fullRect(QPageLayout::Millimeter).size();
    return l;
}

PreviewWindow *Report::openPreview()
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
    if (!layout().caption.isEmpty())
        window->setWindowTitle(layout().caption);
    window->setPrinter(&printer());
    window->setBuilderFactory([this](ReportBuilder::PageSink sink) {
        return std::make_unique<ReportBuilder>(effectiveLayout(), dataSet(), std::move(sink));
    });
    m_preview = window;
    // A closed preview is gone for the report, though Qt deletes it a little later.
    QObject::connect(window, &PreviewWindow::closed, window, [this] { m_preview = nullptr; });
    window->showMaximized();
    try {
        window->startBuild();
    } catch (...) {
        window->close();
        throw;
    }
    return window;
}

void Report::Preview()
{
    if (m_preview) {
        openPreview();
        return;
    }
    PreviewWindow *window = openPreview();
    std::exception_ptr failure;
    QEventLoop wait;
    QObject::connect(window, &PreviewWindow::closed, &wait, [&] {
        failure = window->failure();
        wait.quit();
    });
    QObject::connect(window, &QObject::destroyed, &wait, &QEventLoop::quit);
    wait.exec();
    if (failure)
        std::rethrow_exception(failure);
}

int Report::exportPdf(const QString &path)
{
    std::unique_ptr<BackgroundPdfWriter> writer;
    ReportBuilder builder(effectiveLayout(), dataSet(),
                          [&](PreparedPage &&page) { writer->addPage(std::move(page)); });
    // The file first, so that a bad path leaves the cursor where it was.
    writer = std::make_unique<BackgroundPdfWriter>(path, builder.document());
    builder.run();
    return writer->finish();
}

} // namespace printing
