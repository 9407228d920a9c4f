// What is on the shelf and the counter's rentals, on the files and on the
// server: the count of one film in every kind of rental, and two counters
// taking the last copy at the same moment.

#include "ProgramDir.h"
#include "store/CounterStore.h"
#include "store/DatasetError.h"

#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// Takes an engine from the directory on each call. Two calls on the same directory give two
// counters that work on the same stored rows, which the return and last-copy tests depend on.
std::unique_ptr<store::CounterStore> counterOn(const ProgramDir &dir)
{
    return std::make_unique<store::CounterStore>(*dir.openEngine());
}

// Dates come back from the raw tables as text such as 2026-12-21, so expected rows are built in
// that form.
QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

} // namespace

// Qt Test runs the private slots in the order declared and feeds onShelf from the slot of the same
// name ending in _data. Each test builds its own ProgramDir, so numbering starts at 1 again and
// the tests can name film 1 or rental 1 outright.
class TestShelf : public QObject
{
    Q_OBJECT
private slots:
    void onShelf_data();
    void onShelf();
    void storeRental();
    void refusedRentalStoresNothing();
    void beyondShelfWithManagersYes();
    void returnWholeRentalOnce();
    void membersAndContacts();
    void lastCopyAtOnce();
};

// Each rental of the film: "o" open, "r" returned, "d" deleted with its
// film rows left behind, then how many rows of the film it holds.
void TestShelf::onShelf_data()
{
    QTest::addColumn<int>("copies"); // -1: not set
    QTest::addColumn<QStringList>("rentals");
    QTest::addColumn<qint64>("expectedCopies");
    QTest::addColumn<qint64>("expectedOnShelf");

    // A film whose number of copies was never set counts as one copy: 1 on the shelf here, and 1 -
    // 1 = 0 in the next row.
    QTest::newRow("not set, never rented") << -1 << QStringList{} << qint64(1) << qint64(1);
    QTest::newRow("not set, out once") << -1 << QStringList{"o1"} << qint64(1) << qint64(0);
    QTest::newRow("three, one out") << 3 << QStringList{"o1"} << qint64(3) << qint64(2);
    // Both returned rentals count for nothing, so 3 - 1 = 2.
    QTest::newRow("three, returned ones back") << 3 << QStringList{"r1", "o1", "r1"} << qint64(3)
                                               << qint64(2);
    // Copies out are counted by film row and not by rental: one rental with two rows leaves 3 - 2
    // = 1.
    QTest::newRow("twice in one rental") << 3 << QStringList{"o2"} << qint64(3) << qint64(1);
    // Three film rows stay behind without their rental. If they counted as out the shelf would
    // show 2 - 3 = -1.
    QTest::newRow("deleted rental's rows left behind")
        << 2 << QStringList{"d1", "d2"} << qint64(2) << qint64(2);
    // Zero copies set is not the same as none set, which would give 1.
    QTest::newRow("none owned") << 0 << QStringList{} << qint64(0) << qint64(0);
    // The count is not cut off at zero: 1 - 2 = -1.
    QTest::newRow("more out than owned") << 1 << QStringList{"o1", "o1"} << qint64(1) << qint64(-1);
    // The open rentals hold 1 + 2 = 3 of the 5 copies, while r2 and d1 hold none, which leaves 2.
    QTest::newRow("every kind") << 5 << QStringList{"o1", "r2", "d1", "o2"} << qint64(5) << qint64(2);
}

