/*
 * Reads, formats and checks CPF numbers. The other two functions go through digits(), so they
 * accept the same spellings and treat other text as no CPF.
 */
#include "Cpf.h"

#include <QRegularExpression>

namespace core::cpf {

QString digits(const QString &text)
{
    // All or nothing: either eleven plain digits or the full punctuation, so "123456789-09" is
    // refused.
    static const QRegularExpression form(
        QStringLiteral("^(?:(\\d{11})|(\\d{3})\\.(\\d{3})\\.(\\d{3})-(\\d{2}))$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    if (!m.captured(1).isEmpty())
        return m.captured(1);
    return m.captured(2) + m.captured(3) + m.captured(4) + m.captured(5);
}

QString formatted(const QString &text)
{
    const QString d = digits(text);
    if (d.isEmpty())
        return {};
    return d.left(3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) +
           QLatin1Char('-') + d.right(2);
}

bool valid(const QString &text)
{
    const QString d = digits(text);
    // Equal digits need their own test because they pass the sums: eleven ones give 540 % 11 = 1
    // and 650 % 11 = 1.
    if (d.isEmpty() || d.count(d[0]) == d.size())
        return false;
    // Each check digit: the weighted sum of the digits before it, modulo 11.
    auto check = [&d](int length) {
        int sum = 0;
        // Weights fall from length + 1 to 2. For 123.456.789-09 the first sum is 210, and 2100 %
        // 11 = 10 counts as 0; the second is 255, and 2550 % 11 = 9.
        for (int i = 0; i < length; ++i)
            sum += (d[i].digitValue()) * (length + 1 - i);
        const int rest = (sum * 10) % 11;
        return rest == 10 ? 0 : rest;
    };
    return check(9) == d[9].digitValue() && check(10) == d[10].digitValue();
}

} // namespace core::cpf
