/*
 * Fills in controls for the report designs, leaving whatever has no parameter at the defaults of
 * ReportControl. computedText() and captionBox() start from label() and then set what differs;
 * ReportBuilder reads the results when it prints.
 */
#include "ReportLayout.h"

namespace printing {

ReportControl label(const QString &text, double x, double top, const FontSpec &font, QRgb color,
                    Anchor anchor)
{
    ReportControl c;
    c.kind = ControlKind::Label;
    c.text = text;
    c.x = x;
    c.top = top;
    c.anchor = anchor;
    c.font = font;
    c.color = color;
    return c;
}

ReportControl fieldText(const QString &field, double x, double top, const FontSpec &font,
                        QRgb color)
{
    ReportControl c;
    c.kind = ControlKind::FieldText;
    c.field = field;
    c.x = x;
    c.top = top;
    c.font = font;
    c.color = color;
    return c;
}

// Takes no x, because print() sets it from the right margin. The right anchor lets the text grow
// leftwards, so pages 9 and 10 end at the same edge.
ReportControl pageNumber(const QString &prefix, double top, const FontSpec &font, QRgb color)
{
    ReportControl c;
    c.kind = ControlKind::PageNumber;
    c.text = prefix;
    c.top = top;
    c.anchor = Anchor::Right;
    c.font = font;
    c.color = color;
    return c;
}

ReportControl computedText(std::function<QString()> compute, double x, double top,
                           const FontSpec &font, QRgb color, Anchor anchor, double lineHeight)
{
    ReportControl c = label(QString(), x, top, font, color, anchor);
    c.kind = ControlKind::Computed;
    c.compute = std::move(compute);
    // At 0 the text stays one item, line breaks included, and the band does not grow for it.
    c.lineHeight = lineHeight;
    return c;
}

ReportControl qrCode(std::function<QString()> compute, double x, double top, double side)
{
    ReportControl c;
    c.kind = ControlKind::QrCode;
    c.compute = std::move(compute);
    c.x = x;
    c.top = top;
    c.boxWidth = side;
    c.boxHeight = side;
    return c;
}

ReportControl captionBox(const QString &text, double x, double top, double width, double height,
                         const FontSpec &font, QRgb color)
{
    ReportControl c = label(text, x, top, font, color);
    c.boxWidth = width;
    c.boxHeight = height;
    // One point, 25.4 / 72, or about 0.35 mm.
    c.bottomLine = mmPerPoint;
    return c;
}

} // namespace printing
