/*
 * Builds the text of a static Pix charge out of nested id-length-value fields. brCodePayload first
 * cleans the reference, the name and the city, then joins the fields in rising order of id and
 * closes with a checksum over all the text before it, so a new or changed field has to go in ahead
 * of that last step.
 */
#include "BrCode.h"

namespace core {

namespace {

// One field: id, two-digit length, value. The values here are ASCII.
QString field(const char *id, const QString &value)
{
    // The length counts characters, which equals bytes only while the value is ASCII:
    // "br.gov.bcb.pix" under id 00 gives "0014br.gov.bcb.pix".
    return QLatin1String(id) + QStringLiteral("%1").arg(value.size(), 2, 10, QLatin1Char('0')) +
           value;
}

} // namespace

quint16 crc16CcittFalse(const QByteArray &data)
{
    quint16 crc = 0xFFFF;
    for (const char byte : data) {
        crc ^= quint16(quint8(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QString brCodeAmount(qint64 centavos)
{
    return QString::number(centavos / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

QString withoutAccents(const QString &text)
{
    QString out;
    // The compatibility decomposition splits "ã" into "a" and a combining tilde; the range test
    // then drops the tilde and keeps the letter.
    for (const QChar c : text.normalized(QString::NormalizationForm_KD))
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            out += c;
    return out;
}

QString brCodePayload(const PixCharge &charge)
{
    if (charge.centavos < 0 || charge.key.value.isEmpty())
        return QString();
    QString txid;
    for (const QChar c : charge.transactionId)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            txid += c;
    txid = txid.left(25);
    // Tested after the filter, so a reference made only of punctuation becomes "***" too.
    if (txid.isEmpty())
        txid = QStringLiteral("***");
    // Trimmed again after the cut, which can leave a space at the end.
    const QString name = withoutAccents(charge.merchantName).trimmed().left(25).trimmed();
    const QString city = withoutAccents(charge.merchantCity).trimmed().left(15).trimmed();

    QString p = field("00", QStringLiteral("01"));
    p += field("26", field("00", QStringLiteral("br.gov.bcb.pix")) + field("01", charge.key.value));
    p += field("52", QStringLiteral("0000"));
    p += field("53", QStringLiteral("986"));
    if (charge.centavos > 0)
        p += field("54", brCodeAmount(charge.centavos));
    p += field("58", QStringLiteral("BR"));
    p += field("59", name.isEmpty() ? QStringLiteral("LOJA") : name);
    p += field("60", city.isEmpty() ? QStringLiteral("BRASIL") : city);
    p += field("62", field("05", txid));
    // The checksum covers its own id and length, so these join the text before it is computed.
    // toUpper acts on the four digits alone and leaves the case of the key as it is.
    p += QStringLiteral("6304");
    return p + QStringLiteral("%1")
                   .arg(crc16CcittFalse(p.toLatin1()), 4, 16, QLatin1Char('0'))
                   .toUpper();
}

QString rentalTransactionId(qint64 controle)
{
    return QStringLiteral("ALUG") + QString::number(controle);
}

} // namespace core
