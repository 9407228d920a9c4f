// Money at the counter on real tables (files or the test server): amounts
// typed and shown, the charge and late fee of rentals, payments and
// reversals, two counters paying one rental, and payments cut by kill -9.

#include "CheckAt.h"
#include "FailureOf.h"
#include "ProgramDir.h"
#include "store/Clock.h"
#include "store/Ledger.h"
#include "store/pg/ServerLedger.h"
#include "store/sqlite/FileLedger.h"
#include "store/Money.h"
#include "store/Schema.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

using namespace store::money;

// Checks the money rules end to end by building rentals with plain SQL, acting through a Ledger,
// and comparing its answers with fixed figures and with the stored rows. Amounts are whole
// centavos held in integers. A rental's films have to be priced with fixCharges before anything is
// owed, so the tests set prices, add the rental, fix its charges and then pay or read. The two
// process tests start this same executable again with a flag, and main sends such a child to
// payOnce or payBurst instead of the test run. Parent and child share nothing but the store and
// the child's standard streams.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// formatCurrency puts this no-break space between R$ and the digits, so expected texts are built
// with it; an ordinary space would make the comparisons fail.
const QChar nbsp(0x00A0);

// Names a category and leaves its amounts unset. As the first argument of setPrice it says no
// price was there when last read; as the second it takes the price away.
Price noPrice(const QString &categoria)
{
    Price p;
    p.categoria = categoria;
    return p;
}

// The three categories priced, one more left without a price.
void setPrices(Ledger &ledger)
{
    // The numbers are the price in centavos, the term in days and the fine per film for each late
    // day: PROMOÇÃO costs R$ 2,00 and R$ 1,00 a day when late.
    ledger.setPrice(noPrice(QStringLiteral("PROMOÇÃO")), {QStringLiteral("PROMOÇÃO"), 200, 3, 100});
    ledger.setPrice(noPrice(QStringLiteral("COMUM")), {QStringLiteral("COMUM"), 500, 2, 150});
    ledger.setPrice(noPrice(QStringLiteral("LANÇAMENTO")),
                    {QStringLiteral("LANÇAMENTO"), 850, 1, 300});
}

// Films 1..4: one of each priced category and one of a category with no price.
void addFilms(const ProgramDir &dir)
{
    // The tests name films by the codes 1 to 4, so this order matters and the table must be empty
    // beforehand. INFANTIL gets no price from setPrices, which makes film 4 the unpriced case.
    dir.exec(QStringLiteral("TblFilme"),
             QStringLiteral("INSERT INTO TblFilme (Titulo, Categoria) VALUES "
                            "('BARATO', 'PROMOÇÃO'), ('MEDIO', 'COMUM'), "
                            "('NOVO', 'LANÇAMENTO'), ('DESENHO', 'INFANTIL')"));
}

// An invalid QDate becomes NULL, which is how a test says that a rental is still open or has no
// due date.
QString sqlDate(const QDate &d)
{
    return d.isValid() ? QLatin1Char('\'') + d.toString(Qt::ISODate) + QLatin1Char('\'')
                       : QStringLiteral("NULL");
}

// A rental with films by code (0 names no film); returns its Controle.
qint64 addRental(const ProgramDir &dir, const QDate &data, const QDate &prev, const QDate &devol,
                 const QList<int> &films)
{
    dir.exec(QStringLiteral("TblAlug"),
             QStringLiteral("INSERT INTO TblAlug (Socio, Data, DataPrev, DataDevol) "
                            "VALUES ('ANA', %1, %2, %3)")
                 .arg(sqlDate(data), sqlDate(prev), sqlDate(devol)));
    // The new code is read back from the last row, so no other rental may be inserted between the
    // two steps.
    const qint64 controle = dir.rows(QStringLiteral("TblAlug")).last().at(0).toLongLong();
    // Code 0 is written as 999, which matches none of the four films. The rental keeps a film row
    // whose category and price can't be looked up.
    for (int code : films)
        dir.exec(QStringLiteral("TblAlugFilme"),
                 QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) "
                                "VALUES (%1, %2, 'T')")
                     .arg(controle)
                     .arg(code == 0 ? 999 : code));
    return controle;
}

// The same sums, straight from the tables: what every screen must agree with.
Cents paidInTables(const ProgramDir &dir, qint64 controle)
{
    // Reversals are stored with a negative value, so a plain sum cancels them: 850 and -850 add up
    // to 0.
    Cents paid = 0;
    for (const QVariantList &row : dir.rows(QStringLiteral("TblPagamento")))
        if (row.at(1).toLongLong() == controle)
            paid += row.at(3).toLongLong();
    return paid;
}

