/*
 * Sends a report's pages to a printer while a progress dialog drives the work step by step. Both
 * routes fit the printer to the document's paper before a painter opens the job, then feed a page
 * writer: one unpacks stored pages, the other rebuilds them from the data set through a sink. A
 * run that does not finish aborts the job.
 */
#include "PrintJob.h"

#include "PrintProgressDialog.h"
#include "printing/DevicePageWriter.h"
#include "printing/Notice.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace printing {

PrintJob::PrintJob(QPrinter &printer, QWidget *progressParent)
    : m_printer(printer), m_parent(progressParent)
{
}

bool PrintJob::inRange(int page) const
{
    // A first page of 0 or less means no range, and a last page of 0 or less leaves the end open:
    // from 3 to 0 prints page 3 onwards.
    if (m_printer.printRange() != QPrinter::PageRange || m_printer.fromPage() <= 0)
        return true;
    return page >= m_printer.fromPage() && (m_printer.toPage() <= 0 || page <= m_printer.toPage());
}

void PrintJob::preparePrinter(const PreparedPages &doc)
{
    m_printer.setFullPage(true);
    m_printer.setDocName(doc.title);
    // The printer keeps its own paper and orientation when the pages were
    // made for them; a report that imposes another paper sets it.
    const QSizeF current = m_printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    // Half a millimetre absorbs rounding: paper reported as 209.9 mm wide still matches 210, so
    // the printer keeps its own orientation.
    if (qAbs(current.width() - doc.paper.width()) > 0.5 ||
        qAbs(current.height() - doc.paper.height()) > 0.5) {
        // Portrait applies width and height as given; a landscape setting left over would swap
        // them.
        m_printer.setPageOrientation(QPageLayout::Portrait);
        m_printer.setPageSize(
            QPageSize(doc.paper, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    }
    m_printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool PrintJob::begin(QPainter &painter)
{
    if (painter.begin(&m_printer))
        return true;
    notice(tr("Não foi possível começar a impressão."), tr("Imprimir"));
    return false;
}

QString PrintJob::status(int page)
{
    return tr("Imprimindo a página %1").arg(page);
}

void PrintJob::printRebuilt(const ReportBuilder::Factory &factory)
{
    QPainter painter;
    std::unique_ptr<DevicePageWriter> writer;
    int built = 0;
    // The sink holds writer by reference because it is still null here; it must be made before a
    // page in range arrives.
    auto builder = factory([&](PreparedPage &&page) {
        ++built;
        // Skipped pages are counted too, so the range refers to the report's own page numbers.
        if (inRange(built))
            writer->addPage(page);
    });
    preparePrinter(builder->document());
    // Started before the painter, so a data set that throws here leaves no open job behind.
    builder->start();
    if (!begin(painter))
        return;
    writer = std::make_unique<DevicePageWriter>(m_printer, painter, builder->document());
    PrintProgressDialog progress([&] { return builder->step(); }, [&] { return status(built + 1); },
                                 m_parent);
    bool done = false;
    try {
        done = progress.run();
    } catch (...) {
        m_printer.abort();
        throw;
    }
    if (!done)
        m_printer.abort();
    painter.end();
}

void PrintJob::printPages(const PageStore &pages)
{
    const PreparedPages &doc = pages.header();
    preparePrinter(doc);
    QPainter painter;
    if (!begin(painter))
        return;
    DevicePageWriter writer(m_printer, painter, doc);
    // Counts from 0, while the range and the status count from 1; pages out of range are never
    // unpacked.
    int next = 0;
    PrintProgressDialog progress(
        [&] {
            if (next >= pages.size())
                return false;
            // Unpacked one at a time: a long list never lies whole in memory.
            if (inRange(next + 1))
                writer.addPage(pages.page(next));
            ++next;
            return true;
        },
        [&] { return status(next + 1); }, m_parent);
    if (!progress.run())
        m_printer.abort();
    painter.end();
}

} // namespace printing
