// Every program of the shop answers --help and --version and refuses a bad
// call with a short usage (status 2); installed (a bin folder beside
// share/zendraii) the tools keep each user's tables in the user's own data
// folder, or where [Banco] Pasta= says, and say which folder they used.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    // Stays -1 for a crash, a timeout or a program that could not be started, so it never equals
    // the 0, 1 or 2 the tests expect.
    int status = -1;
    QString out;
    QString err;
};

// Runs a program to its end and collects both channels. The child gets a copy of this process's
// environment; only XDG_DATA_HOME is replaced, and an empty dataHome leaves it as inherited.
Run run(const QString &program, const QStringList &args, const QString &dataHome = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!dataHome.isEmpty())
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    p.setProcessEnvironment(env);
    p.start(program, args);
    // waitForFinished() is also false when the program never started, so a missing binary comes
    // back with the text "timeout" too.
    if (!p.waitForFinished(60000))
        return {-1, {}, QStringLiteral("timeout")};
    // exitCode() means something only after a normal exit. The texts are decoded as UTF-8 because
    // the tests look for accented words in them.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Needs ZENDRA_BIN_DIR in the test's environment; without it the path becomes "/" plus the name
// and no program is found there.
QString built(const QString &name)
{
    return qEnvironmentVariable("ZENDRA_BIN_DIR") + QLatin1Char('/') + name;
}

// An installed copy of the tools: PREFIX/bin and PREFIX/share/zendraii.
class Installed
{
public:
    // Builds the tree in the temporary folder. mkpath() makes the missing parents as well, and
    // both folders must exist first because QFile::copy() does not create them.
    Installed()
    {
        QDir().mkpath(m_root.filePath(QStringLiteral("usr/bin")));
        QDir().mkpath(m_root.filePath(QStringLiteral("usr/share/zendraii")));
        // as() can only run these three; a test that needs another tool installed has to add it
        // here.
        for (const char *tool : {"zendra-tables", "zendra-print", "zendra-backup"})
            QFile::copy(built(QLatin1String(tool)), bin(QLatin1String(tool)));
        QFile::copy(qEnvironmentVariable("ZENDRA_SOURCE_DIR") +
                        QStringLiteral("/resources/ZendraII.ini"),
                    m_root.filePath(QStringLiteral("usr/share/zendraii/ZendraII.ini")));
    }
    QString bin(const QString &tool) const
    {
        return m_root.filePath(QStringLiteral("usr/bin/") + tool);
    }
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    // The data home of a user of this PC, and that user's data folder.
    QString home(const QString &user) const { return path(user + QStringLiteral("/.local/share")); }
    // Ends in a slash so that callers can append a file name directly: for "ana" under a root
    // /tmp/x this is /tmp/x/ana/.local/share/ZendraII/.
    QString folder(const QString &user) const { return home(user) + QStringLiteral("/ZendraII/"); }
    // The user is simulated by the data home alone. The process still runs under the account of
    // the test, so file permissions cannot separate one user from another here.
    Run as(const QString &user, const QString &tool, const QStringList &args) const
    {
        return run(bin(tool), args, home(user));
    }

private:
    // Removes the whole tree, users' folders included, when the object goes; paths obtained from
    // it are useless after that.
    QTemporaryDir m_root;
};

} // namespace

// Runs the shop's programs as separate processes and judges them by exit status, standard output
// and standard error. The first two tests share one table of programs and run them from the build
// folder. The other three each build an Installed tree of their own and run the copied tools as
// invented users, so nothing carries over from one test to the next. In those, the settings file
// has to be in place before a tool starts, since the tool takes the folder of the tables from it.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answersHelpVersionAndBadCalls_data();
    void answersHelpVersionAndBadCalls();
    // Qt Test finds the data function by the test's name plus _data, so this forwards to the
    // shared table. A program added there is tested for its manual page as well.
    void manualPageIsTheHelp_data() { answersHelpVersionAndBadCalls_data(); }
    void manualPageIsTheHelp();
    void installedToolsUseEachUsersFolder();
    void namedFolderMovesTablesAndCopies();
    void missingNamedFolderCreatesNothing();
};

// One row for each program, with arguments it has to refuse with status 2. The manual page test
// fetches only the first column.
void TestCommandLine::answersHelpVersionAndBadCalls_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("badCall");
    QTest::newRow("program") << "ZendraII" << QStringList{"--pasta"};
    QTest::newRow("tables") << "zendra-tables" << QStringList{"--exemplo"};
    QTest::newRow("print") << "zendra-print" << QStringList{"socio", "--pdf", "x.pdf"};
    QTest::newRow("backup") << "zendra-backup" << QStringList{"--restaurar"};
    QTest::newRow("operator code") << "zendra-operator-code" << QStringList{"-c"};
    QTest::newRow("panel") << "zendra-painel" << QStringList{"--periodo", "semana", "x.pdf"};
}

