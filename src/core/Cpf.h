#pragma once

#include <QString>

namespace core::cpf {

// The eleven digits of a CPF typed with or without its dots and hyphen
// ("12345678909", "123.456.789-09"); empty when the text is not one.
QString digits(const QString &text);
// "123.456.789-09", as the member register stores it; empty when not a CPF.
QString formatted(const QString &text);
// True when both check digits are right; eleven equal digits are no CPF.
bool valid(const QString &text);

} // namespace core::cpf
