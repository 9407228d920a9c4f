// The link to the server when it fails: a COMMIT whose answer is lost, a
// server that stops answering, a server started again while a counter holds
// typed text, and what the messages say. Each case runs on a server of the
// suite's own, which it stops, freezes and starts again.

#include "FailureOf.h"
#include "LinkProxy.h"
#include "OwnServer.h"
#include "store/DataSource.h"
#include "store/DataWatch.h"
#include "store/DatasetError.h"
#include "store/KeyLookup.h"
#include "store/LockWait.h"
#include "store/UnitModulo.h"
#include "store/pg/Engine.h"
#include "store/pg/PgConnection.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace std::chrono_literals;

namespace {
const QString noFailure = QStringLiteral("<no failure>");

// One counter: a data module on a connection string, its messages kept.
struct Counter
{
    explicit Counter(const QString &conninfo)
    {
        m.onError = [this](const QString &e) { errors << e; };
        m.onNotice = [this](const QString &n) { notices << n; };
        m.setServer(conninfo);
        m.DataModuleCreate(dir.path());
    }
    store::Field &field(const char *name)
    {
        return m.TblSocio1.fieldByName(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    TDTModulo m;
    QStringList errors;
    QStringList notices;
};

// The longest time the event loop went without turning while it lived: what
// a person would feel as the window not answering.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_timer.start();
    }
    qint64 longestMs() { return std::max(m_longest, m_clock.elapsed()); }
    void restart()
    {
        m_longest = 0;
        m_clock.restart();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};
// What the program installs to show a long wait (a busy pointer and a
// notice): here the waits shown are only counted.
struct CountedWait : store::LockWait
{
    int begun = 0;
    int ended = 0;
    void begin() override { ++begun; }
    void pause(int) override {}
    void end() override { ++ended; }
};
} // namespace

class TestLink : public QObject
{
    Q_OBJECT

    std::unique_ptr<OwnServer> m_server;

    // The members stored now, read on a connection of the test's own.
    QStringList members(const QString &shop, const char *column = "Nome")
    {
        store::pg::Connection peek(m_server->conninfo(shop));
        const store::pg::Result r = peek.exec(QStringLiteral("SELECT \"%1\" FROM \"TblSocio\" "
                                                             "ORDER BY \"Codigo\"")
                                                  .arg(QLatin1String(column)));
        QStringList names;
        for (int i = 0; i < r.rows(); ++i)
            names << r.text(i, 0);
        return names;
    }
    void run(const QString &shop, const QString &sql)
    {
        store::pg::Connection peek(m_server->conninfo(shop));
        peek.execScript(sql);
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<OwnServer>();
        if (!m_server->problem().isEmpty())
            QSKIP(qPrintable(m_server->problem()));
    }