// A shop with its money tables, the three categories priced and films 1..4.
struct PricedShop
{
    // Members are destroyed in reverse order, so the ledger goes before the directory it works on.
    // Keep dir declared first.
    ProgramDir dir;
    std::unique_ptr<Ledger> ledger;
    // The default argument is evaluated where the shop is created, so a failed check is reported
    // at the test's line and not in here.
    explicit PricedShop(std::source_location where = std::source_location::current())
    {
        if (!checkAt(dir.ok(), "dir.ok()", where))
            return;
        ledger = dir.ledger();
        setPrices(*ledger);
        addFilms(dir);
    }
};

// The result travels as a command line argument. An empty text stands for tables in files, and
// childLedger chooses by it.
QString childEnvironmentServer(const ProgramDir &dir)
{
    return dir.onServer() ? dir.server() : QString();
}

// A child counter: its own connection, as another computer's program.
std::unique_ptr<Ledger> childLedger(const QString &folder, const QString &server)
{
    if (!server.isEmpty())
        return store::pg::openLedger(std::make_shared<store::pg::Connection>(server));
    return store::sqlite::openLedger(folder);
}

// Child: pays `valor` on the rental once the parent says go; prints what happened.
int payOnce(const QString &folder, const QString &server, qint64 controle, Cents valor)
{
    // The ledger is opened before "ready" is printed, so the time spent opening is not part of the
    // race between the two counters.
    auto ledger = childLedger(folder, server);
    std::fputs("ready\n", stdout);
    // Output to a pipe is buffered; without the flush the parent would wait for "ready" while this
    // child waits for its answer.
    std::fflush(stdout);
    char go[8];
    // Blocks until the parent writes its line. If the parent closes the pipe instead, nothing is
    // paid and the exit code is 3.
    if (!std::fgets(go, sizeof go, stdin))
        return 3;
    try {
        ledger->pay({controle, valor, QStringLiteral("Pix"), std::nullopt});
        std::fputs("paid\n", stdout);
    } catch (const Refused &e) {
        // A refusal by the money rules and a failure of the store get different first words, so
        // the parent can tell a lost race from a storage error. The exit code is 0 in both cases;
        // the text is what counts.
        std::printf("refused %s\n", qPrintable(e.message()));
    } catch (const store::DataError &e) {
        std::printf("error %s\n", qPrintable(e.message()));
    }
    std::fflush(stdout);
    return 0;
}

// Child of the kill -9 trials: pays one centavo after another and reverses
// every third payment, saying each stored row's code once stored.
int payBurst(const QString &folder, const QString &server, qint64 controle)
{
    auto ledger = childLedger(folder, server);
    // The loop has no end of its own: it runs until the parent kills the process or the store
    // reports an error.
    for (int i = 0;; ++i) {
        try {
            // Amounts run from 1 to 7 centavos and 50 are handed over each time, so the change can
            // be recomputed from the row alone: a payment of 3 must show 47.
            const Payment p = ledger->pay({controle, 1 + i % 7, QStringLiteral("Dinheiro"), 50});
            std::printf("%lld\n", p.codigo);
            // Rounds 2, 5, 8 and so on also write a reversal, so a kill can land in either kind of
            // write.
            if (i % 3 == 2)
                std::printf("%lld\n", ledger->reverse(p.codigo, QStringLiteral("TESTE")).codigo);
            // A code is printed after its call has returned and flushed at the end of the round. A
            // kill may therefore leave stored rows unannounced, but a code that was announced must
            // be in the table.
            std::fflush(stdout);
        } catch (const store::DataError &e) {
            // Errors go to stderr because the parent reads each line of stdout as a payment code.
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
    }
}

} // namespace

// Qt Test runs the slots in the order declared and calls init and cleanup around each data row. A
// slot ending in _data fills the table for the slot of the same name.
class TestMoney : public QObject
{
    Q_OBJECT
private slots:
    // Pinning the date keeps late days constant: a rental due on the 8th is two days late in every
    // run. Child processes don't inherit this and set the date themselves in main.
    void init() { store::setToday(QDate(2028, 3, 10)); }
    void cleanup() { store::setToday(QDate()); }

    void amountsShown_data();
    void amountsShown();
    void amountsTyped_data();
    void amountsTyped();
    void charge_data();
    void charge();
    void chargeKeptWhenPricesChange_data();
    void chargeKeptWhenPricesChange();
    void paymentsAndReversals();
    void pricesCheckedAgainstOtherCounter();
    void debtsInOrder();
    void newerStoreIsOnlyRead();
    void twoCountersPayOneRental();
    void killedWhilePaying();
};

