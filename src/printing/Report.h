#pragma once

#include "ReportLayout.h"

#include <QPointer>
#include <QString>
#include <memory>

class QPrinter;

namespace store {
class DataSet;
}

namespace printing {

class PreviewWindow;

// A band report over a data set: the base of the program's report modules.
class Report
{
public:
    Report();
    virtual ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // Builds the pages into the preview window and returns when it closes;
    // the other windows stay usable meanwhile. A second call while the
    // preview is open brings it to the front and returns.
    void Preview();
    // The same without waiting: the preview open on this report.
    PreviewWindow *openPreview();
    PreviewWindow *previewWindow() const;

    // Builds the whole report from the data set straight into a PDF file;
    // returns the number of pages.
    int exportPdf(const QString &path);

    // The layout with the paper it prints on: imposed, or the printer's current one.
    ReportLayout effectiveLayout() const;
    virtual store::DataSet *dataSet() const = 0;

    // The report's printer; choices made in printer set-up stay with it.
    QPrinter &printer();

protected:
    // The report's design (paper: the one it imposes, or the default).
    virtual ReportLayout layout() const = 0;
    virtual bool imposesPaper() const { return false; }

private:
    std::unique_ptr<QPrinter> m_printer;
    QPointer<PreviewWindow> m_preview;
};

} // namespace printing
