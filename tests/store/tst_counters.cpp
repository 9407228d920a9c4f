// Two counters on one shop's files: two data modules, two connections, one
// folder; every case reads the files back.

#include "FailureOf.h"
#include "ProgramDir.h"
#include "store/DataWatch.h"
#include "store/DatasetError.h"
#include "store/TextMatch.h"
#include "store/pg/Engine.h"
#include "store/sqlite/ChangeNotes.h"
#include "store/sqlite/Engine.h"

#include <QProcess>
#include <QSet>
#include <QtTest>
#include <functional>
#include <sqlite3.h>

using store::DataSetState;

namespace {

store::Field &field(store::DataSet &set, const char *name)
{
    return set.fieldByName(QString::fromLatin1(name));
}

// The second counter: its own data module on the same folder.
struct Counter
{
    TDTModulo module;
    explicit Counter(const ProgramDir &dir) { dir.openOther(module); }
};

void addMembers(TDTModulo &m, const QStringList &names)
{
    for (const QString &name : names) {
        m.TblSocio1.append();
        field(m.TblSocio1, "Nome").setValue(name);
        m.TblSocio1.post();
    }
}

// Every visible row carries its code: no phantom row.
bool everyRowHasItsCode(const store::DataSet &set)
{
    for (int row = 0; row < set.recordCount(); ++row)
        if (set.rowValue(row, 0).isNull())
            return false;
    return true;
}

// Another process holding a table file's exclusive lock (readers and writers
// wait) for `ms` milliseconds: this test program started again.
class LockHolder
{
public:
    LockHolder(const QString &file, int ms)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--hold-lock"), file, QString::number(ms)});
        m_process.waitForReadyRead(5000); // "locked" once the lock is held
    }
    ~LockHolder() { m_process.waitForFinished(20000); }
    bool holding() { return m_process.readAll().contains("locked"); }

private:
    QProcess m_process;
};