void TestMoney::amountsShown_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("amount");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("R$") + nbsp + QStringLiteral("0,00")
                          << "0,00";
    QTest::newRow("centavos") << qint64(5) << QStringLiteral("R$") + nbsp + QStringLiteral("0,05")
                              << "0,05";
    QTest::newRow("twelve fifty") << qint64(1250)
                                  << QStringLiteral("R$") + nbsp + QStringLiteral("12,50")
                                  << "12,50";
    QTest::newRow("thousands") << qint64(123456)
                               << QStringLiteral("R$") + nbsp + QStringLiteral("1.234,56")
                               << "1.234,56";
    // The largest amount shown here is one centavo below the 10.000.000,00 that amountsTyped
    // expects to be refused.
    QTest::newRow("millions") << qint64(999999999)
                              << QStringLiteral("R$") + nbsp + QStringLiteral("9.999.999,99")
                              << "9.999.999,99";
    // The minus sign stands after the symbol and its space, directly before the digits.
    QTest::newRow("reversal") << qint64(-150)
                              << QStringLiteral("R$") + nbsp + QStringLiteral("-1,50") << "-1,50";
}

// For whole reais the text is also compared with QLocale's. Dropping the last three characters
// removes ",00", so "R$ 0,00" is compared as "R$ 0". Of the rows above, just the zero row gets
// that far.
void TestMoney::amountsShown()
{
    QFETCH(qint64, cents);
    QFETCH(QString, currency);
    QFETCH(QString, amount);
    QCOMPARE(formatCurrency(cents), currency);
    QCOMPARE(formatAmount(cents), amount);
    // Qt's own pt_BR currency text for whole reais: the same symbol and space.
    if (cents >= 0 && cents % 100 == 0)
        QCOMPARE(
            formatCurrency(cents).chopped(3),
            QLocale(QLocale::Portuguese, QLocale::Brazil).toCurrencyString(qlonglong(cents / 100)));
}

void TestMoney::amountsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("cents");
    // An empty optional is the expected result for text that parseAmount must turn down.
    const std::optional<qint64> refused;
    QTest::newRow("comma") << "12,50" << std::optional<qint64>(1250);
    QTest::newRow("one decimal") << "12,5" << std::optional<qint64>(1250);
    QTest::newRow("whole") << "12" << std::optional<qint64>(1200);
    QTest::newRow("thousands") << "1.234,56" << std::optional<qint64>(123456);
    QTest::newRow("no grouping") << "1234,56" << std::optional<qint64>(123456);
    QTest::newRow("symbol") << "R$ 7,00" << std::optional<qint64>(700);
    QTest::newRow("symbol, no-break space")
        << QStringLiteral("R$") + nbsp + QStringLiteral("1.000,00")
        << std::optional<qint64>(100000);
    // What the program shows must be accepted when typed back, symbol and no-break space included.
    QTest::newRow("as shown") << formatCurrency(4321) << std::optional<qint64>(4321);
    QTest::newRow("blank") << "  " << refused;
    QTest::newRow("letters") << "doze" << refused;
    // A point separates thousands and nothing else. "12.50" has a group of two digits, so it is
    // refused rather than guessed as 12,50 or 1.250.
    QTest::newRow("point as decimals") << "12.50" << refused;
    QTest::newRow("three decimals") << "1,234" << refused;
    QTest::newRow("comma only") << "12," << refused;
    QTest::newRow("two commas") << "1,2,3" << refused;
    QTest::newRow("bad grouping") << "12.34,00" << refused;
    QTest::newRow("negative") << "-5,00" << refused;
    QTest::newRow("too large") << "10.000.000,00" << refused;
    // Twenty digits don't fit in 64 bits, so the parser has to refuse them instead of returning a
    // wrapped number.
    QTest::newRow("very long") << "99999999999999999999" << refused;
}

void TestMoney::amountsTyped()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, cents);
    const Parsed parsed = parseAmount(text);
    QCOMPARE(parsed.amount, cents);
    // An amount and an error text exclude each other: each input must give exactly one of the two.
    QCOMPARE(parsed.error.isEmpty(), bool(cents));
}