void TestShelf::onShelf()
{
    QFETCH(int, copies);
    QFETCH(QStringList, rentals);
    QFETCH(qint64, expectedCopies);
    QFETCH(qint64, expectedOnShelf);

    ProgramDir dir;
    QVERIFY(dir.ok());
    // Takes film number 1, so that the film under test gets number 2, the number written into the
    // statements below.
    dir.exec("TblFilme", "INSERT INTO TblFilme (Titulo) VALUES ('OUTRO')");
    dir.exec("TblFilme", "INSERT INTO TblFilme (Titulo, Categoria) VALUES ('O FILME', 'COMUM')");
    // Another film out everywhere counts for nothing here.
    dir.exec("TblAlug", "INSERT INTO TblAlug (Socio, Data) VALUES ('X', '2026-12-01')");
    dir.exec("TblAlugFilme", "INSERT INTO TblAlugFilme (Controle, CodFil) VALUES (1, 1)");
    // Follows the number the table gives to each rental. Rental 1 belongs to the other film, so
    // the first in the list is 2. With "d1", "d2" rental 2 is deleted before the next one is
    // inserted, and that one must still get 3.
    int controle = 1;
    for (const QString &r : rentals) {
        ++controle;
        // A "d" rental has no return date either, so at the moment it is deleted its films are
        // still out.
        const QString devol = r.startsWith('r') ? QStringLiteral("'2026-12-10'") : QStringLiteral("NULL");
        dir.exec("TblAlug", QStringLiteral("INSERT INTO TblAlug (Socio, Data, DataDevol) VALUES "
                                           "('S%1', '2026-12-01', %2)")
                                .arg(controle)
                                .arg(devol));
        // The digits after the letter give the number of film rows: "o2" inserts two.
        for (int i = 0; i < r.mid(1).toInt(); ++i)
            dir.exec("TblAlugFilme", QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil, "
                                                    "TituFil) VALUES (%1, 2, 'O FILME')")
                                         .arg(controle));
        // Comes after the film rows are in, and deletes the rental's own row alone, so its film
        // rows remain without an owner.
        if (r.startsWith('d'))
            dir.exec("TblAlug", QStringLiteral("DELETE FROM TblAlug WHERE Controle = %1").arg(controle));
    }
    auto counter = counterOn(dir);
    // For -1 setCopies is not called at all, since storing any number would no longer test a film
    // that has none set.
    if (copies >= 0)
        counter->setCopies(2, copies);

    const std::optional<store::ShelfFilm> film = counter->film(2);
    // A failed QVERIFY leaves the test function, so the lines below never read an empty optional.
    QVERIFY(film);
    QCOMPARE(film->title, QStringLiteral("O FILME"));
    QCOMPARE(film->category, QStringLiteral("COMUM"));
    QCOMPARE(film->copies, expectedCopies);
    QCOMPARE(film->onShelf(), expectedOnShelf);
    // The number out is asked for in two ways, and both must leave out returned and deleted
    // rentals alike.
    QCOMPARE(film->out, counter->bareOut(2));
    // No film 3 was inserted: an unknown number gives an empty result and not a film with zero
    // copies.
    QVERIFY(!counter->film(3));
}

void TestShelf::storeRental()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    dir.exec("TblFilme", "INSERT INTO TblFilme (Titulo) VALUES ('UM')");
    dir.exec("TblFilme", "INSERT INTO TblFilme (Titulo) VALUES ('DOIS')");
    auto counter = counterOn(dir);
    // Without this film 1 would count as one copy, and a rental asking for it twice would be
    // refused.
    counter->setCopies(1, 2);
    const QDate today(2026, 12, 21);
    // The films are given as 2, 1, 1 to show that rows are stored in the order asked, one for each
    // copy. The empty last list lets no film go beyond the shelf.
    const store::RentalOutcome made =
        counter->storeRental({QStringLiteral("ANA"), today, today.addDays(1), {2, 1, 1}, {}});
    QCOMPARE(made.controle, qint64(1));
    // The last column, the return date, stays null while the rental is open.
    QCOMPARE(dir.rows("TblAlug"),
             (QList<QVariantList>{{qint64(1), "ANA", iso(today), iso(today.addDays(1)), QVariant()}}));
    QCOMPARE(dir.rows("TblAlugFilme"), (QList<QVariantList>{{qint64(1), qint64(1), qint64(2), "DOIS"},
                                                            {qint64(2), qint64(1), qint64(1), "UM"},
                                                            {qint64(3), qint64(1), qint64(1), "UM"}}));
    QCOMPARE(counter->film(1)->onShelf(), qint64(0));
    // Holders are listed by rental, so ANA appears once although she has both copies, while
    // filmsOf below lists all three film rows.
    const auto held = counter->holders(1);
    QCOMPARE(held.size(), std::size_t(1));
    QCOMPARE(held.front().socio, QStringLiteral("ANA"));
    QCOMPARE(held.front().dataPrev, today.addDays(1));
    QCOMPARE(counter->filmsOf(1).size(), std::size_t(3));
}

// A rental is stored whole or not at all. The raw tables are counted as well as the outcome, since
// a rental row left without films would not show in the outcome.
void TestShelf::refusedRentalStoresNothing()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    dir.exec("TblFilme", "INSERT INTO TblFilme (Titulo) VALUES ('UM')");
    dir.exec("TblFilme", "INSERT INTO TblFilme (Titulo) VALUES ('DOIS')");
    auto counter = counterOn(dir);
    const QDate today(2026, 12, 21);
    QVERIFY(counter->storeRental({"BIA", today, today.addDays(2), {2}, {}}).stored());
    // Film 1 is free but 2 is out: the whole rental is refused.
    const store::RentalOutcome refused = counter->storeRental({"CAIO", today, today.addDays(1), {1, 2}, {}});
    QVERIFY(!refused.stored());
    // The film named is the one that is out, 2, although film 1 comes first in the request.
    QCOMPARE(refused.refusedFilm, qint64(2));
    QCOMPARE(refused.holders.size(), std::size_t(1));
    QCOMPARE(refused.holders.front().controle, qint64(1));
    QCOMPARE(refused.holders.front().socio, QStringLiteral("BIA"));
    QCOMPARE(dir.rows("TblAlug").size(), 1);
    QCOMPARE(dir.rows("TblAlugFilme").size(), 1);
    // A film twice when one copy is left: refused too.
    QVERIFY(!counter->storeRental({"CAIO", today, today.addDays(1), {1, 1}, {}}).stored());
    QCOMPARE(dir.rows("TblAlug").size(), 1);
}

