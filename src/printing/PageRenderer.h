#pragma once

#include "PreparedPages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace printing {

// The Qt font a report font is drawn with, at the given point size.
QFont fontForFace(const FontSpec &face, double pointSize);

// Draws prepared pages on any painter: preview, printer, PDF, image.
class PageRenderer
{
public:
    // pixelsPerMm: device pixels per millimetre; origin: where the paper's
    // top-left corner lies in device pixels.
    PageRenderer(QPainter &painter, const PreparedPages &document, double pixelsPerMm,
                 QPointF origin = QPointF());

    void drawPage(const PreparedPage &page);
    // White paper with a thin border (preview only).
    void drawPaper();

private:
    struct Metrics
    {
        QFont font;
        QFontMetricsF metrics;
        QRawFont raw;
    };
    Metrics &metrics(quint16 index);
    void drawText(const PageItem &item, QPointF at);
    void drawBarCode(const QString &text, const QRectF &box);
    void drawQrCode(const QString &text, const QRectF &square);

    QPainter &m_painter;
    const PreparedPages &m_doc;
    double m_scale;
    QPointF m_origin;
    std::vector<Metrics> m_fonts;
};

} // namespace printing
