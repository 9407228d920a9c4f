#pragma once

#include "ReportLayout.h"

#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

namespace store {
class DataSet;
}

namespace printing {

// What shows and prints a report (the preview's side). It lives as long as
// the report, so that printer choices and an open preview stay with it.
class ReportViewer
{
public:
    virtual ~ReportViewer() = default;
    // The paper the printer is set to, once there is a printer.
    virtual std::optional<QSizeF> printerPaper() const = 0;
};

// A band report over a data set: the base of the program's report designs.
class Report
{
public:
    Report();
    virtual ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // Builds the whole report from the data set straight into a PDF file;
    // returns the number of pages.
    int exportPdf(const QString &path);
    // The report's rows as a CSV file for spreadsheets; returns the number of
    // rows. PrintError when the file cannot be written.
    virtual int exportCsv(const QString &path);

    // The layout with the paper it prints on: imposed, or the printer's current one.
    ReportLayout effectiveLayout() const;
    virtual store::DataSet *dataSet() const = 0;

    // The report's design (paper: the one it imposes, or the default).
    virtual ReportLayout layout() const = 0;
    virtual bool imposesPaper() const { return false; }

    ReportViewer *viewer() const { return m_viewer.get(); }
    void setViewer(std::unique_ptr<ReportViewer> viewer);

private:
    std::unique_ptr<ReportViewer> m_viewer;
};

} // namespace printing
