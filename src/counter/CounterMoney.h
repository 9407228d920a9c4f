#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace counter {

// What the counter asks of the shop's money: prices, what is owed, the
// payment window and the manager's code. All amounts are centavos.
class CounterMoney
{
public:
    virtual ~CounterMoney() = default;

    // The price of one rental of a film of this category; none when unset.
    virtual std::optional<qint64> price(const QString &category) = 0;
    // The rental period of these categories (the shortest); none when no
    // category has a price, and the rental is due tomorrow.
    virtual std::optional<int> days(const QStringList &categories) = 0;
    // What a member (named as rentals name them) still owes over all rentals.
    virtual qint64 owedByMember(const QString &socio) = 0;
    // What a rental still owes: its charge and late fee less its payments.
    virtual qint64 owedByRental(qint64 controle) = 0;
    // The late fee of a rental so far.
    virtual qint64 lateFee(qint64 controle) = 0;
    // Opens the payment window on a rental (modal).
    virtual void openPayment(qint64 controle, QWidget *parent) = 0;
    // Asks the manager's code for `reason`; true when it was given right.
    virtual bool managerAgrees(const QString &reason, QWidget *parent) = 0;
};

// A shop without prices: nothing is owed, a rental is due tomorrow, the
// payment window never opens and no manager's code is set.
class NoMoney : public CounterMoney
{
public:
    std::optional<qint64> price(const QString &) override { return std::nullopt; }
    std::optional<int> days(const QStringList &) override { return std::nullopt; }
    qint64 owedByMember(const QString &) override { return 0; }
    qint64 owedByRental(qint64) override { return 0; }
    qint64 lateFee(qint64) override { return 0; }
    void openPayment(qint64, QWidget *) override {}
    bool managerAgrees(const QString &reason, QWidget *parent) override;
};

// "R$ 1.234,56" as pt_BR writes it, no-break space after "R$".
QString moneyText(qint64 centavos);

} // namespace counter
