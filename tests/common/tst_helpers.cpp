// The test helpers' own failures land on the test's line, never on the
// helper's, and never pass unseen: a window awaited by whenShown that its
// test never shows, a fixture's failed check, a fixture's failed statement.
// Each case runs in a child (this program again) whose report is read back.

#include "CheckAt.h"
#include "ProgramDir.h"
#include "WhenShown.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QTest>
#include <cstdio>

namespace {

constexpr char childVariable[] = "ZENDRA_HELPERS_CHILD"; // the child's test functions

// A fixture step that checks what it was given.
void fixtureStep(bool fine, std::source_location where = std::source_location::current())
{
    checkAt(fine, "the fixture's condition", where);
}

void sayLine(int line)
{
    std::printf("LINE %d\n", line);
    std::fflush(stdout);
}

} // namespace

// The cases, each run alone in the child; `later` is where a failure that
// comes after its test has ended shows.
class Child : public QObject
{
    Q_OBJECT
private slots:
    void windowNeverShown()
    {
        QWidget never;
        sayLine(__LINE__ + 1);
        whenShown(&never, [] {});
    }
    void later() { QTest::qWait(100); }
    void windowAnsweredAndClosed()
    {
        QDialog dialog;
        bool answered = false;
        whenShown(&dialog, [&] { answered = true; }); // left open: closed for it
        dialog.exec();
        QVERIFY(answered);
    }
    void fixtureCheckFails()
    {
        sayLine(__LINE__ + 1);
        fixtureStep(false);
    }
    void fixtureStatementFails()
    {
        ProgramDir dir;
        QVERIFY(dir.ok());
        sayLine(__LINE__ + 1);
        dir.exec(QStringLiteral("TblSocio"), QStringLiteral("INSERT INTO TabelaNenhuma VALUES (1)"));
    }
};

class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void failuresNameTheTestsLine_data();
    void failuresNameTheTestsLine();
};

void TestHelpers::failuresNameTheTestsLine_data()
{
    QTest::addColumn<QString>("functions");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("said");
    QTest::newRow("a window its test never shows") << "windowNeverShown later" << true
                                                   << "never came up in it";
    QTest::newRow("a window answered, left open") << "windowAnsweredAndClosed" << false << "";
    QTest::newRow("a fixture's check") << "fixtureCheckFails" << true << "the fixture's condition";
    QTest::newRow("a fixture's statement") << "fixtureStatementFails" << true << "TabelaNenhuma";
}

void TestHelpers::failuresNameTheTestsLine()
{
    QFETCH(QString, functions);
    QFETCH(bool, fails);
    QFETCH(QString, said);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), functions);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    QCOMPARE(child.exitCode() != 0, fails);
    if (!fails)
        return;
    QVERIFY2(out.contains(said), qPrintable(out));
    const qsizetype at = out.indexOf(QStringLiteral("LINE "));
    QVERIFY2(at >= 0, qPrintable(out));
    const QString line = out.mid(at + 5).section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(out.contains(QStringLiteral("tst_helpers.cpp(%1)").arg(line)), qPrintable(out));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QByteArray child = qgetenv(childVariable);
    if (!child.isEmpty()) {
        Child cases;
        QStringList args{QCoreApplication::applicationFilePath()};
        args += QString::fromLocal8Bit(child).split(QLatin1Char(' '));
        return QTest::qExec(&cases, args);
    }
    TestHelpers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helpers.moc"
