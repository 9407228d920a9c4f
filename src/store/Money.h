#pragma once

#include <QString>
#include <optional>

namespace store::money {

// Amounts are whole centavos, end to end: never a floating-point number.
using Cents = qint64;

// The largest amount typed or stored: R$ 9.999.999,99 (fits every engine's
// integer column with room for sums).
constexpr Cents maximumAmount = 999'999'999;

// "R$ 1.234,56" as Qt's pt_BR locale writes a currency (a no-break space
// after the symbol; a negative amount "R$ -1,50").
QString formatCurrency(Cents amount);
// "1.234,56": the same without the symbol, as amounts are typed.
QString formatAmount(Cents amount);

// Reads an amount as the pt_BR locale writes it: "12,50", "12,5", "12",
// "1.234,56", "1234,56", with or without "R$" before it. Refuses a negative
// amount, more than two decimals, misplaced thousands separators, a point as
// the decimal separator and anything above maximumAmount.
struct Parsed
{
    std::optional<Cents> amount;
    QString error; // Portuguese, when amount is empty
};
Parsed parseAmount(const QString &text);

} // namespace store::money