// The last list of a rental names the films that may go out with no copy left. Film 1 is in it for
// CAIO, so his rental is stored while BIA still holds the one copy.
void TestShelf::beyondShelfWithManagersYes()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    dir.exec("TblFilme", "INSERT INTO TblFilme (Titulo) VALUES ('UM')");
    auto counter = counterOn(dir);
    const QDate today(2026, 12, 21);
    QVERIFY(counter->storeRental({"BIA", today, today.addDays(2), {1}, {}}).stored());
    QVERIFY(counter->storeRental({"CAIO", today, today.addDays(1), {1}, {1}}).stored());
    // One copy with two out gives 1 - 2 = -1, and both rentals are listed as holders.
    QCOMPARE(counter->film(1)->onShelf(), qint64(-1));
    QCOMPARE(counter->holders(1).size(), std::size_t(2));
}

// Two counters return the same rental, and the first date must survive. The return is made for the
// rental as a whole, so films 1 and 2 come back together.
void TestShelf::returnWholeRentalOnce()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    dir.exec("TblFilme", "INSERT INTO TblFilme (Titulo) VALUES ('UM')");
    dir.exec("TblFilme", "INSERT INTO TblFilme (Titulo) VALUES ('DOIS')");
    auto counter = counterOn(dir);
    auto other = counterOn(dir);
    const QDate day(2026, 12, 21);
    // Due on the 20th and returned on the 21st: being late does not stop a return.
    QVERIFY(counter->storeRental({"BIA", day.addDays(-3), day.addDays(-1), {1, 2}, {}}).stored());
    QVERIFY(counter->returnRental(1, day));
    QVERIFY(!other->returnRental(1, day.addDays(1))); // already back: the first date stays
    QCOMPARE(dir.rows("TblAlug").front().value(4), QVariant(iso(day)));
    QCOMPARE(counter->film(1)->onShelf(), qint64(1));
    QCOMPARE(counter->film(2)->onShelf(), qint64(1));
    // A number that no rental has gives false, the same answer as a rental already back.
    QVERIFY(!counter->returnRental(99, day));
}

void TestShelf::membersAndContacts()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    // The first two members share one CPF on purpose, so the search by CPF has to give back a
    // list.
    dir.exec("TblSocio", "INSERT INTO TblSocio (Nome, CPF) VALUES ('MARIA SOUZA', '111.444.777-35')");
    dir.exec("TblSocio", "INSERT INTO TblSocio (Nome, CPF) VALUES ('MARCOS 100%_!', '111.444.777-35')");
    dir.exec("TblSocio", "INSERT INTO TblSocio (Nome) VALUES ('JOÃO')");
    dir.exec("TblAlug", "INSERT INTO TblAlug (Socio, Data, DataPrev) VALUES ('MARIA SOUZA', '2026-12-01', '2026-12-02')");
    dir.exec("TblAlug", "INSERT INTO TblAlug (Socio, Data, DataPrev) VALUES ('MARIA SOUZA', '2026-12-20', '2026-12-22')");
    dir.exec("TblAlug", "INSERT INTO TblAlug (Socio, Data, DataPrev, DataDevol) VALUES ('MARIA SOUZA', '2026-11-01', '2026-11-02', '2026-11-30')");
    auto counter = counterOn(dir);
    QCOMPARE(counter->memberByCode(3)->name, QStringLiteral("JOÃO"));
    QVERIFY(!counter->memberByCode(4));
    QCOMPARE(counter->membersByCpf("111.444.777-35").size(), std::size_t(2));
    QCOMPARE(counter->membersByName("mar").size(), std::size_t(2));
    // The % and _ in the typed text stand for themselves, so the start of MARCOS's name is found
    // as written.
    QCOMPARE(counter->membersByName("MARCOS 100%_").size(), std::size_t(1));
    QCOMPARE(counter->membersByName("MARCOS 1_").size(), std::size_t(0)); // _ is no wildcard
    // Case is ignored beyond ASCII too: ã has to match Ã, which SQLite's built-in LIKE does not
    // do.
    QCOMPARE(counter->membersByName("joã").size(), std::size_t(1));
    // On the 21st the rentals due on the 2nd and the 22nd are open, and the first of them is late.
    // The third was returned after its due date and counts in neither number.
    const store::MemberRentals r = counter->rentalsOf("MARIA SOUZA", QDate(2026, 12, 21));
    QCOMPARE(r.open, 2);
    QCOMPARE(r.late, 1);
    // The whole name must match, and returned rentals are listed too.
    QCOMPARE(counter->rentalsNamed("MARIA SOUZA"), (std::vector<qint64>{1, 2, 3}));
    QVERIFY(counter->rentalsNamed("MARIA").empty());

    QCOMPARE(counter->contact(1).phone, QString());
    counter->setContact(1, {QStringLiteral("(11) 98765-4321"), QStringLiteral("maria@exemplo.com.br")});
    counter->setContact(1, {QStringLiteral("(11) 91234-5678"), QStringLiteral("maria@exemplo.com.br")});
    QCOMPARE(counter->contact(1).phone, QStringLiteral("(11) 91234-5678"));
    // Read through a new counter, so the answer comes from what was stored and not from anything
    // the first counter holds.
    QCOMPARE(counterOn(dir)->contact(1).email, QStringLiteral("maria@exemplo.com.br"));
    // From a rental's member name, as a list of late rentals would chase them.
    QCOMPARE(counter->contactOfName("MARIA SOUZA")->first, qint64(1));
    QCOMPARE(counter->contactOfName("MARIA SOUZA")->second.phone, QStringLiteral("(11) 91234-5678"));
    // A member with no contact gives an entry with empty texts, while a name not in the register,
    // as in the next line, gives no entry.
    QCOMPARE(counter->contactOfName("JOÃO")->second.phone, QString()); // none typed yet
    QVERIFY(!counter->contactOfName("NINGUÉM"));
    QCOMPARE(dir.rows("TblSocio").size(), 3); // the register itself is untouched
}

