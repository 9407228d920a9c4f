// Copies of the tables: taken while another counter posts, verified,
// rotated, never counted when they fail, and put back by zendra-backup.

#include "ProgramDir.h"
#include "backup/CopyFolder.h"
#include "backup/ProgramLock.h"
#include "backup/Restore.h"
#include "backup/TakeCopy.h"
#include "store/Schema.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <sqlite3.h>
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif
#include <thread>

using backup::CopyResult;

namespace {

// A second counter: its own connection to one table file, the program's busy timeout.
class Counter
{
public:
    // Opens without SQLITE_OPEN_CREATE, so a wrong path does not leave a new empty table file
    // behind; the statements run on it fail instead.
    explicit Counter(const QString &file)
    {
        sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        // A statement that meets a lock retries for up to 2000 ms before it fails. A false from
        // exec() under contention therefore means the other side held the file for longer than
        // that.
        sqlite3_busy_timeout(m_db, 2000);
    }
    // SQLite hands back a handle even when most opens fail, and closing a null one does nothing,
    // so no check is needed here.
    ~Counter() { sqlite3_close(m_db); }
    bool exec(const QString &sql)
    {
        // Outside an explicit BEGIN each statement is its own transaction, so true means that the
        // row is already committed and visible to other connections.
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Gives -1 when the file cannot be opened or the table cannot be read, so that a missing or broken
// copy is told apart from an empty table, which gives 0.
qint64 rowCount(const QString &file, const char *table)
{
    sqlite3 *db = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        // A table name cannot be bound as a parameter, so it is joined into the text; callers pass
        // literals.
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        // The statement must go before the connection, because sqlite3_close refuses while one is
        // still open. When the prepare failed st is null, which finalize accepts.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// The tool tests pass only the tables' folder to zendra-backup and then look here for the result,
// so this must stay the same folder that the tool chooses by itself.
QString copiesOf(const ProgramDir &dir)
{
    return backup::defaultCopiesFolder(dir.path());
}

// Members with long names, so that a table spans many pages.
void addMembers(const ProgramDir &dir, int count)
{
    // One statement inserts all the rows, in one transaction. Each name has 37 characters: 6 for
    // the word and its space, 6 digits, a space and 24 hex digits from 12 random bytes. The arg()
    // call fills only the lowest numbered place, %1, and leaves printf's %06d alone; a second
    // arg() would hit it. The count must be at least 1, since the seed row of the recursion is
    // inserted anyway.
    dir.exec(QStringLiteral("TblSocio"),
             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < %1) INSERT INTO TblSocio (Nome, Cidade) SELECT "
                            "printf('SOCIO %06d %s', i, hex(randomblob(12))), 'SAO PAULO' FROM n")
                 .arg(count));
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString tool()
{
    // ZENDRA_BIN_DIR must name the folder that holds the built tool. Without it the path becomes
    // /zendra-backup at the root.
    return qEnvironmentVariable("ZENDRA_BIN_DIR") + QStringLiteral("/zendra-backup");
}

// Runs the tool to its end and returns its exit code: the tests expect 0 for work done and 1 for a
// refusal. A crash gives -1, which neither matches.
int runTool(const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    // Errors and normal output arrive in one stream, so a test can look for a message without
    // knowing which of the two carried it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool(), args);
    p.waitForFinished(60000);
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Every test makes its own ProgramDir, so no table or copy carries over
// from one test or row to the next.
class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void aPostBetweenTheFilesMakesTheCopyTakenAgain()
    {
        ProgramDir dir;
        QVERIFY(dir.ok());
        dir.exec(QStringLiteral("TblAlug"),
                 QStringLiteral("INSERT INTO TblAlug (Socio) VALUES ('ANA')"));
        QStringList copiedAgain;
        backup::CopyOptions options;
        // Called during takeCopy with the number of the take and the table just copied. The test
        // relies on TblSocio being copied before TblFilme: the insert then makes a finished file
        // stale, and take 2 must list that file and no other.
        options.afterFile = [&](int take, const QString &table) {
            // A file already copied changes: it alone is taken again.
            if (take == 1 && table == QLatin1String("TblFilme"))
                dir.exec(QStringLiteral("TblSocio"),
                         QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('BETO')"));
            if (take == 2)
                copiedAgain << table;
        };
        const CopyResult r = backup::takeCopy(dir.path(), copiesOf(dir), options);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.takes, 2);
        QCOMPARE(copiedAgain, QStringList{QStringLiteral("TblSocio")});
        // TblSocio was empty during take 1, so the single row can only come from the second take.
        QCOMPARE(rowCount(QDir(r.folder).filePath(QStringLiteral("TblSocio.db")), "TblSocio"), 1);
        QCOMPARE(backup::verifyCopy(r.folder), QString());
    }

    void aCopyWhileAnotherCounterPostsIsWholeAndNeverBlocksIt_data()
    {
        // Chooses between the default options and those of copyByHand, so that both ways of
        // copying face the same traffic.
        QTest::addColumn<bool>("byHand");
        QTest::newRow("in the background, pausing") << false;
        QTest::newRow("by hand, without pauses") << true;
    }
    void aCopyWhileAnotherCounterPostsIsWholeAndNeverBlocksIt()
    {
        QFETCH(bool, byHand);
        ProgramDir dir;
        addMembers(dir, 20000);
        // hold is the request to rest and holding is the other thread's answer. Both start true,
        // so nothing is posted before the first round releases the counter.
        std::atomic<bool> stop{false}, hold{true}, holding{true};
        std::atomic<int> posted{0}, refused{0};
        std::thread other([&] {
            Counter rentals(dir.file(QStringLiteral("TblAlug.db")));
            Counter films(dir.file(QStringLiteral("TblAlugFilme.DB")));
            Counter members(dir.file(QStringLiteral("TblSocio.db")));
            while (!stop) {
                // The request is read only here, between rentals. Once holding is true after a
                // release, no rental is half posted and the counter of posts stands still.
                holding = hold.load();
                if (holding) {
                    QThread::usleep(200);
                    continue;
                }
                // One rental: its row, then its film's row, as the rental editor posts them.
                const bool ok =
                    rentals.exec(QStringLiteral("INSERT INTO TblAlug (Socio) VALUES ('X')")) &&
                    films.exec(QStringLiteral("INSERT INTO TblAlugFilme (Controle) VALUES (1)")) &&
                    members.exec(
                        QStringLiteral("UPDATE TblSocio SET Cidade = 'RIO' WHERE Codigo = 7"));
                // Counted only after all three statements have committed; the first failure skips
                // the rest and counts as refused. While refused stays 0, posted equals the rows in
                // TblAlug and also those in TblAlugFilme.
                ok ? ++posted : ++refused;
                QThread::msleep(2);
            }
        });
        // Asks the other thread to rest and returns only when it has answered, so the caller may
        // then compare row counts with posted.
        auto pause = [&] {
            hold = true;
            while (!holding)
                QThread::usleep(100);
        };
        backup::CopyOptions options = byHand ? backup::copyByHand(30) : backup::CopyOptions();
        // Small steps spread the 20000 members over many reads, which gives the other counter
        // openings to post in the middle of a file.
        options.pagesPerStep = 8;
        // The other counter posts through the first take of every file, then
        // rests, so that the second take can catch one moment.
        options.afterFile = [&](int take, const QString &table) {
            // Waits for at least one more rental after TblSocio was copied, so that the first take
            // is really disturbed. It also proves that the other thread has seen the release,
            // without which pause() could read an old holding. TblSocio must be copied before
            // TblAlugFilme: once pause() has set hold, nothing more is posted and this wait would
            // not end. A refusal ends it too, so a blocked counter shows up as a failed check
            // below.
            if (take == 1 && table == QLatin1String("TblSocio")) {
                const int before = posted;
                while (posted == before && refused == 0)
                    QThread::usleep(100);
            }
            if (take == 1 && table == QLatin1String("TblAlugFilme"))
                pause();
        };
        for (int i = 0; i < 3; ++i) {
            const int postedBefore = posted;
            // Copy folders are named after this moment, so each round gets its own day: 1, 2 and 3
            // March.
            options.now = QDateTime(QDate(2026, 3, 1 + i), QTime(12, 0));
            hold = false;
            const CopyResult r = backup::takeCopy(dir.path(), copiesOf(dir), options);
            // Needed even though the callback already paused: a copy that fails early may never
            // reach TblAlugFilme, and the counter would still be posting while the results are
            // compared.
            pause();
            QVERIFY2(r.ok(), qPrintable(r.message));
            QVERIFY(posted > postedBefore);
            // Posting stops within the first take, so a second undisturbed one must be enough.
            QVERIFY(r.takes <= 2);
            QCOMPARE(backup::verifyCopy(r.folder), QString());
            // All four files from one moment: every rental with its film row.
            const qint64 rentalsCopied =
                rowCount(QDir(r.folder).filePath(QStringLiteral("TblAlug.db")), "TblAlug");
            const qint64 filmsCopied = rowCount(
                QDir(r.folder).filePath(QStringLiteral("TblAlugFilme.DB")), "TblAlugFilme");
            // Rentals pile up over the three rounds, so each copy is compared with the running
            // total and not with the posts of its own round.
            QCOMPARE(rentalsCopied, qint64(posted));
            QCOMPARE(filmsCopied, qint64(posted));
        }
        // The resting thread sees this on its next turn. Joining first makes the refused count
        // final, and zero means that no post failed, not even by waiting out its 2 s.
        stop = true;
        other.join();
        QCOMPARE(refused.load(), 0);
    }

    // Another program holding a table locked (a commit in progress, or a
    // transaction left open) is waited for as the store waits: 2 s.
    void aLockIsWaitedForAsTheStoreWaits_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("copied");
        // 800 ms ends well inside the 2 s wait. 3500 ms outlasts it by 1.5 s, yet is shorter than
        // two waits in a row, so a copy that waited 2 s twice would get through and fail the
        // second row.
        QTest::newRow("released within the wait") << 800 << true;
        QTest::newRow("held past the wait") << 3500 << false;
    }
    void aLockIsWaitedForAsTheStoreWaits()
    {
        QFETCH(int, holdMs);
        QFETCH(bool, copied);
        ProgramDir dir;
        addMembers(dir, 300);
        std::atomic<bool> locked{false};
        std::thread other([&] {
            Counter members(dir.file(QStringLiteral("TblSocio.db")));
            // An exclusive lock keeps every reader out until the commit.
            const bool ok =
                members.exec(QStringLiteral("BEGIN EXCLUSIVE")) &&
                members.exec(QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('ZÉ')"));
            // Set only after the lock has been tried for, so the copy cannot start ahead of it. It
            // is set on failure too, or the main thread would spin for good.
            locked = true;
            QThread::msleep(ok ? holdMs : 0);
            members.exec(QStringLiteral("COMMIT"));
        });
        while (!locked)
            QThread::usleep(100);
        const CopyResult r = backup::takeCopy(dir.path(), copiesOf(dir), backup::copyByHand(30));
        // Joined before any check, because a failed check returns from the test and the thread
        // uses its local variables.
        other.join();
        // The expected 301 rows are the 300 members plus the one inserted under the lock; a copy
        // read before the commit would hold 300.
        if (copied) {
            QVERIFY2(r.ok(), qPrintable(r.message));
            // Taken after the commit it waited for.
            QCOMPARE(rowCount(QDir(r.folder).filePath(QStringLiteral("TblSocio.db")), "TblSocio"),
                     301);
            QCOMPARE(backup::verifyCopy(r.folder), QString());
        } else {
            QCOMPARE(int(r.status), int(CopyResult::Status::Failed));
            QVERIFY2(r.message.contains(QStringLiteral("TblSocio.db: Os arquivos de dados estão "
                                                       "em uso por outro terminal ou programa")),
                     qPrintable(r.message));
            // No finished copy may be listed, and no folder of any kind may remain: the second
            // check also catches an unfinished folder that the first would not report.
            QVERIFY(backup::finishedCopies(copiesOf(dir)).isEmpty());
            QCOMPARE(QDir(copiesOf(dir)).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                     QStringList());
        }
    }

    void aCopyHoldsEveryTableFileOfTheStoreAndRestoresThem_data()
    {
        QTest::addColumn<bool>("previousVersion");
        QTest::newRow("this version") << false;
        QTest::newRow("previous version") << true;
    }
    void aCopyHoldsEveryTableFileOfTheStoreAndRestoresThem()
    {
        QFETCH(bool, previousVersion);
        ProgramDir dir(ProgramDir::Engine::Files, !previousVersion);
        QVERIFY(dir.ok());
        if (previousVersion)
            QVERIFY(dir.loadPreviousVersion());
        // The list is read from the folder itself and not fixed here, so the same checks suit both
        // table layouts.
        const QStringList files = store::schema::existingStoreFiles(dir.path());
        const CopyResult copy = backup::takeCopy(dir.path(), copiesOf(dir));
        QVERIFY2(copy.ok(), qPrintable(copy.message));
        QCOMPARE(store::schema::existingStoreFiles(copy.folder + QLatin1Char('/')), files);
        QCOMPARE(backup::verifyCopy(copy.folder), QString());
        const int version = dir.schemaVersion();
        // One table is taken away so that a restore which did nothing would fail the comparison of
        // file lists. It also shows that a table need not exist to be restored.
        QFile::remove(dir.file(QStringLiteral("TblSocio.db")));
        const backup::RestoreResult restored = backup::restoreCopy(copy.folder, dir.path());
        QVERIFY2(restored.ok, qPrintable(restored.message));
        QCOMPARE(store::schema::existingStoreFiles(dir.path()), files);
        // Restoring must bring back the tables in the layout they had, without upgrading them on
        // the way.
        QCOMPARE(dir.schemaVersion(), version);
    }

    void rotationKeepsTheNewestCopyOfEachOfTheLastDays()
    {
        ProgramDir dir;
        const QString copies = copiesOf(dir);
        // Two folders planted beside the copies: an unfinished one, which taking a copy must clear
        // away, and a safety copy, which rotation must leave alone and finishedCopies must not
        // list.
        QDir().mkpath(copies + QStringLiteral("/2026-01-01_080000") + backup::unfinishedSuffix);
        QDir().mkpath(copies + QStringLiteral("/2026-01-01_090000_antes-da-restauracao"));
        backup::CopyOptions options;
        options.keep = 3;
        // Six copies over five days with keep at 3. 5 January is the last day and 4, 3 and 2
        // January are the three before it, so 1 January goes. Of the two on 4 January the one at
        // 09:00 gives way to the one at 18:00.
        const QList<QDateTime> moments{
            {QDate(2026, 1, 1), QTime(10, 0)}, {QDate(2026, 1, 2), QTime(10, 0)},
            {QDate(2026, 1, 3), QTime(10, 0)}, {QDate(2026, 1, 4), QTime(9, 0)},
            {QDate(2026, 1, 4), QTime(18, 0)}, {QDate(2026, 1, 5), QTime(10, 0)}};
        for (const QDateTime &m : moments) {
            options.now = m;
            QVERIFY(backup::takeCopy(dir.path(), copies, options).ok());
        }
        QStringList names;
        for (const backup::CopyInfo &c : backup::finishedCopies(copies))
            names << QFileInfo(c.path).fileName();
        // The last day, then the last copy of each of the three days before it.
        QCOMPARE(names, (QStringList{"2026-01-05_100000", "2026-01-04_180000", "2026-01-03_100000",
                                     "2026-01-02_100000"}));
        QVERIFY(!QFileInfo::exists(copies + QStringLiteral("/2026-01-01_080000") +
                                   backup::unfinishedSuffix));
        QVERIFY(
            QFileInfo::exists(copies + QStringLiteral("/2026-01-01_090000_antes-da-restauracao")));
        // The newest copy is from 5 January 10:00. At 09:00 the next day 23 hours have passed and
        // none is due; at 10:00 the full 24 have, so the limit itself counts as due. An interval
        // of 0 turns copying off, even a year later.
        QVERIFY(!backup::isCopyDue(copies, 1, QDateTime(QDate(2026, 1, 6), QTime(9, 0))));
        QVERIFY(backup::isCopyDue(copies, 1, QDateTime(QDate(2026, 1, 6), QTime(10, 0))));
        QVERIFY(!backup::isCopyDue(copies, 0, QDateTime(QDate(2027, 1, 1), QTime(10, 0))));
    }

    // Steps: "auto|manual yyyy-MM-dd HH:mm" takes a copy then; "drop N" deletes N rentals.
    void copiesAlwaysKeepAGoodDay_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<QStringList>("steps");
        // Folder names expected at the end, newest first. The shrunk column holds the start of the
        // one warning expected, or nothing when there must be none.
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("shrunk");
        QTest::newRow("a copy by hand stays beside the Sair copy of damaged tables")
            << 30 << QStringList{"manual 2026-12-21 06:16", "drop 9", "auto 2026-12-21 18:00"}
            << QStringList{"2026-12-21_180000", "2026-12-21_061600"}
            << "TblAlug tem 9 aluguéis a menos que a última cópia de 21/12/2026 06:16";
        // Both copies of the 21st stay while it is the last day. The copy of the 22nd makes it an
        // earlier day, and only its last copy, 18:00, is then kept.
        QTest::newRow("the only copy of a day is never replaced")
            << 30
            << QStringList{"auto 2026-12-21 06:16", "auto 2026-12-21 18:00",
                           "auto 2026-12-22 09:00"}
            << QStringList{"2026-12-22_090000", "2026-12-21_180000"} << "";
        // The 18:00 copy holds 12 of 21 rentals, so it may not stand alone for its day and the
        // 06:16 one stays too. The copy of the 22nd also holds 12, but is measured against the 12
        // before it, so no second warning comes.
        QTest::newRow("a day ending on a shrunk copy keeps its whole one")
            << 30
            << QStringList{"auto 2026-12-21 06:16", "drop 9", "auto 2026-12-21 18:00",
                           "auto 2026-12-22 09:00"}
            << QStringList{"2026-12-22_090000", "2026-12-21_180000", "2026-12-21_061600"}
            << "TblAlug tem 9 aluguéis a menos";
        // With keep at 1 the automatic copy of the 20th goes, while the older one of the 19th
        // stays because it was made by hand and takes no place in the count.
        QTest::newRow("copies by hand are never rotated away")
            << 1
            << QStringList{"manual 2026-12-19 10:00", "auto 2026-12-20 10:00",
                           "auto 2026-12-21 10:00", "auto 2026-12-22 10:00"}
            << QStringList{"2026-12-22_100000", "2026-12-21_100000", "2026-12-19_100000"} << "";
        // The last day keeps both its copies, then the 20th and 19th fill the two days allowed and
        // the 18th goes.
        QTest::newRow("the last day and Manter days before it")
            << 2
            << QStringList{"auto 2026-12-18 10:00", "auto 2026-12-19 10:00",
                           "auto 2026-12-20 10:00", "auto 2026-12-21 08:00",
                           "auto 2026-12-21 10:00"}
            << QStringList{"2026-12-21_100000", "2026-12-21_080000", "2026-12-20_100000",
                           "2026-12-19_100000"}
            << "";
        // Going from 21 to 16 rentals passes without a warning, whereas the rows above that drop
        // to 12 must give one.
        QTest::newRow("five rows fewer is no shrink")
            << 30 << QStringList{"auto 2026-12-21 06:16", "drop 5", "auto 2026-12-21 18:00"}
            << QStringList{"2026-12-21_180000", "2026-12-21_061600"} << "";
    }
    void copiesAlwaysKeepAGoodDay()
    {
        QFETCH(int, keep);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, left);
        QFETCH(QString, shrunk);
        ProgramDir dir;
        // Starts with 21 rentals, the number from which the drops in the steps are reckoned.
        dir.exec(QStringLiteral("TblAlug"),
                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 21) INSERT INTO TblAlug (Socio) SELECT 'ANA' FROM n"));
        QString said;
        for (const QString &step : steps) {
            // Splits on spaces: "auto 2026-12-21 18:00" gives the kind, the date and the time,
            // while "drop 9" gives only the word and the number.
            const QStringList w = step.split(QLatin1Char(' '));
            if (w[0] == QLatin1String("drop")) {
                // The limit sits in a subquery because SQLite accepts LIMIT directly on DELETE
                // only when built with an extra option.
                dir.exec(QStringLiteral("TblAlug"),
                         QStringLiteral("DELETE FROM TblAlug WHERE Controle IN (SELECT Controle "
                                        "FROM TblAlug LIMIT %1)")
                             .arg(w[1]));
                continue;
            }
            backup::CopyOptions options;
            options.keep = keep;
            options.manual = w[0] == QLatin1String("manual");
            options.now = QDateTime::fromString(w[1] + QLatin1Char(' ') + w[2],
                                                QStringLiteral("yyyy-MM-dd HH:mm"));
            const CopyResult r = backup::takeCopy(dir.path(), copiesOf(dir), options);
            QVERIFY2(r.ok(), qPrintable(r.message));
            if (!r.shrunk.isEmpty()) {
                // A shrink is reported by the copy that first meets it and must not come up again
                // in later ones.
                QVERIFY2(said.isEmpty(), "told twice");
                said = r.shrunk;
            }
        }
        QStringList names;
        for (const backup::CopyInfo &c : backup::finishedCopies(copiesOf(dir))) {
            names << QFileInfo(c.path).fileName();
            // A shrunk copy must verify as well: it is a faithful copy of tables that had fewer
            // rows, not a damaged one.
            QCOMPARE(backup::verifyCopy(c.path), QString());
        }
        QCOMPARE(names, left);
        // Comparing only the start lets a row leave out the date of the earlier copy. Where no
        // warning is expected the copies must have been silent.
        QVERIFY2(shrunk.isEmpty() ? said.isEmpty() : said.startsWith(shrunk), qPrintable(said));
    }