void TestCommandLine::answersHelpVersionAndBadCalls()
{
    QFETCH(QString, program);
    QFETCH(QStringList, badCall);
    const Run help = run(built(program), {QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    // The space after the name matters: it keeps a longer program name with the same beginning
    // from passing.
    QVERIFY2(help.out.startsWith(QStringLiteral("Uso: ") + program + ' '), qPrintable(help.out));
    // The line breaks around a heading require it to stand on a line of its own; "--version" may
    // appear anywhere in the text.
    for (const char *part : {"\nOpções:\n", "--version", "\nSituação de saída:\n", "\nExemplos:\n"})
        QVERIFY2(help.out.contains(QString::fromUtf8(part)), part);
    QCOMPARE(run(built(program), {QStringLiteral("-h")}).out, help.out);

    const Run version = run(built(program), {QStringLiteral("--version")});
    QCOMPARE(version.status, 0);
    // The pattern covers the whole output: "zendra-print (Zendra II) 2.0" and a line break passes,
    // while "2.0.1" or a second line fails.
    QVERIFY2(QRegularExpression(QStringLiteral("^%1 \\(Zendra II\\) \\d+\\.\\d+\\n$").arg(program))
                 .match(version.out)
                 .hasMatch(),
             qPrintable(version.out));

    const Run bad = run(built(program), badCall);
    QCOMPARE(bad.status, 2);
    // The complaint belongs on standard error alone, so that a caller who redirects the output
    // never gets usage text in it.
    QVERIFY(bad.out.isEmpty());
    QVERIFY2(bad.err.contains(program + QStringLiteral(": ")), qPrintable(bad.err));
    QVERIFY2(bad.err.contains(QStringLiteral("Uso: ") + program), qPrintable(bad.err));
    QVERIFY2(bad.err.contains(QStringLiteral("\"%1 --help\"").arg(program)), qPrintable(bad.err));
}

void TestCommandLine::manualPageIsTheHelp()
{
    QFETCH(QString, program);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With this variable set to "man", --help writes the source of a manual page instead of plain
    // text. The process is set up by hand because run() can change only the data home.
    env.insert(QStringLiteral("ZENDRA_HELP_FORMAT"), QStringLiteral("man"));
    p.setProcessEnvironment(env);
    p.start(built(program), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(30000));
    const QString page = QString::fromUtf8(p.readAllStandardOutput());
    // The title is in capitals with its hyphens escaped for the man format: zendra-tables gives
    // ".TH ZENDRA\-TABLES 1 ".
    QVERIFY2(
        page.contains(QStringLiteral(".TH %1 1 ")
                          .arg(QString(program).toUpper().replace('-', QStringLiteral("\\-")))),
        qPrintable(page.left(300)));
    for (const char *section : {".SH NOME\n", ".SH SINOPSE\n", ".SH DESCRIÇÃO\n", ".SH OPÇÕES\n",
                                ".SH EXEMPLOS\n", ".SH SITUAÇÃO DE SAÍDA\n"})
        QVERIFY2(page.contains(QString::fromUtf8(section)), section);
    // Every option of the help has its entry in the page.
    const Run help = run(built(program), {QStringLiteral("--help")});
    // The first section() keeps what follows the heading, the second cuts that at the first empty
    // line, which leaves only the lines of the options.
    const QString options =
        help.out.section(QStringLiteral("\nOpções:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    for (const QString &line : options.split('\n')) {
        // An option's term ends at the first two spaces in a row: "  --demo  text" gives "--demo".
        // Trimming has to come first, or the indent itself would count as the separator and the
        // term would be empty.
        const QString term = line.trimmed().section(QStringLiteral("  "), 0, 0);
        // Lines without this indent and hyphen, such as the continuation of a description, have no
        // entry of their own to look for.
        if (line.startsWith(QStringLiteral("  -")))
            QVERIFY2(page.contains(QStringLiteral(".B ") +
                                   QString(term).replace('-', QStringLiteral("\\-"))),
                     qPrintable(term));
    }
    // The build made the page that gets installed.
    QVERIFY(QFileInfo::exists(qEnvironmentVariable("ZENDRA_BIN_DIR") +
                              QStringLiteral("/../man/%1.1.gz").arg(program)));
}

void TestCommandLine::installedToolsUseEachUsersFolder()
{
    const Installed pc;
    const Run demo =
        pc.as(QStringLiteral("ana"), QStringLiteral("zendra-tables"), {QStringLiteral("--demo")});
    QVERIFY2(demo.status == 0, qPrintable(demo.err));
    QVERIFY2(demo.out.contains(QStringLiteral("Pasta dos dados: ") + pc.folder("ana")),
             qPrintable(demo.out));
    // A call without arguments makes empty tables in the user's folder, which is the contrast to
    // Ana's sample shop below.
    const Run empty = pc.as(QStringLiteral("bruno"), QStringLiteral("zendra-tables"), {});
    QVERIFY2(empty.status == 0, qPrintable(empty.err));
    for (const QString user : {"ana", "bruno"}) {
        for (const char *file : {"ZendraII.ini", "TblSocio.db", "TblAlugFilme.DB"})
            QVERIFY2(QFileInfo::exists(pc.folder(user) + QLatin1String(file)), file);
        // The user's own folder and settings (with the operator code's hash).
        QCOMPARE(QFileInfo(pc.folder(user)).permissions() & 0x7077, QFile::Permissions(0x7000));
        // In Qt's flags the digits of the mask stand for owner, current user, group and others.
        // 0x7077 leaves out the current user's bits, which repeat one of the other sets; 0x7000 is
        // then mode 0700 and 0x6000 is mode 0600.
        QCOMPARE(QFileInfo(pc.folder(user) + "ZendraII.ini").permissions() & 0x7077,
                 QFile::Permissions(0x6000));
    }
    // Nothing may be written beside the programs, where all users would share it.
    QVERIFY(!QFileInfo::exists(pc.path(QStringLiteral("usr/bin/TblSocio.db"))));

    // Each prints from their own tables: the sample shop only in Ana's.
    const QString anaPdf = pc.path(QStringLiteral("ana.csv"));
    const Run ana = pc.as(QStringLiteral("ana"), QStringLiteral("zendra-print"),
                          {QStringLiteral("socio"), anaPdf});
    QVERIFY2(ana.status == 0, qPrintable(ana.err));
    QVERIFY2(ana.out.contains(pc.folder("ana")), qPrintable(ana.out));
    QFile csv(anaPdf);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(csv.readAll().contains("ANA PAULA FERREIRA"));
    const Run bruno = pc.as(QStringLiteral("bruno"), QStringLiteral("zendra-print"),
                            {QStringLiteral("socio"), pc.path(QStringLiteral("bruno.csv"))});
    QVERIFY2(bruno.out.contains(QStringLiteral(": 0 linha(s).")), qPrintable(bruno.out));

    // The copy without PASTA is of the user's tables, in the user's folder.
    const Run copy = pc.as(QStringLiteral("ana"), QStringLiteral("zendra-backup"), {});
    QVERIFY2(copy.status == 0, qPrintable(copy.err));
    // Each copy is a folder of its own below Copias, so a single run leaves exactly one.
    QCOMPARE(QDir(pc.folder("ana") + "Copias").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
             1);
    QVERIFY(!QFileInfo::exists(pc.folder("bruno") + "Copias"));
}

void TestCommandLine::namedFolderMovesTablesAndCopies()
{
    const Installed pc;
    const QString shop = pc.path(QStringLiteral("loja"));
    // The folder named in the settings must exist beforehand, because the tools refuse a missing
    // one instead of making it.
    QDir().mkpath(shop);
    // No tool has run for this user yet, so the folder for the settings file has to be made here
    // too.
    QDir().mkpath(pc.folder("ana"));
    QFile ini(pc.folder("ana") + "ZendraII.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Banco]\nPasta=" + shop.toUtf8() + "\n");
    // Closing flushes the text to disk; the tool is another process and could otherwise read an
    // empty file.
    ini.close();
    const Run demo =
        pc.as(QStringLiteral("ana"), QStringLiteral("zendra-tables"), {QStringLiteral("--demo")});
    QVERIFY2(demo.status == 0, qPrintable(demo.err));
    QVERIFY(QFileInfo::exists(shop + "/TblSocio.db"));
    QVERIFY(!QFileInfo::exists(pc.folder("ana") + "TblSocio.db"));
    const Run copy = pc.as(QStringLiteral("ana"), QStringLiteral("zendra-backup"), {});
    QVERIFY2(copy.status == 0, qPrintable(copy.err));
    QVERIFY(QFileInfo(shop + "/Copias").isDir());
    QVERIFY(!QFileInfo::exists(pc.folder("ana") + "Copias"));
}

void TestCommandLine::missingNamedFolderCreatesNothing()
{
    const Installed pc;
    // Two levels are missing, so the check on "rede" at the end also catches a tool that made only
    // the parent.
    const QString missing = pc.path(QStringLiteral("rede/loja"));
    QDir().mkpath(pc.folder("ana"));
    QFile ini(pc.folder("ana") + "ZendraII.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Banco]\nPasta=" + missing.toUtf8() + "\n");
    ini.close();
    // Taken after the settings file is written, so the final comparison fails on anything a
    // refused tool adds or removes.
    const QStringList before =
        QDir(pc.folder("ana")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    struct Call
    {
        const char *tool;
        QStringList args;
    };
    for (const Call &c : {Call{"zendra-tables", {QStringLiteral("--demo")}},
                          Call{"zendra-print", {QStringLiteral("socio"), pc.path("x.pdf")}},
                          Call{"zendra-backup", {}}}) {
        const Run r = pc.as(QStringLiteral("ana"), QLatin1String(c.tool), c.args);
        // Status 1, not 2: the call itself is well formed and it is the folder that fails.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(missing) && r.err.contains(QStringLiteral("não existe")),
                 qPrintable(r.err));
    }
    QVERIFY(!QFileInfo::exists(pc.path(QStringLiteral("rede"))));
    QVERIFY(!QFileInfo::exists(pc.path(QStringLiteral("x.pdf"))));
    QCOMPARE(QDir(pc.folder("ana")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
