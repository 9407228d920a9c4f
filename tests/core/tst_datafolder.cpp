// Where a run keeps its settings and tables: beside a program run from a
// folder of its own, in the user's data folder for an installed program, or
// where [Banco] Pasta= says.

#include "CheckAt.h"
#include "core/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

// A failed open is reported at the caller's line: the default argument of where is evaluated at
// each call, so checkAt gets the place of the test step and not of this helper. After a failed
// open nothing is written.
void writeFile(const QString &path, const QByteArray &bytes,
               std::source_location where = std::source_location::current())
{
    // QFile::open makes a missing file but not a missing folder, so the parent folders come first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (checkAt(f.open(QIODevice::WriteOnly), qPrintable(path), where))
        f.write(bytes);
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void whereTheDataLives_data();
    void whereTheDataLives();
    void userFolderIsMadeForItsOwnerOnly();
    void aMissingNamedFolderIsReportedAndNothingMade();
    void eachUserHasAFolderOfTheirOwn();
};

// Each row lays out a program folder ("prog", or "usr/bin" beside
// "usr/share/zendraii" for an installed one) and a user's data folder
// ("home"), then names where the settings and the tables must be found.
void TestDataFolder::whereTheDataLives_data()
{
    QTest::addColumn<QString>("programDir");
    // When true, an empty TblSocio.db is laid in the program folder; its presence alone has to
    // count, as it holds no bytes.
    QTest::addColumn<bool>("tablesBesideProgram");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("pasta"); // [Banco] Pasta= in the settings in force
    // "prog" or "home"; tablesIn may also be "loja", the folder that Pasta= names.
    QTest::addColumn<QString>("settingsIn");
    QTest::addColumn<QString>("tablesIn");

    QTest::newRow("writable program folder with tables") << "prog" << true << false << ""
                                                         << "prog"
                                                         << "prog";
    QTest::newRow("writable program folder without tables") << "prog" << false << false << ""
                                                            << "prog"
                                                            << "prog";
    QTest::newRow("read-only program folder with tables") << "prog" << true << true << ""
                                                          << "prog"
                                                          << "prog";
    // The one row where the missing write permission changes the answer: with neither tables to
    // keep nor a folder to write in, both settings and tables go to the user's folder.
    QTest::newRow("read-only program folder without tables") << "prog" << false << true << ""
                                                             << "home"
                                                             << "home";
    // This bin folder is writable here, yet the user's folder wins, because usr/share/zendraii
    // beside it marks an installed program.
    QTest::newRow("installed bin folder") << "usr/bin" << false << false << ""
                                          << "home"
                                          << "home";
    QTest::newRow("installed bin folder, tables beside it") << "usr/bin" << true << false << ""
                                                            << "home"
                                                            << "home";
    // The "@" becomes the temporary root when the ini is written, so Pasta= holds an absolute path
    // such as /tmp/x/loja.
    QTest::newRow("installed, Pasta= set") << "usr/bin" << false << false << "@/loja"
                                           << "home"
                                           << "loja";
    // Resolved from the folder of the ini and not from the working directory: the ini lies in
    // home, so "../loja" is the loja folder next to home.
    QTest::newRow("installed, Pasta= relative to the settings")
        << "usr/bin" << false << false << "../loja"
        << "home"
        << "loja";
    QTest::newRow("program folder, Pasta= set") << "prog" << true << false << "@/loja"
                                                << "prog"
                                                << "loja";
}

