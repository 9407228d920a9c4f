/*
 * Keeps a text and encodes it afresh at each paint, so setText has just to store it and ask for a
 * repaint. A null code leaves the widget plain white.
 */
#include "QrCodeView.h"

#include "core/QrCode.h"

#include <QPainter>

namespace ui {

QrCodeView::QrCodeView(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Código QR"));
}

void QrCodeView::setText(const QString &text)
{
    m_text = text;
    setAccessibleDescription(text);
    update();
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const core::QrCode code(m_text);
    if (code.isNull())
        return;
    const int modules = code.size() + 2 * core::QrCode::quietZone;
    // Whole pixels keep the modules equally wide: 200 pixels for 29 modules give 6 each, with 13
    // left over at either side. The minimum of 1 lets a tiny widget crop the code.
    const int module = std::max(1, std::min(width(), height()) / modules);
    const int side = module * modules;
    const QPoint origin((width() - side) / 2 + module * core::QrCode::quietZone,
                        (height() - side) / 2 + module * core::QrCode::quietZone);
    for (int y = 0; y < code.size(); ++y)
        for (int x = 0; x < code.size(); ++x)
            if (code.dark(x, y))
                p.fillRect(origin.x() + x * module, origin.y() + y * module, module, module,
                           Qt::black);
}

} // namespace ui
