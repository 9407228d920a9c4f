// The data-set rules every window relies on, checked on real SQLite files.

#include "FailureOf.h"
#include "ProgramDir.h"
#include "store/Clock.h"
#include "store/DatasetError.h"
#include "store/ListenerList.h"
#include "store/QuickCheck.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>
#include <functional>
#include <sqlite3.h>

using store::DataSetState;

namespace {

// Adds through the data set as a window would, so numbers are given in the order of the names.
// Leaves the last name current and the set in browse state. The table must be open.
void addMembers(TDTModulo &m, const QStringList &names)
{
    for (const QString &name : names) {
        m.TblSocio1.append();
        m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(name);
        m.TblSocio1.post();
    }
}

QString nameAt(TDTModulo &m)
{
    return m.TblSocio1.fieldByName(QStringLiteral("Nome")).asString();
}

// Reads the table itself and not the data set, so it shows what was really written. Rows come in
// order of Codigo, and column 1 is Nome.
QStringList storedNames(const ProgramDir &dir)
{
    QStringList names;
    for (const QVariantList &row : dir.rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo")))
        names << row.value(1).toString();
    return names;
}

// Records every event a data set announces.
struct EventLog : store::DataLink
{
    QList<store::DataEvent> events;
    void dataEvent(store::DataEvent e, store::Field *) override { events << e; }
};

// Shared by the listeners of one test, which hold it by reference, so it has to outlive them.
struct Counter
{
    QStringList heard;
};

// Writes its name down before running onTell, so in a nested round the outer call always stands
// first in the list.
struct Listener
{
    QString name;
    Counter &counter;
    std::function<void()> onTell;
    void tell()
    {
        counter.heard << name;
        // Calling an empty std::function throws, and listeners that only record their name leave
        // it empty.
        if (onTell)
            onTell();
    }
};

} // namespace

// Each test works in its own ProgramDir. Opening the module again stands for a new run of the
// program, and after that the tests go through a newly taken module and not the earlier reference.
class TestStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and each of its data rows, so all of them begin
    // with the same setting of the clock.
    void init() { store::setToday(QDate()); }

    void insertGoesInFrontOfCurrentAndPostTakesItsPlace();
    void postKeepsRecordCurrentWithItsNumber();
    void editOnEmptySetInserts();
    void settleRules_data();
    void settleRules();
    void modifiedFlag();
    void cancelEditRestoresStoredValues();
    void deleteRules_data();
    void deleteRules();
    void numbersNeverReused();
    void moves();
    void errorsOfStateAndEmptySet_data();
    void errorsOfStateAndEmptySet();
    void detailFollowsMaster();
    void detailLinkedOnTheFieldsGiven();
    void detailSettledBeforeMasterChanges();
    void deletedRentalRowsNeverReattach();
    void fieldsTextAndParsing_data();
    void fieldsTextAndParsing();
    void valuesStoredInFileFormat();
    void storedDatesRead_data();
    void storedDatesRead();
    void datesShownAsQtWritesThem_data();
    void datesShownAsQtWritesThem();
    void locate();
    void locateWithValuesAhead();
    void rentalQuery();
    void queryReadsTablesNobodyOpened();
    void tablesNamedInSql_data();
    void tablesNamedInSql();
    void openingFailures_data();
    void openingFailures();
    void missingRentalFileLeavesOthersWorking();
    void readOnlyFileOpensForReading();
    void readOnlyFolderOpensForReading_data();
    void readOnlyFolderOpensForReading();
    void damagedPagesReportedInTheBackground();
    void closedDataSetRefusesEverything();
    void tablesFoundBesideExecutableNotWorkingDirectory();
    void tableToolRefusesExistingFiles();
    void notificationsReachLinks();
    void listenerChangesDuringANotification();
};

// An inserted row stands in front of the current one only while it is being typed. Posting gives
// it the next number, and with it a place at the end.
void TestStore::insertGoesInFrontOfCurrentAndPostTakesItsPlace()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    addMembers(m, {"A", "B", "C"});
    // Positions count from 0, so this is B.
    m.TblSocio1.moveTo(1);
    m.TblSocio1.insert();
    QCOMPARE(m.TblSocio1.state(), DataSetState::Insert);
    // The new row takes place 1 and pushes B to 2. The count of 4 includes the row not yet stored.
    QCOMPARE(m.TblSocio1.recNo(), 1);
    QCOMPARE(m.TblSocio1.recordCount(), 4);
    QCOMPARE(m.TblSocio1.rowDisplayText(2, 1), QStringLiteral("B"));
    // The number is given on posting, and until then the field is null.
    QVERIFY(m.TblSocio1.fieldByName(QStringLiteral("Codigo")).isNull());
    m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("D"));
    m.TblSocio1.post();
    // Once posted it takes the place the table's order gives it: the end.
    QCOMPARE(m.TblSocio1.recNo(), 3);
    QCOMPARE(nameAt(m), QStringLiteral("D"));
    QCOMPARE(storedNames(dir), QStringList({"A", "B", "C", "D"}));

    // Choosing the row being inserted (a grid click on it) keeps it current once posted.
    m.TblSocio1.moveTo(1);
    m.TblSocio1.insert();
    m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("E"));
    // The move posts E, which goes to the end and leaves B at place 1 again. The choice was made
    // on the record and not on the place, so E has to be current and not B.
    m.TblSocio1.moveTo(1);
    QCOMPARE(m.TblSocio1.state(), DataSetState::Browse);
    QCOMPARE(nameAt(m), QStringLiteral("E"));
}

void TestStore::postKeepsRecordCurrentWithItsNumber()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    m.TblFilme1.insert();
    // An explicit post stores even an untouched insert, whereas a move away would abandon it.
    m.TblFilme1.post(); // nothing set: stored with its number only
    QCOMPARE(m.TblFilme1.state(), DataSetState::Browse);
    QCOMPARE(m.TblFilme1.fieldByName(QStringLiteral("Codigo")).asInteger(), 1);
    const auto rows = dir.rows(QStringLiteral("TblFilme"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(0).toLongLong(), 1);
    // Starts at 1 to pass over the number, the one column that has a value.
    for (int i = 1; i < rows[0].size(); ++i)
        QVERIFY(rows[0][i].isNull());
}

// With no record to edit, edit falls back to an insert, and the post then stores a new record.
void TestStore::editOnEmptySetInserts()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    m.TblSocio1.edit();
    QCOMPARE(m.TblSocio1.state(), DataSetState::Insert);
    m.TblSocio1.post();
    QCOMPARE(dir.rows(QStringLiteral("TblSocio")).size(), 1);
    // Edit in edit state does nothing.
    m.TblSocio1.edit();
    m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("X"));
    // Calling edit again must not read the record afresh or clear the modified flag, or the X just
    // typed would be lost.
    m.TblSocio1.edit();
    QVERIFY(m.TblSocio1.modified());
}