// The charge is the sum of the film prices. The fine is the sum of the films' daily fines times
// the late days, counted from DataPrev to DataDevol, or to today while the rental is open.
void TestMoney::charge_data()
{
    QTest::addColumn<QList<int>>("films"); // film codes; 0 names no film
    QTest::addColumn<QDate>("prev");
    QTest::addColumn<QDate>("devol");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<qint64>("charge");
    QTest::addColumn<int>("lateDays");
    QTest::addColumn<qint64>("fine");
    QTest::addColumn<int>("unpriced");

    const QDate prev(2028, 3, 5);
    QTest::newRow("PROMOÇÃO on time")
        << QList<int>{1} << prev << prev << prev << qint64(200) << 0 << qint64(0) << 0;
    QTest::newRow("COMUM on time")
        << QList<int>{2} << prev << prev << prev << qint64(500) << 0 << qint64(0) << 0;
    QTest::newRow("LANÇAMENTO on time")
        << QList<int>{3} << prev << prev << prev << qint64(850) << 0 << qint64(0) << 0;
    QTest::newRow("open, due today")
        << QList<int>{2} << prev << QDate() << prev << qint64(500) << 0 << qint64(0) << 0;
    QTest::newRow("open, one day late") << QList<int>{2} << prev << QDate() << prev.addDays(1)
                                        << qint64(500) << 1 << qint64(150) << 0;
    // The charge is 200 + 500 + 850 = 1550, and the fine is (100 + 150 + 300) × 10 = 5500.
    QTest::newRow("open, N days late, three films")
        << QList<int>{1, 2, 3} << prev << QDate() << prev.addDays(10) << qint64(1550) << 10
        << qint64(5500) << 0;
    // Late days stop at the return: 2 × 300 = 600, although today is 30 days past the due date.
    QTest::newRow("returned late, counted to the return")
        << QList<int>{3} << prev << prev.addDays(2) << prev.addDays(30) << qint64(850) << 2
        << qint64(600) << 0;
    // A return three days early counts as 0 late days; a negative count would turn the fine into a
    // discount.
    QTest::newRow("returned before DataPrev")
        << QList<int>{3} << prev << prev.addDays(-3) << prev << qint64(850) << 0 << qint64(0) << 0;
    // Without a due date nothing can be late, so the charge stands alone however long the rental
    // has been open.
    QTest::newRow("no DataPrev") << QList<int>{2} << QDate() << QDate() << prev.addDays(9)
                                 << qint64(500) << 0 << qint64(0) << 0;
    // February 2028 has 29 days, so 31/01 to 01/03 is 29 + 1 = 30 days, at 100 a day.
    QTest::newRow("month end (31/01 to 01/03, leap year)")
        << QList<int>{1} << QDate(2028, 1, 31) << QDate(2028, 3, 1) << prev << qint64(200) << 30
        << qint64(3000) << 0;
    QTest::newRow("over 29/02") << QList<int>{1} << QDate(2028, 2, 28) << QDate(2028, 3, 1) << prev
                                << qint64(200) << 2 << qint64(200) << 0;
    QTest::newRow("due on 29/02") << QList<int>{2} << QDate(2028, 2, 29) << QDate()
                                  << QDate(2028, 3, 1) << qint64(500) << 1 << qint64(150) << 0;
    // The same two calendar days as in the leap year row, but one day apart instead of two.
    QTest::newRow("over 28/02, no leap day")
        << QList<int>{1} << QDate(2027, 2, 28) << QDate(2027, 3, 1) << prev << qint64(200) << 1
        << qint64(100) << 0;
    // Late days are still counted, but the fine is charged per film, so with no films it stays 0.
    QTest::newRow("no films") << QList<int>{} << prev << QDate() << prev.addDays(4) << qint64(0)
                              << 4 << qint64(0) << 0;
    // Film 4 adds nothing to the charge or the fine and is counted as unpriced instead; the 500
    // and the 150 come from film 2 alone.
    QTest::newRow("film without a price") << QList<int>{4, 2} << prev << QDate() << prev.addDays(1)
                                          << qint64(500) << 1 << qint64(150) << 1;
    QTest::newRow("code that names no film")
        << QList<int>{0, 3} << prev << prev << prev << qint64(850) << 0 << qint64(0) << 1;
}

void TestMoney::charge()
{
    QFETCH(QList<int>, films);
    QFETCH(QDate, prev);
    QFETCH(QDate, devol);
    QFETCH(QDate, today);
    QFETCH(qint64, charge);
    QFETCH(int, lateDays);
    QFETCH(qint64, fine);
    QFETCH(int, unpriced);

    PricedShop shop;
    ProgramDir &dir = shop.dir;
    Ledger *ledger = shop.ledger.get();
    // With no due date, addDays on an invalid QDate gives an invalid date again, so Data is stored
    // as NULL too.
    const qint64 controle = addRental(dir, prev.addDays(-2), prev, devol, films);
    // Puts today's prices on the rental's film rows; the sums below are read from what this step
    // stored.
    ledger->fixCharges(controle);

    const Statement st = ledger->statement(controle, today);
    QVERIFY(st.found);
    QCOMPARE(st.balance.charge, charge);
    QCOMPARE(st.balance.lateDays, lateDays);
    QCOMPARE(st.balance.fine, fine);
    QCOMPARE(st.balance.unpriced, unpriced);
    QCOMPARE(st.balance.owed, charge + fine);
    // Films without a price still get their line, so the statement has as many lines as the rental
    // has film rows.
    QCOMPARE(int(st.lines.size()), int(films.size()));
    for (const Line &line : st.lines)
        QCOMPARE(line.fixed, bool(line.valor)); // a line without a price is never kept as zero
    // The one-rental sum and the lines agree, and so does the debts list.
    const Balance owed = ledger->owedBy(controle, today);
    QCOMPARE(owed.owed, st.balance.owed);
    QCOMPARE(owed.unpriced, unpriced);
    const auto debts = ledger->debts(std::nullopt, 10, today);
    // Nothing has been paid here, so a rental with a charge must be listed once. The row without
    // films owes 0 and must give an empty list.
    QCOMPARE(int(debts.size()), charge + fine > 0 && st.balance.owed > 0 && charge > 0 ? 1 : 0);
}

void TestMoney::chargeKeptWhenPricesChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("price changed after the rental")
        << "UPDATE TblPreco SET Valor = 9900, Multa = 9900";
    QTest::newRow("category changed after the rental")
        << "UPDATE TblFilme SET Categoria = 'LANÇAMENTO'";
    QTest::newRow("price removed after the rental") << "DELETE FROM TblPreco";
}

void TestMoney::chargeKeptWhenPricesChange()
{
    QFETCH(QString, change);
    PricedShop shop;
    ProgramDir &dir = shop.dir;
    Ledger *ledger = shop.ledger.get();
    const QDate prev(2028, 3, 8); // two days late on the 10th
    const qint64 controle = addRental(dir, prev.addDays(-1), prev, QDate(), {1, 2});
    ledger->fixCharges(controle);
    // Films 1 and 2 cost 200 + 500 = 700 and add 100 + 150 = 250 for each of the two late days,
    // 1200 in all.
    QCOMPARE(ledger->owedBy(controle, store::today()).owed, 700 + 2 * 250);

    // exec is given the table that the statement changes, so it is picked from the statement's
    // text.
    dir.exec(change.contains(QLatin1String("TblFilme")) ? QStringLiteral("TblFilme")
                                                        : QStringLiteral("TblPreco"),
             change);
    // A row stored before is charged at the prices of its first charge.
    const Statement st = ledger->statement(controle, store::today());
    QCOMPARE(st.balance.charge, 700);
    QCOMPARE(st.balance.fine, 2 * 250);
    // The category is kept with the line as well, so it still reads PROMOÇÃO after the film itself
    // has moved to LANÇAMENTO.
    QCOMPARE(st.lines.at(0).categoria, QStringLiteral("PROMOÇÃO"));
    // A film added now is charged at the prices of now.
    dir.exec(
        QStringLiteral("TblAlugFilme"),
        QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) VALUES (%1, 3, 'N')")
            .arg(controle));
    // A second call prices the new row and leaves the two earlier ones as they are; they still add
    // up to 700.
    ledger->fixCharges(controle);
    const Statement after = ledger->statement(controle, store::today());
    const bool removed = change.startsWith(QLatin1String("DELETE"));
    QCOMPARE(after.balance.unpriced, removed ? 1 : 0);
    // The total is 700 + 9900 after the price change, 700 + 850 after the category change, and 700
    // with one unpriced film once the prices are deleted.
    QCOMPARE(after.balance.charge, 700 + (removed                                   ? 0
                                          : change.contains(QLatin1String("Valor")) ? 9900
                                                                                    : 850));
}