    void lostCommitToldTruthfully_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("serverAway"); // not reachable when the answer is lost
        QTest::addColumn<QString>("told");    // at the first Confirmar
        const int answer = int(LinkProxy::Mode::LoseCommitAnswer);
        const int commit = int(LinkProxy::Mode::LoseCommit);
        const QString done = QString::fromUtf8(store::msg::writeDoneLinkLost);
        const QString notDone = QString::fromUtf8(store::msg::writeNotDone);
        const QString doubt = QString::fromUtf8(store::msg::writeInDoubt);
        for (const char *write : {"insert", "update", "delete"}) {
            const QString w = QString::fromLatin1(write);
            QTest::addRow("%s, answer lost", write) << w << answer << false << done;
            QTest::addRow("%s, commit lost", write) << w << commit << false << notDone;
            QTest::addRow("%s, answer lost, server away", write) << w << answer << true << doubt;
            QTest::addRow("%s, commit lost, server away", write) << w << commit << true << doubt;
        }
    }
    void lostCommitToldTruthfully()
    {
        QFETCH(QString, write);
        QFETCH(int, mode);
        QFETCH(bool, serverAway);
        QFETCH(QString, told);
        const QString shop = m_server->newShop();
        run(shop, QStringLiteral("INSERT INTO \"TblSocio\" (\"Nome\") VALUES ('ANA')"));
        LinkProxy proxy(m_server->port());
        Counter a(QStringLiteral("host=127.0.0.1 port=%1 user=zendra dbname=%2")
                      .arg(proxy.port())
                      .arg(shop));
        QVERIFY2(a.errors.isEmpty(), qPrintable(a.errors.join('\n')));
        store::DataSet &socio = a.m.TblSocio1;
        auto act = [&] {
            if (write == QLatin1String("delete")) {
                socio.deleteRecord();
                return;
            }
            if (!socio.isEditing()) {
                if (write == QLatin1String("insert"))
                    socio.append();
                else
                    socio.edit();
                a.field("Nome").setValue(QStringLiteral("BEATRIZ"));
            }
            socio.post();
        };
        const QStringList expected = write == QLatin1String("insert")
                                         ? QStringList{"ANA", "BEATRIZ"}
                                     : write == QLatin1String("update") ? QStringList{"BEATRIZ"}
                                                                        : QStringList{};
        proxy.arm(LinkProxy::Mode(mode));
        if (serverAway)
            proxy.refuse();
        const QString first = failureOf(act, noFailure);
        QCOMPARE(proxy.lost(), 1);
        if (told == QString::fromUtf8(store::msg::writeDoneLinkLost)) {
            QCOMPARE(first, noFailure);
            QCOMPARE(a.notices, QStringList{told});
            QCOMPARE(members(shop), expected);
            QVERIFY(!socio.isEditing());
            return;
        }
        QCOMPARE(first, told);
        if (write != QLatin1String("delete")) {
            QVERIFY(socio.isEditing()); // what was typed is still there
            QCOMPARE(a.field("Nome").asString(), QStringLiteral("BEATRIZ"));
        }
        // Confirmar again once the server is back: stored once, whatever happened before.
        proxy.open();
        QCOMPARE(failureOf(act, noFailure), noFailure);
        QCOMPARE(members(shop), expected);
        QVERIFY(!socio.isEditing());
        const bool committedBefore = mode == int(LinkProxy::Mode::LoseCommitAnswer);
        QCOMPARE(a.notices.contains(QString::fromUtf8(store::msg::writeDoneLinkLost)),
                 committedBefore);
        if (write == QLatin1String("insert"))
            QCOMPARE(socio.recordCount(), 2);
    }

