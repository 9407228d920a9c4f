// What the copies do when the shop's folder is not as they expect: copies
// dated in the future, settings out of range, a lock file another account
// owns, a crash's hot journal beside a table.

#include "CheckAt.h"
#include "ProgramDir.h"
#include "backup/CopyFolder.h"
#include "backup/CopySettings.h"
#include "backup/ProgramLock.h"
#include "backup/Restore.h"
#include "backup/TakeCopy.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>
#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Built from ZENDRA_BIN_DIR. Unset, the variable reads as empty and the path becomes
// /zendra-backup at the root, so the tests that start the tool need it set.
QString tool()
{
    return qEnvironmentVariable("ZENDRA_BIN_DIR") + QStringLiteral("/zendra-backup");
}

// Runs the tool as a process of its own and gives its exit code, or -1 when it crashed, which no
// exit code on Unix equals. With asUser the same command goes through runuser, which changes the
// account before the tool starts; what follows -- is the tool and its arguments.
int runTool(const QStringList &args, QByteArray *out = nullptr, const QString &asUser = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (asUser.isEmpty())
        p.start(tool(), args);
    else
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), asUser,
                                                       QStringLiteral("--"), tool()} + args);
    p.waitForFinished(60000);
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList copyNames(const QString &copies)
{
    QStringList names;
    for (const backup::CopyInfo &c : backup::finishedCopies(copies))
        names << QFileInfo(c.path).fileName();
    return names;
}

void writeIni(const QString &path, const QByteArray &bytes,
              std::source_location where = std::source_location::current())
{
    QFile f(path);
    if (checkAt(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "f.open()", where))
        f.write(bytes);
}

// Counts the members in one table file. A failure to open, prepare or step leaves n at -1, so an
// unreadable file can't be mistaken for an empty table, which gives 0.
qint64 members(const QString &file)
{
    sqlite3 *db = nullptr;
    qint64 n = -1;
    // A read-only connection can't roll a hot journal back, so counting never does the repair that
    // the test expects of the tool.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM TblSocio", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

#ifdef Q_OS_UNIX
// A counter that dies (kill -9) in the middle of a large change to the
// member table, leaving its hot journal beside the file.
bool crashMidChange(const QString &file)
{
    const pid_t child = fork();
    // The child never leaves this block: SIGKILL runs no destructor and no exit handler, so SQLite
    // gets no chance to roll back or delete the journal. The insert has no COMMIT. Its 3000 rows
    // carry 36 + 28 hex characters each, 192,000 bytes in all, more than a cache of two pages can
    // hold.
    if (child == 0) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // A small cache spills the change into the file before it ends.
        sqlite3_exec(db,
                     "PRAGMA cache_size = 2; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                     "SELECT i + 1 FROM n WHERE i < 3000) INSERT INTO TblSocio (Nome, Cidade) "
                     "SELECT hex(randomblob(18)), hex(randomblob(14)) FROM n",
                     nullptr, nullptr, nullptr);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Both conditions matter: the child must have died by a signal, and the journal must still be
    // there. Without the journal the test would go on with an ordinary file and prove nothing
    // about the rollback.
    return WIFSIGNALED(status) && QFileInfo::exists(file + QStringLiteral("-journal"));
}
#endif

} // namespace

// Qt Test runs each slot as a test and feeds a slot, row by row, from the one of the same name
// ending in _data. Every test builds its own folder, so none depends on what another left.
class TestCopySafety : public QObject
{
    Q_OBJECT

private slots:
    void futureCopiesNeitherStopNorCountInRotation();
    void settingsOutOfRangeRefusedWithTheirDefault_data();
    void settingsOutOfRangeRefusedWithTheirDefault();
    void lockFileThatCannotBeOpenedIsRefusedAtOnce();
    void lockFileOfAnotherAccountStopsTheTool();
    void copyEndsUnderAPostEvery20ms();
    void hotJournalRolledBackBeforeAnyCopy_data();
    void hotJournalRolledBackBeforeAnyCopy();
};