// The four cases of leaving a record: inserted or edited, typed in or not. The last column is what
// the table must hold afterwards, in order of number.
void TestStore::settleRules_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("insert untouched is abandoned") << true << false << QStringList{"A"};
    // NEW stands in front of A while it is typed but gets the later number, so it is listed
    // second.
    QTest::newRow("insert written is posted") << true << true << QStringList{"A", "NEW"};
    QTest::newRow("edit untouched keeps stored") << false << false << QStringList{"A"};
    QTest::newRow("edit written is posted") << false << true << QStringList{"NEW"};
}

// Settling is what a data set does with a pending record before it moves: post it if something was
// written, otherwise drop it.
void TestStore::settleRules()
{
    QFETCH(bool, insert);
    QFETCH(bool, write);
    QFETCH(QStringList, stored);
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    addMembers(m, {"A"});
    insert ? m.TblSocio1.insert() : m.TblSocio1.edit();
    if (write)
        m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("NEW"));
    // Any move settles, even one that cannot move.
    m.TblSocio1.first();
    QCOMPARE(m.TblSocio1.state(), DataSetState::Browse);
    QCOMPARE(storedNames(dir), stored);
    // The set's own count must agree with the table, so no abandoned row is left on show.
    QCOMPARE(m.TblSocio1.recordCount(), stored.size());
}

void TestStore::modifiedFlag()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    addMembers(m, {"A"});
    m.TblSocio1.insert();
    QVERIFY(!m.TblSocio1.modified());
    m.TblSocio1.insert(); // twice without typing: the first is abandoned
    // A and one pending row make 2. Had the first insert stayed there would be 3.
    QCOMPARE(m.TblSocio1.recordCount(), 2);
    m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("B"));
    QVERIFY(m.TblSocio1.modified());
    m.TblSocio1.post();
    QVERIFY(!m.TblSocio1.modified());
    // The copied link value of a new rental-film row does not mark it modified.
    m.TblAlug1.insert();
    m.TblAlug1.post();
    m.TblAlugFilm1.insert();
    QCOMPARE(m.TblAlugFilm1.fieldByName(QStringLiteral("Controle")).asInteger(), 1);
    QVERIFY(!m.TblAlugFilm1.modified());
    // The row holds Controle 1 but was not typed in, so settling drops it. If the copied value
    // counted as typing, just opening a new row would store an empty one.
    m.TblAlugFilm1.settle();
    QCOMPARE(dir.rows(QStringLiteral("TblAlugFilme")).size(), 0);
}

// Cancelling has to bring back the stored values after an edit and the former current record after
// an insert.
void TestStore::cancelEditRestoresStoredValues()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    addMembers(m, {"A", "B"});
    m.TblSocio1.first();
    m.TblSocio1.edit();
    m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("CHANGED"));
    m.TblSocio1.cancel();
    QCOMPARE(nameAt(m), QStringLiteral("A"));
    m.TblSocio1.insert();
    m.TblSocio1.cancel();
    // The insert stood at place 0 in front of A. Once it is gone A is at 0 again and current.
    QCOMPARE(m.TblSocio1.recNo(), 0);
    QCOMPARE(nameAt(m), QStringLiteral("A"));
    QCOMPARE(storedNames(dir), QStringList({"A", "B"}));
}

// The column "at" counts from 0. Deleting B at place 1 lets C move up into it. Deleting C at place
// 2 leaves nothing behind it, so B, now the last, becomes current.
void TestStore::deleteRules_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("currentAfter");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("middle: the following record") << 1 << "C" << QStringList{"A", "C"};
    QTest::newRow("first: the following record") << 0 << "B" << QStringList{"B", "C"};
    QTest::newRow("last: the new last") << 2 << "B" << QStringList{"A", "B"};
}

void TestStore::deleteRules()
{
    QFETCH(int, at);
    QFETCH(QString, currentAfter);
    QFETCH(QStringList, stored);
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    addMembers(m, {"A", "B", "C"});
    m.TblSocio1.moveTo(at);
    m.TblSocio1.edit(); // an edit in progress is lost
    m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("LOST"));
    m.TblSocio1.deleteRecord();
    QCOMPARE(m.TblSocio1.state(), DataSetState::Browse);
    QCOMPARE(nameAt(m), currentAfter);
    // LOST must not appear: deleting drops the pending edit and does not post it first.
    QCOMPARE(storedNames(dir), stored);
}

void TestStore::numbersNeverReused()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    addMembers(m, {"A", "B"});
    m.TblSocio1.last();
    // Deletes B, which makes A current, and the next call deletes A too.
    m.TblSocio1.deleteRecord();
    m.TblSocio1.deleteRecord();
    QVERIFY(m.TblSocio1.isEmpty());
    // With no records there is no current one, which shows as place -1.
    QCOMPARE(m.TblSocio1.recNo(), -1);
    dir.openModule(); // a new run
    addMembers(dir.module(), {"C"});
    // The table is empty, so a number worked out from the rows left would be 1. Getting 3 shows
    // that the numbers given out before are remembered across runs.
    QCOMPARE(dir.module().TblSocio1.fieldByName(QStringLiteral("Codigo")).asInteger(), 3);
}

void TestStore::moves()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    // An empty set is at its beginning and at its end at once, so a loop that runs until eof does
    // nothing on it.
    QVERIFY(m.TblSocio1.bof() && m.TblSocio1.eof());
    addMembers(m, {"A", "B", "C"});
    m.TblSocio1.first();
    QVERIFY(m.TblSocio1.bof());
    QStringList walked;
    // Reaching C does not set eof. The next() that finds nothing after C sets it, so the loop
    // visits all three and ends with C still current.
    while (!m.TblSocio1.eof()) {
        walked << nameAt(m);
        m.TblSocio1.next();
    }
    QCOMPARE(walked, QStringList({"A", "B", "C"}));
    QCOMPARE(nameAt(m), QStringLiteral("C")); // left on the last record
    m.TblSocio1.prior();
    // Moving back clears eof, although it was set a moment ago.
    QVERIFY(!m.TblSocio1.eof());
    QCOMPARE(nameAt(m), QStringLiteral("B"));
    // A step too far stops at the edge: from place 1, five back ends at 0 and sets bof.
    m.TblSocio1.moveBy(-5);
    QVERIFY(m.TblSocio1.bof());
    QCOMPARE(nameAt(m), QStringLiteral("A"));
    m.TblSocio1.last();
    QCOMPARE(m.TblSocio1.recNo(), 2);
}

