// What the copies do when the shop's folder is not as they expect: copies
// dated in the future, settings out of range, a lock file another account
// owns, a crash's hot journal beside a table.

#include "ProgramDir.h"
#include "backup/CopyFolder.h"
#include "backup/CopySettings.h"
#include "backup/ProgramLock.h"
#include "backup/Restore.h"
#include "backup/TakeCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

QString tool()
{
    return qEnvironmentVariable("ZENDRA_BIN_DIR") + QStringLiteral("/zendra-backup");
}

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

void writeIni(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

qint64 members(const QString &file)
{
    sqlite3 *db = nullptr;
    qint64 n = -1;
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
    return WIFSIGNALED(status) && QFileInfo::exists(file + QStringLiteral("-journal"));
}
#endif

} // namespace

class TestCopySafety : public QObject
{
    Q_OBJECT

private slots:
    void futureCopiesNeitherStopNorCountInRotation();
    void settingsOutOfRangeRefusedWithTheirDefault_data();
    void settingsOutOfRangeRefusedWithTheirDefault();
    void lockFileThatCannotBeOpenedIsRefusedAtOnce();
    void lockFileOfAnotherAccountStopsTheTool();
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
    QVERIFY(backup::isCopyDue(copies, 1, now));
    QVERIFY(!backup::isCopyDue(copies, 5, now));
    options.now = now;
    const backup::CopyResult r = backup::takeCopy(dir.path(), copies, options);
    QVERIFY(r.ok());
    QCOMPARE(copyNames(copies),
             (QStringList{"2034-01-01_100000", "2033-01-01_100000", "2026-03-10_100000",
                          "2026-03-06_100000"}));
    QVERIFY(!backup::isCopyDue(copies, 1, now.addSecs(3600)));
}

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
    const QString owner = QFileInfo(dir.file(QLatin1String(backup::programLockName))).owner();
    if (!owner.isEmpty())
        QVERIFY(lock.refusal().contains(QStringLiteral("que pertence a ") + owner));
    // Nor does a restore go ahead there.
    const backup::CopyResult copy =
        backup::takeCopy(dir.path(), backup::defaultCopiesFolder(dir.path()));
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
    dir.exec(QStringLiteral("TblSocio"), QStringLiteral("INSERT INTO TblSocio (Nome) VALUES "
                                                        "('ANA'), ('BIA')"));
    const QString copies = backup::defaultCopiesFolder(dir.path());
    QString good;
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
        const QStringList safety = QDir(copies).entryList(
            {QStringLiteral("*") + QLatin1String(backup::safetySuffix)}, QDir::Dirs);
        QCOMPARE(safety.size(), 1);
        const QString safetyDir = QDir(copies).filePath(safety.first());
        QVERIFY2(backup::verifyCopy(safetyDir).isEmpty(), qPrintable(backup::verifyCopy(safetyDir)));
        QCOMPARE(members(QDir(safetyDir).filePath(QStringLiteral("TblSocio.db"))), 2);
        QVERIFY(backup::restoreCopy(safetyDir, dir.path()).ok);
    }
    QVERIFY(!QFileInfo::exists(dir.file(QStringLiteral("TblSocio.db-journal"))));
    QCOMPARE(members(dir.file(QStringLiteral("TblSocio.db"))), 2);
    Q_UNUSED(out);
#endif
}

QTEST_GUILESS_MAIN(TestCopySafety)
#include "tst_copysafety.moc"
