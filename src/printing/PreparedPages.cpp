/*
 * Keeps the font table free of duplicates and carries images inside a page item's text, so that an
 * item stays a plain value that can be compared and copied.
 */
#include "PreparedPages.h"

#include <QBuffer>

namespace printing {

quint16 PreparedPages::fontIndex(const FontSpec &font)
{
    // Equality covers family, size, bold and italic, so Arial 10 and Arial 10 bold get separate
    // entries.
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == font)
            return quint16(i);
    fonts.push_back(font);
    return quint16(fonts.size() - 1);
}

PageItem pictureItem(const QImage &image, double x, double y, double x2, double y2)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    PageItem item;
    item.kind = ItemKind::Picture;
    item.x = x;
    item.y = y;
    item.x2 = x2;
    item.y2 = y2;
    item.text = QString::fromLatin1(png.toBase64());
    return item;
}

QImage pictureOf(const PageItem &item)
{
    const auto bytes = QByteArray::fromBase64Encoding(item.text.toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    // Strict decoding: one stray character gives the null image, not a damaged one.
    if (!bytes)
        return {};
    return QImage::fromData(*bytes, "PNG");
}

} // namespace printing