void TestStore::errorsOfStateAndEmptySet_data()
{
    // An index into the actions of the test below, so the two lists have to be kept in the same
    // order.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("message");
    QTest::newRow("post in browse") << 0 << "TblSocio1: Dataset not in edit or insert mode";
    QTest::newRow("delete on empty")
        << 1 << "TblAlugFilm1: Cannot perform this operation on an empty dataset";
    QTest::newRow("write in browse") << 2 << "TblFilme1: Dataset not in edit or insert mode";
    QTest::newRow("write auto-increment") << 3 << "Field 'Codigo' cannot be modified";
    QTest::newRow("unknown field") << 4 << "TblSocio1: Field 'Nada' not found";
    QTest::newRow("change the query") << 5 << "QryAluguel: Cannot modify a read-only dataset";
}

// Each action runs where one rule alone forbids it, so the text that comes back can be matched in
// full.
void TestStore::errorsOfStateAndEmptySet()
{
    QFETCH(int, which);
    QFETCH(QString, message);
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    addMembers(m, {"A"});
    // Gives the film table a record, so that writing to it in browse state fails for the state and
    // not because the set is empty.
    m.TblFilme1.insert();
    m.TblFilme1.post();
    const std::function<void()> actions[] = {
        [&] { m.TblSocio1.post(); },
        [&] { m.TblAlugFilm1.deleteRecord(); },
        [&] { m.TblFilme1.fieldByName(QStringLiteral("Titulo")).setValue(QStringLiteral("X")); },
        [&] {
            // The set is put into edit state first, so that the refusal comes from the
            // auto-increment field itself.
            m.TblSocio1.edit();
            m.TblSocio1.fieldByName(QStringLiteral("Codigo")).setAsInteger(9);
        },
        [&] { m.TblSocio1.fieldByName(QStringLiteral("Nada")); },
        [&] { m.QryAluguel.edit(); },
    };
    QCOMPARE(failureOf(actions[which]), message);
}

void TestStore::detailFollowsMaster()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    // The rental is posted before its films are added, because each film row takes over the
    // rental's number when it is appended.
    auto addRental = [&](const QStringList &films) {
        m.TblAlug1.append();
        m.TblAlug1.post();
        for (const QString &f : films) {
            m.TblAlugFilm1.append();
            m.TblAlugFilm1TituFil->setValue(f);
            m.TblAlugFilm1.post();
        }
    };
    addRental({"F1", "F2"});
    addRental({"F3"});
    addRental({});
    // Reads the rows by position, which leaves the current film row where it is, so the check of
    // recNo below still means something.
    auto titles = [&] {
        QStringList t;
        for (int r = 0; r < m.TblAlugFilm1.recordCount(); ++r)
            t << m.TblAlugFilm1.rowDisplayText(r, m.TblAlugFilm1TituFil->index());
        return t;
    };
    m.TblAlug1.first();
    QCOMPARE(titles(), QStringList({"F1", "F2"}));
    // Moves off the first film row, so that finding place 0 current later, on coming back to this
    // rental, is a real result.
    m.TblAlugFilm1.last();
    m.TblAlug1.next();
    QCOMPARE(titles(), QStringList({"F3"}));
    m.TblAlug1.next();
    QCOMPARE(titles(), QStringList());
    m.TblAlug1.first();
    QCOMPARE(m.TblAlugFilm1.recNo(), 0); // restriction changed: first row current
    // A rental being typed has no number yet, so no film row can belong to it. The cancel brings
    // back rental 1 and its two films.
    m.TblAlug1.insert();
    QCOMPARE(titles(), QStringList());
    m.TblAlug1.cancel();
    QCOMPARE(titles(), QStringList({"F1", "F2"}));
    m.TblAlug1.deleteRecord();
    // After the delete the second rental is current, and the film rows follow it without being
    // told.
    QCOMPARE(titles(), QStringList({"F3"}));
    // The deleted rental's rows stay in their table.
    QCOMPARE(dir.rows(QStringLiteral("TblAlugFilme")).size(), 3);
}

// The link uses the field names passed to setMaster, so the same film table can follow the films
// as well as the rentals.
void TestStore::detailLinkedOnTheFieldsGiven()
{
    // The rows of each film, linked on CodFil = film Codigo instead of Controle.
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    for (int i = 0; i < 2; ++i) {
        m.TblFilme1.append();
        m.TblFilme1.post();
    }
    // The Controle values 7, 8 and 9 match no film number, so a link on that field by mistake
    // would show no rows.
    dir.exec(QStringLiteral("TblAlugFilme"),
             QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) VALUES "
                            "(7, 1, 'A'), (8, 2, 'B'), (9, 2, 'C')"));
    store::Table rows(QStringLiteral("Rows"), store::schema::alugFilme());
    dir.place(rows);
    // Linked before it is opened. On film 2 it then holds B and C, and on film 1 it holds A.
    rows.setMaster(&m.TblFilme1, QStringLiteral("Codigo"), QStringLiteral("CodFil"));
    rows.open();
    m.TblFilme1.last();
    QCOMPARE(rows.recordCount(), 2);
    QCOMPARE(rows.fieldByName(QStringLiteral("TituFil")).asString(), QStringLiteral("B"));
    rows.append();
    // A new row takes over the master's value in the field linked on, which here is CodFil.
    QCOMPARE(rows.fieldByName(QStringLiteral("CodFil")).asInteger(), 2);
    rows.post();
    // Ordered by Cont, the row just posted is the last, and column 2 is CodFil.
    QCOMPARE(dir.rows(QStringLiteral("TblAlugFilme"), QStringLiteral("Cont")).last().value(2),
             QVariant::fromValue<qint64>(2));
    m.TblFilme1.first();
    QCOMPARE(rows.recordCount(), 1);
}

void TestStore::detailSettledBeforeMasterChanges()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    m.TblAlug1.append();
    m.TblAlug1.post();
    m.TblAlug1.append();
    m.TblAlug1.post();
    m.TblAlug1.first();
    // Leaves a film row pending on rental 1 with something typed in it, so settling has to post it
    // and not drop it.
    m.TblAlugFilm1.insert();
    m.TblAlugFilm1CodFil->setAsInteger(7);
    m.TblAlug1.next(); // the pending film row is posted first, on rental 1
    const auto rows = dir.rows(QStringLiteral("TblAlugFilme"));
    QCOMPARE(rows.size(), 1);
    // Column 1 is the rental's number. If the master moved before the row was settled, it could
    // end up on rental 2.
    QCOMPARE(rows[0].value(1).toLongLong(), 1);
    QCOMPARE(rows[0].value(2).toLongLong(), 7);
    // Rental 2 has no films, so the posted row must not show here.
    QCOMPARE(m.TblAlugFilm1.recordCount(), 0);
}

