/*
 * Reads the shop's group of the settings file into a ShopSettings, checking the CNPJ, the Pix key
 * and the receipt paper as it goes. A refused value adds a message to problems and loading goes
 * on, so the caller looks there and not for a failure. A file that cannot be read gives the
 * defaults with no message.
 */
#include "ShopSettings.h"

#include "TaxId.h"

#include <QFileInfo>
#include <QSettings>

namespace core {

std::optional<ReceiptPaper> receiptPaperFromName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("80mm"))
        return ReceiptPaper::Roll80mm;
    if (n == QLatin1String("a4"))
        return ReceiptPaper::A4;
    return std::nullopt;
}

ShopSettings ShopSettings::load(const QString &iniPath)
{
    ShopSettings s;
    if (!QFileInfo(iniPath).isReadable())
        return s;
    QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return s;
    ini.beginGroup(QStringLiteral("Loja"));
    auto read = [&ini](const char *key) {
        // A value with a comma comes back as a list: joined as it was written.
        const QVariant v = ini.value(QLatin1String(key));
        // Written as "Rua A, 10" without quotes, the value arrives as two pieces and is put
        // together again with a comma and a blank.
        return (v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", "))
                                                     : v.toString())
            .trimmed();
    };
    s.name = read("Nome");
    s.cnpj = read("CNPJ");
    s.address = read("Endereco");
    s.city = read("Cidade");
    s.phone = read("Telefone");
    s.pixKeyText = read("ChavePix");
    const QString paper = read("Recibo");
    ini.endGroup();

    // The text stays in cnpj even when refused; a blank one is no problem.
    if (!s.cnpj.isEmpty() && !isValidCnpj(taxIdDigits(s.cnpj)))
        s.problems << QStringLiteral("O CNPJ da loja \"%1\" não é válido: use 14 dígitos, "
                                     "com os dígitos verificadores certos.")
                          .arg(s.cnpj);
    if (!s.pixKeyText.isEmpty()) {
        QString error;
        s.pixKey = parsePixKey(s.pixKeyText, &error);
        if (!s.pixKey)
            s.problems << error;
    }
    if (!paper.isEmpty()) {
        // An unknown name leaves the 80 mm default.
        if (const auto p = receiptPaperFromName(paper))
            s.receipt = *p;
        else
            s.problems
                << QStringLiteral("Recibo=%1 não é um papel conhecido: use 80mm ou A4.").arg(paper);
    }
    return s;
}

} // namespace core
