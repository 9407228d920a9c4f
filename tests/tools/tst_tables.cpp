// The table tool: what a fresh installation gets (files or server), the
// upgrade of an older store and what it says, and what it never touches.

#include "ProgramDir.h"
#include "store/pg/PgSchema.h"
#include "store/Schema.h"
#include "store/Upgrade.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs zendra-tables as a separate process and then opens what it made through the program's own
// data module, schema and upgrade code. The tests cover making empty and sample shops, upgrading
// an older one, copying files to a server and refusing bad calls. Tests that need a server skip
// themselves when ProgramDir::testServer() is empty, so the file tests run everywhere. Where a
// ProgramDir is given false, the tool or loadPreviousVersion() is what puts the tables there.
class TestTables : public QObject
{
    Q_OBJECT

    QString tool() const
    {
        return qEnvironmentVariable("ZENDRA_BIN_DIR") + QStringLiteral("/zendra-tables");
    }
    // Returns the exit code, or -1 after a crash. Either channel can be left out by passing null;
    // unlike a merged output, this lets a test require that a refusal is explained on standard
    // error.
    int runTool(const QStringList &args, QByteArray *err = nullptr, QByteArray *out = nullptr)
    {
        QProcess p;
        p.start(tool(), args);
        p.waitForFinished(30000);
        if (err)
            *err = p.readAllStandardError();
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private slots:
    void upgradeSaysWhatItDidAndThenThatNothingIsLeft_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("files") << false;
        QTest::newRow("server") << true;
    }
    void upgradeSaysWhatItDidAndThenThatNothingIsLeft()
    {
        QFETCH(bool, server);
        // Only the server row is skipped; the row for files needs nothing beyond the temporary
        // folder.
        if (server && ProgramDir::testServer().isEmpty())
            QSKIP("no test server (ZENDRA_TEST_PG)");
        ProgramDir dir(server ? ProgramDir::Engine::Server : ProgramDir::Engine::Files, false);
        QVERIFY(dir.ok() && dir.loadPreviousVersion());
        const QStringList upgrade = QStringList{QStringLiteral("--atualizar")} + dir.toolLocation();
        QByteArray out, err;
        QCOMPARE(runTool(upgrade, &err, &out), 0);
        const QString said = QString::fromLocal8Bit(out);
        QVERIFY2(
            said.contains(
                QStringLiteral("da versão 1 para a versão %1").arg(store::schema::latestVersion())),
            qPrintable(said + QString::fromLocal8Bit(err)));
        // The tool announces a safety copy for files and must not do so for a server, hence the
        // comparison with !server instead of a plain check.
        QCOMPARE(said.contains(QStringLiteral("Cópia de segurança feita")), !server);
        QCOMPARE(dir.schemaVersion(), store::schema::latestVersion());
        // The same call again has to succeed with nothing to do, so running the upgrade twice does
        // no harm. The buffer is overwritten, and the text checked next is that of the second run.
        QCOMPARE(runTool(upgrade, &err, &out), 0);
        QVERIFY2(out.contains("nada foi alterado"), out.constData());
    }

    void createsFourEmptyTablesThatOpen()
    {
        QTemporaryDir dir;
        QCOMPARE(runTool({dir.path()}), 0);
        // The expected files come from the schema itself, so a table added there is checked
        // without a change here.
        for (const store::TableDef *def : store::schema::storeTables())
            QVERIFY(QFile::exists(dir.filePath(QString::fromLatin1(def->fileName))));
        // The newest schema: nothing for an opening to upgrade.
        QCOMPARE(store::upgrade::filesVersion(dir.path() + QLatin1Char('/')),
                 store::schema::latestVersion());
        TDTModulo module;
        QStringList errors;
        // Set before DataModuleCreate(), because the tables are opened there and errors reported
        // earlier than the handler would be missed.
        module.onError = [&](const QString &e) { errors << e; };
        module.DataModuleCreate(dir.path());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QVERIFY(module.QryAluguel.active());
        QVERIFY(module.TblSocio1.isEmpty());
    }

    void demoShopHasMembersFilmsAndRentalsOfEveryKind()
    {
        QTemporaryDir dir;
        QCOMPARE(runTool({QStringLiteral("--demo"), dir.path()}), 0);
        TDTModulo module;
        module.DataModuleCreate(dir.path());
        QVERIFY(module.TblSocio1.recordCount() >= 20);
        QVERIFY(module.TblFilme1.recordCount() >= 20);
        int open = 0, returned = 0, overdue = 0;
        for (module.TblAlug1.first(); !module.TblAlug1.eof(); module.TblAlug1.next()) {
            QVERIFY(!module.TblAlug1.fieldByName(QStringLiteral("Socio")).isNull());
            // Checked at every rental the loop stops at, so a rental without a film fails the
            // test.
            QVERIFY(module.TblAlugFilm1.recordCount() > 0);
            // A return date decides first, so a film brought back late counts as returned. Without
            // one, a due date of yesterday is overdue, while one of today still counts as open
            // because the comparison is strict.
            if (!module.TblAlug1DataDevol->isNull())
                ++returned;
            else if (module.TblAlug1DataPrev->asDate() < QDate::currentDate())
                ++overdue;
            else
                ++open;
        }
        QVERIFY(returned > 0 && overdue > 0);
        Q_UNUSED(open);
    }