    void frozenServerNeverFreezesTheWindow_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("unix socket") << false;
        QTest::newRow("tcp on localhost") << true;
    }
    void frozenServerNeverFreezesTheWindow()
    {
        QFETCH(bool, tcp);
        const QString shop = m_server->newShop();
        run(shop, QStringLiteral("INSERT INTO \"TblSocio\" (\"Nome\", \"Cidade\") SELECT 'SOCIO ' "
                                 "|| n, 'CAMPINAS' FROM generate_series(1, 5000) n"));
        Counter a(m_server->conninfo(shop, tcp));
        QVERIFY2(a.errors.isEmpty(), qPrintable(a.errors.join('\n')));
        const auto deadline = 1500ms;
        store::pg::connectionOf(a.m.engine())->setDeadline(deadline);
        store::DataSet &socio = a.m.TblSocio1;
        QVERIFY(!socio.cachedDisplayText(100, 1)); // a row not read yet
        CountedWait shown;
        store::setLockWait(&shown);
        // Waiting on the frozen server in the event loop's thread would stop it for the
        // whole deadline; a quarter of it leaves room for a loaded machine's scheduling.
        const qint64 stuckMs = deadline.count() / 4;
        LoopWatch loop;
        QElapsedTimer clock;
        m_server->freeze();
        loop.restart(); // freeze() itself reads all of /proc in this thread
        // Rows scrolled into view that were never read.
        clock.start();
        QCOMPARE(socio.prefetch(100, 130), 0);
        QVERIFY2(clock.elapsed() < deadline.count() + 1000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(loop.longestMs() < stuckMs, qPrintable(QString::number(loop.longestMs())));
        // The link dropped at the deadline: made again, and the server frozen once more.
        m_server->thaw();
        store::pg::connectionOf(a.m.engine())->ensureOpen();
        m_server->freeze();
        // A key typed into a box: the edit begins over what is shown.
        loop.restart();
        clock.restart();
        socio.edit();
        QVERIFY(socio.isEditing());
        QVERIFY2(clock.elapsed() < deadline.count() + 1000,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(a.notices.size(), 1);
        QVERIFY2(a.notices[0].contains(QStringLiteral("será gravado ao confirmar")),
                 qPrintable(a.notices[0]));
        a.field("Cidade").setValue(QStringLiteral("VINHEDO"));
        // Confirmar: the server-down message within the deadline; the record keeps the text.
        clock.restart();
        const QString failure = failureOf([&] { socio.post(); });
        QVERIFY2(clock.elapsed() < deadline.count() + 1000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(failure.contains(QStringLiteral("não respondeu em 1,5 s")), qPrintable(failure));
        QVERIFY(socio.isEditing());
        QCOMPARE(a.field("Cidade").asString(), QStringLiteral("VINHEDO"));
        QVERIFY2(loop.longestMs() < stuckMs, qPrintable(QString::number(loop.longestMs())));
        store::setLockWait(nullptr);
        QCOMPARE(shown.begun, 3); // each long wait shown as the program shows a wait, and ended
        QCOMPARE(shown.ended, shown.begun);
        m_server->thaw();
        QCOMPARE(failureOf([&] { socio.post(); }), noFailure);
        QCOMPARE(members(shop, "Cidade").first(), QStringLiteral("VINHEDO"));
    }

    void serverBackNothingStaleNothingWrittenByItself()
    {
        const QString shop = m_server->newShop();
        run(shop, QStringLiteral("INSERT INTO \"TblSocio\" (\"Nome\", \"Cidade\") VALUES "
                                 "('ANA', 'CAMPINAS'); INSERT INTO \"TblAlug\" (\"Socio\") "
                                 "VALUES ('ANA')"));
        Counter a(m_server->conninfo(shop));
        Counter b(m_server->conninfo(shop));
        QVERIFY2(a.errors.isEmpty() && b.errors.isEmpty(), qPrintable(a.errors.join('\n')));
        // What A's rental editor does: its member look-up follows the rental shown.
        struct Follow : store::DataLink
        {
            TDTModulo &m;
            store::KeyLookup lookup;
            explicit Follow(TDTModulo &module) : m(module) {}
            void dataEvent(store::DataEvent event, store::Field *changed) override
            {
                store::Field *socio = &m.TblAlug1.fieldByName(QStringLiteral("Socio"));
                if (store::KeyLookup::asksAgain(event, changed, socio))
                    lookup.follow(&m.TblAlug1, socio, &m.TblSocio1, QStringLiteral("Nome"));
            }
        } follow(a.m);
        a.m.DtsAlug1.addLink(&follow);

        m_server->stop();
        m_server->start();
        // B changes the city and adds a rental on the server started again.
        b.m.TblSocio1.edit();
        b.field("Cidade").setValue(QStringLiteral("SUMARE"));
        b.m.TblSocio1.post();
        b.m.TblAlug1.append();
        b.m.TblAlug1.fieldByName(QStringLiteral("Socio")).setValue(QStringLiteral("ANA"));
        b.m.TblAlug1.post();
        // A still shows CAMPINAS; its operator replaces it with what they type.
        QCOMPARE(a.field("Cidade").asString(), QStringLiteral("CAMPINAS"));
        a.m.TblSocio1.edit();
        QCOMPARE(a.field("Cidade").asString(), QStringLiteral("CAMPINAS")); // as shown when typed
        a.field("Cidade").setValue(QStringLiteral("VIN"));
        // The reconnect is a change of everything: A's lists reload, and
        // nothing of what is being typed is written by that.
        QTRY_COMPARE_WITH_TIMEOUT((a.m.refresh(true), a.m.TblAlug1.recordCount()), 2, 2000);
        QVERIFY(a.m.TblSocio1.isEditing());
        QCOMPARE(members(shop, "Cidade"), QStringList{"SUMARE"});
        // Confirmar: the other counter's change is shown, not overwritten unseen.
        const QString conflict = failureOf([&] { a.m.TblSocio1.post(); });
        QVERIFY2(conflict.contains(QStringLiteral("\"SUMARE\"")), qPrintable(conflict));
        QCOMPARE(a.field("Cidade").asString(), QStringLiteral("VIN"));
        QCOMPARE(members(shop, "Cidade"), QStringList{"SUMARE"});
        a.m.TblSocio1.post(); // confirmed knowingly
        QCOMPARE(members(shop, "Cidade"), QStringList{"VIN"});
        a.m.DtsAlug1.removeLink(&follow);
    }

    void serverBackShowsOtherCountersChangesByItself()
    {
        const QString shop = m_server->newShop();
        run(shop, QStringLiteral("INSERT INTO \"TblSocio\" (\"Nome\", \"Cidade\") VALUES "
                                 "('ANA', 'CAMPINAS')"));
        Counter a(m_server->conninfo(shop));
        const std::unique_ptr<store::DataWatch> idle = a.m.watch(); // as the program runs it
        Counter b(m_server->conninfo(shop));
        m_server->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!store::pg::connectionOf(a.m.engine())->isOpen(),
                                 5000); // A sees its link go
        m_server->start();
        b.m.TblSocio1.edit();
        b.field("Cidade").setValue(QStringLiteral("SUMARE"));
        b.m.TblSocio1.post();
        b.m.TblAlug1.append();
        b.m.TblAlug1.post();
        // No action at A: its link comes back by itself, and with it what changed.
        QTRY_COMPARE_WITH_TIMEOUT(a.field("Cidade").asString(), QStringLiteral("SUMARE"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(a.m.TblAlug1.recordCount(), 1, 2000);
        QVERIFY(a.errors.isEmpty());
    }

    void messagesKeepSecrets_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("secret");
        QTest::newRow("bad escape in the password")
            << "postgresql://zendra:Segr%zz3do@localhost/locadora"
            << "Segr";
        QTest::newRow("bad escape in an option")
            << "postgresql://zendra@localhost/locadora?options=Segr%zz3do"
            << "Segr";
        QTest::newRow("unknown keyword") << "host=localhost Segr3do=1"
                                         << "Segr3do";
    }
    void messagesKeepSecrets()
    {
        QFETCH(QString, servidor);
        QFETCH(QString, secret);
        Counter a(servidor);
        QCOMPARE(a.errors.size(), 1);
        QVERIFY2(!a.errors[0].contains(secret), qPrintable(a.errors[0]));
        QVERIFY2(a.errors[0].contains(QStringLiteral("[Banco] Servidor")), qPrintable(a.errors[0]));
    }

    void refusedPasswordSaysSo_data()
    {
        QTest::addColumn<QString>("stored"); // the password in the password file
        QTest::addColumn<bool>("refused");
        QTest::newRow("wrong password") << "Errada" << true;
        QTest::newRow("no password for the user") << "" << true;
        QTest::newRow("right password") << QString::fromLatin1(OwnServer::rolePassword) << false;
    }
    void refusedPasswordSaysSo()
    {
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        const QString shop = m_server->newShop();
        QTemporaryDir home;
        const QString passfile = home.filePath(QStringLiteral("pgpass"));
        {
            QFile f(passfile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (!stored.isEmpty())
                f.write(QStringLiteral("127.0.0.1:%1:*:%2:%3\n")
                            .arg(m_server->port())
                            .arg(QLatin1String(OwnServer::passwordRole), stored)
                            .toUtf8());
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        run(shop, QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO balcao; GRANT ALL "
                                 "ON ALL SEQUENCES IN SCHEMA public TO balcao"));
        Counter a(QStringLiteral("host=127.0.0.1 port=%1 user=%2 dbname=%3 passfile=%4")
                      .arg(m_server->port())
                      .arg(QLatin1String(OwnServer::passwordRole), shop, passfile));
        if (!refused) {
            QVERIFY2(a.errors.isEmpty(), qPrintable(a.errors.join('\n')));
            QVERIFY(a.m.TblSocio1.active());
            return;
        }
        QCOMPARE(a.errors.size(), 1);
        QVERIFY2(a.errors[0].startsWith(QStringLiteral("O servidor de dados recusou o usuário ou a "
                                                       "senha")),
                 qPrintable(a.errors[0]));
        QVERIFY2(!a.errors[0].contains(QStringLiteral("ligado")), qPrintable(a.errors[0]));
    }
};

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
