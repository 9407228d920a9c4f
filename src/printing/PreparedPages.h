#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <vector>

namespace printing {

// Millimetres per typographic point.
inline constexpr double mmPerPoint = 25.4 / 72.0;

struct FontSpec
{
    QString family;
    double pointSize = 10;
    bool bold = false;
    bool italic = false;

    bool operator==(const FontSpec &other) const = default;
};

enum class ItemKind : quint8
{
    Text,
    Line,
    QrCode = 2, // the QR code of text, in the square from (x, y) to (x2, y2), quiet zone included
    // A Code 128 of the item's text, its bars filling the box from (x, y) to
    // (x2, y2). Numbered apart so that other kinds can take the free values.
    BarCode = 3,
    // A picture (a chart) filling the box from (x, y) to (x2, y2): the item's
    // text is the picture as PNG, in base64.
    Picture = 4,
};

// Where a text's x lies: its left edge, its centre or its right edge.
enum class Anchor : quint8
{
    Left,
    Centre,
    Right
};

// One thing drawn on a prepared page. Positions are millimetres from the
// paper's top-left corner; a text's y is the top of its line.
struct PageItem
{
    ItemKind kind = ItemKind::Text;
    Anchor anchor = Anchor::Left;
    quint16 font = 0; // index into PreparedPages::fonts
    QRgb color = 0xff000000;
    double x = 0;
    double y = 0;
    double x2 = 0; // line end
    double y2 = 0;
    double lineWidth = 0; // mm
    QString text;

    bool operator==(const PageItem &other) const = default;
};

// A picture item of image, drawn into the box of the given corners (mm).
PageItem pictureItem(const QImage &image, double x, double y, double x2, double y2);
// The image of a picture item (null when its text is not one).
QImage pictureOf(const PageItem &item);

struct PreparedPage
{
    std::vector<PageItem> items;

    bool operator==(const PreparedPage &other) const = default;
};

// The display list of a built report: device independent, drawn by
// PageRenderer on screen, on the printer and into a PDF.
struct PreparedPages
{
    QSizeF paper;  // millimetres
    QString title; // preview caption and print job name; empty for none
    std::vector<FontSpec> fonts;
    std::vector<PreparedPage> pages;

    // Index of font in the table, added when new.
    quint16 fontIndex(const FontSpec &font);

    bool operator==(const PreparedPages &other) const = default;
};

} // namespace printing
