/*
 * Paints one page of a borrowed PageStore, which must outlive the view, on a dark ground. The
 * scale and the paper give the widget its size.
 */
#include "PageView.h"

#include "printing/PageRenderer.h"
#include "printing/PageStore.h"

#include <QPainter>

namespace printing {

PageView::PageView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageView"));
    setAutoFillBackground(false);
}

void PageView::setPage(int index)
{
    m_page = index;
    update();
}

void PageView::setScale(double pixelsPerMm)
{
    m_scale = pixelsPerMm;
    // The view must size itself, as its scroll area does not.
    resize(sizeHint());
    update();
}

QSize PageView::sizeHint() const
{
    // 210 × 297 mm at 2 pixels per mm gives 444 × 618 with the border on both sides.
    const QSizeF paper = m_doc ? m_doc->header().paper : QSizeF(210, 297);
    return QSize(int(paper.width() * m_scale) + 2 * border,
                 int(paper.height() * m_scale) + 2 * border);
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    if (!m_doc)
        return;
    PageRenderer renderer(painter, m_doc->header(), m_scale, QPointF(border, border));
    renderer.drawPaper();
    // With no valid page the paper stays blank.
    if (m_page >= 0 && m_page < m_doc->size())
        renderer.drawPage(m_doc->page(m_page));
}

} // namespace printing