int holdLock(const char *file, int ms)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    QThread::msleep(ms);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// The crash trial's child: posts members and rentals with a film as fast as
// it can, saying each one once its post has returned.
int postBurst(const char *folder)
{
    TDTModulo m;
    m.onError = [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    m.DataModuleCreate(QString::fromLocal8Bit(folder));
    if (!m.QryAluguel.active())
        return 1;
    const QString tag = QString::number(QCoreApplication::applicationPid());
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("P%1-%2").arg(tag).arg(i);
        try {
            m.TblSocio1.append();
            m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(name);
            m.TblSocio1.post();
            m.TblAlug1.append();
            m.TblAlug1.fieldByName(QStringLiteral("Socio")).setValue(name);
            m.TblAlug1.post();
            m.TblAlugFilm1.append();
            m.TblAlugFilm1TituFil->setValue(name);
            m.TblAlugFilm1.post();
        } catch (const store::DataError &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        std::printf("%s\n", qPrintable(name));
        std::fflush(stdout);
    }
}

// After a trial: the members' folded keys are those of the names stored (the
// kill cut no write between a name and its key), and the look-up's search
// answers as a scan of the names in code order does.
int checkSearches(const QString &dir)
{
    // The program's connection commits each file on its own: a kill between
    // a name's file and its key's leaves the key out of step, which the
    // first search after opening repairs.
    auto read = [&dir](std::vector<std::pair<qint64, QString>> &members,
                       QHash<qint64, QString> &keys) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2((dir + QLatin1String("TblSocio.db")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        const QByteArray keysFile = (dir + QLatin1String("TblBusca.db")).toUtf8();
        sqlite3_exec(db, ("ATTACH '" + keysFile + "' AS k").constData(), nullptr, nullptr, nullptr);
        auto text = [](sqlite3_stmt *st) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        };
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT Codigo, Nome FROM TblSocio ORDER BY Codigo", -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            members.emplace_back(sqlite3_column_int64(st, 0), text(st));
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "SELECT Linha / 2, Chave FROM k.TblBusca WHERE Linha % 2 = 0", -1,
                           &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.insert(sqlite3_column_int64(st, 0), text(st));
        sqlite3_finalize(st);
        sqlite3_close(db);
    };
    auto outOfStep = [](const std::vector<std::pair<qint64, QString>> &members,
                        const QHash<qint64, QString> &keys) {
        int count = std::abs(int(keys.size()) - int(members.size()));
        for (const auto &[code, name] : members)
            if (keys.value(code) != QLatin1Char('0') + store::foldForMatch(name, false))
                ++count;
        return count;
    };
    std::vector<std::pair<qint64, QString>> members;
    QHash<qint64, QString> keys;
    read(members, keys);
    const int cut = outOfStep(members, keys);
    int failures = 0;
    TDTModulo m;
    m.DataModuleCreate(dir);
    QStringList prefixes{QStringLiteral("p"), QStringLiteral("zz")};
    for (std::size_t i = 0; i < members.size(); i += std::max<std::size_t>(1, members.size() / 20))
        prefixes << members[i].second.toLower()
                 << members[i].second.left(members[i].second.size() - 1);
    for (const QString &prefix : prefixes) {
        qint64 scanned = -1;
        for (const auto &[code, name] : members)
            if (store::foldForMatch(name, false).startsWith(store::foldForMatch(prefix, false))) {
                scanned = code;
                break;
            }
        const bool found =
            m.TblSocio1.active() &&
            m.TblSocio1.locate(QStringLiteral("Nome"), prefix, store::MatchMode::PrefixNoCase);
        const qint64 searched =
            found ? m.TblSocio1.fieldByName(QStringLiteral("Codigo")).value().toLongLong() : -1;
        if (searched != scanned) {
            std::printf("search %s: %lld, scan %lld\n", qPrintable(prefix), searched, scanned);
            ++failures;
        }
    }
    members.clear();
    keys.clear();
    read(members, keys);
    if (const int left = outOfStep(members, keys); left > 0) {
        std::printf("keys out of step after the searches: %d\n", left);
        ++failures;
    }
    std::printf("keys cut by the kill %d, repaired\n", cut);
    return failures;
}

// After a trial: every acknowledged name is stored as a member, a rental and
// a film row of that rental, and every file passes the engine's integrity check.
int checkPosts(const char *folder, const char *acknowledged)
{
    const QString dir = QString::fromLocal8Bit(folder) + QLatin1Char('/');
    QFile ack(QString::fromLocal8Bit(acknowledged));
    if (!ack.open(QIODevice::ReadOnly))
        return 2;
    QSet<QString> members, rentals, films;
    int failures = 0;
    // Reads one column of strings, after the file's integrity check.
    auto collect = [&](const char *file, const char *sql, QSet<QString> &into) {
        sqlite3 *db = nullptr;
        // Read-write, as the program opens it: a journal left by the killed
        // child is rolled back first.
        sqlite3_open_v2((dir + QLatin1String(file)).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
        if (sqlite3_step(st) != SQLITE_ROW ||
            qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") != 0) {
            std::printf("integrity failed: %s\n", file);
            ++failures;
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            into.insert(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
        sqlite3_close(db);
    };
    collect("TblSocio.db", "SELECT Nome FROM TblSocio", members);
    collect("TblAlug.db", "SELECT Socio || '/' || Controle FROM TblAlug", rentals);
    collect("TblAlugFilme.DB", "SELECT TituFil || '/' || Controle FROM TblAlugFilme", films);
    QSet<QString> filmed; // rental members with a film row of that very rental
    for (const QString &r : rentals)
        if (films.contains(r))
            filmed.insert(r.section(QLatin1Char('/'), 0, 0));
    int acknowledgedCount = 0, lost = 0;
    for (const QByteArray &line : ack.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line.trimmed());
        if (name.isEmpty())
            continue;
        ++acknowledgedCount;
        if (!members.contains(name) || !filmed.contains(name)) {
            std::printf("lost: %s\n", qPrintable(name));
            ++lost;
        }
    }
    const int searchFailures = checkSearches(dir);
    std::printf("acknowledged %d lost %d integrity-failures %d search-failures %d\n",
                acknowledgedCount, lost, failures, searchFailures);
    return lost == 0 && failures == 0 && searchFailures == 0 ? 0 : 1;
}

void addRental(TDTModulo &m)
{
    m.TblAlug1.append();
    m.TblAlug1.post();
}

} // namespace

class TestCounters : public QObject
{
    Q_OBJECT
private slots:
    void rowDeletedAtTheOtherCounter_data();
    void rowDeletedAtTheOtherCounter();
    void otherColumnsOfBothCountersKept();
    void sameColumnRefusedOnce_data();
    void sameColumnRefusedOnce();
    void filmRowStoresItsRentalFirst_data();
    void filmRowStoresItsRentalFirst();
    void filmForARentalDeletedMeanwhile();
    void keysRefreshedKeepingTheCurrentRecord();
    void otherCountersChangesTakenOnALongList_data();
    void otherCountersChangesTakenOnALongList();
    void notesTellTheOtherCountersRowsOnly_data();
    void notesTellTheOtherCountersRowsOnly();
    void valuesFoundAheadFollowChanges_data();
    void valuesFoundAheadFollowChanges();
    void idleLookShowsTheOtherCountersRows();
    void heldLockDuringAPost();
    void rowsShownUnderAHeldLock();
    void lockAtStartUpWaitedFor();
    void closedDataSetsRetriedWhenAWindowIsShown();
};

void TestCounters::rowDeletedAtTheOtherCounter_data()
{
    QTest::addColumn<bool>("edit"); // B edits it, or deletes it too
    QTest::newRow("edit and post") << true;
    QTest::newRow("delete") << false;
}

void TestCounters::rowDeletedAtTheOtherCounter()
{
    QFETCH(bool, edit);
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    addMembers(a, {"M1", "M2", "M3"});
    Counter b(dir);
    store::Table &bs = b.module.TblSocio1;
    bs.moveTo(1);
    a.TblSocio1.moveTo(1);
    a.TblSocio1.deleteRecord();

    const QString failure = failureOf([&] {
        if (edit) {
            bs.edit();
            field(bs, "Nome").setValue(QStringLiteral("TYPED"));
            bs.post();
        } else {
            bs.deleteRecord();
        }
    });
    QCOMPARE(
        failure,
        QStringLiteral(
            "TblSocio1: Este registro foi excluído em outro terminal. A lista foi atualizada"));
    QCOMPARE(bs.state(), DataSetState::Browse);
    QCOMPARE(bs.recordCount(), 2);
    QVERIFY(everyRowHasItsCode(bs));
    QCOMPARE(field(bs, "Nome").asString(), QStringLiteral("M3"));
    const auto rows = dir.rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value(1).toString(), QStringLiteral("M1"));
    QCOMPARE(rows[1].value(1).toString(), QStringLiteral("M3"));
    // The counter goes on working normally.
    bs.edit();
    field(bs, "Cidade").setValue(QStringLiteral("RIO"));
    bs.post();
    QCOMPARE(dir.rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo"))[1].value(5).toString(),
             QStringLiteral("RIO"));
}

void TestCounters::otherColumnsOfBothCountersKept()
{
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    addMembers(a, {"M1"});
    Counter b(dir);
    store::Table &bs = b.module.TblSocio1;
    bs.edit();
    field(bs, "Cidade").setValue(QStringLiteral("RECIFE"));
    a.TblSocio1.edit();
    field(a.TblSocio1, "Nome").setValue(QStringLiteral("ANA"));
    field(a.TblSocio1, "Estado").setValue(QStringLiteral("SP"));
    a.TblSocio1.post();
    bs.post();
    const QVariantList row = dir.rows(QStringLiteral("TblSocio")).value(0);
    QCOMPARE(row.value(1).toString(), QStringLiteral("ANA"));
    QCOMPARE(row.value(5).toString(), QStringLiteral("RECIFE"));
    QCOMPARE(row.value(6).toString(), QStringLiteral("SP"));
    QCOMPARE(field(bs, "Nome").asString(), QStringLiteral("ANA")); // B now shows the stored row
}

void TestCounters::sameColumnRefusedOnce_data()
{
    QTest::addColumn<bool>("retryByMove"); // the next attempt is a move, which posts
    QTest::newRow("Confirmar again") << false;
    QTest::newRow("move") << true;
}

void TestCounters::sameColumnRefusedOnce()
{
    QFETCH(bool, retryByMove);
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    addMembers(a, {"M1", "M2"});
    a.TblSocio1.first();
    Counter b(dir);
    store::Table &bs = b.module.TblSocio1;
    bs.edit();
    field(bs, "Nome").setValue(QStringLiteral("BIA"));
    field(bs, "Cidade").setValue(QStringLiteral("NATAL"));
    a.TblSocio1.edit();
    field(a.TblSocio1, "Nome").setValue(QStringLiteral("ANA"));
    field(a.TblSocio1, "Estado").setValue(QStringLiteral("RN"));
    a.TblSocio1.post();

    const QString failure = failureOf([&] { bs.post(); });
    QVERIFY2(failure.startsWith(QStringLiteral("TblSocio1: ")), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("Nome")) &&
                 failure.contains(QStringLiteral("\"ANA\"")),
             qPrintable(failure));
    // Nothing of B written yet; B stays in edit on the stored row with its own values.
    QCOMPARE(dir.rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo"))[0].value(1).toString(),
             QStringLiteral("ANA"));
    QCOMPARE(bs.state(), DataSetState::Edit);
    QCOMPARE(field(bs, "Nome").asString(), QStringLiteral("BIA"));
    QCOMPARE(field(bs, "Estado").asString(), QStringLiteral("RN"));

    QCOMPARE(failureOf([&] {
                 if (retryByMove)
                     bs.next();
                 else
                     bs.post();
             }),
             QStringLiteral("<no failure>"));
    const QVariantList row = dir.rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo"))[0];
    QCOMPARE(row.value(1).toString(), QStringLiteral("BIA"));
    QCOMPARE(row.value(5).toString(), QStringLiteral("NATAL"));
    QCOMPARE(row.value(6).toString(), QStringLiteral("RN"));
}

