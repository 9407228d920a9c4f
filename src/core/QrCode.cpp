/*
 * Encodes text as a QR code and copies its modules out of the library's buffer; empty or
 * unencodable text leaves the size at zero.
 */
#include "QrCode.h"

#include <qrencode.h>

namespace core {

QrCode::QrCode(const QString &text)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toUtf8();
    QRcode *code = QRcode_encodeData(int(bytes.size()),
                                     reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code)
        return;
    m_size = code->width;
    m_dark.resize(size_t(m_size) * size_t(m_size));
    // The lowest bit of each byte is the colour, 1 for dark.
    for (size_t i = 0; i < m_dark.size(); ++i)
        m_dark[i] = code->data[i] & 1;
    QRcode_free(code);
}

} // namespace core
