// libpq is the server engine's alone: a shop on its files never maps it (nor
// what it brings), a shop on a server loads it at its first connection, and
// a computer without it is told so in the error box. Each case runs in a
// child process (this program again), so that no other case's connection
// has loaded it already.

#include "ProgramDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

namespace {

constexpr char childVariable[] = "ZENDRA_LIBPQ_CHILD"; // files | server | missing

bool libpqMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/libpq.so");
}

void addMember(TDTModulo &m, const QString &name)
{
    m.TblSocio1.append();
    m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(name);
    m.TblSocio1.post();
}

// What the parent reads: one line of words.
int report(const QStringList &words)
{
    std::printf("%s\n", qPrintable(words.join(QLatin1Char(' '))));
    return 0;
}

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

int runChild(const QByteArray &kind)
{
    const bool before = libpqMapped();
    if (kind == "missing") {
        QTemporaryDir dir;
        TDTModulo m;
        QStringList errors;
        m.onError = [&](const QString &e) { errors << e; };
        m.setServer(QStringLiteral("host=/nonexistent dbname=locadora"));
        m.DataModuleCreate(dir.path());
        const bool closed = !m.TblSocio1.active() && !m.QryAluguel.active();
        std::printf("%d %d\n%s\n", int(errors.size()), closed ? 1 : 0,
                    qPrintable(errors.value(0)));
        return 0;
    }
    const ProgramDir::Engine engine =
        kind == "server" ? ProgramDir::Engine::Server : ProgramDir::Engine::Files;
    ProgramDir dir(engine);
    TDTModulo &m = dir.openModule();
    addMember(m, QStringLiteral("ANA"));
    const int stored = int(dir.rows(QStringLiteral("TblSocio")).size());
    return report({flag(before), flag(libpqMapped()),
                   QString::number(stored)});
}

QString runInChild(const QByteArray &kind, const QString &libraryPath = QString())
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), QString::fromLatin1(kind));
    if (!libraryPath.isEmpty())
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryPath);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return QStringLiteral("child failed: ") +
               QString::fromLocal8Bit(child.readAllStandardError()).right(2000);
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

} // namespace

class TestLibPq : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral("/proc/self/maps")))
            QSKIP("the loaded libraries are read from /proc");
    }

    // Start-up, an opening and a post on the files: libpq is never mapped,
    // and this program (linked as the store is) does not bring it either.
    void filesNeverLoadLibpq()
    {
        QCOMPARE(runInChild("files"), QStringLiteral("0 0 1"));
    }

    // The shipped programs do not bring it at their start either.
    void programsDoNotLinkLibpq_data()
    {
        QTest::addColumn<QString>("program");
        for (const char *name : {"ZendraII", "zendra-tables", "zendra-print", "zendra-backup",
                                 "zendra-painel", "zendra-operator-code"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void programsDoNotLinkLibpq()
    {
        QFETCH(QString, program);
        const QString bin = qEnvironmentVariable("ZENDRA_BIN_DIR");
        const QString path = bin + QLatin1Char('/') + program;
        if (bin.isEmpty() || !QFile::exists(path))
            QSKIP("the programs are not built here (ZENDRA_BIN_DIR)");
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {path});
        if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
            QSKIP("ldd cannot read the program");
        const QByteArray libraries = ldd.readAllStandardOutput();
        QVERIFY(libraries.contains("libQt6Core"));
        QVERIFY2(!libraries.contains("libpq."), libraries.constData());
    }

    // [Banco] Servidor= set: loaded at the first connection, and the store
    // works on the server as before.
    void serverLoadsLibpqAtItsFirstConnection()
    {
        if (ProgramDir::testServer().isEmpty())
            QSKIP("no test server (ZENDRA_TEST_PG)");
        QCOMPARE(runInChild("server"), QStringLiteral("0 1 1"));
    }

    // A libpq.so.5 found first that is no libpq (or none at all): one clear
    // message in the error box, every data set left closed, no crash.
    void missingLibpqIsToldInPortuguese()
    {
#ifndef ZENDRA_NOT_LIBPQ_DIR
        QSKIP("no stand-in library on this platform");
#else
        const QStringList lines =
            runInChild("missing", QStringLiteral(ZENDRA_NOT_LIBPQ_DIR)).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("1 1"));
        QVERIFY2(lines.value(1).contains(
                     QStringLiteral("a biblioteca do PostgreSQL (libpq) não foi encontrada")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
#endif
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (const QByteArray kind = qgetenv(childVariable); !kind.isEmpty())
        return runChild(kind);
    TestLibPq test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_libpq.moc"
