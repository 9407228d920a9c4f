#pragma once

#include "PixKey.h"

#include <QByteArray>
#include <QString>

namespace core {

// A static Pix charge of a fixed amount, as the central bank's BR Code
// carries it (EMV merchant-presented fields).
struct PixCharge
{
    PixKey key;
    qint64 centavos = 0;   // 0: the payer types the amount
    QString merchantName;  // cut to 25 characters, accents dropped
    QString merchantCity;  // cut to 15 characters, accents dropped
    QString transactionId; // letters and digits only, at most 25; "***" when empty
};

// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF, no reflection).
quint16 crc16CcittFalse(const QByteArray &data);

// The amount as the code writes it: "1234.56", "0.01".
QString brCodeAmount(qint64 centavos);

// Text reduced to printable ASCII: accents dropped ("São" -> "Sao"),
// anything else without an ASCII form left out.
QString withoutAccents(const QString &text);

// The whole payload, its CRC (four upper-case hexadecimal digits over
// everything before them, "6304" included) at the end: the "Pix Copia e
// Cola" text. Empty for a negative amount or no key.
QString brCodePayload(const PixCharge &charge);

// The transaction id naming a rental: "ALUG123".
QString rentalTransactionId(qint64 controle);

} // namespace core