// Deleting a rental leaves its film rows in their table. They stay out of sight only because no
// later rental gets the same number.
void TestStore::deletedRentalRowsNeverReattach()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    m.TblAlug1.append();
    m.TblAlug1.post();
    m.TblAlugFilm1.append();
    m.TblAlugFilm1.post();
    // Film row 1 still points at rental 1 after this. If the next run gave out 1 again, the new
    // rental would start with a film nobody had added.
    m.TblAlug1.deleteRecord();
    dir.openModule();
    dir.module().TblAlug1.append();
    dir.module().TblAlug1.post();
    QCOMPARE(dir.module().TblAlug1.fieldByName(QStringLiteral("Controle")).asInteger(), 2);
    QCOMPARE(dir.module().TblAlugFilm1.recordCount(), 0);
}

// The last column holds what the field shows after typing, or the text of the error if the typing
// is refused.
void TestStore::fieldsTextAndParsing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // or the error text
    QTest::newRow("date") << "Data"
                          << "05/03/2024"
                          << "05/03/2024";
    // Shares its day and month with the next row, so the year alone decides: 2024 has a 29
    // February and 2023 has not.
    QTest::newRow("date 29/02 of a leap year") << "Data"
                                               << "29/02/2024"
                                               << "29/02/2024";
    QTest::newRow("date 29/02 of a common year") << "Data"
                                                 << "29/02/2023"
                                                 << "'29/02/2023' is not a valid date";
    QTest::newRow("date 31/02") << "Data"
                                << "31/02/2024"
                                << "'31/02/2024' is not a valid date";
    QTest::newRow("date month 13") << "Data"
                                   << "01/13/2024"
                                   << "'01/13/2024' is not a valid date";
    QTest::newRow("date day 00") << "Data"
                                 << "00/01/2024"
                                 << "'00/01/2024' is not a valid date";
    QTest::newRow("date with letters") << "Data"
                                       << "ab/cd/efgh"
                                       << "'ab/cd/efgh' is not a valid date";
    // An empty text is not an error: it clears the date.
    QTest::newRow("blank date") << "Data"
                                << ""
                                << "";
    QTest::newRow("integer") << "CodFil"
                             << "42"
                             << "42";
    // The text is refused as a whole. The 4 before the x is not taken as a number.
    QTest::newRow("not an integer") << "CodFil"
                                    << "4x"
                                    << "'4x' is not a valid integer value for field 'CodFil'";
    // Text that is too long gives no error: of 50 letters the first 40 are kept.
    QTest::newRow("text cut to size")
        << "TituFil" << QString(50, QLatin1Char('T')) << QString(40, QLatin1Char('T'));
}

void TestStore::fieldsTextAndParsing()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    // The film rows hang on a rental, so there has to be one. For a film field, the edit below
    // then finds an empty set and becomes an insert.
    m.TblAlug1.append();
    m.TblAlug1.post();
    // The cast gives both branches one common type, without which the choice between two different
    // classes would not compile to a DataSet.
    store::DataSet &ds =
        field == QLatin1String("Data") ? static_cast<store::DataSet &>(m.TblAlug1) : m.TblAlugFilm1;
    ds.edit();
    store::Field &f = ds.fieldByName(field);
    const QString failure = failureOf([&] { f.setAsString(typed); });
    // failureOf gives back "<no failure>" when nothing was thrown, and then the field's own text
    // is compared.
    QCOMPARE(failure == QLatin1String("<no failure>") ? f.displayText() : failure, shown);
    // A refused text leaves the record in edit state, so the user can correct it and go on.
    QVERIFY(ds.isEditing());
}

// Dates go into the table as yyyy-MM-dd text and accents unchanged. The two dates never set are
// null and not empty texts.
void TestStore::valuesStoredInFileFormat()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    m.TblAlug1.append();
    m.TblAlug1.fieldByName(QStringLiteral("Socio")).setValue(QStringLiteral("JOÃO"));
    m.TblAlug1Data->setAsDate(QDate(2024, 12, 31));
    m.TblAlug1.post();
    const auto rows = dir.rows(QStringLiteral("TblAlug"));
    QCOMPARE(rows[0], QVariantList({qint64(1), QStringLiteral("JOÃO"), QStringLiteral("2024-12-31"),
                                    QVariant(), QVariant()}));
}

// Date texts as other programs may have left them in the file.
void TestStore::storedDatesRead_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDate>("read");
    QTest::newRow("date") << "2024-12-31" << QDate(2024, 12, 31);
    // The first year accepted. The row for year zero below is just outside and reads as no date.
    QTest::newRow("first year") << "0001-01-01" << QDate(1, 1, 1);
    // What follows the day is left out, so the time does not make the date unreadable.
    QTest::newRow("with a time") << "2024-03-01T10:30:00" << QDate(2024, 3, 1);
    QTest::newRow("no such day") << "2024-02-30" << QDate();
    QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
    QTest::newRow("month 13") << "2024-13-01" << QDate();
    QTest::newRow("year zero") << "0000-01-01" << QDate();
    QTest::newRow("letters") << "2024-0a-01" << QDate();
    // Month and day need two digits each: 2024-3-1 is not guessed at but read as no date.
    QTest::newRow("short") << "2024-3-1" << QDate();
    QTest::newRow("cut short") << "2024-03-0" << QDate();
    QTest::newRow("text") << "amanhã" << QDate();
}