void TestCounters::filmRowStoresItsRentalFirst_data()
{
    QTest::addColumn<bool>("rentalBeingInserted"); // or the rental table simply empty
    QTest::newRow("empty rental table") << false;
    QTest::newRow("rental being inserted") << true;
}

void TestCounters::filmRowStoresItsRentalFirst()
{
    QFETCH(bool, rentalBeingInserted);
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    if (rentalBeingInserted)
        m.TblAlug1.edit(); // on an empty table: an insert
    m.TblAlugFilm1.insert();
    m.TblAlugFilm1CodFil->setAsInteger(5);
    m.TblAlugFilm1TituFil->setValue(QStringLiteral("FILME"));
    m.TblAlugFilm1.post();
    const auto rentals = dir.rows(QStringLiteral("TblAlug"));
    QCOMPARE(rentals.size(), 1);
    const auto films = dir.rows(QStringLiteral("TblAlugFilme"));
    QCOMPARE(films.size(), 1);
    QCOMPARE(films[0].value(1), rentals[0].value(0));
    QCOMPARE(films[0].value(3).toString(), QStringLiteral("FILME"));
    QCOMPARE(m.TblAlugFilm1.recordCount(), 1);
}

void TestCounters::filmForARentalDeletedMeanwhile()
{
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    addRental(a);
    addRental(a);
    a.TblAlug1.first();
    Counter b(dir);
    b.module.TblAlug1.first();
    b.module.TblAlug1.deleteRecord();

    a.TblAlugFilm1.append();
    a.TblAlugFilm1CodFil->setAsInteger(5);
    QCOMPARE(failureOf([&] { a.TblAlugFilm1.post(); }),
             QStringLiteral("TblAlugFilm1: O aluguel deste filme foi excluído em outro terminal. "
                            "Nada foi gravado"));
    QVERIFY(dir.rows(QStringLiteral("TblAlugFilme")).isEmpty());
    QCOMPARE(a.TblAlugFilm1.state(), DataSetState::Browse);
    QCOMPARE(a.TblAlug1.recordCount(), 1); // the deleted rental is gone from this counter too
    QCOMPARE(a.TblAlug1.fieldByName(QStringLiteral("Controle")).asInteger(), 2);
}