void TestDataFolder::whereTheDataLives()
{
    QFETCH(QString, programDir);
    QFETCH(bool, tablesBesideProgram);
    QFETCH(bool, readOnly);
    QFETCH(QString, pasta);
    QFETCH(QString, settingsIn);
    QFETCH(QString, tablesIn);
    // Permission bits do not stop root, so the folder would still be writable and the expected
    // "home" would not come out. The read-only row with tables needs no skip, as it expects "prog"
    // either way.
    if (readOnly && !tablesBesideProgram && geteuid() == 0)
        QSKIP("root writes into a read-only folder");

    QTemporaryDir root;
    // The closing slash lets file names be appended directly and matches the form in which
    // f.tables is compared below.
    const QString prog = root.filePath(programDir) + QLatin1Char('/');
    const QString home = root.filePath(QStringLiteral("home")) + QLatin1Char('/');
    QDir().mkpath(prog);
    QDir().mkpath(home);
    // A named folder that does not exist is reported as a problem, so loja has to be there before
    // the search.
    QDir().mkpath(root.filePath(QStringLiteral("loja")));
    if (programDir == QLatin1String("usr/bin"))
        QDir().mkpath(root.filePath(QStringLiteral("usr/share/zendraii")));
    if (tablesBesideProgram)
        writeFile(prog + QStringLiteral("TblSocio.db"), "");
    // Pasta= counts only in the settings in force, so the ini is written where this row expects
    // the settings to be found. Rows without Pasta= write no ini at all.
    const QString settingsDir = settingsIn == QLatin1String("prog") ? prog : home;
    if (!pasta.isEmpty())
        writeFile(settingsDir + QStringLiteral("ZendraII.ini"),
                  "[Banco]\nPasta=" + QString(pasta).replace('@', root.path()).toUtf8() + "\n");
    // Done only after the files are written, since nothing can be created in the folder from here
    // on.
    if (readOnly)
        QFile::setPermissions(prog, QFile::ReadOwner | QFile::ExeOwner);

    const core::DataFolder f = core::findDataFolder(prog, home);
    // Given back before the first check, because a failing check leaves the function at once and
    // the temporary folder could then not delete the table file inside prog.
    QFile::setPermissions(prog, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(f.ok(), qPrintable(f.problem));
    // The path is given even where no ini exists yet, as in the rows without Pasta=.
    QCOMPARE(f.settingsFile, settingsDir + QStringLiteral("ZendraII.ini"));
    const QString tables = tablesIn == QLatin1String("loja")
                               ? root.filePath(QStringLiteral("loja")) + '/'
                               : (tablesIn == QLatin1String("prog") ? prog : home);
    QCOMPARE(f.tables, tables);
    // This follows the settings and not the tables: with Pasta= set for an installed program it
    // stays true although the tables are in loja.
    QCOMPARE(f.inUserFolder, settingsIn == QLatin1String("home"));
    QCOMPARE(f.moved, !pasta.isEmpty());
}

void TestDataFolder::userFolderIsMadeForItsOwnerOnly()
{
    QTemporaryDir root;
    const QString prog = root.filePath(QStringLiteral("usr/bin"));
    QDir().mkpath(prog);
    QDir().mkpath(root.filePath(QStringLiteral("usr/share/zendraii")));
    // None of the levels below the temporary root exists yet, so prepare() has to make the whole
    // chain.
    const QString home = root.filePath(QStringLiteral("home/.local/share/ZendraII"));
    const core::DataFolder f = core::findDataFolder(prog, home);
    QVERIFY(!QFileInfo::exists(home)); // finding makes nothing
    // An empty string from prepare() means that it worked.
    QCOMPARE(f.prepare(), QString());
    QVERIFY(QFileInfo(home).isDir());
    // The mask leaves out Qt's 0x0700 bits, which give the rights of the current user again. What
    // remains must be 0x7000: all three rights for the owner, none for group or others.
    QCOMPARE(QFileInfo(home).permissions() & 0x7077, // owner, group, others
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Made once: a second preparation leaves the folder and a changed mode alone.
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup);
    QCOMPARE(f.prepare(), QString());
    QVERIFY(QFileInfo(home).permissions() & QFile::ReadGroup);
}

void TestDataFolder::aMissingNamedFolderIsReportedAndNothingMade()
{
    QTemporaryDir root;
    const QString prog = root.filePath(QStringLiteral("usr/bin"));
    QDir().mkpath(prog);
    QDir().mkpath(root.filePath(QStringLiteral("usr/share/zendraii")));
    const QString home = root.filePath(QStringLiteral("home"));
    const QString missing = root.filePath(QStringLiteral("rede/loja"));
    // Neither rede nor loja below it exists; only the ini that names them does.
    writeFile(home + QStringLiteral("/ZendraII.ini"), "[Banco]\nPasta=" + missing.toUtf8() + "\n");
    const core::DataFolder f = core::findDataFolder(prog, home);
    QVERIFY(!f.ok());
    QVERIFY2(f.problem.contains(missing) && f.problem.contains(QStringLiteral("não existe")),
             qPrintable(f.problem));
    // The parent is looked at, so a path made only halfway would show too.
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("rede"))));
}

void TestDataFolder::eachUserHasAFolderOfTheirOwn()
{
    // Two users of one PC: the same installed program, two data homes.
    QTemporaryDir root;
    const QString prog = root.filePath(QStringLiteral("usr/bin"));
    QDir().mkpath(prog);
    QDir().mkpath(root.filePath(QStringLiteral("usr/share/zendraii")));
    // Kept and put back before the comparisons, since a failing QCOMPARE returns at once and would
    // leave the changed variable to whatever runs later in this process.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    QStringList tables;
    for (const char *user : {"ana", "bruno"}) {
        // Set anew before each userDataFolder() call, which has to read the variable every time; a
        // value remembered from "ana" would give "bruno" the same folder.
        qputenv("XDG_DATA_HOME",
                root.filePath(QStringLiteral("%1/.local/share").arg(QLatin1String(user))).toUtf8());
        tables << core::findDataFolder(prog, core::userDataFolder()).tables;
    }
    qputenv("XDG_DATA_HOME", saved);
    QCOMPARE(tables[0], root.filePath(QStringLiteral("ana/.local/share/ZendraII/")));
    QCOMPARE(tables[1], root.filePath(QStringLiteral("bruno/.local/share/ZendraII/")));
}

// Starts a QCoreApplication only, so these tests run without a display.
QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