void TestStore::storedDatesRead()
{
    QFETCH(QString, stored);
    QFETCH(QDate, read);
    ProgramDir dir;
    FILES_ONLY(dir);
    QVERIFY(dir.ok());
    // Written with SQL and not through the field, which would turn down such texts before they
    // reached the table.
    dir.exec(QStringLiteral("TblAlug"),
             QStringLiteral("INSERT INTO TblAlug (Socio, Data) VALUES ('ANA', '%1')").arg(stored));
    TDTModulo &m = dir.openModule();
    // A date that cannot be read must not cost the record: it is still there, with the field null
    // and shown blank.
    QCOMPARE(m.TblAlug1.recordCount(), 1);
    QCOMPARE(m.TblAlug1Data->value().toDate(), read);
    QCOMPARE(m.TblAlug1Data->value().isNull(), !read.isValid());
    QCOMPARE(m.TblAlug1Data->displayText(),
             read.isValid() ? read.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

// Dates are written by hand for the years 1 to 9999 and by Qt beyond them:
// either way exactly Qt's own dd/MM/yyyy.
void TestStore::datesShownAsQtWritesThem_data()
{
    QTest::addColumn<QDate>("date");
    QTest::newRow("a day") << QDate(2024, 3, 5);
    QTest::newRow("last of a year") << QDate(1999, 12, 31);
    QTest::newRow("leap day") << QDate(2000, 2, 29);
    QTest::newRow("first day of year 1") << QDate(1, 1, 1);
    // Below 1000 the year is filled up to four digits, so this one shows as 31/12/0999.
    QTest::newRow("year 999") << QDate(999, 12, 31);
    QTest::newRow("year 1000") << QDate(1000, 1, 1);
    QTest::newRow("year 9999") << QDate(9999, 12, 31);
    QTest::newRow("year 10000") << QDate(10000, 1, 1);
    QTest::newRow("before year 1") << QDate(-44, 3, 15);
    QTest::newRow("invalid") << QDate();
}

// The expected text is asked of Qt at run time, so the rule checked is agreement with Qt and not a
// list of fixed texts.
void TestStore::datesShownAsQtWritesThem()
{
    QFETCH(QDate, date);
    const QString qt = date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    QCOMPARE(store::dateText(date), qt);
    // The field's text goes through the same rule. A null value, in the next line, gives an empty
    // text.
    QCOMPARE(store::Field::displayText(store::FieldType::Date, QVariant(date)), qt);
    QCOMPARE(store::Field::displayText(store::FieldType::Date, QVariant()), QString());
}

void TestStore::locate()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    addMembers(m, {"BRUNO", "ÁLVARO", "ana", "ANDRÉ"});
    using store::MatchMode;
    QVERIFY(m.TblSocio1.locate(QStringLiteral("Nome"), QStringLiteral("ANDRÉ")));
    QCOMPARE(m.TblSocio1.recNo(), 3);
    // With no mode given the match is exact, so andré does not find ANDRÉ.
    QVERIFY(!m.TblSocio1.locate(QStringLiteral("Nome"), QStringLiteral("andré")));
    QCOMPARE(m.TblSocio1.recNo(), 3); // no match: no move
    // The current record is ANDRÉ at place 3, yet ana at place 2 is found: the search takes the
    // first match in the table and does not go on from the current one.
    QVERIFY(
        m.TblSocio1.locate(QStringLiteral("Nome"), QStringLiteral("AN"), MatchMode::PrefixNoCase));
    QCOMPARE(nameAt(m), QStringLiteral("ana"));
    QVERIFY(m.TblSocio1.locate(QStringLiteral("Nome"), QStringLiteral("al"),
                               MatchMode::PrefixNoCaseNoAccent));
    QCOMPARE(nameAt(m), QStringLiteral("ÁLVARO"));
    // The accent counts in this mode: Á is not A, so the same "al" that found ÁLVARO finds
    // nothing.
    QVERIFY(
        !m.TblSocio1.locate(QStringLiteral("Nome"), QStringLiteral("al"), MatchMode::PrefixNoCase));
}

// A caller that knows which values it will look for next can pass them along with the first
// search. The later searches must still give the same places as plain ones would.
void TestStore::locateWithValuesAhead()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    QStringList names;
    // Eighty names from i % 70: SÓCIO 0 to SÓCIO 9 stand at places 0 to 9 and again at 70 to 79.
    for (int i = 0; i < 80; ++i)
        names << QStringLiteral("SÓCIO %1").arg(i % 70); // the last ten repeat the first
    addMembers(m, names);
    // More values than one search takes, repeats, and names nobody bears.
    QVariantList ahead;
    // A hundred values from 99 down to 0, and then 99 once more. Those from 70 up are in no
    // record.
    for (int i = 99; i >= 0; --i)
        ahead << QStringLiteral("SÓCIO %1").arg(i);
    ahead << ahead.front();
    const QString name = QStringLiteral("Nome");
    QVERIFY(m.TblSocio1.locate(name, QStringLiteral("SÓCIO 5"), store::MatchMode::Exact,
                               [&] { return ahead; }));
    QCOMPARE(m.TblSocio1.recNo(), 5);
    for (const QVariant &value : ahead) {
        // indexOf gives the first place, so for SÓCIO 3 the search must stop at 3 and not at 73.
        // It gives -1 for a name nobody has, where locate must give false.
        const int first = int(names.indexOf(value.toString()));
        QCOMPARE(m.TblSocio1.locate(name, value), first >= 0);
        if (first >= 0)
            QCOMPARE(m.TblSocio1.recNo(), first);
    }
}

// The query shows the rows of its last run. New rentals and a new condition both take effect at
// the next refresh.
void TestStore::rentalQuery()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    QCOMPARE(m.QryAluguel.sql(), QStringLiteral("select *from \"TblAlug\""));
    for (int i = 0; i < 3; ++i) {
        m.TblAlug1.append();
        m.TblAlug1.fieldByName(QStringLiteral("Socio")).setValue(QStringLiteral("S%1").arg(i));
        // Gives the middle rental, S1, a return date, so that the condition on open rentals leaves
        // S0 and S2.
        if (i == 1)
            m.TblAlug1DataDevol->setAsDate(QDate(2024, 1, 2));
        m.TblAlug1.post();
    }
    QCOMPARE(m.QryAluguel.recordCount(), 0); // run once, at opening
    m.QryAluguel.refresh();
    QCOMPARE(m.QryAluguel.recordCount(), 3);
    QVERIFY(!m.QryAluguel.fieldByName(QStringLiteral("Socio")).canModify());
    m.QryAluguel.setCondition(QStringLiteral("\"DataDevol\" IS NULL"));
    m.QryAluguel.refresh();
    QCOMPARE(m.QryAluguel.recordCount(), 2);
    // Row 1 is the second row and column 1 is Socio. Here S2 has moved up into the place of S1.
    QCOMPARE(m.QryAluguel.rowDisplayText(1, 1), QStringLiteral("S2"));
}

void TestStore::tablesNamedInSql_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("tables");
    const auto row = [](const char *name, const char *sql, QStringList tables) {
        QTest::newRow(name) << QString::fromUtf8(sql) << tables;
    };
    row("bare name", "select * from TblAlug", {QStringLiteral("TblAlug")});
    // TblAlug is the beginning of this name, but it must not be reported as a table of its own.
    row("quoted longer name", "select * from \"TblAlugFilme\"", {QStringLiteral("TblAlugFilme")});
    row("any case", "SELECT * FROM tblsocio", {QStringLiteral("TblSocio")});
    row("two, no space", "select 1 from TblAlug,TblSocio",
        {QStringLiteral("TblAlug"), QStringLiteral("TblSocio")});
    row("inside a longer word", "select TblSocioX, x_TblFilme from y", {});
    // The accented letter does not count as part of the word, so the name after it is still found,
    // unlike x_TblFilme in the row above.
    row("after a letter of no ASCII", "select ÁTblSocio", {QStringLiteral("TblSocio")});
    // The first occurrence is part of the longer TblFilmes and does not count. The search has to
    // go on to the second one.
    row("named twice, once as a word", "select TblFilmes, TblFilme.Codigo",
        {QStringLiteral("TblFilme")});
    row("nothing", "", {});
}

