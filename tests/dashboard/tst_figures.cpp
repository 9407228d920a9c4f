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
    void anEmptyShopHasZerosAndNoRanking();
    void csvHasHeadersAndBrazilianNumbers();
};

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
    Figures figures({dir.path(), dir.server()});
    Figure f;
    if (figure == "day")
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

void TestFigures::anEmptyShopHasZerosAndNoRanking()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    Figures figures({dir.path(), dir.server()});
    const std::vector<Figure> all = figures.all(Period::All, today);
    QCOMPARE(all.size(), size_t(8));
    QCOMPARE(all[0].rows(), 30);
    QVERIFY(nonZero(all[0]).isEmpty());
    for (size_t i = 2; i < all.size(); ++i)
        QCOMPARE(all[i].rows(), 0);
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
