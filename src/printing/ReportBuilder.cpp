/*
 * Turns a layout's bands into positioned page items, one record at a time. start() opens the walk,
 * resolves the controls and prints the title and column header; each step() prints one detail and
 * moves on, and the closing step prints the summary and the last footer. A band is evaluated
 * before it is placed, because computed texts can make it taller. print() gathers items in m_page,
 * which endPage() hands to the sink. Rows come from the data set or from the layout's needData,
 * and atEnd() hides which.
 */
#include "ReportBuilder.h"
#include "PrintError.h"

#include "PageRenderer.h"
#include "Report.h"
#include "ReportFonts.h"
#include "store/DataSet.h"
#include "store/DatasetError.h"

#include <QCoreApplication>

#include <algorithm>

namespace printing {

// The length is where the bands end plus footer and bottom margin: content down to 120 mm, a 10 mm
// footer and a 10 mm margin give 140 mm. The measuring build is a full walk, so the cursor moves
// and needData and the compute functions run here once before the real build; they must give the
// same answers again from row 0.
ReportLayout ReportBuilder::withLength(ReportLayout layout, store::DataSet *dataSet)
{
    if (!layout.lengthFromContent)
        return layout;
    ReportLayout endless = layout;
    // Without this the nested constructor would measure again, without end.
    endless.lengthFromContent = false;
    // A kilometre of paper, so that the bands stay on one page.
    endless.paper.setHeight(1e6);
    // With an empty sink endPage() drops the page; only m_contentEnd is wanted.
    ReportBuilder measure(std::move(endless), dataSet, PageSink());
    measure.run();
    layout.paper.setHeight(measure.m_contentEnd + layout.pageFooter.height + layout.bottomMargin);
    return layout;
}

// The order of the members matters: m_pagination takes its measures from m_layout, which must have
// its final length by then.
ReportBuilder::ReportBuilder(ReportLayout layout, store::DataSet *dataSet, PageSink sink)
    : m_layout(withLength(std::move(layout), dataSet)), m_dataSet(dataSet), m_sink(std::move(sink)),
      m_pagination(m_layout.paper.height(), m_layout.topMargin, m_layout.bottomMargin,
                   m_layout.pageFooter.height)
{
    installReportFonts();
    m_doc.paper = m_layout.paper;
    m_doc.title = m_layout.caption;
    // The font table is complete before the first page, so that a writer can start at once.
    for (const Band *band : {&m_layout.title, &m_layout.columnHeader, &m_layout.detail,
                             &m_layout.pageFooter, &m_layout.summary})
        for (const ReportControl &c : band->controls)
            m_doc.fontIndex(c.font);
}

ReportBuilder::ReportBuilder(const Report &report, PageSink sink)
    : ReportBuilder(report.effectiveLayout(), report.dataSet(), std::move(sink))
{
}

PreparedPages ReportBuilder::build(const Report &report)
{
    // Outlives the builder, whose sink refers to it; document() itself never holds pages.
    std::vector<PreparedPage> pages;
    ReportBuilder builder(report,
                          [&pages](PreparedPage &&page) { pages.push_back(std::move(page)); });
    builder.run();
    PreparedPages doc = builder.document();
    doc.pages = std::move(pages);
    return doc;
}

// Finds the fields by name once, so that printing a record needs no lookup. The results point into
// the band's controls, so m_layout must not change afterwards. Without withFields a FieldText
// control keeps a null field and prints an empty text.
std::vector<ReportBuilder::ResolvedControl> ReportBuilder::resolve(const Band &band,
                                                                   bool withFields)
{
    std::vector<ResolvedControl> out;
    out.reserve(band.controls.size());
    for (const ReportControl &c : band.controls) {
        store::Field *field = nullptr;
        if (c.kind == ControlKind::FieldText && withFields && m_dataSet)
            field = &m_dataSet->fieldByName(c.field);
        out.push_back({&c, m_doc.fontIndex(c.font), field, QString()});
    }
    return out;
}

// The height only grows, to the lowest edge of the computed contents: three lines of 5 mm from top
// 2 need 2 + 3 * 5 = 17, so a 10 mm band becomes 17 mm and a 20 mm band stays. Empty QR codes take
// no room.
double ReportBuilder::evaluate(std::vector<ResolvedControl> &band, double height)
{
    for (ResolvedControl &rc : band) {
        const ReportControl &c = *rc.control;
        if (c.kind != ControlKind::Computed && c.kind != ControlKind::QrCode)
            continue;
        rc.computed = c.compute ? c.compute() : QString();
        if (c.kind == ControlKind::QrCode && !rc.computed.isEmpty())
            height = std::max(height, c.top + c.boxHeight);
        else if (c.kind == ControlKind::Computed && c.lineHeight > 0)
            height = std::max(height, c.top + double(rc.computed.count(QLatin1Char('\n')) + 1) *
                                                  c.lineHeight);
    }
    return height;
}

void ReportBuilder::printFitting(std::vector<ResolvedControl> &band, double height,
                                 bool blankFields)
{
    // Evaluated ahead of a page break, which works out only the footer and header again; this
    // band's texts stay as they are for print().
    const double h = evaluate(band, height);
    if (!m_pagination.fits(h))
        beginNextPage();
    print(band, m_pagination.place(h), blankFields);
}

void ReportBuilder::finish()
{
    // The summary may itself open a new page, so the last footer has to come after it.
    if (!m_summary.empty())
        printFitting(m_summary, m_layout.summary.height);
    endPage();
    m_finished = true;
    m_pause.reset();
}

void ReportBuilder::start()
{
    if (m_started)
        return;
    if (m_layout.needData) {
        m_more = m_layout.needData(0);
    } else {
        if (!m_dataSet)
            throw PrintError(QCoreApplication::translate(
                "printing", "Os dados do relatório não estão abertos."));
        // Settles a pending change before anything is printed.
        m_dataSet->first();
        m_pause.emplace(*m_dataSet);
    }
    // Resolved and evaluated only once the first row is ready, since the title's and header's
    // computed texts may read it.
    m_title = resolve(m_layout.title, false);
    m_header = resolve(m_layout.columnHeader, false);
    m_detail = resolve(m_layout.detail, true);
    m_footer = resolve(m_layout.pageFooter, false);
    m_summary = resolve(m_layout.summary, false);
    // An exception before this point leaves the builder unstarted, and the next start() begins
    // again.
    m_started = true;

    print(m_title, m_pagination.place(evaluate(m_title, m_layout.title.height)));
    // An empty report has no column header: the blank detail goes under the title.
    if (!atEnd())
        print(m_header, m_pagination.place(evaluate(m_header, m_layout.columnHeader.height)));
}

// With three records the first three calls return true and the fourth prints the summary and
// footer and returns false. Further calls do nothing.
bool ReportBuilder::step()
{
    if (!m_started)
        start();
    if (m_finished)
        return false;
    // Closed under the walk (the walk yields between records): a cut-short
    // report must not pass for a whole one.
    if (!m_layout.needData && !m_dataSet->active()) {
        m_pause.reset();
        throw store::DatasetError(m_dataSet->name(), QLatin1String(store::msg::closedDataset));
    }
    // No record done and none to come: the detail is printed once with blank fields, and the
    // report closes in the same step.
    const bool empty = m_recordsDone == 0 && atEnd();
    if (atEnd() && !empty) {
        finish();
        return false;
    }
    printFitting(m_detail, m_layout.detail.height, empty);
    if (empty) {
        finish();
        return false;
    }
    ++m_recordsDone;
    // The number of rows done is also the index of the next row, as rows count from 0.
    if (m_layout.needData)
        m_more = m_layout.needData(m_recordsDone);
    else
        m_dataSet->next();
    return true;
}

bool ReportBuilder::atEnd() const
{
    return m_layout.needData ? !m_more : m_dataSet->eof();
}

void ReportBuilder::run()
{
    start();
    while (step()) {
    }
}

// Kept after the first success. When the data set throws, m_recordCount stays -1 and a later call
// counts again. Rows from needData without a rowCount give 0, which holds percent() at 0 until the
// end.
int ReportBuilder::recordCount() const
{
    if (m_recordCount < 0 && m_layout.rowCount)
        m_recordCount = m_layout.rowCount();
    else if (m_recordCount < 0 && m_dataSet && !m_layout.needData)
        m_recordCount = m_dataSet->recordCount();
    return std::max(m_recordCount, 0);
}

// If 30 records fit on page 1, step 31 ends that page and leaves a difference of 1; counting
// starts after step 32.
int ReportBuilder::percent() const
{
    if (m_finished)
        return 100;
    // The first page is shown (the step that ends it also places the next
    // record) before the records are counted.
    if (m_pagesDone == 0 || m_recordsDone - m_recordsOnFirstPage < 2)
        return 0;
    int count = 0;
    try {
        count = recordCount();
    } catch (const store::DataError &) {
        return 0; // keys locked away right now: counted at a later step
    }
    if (count <= 0)
        return 0;
    // Multiplied in 64 bits, as an int would overflow past some 21 million records. 37 of 80 gives
    // 46, rounded down to 45; the cap covers more rows done than counted.
    const int p = int(std::min<qint64>(100, qint64(m_recordsDone) * 100 / count));
    return p - p % 5;
}

void ReportBuilder::beginNextPage()
{
    // Before newPage(), because the footer prints the number of the page being closed.
    endPage();
    m_pagination.newPage();
    print(m_header, m_pagination.place(evaluate(m_header, m_layout.columnHeader.height)));
}

void ReportBuilder::endPage()
{
    // Read before the footer is printed, as withLength() adds the footer's height itself.
    m_contentEnd = m_pagination.y();
    // The returned height is not used: the footer starts at footerTop() however long its texts
    // are.
    evaluate(m_footer, m_layout.pageFooter.height);
    print(m_footer, m_pagination.footerTop());
    if (++m_pagesDone == 1)
        m_recordsOnFirstPage = m_recordsDone;
    PreparedPage done;
    // Leaves m_page empty for the next page, with room reserved for as many items as this one had.
    done.items.swap(m_page.items);
    m_page.items.reserve(done.items.size());
    if (m_sink)
        m_sink(std::move(done));
}

void ReportBuilder::print(const std::vector<ResolvedControl> &band, double top, bool blankFields)
{
    for (const ResolvedControl &rc : band) {
        const ReportControl &c = *rc.control;
        PageItem item;
        item.kind = ItemKind::Text;
        item.anchor = c.anchor;
        item.font = rc.font;
        item.color = c.color;
        item.x = c.x;
        item.y = top + c.top;
        switch (c.kind) {
        case ControlKind::Label:
            item.text = c.text;
            break;
        case ControlKind::FieldText:
            // A blank field still yields an item, so a line along its box is drawn all the same.
            if (!blankFields && rc.field)
                item.text = rc.field->displayText();
            break;
        case ControlKind::PageNumber:
            item.text = c.text + QString::number(m_pagination.page());
            // Replaces the control's own x: paper 210 mm wide with a 10 mm margin puts it at 200.
            item.x = m_layout.paper.width() - m_layout.rightMargin;
            break;
        case ControlKind::Computed:
            // Nothing to draw: no item, so that alternative texts cost nothing.
            if (blankFields || rc.computed.isEmpty())
                continue;
            // All lines but the last are added here; the last goes on as the item itself. With a
            // lineHeight of 5, three lines lie 0, 5 and 10 mm below the control's top.
            if (c.lineHeight > 0 && rc.computed.contains(QLatin1Char('\n'))) {
                const QStringList lines = rc.computed.split(QLatin1Char('\n'));
                for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                    PageItem line = item;
                    line.text = lines[i];
                    line.y = top + c.top + double(i) * c.lineHeight;
                    m_page.items.push_back(std::move(line));
                }
                item.text = lines.last();
                item.y = top + c.top + double(lines.size() - 1) * c.lineHeight;
            } else {
                item.text = rc.computed;
            }
            break;
        case ControlKind::QrCode:
            if (blankFields || rc.computed.isEmpty())
                continue;
            item.kind = ItemKind::QrCode;
            item.text = rc.computed;
            item.x2 = c.x + c.boxWidth;
            item.y2 = item.y + c.boxHeight;
            m_page.items.push_back(std::move(item));
            // Goes on to the next control: the item has been moved from and must not be added
            // again below.
            continue;
        }
        m_page.items.push_back(std::move(item));
        if (c.bottomLine > 0 && c.boxWidth > 0) {
            PageItem line;
            line.kind = ItemKind::Line;
            line.color = 0xff000000;
            line.x = c.x;
            line.x2 = c.x + c.boxWidth;
            line.y = line.y2 = top + c.top + c.boxHeight;
            line.lineWidth = c.bottomLine;
            m_page.items.push_back(std::move(line));
        }
    }
}

} // namespace printing
