// The panel's figures of a shop, each against a plain count of the same rows
// read here; an empty shop; the figures as a spreadsheet.

#include "ProgramDir.h"
#include "dashboard/Figures.h"

#include <QtTest>

using dashboard::Figure;
using dashboard::Figures;
using dashboard::Period;

Q_DECLARE_METATYPE(Period)

namespace {

// A small shop around the turn of a year, seen on 10/01/2027: a rental with
// no films, rows with codes of no film, months with no rental, a film and a
// member never seen at the counter.
const QDate today(2027, 1, 10);

void buildShop(const ProgramDir &dir)
{
    dir.exec(QStringLiteral("TblFilme"),
             QStringLiteral("INSERT INTO TblFilme (Titulo, Categoria, Genero) VALUES "
                            "('ALIEN', 'Lançamento', 'Ficção'), ('BATMAN', 'Catálogo', 'Ação'), "
                            "('CASABLANCA', NULL, 'Drama'), ('DUNA', NULL, 'Ficção')"));
    // Two copies of ALIEN, none left of DUNA; the others have no row: one copy.
    dir.exec(QStringLiteral("TblCopias"),
             QStringLiteral("INSERT INTO TblCopias (CodFil, Copias) VALUES (1, 2), (4, 0)"));
    dir.exec(QStringLiteral("TblSocio"),
             QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('ANA'), ('BRUNO'), ('CARLA'), "
                            "('DIEGO')"));
    const char *const rentals[] = {
        "'ANA', '2027-01-08', '2027-01-10', '2027-01-09'", // 1 on time
        "'ANA', '2027-01-05', '2027-01-07', '2027-01-09'", // 2 returned late
        "'BRUNO', '2027-01-05', '2027-01-08', NULL",       // 3 open past its date
        "'BRUNO', '2027-01-09', '2027-01-12', NULL",       // 4 open
        "'ANA', '2026-12-30', '2027-01-02', '2027-01-02'", // 5 on time across the year
        "'BRUNO', '2026-12-31', '2027-01-03', NULL",       // 6 late, no films
        "'DIEGO', '2026-06-01', '2026-06-03', '2026-06-03'", // 7 on time
        "'ANA', '2026-01-15', '2026-01-17', '2026-01-16'", // 8 before the 12 months
        "'BRUNO', '2027-01-10', '2027-01-10', NULL",       // 9 due today: open
    };
    for (const char *r : rentals)
        dir.exec(QStringLiteral("TblAlug"),
                 QStringLiteral("INSERT INTO TblAlug (Socio, Data, DataPrev, DataDevol) VALUES (%1)")
                     .arg(QLatin1String(r)));
    dir.exec(QStringLiteral("TblAlugFilme"),
             QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) VALUES "
                            "(1, 1, 'ALIEN'), (1, 2, 'BATMAN'), (2, 1, 'ALIEN'), "
                            "(3, 3, 'CASABLANCA'), (4, 1, 'ALIEN'), (5, 2, 'BATMAN'), "
                            "(5, 99, 'SEM CADASTRO'), (7, 3, 'CASABLANCA'), (8, 2, 'BATMAN'), "
                            "(9, 77, 'OUTRO')"));
}