void TestCounters::keysRefreshedKeepingTheCurrentRecord()
{
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    addMembers(a, {"M1", "M2", "M3"});
    a.TblSocio1.moveTo(1);
    QVERIFY(!a.TblSocio1.refreshIfChanged(true)); // nothing new: no reload
    Counter b(dir);
    b.module.TblSocio1.first();
    b.module.TblSocio1.deleteRecord();
    addMembers(b.module, {"M4"});

    // A pending change is never reloaded under it.
    a.TblSocio1.edit();
    field(a.TblSocio1, "Cidade").setValue(QStringLiteral("RIO"));
    QVERIFY(!a.TblSocio1.refreshIfChanged(true));
    QCOMPARE(a.TblSocio1.recordCount(), 3);
    a.TblSocio1.post();
    QVERIFY(a.TblSocio1.refreshIfChanged(true));
    QCOMPARE(a.TblSocio1.recordCount(), 3);
    QCOMPARE(field(a.TblSocio1, "Nome").asString(), QStringLiteral("M2"));
    QCOMPARE(a.TblSocio1.recNo(), 0);
    QCOMPARE(a.TblSocio1.rowDisplayText(2, 1), QStringLiteral("M4"));
    QVERIFY(!a.TblSocio1.refreshIfChanged(true));
    // Its own posts are not news to it, but they are to the query on the same files.
    if (!dir.onServer()) {
        addRental(a);
        QVERIFY(!a.TblAlug1.refreshIfChanged(true));
        QVERIFY(a.QryAluguel.refreshIfChanged(true));
        QCOMPARE(a.QryAluguel.recordCount(), 1);
    }
    // Never under a report's walk.
    addMembers(b.module, {"M6"});
    {
        const store::DataSet::RefreshPause pause(a.TblSocio1);
        QVERIFY(!a.TblSocio1.refreshIfChanged(true));
        a.TblSocio1.last();
        QCOMPARE(a.TblSocio1.recordCount(), 3);
    }
    dir.catchUp(a);
    QVERIFY(a.TblSocio1.refreshIfChanged(true));
    QCOMPARE(a.TblSocio1.recordCount(), 4);
    // A locate of a member the other counter added finds it.
    addMembers(b.module, {"M5"});
    QVERIFY(a.TblSocio1.locate(QStringLiteral("Nome"), QStringLiteral("M5")));
    QCOMPARE(dir.rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo")).size(), 5);
}

void TestCounters::otherCountersChangesTakenOnALongList_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("current"); // the name shown afterwards
    QTest::addColumn<bool>("byCounter");  // by the other counter, else by another program
    QTest::newRow("added") << "add"
                           << "M251" << true;
    QTest::newRow("current renamed") << "rename"
                                     << "RENOMEADO" << true;
    QTest::newRow("current deleted") << "delete"
                                     << "M252" << true;
    QTest::newRow("earlier deleted") << "delete early"
                                     << "M251" << true;
    QTest::newRow("renamed by another program") << "rename"
                                                << "RENOMEADO" << false;
    QTest::newRow("deleted by another program") << "delete early"
                                                << "M251" << false;
}

