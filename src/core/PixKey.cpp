/*
 * Turns typed text into a PixKey by trying one form after another: phone, e-mail, random key, CPF,
 * CNPJ. A leading plus sign or an at sign settles the form, so a bad phone or e-mail is refused
 * with its own message and not tried as something else. Text that fits no form gets the general
 * message listing them all. Each refusal goes through refuse, which fills the caller's error text
 * and returns no key.
 */
#include "PixKey.h"

#include "TaxId.h"

#include <QRegularExpression>

namespace core {

namespace {

const QString forms =
    QStringLiteral("use um CPF (11 dígitos), um CNPJ (14 dígitos), um e-mail, um telefone na forma "
                   "+55 com DDD (por exemplo +5511987654321) ou uma chave aleatória (por exemplo "
                   "123e4567-e89b-12d3-a456-426614174000)");

// The message is dropped when the caller passed no error pointer; on success the pointer's text is
// left as it was.
std::optional<PixKey> refuse(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

} // namespace

std::optional<PixKey> parsePixKey(const QString &typed, QString *error)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return refuse(error, QStringLiteral("A chave Pix está vazia: ") + forms + QLatin1Char('.'));

    if (text.startsWith(QLatin1Char('+'))) {
        QString digits = text.mid(1);
        // Typed "+55 (11) 98765-4321" becomes 5511987654321 here: 55, two digits of area code,
        // then eight or nine digits. Without the plus sign an 11-digit phone would be judged as a
        // CPF.
        digits.remove(QRegularExpression(QStringLiteral("[ ()\\-]")));
        static const QRegularExpression phone(QStringLiteral("^55[1-9][0-9][0-9]{8,9}$"));
        if (!phone.match(digits).hasMatch())
            return refuse(error, QStringLiteral("A chave Pix \"%1\" não é um telefone válido: "
                                                "use a forma +55, DDD e número, só com "
                                                "algarismos (por exemplo +5511987654321).")
                                     .arg(text));
        return PixKey{PixKey::Kind::Phone, QLatin1Char('+') + digits};
    }

    if (text.contains(QLatin1Char('@'))) {
        static const QRegularExpression email(
            QStringLiteral("^[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(\\.[A-Za-z0-9\\-]+)+$"));
        if (text.size() > 77 || !email.match(text).hasMatch())
            return refuse(error, QStringLiteral("A chave Pix \"%1\" não é um e-mail válido: use "
                                                "a forma nome@dominio.com.br, com até 77 "
                                                "caracteres.")
                                     .arg(text));
        return PixKey{PixKey::Kind::Email, text.toLower()};
    }

    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (uuid.match(text).hasMatch())
        return PixKey{PixKey::Kind::Random, text.toLower()};

    // Text with anything but digits, dots, dashes, slashes and blanks comes back empty and so
    // reaches the last refusal.
    const QString digits = taxIdDigits(text);
    if (digits.size() == 11) {
        if (!isValidCpf(digits))
            return refuse(error, QStringLiteral("A chave Pix \"%1\" não é um CPF válido: os "
                                                "dígitos verificadores não conferem.")
                                     .arg(text));
        return PixKey{PixKey::Kind::Cpf, digits};
    }
    if (digits.size() == 14) {
        if (!isValidCnpj(digits))
            return refuse(error, QStringLiteral("A chave Pix \"%1\" não é um CNPJ válido: os "
                                                "dígitos verificadores não conferem.")
                                     .arg(text));
        return PixKey{PixKey::Kind::Cnpj, digits};
    }
    return refuse(error, QStringLiteral("A chave Pix \"%1\" não é válida: ").arg(text) + forms +
                             QLatin1Char('.'));
}

} // namespace core
