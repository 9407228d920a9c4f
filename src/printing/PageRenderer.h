#pragma once

#include "PreparedPages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace printing {

// A failure of printing or export, with the message the user sees.
class PrintError : public std::runtime_error
{
public:
    explicit PrintError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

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

    QPainter &m_painter;
    const PreparedPages &m_doc;
    double m_scale;
    QPointF m_origin;
    std::vector<Metrics> m_fonts;
};

// Draws pages on an open painter of a paged device (printer or PDF),
// starting a new device page before every page but the first.
class DevicePageWriter
{
public:
    DevicePageWriter(QPagedPaintDevice &device, QPainter &painter, const PreparedPages &document);
    void addPage(const PreparedPage &page);
    int pageCount() const { return m_pages; }

private:
    QPagedPaintDevice &m_device;
    PageRenderer m_renderer;
    int m_pages = 0;
};

} // namespace printing