// A set standing far down a list that is read in parts takes the other
// counter's change (its rows told by their keys on the server) and still
// holds exactly the stored rows, its current record kept or followed.
void TestCounters::otherCountersChangesTakenOnALongList()
{
    QFETCH(QString, change);
    QFETCH(QString, current);
    QFETCH(bool, byCounter);
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    dir.exec(QStringLiteral("TblSocio"),
             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                            "i < 400) INSERT INTO TblSocio (Nome) SELECT 'M' || i FROM n"));
    dir.catchUp(a);
    a.TblSocio1.refreshIfChanged(true);
    a.TblSocio1.moveTo(250);
    QCOMPARE(field(a.TblSocio1, "Nome").asString(), QStringLiteral("M251"));
    Counter b(dir);
    store::Table &other = b.module.TblSocio1;
    const qint64 code = change == QLatin1String("delete early") ? 11 : 251;
    if (!byCounter) {
        dir.exec(QStringLiteral("TblSocio"),
                 change == QLatin1String("rename")
                     ? QStringLiteral("UPDATE TblSocio SET Nome = 'RENOMEADO' WHERE Codigo = %1")
                           .arg(code)
                     : QStringLiteral("DELETE FROM TblSocio WHERE Codigo = %1").arg(code));
    } else if (change == QLatin1String("add")) {
        addMembers(b.module, {"NOVO"});
    } else {
        QVERIFY(other.locate(QStringLiteral("Codigo"), code));
        if (change == QLatin1String("rename")) {
            other.edit();
            field(other, "Nome").setValue(QStringLiteral("RENOMEADO"));
            other.post();
        } else {
            other.deleteRecord();
        }
    }
    dir.catchUp(a);
    const std::uint64_t before = store::pg::connectionOf(a.engine())
                                     ? store::pg::connectionOf(a.engine())->statementCount()
                                     : 0;
    QVERIFY(a.TblSocio1.refreshIfChanged(true));
    if (dir.onServer() && byCounter) // the touched row read again, not the keys
        QVERIFY(store::pg::connectionOf(a.engine())->statementCount() - before <= 2);
    QCOMPARE(field(a.TblSocio1, "Nome").asString(), current);
    const QList<QVariantList> stored =
        dir.rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo"));
    QCOMPARE(a.TblSocio1.recordCount(), int(stored.size()));
    for (int row = 0; row < int(stored.size()); ++row) {
        QCOMPARE(a.TblSocio1.rowValue(row, 0).toLongLong(), stored[row].value(0).toLongLong());
        QCOMPARE(a.TblSocio1.rowValue(row, 1).toString(), stored[row].value(1).toString());
    }
    QVERIFY(!a.TblSocio1.refreshIfChanged(true));
}

