#pragma once

#include "PreparedPages.h"

#include <QSizeF>
#include <QString>
#include <functional>
#include <vector>

namespace printing {

enum class ControlKind
{
    Label,      // fixed text
    FieldText,  // the display text of a field of the current record
    PageNumber, // text followed by the page's number, right-aligned on the right margin
    Computed,   // the text a function gives when the band prints (a total, a count,
                // a text from other tables), nothing when empty; each '\n' starts
                // a line lineHeight below
    QrCode,     // a QR code of the text a function gives, boxWidth square, its
                // top-left corner at x and top; nothing for an empty text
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
    // Computed and QrCode: called each time the band prints, on the record
    // the band prints for.
    std::function<QString()> compute;
    // Computed: the distance between its lines; the band grows to hold them.
    double lineHeight = 0;
};

struct Band
{
    double height = 0; // at least: a band grows to hold every line of its computed texts
    std::vector<ReportControl> controls;
};

// A one-column, portrait report of four bands and a summary.
struct ReportLayout
{
    // Millimetres. With lengthFromContent the length is worked out by the
    // build: one page, as long as its bands (a roll of paper).
    QSizeF paper{210, 297};
    bool lengthFromContent = false;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;
    Band title;
    Band columnHeader;
    Band detail;
    Band pageFooter;
    Band summary; // once, after the last record, above the last page's footer
    QString caption;
    // A report of rows worked out by the program rather than read from a data
    // set: the detail prints once for each row, from 0, for which needData
    // answers true, after it has made ready what the computed texts read.
    std::function<bool(int row)> needData;
    std::function<int()> rowCount; // for the progress; none: counted as it goes // preview caption
                                   // and print job name; empty for none
};

// Handy constructors for the report modules.
ReportControl label(const QString &text, double x, double top, const FontSpec &font, QRgb color,
                    Anchor anchor = Anchor::Left);
ReportControl fieldText(const QString &field, double x, double top, const FontSpec &font,
                        QRgb color);
ReportControl pageNumber(const QString &prefix, double top, const FontSpec &font, QRgb color);
// A text worked out when its band prints.
ReportControl computedText(std::function<QString()> compute, double x, double top,
                           const FontSpec &font, QRgb color, Anchor anchor = Anchor::Left,
                           double lineHeight = 0);
// A QR code side millimetres square of the text compute gives.
ReportControl qrCode(std::function<QString()> compute, double x, double top, double side);
// A caption in a box of the given width and height with a 1-point line along its bottom.
ReportControl captionBox(const QString &text, double x, double top, double width, double height,
                         const FontSpec &font, QRgb color);

} // namespace printing
