#pragma once

#include <QString>

namespace core {

// Brazilian tax numbers: a person's CPF (11 digits; the rule of Cpf.h) and a
// firm's CNPJ (14 digits), each ending in two check digits.

// The digits of text, dots, dashes, slashes and blanks dropped; empty when
// anything else is in it.
QString taxIdDigits(const QString &text);

// True when digits (digits only) is a CPF whose check digits agree. A number
// of one repeated digit ("111.111.111-11") passes the sums but is no CPF.
bool isValidCpf(const QString &digits);
// The same for a CNPJ.
bool isValidCnpj(const QString &digits);

} // namespace core
