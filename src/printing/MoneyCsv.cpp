/*
 * Turns rental debts and payments into CSV bytes: both lists open with the byte order mark and a
 * heading row, then get one line per record. Debts are pulled from the ledger in blocks; payments
 * arrive ready in a vector.
 */
#include "MoneyCsv.h"

#include "CsvExport.h"

namespace printing {

using namespace store::money;

QByteArray debtsCsv(Ledger &ledger, const QDate &today, int *rows)
{
    QByteArray csv(csvByteOrderMark);
    csv += csvLine({QStringLiteral("Controle"), QStringLiteral("Sócio"),
                    QStringLiteral("Data Prevista"), QStringLiteral("Dias de atraso"),
                    QStringLiteral("Devido")});
    int count = 0;
    std::optional<qint64> after;
    for (;;) {
        // Each block resumes after the last Controle of the one before: 2500 debts come as 1000,
        // 1000 and 500, and the short block ends the loop. Exactly 1000 debts cost a second, empty
        // read.
        const std::vector<Debt> part = ledger.debts(after, 1000, today);
        for (const Debt &d : part)
            csv += csvLine({QString::number(d.controle), d.socio,
                            d.dataPrev.toString(QStringLiteral("dd/MM/yyyy")),
                            QString::number(d.balance.lateDays), formatAmount(d.balance.owed)});
        count += int(part.size());
        if (part.size() < 1000)
            break;
        // Only a full block gets here, so back() has an element.
        after = part.back().controle;
    }
    if (rows)
        *rows = count;
    return csv;
}

QByteArray paymentsCsv(const std::vector<Payment> &payments)
{
    QByteArray csv(csvByteOrderMark);
    csv += csvLine({QStringLiteral("Código"), QStringLiteral("Controle"), QStringLiteral("Momento"),
                    QStringLiteral("Forma"), QStringLiteral("Refere"), QStringLiteral("Valor"),
                    QStringLiteral("Recebido"), QStringLiteral("Troco"), QStringLiteral("Estorna"),
                    QStringLiteral("Motivo")});
    // An absent amount leaves its field empty instead of showing a zero.
    const auto amount = [](const std::optional<Cents> &v) {
        return v ? formatAmount(*v) : QString();
    };
    for (const Payment &p : payments) {
        // Text not in this format gives an invalid QDateTime, which prints as an empty field.
        const QDateTime moment =
            QDateTime::fromString(p.momento, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        csv += csvLine({QString::number(p.codigo), QString::number(p.controle),
                        moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), p.forma, p.refere,
                        formatAmount(p.valor), amount(p.recebido), amount(p.troco),
                        p.estorna ? QString::number(*p.estorna) : QString(), p.motivo});
    }
    return csv;
}

} // namespace printing
