/*
 * Lays the dashboard figures out as A4 pages and writes them to a PDF. A PanelWriter holds the
 * document being built and a cursor, m_y, in millimetres from the top of the last page; text is
 * placed at the cursor and the calling step moves it down. Each figure opens a page, then gets its
 * title, the chart picture if there is one, and the table, which opens further pages when it runs
 * out of room. panelPages() drives this for a list of figures and takes the document at the end;
 * writePanelPdf() passes the result to the PDF writer.
 */
#include "PanelPages.h"

#include "Charts.h"
#include "printing/PdfWriter.h"
#include "printing/PrintError.h"

#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <memory>

namespace dashboard {

namespace {

using printing::Anchor;
using printing::ItemKind;
using printing::PageItem;

constexpr double paperWidth = 210;
constexpr double paperHeight = 297;
constexpr double marginMm = 15;
constexpr double chartHeightMm = 110;
constexpr double rowMm = 5.5;
// The chart is drawn at a screen size and at twice its pixels, then placed
// on the paper, so that its texts keep their proportions and stay sharp.
constexpr int chartWidthPx = 1100;
constexpr double chartScale = 2;

// Nothing can be placed before the first newPage(), because every item goes to the last page of
// the document.
class PanelWriter
{
public:
    explicit PanelWriter(const QString &heading) : m_heading(heading)
    {
        m_doc.paper = QSizeF(paperWidth, paperHeight);
        m_doc.title = QStringLiteral("Zendra II - Painel");
    }
    // Moves the document out, so this has to be the last call on a writer.
    printing::PreparedPages take() { return std::move(m_doc); }

    void figure(const Figure &f)
    {
        newPage();
        text(f.name, 12, true, marginMm, usable());
        m_y += 8;
        // There may be no chart; the table then starts right under the title, at 31 mm instead of
        // 147 (31 + 110 + 6).
        if (std::unique_ptr<QChart> chart{makeChart(f)}) {
            m_page().items.push_back(printing::pictureItem(
                chartPicture(std::move(chart)), marginMm, m_y, paperWidth - marginMm,
                m_y + chartHeightMm));
            m_y += chartHeightMm + 6;
        }
        table(f);
    }

private:
    static double usable() { return paperWidth - 2 * marginMm; }
    printing::PreparedPage &m_page() { return m_doc.pages.back(); }

    // The scene takes ownership of the chart in addItem(), so the unique_ptr lets go of it and c
    // stays as a plain pointer for the resizing.
    static QImage chartPicture(std::unique_ptr<QChart> chart)
    {
        QGraphicsScene scene;
        QChart *c = chart.get();
        scene.addItem(chart.release());
        // Same proportions as the place on the paper, 180 by 110 mm: 1100 pixels wide gives about
        // 672 high, and the image becomes 2200 by 1344.
        const QSizeF size(chartWidthPx, chartWidthPx * chartHeightMm / usable());
        c->resize(size);
        scene.setSceneRect(QRectF(QPointF(0, 0), size));
        QImage image((size * chartScale).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), size * chartScale), scene.sceneRect());
        return image;
    }

    // A text cut to width (mm) with an ellipsis, as the paper has room.
    void text(const QString &t, double points, bool bold, double x, double width,
              Anchor anchor = Anchor::Left)
    {
        const printing::FontSpec face{QStringLiteral("Liberation Sans"), points, bold, false};
        // Measured in tenths of a point: the font's pixels stand for them.
        QFont font(face.family);
        font.setPixelSize(int(points * 10));
        font.setBold(bold);
        const QFontMetricsF metrics(font);
        const double widthTenths = width / printing::mmPerPoint * 10;
        PageItem item;
        item.font = m_doc.fontIndex(face);
        item.anchor = anchor;
        // x is the edge the text hangs from, so a right-anchored text gets the right end of its
        // width.
        item.x = anchor == Anchor::Right ? x + width : x;
        // The cursor stays where it is, so several texts can share a line; the caller moves m_y
        // after the last one.
        item.y = m_y;
        item.text = metrics.elidedText(t, Qt::ElideRight, widthTenths);
        m_page().items.push_back(item);
    }
    void rule(double y)
    {
        PageItem line;
        line.kind = ItemKind::Line;
        line.x = marginMm;
        line.x2 = paperWidth - marginMm;
        line.y = line.y2 = y;
        line.lineWidth = 0.2;
        m_page().items.push_back(line);
    }
    void newPage()
    {
        // The page must exist before text() runs, and its number is the count after adding it, so
        // the first is 1.
        m_doc.pages.emplace_back();
        m_y = marginMm;
        text(m_heading, 9, false, marginMm, usable() / 2);
        text(QStringLiteral("Página %1").arg(m_doc.pages.size()), 9, false, marginMm + usable() / 2,
             usable() / 2, Anchor::Right);
        m_y += 8;
    }
    void table(const Figure &f)
    {
        const QStringList headers = f.headers();
        const int columns = int(headers.size());
        // The label takes what the number columns leave.
        const double other = columns > 1 ? std::min(42.0, usable() / 2 / (columns - 1)) : 0;
        auto row = [&](const QStringList &cells, bool bold) {
            double x = marginMm;
            for (int c = 0; c < columns; ++c) {
                // With 4 columns the three others get 30 mm each (90 / 3) and the label 90; with 2
                // the other is held to 42 and the label gets 138.
                const double w = c == 0 ? usable() - other * (columns - 1) : other;
                const bool isNumber = c > 0 && c <= f.series.size();
                text(cells.value(c), 9, bold, x, w - 1, isNumber ? Anchor::Right : Anchor::Left);
                x += w;
            }
            m_y += rowMm;
        };
        auto headerRow = [&] {
            row(headers, true);
            // row() has already moved the cursor down, so the line falls just above the next row.
            rule(m_y - 0.8);
        };
        headerRow();
        if (f.rows() == 0)
            text(QStringLiteral("Nenhum."), 9, false, marginMm, usable());
        for (int r = 0; r < f.rows(); ++r) {
            // A row must end by 282 mm (297 - 15). Under a chart the first row is at 152.5, which
            // leaves room for 23; a continuation page starts them at 36.5 and holds 44.
            if (m_y + rowMm > paperHeight - marginMm) {
                newPage();
                text(f.name + QStringLiteral(" (continuação)"), 12, true, marginMm, usable());
                m_y += 8;
                headerRow();
            }
            row(f.rowTexts(r), false);
        }
    }

    printing::PreparedPages m_doc;
    QString m_heading;
    double m_y = 0;
};

} // namespace

QString panelHeading(const QDate &today)
{
    return QStringLiteral("Zendra II - Painel - %1").arg(today.toString(QStringLiteral("dd/MM/yyyy")));
}

// An empty list gives a document without pages.
printing::PreparedPages panelPages(const std::vector<Figure> &figures, const QString &heading)
{
    PanelWriter pages(heading);
    for (const Figure &f : figures)
        pages.figure(f);
    return pages.take();
}

int writePanelPdf(const QString &path, const std::vector<Figure> &figures, const QString &heading,
                  QString *error)
{
    // The layout is done outside the try: only a PrintError from the writing becomes -1, and its
    // text is dropped when error is null.
    const printing::PreparedPages doc = panelPages(figures, heading);
    try {
        printing::writePdf(doc, path);
    } catch (const printing::PrintError &e) {
        if (error)
            *error = e.message();
        return -1;
    }
    return int(doc.pages.size());
}

} // namespace dashboard
