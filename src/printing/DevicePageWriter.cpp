/*
 * Scales prepared pages to a paged device's resolution and draws them in order.
 */
#include "DevicePageWriter.h"

#include <QPagedPaintDevice>

namespace printing {

// At 254 dpi this gives 10 pixels per millimetre.
DevicePageWriter::DevicePageWriter(QPagedPaintDevice &device, QPainter &painter,
                                   const PreparedPages &document)
    : m_device(device), m_renderer(painter, document, device.logicalDpiX() / 25.4)
{
}

void DevicePageWriter::addPage(const PreparedPage &page)
{
    if (m_pages > 0)
        m_device.newPage();
    m_renderer.drawPage(page);
    ++m_pages;
}

} // namespace printing