void TestCounters::valuesFoundAheadFollowChanges_data()
{
    QTest::addColumn<bool>("there"); // changed by the other counter, or by this one
    QTest::addColumn<bool>("remove");
    QTest::newRow("deleted there") << true << true;
    QTest::newRow("renamed there") << true << false;
    QTest::newRow("deleted here") << false << true;
    QTest::newRow("renamed here") << false << false;
}

// A look-up following a walk searches the names ahead along with the one it
// needs; the members found so are taken as they are after any change.
void TestCounters::valuesFoundAheadFollowChanges()
{
    QFETCH(bool, there);
    QFETCH(bool, remove);
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    addMembers(a, {"ANA", "BIA", "ANA"});
    Counter b(dir);
    store::Table &members = a.TblSocio1;
    const QString name = QStringLiteral("Nome");
    QVERIFY(members.locate(name, QStringLiteral("BIA"), store::MatchMode::Exact,
                           [] { return QVariantList{QStringLiteral("ANA")}; }));
    store::Table &changing = there ? b.module.TblSocio1 : members;
    changing.first();
    if (remove) {
        changing.deleteRecord();
    } else {
        changing.edit();
        field(changing, "Nome").setValue(QStringLiteral("ZÉ"));
        changing.post();
    }
    if (there) {
        dir.catchUp(a);
        QVERIFY(members.refreshIfChanged(true)); // the look a move makes
    }
    QVERIFY(members.locate(name, QStringLiteral("ANA")));
    QCOMPARE(field(members, "Codigo").value().toLongLong(), 3);
}