    void aCopyByHandIsMarkedAndTellsOfAShrink()
    {
        ProgramDir dir;
        addMembers(dir, 40);
        QByteArray out;
        // Given just the tables' folder, the tool takes a copy by hand.
        QCOMPARE(runTool({dir.path()}, &out), 0);
        // Removes members 1 to 10 of 40, which is enough for the warning with its count of 10.
        dir.exec(QStringLiteral("TblSocio"),
                 QStringLiteral("DELETE FROM TblSocio WHERE Codigo <= 10"));
        QCOMPARE(runTool({dir.path()}, &out), 0);
        QVERIFY2(out.contains("TblSocio tem 10 sócios a menos que a última cópia de"),
                 out.constData());
        QVERIFY2(!out.contains("Cópia antiga apagada"), out.constData());
        const QList<backup::CopyInfo> made = backup::finishedCopies(copiesOf(dir));
        QCOMPARE(made.size(), 2);
        // The list runs from newest to oldest, so last() is the first copy made and first() is the
        // one taken after the deletion, which carries the shrunk mark.
        QVERIFY(backup::readMarks(made.last().path).manual);
        QVERIFY(backup::readMarks(made.first().path).shrunk);
    }

    void aDamagedTableNamesTheNewestGoodCopy()
    {
        ProgramDir dir;
        addMembers(dir, 500);
        backup::CopyOptions options;
        options.now = QDateTime(QDate(2026, 12, 20), QTime(8, 30));
        const CopyResult good = backup::takeCopy(dir.path(), copiesOf(dir), options);
        options.now = QDateTime(QDate(2026, 12, 21), QTime(8, 30));
        const CopyResult spoilt = backup::takeCopy(dir.path(), copiesOf(dir), options);
        QVERIFY(good.ok() && spoilt.ok());
        // Cuts the file to 8192 bytes. The names of 500 members alone take 18500, so rows are
        // certainly lost. The folder still looks finished; only checking its contents shows the
        // damage, and the search must then fall back to the day before.
        QFile::resize(QDir(spoilt.folder).filePath(QStringLiteral("TblSocio.db")), 4096 * 2);
        QCOMPARE(backup::newestGoodCopy(copiesOf(dir)).path, good.folder);
        // The advice must give the date of the good copy and a command ready to paste, with its
        // path in the platform's own form.
        const QString advice = backup::restoreAdvice(dir.path());
        QVERIFY2(advice.contains(QStringLiteral("20/12/2026 08:30")) &&
                     advice.contains(QStringLiteral("zendra-backup --restaurar \"%1\"")
                                         .arg(QDir::toNativeSeparators(good.folder))),
                 qPrintable(advice));
        // With both copies spoilt there is nothing left to recommend, and the advice must say so
        // instead of naming a bad one.
        QFile::resize(QDir(good.folder).filePath(QStringLiteral("TblSocio.db")), 4096 * 2);
        QVERIFY(!backup::newestGoodCopy(copiesOf(dir)).isValid());
        QVERIFY2(backup::restoreAdvice(dir.path()).startsWith(QStringLiteral("Não há cópia")),
                 qPrintable(backup::restoreAdvice(dir.path())));
    }

