#pragma once

#include <QString>
#include <optional>

namespace core {

// A Pix key in the form the central bank's codes carry it: CPF and CNPJ as
// digits only, a phone as "+55" followed by area code and number, an e-mail,
// or a random key (a UUID, lower case).
struct PixKey
{
    enum class Kind
    {
        Cpf,
        Cnpj,
        Email,
        Phone,
        Random
    };
    Kind kind = Kind::Random;
    QString value;

    bool operator==(const PixKey &other) const = default;
};

// The key typed as text (punctuation of CPF, CNPJ and phone allowed), or
// nothing with *error saying which form was expected and what is wrong.
std::optional<PixKey> parsePixKey(const QString &text, QString *error = nullptr);

} // namespace core
