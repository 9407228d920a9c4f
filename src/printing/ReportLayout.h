#pragma once

#include "PreparedPages.h"

#include <QSizeF>
#include <QString>
#include <vector>

namespace printing {

enum class ControlKind
{
    Label,      // fixed text
    FieldText,  // the display text of a field of the current record
    PageNumber, // text followed by the page's number, right-aligned on the right margin
};

// A control of a band, placed in millimetres: x from the paper's left edge
// (the left edge, centre or right edge of the text, as anchor says), top
// from the band's top.
struct ReportControl
{
    ControlKind kind = ControlKind::Label;
    QString text;  // caption, or the page number's prefix
    QString field; // FieldText: the field's name
    double x = 0;
    double top = 0;
    Anchor anchor = Anchor::Left;
    FontSpec font;
    QRgb color = 0xff000000;
    // A box under the text: a solid line of lineWidth along its bottom edge.
    double boxWidth = 0;
    double boxHeight = 0;
    double bottomLine = 0; // line width in mm, 0 for none
};

struct Band
{
    double height = 0;
    std::vector<ReportControl> controls;
};

// A one-column, portrait report of four bands.
struct ReportLayout
{
    QSizeF paper{210, 297}; // millimetres
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;
    Band title;
    Band columnHeader;
    Band detail;
    Band pageFooter;
    QString caption; // preview caption and print job name; empty for none
};

// Handy constructors for the report modules.
ReportControl label(const QString &text, double x, double top, const FontSpec &font, QRgb color,
                    Anchor anchor = Anchor::Left);
ReportControl fieldText(const QString &field, double x, double top, const FontSpec &font,
                        QRgb color);
ReportControl pageNumber(const QString &prefix, double top, const FontSpec &font, QRgb color);
// A caption in a box of the given width and height with a 1-point line along its bottom.
ReportControl captionBox(const QString &text, double x, double top, double width, double height,
                         const FontSpec &font, QRgb color);

} // namespace printing