// A clock once set years ahead left copies dated then: the start-up copies
// go on, and rotation neither counts nor removes them.
void TestCopySafety::futureCopiesNeitherStopNorCountInRotation()
{
    ProgramDir dir;
    const QString copies = backup::defaultCopiesFolder(dir.path());
    backup::CopyOptions options;
    // With keep at 2, three copies stay after a run: the one just taken and the two before it.
    // From 2030 to 2034 that leaves 2032, 2033 and 2034; from 1 to 6 March and then the 10th, it
    // leaves 5, 6 and 10 March.
    options.keep = 2;
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 0));
    // Taken while the clock said so, they rotated among themselves then.
    for (int year = 2030; year < 2035; ++year) {
        options.now = QDateTime(QDate(year, 1, 1), QTime(10, 0));
        QVERIFY(backup::takeCopy(dir.path(), copies, options).ok());
    }
    for (int day = 1; day <= 6; ++day) {
        options.now = QDateTime(QDate(2026, 3, day), QTime(10, 0));
        QVERIFY(backup::takeCopy(dir.path(), copies, options).ok());
    }
    // The newest copy not in the future is from 6 March 10:00, four days before now. That makes
    // one due at an interval of 1 day but not of 5. Were the 2034 copy taken as the latest, none
    // would come due until that year.
    QVERIFY(backup::isCopyDue(copies, 1, now));
    QVERIFY(!backup::isCopyDue(copies, 5, now));
    options.now = now;
    const backup::CopyResult r = backup::takeCopy(dir.path(), copies, options);
    QVERIFY(r.ok());
    QCOMPARE(copyNames(copies),
             (QStringList{"2034-01-01_100000", "2033-01-01_100000", "2032-01-01_100000",
                          "2026-03-10_100000", "2026-03-06_100000", "2026-03-05_100000"}));
    QVERIFY(!backup::isCopyDue(copies, 1, now.addSecs(3600)));
}

// Each row gives the raw lines under [Copias], the interval and keep that must result, and the
// settings that must be named as problems. A setting that is absent takes its default, 1 or 30,
// without a problem.
void TestCopySafety::settingsOutOfRangeRefusedWithTheirDefault_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("named");
    QTest::newRow("in range") << QByteArray("Intervalo=7\nManter=3650\n") << 7 << 3650
                              << QStringList();
    QTest::newRow("off and one kept") << QByteArray("Intervalo=0\nManter=1\n") << 0 << 1
                                      << QStringList();
    QTest::newRow("interval beyond int")
        << QByteArray("Intervalo=99999999999\n") << 1 << 30 << QStringList{"Intervalo"};
    // This value fits in an int, unlike the one above, so only the range check can refuse it.
    QTest::newRow("interval at int's top")
        << QByteArray("Intervalo=2147483647\n") << 1 << 30 << QStringList{"Intervalo"};
    QTest::newRow("interval of 366 days")
        << QByteArray("Intervalo=366\n") << 1 << 30 << QStringList{"Intervalo"};
    QTest::newRow("negative interval")
        << QByteArray("Intervalo=-1\n") << 1 << 30 << QStringList{"Intervalo"};
    QTest::newRow("nothing kept") << QByteArray("Manter=0\n") << 1 << 30 << QStringList{"Manter"};
    QTest::newRow("too many kept")
        << QByteArray("Manter=3651\n") << 1 << 30 << QStringList{"Manter"};
    QTest::newRow("words") << QByteArray("Intervalo=sempre\nManter=muitas\n") << 1 << 30
                           << QStringList{"Intervalo", "Manter"};
}

void TestCopySafety::settingsOutOfRangeRefusedWithTheirDefault()
{
    QFETCH(QByteArray, section);
    QFETCH(int, interval);
    QFETCH(int, keep);
    QFETCH(QStringList, named);
    QTemporaryDir tmp;
    const QString ini = tmp.filePath(QStringLiteral("ZendraII.ini"));
    writeIni(ini, "[Copias]\n" + section);
    const backup::CopySettings s = backup::CopySettings::load(ini);
    QCOMPARE(s.intervalDays, interval);
    QCOMPARE(s.keep, keep);
    // QCOMPARE leaves the test when the sizes differ, so the index in the loop stays inside
    // problems.
    QCOMPARE(s.problems.size(), named.size());
    for (int i = 0; i < named.size(); ++i) {
        QVERIFY2(s.problems[i].startsWith(QStringLiteral("A configuração %1 de [Copias]")
                                              .arg(named[i])),
                 qPrintable(s.problems[i]));
        QVERIFY(s.problems[i].contains(named[i] == QLatin1String("Intervalo")
                                           ? QStringLiteral("de 0 a 365 dias")
                                           : QStringLiteral("de 1 a 3650 cópias")));
    }
}