void TestStore::tablesNamedInSql()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, tables);
    QStringList named;
    for (const store::TableDef *def : store::schema::tablesNamedIn(sql))
        named << QString::fromLatin1(def->tableName);
    // Both lists are sorted, because the order in which the tables are reported is not part of the
    // rule.
    named.sort();
    tables.sort();
    QCOMPARE(named, tables);
}

// A query has to reach the tables its SQL names even where no table data set is open, and has to
// notice when another counter changes them.
void TestStore::queryReadsTablesNobodyOpened()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    addMembers(m, {QStringLiteral("Ana"), QStringLiteral("Bia")});
    const auto rent = [&m](const QString &who) {
        m.TblAlug1.append();
        m.TblAlug1.fieldByName(QStringLiteral("Socio")).setValue(who);
        m.TblAlug1.post();
    };
    for (const char *who : {"Ana", "Bia", "Ana"})
        rent(QString::fromLatin1(who));

    // Another counter opens the query alone: no table of its own is open.
    TDTModulo other;
    // Limits this module to the query, so any table the query needs must be brought in by the
    // query itself.
    other.openOnly({&other.QryAluguel});
    dir.openOther(other);
    QVERIFY(!other.TblAlug1.active());
    QVERIFY(other.QryAluguel.active());
    QCOMPARE(other.QryAluguel.recordCount(), 3);

    // Two tables joined, and one of them opened and closed by a table meanwhile.
    store::Query joined(QStringLiteral("QryJunta"),
                        QStringLiteral("select \"TblAlug\".\"Controle\", \"TblSocio\".\"Nome\" from \"TblAlug\", "
                                       "\"TblSocio\" where \"TblSocio\".\"Nome\" = \"TblAlug\".\"Socio\""),
                        {{"Controle", store::FieldType::Integer}, {"Nome", store::FieldType::Text, 40}},
                        QStringLiteral("Controle"));
    // This query belongs to no module and takes over the engine of the one just opened. That has
    // to come before the first refresh.
    joined.setEngine(other.QryAluguel.engine());
    // The value is bound to the ? and not written into the SQL. Of the three rentals, 1 and 3 are
    // Ana's, so the join gives 2 rows.
    joined.setCondition(QStringLiteral("\"Nome\" = ?"), {QStringLiteral("Ana")});
    joined.refresh();
    QCOMPARE(joined.recordCount(), 2);
    // Opening and closing the table must not take TblSocio away from the query, which still reads
    // it.
    other.TblSocio1.open();
    other.TblSocio1.close();
    joined.refresh();
    QCOMPARE(joined.recordCount(), 2);

    // Both tables it reads are watched: a rental of the first counter shows.
    rent(QStringLiteral("Ana"));
    // Brings the other module up to date with the first counter's new rental before its queries
    // are asked whether anything changed.
    dir.catchUp(other);
    joined.runAgainIfChanged();
    // Ana now has three rentals. The module's own query below has no condition and shows all 4.
    QCOMPARE(joined.recordCount(), 3);
    other.QryAluguel.runAgainIfChanged();
    QCOMPARE(other.QryAluguel.recordCount(), 4);
}

// Each row spoils one table in one way, then names the data set that must fail and how its message
// must begin.
void TestStore::openingFailures_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("damage"); // SQL on the table's file, or "garbage"
    QTest::addColumn<QString>("failedSet");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("garbage bytes") << "TblFilme"
                                   << "garbage"
                                   << "TblFilme1"
                                   << "TblFilme1: TblFilme.db: ";
    QTest::newRow("missing column")
        << "TblSocio"
        << "DROP TABLE TblSocio; CREATE TABLE TblSocio (Codigo INTEGER PRIMARY KEY, Nome TEXT)"
        << "TblSocio1"
        << "TblSocio1: Campo 'Data' não encontrado";
    // Here there is no index over Controle at all. A row further down has the index but not the
    // key, and must get a different message.
    QTest::newRow("rentals without index over Controle")
        << "TblAlug"
        << "DROP TABLE TblAlug; CREATE TABLE TblAlug (Controle INTEGER, Socio TEXT, Data TEXT, "
           "DataPrev TEXT, DataDevol TEXT)"
        << "TblAlug1"
        << "TblAlug1: No index for fields 'Controle'";
    // Rows are found by the auto-increment number: a table where it is not the
    // integer key would be read partly.
    QTest::newRow("member code as text")
        << "TblSocio"
        << "DROP TABLE TblSocio; CREATE TABLE TblSocio (Codigo TEXT PRIMARY KEY, Nome TEXT, "
           "Data TEXT, CPF TEXT, Endereco TEXT, Cidade TEXT, Estado TEXT, Cep TEXT)"
        << "TblSocio1"
        << "TblSocio1: A tabela TblSocio não tem o campo 'Codigo' como sua chave inteira";
    QTest::newRow("rental number indexed, not the key")
        << "TblAlug"
        << "DROP TABLE TblAlug; CREATE TABLE TblAlug (Controle INTEGER, Socio TEXT, Data TEXT, "
           "DataPrev TEXT, DataDevol TEXT); CREATE INDEX PorControle ON TblAlug (Controle)"
        << "TblAlug1"
        << "TblAlug1: A tabela TblAlug não tem o campo 'Controle' como sua chave inteira";
    QTest::newRow("rental films without index Controle")
        << "TblAlugFilme"
        << "DROP INDEX Controle"
        << "TblAlugFilm1"
        << "TblAlugFilm1: Índice não encontrado: Controle";
    QTest::newRow("no such table") << "TblAlug"
                                   << "DROP TABLE TblAlug"
                                   << "TblAlug1"
                                   << "TblAlug1: Tabela TblAlug não encontrada";
}

