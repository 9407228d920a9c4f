/*
 * Answers the counter's questions about money from the data module's ledger. The ledger is looked
 * up afresh on each call through pricedLedger, whose null result becomes "no value" or zero, so
 * callers need no check of their own for a shop without prices.
 */
#include "LedgerMoney.h"

#include "money/ManagerCodeDialog.h"
#include "money/UnitReceber.h"
#include "store/Clock.h"
#include "store/Ledger.h"
#include "store/UnitModulo.h"

namespace {
// The ledger when prices are set; none otherwise (nothing is owed then).
store::money::Ledger *pricedLedger()
{
    // The data module exists only between start-up and the program's end.
    if (!DTModulo)
        return nullptr;
    store::money::Ledger &ledger = DTModulo->ledger();
    return ledger.pricesSet() ? &ledger : nullptr;
}
} // namespace

std::optional<qint64> LedgerMoney::price(const QString &category)
{
    if (store::money::Ledger *ledger = pricedLedger())
        for (const store::money::Price &p : ledger->prices())
            if (p.categoria == category)
                return p.valor;
    return std::nullopt;
}

std::optional<int> LedgerMoney::days(const QStringList &categories)
{
    // The shortest period among the given categories that have a price: 3 and 1 days give 1.
    // Without a match the result stays empty, which differs from zero days.
    std::optional<int> shortest;
    if (store::money::Ledger *ledger = pricedLedger())
        for (const store::money::Price &p : ledger->prices())
            if (p.valor && categories.contains(p.categoria))
                shortest = shortest ? std::min(*shortest, p.dias) : p.dias;
    return shortest;
}

qint64 LedgerMoney::owedByMember(const QString &socio)
{
    store::money::Ledger *ledger = pricedLedger();
    return ledger ? ledger->owedByMember(socio, store::today()) : 0;
}

qint64 LedgerMoney::owedByRental(qint64 controle)
{
    store::money::Ledger *ledger = pricedLedger();
    return ledger ? ledger->owedBy(controle, store::today()).owed : 0;
}

qint64 LedgerMoney::lateFee(qint64 controle)
{
    // The fine part of the same owedBy answer whose owed part owedByRental returns.
    store::money::Ledger *ledger = pricedLedger();
    return ledger ? ledger->owedBy(controle, store::today()).fine : 0;
}

void LedgerMoney::openPayment(qint64 controle, QWidget *)
{
    // The payment window is made only after the operator check is accepted, so it may not exist
    // yet.
    if (pricedLedger() && FrmReceber)
        FrmReceber->showFor(controle);
}

bool LedgerMoney::managerAgrees(const QString &reason, QWidget *parent)
{
    // Does not go through pricedLedger: the code is asked for even when no prices are set.
    return ManagerCodeDialog::confirm(parent, reason);
}
