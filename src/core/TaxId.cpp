#include "TaxId.h"

#include "Cpf.h"

namespace core {

QString taxIdDigits(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if (c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('/') &&
                 c != QLatin1Char(' '))
            return QString();
    }
    return digits;
}

namespace {

bool allDigits(const QString &s, qsizetype length)
{
    if (s.size() != length)
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // One repeated digit passes every sum below.
    return s.count(s[0]) != s.size();
}

int digit(const QString &s, qsizetype i)
{
    return s[i].unicode() - '0';
}

// The check digit over the first count digits, with the weights given from
// the first digit on: 11 - (sum mod 11), and 0 where that is 10 or 11.
int checkDigit(const QString &s, qsizetype count, const int *weights)
{
    int sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += digit(s, i) * weights[i];
    const int r = 11 - sum % 11;
    return r >= 10 ? 0 : r;
}

} // namespace

bool isValidCpf(const QString &digits)
{
    // One rule for a CPF in the program: the counter's.
    return allDigits(digits, 11) && cpf::valid(digits);
}

bool isValidCnpj(const QString &digits)
{
    if (!allDigits(digits, 14))
        return false;
    static constexpr int first[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int second[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return checkDigit(digits, 12, first) == digit(digits, 12) &&
           checkDigit(digits, 13, second) == digit(digits, 13);
}

} // namespace core