// Its money: charges kept for some rentals (rows 4 and 9 of the films have
// none: 4 was rented before the prices and counts for nothing), payments
// over the turn of the year, one reversed in the next month, one paid two
// months late, one from before the twelve months, one made late today.
void buildMoney(const ProgramDir &dir)
{
    dir.exec(QStringLiteral("TblPreco"),
             QStringLiteral("INSERT INTO TblPreco (Categoria, Valor, Dias, Multa) VALUES "
                            "('Lançamento', 600, 2, 150)"));
    dir.exec(QStringLiteral("TblCobranca"),
             QStringLiteral("INSERT INTO TblCobranca (Cont, Controle, Categoria, Valor, Multa) "
                            "VALUES (1, 1, 'Lançamento', 600, 150), (2, 1, 'Catálogo', 400, 50), "
                            "(3, 2, 'Lançamento', 600, 150), (4, 3, NULL, 500, 100), "
                            "(6, 5, 'Catálogo', 400, 50), (8, 7, NULL, 500, 100), "
                            "(9, 8, 'Catálogo', 300, 0)"));
    dir.exec(QStringLiteral("TblPagamento"),
             QStringLiteral("INSERT INTO TblPagamento (Controle, Momento, Valor, Forma, Refere, "
                            "Recebido, Troco, Estorna, Motivo) VALUES "
                            "(8, '2026-01-20 10:00:00', 100, 'Dinheiro', 'Aluguel', 100, 0, "
                            "NULL, NULL), "
                            "(7, '2026-08-05 11:00:00', 500, 'Pix', 'Aluguel', NULL, NULL, NULL, "
                            "NULL), "
                            "(5, '2026-12-30 18:00:00', 400, 'Dinheiro', 'Aluguel', 500, 100, "
                            "NULL, NULL), "
                            "(5, '2027-01-03 09:00:00', -400, 'Dinheiro', 'Aluguel', NULL, NULL, "
                            "3, 'cobrado a mais'), "
                            "(2, '2027-01-05 12:00:00', 600, 'Cartão de crédito', 'Aluguel', NULL, "
                            "NULL, NULL, NULL), "
                            "(1, '2027-01-08 15:30:00', 1000, 'Pix', 'Aluguel', NULL, NULL, NULL, "
                            "NULL), "
                            "(3, '2027-01-10 20:00:00', 250, 'Cartão de débito', 'Aluguel', NULL, "
                            "NULL, NULL, NULL)"));
}

// "label=n/n/n" for the rows with any number, in order.
QStringList nonZero(const Figure &f)
{
    QStringList out;
    for (int r = 0; r < f.rows(); ++r) {
        QStringList numbers;
        bool any = f.values[size_t(r)].empty();
        for (qint64 v : f.values[size_t(r)]) {
            numbers << QString::number(v);
            any = any || v != 0;
        }
        if (any)
            out << f.labels[r] + QLatin1Char('=') + numbers.join(QLatin1Char('/')) +
                       (f.extras[size_t(r)].isEmpty()
                            ? QString()
                            : QLatin1Char(' ') + f.extras[size_t(r)].join(QLatin1Char(' ')));
    }
    return out;
}

} // namespace

class TestFigures : public QObject
{
    Q_OBJECT

private slots:
    void figuresOfASmallShop_data();
    void figuresOfASmallShop();
    void monthsMatchPlainCounts();
    void moneyMatchesPlainSumsAndTheLedger();
    void anEmptyShopHasZerosAndNoRanking();
    void csvHasHeadersAndBrazilianNumbers();
    void cancelledFiguresStopWithAMessage();
};

void TestFigures::cancelledFiguresStopWithAMessage()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    buildShop(dir);
    Figures figures({dir.path(), dir.server()});
    QCOMPARE(figures.rentalsPerMonth(today).rows(), 12);
    figures.cancel();
    try {
        figures.rentalsPerMonth(today);
        QFAIL("a cancelled reading went on");
    } catch (const store::DataError &e) {
        QCOMPARE(e.message(), QStringLiteral("Cancelado"));
    }
}

