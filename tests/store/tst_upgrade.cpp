// Schema versions: a store of the previous version upgraded at opening with
// its rows (after a copy, on the files), an upgrade killed at random moments
// left at the old version or the new one, a newer store opened read-only,
// and a table beyond the four that cannot open leaving the four open.

#include "ProgramDir.h"
#include "backup/CopyFolder.h"
#include "backup/TakeCopy.h"
#include "store/DatasetError.h"
#include "store/pg/PgSchema.h"
#include "store/Upgrade.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <sqlite3.h>

namespace {
// An independent look at one table file: runs sql (made when create), or
// says whether it holds table.
bool onFile(const QString &path, const QString &sql, bool create = false)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0),
                              nullptr) == SQLITE_OK;
    sqlite3_stmt *st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK;
    const int rc = ok ? sqlite3_step(st) : SQLITE_ERROR;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rc == SQLITE_ROW || (rc == SQLITE_DONE && !sql.startsWith(QLatin1String("SELECT")));
}

QList<QList<QVariantList>> rowsOfTheFour(const ProgramDir &dir)
{
    QList<QList<QVariantList>> all;
    for (const store::TableDef *def : store::schema::all())
        all << dir.rows(QString::fromLatin1(def->tableName));
    return all;
}

// How many of the tables the steps add are in the store, holding their table.
int newerTablesPresent(const ProgramDir &dir)
{
    int present = 0;
    for (const store::TableDef *def : store::schema::storeTables()) {
        if (store::schema::isFirstFour(*def))
            continue;
        const QString table = QString::fromLatin1(def->tableName);
        if (dir.onServer()) {
            present += store::pg::existingTables(dir.peek()).contains(table) ? 1 : 0;
            continue;
        }
        if (!QFile::exists(dir.file(QString::fromLatin1(def->fileName))))
            continue;
        // A file that holds no table yet (left empty by a cut-short upgrade) does not count.
        present +=
            onFile(dir.file(QString::fromLatin1(def->fileName)),
                   QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = '%1'").arg(table))
                ? 1
                : 0;
    }
    return present;
}

void openOn(TDTModulo &module, const ProgramDir &dir, QStringList &errors)
{
    module.onError = [&errors](const QString &message) { errors << message; };
    module.copyBeforeUpgrade = [path = dir.path()] { return backup::copyBeforeUpgrade(path, 30); };
    if (dir.onServer())
        module.setServer(dir.server());
}

bool fourOpen(TDTModulo &m)
{
    return m.TblSocio1.active() && m.TblFilme1.active() && m.TblAlug1.active() &&
           m.TblAlugFilm1.active() && m.QryAluguel.active();
}

// The child of the cut-short trials: opens the store as the program does.
int openAsChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TDTModulo module;
    module.copyBeforeUpgrade = [dir = QString::fromLocal8Bit(argv[2])] {
        return backup::copyBeforeUpgrade(dir, 30);
    };
    if (argc == 4)
        module.setServer(QString::fromLocal8Bit(argv[3]));
    module.DataModuleCreate(QString::fromLocal8Bit(argv[2]));
    return fourOpen(module) ? 0 : 1;
}