void TestMoney::paymentsAndReversals()
{
    PricedShop shop;
    ProgramDir &dir = shop.dir;
    Ledger *ledger = shop.ledger.get();
    // R$ 13,50 of films, one day late: R$ 4,50 of fine.
    const qint64 controle = addRental(dir, QDate(2028, 3, 8), QDate(2028, 3, 9), QDate(), {2, 3});
    ledger->fixCharges(controle);
    QCOMPARE(ledger->owedBy(controle, store::today()).owed, 1800);

    // After this payment the charge of 1350 still has 850 open. The next payment covers exactly
    // that, and the last one of 450 is the fine.
    const Payment pix = ledger->pay({controle, 500, QStringLiteral("Pix"), std::nullopt});
    QCOMPARE(pix.refere, QStringLiteral("Aluguel"));
    QVERIFY(!pix.recebido && !pix.troco);
    QCOMPARE(pix.momento.left(10), QStringLiteral("2028-03-10"));
    QCOMPARE(ledger->owedBy(controle, store::today()).owed, 1300);

    // One centavo above the 1300 owed is already refused; a payment can't exceed what is open.
    const QString over = failureOf([&] {
        ledger->pay({controle, 1301, QStringLiteral("Pix"), std::nullopt});
    });
    QCOMPARE(over, QStringLiteral("O valor R$") + nbsp +
                       QStringLiteral("13,01 é maior que o devido (R$") + nbsp +
                       QStringLiteral("13,00). Nada foi gravado"));
    // Cash handed over must cover the payment: 800 received for 900 is refused.
    QVERIFY(failureOf([&] {
                ledger->pay({controle, 900, QStringLiteral("Dinheiro"), 800});
            }).contains(QLatin1String("menor que o valor a pagar")));
    QVERIFY(failureOf([&] {
                ledger->pay({controle, 900, QStringLiteral("Cheque"), std::nullopt});
            }).contains(QLatin1String("forma de pagamento")));

    // Change is what was received less the payment: 1000 - 850 = 150.
    const Payment cash = ledger->pay({controle, 850, QStringLiteral("Dinheiro"), 1000});
    QCOMPARE(cash.troco, std::optional<Cents>(150));
    QCOMPARE(cash.refere, QStringLiteral("Aluguel"));
    const Payment fine =
        ledger->pay({controle, 450, QStringLiteral("Cartão de débito"), std::nullopt});
    // The earlier payments, 500 + 850, have used up the charge of 1350, so this one is recorded
    // against the fine.
    QCOMPARE(fine.refere, QStringLiteral("Multa"));
    QCOMPARE(ledger->owedBy(controle, store::today()).owed, 0);
    QCOMPARE(failureOf([&] {
                 ledger->pay({controle, 100, QStringLiteral("Pix"), std::nullopt});
             }),
             QStringLiteral("O aluguel %1 já está pago. Nada foi cobrado").arg(controle));

    // A reversal undoes one payment, once, with a reason; a reversal is never reversed.
    QVERIFY(failureOf([&] {
                ledger->reverse(cash.codigo, QStringLiteral("  "));
            }).contains(QLatin1String("motivo")));
    // A reversal is a new row of -850 that points to the payment it undoes. The payment itself is
    // not touched, and the 850 are owed again.
    const Payment undo = ledger->reverse(cash.codigo, QStringLiteral("TROCO ERRADO"));
    QCOMPARE(undo.valor, -850);
    QCOMPARE(undo.estorna, std::optional<qint64>(cash.codigo));
    QCOMPARE(ledger->owedBy(controle, store::today()).owed, 850);
    QCOMPARE(failureOf([&] { ledger->reverse(cash.codigo, QStringLiteral("DE NOVO")); }),
             QStringLiteral("O pagamento %1 já foi estornado. Nada foi gravado").arg(cash.codigo));
    QCOMPARE(
        failureOf([&] { ledger->reverse(undo.codigo, QStringLiteral("X")); }),
        QStringLiteral("O pagamento %1 já é um estorno e não pode ser estornado").arg(undo.codigo));

    // Every row stays as stored: four rows, what is owed = charge + fine − payments.
    const auto rows = dir.rows(QStringLiteral("TblPagamento"));
    // Rows come in the order stored: Pix, cash, debit card, reversal. The refused attempts in
    // between must have left no row.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(1).at(3).toLongLong(), 850);
    QCOMPARE(rows.at(1).at(7).toLongLong(), 150);
    QCOMPARE(rows.at(3).at(9).toString(), QStringLiteral("TROCO ERRADO"));
    const Statement st = ledger->statement(controle, store::today());
    QCOMPARE(int(st.payments.size()), 4);
    // The signed payments add up to 500 + 850 + 450 - 850 = 950, so 1800 - 950 = 850 is still
    // owed.
    QCOMPARE(st.balance.owed, st.balance.charge + st.balance.fine - paidInTables(dir, controle));
    QCOMPARE(int(ledger->paymentsOn(store::today()).size()), 4);
    QCOMPARE(int(ledger->paymentsOn(store::today().addDays(-1)).size()), 0);
}

void TestMoney::pricesCheckedAgainstOtherCounter()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    addFilms(dir);
    // Two ledgers on one store stand for two counters; what one writes the other must see.
    auto here = dir.ledger();
    auto there = dir.ledger();
    QVERIFY(!here->pricesSet());
    // Every category shows, priced or not: the three, then the films' others.
    std::vector<Price> list = here->prices();
    QCOMPARE(int(list.size()), 4);
    QCOMPARE(list.at(3).categoria, QStringLiteral("INFANTIL"));
    QVERIFY(!list.at(0).valor);

    // Kept as the price that both counters saw before either changed it. setPrice takes it as the
    // state it expects to find.
    const Price read = list.at(1);
    there->setPrice(read, {QStringLiteral("COMUM"), 400, 2, 100});
    QVERIFY(here->pricesSet());
    // The expected state is out of date now, since the other counter has stored 400, so the change
    // to 450 must fail and leave 400 in place.
    QVERIFY(failureOf([&] {
                here->setPrice(read, {QStringLiteral("COMUM"), 450, 2, 100});
            }).contains(QLatin1String("alterado em outro terminal")));
    QCOMPARE(here->prices().at(1).valor, std::optional<Cents>(400));
    // Here the expected state is correct, so the refusal comes from the term of 0 days.
    QVERIFY(failureOf([&] {
                here->setPrice({QStringLiteral("COMUM"), 400, 2, 100},
                               {QStringLiteral("COMUM"), 400, 0, 100});
            }).contains(QLatin1String("prazo")));
    // COMUM was the one category priced, so taking its price away leaves the store with none set.
    here->setPrice(here->prices().at(1), noPrice(QStringLiteral("COMUM")));
    QVERIFY(!there->pricesSet());
}

