#pragma once

#include "printing/Report.h"

#include <QPointer>
#include <memory>

class QPrinter;

namespace printing {

class PreviewWindow;

// A report's preview window and printer.
class ReportPreview final : public ReportViewer
{
public:
    // The report's own, made on first use and kept with the report.
    static ReportPreview &of(Report &report);
    ~ReportPreview() override;

    // Builds the pages into the preview window and returns when it closes;
    // the other windows stay usable meanwhile. A second call while the
    // preview is open brings it to the front and returns.
    void Preview();
    // The same without waiting: the preview open on this report.
    PreviewWindow *openPreview();
    PreviewWindow *previewWindow() const;

    // The report's printer; choices made in printer set-up stay with it.
    QPrinter &printer();
    std::optional<QSizeF> printerPaper() const override;

private:
    explicit ReportPreview(Report &report);

    Report &m_report;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<PreviewWindow> m_preview;
};

} // namespace printing