void TestFigures::figuresOfASmallShop_data()
{
    QTest::addColumn<QString>("figure");
    QTest::addColumn<Period>("period");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("per day: 30 rows, quiet days as zeros")
        << "day" << Period::All << 30
        << QStringList{"30/12=1/0/0", "31/12=0/1/0", "05/01=0/2/0", "08/01=1/0/0", "09/01=0/0/1",
                       "10/01=0/0/1"};
    QTest::newRow("per month: 12 months over the turn of the year")
        << "month" << Period::All << 12
        << QStringList{"jun/2026=1/0/0", "dez/2026=1/1/0", "jan/2027=1/2/2"};
    // Reversals come off in their own month; a month with no payment is zeros.
    QTest::newRow("revenue per month by method")
        << "revenue" << Period::All << 12
        << QStringList{"ago/2026=0/500/0/0 R$\u00A05,00", "dez/2026=400/0/0/0 R$\u00A04,00",
                       "jan/2027=-400/1000/250/600 R$\u00A014,50"};
    // 8 owes 200 since before the twelve months; 7 owed 500 until paid in
    // August; 5 was paid in December and reversed in January; on today 2
    // owes its fine (2 days), 3 its charge and fine less today's payment.
    QTest::newRow("debts at each month's end")
        << "debts" << Period::All << 12
        << QStringList{"fev/2026=200 1", "mar/2026=200 1", "abr/2026=200 1", "mai/2026=200 1",
                       "jun/2026=700 2", "jul/2026=700 2", "ago/2026=200 1", "set/2026=200 1",
                       "out/2026=200 1", "nov/2026=200 1", "dez/2026=200 1",
                       "jan/2027=1350 4"};
    QTest::newRow("top films, everything") << "films" << Period::All << 3
                                           << QStringList{"ALIEN=3 1 2 1,5", "BATMAN=3 2 1 3,0",
                                                          "CASABLANCA=2 3 1 2,0"};
    QTest::newRow("top films, this month") << "films" << Period::ThisMonth << 3
                                           << QStringList{"ALIEN=3 1 2 1,5", "BATMAN=1 2 1 1,0",
                                                          "CASABLANCA=1 3 1 1,0"};
    QTest::newRow("top films, three months") << "films" << Period::LastQuarter << 3
                                             << QStringList{"ALIEN=3 1 2 1,5", "BATMAN=2 2 1 2,0",
                                                            "CASABLANCA=1 3 1 1,0"};
    QTest::newRow("never rented, everything") << "never" << Period::All << 1
                                              << QStringList{"DUNA= 4"};
    QTest::newRow("never rented, this year") << "never" << Period::ThisYear << 1
                                             << QStringList{"DUNA= 4"};
    QTest::newRow("top members, everything") << "members" << Period::All << 3
                                             << QStringList{"ANA=4", "BRUNO=4", "DIEGO=1"};
    QTest::newRow("top members, this month") << "members" << Period::ThisMonth << 2
                                             << QStringList{"BRUNO=3", "ANA=2"};
    QTest::newRow("members idle for 6 months") << "idle" << Period::All << 2
                                               << QStringList{"CARLA= nunca",
                                                              "DIEGO= 01/06/2026"};
    QTest::newRow("per category, blank named") << "category" << Period::All << 3
                                               << QStringList{"Catálogo=3", "Lançamento=3",
                                                              "(não informado)=2"};
    QTest::newRow("per genre, three months") << "genre" << Period::LastQuarter << 3
                                             << QStringList{"Ficção=3", "Ação=2", "Drama=1"};
}

void TestFigures::figuresOfASmallShop()
{
    QFETCH(QString, figure);
    QFETCH(Period, period);
    QFETCH(int, rows);
    QFETCH(QStringList, expected);

    ProgramDir dir;
    QVERIFY(dir.ok());
    buildShop(dir);
    buildMoney(dir);
    Figures figures({dir.path(), dir.server()});
    Figure f;
    if (figure == "revenue")
        f = figures.revenuePerMonth(today);
    else if (figure == "debts")
        f = figures.debtsPerMonth(today);
    else if (figure == "day")
        f = figures.rentalsPerDay(today);
    else if (figure == "month")
        f = figures.rentalsPerMonth(today);
    else if (figure == "films")
        f = figures.topFilms(period, today);
    else if (figure == "never")
        f = figures.filmsNeverRented(period, today);
    else if (figure == "members")
        f = figures.topMembers(period, today);
    else if (figure == "idle")
        f = figures.idleMembers(today);
    else if (figure == "category")
        f = figures.perCategory(period, today);
    else
        f = figures.perGenre(period, today);
    QCOMPARE(f.rows(), rows);
    QCOMPARE(nonZero(f), expected);
}

