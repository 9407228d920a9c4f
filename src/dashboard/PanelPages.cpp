#include "PanelPages.h"

#include "Charts.h"

#include <QChart>
#include <QFile>
#include <QGraphicsScene>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <memory>

namespace dashboard {

namespace {

constexpr double marginMm = 15;
constexpr double chartHeightMm = 110;
constexpr double rowMm = 5.5;

class PagePainter
{
public:
    PagePainter(QPagedPaintDevice &device, const QString &heading)
        : m_device(device), m_painter(&device), m_heading(heading)
    {
        m_dotsPerMm = device.logicalDpiX() / 25.4;
        const QRectF page = device.pageLayout().fullRectPoints();
        m_widthMm = page.width() * 25.4 / 72.0;
        m_heightMm = page.height() * 25.4 / 72.0;
        m_painter.setRenderHint(QPainter::Antialiasing);
    }
    int pages() const { return m_pages; }
    bool ok() const { return m_painter.isActive(); }

    void figure(const Figure &f)
    {
        newPage();
        text(f.name, 12, true, marginMm, m_y);
        m_y += 8;
        if (std::unique_ptr<QChart> chart{makeChart(f)}) {
            QGraphicsScene scene;
            QChart *c = chart.get();
            scene.addItem(chart.release());
            // Drawn at a screen size, then scaled onto the paper, so its
            // texts keep their proportions.
            const QSizeF size(1100, 1100 * chartHeightMm / (m_widthMm - 2 * marginMm));
            c->resize(size);
            scene.setSceneRect(QRectF(QPointF(0, 0), size));
            scene.render(&m_painter, mm(marginMm, m_y, m_widthMm - 2 * marginMm, chartHeightMm),
                         scene.sceneRect());
            m_y += chartHeightMm + 6;
        }
        table(f);
    }

private:
    QRectF mm(double x, double y, double w, double h) const
    {
        return {x * m_dotsPerMm, y * m_dotsPerMm, w * m_dotsPerMm, h * m_dotsPerMm};
    }
    void text(const QString &t, double points, bool bold, double x, double y,
              double width = 0, Qt::Alignment align = Qt::AlignLeft)
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(points);
        font.setBold(bold);
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        const double w = width > 0 ? width : m_widthMm - x - marginMm;
        m_painter.drawText(mm(x, y, w, rowMm), int(align | Qt::AlignVCenter),
                           m_painter.fontMetrics().elidedText(t, Qt::ElideRight,
                                                              int(w * m_dotsPerMm)));
    }
    void newPage()
    {
        if (m_pages > 0)
            m_device.newPage();
        ++m_pages;
        m_y = marginMm;
        text(m_heading, 9, false, marginMm, m_y);
        text(QStringLiteral("Página %1").arg(m_pages), 9, false, marginMm, m_y,
             m_widthMm - 2 * marginMm, Qt::AlignRight);
        m_y += 8;
    }
    void table(const Figure &f)
    {
        const QStringList headers = f.headers();
        const int columns = int(headers.size());
        const double usable = m_widthMm - 2 * marginMm;
        // The label takes what the number columns leave.
        const double other = columns > 1 ? std::min(42.0, usable / 2 / (columns - 1)) : 0;
        auto row = [&](const QStringList &cells, bool bold) {
            double x = marginMm;
            for (int c = 0; c < columns; ++c) {
                const double w = c == 0 ? usable - other * (columns - 1) : other;
                const bool isNumber = c > 0 && c <= f.series.size();
                text(cells.value(c), 9, bold, x, m_y, w - 1,
                     isNumber ? Qt::AlignRight : Qt::AlignLeft);
                x += w;
            }
            m_y += rowMm;
        };
        row(headers, true);
        if (f.rows() == 0)
            text(QStringLiteral("Nenhum."), 9, false, marginMm, m_y);
        for (int r = 0; r < f.rows(); ++r) {
            if (m_y + rowMm > m_heightMm - marginMm) {
                newPage();
                text(f.name + QStringLiteral(" (continuação)"), 12, true, marginMm, m_y);
                m_y += 8;
                row(headers, true);
            }
            row(f.rowTexts(r), false);
        }
    }

    QPagedPaintDevice &m_device;
    QPainter m_painter;
    QString m_heading;
    double m_dotsPerMm = 1;
    double m_widthMm = 210;
    double m_heightMm = 297;
    double m_y = 0;
    int m_pages = 0;
};

} // namespace

int paintPanel(QPagedPaintDevice &device, const std::vector<Figure> &figures,
               const QString &heading)
{
    PagePainter pages(device, heading);
    if (!pages.ok())
        return -1;
    for (const Figure &f : figures)
        pages.figure(f);
    return pages.pages();
}

int writePanelPdf(const QString &path, const std::vector<Figure> &figures, const QString &heading,
                  QString *error)
{
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly)) {
            if (error)
                *error = QStringLiteral("Não foi possível gravar \"%1\": %2")
                             .arg(path, probe.errorString());
            return -1;
        }
    }
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Zendra II - Painel"));
    writer.setCreator(QStringLiteral("Zendra II"));
    const int pages = paintPanel(writer, figures, heading);
    if (pages < 0 && error)
        *error = QStringLiteral("Não foi possível gravar \"%1\".").arg(path);
    return pages;
}

} // namespace dashboard
