#include "PageRenderer.h"

#include "ReportFonts.h"
#include "core/BarCode.h"
#include "core/QrCode.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QPainter>
#include <cmath>

namespace printing {

QFont fontForFace(const FontSpec &face, double pointSize)
{
    QFont f(face.family);
    f.setPointSizeF(std::max(0.1, pointSize));
    f.setBold(face.bold);
    f.setItalic(face.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

PageRenderer::PageRenderer(QPainter &painter, const PreparedPages &document, double pixelsPerMm,
                           QPointF origin)
    : m_painter(painter), m_doc(document), m_scale(pixelsPerMm), m_origin(origin)
{
    installReportFonts();
}

PageRenderer::Metrics &PageRenderer::metrics(quint16 index)
{
    if (m_fonts.empty()) {
        // Sizes are given in device pixels so that the same text covers the
        // same millimetres on screen, paper and PDF.
        QPaintDevice *device = m_painter.device();
        const double dpi = device ? device->logicalDpiY() : 96;
        for (const FontSpec &face : m_doc.fonts) {
            const QFont f = fontForFace(face, face.pointSize * m_scale * 25.4 / dpi);
            QRawFont raw = QRawFont::fromFont(f);
            // Pixels on this device: points to millimetres to device pixels.
            raw.setPixelSize(face.pointSize * mmPerPoint * m_scale);
            m_fonts.push_back({f, device ? QFontMetricsF(f, device) : QFontMetricsF(f), raw});
        }
        if (m_fonts.empty())
            m_fonts.push_back({QFont(), QFontMetricsF(QFont()), QRawFont()});
    }
    return m_fonts[index < m_fonts.size() ? index : 0];
}

void PageRenderer::drawPaper()
{
    const QRectF paper(m_origin, m_doc.paper * m_scale);
    m_painter.fillRect(paper, Qt::white);
    m_painter.setPen(QPen(Qt::black, 0));
    m_painter.drawRect(paper);
}

void PageRenderer::drawPage(const PreparedPage &page)
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PageItem &item : page.items) {
        const QPointF at = m_origin + QPointF(item.x, item.y) * m_scale;
        if (item.kind == ItemKind::Line) {
            QPen pen(QColor::fromRgba(item.color));
            pen.setWidthF(std::max(0.0, item.lineWidth * m_scale));
            pen.setCapStyle(Qt::FlatCap);
            m_painter.setPen(pen);
            m_painter.drawLine(at, m_origin + QPointF(item.x2, item.y2) * m_scale);
            continue;
        }
        if (item.kind == ItemKind::BarCode) {
            drawBarCode(item.text, QRectF(at, m_origin + QPointF(item.x2, item.y2) * m_scale));
            continue;
        }
        if (item.kind == ItemKind::QrCode) {
            drawQrCode(item.text, QRectF(at, m_origin + QPointF(item.x2, item.y2) * m_scale));
            continue;
        }
        if (item.kind == ItemKind::Picture) {
            const QImage image = pictureOf(item);
            if (!image.isNull())
                m_painter.drawImage(QRectF(at, m_origin + QPointF(item.x2, item.y2) * m_scale),
                                    image);
            continue;
        }
        if (item.text.isEmpty())
            continue;
        drawText(item, at);
    }
    m_painter.restore();
}

void PageRenderer::drawBarCode(const QString &text, const QRectF &box)
{
    const core::BarCode code(text);
    if (code.isNull())
        return;
    m_painter.save();
    // Sharp bar edges: a reader needs them more than smooth ones.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    const double module = box.width() / code.modules();
    for (const core::BarCode::Bar &bar : code.bars())
        m_painter.fillRect(QRectF(box.left() + bar.start * module, box.top(), bar.width * module,
                                  box.height()),
                           Qt::black);
    m_painter.restore();
}

void PageRenderer::drawQrCode(const QString &text, const QRectF &square)
{
    const core::QrCode code(text);
    if (code.isNull())
        return;
    m_painter.save();
    // Sharp module edges: a reader needs them more than smooth ones.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.fillRect(square, Qt::white);
    const double module = square.width() / (code.size() + 2 * core::QrCode::quietZone);
    const QPointF origin = square.topLeft() + QPointF(1, 1) * module * core::QrCode::quietZone;
    for (int y = 0; y < code.size(); ++y)
        for (int x = 0; x < code.size(); ++x)
            if (code.dark(x, y))
                m_painter.fillRect(QRectF(origin + QPointF(x, y) * module, QSizeF(module, module)),
                                   Qt::black);
    m_painter.restore();
}

// Laid out here from the font's own glyphs and design advances rather than by
// QPainter's text layout: reports print thousands of short Latin lines, and
// shaping each one was most of the cost of a long report. Text the font
// cannot show goes through the ordinary path, which falls back to other fonts.
void PageRenderer::drawText(const PageItem &item, QPointF at)
{
    Metrics &m = metrics(item.font);
    m_painter.setPen(QColor::fromRgba(item.color));
    const QList<quint32> glyphs =
        m.raw.isValid() ? m.raw.glyphIndexesForString(item.text) : QList<quint32>();
    const bool drawable =
        !glyphs.isEmpty() && std::find(glyphs.begin(), glyphs.end(), 0u) == glyphs.end();
    if (!drawable) {
        m_painter.setFont(m.font);
        double x = at.x();
        if (item.anchor != Anchor::Left) {
            const double width = m.metrics.horizontalAdvance(item.text);
            x -= item.anchor == Anchor::Centre ? width / 2 : width;
        }
        m_painter.drawText(QPointF(x, at.y() + m.metrics.ascent()), item.text);
        return;
    }
    const QList<QPointF> advances =
        m.raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    double width = 0;
    for (const QPointF &advance : advances)
        width += advance.x();
    double x = at.x();
    if (item.anchor == Anchor::Centre)
        x -= width / 2;
    else if (item.anchor == Anchor::Right)
        x -= width;
    double y = at.y() + m.raw.ascent();
    // On printers and PDF a device pixel is a few hundredths of a millimetre:
    // whole pixels lose nothing visible and make the PDF's text much smaller.
    const bool snap = m_scale >= 20;
    if (snap) {
        x = std::round(x);
        y = std::round(y);
    }
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    double pen = 0;
    for (const QPointF &advance : advances) {
        positions.push_back(QPointF(snap ? std::round(x + pen) - x : pen, 0));
        pen += advance.x();
    }
    QGlyphRun run;
    run.setRawFont(m.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    m_painter.drawGlyphRun(QPointF(x, y), run);
}

} // namespace printing
