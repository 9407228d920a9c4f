#include "Report.h"

#include "CsvExport.h"
#include "PageRenderer.h"
#include "PdfExport.h"
#include "PrintError.h"
#include "ReportBuilder.h"

namespace printing {

Report::Report() = default;

Report::~Report() = default;

void Report::setViewer(std::unique_ptr<ReportViewer> viewer)
{
    m_viewer = std::move(viewer);
}

ReportLayout Report::effectiveLayout() const
{
    ReportLayout l = layout();
    // Until the printer exists, its current paper is the report's default.
    if (!imposesPaper() && m_viewer) {
        if (const std::optional<QSizeF> paper = m_viewer->printerPaper())
            l.paper = *paper;
    }
    return l;
}

int Report::exportPdf(const QString &path)
{
    std::unique_ptr<BackgroundPdfWriter> writer;
    ReportBuilder builder(*this, [&](PreparedPage &&page) { writer->addPage(std::move(page)); });
    // The file first, so that a bad path leaves the cursor where it was.
    writer = std::make_unique<BackgroundPdfWriter>(path, builder.document());
    builder.run();
    return writer->finish();
}

int Report::exportCsv(const QString &path)
{
    store::DataSet *data = dataSet();
    if (!data)
        throw PrintError(QStringLiteral("O relatório não tem dados."));
    QString error;
    const int rows = writeReportCsv(path, effectiveLayout(), *data, &error);
    if (rows < 0)
        throw PrintError(error);
    return rows;
}

} // namespace printing