const store::TableDef &extraTable()
{
    static const store::TableDef def{
        "TblExtra",
        "TblExtra.db",
        {{"Codigo", store::FieldType::AutoInc}, {"Nome", store::FieldType::Text, 20}},
        "Codigo",
        {}};
    return def;
}
} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void openingAStoreOfEachVersion_data()
    {
        QTest::addColumn<int>("version"); // 1: the previous version's fixture
        QTest::addColumn<bool>("upgraded");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("previous version") << 1 << true << false;
        QTest::newRow("this version") << store::schema::latestVersion() << false << false;
        QTest::newRow("newer version") << store::schema::latestVersion() + 3 << false << true;
    }
    void openingAStoreOfEachVersion()
    {
        QFETCH(int, version);
        QFETCH(bool, upgraded);
        QFETCH(bool, readOnly);
        const bool previous = version == 1;
        ProgramDir dir(ProgramDir::defaultEngine(), !previous);
        QVERIFY(dir.ok());
        if (previous)
            QVERIFY(dir.loadPreviousVersion());
        else
            dir.exec(QStringLiteral("TblVersao"),
                     QStringLiteral("UPDATE TblVersao SET Versao = %1").arg(version));
        QCOMPARE(dir.schemaVersion(), version);
        const auto before = rowsOfTheFour(dir);

        QStringList errors;
        TDTModulo module;
        openOn(module, dir, errors);
        module.DataModuleCreate(dir.path());

        QVERIFY(fourOpen(module));
        QCOMPARE(module.newerStore(), readOnly);
        QCOMPARE(module.TblSocio1.readOnly(), readOnly);
        QCOMPARE(module.TblAlugFilm1.readOnly(), readOnly);
        if (readOnly) {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().contains(QLatin1String("somente para leitura")),
                     qPrintable(errors.first()));
        } else {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        }
        QCOMPARE(dir.schemaVersion(), upgraded ? store::schema::latestVersion() : version);
        QCOMPARE(rowsOfTheFour(dir), before);
        if (previous)
            QVERIFY(!before.first().isEmpty());

        // On the files a verified copy was taken first, of the store as it was.
        const QList<backup::CopyInfo> copies =
            backup::finishedCopies(backup::defaultCopiesFolder(dir.path()));
        QCOMPARE(copies.size(), upgraded && !dir.onServer() ? 1 : 0);
        if (!copies.isEmpty()) {
            QCOMPARE(backup::verifyCopy(copies.first().path), QString());
            QCOMPARE(store::upgrade::filesVersion(copies.first().path + QLatin1Char('/')), 1);
        }
        if (readOnly)
            return;
        // The upgraded store takes new rows in the four tables as before.
        module.TblSocio1.append();
        module.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("NOVO"));
        module.TblSocio1.post();
        QCOMPARE(dir.rows(QStringLiteral("TblSocio")).size(), before.first().size() + 1);
    }

    void anUpgradeCutShortIsAtTheOldVersionOrTheNew()
    {
        const auto childArgs = [](const ProgramDir &dir) {
            QStringList args{QStringLiteral("--open"), dir.path()};
            if (dir.onServer())
                args << dir.server();
            return args;
        };
        // How long a whole opening takes in the child, upgrade included.
        qint64 whole = 0;
        {
            ProgramDir dir(ProgramDir::defaultEngine(), false);
            QVERIFY(dir.ok() && dir.loadPreviousVersion());
            QElapsedTimer clock;
            clock.start();
            QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(), childArgs(dir)), 0);
            whole = clock.elapsed();
            QCOMPARE(dir.schemaVersion(), store::schema::latestVersion());
        }
        int cut = 0;
        for (int trial = 0; trial < 20; ++trial) {
            ProgramDir dir(ProgramDir::defaultEngine(), false);
            QVERIFY(dir.ok() && dir.loadPreviousVersion());
            const auto before = rowsOfTheFour(dir);
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), childArgs(dir));
            QVERIFY(child.waitForStarted());
            QThread::msleep(QRandomGenerator::global()->bounded(int(whole) + 1));
            child.kill(); // SIGKILL
            child.waitForFinished();

            const int version = dir.schemaVersion();
            const int newer = newerTablesPresent(dir);
            const int added =
                int(store::schema::storeTables().size() - store::schema::all().size());
            QVERIFY2(version == 1 || version == store::schema::latestVersion(),
                     qPrintable(QString::number(version)));
            // Never the new version with a table missing. The server's upgrade is one
            // transaction: its old version has none of them. The files commit one by
            // one, the version with the last: at the old version some may be made.
            if (version != 1)
                QCOMPARE(newer, added);
            else if (dir.onServer())
                QCOMPARE(newer, 0);
            QCOMPARE(rowsOfTheFour(dir), before);
            cut += version == 1 ? 1 : 0;

            // The next opening completes what was cut short.
            QStringList errors;
            TDTModulo module;
            openOn(module, dir, errors);
            module.DataModuleCreate(dir.path());
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
            QVERIFY(fourOpen(module));
            QCOMPARE(dir.schemaVersion(), store::schema::latestVersion());
            QCOMPARE(rowsOfTheFour(dir), before);
        }
        qInfo("%d of 20 trials cut before the upgrade's commit", cut);
    }

    void aTableBeyondTheFourOpensOrFailsOnItsOwn_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("present") << true;
        QTest::newRow("missing") << false;
    }
    void aTableBeyondTheFourOpensOrFailsOnItsOwn()
    {
        QFETCH(bool, present);
        ProgramDir dir;
        QVERIFY(dir.ok());
        if (present && dir.onServer())
            dir.peek().exec(QStringLiteral(
                "CREATE TABLE \"TblExtra\" (\"Codigo\" integer GENERATED ALWAYS AS IDENTITY "
                "PRIMARY KEY, \"Nome\" varchar(20))"));
        else if (present)
            QVERIFY(onFile(dir.file(QStringLiteral("TblExtra.db")),
                           QStringLiteral("CREATE TABLE TblExtra (Codigo INTEGER PRIMARY KEY "
                                          "AUTOINCREMENT, Nome TEXT)"),
                           true));
        store::Table extra(QStringLiteral("TblExtra1"), extraTable());
        QStringList errors;
        TDTModulo module;
        openOn(module, dir, errors);
        module.addTable(extra);
        module.DataModuleCreate(dir.path());

        QVERIFY(fourOpen(module));
        QCOMPARE(extra.active(), present);
        // Told once, however often the closed data sets are tried again.
        module.reopenClosed();
        module.refresh(true);
        module.reopenClosed();
        QCOMPARE(errors.size(), present ? 0 : 1);
        if (!present) {
            QVERIFY2(errors.first().contains(QLatin1String("TblExtra")),
                     qPrintable(errors.first()));
            return;
        }
        // Its writes are checked and stored like the four tables'.
        extra.append();
        extra.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("UM"));
        extra.post();
        QCOMPARE(extra.fieldByName(QStringLiteral("Codigo")).value().toLongLong(), 1);
        QCOMPARE(extra.recordCount(), 1);
    }
};

int main(int argc, char **argv)
{
    if ((argc == 3 || argc == 4) && qstrcmp(argv[1], "--open") == 0)
        return openAsChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestUpgrade test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_upgrade.moc"
