/*
 * Turns whole centavos into Brazilian text and reads such text back. Formatting relies on one
 * pt_BR locale kept for the whole run. Parsing checks the characters itself, going from symbol and
 * sign to decimals, groups and size, and each refusal returns no amount but a message to show.
 */
#include "Money.h"

#include <QLocale>

namespace store::money {

namespace {
const QLocale &brazil()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// "R$" and the separator Qt puts after it, taken from the locale itself.
const QString &currencyPrefix()
{
    // An integer zero is written without decimals, so cutting the last character, the 0, leaves
    // the symbol and its separator.
    static const QString prefix = brazil().toCurrencyString(qlonglong(0)).chopped(1);
    return prefix;
}

QString badAmount(const QString &text)
{
    return QStringLiteral("'%1' não é um valor válido. Digite o valor em reais, "
                          "por exemplo 12,50")
        .arg(text);
}
} // namespace

QString formatAmount(Cents amount)
{
    const bool negative = amount < 0;
    // The sign is set aside first because division drops it for small amounts: -50 / 100 is 0, yet
    // the text must be "-0,50".
    const Cents whole = negative ? -amount : amount;
    const QString reais = brazil().toString(qlonglong(whole / 100));
    const QString cents = QStringLiteral("%1").arg(int(whole % 100), 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + reais + brazil().decimalPoint() + cents;
}

QString formatCurrency(Cents amount)
{
    return currencyPrefix() + formatAmount(amount);
}

Parsed parseAmount(const QString &text)
{
    QString s = text.trimmed();
    if (s.startsWith(QStringLiteral("R$")))
        s = s.mid(2).trimmed(); // a plain or a no-break space after the symbol
    if (s.isEmpty())
        return {std::nullopt, QStringLiteral("Digite um valor, por exemplo 12,50")};
    if (s.startsWith(QLatin1Char('-')))
        return {std::nullopt, QStringLiteral("O valor não pode ser negativo")};

    const qsizetype comma = s.indexOf(QLatin1Char(','));
    const QString wholePart = comma < 0 ? s : s.left(comma);
    const QString fraction = comma < 0 ? QString() : s.mid(comma + 1);
    if (wholePart.isEmpty() || (comma >= 0 && (fraction.isEmpty() || fraction.size() > 2)))
        return {std::nullopt, badAmount(text)};
    for (QChar c : fraction)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {std::nullopt, badAmount(text)};

    // Thousands separators, when any, stand between groups of three digits.
    const QStringList groups = wholePart.split(QLatin1Char('.'));
    // "1.234.567" passes; "12.50" fails because its second group has two digits, and "1234.567"
    // because its first has four.
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString &g = groups[i];
        if (g.isEmpty() ||
            (groups.size() > 1 && ((i == 0 && g.size() > 3) || (i > 0 && g.size() != 3))))
            return {std::nullopt, badAmount(text)};
        for (QChar c : g)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {std::nullopt, badAmount(text)};
    }
    const QString digits = groups.join(QString());
    // Checked before the conversion, so the multiplication by 100 cannot overflow. Leading zeros
    // count as digits too.
    if (digits.size() > 10)
        return {std::nullopt,
                QStringLiteral("O valor máximo é %1").arg(formatCurrency(maximumAmount))};
    Cents amount = digits.toLongLong() * 100;
    // A single decimal means tens of centavos: "12,5" gives 1200 + 50 = 1250.
    if (!fraction.isEmpty())
        amount += fraction.size() == 1 ? fraction.toInt() * 10 : fraction.toInt();
    if (amount > maximumAmount)
        return {std::nullopt,
                QStringLiteral("O valor máximo é %1").arg(formatCurrency(maximumAmount))};
    return {amount, QString()};
}

} // namespace store::money