// Opening stops at the first data set that fails, so there must be one error and no chain of
// errors following from it.
void TestStore::openingFailures()
{
    QFETCH(QString, table);
    QFETCH(QString, damage);
    QFETCH(QString, failedSet);
    QFETCH(QString, messageStart);
    ProgramDir dir;
    if (damage == QLatin1String("garbage")) {
        FILES_ONLY(dir);
        QFile f(dir.file(table + QStringLiteral(".db")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Replaces the whole file with 4096 equal bytes, which do not begin with the header SQLite
        // looks for.
        f.write(QByteArray(4096, '\x5a'));
    } else {
        dir.exec(table, damage);
    }
    TDTModulo &m = dir.openModuleAllowingErrors();
    QCOMPARE(dir.openErrors.size(), 1);
    QVERIFY2(dir.openErrors[0].startsWith(messageStart), qPrintable(dir.openErrors[0]));
    // The opening stopped there: that set and every one after it stay closed.
    store::DataSet *order[] = {&m.TblSocio1, &m.TblFilme1, &m.TblAlug1, &m.TblAlugFilm1,
                               &m.QryAluguel};
    bool reached = false;
    for (store::DataSet *ds : order) {
        // Stays true once the failed set is met, so that set and the ones after it are expected to
        // be closed.
        reached = reached || ds->name() == failedSet;
        QCOMPARE(ds->active(), !reached);
    }
}

// The sets opened before the missing one must stay fully usable, for writing as well as reading.
void TestStore::missingRentalFileLeavesOthersWorking()
{
    ProgramDir dir;
    dir.dropTable(QStringLiteral("TblAlug"));
    TDTModulo &m = dir.openModuleAllowingErrors();
    QCOMPARE(dir.openErrors.size(), 1);
    QVERIFY(dir.openErrors[0].startsWith(QStringLiteral("TblAlug1: ")));
    addMembers(m, {"A"});
    m.TblFilme1.insert();
    m.TblFilme1.post();
    QCOMPARE(dir.rows(QStringLiteral("TblSocio")).size(), 1);
    QCOMPARE(failureOf([&] { m.TblAlug1.insert(); }),
             QStringLiteral("TblAlug1: Cannot perform this operation on a closed dataset"));
    // The film rows' own table is there, but opening stopped before it was reached, so this set is
    // closed too.
    QCOMPARE(failureOf([&] { m.TblAlugFilm1.first(); }),
             QStringLiteral("TblAlugFilm1: Cannot perform this operation on a closed dataset"));
    // Asking a closed set for its count gives 0 and no error, so a window can still draw itself.
    QCOMPARE(m.QryAluguel.recordCount(), 0);
    if (!dir.onServer())
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("TblAlug.db")))); // never created
}

// A file that cannot be written makes its own data set read-only. It still opens without an error
// and shows its records.
void TestStore::readOnlyFileOpensForReading()
{
    ProgramDir dir;
    FILES_ONLY(dir);
    {
        TDTModulo &m = dir.openModule();
        addMembers(m, {"A"});
    }
    const QString path = dir.file(QStringLiteral("TblSocio.db"));
    // Takes away write permission between the two openings, after the record to be read has been
    // stored.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup);
    TDTModulo &m = dir.openModule();
    QVERIFY(dir.openErrors.isEmpty());
    QVERIFY(m.TblSocio1.active());
    QVERIFY(m.TblSocio1.readOnly());
    QCOMPARE(nameAt(m), QStringLiteral("A"));
    const QString readOnly = QStringLiteral("TblSocio1: Cannot modify a read-only dataset");
    QCOMPARE(failureOf([&] { m.TblSocio1.insert(); }), readOnly);
    QCOMPARE(failureOf([&] { m.TblSocio1.edit(); }), readOnly);
    QCOMPARE(failureOf([&] { m.TblSocio1.deleteRecord(); }), readOnly);
    QVERIFY(!m.TblSocio1.fieldByName(QStringLiteral("Nome")).canModify());
    // The films are in a file of their own, which can still be written, so the restriction must
    // not spread to them.
    QVERIFY(m.TblFilme1.active() && !m.TblFilme1.readOnly());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void TestStore::readOnlyFolderOpensForReading_data()
{
    QTest::addColumn<bool>("mount"); // a read-only file system, or a folder's permissions
    QTest::newRow("folder without write permission") << false;
    QTest::newRow("read-only mount") << true;
}

// SQLite may want to create files beside a database even for reading, which a read-only folder
// forbids. The tables have to open all the same and stay unchanged byte for byte.
void TestStore::readOnlyFolderOpensForReading()
{
    QFETCH(bool, mount);
    ProgramDir source;
    FILES_ONLY(source);
    addMembers(source.openModule(), {"A"});
    QTemporaryDir base;
    const QString folder = base.path() + QStringLiteral("/shop/");
    QVERIFY(QDir().mkpath(folder));
    // The new file system is mounted writable first, because the tables have to be copied in. It
    // is made read-only afterwards.
    if (mount) {
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=8m", "tmpfs",
                                                        folder}) != 0)
            QSKIP("mounting a file system is not permitted here");
    } else if (QFileInfo(base.path()).isWritable() && QFileInfo(QStringLiteral("/root")).isWritable()) {
        // Permission bits do not hold root back, and being able to write to /root is taken as the
        // sign of running as root.
        QSKIP("as root a folder's permissions do not stop writing");
    }
    // Runs on each way out from here on, skips and failed checks included. It is declared after
    // base and so destroyed before it, which gives base a folder it can remove.
    auto undo = qScopeGuard([&] {
        if (mount)
            QProcess::execute(QStringLiteral("umount"), {folder});
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // The bytes of each file before the module touches it, kept for the comparison at the end.
    QMap<QString, QByteArray> stored;
    for (const store::TableDef *def : store::schema::all()) {
        const QString name = QString::fromLatin1(def->fileName);
        QVERIFY(QFile::copy(source.file(name), folder + name));
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        stored[name] = f.readAll();
    }
    if (mount) {
        if (QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", folder}) != 0)
            QSKIP("remounting read-only is not permitted here");
    } else {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    {
        // Lives in a block of its own, so the module is closed before the files are compared and
        // whatever closing does is covered as well.
        TDTModulo m;
        QStringList errors;
        m.onError = [&](const QString &text) { errors << text; };
        m.DataModuleCreate(folder);
        QCOMPARE(errors, QStringList());
        for (store::DataSet *set : {static_cast<store::DataSet *>(&m.TblSocio1),
                                    static_cast<store::DataSet *>(&m.TblAlugFilm1)})
            QVERIFY2(set->readOnly(), qPrintable(set->name()));
        QCOMPARE(m.TblSocio1.fieldByName(QStringLiteral("Nome")).asString(), QStringLiteral("A"));
        const QString readOnly = QStringLiteral("TblSocio1: Cannot modify a read-only dataset");
        QCOMPARE(failureOf([&] { m.TblSocio1.edit(); }), readOnly);
        QCOMPARE(failureOf([&] { m.TblSocio1.insert(); }), readOnly);
        QCOMPARE(m.TblSocio1.state(), DataSetState::Browse);
    }
    // Opening, reading and the refused edits must not have altered a single byte of any table.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        QFile f(folder + it.key());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(f.readAll() == it.value(), qPrintable(it.key()));
    }
}

// A damaged page that opening does not read must not slow the opening or fail it. The check finds
// it afterwards and reports it to whoever started the check.
void TestStore::damagedPagesReportedInTheBackground()
{
    ProgramDir dir;
    FILES_ONLY(dir);
    addMembers(dir.openModule(), {"A", "B", "C"});
    QStringList reports;
    auto tell = [&reports](const QString &report) { reports << report; };
    {
        // A sound folder: the check finds nothing.
        TDTModulo &m = dir.openModule();
        store::QuickCheck check(m.tableFiles(), tell);
        QTRY_VERIFY(!check.running());
        // Handles events still waiting, so that a report sent just as the check ended would be
        // seen by the comparison below.
        QCoreApplication::processEvents();
        QCOMPARE(reports, QStringList());
    }
    qint64 page = 0;
    {
        sqlite3 *db = nullptr;
        sqlite3_stmt *st = nullptr;
        sqlite3_open_v2(dir.file(QStringLiteral("TblSocio.db")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr);
        // Looks up the first page of the index SocioNome. Spoiling an index leaves the member rows
        // readable, so the table still opens.
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'SocioNome'", -1,
                           &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            page = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // Zero would mean the index was not found, and page 1 holds the file's header, without which
    // the table could not open at all.
    QVERIFY(page > 1);
    QFile file(dir.file(QStringLiteral("TblSocio.db")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // SQLite counts pages from 1, so page n starts at (n - 1) * 4096: page 3, for example, at byte
    // 8192. This holds for a page size of 4096.
    QVERIFY(file.seek((page - 1) * 4096));
    file.write(QByteArray(4096, '\x5a'));
    file.close();

    TDTModulo &m = dir.openModule();
    QCOMPARE(dir.openErrors, QStringList()); // opening stays as quick as before
    QVERIFY(m.TblSocio1.active());
    // The last argument supplies a text that the report must carry as its final line, checked
    // below.
    store::QuickCheck check(m.tableFiles(), tell, [] { return QStringLiteral("PONHA A CÓPIA"); });
    // The check runs beside the test, so the report is waited for and not expected at once.
    QTRY_COMPARE(reports.size(), 1);
    QVERIFY2(reports[0].contains(QStringLiteral("TblSocio.db está danificado")),
             qPrintable(reports[0]));
    QVERIFY2(reports[0].endsWith(QStringLiteral("\nPONHA A CÓPIA")), qPrintable(reports[0]));
    QCOMPARE(dir.openErrors, QStringList()); // told to the check's caller, not the module
}

// Moving, changing, posting and even cancelling are refused on a closed set, all with the same
// message.
void TestStore::closedDataSetRefusesEverything()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    m.TblFilme1.close();
    const QString closed =
        QStringLiteral("TblFilme1: Cannot perform this operation on a closed dataset");
    const std::function<void()> actions[] = {
        [&] { m.TblFilme1.first(); },  [&] { m.TblFilme1.next(); },
        [&] { m.TblFilme1.insert(); }, [&] { m.TblFilme1.edit(); },
        [&] { m.TblFilme1.post(); },   [&] { m.TblFilme1.deleteRecord(); },
        [&] { m.TblFilme1.cancel(); }, [&] { m.TblFilme1.moveTo(0); },
    };
    for (const auto &action : actions)
        QCOMPARE(failureOf(action), closed);
    // Reading a field is the exception: it gives null, so whatever shows the field goes blank and
    // does not fail.
    QVERIFY(m.TblFilme1.fieldByName(QStringLiteral("Titulo")).isNull());
}

void TestStore::tablesFoundBesideExecutableNotWorkingDirectory()
{
    ProgramDir dir;
    FILES_ONLY(dir);
    const QString before = QDir::currentPath();
    // The working directory is one that does hold tables, so a module looking there would open
    // them and fail the test.
    QVERIFY(QDir::setCurrent(dir.path()));
    TDTModulo module;
    QString error;
    module.onError = [&](const QString &e) { error = e; };
    module.DataModuleCreate(); // the executable's directory, which holds no tables
    // The working directory belongs to the whole process, so it is put back before the checks, as
    // a failed one would leave the function with it still changed.
    QDir::setCurrent(before);
    QCOMPARE(module.directory(), programDirectory());
    QVERIFY(!module.TblSocio1.active());
    // The message has to name the folder searched, so the user can see where the tables were
    // expected.
    QVERIFY2(error.contains(programDirectory()), qPrintable(error));
}

void TestStore::tableToolRefusesExistingFiles()
{
    ProgramDir dir;
    FILES_ONLY(dir);
    {
        TDTModulo &m = dir.openModule();
        addMembers(m, {"KEEP"});
    }
    // One file is missing and the others are there. The tool must refuse without creating even the
    // missing one, so it has to look at them all before it writes.
    QFile::remove(dir.file(QStringLiteral("TblFilme.db")));
    QVERIFY(!failureOf([&] { store::schema::createTables(dir.path()); }).isEmpty());
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("TblFilme.db"))));
    QCOMPARE(storedNames(dir), QStringList({"KEEP"}));
}

// The link is added to DtsSocio1 and not to the table, so this also covers the events' way through
// that object.
void TestStore::notificationsReachLinks()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    EventLog log;
    m.DtsSocio1.addLink(&log);
    m.TblSocio1.insert();
    m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("A"));
    m.TblSocio1.post();
    // The log is a local object and must be taken off before it goes out of scope, or later events
    // would go to a dead link.
    m.DtsSocio1.removeLink(&log);
    // Asks only that each kind of event arrived. Their order and number are left open.
    QVERIFY(log.events.contains(store::DataEvent::StateChanged));
    QVERIFY(log.events.contains(store::DataEvent::RecordChanged));
    QVERIFY(log.events.contains(store::DataEvent::UpdateData));
    QVERIFY(log.events.contains(store::DataEvent::DataSetChanged));
}