// A lock file this account cannot open is said at once, with its owner,
// and the folder is not held: no wait, no running without the lock.
void TestCopySafety::lockFileThatCannotBeOpenedIsRefusedAtOnce()
{
    ProgramDir dir;
    // A folder in the lock file's place cannot be opened by any account.
    QVERIFY(QDir(dir.path()).mkdir(QLatin1String(backup::programLockName)));
    backup::ProgramLock lock;
    QElapsedTimer clock;
    clock.start();
    lock.acquire(dir.path());
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(!lock.held());
    QVERIFY2(lock.refusal().startsWith(QStringLiteral("Não foi possível usar o arquivo de trava")),
             qPrintable(lock.refusal()));
    // QFileInfo gives an empty owner where the system can't name one; the message is then checked
    // only for its opening words.
    const QString owner = QFileInfo(dir.file(QLatin1String(backup::programLockName))).owner();
    if (!owner.isEmpty())
        QVERIFY(lock.refusal().contains(QStringLiteral("que pertence a ") + owner));
    // Nor does a restore go ahead there.
    const backup::CopyResult copy =
        backup::takeCopy(dir.path(), backup::defaultCopiesFolder(dir.path()));
    // takeCopy succeeds in this same folder, so restoreCopy gets a finished copy to work from and
    // its refusal below comes from the lock, not from a bad source.
    QVERIFY(copy.ok());
    const backup::RestoreResult r = backup::restoreCopy(copy.folder, dir.path());
    QVERIFY(!r.ok);
    QVERIFY2(r.message.startsWith(QStringLiteral("Não foi possível usar o arquivo de trava")),
             qPrintable(r.message));
}

// The issue's own case: the lock file of another account, 0644.
void TestCopySafety::lockFileOfAnotherAccountStopsTheTool()
{
#ifndef Q_OS_UNIX
    QSKIP("POSIX accounts");
#else
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
        QSKIP("needs root to act as another account");
    QTemporaryDir tmp;
    // QTemporaryDir makes its folder for the owner alone, so without 0755 the other account
    // couldn't even reach the shop inside it.
    QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 0755) == 0);
    const QString shop = tmp.filePath(QStringLiteral("loja"));
    QVERIFY(QDir().mkdir(shop));
    QProcess tables;
    tables.start(qEnvironmentVariable("ZENDRA_BIN_DIR") + QStringLiteral("/zendra-tables"), {shop});
    QVERIFY(tables.waitForFinished());
    // Tables and folder the other account may write; the lock file root's.
    for (const QString &name : QDir(shop).entryList(QDir::Files))
        QVERIFY(::chmod(QFile::encodeName(shop + '/' + name).constData(), 0666) == 0);
    QVERIFY(::chmod(QFile::encodeName(shop).constData(), 0777) == 0);
    // Made after the loop above, which would otherwise have given it 0666 like the tables and let
    // the other account write it.
    QFile lockFile(shop + QLatin1Char('/') + QLatin1String(backup::programLockName));
    QVERIFY(lockFile.open(QIODevice::WriteOnly));
    lockFile.close();
    QVERIFY(::chmod(QFile::encodeName(lockFile.fileName()).constData(), 0644) == 0);

    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(runTool({shop}, &out, QStringLiteral("nobody")), 1);
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY2(out.contains("Não foi possível usar o arquivo de trava") &&
                 out.contains("que pertence a root"),
             out.constData());
    QVERIFY(!QFileInfo::exists(shop + QStringLiteral("/Copias/") +
                               backup::copyFolderName(QDateTime::currentDateTime())));
#endif
}

