// The scanning counter's money answered by the shop's ledger: as a shop
// without prices until prices are set, then the prices, periods and debts.

#include "LedgerMoney.h"
#include "ProgramDir.h"
#include "store/Clock.h"
#include "store/Ledger.h"

#include <QtTest>

using namespace store::money;

// Checks the amounts LedgerMoney reports against a ledger filled with one film and two rentals of
// the same member. The single test runs in stages that build on each other: no prices, then
// prices, then fixed charges, then a payment. Today is held at 2028-03-10, which makes the first
// rental late and the second not.
class TestCounterMoney : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { store::setToday(QDate()); }
    void answersAsTheLedger();
};

void TestCounterMoney::answersAsTheLedger()
{
    store::setToday(QDate(2028, 3, 10));
    ProgramDir dir;
    QVERIFY(dir.ok());
    dir.exec(QStringLiteral("TblFilme"),
             QStringLiteral("INSERT INTO TblFilme (Titulo, Categoria) VALUES ('A', 'COMUM')"));
    dir.exec(
        QStringLiteral("TblAlug"),
        QStringLiteral("INSERT INTO TblAlug (Socio, Data, DataPrev) VALUES "
                       "('ANA', '2028-03-01', '2028-03-07'), ('ANA', '2028-03-09', '2028-03-11')"));
    dir.exec(QStringLiteral("TblAlugFilme"),
             QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) VALUES "
                            "(1, 1, 'A'), (2, 1, 'A')"));
    dir.openModule();
    LedgerMoney money;
    // No price set: the counter works as a shop without prices.
    QCOMPARE(money.price(QStringLiteral("COMUM")), std::nullopt);
    QCOMPARE(money.days({QStringLiteral("COMUM")}), std::nullopt);
    QCOMPARE(money.owedByRental(1), 0);

    Price none;
    none.categoria = QStringLiteral("COMUM");
    Price comum = none;
    comum.valor = 500;
    comum.dias = 3;
    comum.multa = 100;
    Price promo;
    promo.categoria = QStringLiteral("PROMOÇÃO");
    Price promoPriced = promo;
    promoPriced.valor = 200;
    promoPriced.dias = 2;
    // Each pair holds the price as it was, without values, and the new one.
    dir.module().ledger().setPrices({{none, comum}, {promo, promoPriced}});
    QCOMPARE(money.price(QStringLiteral("COMUM")), std::optional<qint64>(500));
    QCOMPARE(money.price(QStringLiteral("LANÇAMENTO")), std::nullopt);
    // The shortest period counts: 3 days for COMUM and 2 for PROMOÇÃO give 2.
    QCOMPARE(money.days({QStringLiteral("COMUM"), QStringLiteral("PROMOÇÃO")}),
             std::optional<int>(2));
    // The rentals were inserted before there were prices, so their charges are fixed here, after
    // setPrices().
    for (qint64 c : {1, 2})
        dir.module().ledger().fixCharges(c);
    QCOMPARE(money.lateFee(1), 300); // three days late
    // The price of 500 plus three days at 100. Rental 2 is due on 2028-03-11 and owes just its
    // 500, so the member owes 1300.
    QCOMPARE(money.owedByRental(1), 800);
    QCOMPARE(money.owedByRental(2), 500);
    QCOMPARE(money.owedByMember(QStringLiteral("ANA")), 1300);
    dir.module().ledger().pay({1, 800, QStringLiteral("Pix"), std::nullopt});
    QCOMPARE(money.owedByMember(QStringLiteral("ANA")), 500);
    QCOMPARE(money.owedByMember(QStringLiteral("BIA")), 0);
}

QTEST_MAIN(TestCounterMoney)
#include "tst_countermoney.moc"