    void aFailedCopyIsNeverCounted_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected");
        QTest::newRow("destination full") << "full"
                                          << "espaço";
        QTest::newRow("destination is a file") << "file"
                                               << "não foi possível criar";
        QTest::newRow("destination vanishes mid-copy") << "vanishes"
                                                       << "";
        QTest::newRow("damaged table") << "damaged"
                                       << "TblSocio.db";
    }
    void aFailedCopyIsNeverCounted()
    {
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        ProgramDir dir;
        // The names alone take 3000 times 37, or 111000 bytes, more than the 98304 of the 96k file
        // system mounted below, so the copy cannot fit.
        addMembers(dir, 3000);
        QTemporaryDir scratch;
        QString copies = scratch.filePath(QStringLiteral("Copias"));
        backup::CopyOptions options;
        if (failure == QLatin1String("full")) {
            QDir().mkpath(copies);
#ifdef Q_OS_LINUX
            // Mounting usually needs root, so the row is skipped when it is refused. On other
            // systems this condition is compiled out and the skip always happens.
            if (::mount("tmpfs", copies.toUtf8().constData(), "tmpfs", 0, "size=96k") != 0)
#endif
                QSKIP("mounting a small tmpfs is not permitted here");
        } else if (failure == QLatin1String("file")) {
            QFile f(scratch.filePath(QStringLiteral("plain")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A folder cannot be made beneath a plain file, so creating the destination fails
            // whatever the user's rights.
            copies = f.fileName() + QStringLiteral("/Copias");
        } else if (failure == QLatin1String("vanishes")) {
            // Removes the whole destination after each file, while takeCopy still means to write
            // there.
            options.afterFile = [&](int, const QString &) { QDir(copies).removeRecursively(); };
        } else {
            QFile f(dir.file(QStringLiteral("TblSocio.db")));
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Overwrites 64 bytes at offset 12288, the start of the fourth 4096-byte page, in the
            // table itself and not in a copy. The file closes at the end of this block, so the
            // damage is on disk before the copy starts.
            f.seek(4096 * 3);
            f.write(QByteArray(64, '\x5a'));
        }
        // The copy of the day before, which a failed copy must never cost.
        const QString earlier = QStringLiteral("2026-01-01_100000");
        // Only these two cases have a destination folder that exists and outlasts the attempt. The
        // folder planted is empty, yet finishedCopies counts it, which is why 1 is expected below.
        const bool hasEarlier =
            failure == QLatin1String("full") || failure == QLatin1String("damaged");
        if (hasEarlier)
            QVERIFY(QDir().mkpath(QDir(copies).filePath(earlier)));
        // Read after any damage was done, so the last check shows that a failed copy leaves the
        // table just as it found it.
        const QByteArray before = fileBytes(dir.file(QStringLiteral("TblSocio.db")));
        const CopyResult r = backup::takeCopy(dir.path(), copies, options);
        // The folder is listed before the unmount, since afterwards the mounted contents are gone
        // and a leftover would go unseen. The unmount in turn comes before the checks, because a
        // failed check returns at once and would leave the file system mounted.
        QStringList left = QDir(copies).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        const int finished = int(backup::finishedCopies(copies).size());
        if (hasEarlier)
            left.removeOne(earlier);
#ifdef Q_OS_LINUX
        if (failure == QLatin1String("full"))
            ::umount(copies.toUtf8().constData());
#endif
        QCOMPARE(int(r.status), int(CopyResult::Status::Failed));
        QVERIFY2(r.message.startsWith(
                     QStringLiteral("A cópia de segurança das tabelas não foi feita: ")) &&
                     r.message.contains(expected),
                 qPrintable(r.message));
        // The earlier copy was taken off the list, so whatever remains is debris of the failed
        // attempt.
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
        QCOMPARE(finished, hasEarlier ? 1 : 0);
        QCOMPARE(fileBytes(dir.file(QStringLiteral("TblSocio.db"))), before);
    }

    void restoreKeepsTheCurrentTablesAndPutsTheCopyBack()
    {
        ProgramDir dir;
        dir.exec(QStringLiteral("TblSocio"),
                 QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('ANA')"));
        const CopyResult copy = backup::takeCopy(dir.path(), copiesOf(dir));
        QVERIFY(copy.ok());
        // Added after the copy, so BETO tells the two states apart: one row means the copy is
        // back, two mean the tables as they were before the restore.
        dir.exec(QStringLiteral("TblSocio"),
                 QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('BETO')"));
        QByteArray out;
        QCOMPARE(runTool({QStringLiteral("--restaurar"), copy.folder, dir.path()}, &out), 0);
        QVERIFY2(out.contains("foram restauradas"), out.constData());
        QCOMPARE(dir.rows(QStringLiteral("TblSocio")).size(), 1);
        QCOMPARE(dir.rows(QStringLiteral("TblSocio")).first().at(1).toString(),
                 QStringLiteral("ANA"));
        // The marker belongs to a restore under way; if it stayed, the next start would take this
        // one for interrupted.
        QVERIFY(!QFileInfo::exists(dir.file(backup::restoreMarkerName)));

        // The tables as they were just before, themselves a copy that can be restored.
        const QStringList safety =
            QDir(copiesOf(dir)).entryList({QStringLiteral("*") + backup::safetySuffix}, QDir::Dirs);
        QCOMPARE(safety.size(), 1);
        const QString safetyDir = QDir(copiesOf(dir)).filePath(safety.first());
        QCOMPARE(rowCount(QDir(safetyDir).filePath(QStringLiteral("TblSocio.db")), "TblSocio"), 2);
        // Restoring the safety copy undoes the restore, which brings BETO back.
        QVERIFY(backup::restoreCopy(safetyDir, dir.path()).ok);
        QCOMPARE(dir.rows(QStringLiteral("TblSocio")).size(), 2);
    }

    void restoreIsRefusedWhileTheProgramRuns()
    {
        ProgramDir dir;
        const CopyResult copy = backup::takeCopy(dir.path(), copiesOf(dir));
        QVERIFY(copy.ok());
        dir.exec(QStringLiteral("TblSocio"),
                 QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('ANA')"));
        const QByteArray before = fileBytes(dir.file(QStringLiteral("TblSocio.db")));
        {
            // Held by this process while the tool runs as another one, as when the program is
            // open. The end of the block releases it.
            backup::ProgramLock running;
            running.acquire(dir.path());
            QVERIFY(running.held());
            QByteArray out;
            QCOMPARE(runTool({QStringLiteral("--restaurar"), copy.folder, dir.path()}, &out), 1);
            QVERIFY2(out.contains("O programa está aberto"), out.constData());
            QCOMPARE(fileBytes(dir.file(QStringLiteral("TblSocio.db"))), before);
            // Still only the original copy: the refusal must come before a safety copy is made.
            QCOMPARE(QDir(copiesOf(dir)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        }
        // The same command succeeds once the lock is gone, so the lock alone caused the refusal.
        // The table is empty again because the copy was taken before ANA was added.
        QCOMPARE(runTool({QStringLiteral("--restaurar"), copy.folder, dir.path()}), 0);
        QVERIFY(dir.rows(QStringLiteral("TblSocio")).isEmpty());
    }

    void aDamagedOrIncompleteCopyIsRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file missing") << "missing"
                                      << "falta o arquivo TblFilme.db";
        QTest::newRow("file cut short") << "truncated"
                                        << "TblSocio.db";
        QTest::newRow("rows not as counted") << "count"
                                             << "registro(s) em vez de";
        QTest::newRow("never finished") << "manifest"
                                        << "cópia incompleta";
    }
    void aDamagedOrIncompleteCopyIsRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, expected);
        ProgramDir dir;
        addMembers(dir, 500);
        const CopyResult copy = backup::takeCopy(dir.path(), copiesOf(dir));
        QVERIFY(copy.ok());
        const QDir c(copy.folder);
        if (damage == QLatin1String("missing"))
            QFile::remove(c.filePath(QStringLiteral("TblFilme.db")));
        else if (damage == QLatin1String("truncated"))
            QFile::resize(c.filePath(QStringLiteral("TblSocio.db")), 4096 * 2);
        else if (damage == QLatin1String("count")) {
            // QSettings writes its changes out when it is destroyed at the end of this block, so
            // the restore reads the new count. The file holds 500 rows against 499 noted, which
            // makes a sound table file fail on its count alone.
            QSettings m(c.filePath(backup::manifestName), QSettings::IniFormat);
            m.setValue(QStringLiteral("Registros/TblSocio"), 499);
        } else
            QFile::remove(c.filePath(backup::manifestName));
        // All four kinds of damage must be found before anything is written: the table keeps its
        // bytes, and no safety copy joins the one folder already there.
        const QByteArray before = fileBytes(dir.file(QStringLiteral("TblSocio.db")));
        const backup::RestoreResult r = backup::restoreCopy(copy.folder, dir.path());
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(expected) &&
                     r.message.endsWith(QStringLiteral("Nada foi alterado.")),
                 qPrintable(r.message));
        QCOMPARE(fileBytes(dir.file(QStringLiteral("TblSocio.db"))), before);
        QCOMPARE(QDir(copiesOf(dir)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    }

    void anInterruptedRestoreIsFinishedOrUndoneAtTheNextStart_data()
    {
        QTest::addColumn<int>("stopAfterStep");
        QTest::addColumn<bool>("finished");
        QTest::newRow("after the safety copy") << 1 << false;
        QTest::newRow("two files written") << 3 << false;
        // The safety copy, one step per table file written, the marker, the renames.
        const int files = int(store::schema::storeTables().size());
        QTest::newRow("marker written") << 2 + files << true;
        QTest::newRow("two files renamed") << 4 + files << true;
    }
    void anInterruptedRestoreIsFinishedOrUndoneAtTheNextStart()
    {
        QFETCH(int, stopAfterStep);
        QFETCH(bool, finished);
        ProgramDir dir;
        dir.exec(QStringLiteral("TblSocio"),
                 QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('ANA')"));
        dir.exec(QStringLiteral("TblFilme"),
                 QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('A')"));
        const CopyResult copy = backup::takeCopy(dir.path(), copiesOf(dir));
        QVERIFY(copy.ok());
        dir.exec(QStringLiteral("TblSocio"),
                 QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('BETO')"));
        dir.exec(QStringLiteral("TblFilme"),
                 QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('B')"));
        backup::RestoreOptions options;
        options.stopAfterStep = stopAfterStep;
        // A restore that is stopped reports failure, even when the next start will complete it.
        QVERIFY(!backup::restoreCopy(copy.folder, dir.path(), options).ok);
        // A journal SQLite would replay into the restored file.
        QFile journal(dir.file(QStringLiteral("TblFilme.db-journal")));
        // Planted only where the copy's files will replace the tables, since a journal from the
        // old file must not outlive it there.
        if (finished)
            QVERIFY(journal.open(QIODevice::WriteOnly) && journal.write("left over") > 0);
        journal.close();

        backup::ProgramLock program;
        // Taking the lock is also what settles an interrupted restore; the text returned tells
        // which way it went.
        const QString said = program.acquire(dir.path());
        QVERIFY(program.held());
        // After step 1 only the safety copy exists and no table file has been written, so there
        // may be nothing to undo and silence is accepted.
        QVERIFY2(
            said.contains(finished ? QStringLiteral("terminada") : QStringLiteral("desfeita")) ||
                (!finished && stopAfterStep == 1 && said.isEmpty()),
            qPrintable(said));
        // The copy has one row in each table and the tables before the restore had two. Both
        // tables are checked, so a mixture of old and new files would be noticed.
        const int expectedRows = finished ? 1 : 2;
        QCOMPARE(dir.rows(QStringLiteral("TblSocio")).size(), expectedRows);
        QCOMPARE(dir.rows(QStringLiteral("TblFilme")).size(), expectedRows);
        // Whichever way it ended, no written but unrenamed file, marker or old journal may remain
        // to confuse a later start.
        QVERIFY(
            QDir(dir.path()).entryList({QStringLiteral("*") + backup::restoredSuffix}).isEmpty());
        QVERIFY(!QFileInfo::exists(dir.file(backup::restoreMarkerName)));
        QVERIFY(!journal.exists());
    }
};

// Runs without a display, on a core application. The moc file is included below because the
// Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
