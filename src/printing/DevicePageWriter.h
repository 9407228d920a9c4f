#pragma once

#include "PageRenderer.h"

class QPagedPaintDevice;

namespace printing {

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