// Each month's bars add up to the rentals of that month counted one by one.
void TestFigures::monthsMatchPlainCounts()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    buildShop(dir);
    std::map<QString, qint64> plain;
    for (const QVariantList &row : dir.rows(QStringLiteral("TblAlug")))
        ++plain[row[2].toString().left(7)];
    Figures figures({dir.path(), dir.server()});
    const Figure f = figures.rentalsPerMonth(today);
    QDate month(2026, 2, 1);
    for (int r = 0; r < f.rows(); ++r, month = month.addMonths(1)) {
        qint64 sum = 0;
        for (qint64 v : f.values[size_t(r)])
            sum += v;
        QCOMPARE(sum, plain[month.toString(Qt::ISODate).left(7)]);
        QCOMPARE(f.labels[r], dashboard::monthLabel(month));
    }
}

// Each month's payments per method as summed one by one, and this month's
// debts as the ledger lists them today.
void TestFigures::moneyMatchesPlainSumsAndTheLedger()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    buildShop(dir);
    buildMoney(dir);
    std::map<QString, qint64> plain; // "AAAA-MM Forma"
    for (const QVariantList &row : dir.rows(QStringLiteral("TblPagamento")))
        plain[row[2].toString().left(7) + QLatin1Char(' ') + row[4].toString()] +=
            row[3].toLongLong();
    Figures figures({dir.path(), dir.server()});
    const Figure revenue = figures.revenuePerMonth(today);
    QCOMPARE(revenue.series, store::money::methods());
    QDate month(2026, 2, 1);
    for (int r = 0; r < revenue.rows(); ++r, month = month.addMonths(1))
        for (int s = 0; s < revenue.series.size(); ++s)
            QCOMPARE(revenue.values[size_t(r)][size_t(s)],
                     plain[month.toString(Qt::ISODate).left(7) + QLatin1Char(' ') +
                           revenue.series[s]]);
    QCOMPARE(revenue.rowTexts(11).last(), store::money::formatCurrency(1450));

    store::money::Cents owed = 0;
    const auto debts = dir.ledger()->debts(std::nullopt, 100, today);
    for (const store::money::Debt &d : debts)
        owed += d.balance.owed;
    const Figure open = figures.debtsPerMonth(today);
    QCOMPARE(open.values.back().front(), owed);
    QCOMPARE(open.extras.back().front(), QString::number(debts.size()));
    QCOMPARE(open.rowTexts(11)[1], store::money::formatCurrency(owed));
}

void TestFigures::anEmptyShopHasZerosAndNoRanking()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    Figures figures({dir.path(), dir.server()});
    const std::vector<Figure> all = figures.all(Period::All, today);
    QCOMPARE(all.size(), size_t(dashboard::figureCount));
    QCOMPARE(all[0].rows(), 30);
    // The time figures show every day or month, as zeros; the rankings nothing.
    for (size_t i = 0; i < all.size(); ++i) {
        QCOMPARE(all[i].name, Figures::name(dashboard::Which(i), Period::All));
        if (i < 4)
            QVERIFY2(nonZero(all[i]).isEmpty(), qPrintable(all[i].name));
        else
            QCOMPARE(all[i].rows(), 0);
    }
    // A shop of before the money tables: no money, no error.
    dir.dropTable(QStringLiteral("TblPagamento"));
    Figures older({dir.path(), dir.server()});
    QVERIFY(nonZero(older.revenuePerMonth(today)).isEmpty());
    QVERIFY(nonZero(older.debtsPerMonth(today)).isEmpty());
}

void TestFigures::csvHasHeadersAndBrazilianNumbers()
{
    Figure f;
    f.labelHeader = QStringLiteral("Sócio");
    f.series = {QStringLiteral("Aluguéis")};
    f.labels = {QStringLiteral("=ANA")};
    f.values = {{12345}};
    f.extras = {{}};
    QCOMPARE(f.csv(), QByteArray("\xEF\xBB\xBFS\xC3\xB3" "cio;Alugu\xC3\xA9is\r\n'=ANA;12.345\r\n"));
}

QTEST_GUILESS_MAIN(TestFigures)
#include "tst_figures.moc"