// The idle look is the watch's, which the program's start-up runs: a module
// alone (a tool, a test) looks at nothing by itself.
void TestCounters::idleLookShowsTheOtherCountersRows()
{
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    addRental(a);
    Counter b(dir);
    addRental(b.module);
    addMembers(b.module, {"NOVO"});
    if (!dir.onServer()) { // the server announces each commit without any watch
        QTest::qWait(store::DataWatch::intervalMs * 3);
        QCOMPARE(a.TblAlug1.recordCount(), 1);
    }
    const std::unique_ptr<store::DataWatch> watch = a.watch();
    QTRY_COMPARE_WITH_TIMEOUT(a.TblAlug1.recordCount(), 2, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(a.QryAluguel.recordCount(), 2, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(a.TblSocio1.recordCount(), 1, 1000);
}

void TestCounters::heldLockDuringAPost()
{
    ProgramDir dir;
    FILES_ONLY(dir);
    TDTModulo &a = dir.openModule();
    addMembers(a, {"M1"});
    a.TblSocio1.edit();
    field(a.TblSocio1, "Nome").setValue(QStringLiteral("TYPED"));
    {
        LockHolder lock(dir.file(QStringLiteral("TblSocio.db")), 3000);
        QVERIFY(lock.holding());
        const QString failure = failureOf([&] { a.TblSocio1.post(); });
        QVERIFY2(failure.contains(QStringLiteral("em uso por outro terminal")),
                 qPrintable(failure));
        QCOMPARE(a.TblSocio1.state(), DataSetState::Edit);
        QCOMPARE(field(a.TblSocio1, "Nome").asString(), QStringLiteral("TYPED"));
    }
    a.TblSocio1.post(); // the next Confirmar tries again
    QCOMPARE(dir.rows(QStringLiteral("TblSocio"))[0].value(1).toString(), QStringLiteral("TYPED"));
}

void TestCounters::rowsShownUnderAHeldLock()
{
    ProgramDir dir;
    FILES_ONLY(dir);
    TDTModulo &a = dir.openModule();
    addMembers(a, {"M1", "M2", "M3"});
    a.TblSocio1.first();
    QCOMPARE(a.TblSocio1.rowDisplayText(1, 1), QStringLiteral("M2")); // cached now
    a.TblSocio1.refreshIfChanged(true);
    dir.exec(QStringLiteral("TblSocio"), QStringLiteral("UPDATE TblSocio SET Cidade = 'X'"));
    dir.catchUp(a);
    QVERIFY(a.TblSocio1.refreshIfChanged(true)); // the cache is dropped: rows read afresh
    {
        LockHolder lock(dir.file(QStringLiteral("TblSocio.db")), 1500);
        QVERIFY(lock.holding());
        // Painting asks without waiting: blank, and the look cannot tell yet.
        QCOMPARE(a.TblSocio1.rowDisplayText(2, 1), QString());
        QVERIFY(!a.TblSocio1.refreshIfChanged(true));
        QCOMPARE(field(a.TblSocio1, "Nome").asString(), QStringLiteral("M1"));
    }
    QCOMPARE(a.TblSocio1.rowDisplayText(2, 1), QStringLiteral("M3"));
}

void TestCounters::lockAtStartUpWaitedFor()
{
    ProgramDir dir;
    FILES_ONLY(dir);
    dir.openModule();
    LockHolder lock(dir.file(QStringLiteral("TblFilme.db")), 2500);
    QVERIFY(lock.holding());
    TDTModulo m;
    QStringList told, errors;
    m.onWaiting = [&](const QString &text) { told << text; };
    m.onError = [&](const QString &text) { errors << text; };
    m.DataModuleCreate(dir.path());
    QCOMPARE(errors.join(QLatin1Char('|')), QString());
    QVERIFY(m.QryAluguel.active());
    QCOMPARE(told.size(), 2); // the message, then its end
    QVERIFY(told[0].contains(QStringLiteral("Aguardando")));
    QVERIFY(told[1].isEmpty());
}

void TestCounters::closedDataSetsRetriedWhenAWindowIsShown()
{
    ProgramDir dir;
    FILES_ONLY(dir);
    const QString rentals = dir.file(QStringLiteral("TblAlug.db"));
    QVERIFY(QFile::rename(rentals, rentals + QStringLiteral(".away")));
    TDTModulo &m = dir.openModuleAllowingErrors();
    QCOMPARE(dir.openErrors.size(), 1);
    m.reopenClosed(); // still missing: nothing more is said
    QCOMPARE(dir.openErrors.size(), 1);
    QVERIFY(!m.TblAlug1.active());
    QVERIFY(QFile::rename(rentals + QStringLiteral(".away"), rentals));
    m.reopenClosed();
    QCOMPARE(dir.openErrors.size(), 1);
    QVERIFY(m.TblAlug1.active() && m.TblAlugFilm1.active() && m.QryAluguel.active());
    addRental(m);
    QCOMPARE(dir.rows(QStringLiteral("TblAlug")).size(), 1);
}

// On the files, the rows another counter's writes touched are told by their
// notes only while every commit since the mark is one of them: another
// program's commit, before or after, makes the table be read whole.
void TestCounters::notesTellTheOtherCountersRowsOnly_data()
{
    QTest::addColumn<QStringList>("steps"); // "post": B adds a member; "sql": another program's update
    QTest::addColumn<int>("told");          // keys told, -1 for none (read it whole)
    QTest::newRow("nothing yet") << QStringList{} << -1;
    QTest::newRow("one post") << QStringList{"post"} << 1;
    QTest::newRow("two posts") << QStringList{"post", "post"} << 2;
    QTest::newRow("another program") << QStringList{"sql"} << -1;
    QTest::newRow("post, then another program") << QStringList{"post", "sql"} << -1;
    QTest::newRow("another program, then a post") << QStringList{"sql", "post"} << -1;
}

void TestCounters::notesTellTheOtherCountersRowsOnly()
{
    QFETCH(QStringList, steps);
    QFETCH(int, told);
    ProgramDir dir;
    if (dir.onServer())
        QSKIP("the server's counters tell their rows by notifications");
    TDTModulo &a = dir.openModule();
    addMembers(a, {"M1"});
    const auto engine = std::dynamic_pointer_cast<store::sqlite::Engine>(a.engine());
    QVERIFY(engine);
    const auto notes = store::sqlite::ChangeNotes::open(engine->connection(), "TblSocio");
    QVERIFY(notes);
    std::uint64_t mark = notes->mark();
    QVERIFY(mark != 0);
    Counter b(dir);
    for (const QString &step : steps) {
        if (step == QLatin1String("post"))
            addMembers(b.module, {"NOVO"});
        else
            dir.exec(QStringLiteral("TblSocio"),
                     QStringLiteral("UPDATE TblSocio SET Cidade = 'X' WHERE Codigo = 1"));
    }
    const std::uint64_t before = mark;
    const std::optional<std::vector<store::Key>> keys = notes->changedSince(mark);
    QCOMPARE(keys ? int(keys->size()) : -1, told);
    if (!keys) {
        QCOMPARE(mark, before); // left for the whole reading to set
        return;
    }
    for (store::Key key : *keys)
        QVERIFY(key > 1); // B's new members, never the row another program changed
    // Nothing since: asked again, the notes tell nothing more.
    QVERIFY(!notes->changedSince(mark));
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--hold-lock") == 0)
        return holdLock(argv[2], std::atoi(argv[3]));
    if (argc == 3 && qstrcmp(argv[1], "--post-burst") == 0) {
        QCoreApplication app(argc, argv);
        return postBurst(argv[2]);
    }
    if (argc == 4 && qstrcmp(argv[1], "--check-posts") == 0)
        return checkPosts(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    TestCounters test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_counters.moc"