// Two counters, each with its own connection on its own thread, rent the
// last copy of a film at the same moment, round after round: one stores,
// the other is refused and told who holds it.
void TestShelf::lastCopyAtOnce()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    constexpr int rounds = 15;
    // One film for each round, with no copies set and so one copy each: every round starts with a
    // fresh last copy.
    for (int i = 0; i < rounds; ++i)
        dir.exec("TblFilme", QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('F%1')").arg(i + 1));
    auto a = counterOn(dir);
    auto b = counterOn(dir);
    const QDate today(2026, 12, 21);
    for (int round = 1; round <= rounds; ++round) {
        // A starting gate: each thread adds one and spins until it reads 2. Without it the first
        // thread could finish before the second began, and nothing would be tested.
        std::atomic<int> ready{0};
        store::RentalOutcome outcome[2];
        QString failure[2];
        auto rent = [&](int side, store::CounterStore &counter) {
            ++ready;
            while (ready < 2) {
            }
            // An exception leaving a thread function would end the whole program, so a DataError
            // is kept as text and checked after both threads have joined. Each side writes to its
            // own slot, which needs no lock.
            try {
                outcome[side] = counter.storeRental(
                    {side == 0 ? QStringLiteral("ANA") : QStringLiteral("BETO"), today, today.addDays(1),
                     {qint64(round)}, {}});
            } catch (const store::DataError &e) {
                failure[side] = e.message();
            }
        };
        std::thread ta(rent, 0, std::ref(*a));
        std::thread tb(rent, 1, std::ref(*b));
        ta.join();
        tb.join();
        // The loser must get a normal refusal. An error, such as one about a busy table, fails the
        // round.
        QVERIFY2(failure[0].isEmpty() && failure[1].isEmpty(), qPrintable(failure[0] + failure[1]));
        QCOMPARE(int(outcome[0].stored()) + int(outcome[1].stored()), 1);
        const int winner = outcome[0].stored() ? 0 : 1;
        const store::RentalOutcome &lost = outcome[1 - winner];
        QCOMPARE(lost.refusedFilm, qint64(round));
        QCOMPARE(lost.holders.size(), std::size_t(1));
        // The loser is told the winner's own rental number, so its list of holders already
        // includes the rental that beat it.
        QCOMPARE(lost.holders.front().controle, outcome[winner].controle);
        QCOMPARE(lost.holders.front().socio, winner == 0 ? QStringLiteral("ANA") : QStringLiteral("BETO"));
    }
    // One rental and one film row for each of the 15 rounds: the refused sides left nothing
    // behind.
    QCOMPARE(dir.rows("TblAlug").size(), rounds);
    QCOMPARE(dir.rows("TblAlugFilme").size(), rounds);
}

QTEST_GUILESS_MAIN(TestShelf)
#include "tst_shelf.moc"
