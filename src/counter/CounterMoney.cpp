/*
 * Supplies the refusal used when no manager's code is set, and the writing of centavos as money
 * text.
 */
#include "CounterMoney.h"

#include "ui/MessageBoxes.h"

#include <QLocale>

namespace counter {

bool NoMoney::managerAgrees(const QString &, QWidget *)
{
    ui::warningBox(QStringLiteral("O código do gerente não foi definido. Defina-o com "
                                  "\"zendra-operator-code --gerente PASTA\"."),
                   QStringLiteral("Zendra II - Código do gerente"));
    return false;
}

QString moneyText(qint64 centavos)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const bool negative = centavos < 0;
    // Taken as unsigned, so that the smallest qint64 can be negated too. With -123456 it is
    // 123456: 1234 reais and 56 centavos, "-R$ 1.234,56".
    const quint64 magnitude = negative ? quint64(0) - quint64(centavos) : quint64(centavos);
    const QString cents = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + QStringLiteral("R$\u00a0") +
           brazil.toString(qulonglong(magnitude / 100)) + brazil.decimalPoint() + cents;
}

} // namespace counter