// Another counter posts a rental with its film every 20 ms, each commit
// restarting a step-wise copy: the copy still ends, shows one moment across
// the files (every rental with its film) and never makes a post fail.
void TestCopySafety::copyEndsUnderAPostEvery20ms()
{
    // ZENDRA_COPY_TRIAL_ROWS=1000000 makes it the shop-sized trial (outside
    // the default run), with the program's own step-wise time, and says how
    // long the copy took.
    const int trialRows = qEnvironmentVariableIntValue("ZENDRA_COPY_TRIAL_ROWS");
    ProgramDir dir;
    FILES_ONLY(dir);
    // An unset variable reads as 0, which selects 40,000 rows. Each holds 37 characters of name
    // and 9 of city, so the table carries about 1.8 MB of text for the copy to get through while
    // posts arrive.
    dir.exec(QStringLiteral("TblSocio"),
             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < %1) INSERT INTO TblSocio (Nome, Cidade) SELECT "
                            "printf('SOCIO %06d %s', i, hex(randomblob(12))), 'SAO PAULO' FROM n")
                 .arg(trialRows > 0 ? trialRows : 40000));
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0}, refused{0};
    // From here to the join no QVERIFY or QCOMPARE may appear: a failed check returns from the
    // test, and destroying a std::thread that is still joinable ends the whole process.
    std::thread counter([&] {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(dir.file(QStringLiteral("TblAlug.db")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000); // the program's own
        // Attaching puts all three files on one connection, so a single transaction covers the
        // rental, its film and the member.
        const QByteArray attach = "ATTACH '" + dir.file(QStringLiteral("TblAlugFilme.DB")).toUtf8() +
                                  "' AS f; ATTACH '" + dir.file(QStringLiteral("TblSocio.db")).toUtf8() +
                                  "' AS s";
        sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
        while (!stop) {
            // last_insert_rowid() still gives the rental's row when the film is inserted, which
            // ties the two by Controle. The update writes to the member table too, so the large
            // file being copied changes with the posts.
            const int rc = sqlite3_exec(
                db,
                "BEGIN; INSERT INTO TblAlug (Socio) VALUES ('X'); INSERT INTO f.TblAlugFilme "
                "(Controle) VALUES (last_insert_rowid()); UPDATE s.TblSocio SET Cidade = "
                "hex(randomblob(4)) WHERE Codigo = 7; COMMIT",
                nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) {
                ++posted;
            } else {
                ++refused;
                // sqlite3_exec stops at the first statement that fails, which can leave the
                // transaction open; the next BEGIN would then fail as well. If BEGIN itself
                // failed, there is nothing to undo and the result is ignored.
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            QThread::msleep(20);
        }
        sqlite3_close(db);
    });
    // Three posts before the copy starts show that the counter works and back the later check that
    // the copy holds at least three rentals.
    while (posted < 3)
        QThread::msleep(5);
    backup::CopyOptions options;
    // Small steps and a short step-wise time apply to the default run only; the trial leaves both
    // at the program's values.
    if (trialRows <= 0) {
        options.pagesPerStep = 4;
        options.stepwiseMs = 1500;
    }
    QList<int> shown;
    options.progress = [&shown](int percent) { shown << percent; };
    QElapsedTimer clock;
    clock.start();
    const backup::CopyResult r =
        backup::takeCopy(dir.path(), backup::defaultCopiesFolder(dir.path()), options);
    if (trialRows > 0)
        qInfo("%d members, a post every 20 ms: copy done in %lld ms, %d takes, %d posts",
              trialRows, clock.elapsed(), r.takes, int(posted));
    const int postedDuring = posted;
    // The counter goes on posting after the copy: wait for its next post, not a fixed time.
    const QDeadlineTimer nextPost(10000);
    while (posted <= postedDuring && !nextPost.hasExpired())
        QThread::msleep(5);
    stop = true;
    counter.join();
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(backup::verifyCopy(r.folder), QString());
    QCOMPARE(refused.load(), 0);
    QVERIFY(posted > postedDuring);
    const QString copiedRentals = QDir(r.folder).filePath(QStringLiteral("TblAlug.db"));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(copiedRentals.toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                             nullptr),
             SQLITE_OK);
    const QByteArray attach =
        "ATTACH '" + QDir(r.folder).filePath(QStringLiteral("TblAlugFilme.DB")).toUtf8() + "' AS f";
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT (SELECT count(*) FROM TblAlug), (SELECT count(*) FROM "
                       "f.TblAlugFilme), (SELECT count(*) FROM TblAlug WHERE Controle NOT IN "
                       "(SELECT Controle FROM f.TblAlugFilme))",
                       -1, &st, nullptr);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    const qint64 rentals = sqlite3_column_int64(st, 0);
    const qint64 films = sqlite3_column_int64(st, 1);
    const qint64 alone = sqlite3_column_int64(st, 2);
    sqlite3_finalize(st);
    sqlite3_close(db);
    QVERIFY(rentals >= 3);
    QCOMPARE(films, rentals);
    // Equal counts alone could hide a rental without a film offset by a film without a rental, so
    // rentals with no matching Controle must be 0 as well.
    QCOMPARE(alone, 0);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last(), 100);
}

