#pragma once

#include "printing/PageStore.h"
#include "printing/PreparedPages.h"
#include "printing/ReportBuilder.h"

#include <QCoreApplication>

class QPainter;
class QPrinter;
class QWidget;

namespace printing {

// One print on a report's printer, under the progress dialog: the pages
// already prepared, or the report built again from its data set straight
// onto the printer. Only the pages of the printer's range are printed; the
// printer takes the pages' paper when it has another, and cancelling the
// progress aborts the job.
class PrintJob
{
    Q_DECLARE_TR_FUNCTIONS(PrintJob)
public:
    PrintJob(QPrinter &printer, QWidget *progressParent);

    void printPages(const PageStore &pages);
    // Throws what the data set throws, after aborting the job.
    void printRebuilt(const ReportBuilder::Factory &factory);

private:
    void preparePrinter(const PreparedPages &doc);
    bool inRange(int page) const;
    bool begin(QPainter &painter);
    static QString status(int page);

    QPrinter &m_printer;
    QWidget *m_parent;
};

} // namespace printing