// Listeners may add and remove themselves or others while a round is running. A removed one must
// not be told any more, and an added one waits for the next round to begin.
void TestStore::listenerChangesDuringANotification()
{
    Counter counter;
    store::ListenerList<Listener> list;
    Listener a{QStringLiteral("a"), counter, {}};
    Listener b{QStringLiteral("b"), counter, {}};
    Listener c{QStringLiteral("c"), counter, {}};
    Listener d{QStringLiteral("d"), counter, {}};
    // a removes itself and c, and adds d; b starts a nested round.
    bool nested = false;
    a.onTell = [&] {
        list.remove(&a);
        list.remove(&c);
        list.add(&d);
    };
    b.onTell = [&] {
        // The nested round tells b again. Without this stop it would start another round each time
        // and never end.
        if (nested)
            return;
        nested = true;
        list.forEach([](Listener *l) { l->tell(); });
    };
    for (Listener *l : {&a, &b, &c})
        list.add(l);
    list.forEach([](Listener *l) { l->tell(); });
    // The nested round (inside b) already sees d: it was added before it began.
    QCOMPARE(counter.heard, QStringList({"a", "b", "b", "d"}));
    counter.heard.clear();
    list.forEach([](Listener *l) { l->tell(); });
    // Here nested is still true, so b starts no inner round and the names come once each.
    QCOMPARE(counter.heard, QStringList({"b", "d"}));
    QVERIFY(!list.contains(&a) && !list.contains(&c));
}

// The main function made here has no graphical application, so the tests run without a display.
// The .moc file is included because the class with its Q_OBJECT is declared in this source and not
// in a header.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
