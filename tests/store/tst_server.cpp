// What only the server engine has: its connection string, its faults, two
// counters on one database, and moving a shop's files onto it.

#include "FailureOf.h"
#include "ProgramDir.h"
#include "store/DatasetError.h"
#include "store/pg/Engine.h"
#include "store/pg/PgSchema.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {
void addMember(TDTModulo &m, const QString &name)
{
    m.TblSocio1.append();
    m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(name);
    m.TblSocio1.post();
}

bool allClosed(TDTModulo &m)
{
    return !m.TblSocio1.active() && !m.TblFilme1.active() && !m.TblAlug1.active() &&
           !m.TblAlugFilm1.active() && !m.QryAluguel.active();
}
} // namespace

class TestServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (ProgramDir::testServer().isEmpty())
            QSKIP("no test server (ZENDRA_TEST_PG)");
    }

    void unusableConnectionStringsRefused_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("password keyword") << "host=localhost dbname=locadora password=segredo"
                                          << "~/.pgpass";
        QTest::newRow("password in URI") << "postgresql://zendra:segredo@localhost/locadora"
                                         << "PGPASSFILE";
        QTest::newRow("unreadable") << "host=localhost dbname"
                                    << "não pôde ser lida";
    }
    void unusableConnectionStringsRefused()
    {
        QFETCH(QString, servidor);
        QFETCH(QString, messagePart);
        QTemporaryDir dir;
        TDTModulo m;
        QStringList errors;
        m.onError = [&](const QString &e) { errors << e; };
        m.setServer(servidor);
        m.DataModuleCreate(dir.path());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(messagePart), qPrintable(errors[0]));
        QVERIFY(!errors[0].contains(QLatin1String("segredo")));
        QVERIFY(allClosed(m));
        QVERIFY(!store::pg::connectionOf(m.engine())); // refused before any connection attempt
    }

    void serverRefusingAtStartUpThenBack()
    {
        ProgramDir dir(ProgramDir::Engine::Server, false);
        const QString later = dir.server() + QStringLiteral("_later"); // no such database yet
        TDTModulo m;
        QStringList errors;
        m.onError = [&](const QString &e) { errors << e; };
        m.setServer(later);
        m.DataModuleCreate();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("Não foi possível conectar ao servidor")),
                 qPrintable(errors[0]));
        QVERIFY(allClosed(m));
        m.reopenClosed(); // a window shown while it still refuses
        QVERIFY(allClosed(m));
        const QString name = later.section(QLatin1Char('='), -1);
        dir.peek().exec(QStringLiteral("CREATE DATABASE ") + store::pg::ident(name));
        {
            store::pg::Connection made(later);
            store::pg::createTables(made);
        }
        m.reopenClosed(); // the next window shown finds the server
        QVERIFY(m.TblSocio1.active() && m.QryAluguel.active());
        addMember(m, QStringLiteral("DEPOIS"));
        m.TblSocio1.close();
        m.TblFilme1.close();
        m.TblAlug1.close();
        m.TblAlugFilm1.close();
        m.QryAluguel.close();
        store::pg::connectionOf(m.engine())->close();
        dir.peek().exec(QStringLiteral("DROP DATABASE ") + store::pg::ident(name) +
                        QStringLiteral(" WITH (FORCE)"));
    }

    void serverDownAtStartUp()
    {
        ProgramDir dir(ProgramDir::Engine::Server);
        QTemporaryDir nowhere; // a socket directory where no server listens
        TDTModulo m;
        QStringList errors;
        m.onError = [&](const QString &e) { errors << e; };
        m.setServer(QStringLiteral("host=%1 port=5432 user=zendra").arg(nowhere.path()));
        m.DataModuleCreate();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("Não foi possível conectar ao servidor")),
                 qPrintable(errors[0]));
        QVERIFY(allClosed(m));
        QCOMPARE(failureOf([&] { m.TblAlug1.insert(); }),
                 QStringLiteral("TblAlug1: Cannot perform this operation on a closed dataset"));
    }

    void lostConnectionMadeAgainByTheNextAction()
    {
        ProgramDir dir(ProgramDir::Engine::Server);
        TDTModulo &m = dir.openModule();
        addMember(m, QStringLiteral("ANTES"));
        dir.peek().exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                       "WHERE application_name = 'ZendraII' AND pid <> "
                                       "pg_backend_pid() AND datname = current_database()"));
        m.TblSocio1.append();
        m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("DEPOIS"));
        // Found dead before anything of the write was sent: made again at once.
        QCOMPARE(failureOf([&] { m.TblSocio1.post(); }), QStringLiteral("<no failure>"));
        QCOMPARE(dir.rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo")).size(), 2);
    }

    void lockedRowWaitsOnlyBriefly()
    {
        ProgramDir dir(ProgramDir::Engine::Server);
        TDTModulo &m = dir.openModule();
        addMember(m, QStringLiteral("A"));
        dir.peek().exec(QStringLiteral("BEGIN"));
        dir.peek().exec(QStringLiteral("SELECT * FROM \"TblSocio\" FOR UPDATE"));
        m.TblSocio1.edit();
        m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("B"));
        QElapsedTimer clock;
        clock.start();
        const QString failure = failureOf([&] { m.TblSocio1.post(); });
        dir.peek().exec(QStringLiteral("ROLLBACK"));
        QVERIFY2(failure.contains(QLatin1String("lock")), qPrintable(failure));
        QVERIFY(clock.elapsed() < 20000);
    }

    void otherCounterChangeIsAnnounced()
    {
        ProgramDir dir(ProgramDir::Engine::Server);
        TDTModulo &first = dir.openModule();
        TDTModulo second;
        second.setServer(dir.server());
        second.DataModuleCreate();
        QVERIFY(second.TblAlug1.active());
        QSignalSpy firstHeard(store::pg::connectionOf(first.engine()).get(),
                              &store::pg::Connection::notified);
        QSignalSpy secondHeard(store::pg::connectionOf(second.engine()).get(),
                               &store::pg::Connection::notified);
        second.TblAlug1.append();
        second.TblAlug1.post();
        QVERIFY(firstHeard.wait(2000));
        QCOMPARE(firstHeard.first().at(1).toString(), QStringLiteral("TblAlug"));
        QTest::qWait(100); // time is the point: nothing heard in the moment the other heard it
        QVERIFY(secondHeard.isEmpty()); // its own change is not news to it
    }

    void otherCounterRentalShowsWithinASecond()
    {
        ProgramDir dir(ProgramDir::Engine::Server);
        TDTModulo &first = dir.openModule();
        TDTModulo second;
        dir.openOther(second);
        first.TblAlug1.last();
        QCOMPARE(first.TblAlug1.recordCount(), 0);
        second.TblAlug1.append();
        second.TblAlug1.fieldByName(QStringLiteral("Socio")).setValue(QStringLiteral("ANA"));
        second.TblAlug1.post();
        QTRY_COMPARE_WITH_TIMEOUT(first.TblAlug1.recordCount(), 1, 1000);
        QCOMPARE(first.TblAlug1.fieldByName(QStringLiteral("Socio")).asString(),
                 QStringLiteral("ANA"));
    }

    void copyKeepsCodesAndNeverHandsOutADeletedOne()
    {
        ProgramDir files(ProgramDir::Engine::Files);
        {
            TDTModulo &m = files.openModule();
            for (const char *name : {"ANA", "BRUNO", "CARLA"})
                addMember(m, QString::fromUtf8(name));
            m.TblSocio1.last();
            m.TblSocio1.deleteRecord(); // code 3 was handed out once
            m.TblAlug1.append();
            m.TblAlug1.fieldByName(QStringLiteral("Socio")).setValue(QStringLiteral("ANA"));
            m.TblAlug1Data->setAsDate(QDate(2024, 2, 29));
            m.TblAlug1.post();
            m.TblAlugFilm1.append();
            m.TblAlugFilm1TituFil->setValue(QStringLiteral("AÇÃO\tNA\\RUA"));
            m.TblAlugFilm1.post();
        }
        ProgramDir server(ProgramDir::Engine::Server, false);
        store::pg::copyFromFiles(server.peek(), files.path());
        for (const char *table : {"TblSocio", "TblFilme", "TblAlug", "TblAlugFilme"})
            QCOMPARE(server.rows(QString::fromLatin1(table)),
                     files.rows(QString::fromLatin1(table)));
        TDTModulo &m = server.openModule();
        QVERIFY2(server.openErrors.isEmpty(), qPrintable(server.openErrors.join('\n')));
        addMember(m, QStringLiteral("DANIEL"));
        QCOMPARE(m.TblSocio1.fieldByName(QStringLiteral("Codigo")).asInteger(), 4);
        // A second copy onto the filled server changes nothing.
        QVERIFY(failureOf([&] {
                    store::pg::copyFromFiles(server.peek(), files.path());
                }).contains(QStringLiteral("Nada foi alterado")));
        QCOMPARE(server.rows(QStringLiteral("TblSocio")).size(), 3);
    }

    void copyRefusesUnreadableValueAndLeavesServerEmpty()
    {
        ProgramDir files(ProgramDir::Engine::Files);
        files.exec(
            QStringLiteral("TblFilme"),
            QStringLiteral("INSERT INTO TblFilme (Titulo, Data) VALUES ('X', '31/02/2001')"));
        ProgramDir server(ProgramDir::Engine::Server, false);
        const QString failure =
            failureOf([&] { store::pg::copyFromFiles(server.peek(), files.path()); });
        QVERIFY2(failure.contains(QLatin1String("31/02/2001")), qPrintable(failure));
        QVERIFY(store::pg::existingTables(server.peek()).isEmpty());
    }

    void creatingRefusesWhenAnyTableExists()
    {
        ProgramDir server(ProgramDir::Engine::Server);
        addMember(server.openModule(), QStringLiteral("KEEP"));
        server.exec(QStringLiteral("TblFilme"), QStringLiteral("DROP TABLE TblFilme"));
        const QString failure = failureOf([&] { store::pg::createTables(server.peek()); });
        QVERIFY2(failure.contains(QLatin1String("TblSocio")), qPrintable(failure));
        QCOMPARE(store::pg::existingTables(server.peek()).size(),
                 qsizetype(store::schema::storeTables().size() - 1));
        QCOMPARE(server.rows(QStringLiteral("TblSocio")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
