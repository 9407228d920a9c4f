#pragma once

#include "PixKey.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace core {

enum class ReceiptPaper
{
    Roll80mm,
    A4
};

// "80mm" or "A4" (any case); nothing for other text.
std::optional<ReceiptPaper> receiptPaperFromName(const QString &name);

// The shop's own data, from the [Loja] group of ZendraII.ini: what its
// receipts print and where its Pix payments go.
struct ShopSettings
{
    QString name;                                  // Nome
    QString cnpj;                                  // CNPJ, as typed
    QString address;                               // Endereco
    QString city;                                  // Cidade
    QString phone;                                 // Telefone
    QString pixKeyText;                            // ChavePix, as typed
    std::optional<PixKey> pixKey;                  // none when absent or refused
    ReceiptPaper receipt = ReceiptPaper::Roll80mm; // Recibo
    // What was refused, one clear message each (a bad key, a bad CNPJ, an
    // unknown paper); the rest of the group still holds.
    QStringList problems;

    static ShopSettings load(const QString &iniPath);
};

} // namespace core