void TestCopySafety::hotJournalRolledBackBeforeAnyCopy_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("zendra-backup") << false;
    QTest::newRow("zendra-backup --restaurar") << true;
}

// The crash's half-made change is undone: the copy is taken and verified,
// the safety copy before a restore can itself be restored, and neither
// holds the half-made rows.
void TestCopySafety::hotJournalRolledBackBeforeAnyCopy()
{
#ifndef Q_OS_UNIX
    QSKIP("needs fork");
#else
    QFETCH(bool, restore);
    ProgramDir dir;
    FILES_ONLY(dir);
    // Two members are committed before the crash, so 2 is the count expected afterwards in the
    // copies and the live table; a larger one would mean rows of the change that was cut off.
    dir.exec(QStringLiteral("TblSocio"), QStringLiteral("INSERT INTO TblSocio (Nome) VALUES "
                                                        "('ANA'), ('BIA')"));
    const QString copies = backup::defaultCopiesFolder(dir.path());
    QString good;
    // The copy to restore has to be taken before the crash, while the table is whole.
    if (restore) {
        QByteArray out;
        QCOMPARE(runTool({dir.path()}, &out), 0);
        good = backup::finishedCopies(copies).value(0).path;
        QVERIFY(!good.isEmpty());
    }
    QVERIFY(crashMidChange(dir.file(QStringLiteral("TblSocio.db"))));
    QByteArray out;
    if (!restore) {
        QCOMPARE(runTool({dir.path()}, &out), 0);
        const QString copy = backup::finishedCopies(copies).value(0).path;
        QVERIFY2(backup::verifyCopy(copy).isEmpty(), qPrintable(backup::verifyCopy(copy)));
        QCOMPARE(members(QDir(copy).filePath(QStringLiteral("TblSocio.db"))), 2);
    } else {
        QCOMPARE(runTool({QStringLiteral("--restaurar"), good, dir.path()}, &out), 0);
        // Copies made before a restore are told apart by their suffix; exactly one must exist,
        // since a single restore ran.
        const QStringList safety = QDir(copies).entryList(
            {QStringLiteral("*") + QLatin1String(backup::safetySuffix)}, QDir::Dirs);
        QCOMPARE(safety.size(), 1);
        const QString safetyDir = QDir(copies).filePath(safety.first());
        QVERIFY2(backup::verifyCopy(safetyDir).isEmpty(), qPrintable(backup::verifyCopy(safetyDir)));
        QCOMPARE(members(QDir(safetyDir).filePath(QStringLiteral("TblSocio.db"))), 2);
        QVERIFY(backup::restoreCopy(safetyDir, dir.path()).ok);
    }
    // A journal still here would mean the change was never undone in the live folder.
    QVERIFY(!QFileInfo::exists(dir.file(QStringLiteral("TblSocio.db-journal"))));
    QCOMPARE(members(dir.file(QStringLiteral("TblSocio.db"))), 2);
    Q_UNUSED(out);
#endif
}

// Runs on QCoreApplication, so no display is needed. The moc file has to be included because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestCopySafety)
#include "tst_copysafety.moc"