void TestMoney::debtsInOrder()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    auto ledger = dir.ledger();
    addFilms(dir);
    // Rentals of before the prices are never charged by setting prices.
    const qint64 old = addRental(dir, QDate(2028, 1, 1), QDate(2028, 1, 2), QDate(2028, 1, 2), {2});
    setPrices(*ledger);
    QList<qint64> owing;
    // Films 1 to 3 take turns, and every fourth rental is paid in full: 8 are settled and 22
    // remain in owing. All are due today, so no fine is added.
    for (int i = 0; i < 30; ++i) {
        const qint64 c =
            addRental(dir, QDate(2028, 3, 9), QDate(2028, 3, 10), QDate(), {1 + i % 3});
        ledger->fixCharges(c);
        if (i % 4 == 0)
            ledger->pay(
                {c, ledger->owedBy(c, store::today()).owed, QStringLiteral("Pix"), std::nullopt});
        else
            owing << c;
    }
    std::vector<Debt> first = ledger->debts(std::nullopt, 5, store::today());
    QCOMPARE(int(first.size()), 5);
    // The list is read in pages: the last Controle of one page is where the next begins. Five come
    // first and the remaining 17 follow.
    std::vector<Debt> rest = ledger->debts(first.back().controle, 100, store::today());
    QList<qint64> listed;
    for (const auto *part : {&first, &rest})
        for (const Debt &d : *part) {
            listed << d.controle;
            QCOMPARE(d.balance.owed, ledger->owedBy(d.controle, store::today()).owed);
        }
    // Comparing whole lists checks the order as well, and that no rental is lost or repeated where
    // the pages meet.
    QCOMPARE(listed, owing);
    QVERIFY(!listed.contains(old));
}

void TestMoney::newerStoreIsOnlyRead()
{
    PricedShop shop;
    const qint64 controle = addRental(shop.dir, QDate(2028, 3, 9), QDate(2028, 3, 10), QDate(), {2});
    shop.ledger->fixCharges(controle);
    // This ledger is closed before the version changes, so the store is opened afresh and its
    // version looked at again.
    shop.ledger.reset();
    // One above the newest version this program knows makes the store look as if a later program
    // had upgraded it.
    shop.dir.exec(QStringLiteral("TblVersao"),
                  QStringLiteral("UPDATE TblVersao SET Versao = %1")
                      .arg(store::schema::latestVersion() + 1));
    TDTModulo &module = shop.dir.openModuleAllowingErrors();
    QVERIFY(module.newerStore());
    // What is owed is still read; nothing is written.
    QCOMPARE(module.ledger().owedBy(controle, store::today()).owed, 500);
    // failureOf gives "<no failure>" when the call goes through, so any failure text will do here.
    QVERIFY(failureOf([&] {
                module.ledger().pay({controle, 500, QStringLiteral("Pix"), std::nullopt});
            }) != QStringLiteral("<no failure>"));
    QCOMPARE(shop.dir.rows(QStringLiteral("TblPagamento")).size(), 0);
}

void TestMoney::twoCountersPayOneRental()
{
    PricedShop shop;
    ProgramDir &dir = shop.dir;
    Ledger *ledger = shop.ledger.get();
    // Due after today, so the rental owes its price of 850 and no fine, the exact sum both
    // children are told to pay.
    const qint64 controle = addRental(dir, QDate(2028, 3, 9), QDate(2028, 3, 12), QDate(), {3});
    ledger->fixCharges(controle);

    // Two counters, two processes, told to pay the whole rental at the same moment.
    QProcess a, b;
    // Both children must have reported ready before either is told to go; otherwise the first
    // could finish before the second had opened its ledger. Reading the line here also leaves just
    // the answer for readAll.
    for (QProcess *p : {&a, &b}) {
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--pay-once"), dir.path(), childEnvironmentServer(dir),
                  QString::number(controle), QStringLiteral("850")});
        QVERIFY(p->waitForReadyRead(10000));
        QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
    }
    a.write("go\n");
    b.write("go\n");
    QByteArrayList answers;
    for (QProcess *p : {&a, &b}) {
        QVERIFY(p->waitForFinished(20000));
        answers << p->readAll().trimmed();
    }
    // Either process may win. Sorting puts "paid" before "refused", so the check doesn't depend on
    // which one did.
    std::sort(answers.begin(), answers.end());
    QCOMPARE(answers.at(0), QByteArray("paid"));
    QCOMPARE(answers.at(1), QStringLiteral("refused O aluguel %1 já está pago. Nada foi cobrado")
                                .arg(controle)
                                .toUtf8());
    QCOMPARE(dir.rows(QStringLiteral("TblPagamento")).size(), 1);
    QCOMPARE(ledger->owedBy(controle, store::today()).owed, 0);
}

