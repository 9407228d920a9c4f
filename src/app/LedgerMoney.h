#pragma once

#include "counter/CounterMoney.h"

// The scanning counter's money answered by the shop's ledger and the money
// windows; a shop without prices answers as one that has none.
class LedgerMoney : public counter::CounterMoney
{
public:
    std::optional<qint64> price(const QString &category) override;
    std::optional<int> days(const QStringList &categories) override;
    qint64 owedByMember(const QString &socio) override;
    qint64 owedByRental(qint64 controle) override;
    qint64 lateFee(qint64 controle) override;
    void openPayment(qint64 controle, QWidget *parent) override;
    bool managerAgrees(const QString &reason, QWidget *parent) override;
};