    void refusesToTouchExistingFiles()
    {
        ProgramDir dir;
        dir.exec(QStringLiteral("TblSocio"),
                 QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('KEEP')"));
        // Leaves an incomplete shop: one table is missing while the others exist. The tool must
        // refuse the whole folder and not fill the gap.
        QFile::remove(dir.file(QStringLiteral("TblAlug.db")));
        QByteArray err;
        QCOMPARE(runTool({dir.path()}, &err), 1);
        QVERIFY(err.contains("TblSocio.db"));
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("TblAlug.db"))));
        // The single row is still there, so the refusal came before anything was written to the
        // table.
        QCOMPARE(dir.rows(QStringLiteral("TblSocio")).size(), 1);
    }

    void badArguments()
    {
        QCOMPARE(runTool({QStringLiteral("--bogus")}), 2);
        QCOMPARE(runTool({QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")}), 2);
        // Status 1 where the neighbours expect 2: one folder is a valid call, and it fails only
        // because the folder does not exist.
        QCOMPARE(runTool({QStringLiteral("/nonexistent/zendra")}), 1);
        QCOMPARE(runTool({QStringLiteral("--servidor")}), 2);
        QCOMPARE(runTool({QStringLiteral("--copiar"), QStringLiteral("/tmp")}), 2);
        // A server and a folder together are refused, since the tool could not tell which of them
        // is meant.
        QCOMPARE(runTool({QStringLiteral("--servidor"), QStringLiteral("dbname=x"),
                          QStringLiteral("/tmp")}),
                 2);
    }

    void serverTablesMadeOnceAndFilledWithTheDemoShop()
    {
        if (ProgramDir::testServer().isEmpty())
            QSKIP("no test server (ZENDRA_TEST_PG)");
        ProgramDir empty(ProgramDir::Engine::Server, false);
        QCOMPARE(runTool({QStringLiteral("--servidor"), empty.server()}), 0);
        QCOMPARE(store::pg::existingTables(empty.peek()).size(),
                 qsizetype(store::schema::storeTables().size()));
        // The second run meets the tables of the first, must stop with status 1 and has to name
        // one of them in its message.
        QByteArray err;
        QCOMPARE(runTool({QStringLiteral("--servidor"), empty.server()}, &err), 1);
        QVERIFY2(err.contains("TblSocio"), err.constData());

        // A separate location is needed, as the first one now has tables and would be refused.
        ProgramDir demo(ProgramDir::Engine::Server, false);
        QCOMPARE(runTool({QStringLiteral("--demo"), QStringLiteral("--servidor"), demo.server()}),
                 0);
        TDTModulo &module = demo.openModule();
        QVERIFY2(demo.openErrors.isEmpty(), qPrintable(demo.openErrors.join('\n')));
        QVERIFY(module.TblSocio1.recordCount() >= 20);
        QVERIFY(module.TblAlug1.recordCount() > 0);
    }

    void copiesTheFilesOfAFolderToTheServer()
    {
        if (ProgramDir::testServer().isEmpty())
            QSKIP("no test server (ZENDRA_TEST_PG)");
        QTemporaryDir files;
        QCOMPARE(runTool({QStringLiteral("--demo"), files.path()}), 0);
        ProgramDir server(ProgramDir::Engine::Server, false);
        QCOMPARE(runTool({QStringLiteral("--copiar"), files.path(), QStringLiteral("--servidor"),
                          server.server()}),
                 0);
        TDTModulo fromFiles;
        fromFiles.DataModuleCreate(files.path());
        TDTModulo &fromServer = server.openModule();
        // The films of the rentals are compared by count only; the rentals themselves follow cell
        // by cell.
        QCOMPARE(fromServer.TblAlugFilm1.recordCount(), fromFiles.TblAlugFilm1.recordCount());
        // The first five columns are compared as displayed text, so dates and empty values must
        // look the same from both stores. Rows are matched by position, which requires both to
        // list the rentals in the same order.
        for (int row = 0; row < fromFiles.TblAlug1.recordCount(); ++row)
            for (int column = 0; column < 5; ++column)
                QCOMPARE(fromServer.TblAlug1.rowDisplayText(row, column),
                         fromFiles.TblAlug1.rowDisplayText(row, column));
    }
};

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