void TestMoney::killedWhilePaying()
{
    PricedShop shop;
    ProgramDir &dir = shop.dir;
    // The ledger is taken out of the shop so that it can be closed before the children start.
    auto setUp = std::move(shop.ledger);
    // Owes far more than the trials pay: every payment fits.
    const qint64 controle =
        addRental(dir, QDate(2028, 3, 1), QDate(2028, 3, 2), QDate(), {1, 2, 3, 1, 2, 3});
    setUp->fixCharges(controle);
    // Six films cost 2 × 1550 = 3100 and are 8 days late at 1100 a day, 8800, so 11900 is due. The
    // figure holds for all trials, while payments pile up from one to the next.
    const Cents due = setUp->owedBy(controle, store::today()).charge +
                      setUp->owedBy(controle, store::today()).fine;
    setUp.reset();

    for (int trial = 0; trial < 20; ++trial) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--pay-burst"), dir.path(), childEnvironmentServer(dir),
                     QString::number(controle)});
        QVERIFY(child.waitForStarted());
        // The first output means that at least one payment has been stored, so the kill falls
        // among payments and not in the start-up.
        QVERIFY(child.waitForReadyRead(10000)); // paying by now
        // A wait of 5 to 119 ms, different in each trial, lets the kill land at different points
        // of a write.
        QThread::msleep(QRandomGenerator::global()->bounded(5, 120));
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished(10000));
        QList<qint64> said;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                said << line.trimmed().toLongLong();

        // Every row whole; every code the child was told of is stored. The
        // counter opens first: it is what rolls a cut write back.
        auto ledger = dir.ledger();
        const Statement st = ledger->statement(controle, store::today());
        const auto rows = dir.rows(QStringLiteral("TblPagamento"));
        QSet<qint64> stored;
        for (const QVariantList &row : rows) {
            stored.insert(row.at(0).toLongLong());
            // A full date and time takes 19 characters; a shorter text would mean a row only
            // partly written.
            QVERIFY(row.at(2).toString().size() == 19); // Momento
            QVERIFY(row.at(3).toLongLong() != 0);
            QCOMPARE(row.at(4).toString(), QStringLiteral("Dinheiro"));
            // Column 8 names the payment that a reversal undoes and is null for a payment.
            // Payments are checked by their change, reversals by their reason.
            if (row.at(8).isNull()) {
                QCOMPARE(row.at(7).toLongLong(), 50 - row.at(3).toLongLong()); // Troco
            } else {
                QCOMPARE(row.at(9).toString(), QStringLiteral("TESTE"));
            }
        }
        // Checked in one direction only: a row may be stored without its code having been printed,
        // but not the other way round.
        for (qint64 code : said)
            QVERIFY2(stored.contains(code), qPrintable(QString::number(code)));
        // Covers the rows of all trials so far, so a write half applied in an earlier one would
        // still show up as a difference.
        QCOMPARE(st.balance.owed, due - paidInTables(dir, controle));
        QCOMPARE(ledger->owedBy(controle, store::today()).owed, st.balance.owed);
    }
}

int main(int argc, char **argv)
{
    // The flags are looked at before Qt Test sees the arguments, as it would reject them as
    // unknown options. The count includes the program name, the flag and the server text, which is
    // passed even when empty.
    if (argc == 6 && qstrcmp(argv[1], "--pay-once") == 0) {
        QCoreApplication app(argc, argv);
        // A new process starts without the pinned date, and its payments must fall on the same day
        // as the parent's checks.
        store::setToday(QDate(2028, 3, 10));
        return payOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       QByteArray(argv[4]).toLongLong(), QByteArray(argv[5]).toLongLong());
    }
    if (argc == 5 && qstrcmp(argv[1], "--pay-burst") == 0) {
        QCoreApplication app(argc, argv);
        store::setToday(QDate(2028, 3, 10));
        return payBurst(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                        QByteArray(argv[4]).toLongLong());
    }
    QCoreApplication app(argc, argv);
    TestMoney test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_money.moc"
