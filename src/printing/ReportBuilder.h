#pragma once

#include "Pagination.h"
#include "PreparedPages.h"
#include "ReportLayout.h"
#include "store/DataSet.h"

#include <functional>
#include <memory>
#include <optional>

namespace store {
class DataSet;
class Field;
} // namespace store

namespace printing {

class Report;

// Walks a data set through a report layout and hands over each page as soon
// as it is complete. Built one record per step() so the caller can let the
// user interface run between records. The walk moves the data set's own
// cursor: first() (which settles a pending change), then next() until eof,
// leaving the cursor on the last record.
class ReportBuilder
{
public:
    // Receives each completed page; document() holds the paper, title and fonts.
    using PageSink = std::function<void(PreparedPage &&page)>;
    // Makes a builder whose pages go to the given sink.
    using Factory = std::function<std::unique_ptr<ReportBuilder>(PageSink)>;

    ReportBuilder(ReportLayout layout, store::DataSet *dataSet, PageSink sink);
    // The report's layout, on the paper it prints on, over its data set.
    ReportBuilder(const Report &report, PageSink sink);

    // The whole report at once: paper, title, fonts and every page.
    static PreparedPages build(const Report &report);

    // Moves to the first record and starts page 1. Throws what the data set throws.
    void start();
    // One record (or, after the last, the closing footer). False once the report is done.
    bool step();
    // start() then step() until done.
    void run();

    bool started() const { return m_started; }
    bool finished() const { return m_finished; }
    int recordsDone() const { return m_recordsDone; }
    // Counting the records reads every key of the data set: asked for only
    // once the first page is out, so that it never delays that page.
    int recordCount() const;
    // Progress in whole steps of 5 %.
    int percent() const;
    int pagesDone() const { return m_pagesDone; }

    // Paper, title and fonts of the pages (no pages: those go to the sink);
    // complete from construction.
    const PreparedPages &document() const { return m_doc; }
    const ReportLayout &layout() const { return m_layout; }

private:
    struct ResolvedControl
    {
        const ReportControl *control;
        quint16 font;
        store::Field *field;
        QString computed; // a function's text, worked out by evaluate()
    };
    // A layout whose length follows its content gets it here, from a build
    // on an endless page.
    static ReportLayout withLength(ReportLayout layout, store::DataSet *dataSet);
    std::vector<ResolvedControl> resolve(const Band &band, bool withFields);
    // Works out the band's computed texts; returns the height it takes.
    static double evaluate(std::vector<ResolvedControl> &band, double height);
    void print(const std::vector<ResolvedControl> &band, double top, bool blankFields = false);
    // Evaluates the band and prints it where it fits, on a new page if need be.
    void printFitting(std::vector<ResolvedControl> &band, double height, bool blankFields = false);
    void finish();
    bool atEnd() const;
    void endPage();
    void beginNextPage();

    ReportLayout m_layout;
    store::DataSet *m_dataSet;
    PageSink m_sink;
    PreparedPages m_doc;
    Pagination m_pagination;
    std::vector<ResolvedControl> m_title, m_header, m_detail, m_footer, m_summary;
    bool m_more = false;     // needData's last answer
    double m_contentEnd = 0; // where the last page's bands end, above its footer
    PreparedPage m_page;
    bool m_started = false;
    bool m_finished = false;
    // Other processes' commits are not taken in under a walk.
    std::optional<store::DataSet::RefreshPause> m_pause;
    int m_recordsDone = 0;
    mutable int m_recordCount = -1; // not counted yet
    int m_pagesDone = 0;
    int m_recordsOnFirstPage = -1;
};

} // namespace printing
