// The operator code as a secret: hashing, the settings file and the tool
// that changes the code.
#include "CheckAt.h"
#include "core/OperatorCode.h"
#include "core/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QPasswordDigestor>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

using namespace core;

namespace {

// Checks how operator codes are hashed, how their hashes are read back from the settings file, and
// how the command line tool replaces them. The tests of core::operatorCode work on strings in
// memory, with pbkdf2Hash() building hashes in the older form for comparison. The settings tests
// write or copy an ini into a temporary directory and load it with Settings::load(). The tool
// tests start the real executable on such a directory, through a pipe or a pseudo terminal, and
// then read the ini again. Two environment variables, ZENDRA_BIN_DIR and ZENDRA_SOURCE_DIR, must
// point to the built programs and to the source tree.
QString binDir()
{
    return qEnvironmentVariable("ZENDRA_BIN_DIR");
}

// The settings file as shipped (the copy beside the executable may already
// carry a code changed by the shop).
QString shippedIni()
{
    return qEnvironmentVariable("ZENDRA_SOURCE_DIR") + QStringLiteral("/resources/ZendraII.ini");
}

// A file that cannot be opened reads as empty, so a caller that looks for the absence of some text
// has to check for an empty result first.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The default argument is evaluated at the call, so a failure is reported at the caller's line and
// not in this helper. The file is closed on return, before the settings or the tool read it.
void writeFile(const QString &path, const QByteArray &bytes,
               std::source_location where = std::source_location::current())
{
    QFile file(path);
    if (checkAt(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "file.open()", where))
        file.write(bytes);
}

// A hash of the older form, as earlier versions wrote it.
QString pbkdf2Hash(const QString &code, int iterations)
{
    // A fixed salt gives the same hash on each run, unlike operatorCode::hash().
    const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                              code.toUtf8(), salt, iterations, 32);
    // Four fields parted by colons: scheme, iterations, salt and key. Base64 has no colon, so
    // splitting at colons gives back exactly these four.
    return QStringLiteral("pbkdf2-sha256:%1:%2:%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

struct ToolRun
{
    // Stays at -1 when the tool does not start, and is set to it after a crash. The tool's own
    // codes in these tests are 0, 1 and 2, so the two cannot be confused.
    int exitCode = -1;
    QByteArray errors;
};

ToolRun runTool(const QStringList &args, const QByteArray &input)
{
    QProcess tool;
    tool.start(QDir(binDir()).filePath(QStringLiteral("zendra-operator-code")), args);
    ToolRun run;
    if (!tool.waitForStarted())
        return run;
    tool.write(input);
    // Gives the tool its end of input. Without it, the "no input" row would leave the tool waiting
    // for a line.
    tool.closeWriteChannel();
    tool.waitForFinished(60000);
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.errors = tool.readAllStandardError();
    return run;
}

} // namespace

class TestOperatorCode : public QObject
{
    Q_OBJECT
private slots:
    void hashMatchesOnlyTheExactCode_data();
    void hashMatchesOnlyTheExactCode();
    void hashesAreSalted();
    void malformedHashNeverMatches_data();
    void malformedHashNeverMatches();
    void newHashesAreArgon2idInStandardForm();
    void olderHashCheckedWithinItsCostsOnly_data();
    void olderHashCheckedWithinItsCostsOnly();
    void commaInSettingsTextKept();
    void shippedSettingsHoldNoClearCode();
    void badSettingsFilesGiveDefaults_data();
    void badSettingsFilesGiveDefaults();
    void toolChangesTheCode();
    void toolRefusesBadInput_data();
    void toolRefusesBadInput();
    void toolAsksTwiceWithoutEchoOnATerminal_data();
    void toolAsksTwiceWithoutEchoOnATerminal();
};

void TestOperatorCode::hashMatchesOnlyTheExactCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    // Nothing is normalised before hashing: letter case, blanks at either end and accents all
    // count.
    QTest::newRow("same code") << QStringLiteral("Código 7") << true;
    QTest::newRow("lower case") << QStringLiteral("código 7") << false;
    QTest::newRow("trailing blank") << QStringLiteral("Código 7 ") << false;
    QTest::newRow("leading blank") << QStringLiteral(" Código 7") << false;
    QTest::newRow("without accent") << QStringLiteral("Codigo 7") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestOperatorCode::hashMatchesOnlyTheExactCode()
{
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    // Static, so the costly hash is made once and shared by all the data rows.
    static const QString stored = operatorCode::hash(QStringLiteral("Código 7"));
    QVERIFY(operatorCode::isWellFormed(stored));
    QCOMPARE(operatorCode::matches(typed, stored), matches);
}

void TestOperatorCode::hashesAreSalted()
{
    const QString a = operatorCode::hash(QStringLiteral("ZENDRA"));
    const QString b = operatorCode::hash(QStringLiteral("ZENDRA"));
    // The same code gives two different strings because each call uses its own salt. Hashes can
    // therefore not be compared with each other; matches() has to be asked, as below.
    QVERIFY(a != b);
    QVERIFY(!a.contains(QStringLiteral("ZENDRA")));
    QVERIFY(operatorCode::matches(QStringLiteral("ZENDRA"), a));
    QVERIFY(operatorCode::matches(QStringLiteral("ZENDRA"), b));
    QVERIFY(!operatorCode::matches(QStringLiteral("zendra"), a));
}

void TestOperatorCode::malformedHashNeverMatches_data()
{
    // 100000 iterations is an accepted count, so this hash is good as it stands. Each older-form
    // row below spoils one thing in it, and that one thing must be the reason for the refusal.
    const QString good = pbkdf2Hash(QStringLiteral("ZENDRA"), 100000);
    const QStringList parts = good.split(QLatin1Char(':'));
    const QString argon = operatorCode::hash(QStringLiteral("ZENDRA"));
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    // An empty stored value must not be opened by typing nothing.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("the code itself") << QStringLiteral("ZENDRA") << QStringLiteral("ZENDRA");
    QTest::newRow("garbage") << QStringLiteral("@@@:::") << QStringLiteral("ZENDRA");
    QTest::newRow("other scheme")
        << QStringList{QStringLiteral("md5"), parts[1], parts[2], parts[3]}.join(QLatin1Char(':'))
        << QStringLiteral("ZENDRA");
    QTest::newRow("iterations zero")
        << QStringList{parts[0], QStringLiteral("0"), parts[2], parts[3]}.join(QLatin1Char(':'))
        << QStringLiteral("ZENDRA");
    // 99999999999 does not fit in a 32-bit integer, whose largest value is 2147483647, so this
    // also covers a number that overflows while it is read.
    QTest::newRow("iterations absurd")
        << QStringList{parts[0], QStringLiteral("99999999999"), parts[2], parts[3]}.join(
               QLatin1Char(':'))
        << QStringLiteral("ZENDRA");
    QTest::newRow("salt not base64")
        << QStringList{parts[0], parts[1], QStringLiteral("!!??"), parts[3]}.join(QLatin1Char(':'))
        << QStringLiteral("ZENDRA");
    // A 32-byte key is 44 characters of Base64. The first 20 are still valid Base64 but decode to
    // just 15 bytes.
    QTest::newRow("key cut short")
        << QStringList{parts[0], parts[1], parts[2], parts[3].left(20)}.join(QLatin1Char(':'))
        << QStringLiteral("ZENDRA");
    QTest::newRow("empty key") << QStringList{parts[0], parts[1], parts[2], QString()}.join(
                                      QLatin1Char(':'))
                               << QString();
    QTest::newRow("extra field") << good + QStringLiteral(":x") << QStringLiteral("ZENDRA");
    // Argon2 with costs or a variant other than ours is refused, never run.
    const auto argonWith = [&argon](const char *from, const char *to) {
        // replace() changes nothing when the text is not found. Should the default costs change,
        // the row would hold a good hash and fail the test's isWellFormed() check, so a stale row
        // shows itself.
        QString changed = argon;
        return changed.replace(QLatin1String(from), QLatin1String(to));
    };
    // Argon2 counts memory in KiB: 4194304 KiB are 4 GiB. Computing such a hash before refusing it
    // would tie up the machine at the operator check.
    QTest::newRow("argon2 with 4 GiB") << argonWith("m=19456", "m=4194304") << "ZENDRA";
    QTest::newRow("argon2 with 1000 passes") << argonWith("t=2", "t=1000") << "ZENDRA";
    QTest::newRow("argon2 with 1 KiB") << argonWith("m=19456", "m=8") << "ZENDRA";
    QTest::newRow("argon2 with 4 lanes") << argonWith("p=1", "p=4") << "ZENDRA";
    QTest::newRow("argon2i") << argonWith("$argon2id$", "$argon2i$") << "ZENDRA";
    // Argon2 writes its version as a decimal number: 19 is 0x13, version 1.3, and 16 is 0x10,
    // version 1.0.
    QTest::newRow("argon2 version 16") << argonWith("v=19", "v=16") << "ZENDRA";
    QTest::newRow("argon2 key cut short") << argon.left(argon.size() - 10) << "ZENDRA";
    // The text after the key makes a sixth "$", so the hash may not be accepted on its good
    // beginning alone.
    QTest::newRow("argon2 trailing bytes") << argon + QStringLiteral("$x") << "ZENDRA";
}

void TestOperatorCode::newHashesAreArgon2idInStandardForm()
{
    const QString h = operatorCode::hash(QStringLiteral("Balcão 2"));
    // 19456 KiB of memory, which is 19 MiB, two passes and one lane. These are the costs that the
    // altered Argon2 rows start from, so both places change together.
    QVERIFY2(h.startsWith(QLatin1String("$argon2id$v=19$m=19456,t=2,p=1$")), qPrintable(h));
    // One "$" at the start and four between the scheme, version, costs, salt and key.
    QCOMPARE(h.count(QLatin1Char('$')), 5);
    // A fresh hash must not ask to be made again, or a caller that follows the flag would rewrite
    // the settings after each correct code.
    QVERIFY(!operatorCode::check(QStringLiteral("Balcão 2"), h).needsRehash);
    QVERIFY(operatorCode::check(QStringLiteral("Balcão 2"), h).matches);
    QVERIFY(!operatorCode::matches(QStringLiteral("Balcao 2"), h));
}

void TestOperatorCode::olderHashCheckedWithinItsCostsOnly_data()
{
    QTest::addColumn<int>("iterations");
    QTest::addColumn<bool>("accepted");
    // The rows sit on both sides of each limit: 100000 and 1000000 are still accepted, 99999 and
    // 1000001 are not.
    QTest::newRow("1,000") << 1000 << false;
    QTest::newRow("99,999") << 99999 << false;
    QTest::newRow("100,000") << 100000 << true;
    QTest::newRow("1,000,000") << 1000000 << true;
    QTest::newRow("1,000,001") << 1000001 << false;
}

// Accepted: it matches and asks to be made again. Refused: no code matches.
void TestOperatorCode::olderHashCheckedWithinItsCostsOnly()
{
    QFETCH(int, iterations);
    QFETCH(bool, accepted);
    const QString old = pbkdf2Hash(QStringLiteral("ZENDRA"), iterations);
    // A hash outside the limits counts as malformed, although its key was derived correctly from
    // the code.
    QCOMPARE(operatorCode::isWellFormed(old), accepted);
    const secretHash::Check right = operatorCode::check(QStringLiteral("ZENDRA"), old);
    QCOMPARE(right.matches, accepted);
    QCOMPARE(right.needsRehash, accepted);
    const secretHash::Check wrong = operatorCode::check(QStringLiteral("zendra"), old);
    QVERIFY(!wrong.matches);
    // A wrong code must not ask for a new hash: a caller acting on the flag alone would store the
    // hash of what was typed.
    QVERIFY(!wrong.needsRehash);
}

// The standard form's commas, and those of a shop's address, survive an ini
// written by hand without quotes.
void TestOperatorCode::commaInSettingsTextKept()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZendraII.ini"));
    const QString h = operatorCode::hash(QStringLiteral("ZENDRA"));
    // The costs "m=19456,t=2,p=1" hold two commas and the address one. A reader that takes an
    // unquoted comma as a list separator, as QSettings does, has to put the parts together again.
    writeFile(ini, "[Zendra]\nFirmAddressLine=Rua A, 100 - Centro\nOperatorCodeHash=" +
                       h.toLatin1() + "\n");
    const Settings s = Settings::load(ini);
    QCOMPARE(s.operatorCodeHash, h);
    QCOMPARE(s.firmAddressLine, QStringLiteral("Rua A, 100 - Centro"));
    QVERIFY(operatorCode::matches(QStringLiteral("ZENDRA"), s.operatorCodeHash));
}

void TestOperatorCode::malformedHashNeverMatches()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    // Refused twice over: the form is recognised as bad, and matches() called on its own says no
    // as well, so callers need not ask isWellFormed() first.
    QVERIFY(!operatorCode::isWellFormed(stored));
    QVERIFY(!operatorCode::matches(typed, stored));
}

void TestOperatorCode::shippedSettingsHoldNoClearCode()
{
    const QString ini = shippedIni();
    const QByteArray bytes = readAll(ini);
    // Without this, an unreadable file would pass the checks below, which look for text that must
    // not be there.
    QVERIFY2(!bytes.isEmpty(), qPrintable(ini));
    QCOMPARE(readAll(QDir(binDir()).filePath(QStringLiteral("ZendraII.ini"))).isEmpty(), false);
    QVERIFY(!bytes.contains("=ZENDRA\n"));
    QVERIFY(!bytes.contains("OperatorCode="));
    const Settings s = Settings::load(ini);
    QVERIFY(operatorCode::isWellFormed(s.operatorCodeHash));
    QVERIFY(operatorCode::matches(QStringLiteral("ZENDRA"), s.operatorCodeHash));
    QVERIFY(!s.operatorCodeHash.contains(QStringLiteral("ZENDRA")));
}

void TestOperatorCode::badSettingsFilesGiveDefaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    // False in each row: a damaged or absent file must not open the program.
    QTest::addColumn<bool>("shippedCodeAccepted");
    // Without a readable hash no code opens the program: there is no built-in one.
    QTest::newRow("missing") << QStringLiteral("missing") << QByteArray() << false;
    QTest::newRow("empty") << QStringLiteral("file") << QByteArray() << false;
    // A directory bearing the ini's name stands where the file should be, so opening it as a file
    // fails.
    QTest::newRow("unreadable") << QStringLiteral("directory") << QByteArray() << false;
    // The length is given because the content begins with a zero byte; without it QByteArray would
    // stop there and the row would be the same as "empty".
    QTest::newRow("garbage bytes")
        << QStringLiteral("file") << QByteArray("\x00\xff\xfe[[[=\x01\x02\n\n\xc3", 12) << false;
    QTest::newRow("malformed hash")
        << QStringLiteral("file") << QByteArray("[Zendra]\nOperatorCodeHash=pbkdf2-sha256:1:2:3\n")
        << false;
    QTest::newRow("clear code as hash")
        << QStringLiteral("file") << QByteArray("[Zendra]\nOperatorCodeHash=ZENDRA\n") << false;
}

void TestOperatorCode::badSettingsFilesGiveDefaults()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(bool, shippedCodeAccepted);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZendraII.ini"));
    // The kind "missing" falls through both branches, so load() gets a path where nothing exists.
    if (kind == QLatin1String("file"))
        writeFile(ini, content);
    else if (kind == QLatin1String("directory"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ZendraII.ini")));

    const Settings s = Settings::load(ini);
    const Settings d = Settings::defaults();
    // Loading reports no error; the texts that could not be read take their default values.
    QCOMPARE(s.authorSignature, d.authorSignature);
    QCOMPARE(s.authorName, d.authorName);
    QCOMPARE(s.authorEmail, d.authorEmail);
    QCOMPARE(s.authorWebAddress, d.authorWebAddress);
    QCOMPARE(s.firmName, d.firmName);
    QCOMPARE(s.firmAddressLine, d.firmAddressLine);
    QCOMPARE(operatorCode::matches(QStringLiteral("ZENDRA"), s.operatorCodeHash),
             shippedCodeAccepted);
    // Typing the stored text itself must not match either, which catches a plain comparison of the
    // two strings.
    if (!shippedCodeAccepted)
        QVERIFY(!operatorCode::matches(s.operatorCodeHash, s.operatorCodeHash));
}

void TestOperatorCode::toolChangesTheCode()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZendraII.ini"));
    QVERIFY(QFile::copy(shippedIni(), ini));
    // QFile::copy() carries the permissions over, so a copy of a read-only source file could not
    // be rewritten by the tool.
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);

    // The blank before the line end belongs to the code: "Balcão 2 " must match afterwards and
    // "Balcão 2" must not.
    const ToolRun run = runTool({dir.path()}, QByteArrayLiteral("Balcão 2 \n"));
    QVERIFY2(run.exitCode == 0, run.errors.constData());

    const QByteArray bytes = readAll(ini);
    // Just the ASCII beginning is searched for, so the check does not depend on how "ã" would be
    // encoded in the file.
    QVERIFY(!bytes.contains("Balc"));
    const Settings s = Settings::load(ini);
    QVERIFY(operatorCode::matches(QStringLiteral("Balcão 2 "), s.operatorCodeHash));
    QVERIFY(!operatorCode::matches(QStringLiteral("Balcão 2"), s.operatorCodeHash));
    QVERIFY(!operatorCode::matches(QStringLiteral("ZENDRA"), s.operatorCodeHash));
    // The other settings are kept.
    QCOMPARE(s.firmName, Settings::defaults().firmName);
    QVERIFY(bytes.contains("FirmAddressLine"));

    // A second change replaces the first.
    QCOMPARE(runTool({dir.path()}, QByteArrayLiteral("OUTRO1\r\n")).exitCode, 0);
    const Settings again = Settings::load(ini);
    QVERIFY(operatorCode::matches(QStringLiteral("OUTRO1"), again.operatorCodeHash));
    QVERIFY(!operatorCode::matches(QStringLiteral("Balcão 2 "), again.operatorCodeHash));
}

void TestOperatorCode::toolRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    // Exit code 2 stands for wrong arguments, and 1 for a directory or code that the tool refuses.
    // DIR is a placeholder that the test replaces with its temporary directory.
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--pasta"), QStringLiteral("DIR")} << QByteArray("X\n") << 2;
    QTest::newRow("two directories")
        << QStringList{QStringLiteral("DIR"), QStringLiteral("b")} << QByteArray("X\n") << 2;
    QTest::newRow("directory missing")
        << QStringList{QStringLiteral("DIR/nao-existe")} << QByteArray("X\n") << 1;
    QTest::newRow("no input") << QStringList{QStringLiteral("DIR")} << QByteArray() << 1;
    QTest::newRow("blank code") << QStringList{QStringLiteral("DIR")} << QByteArray("\n") << 1;
    QTest::newRow("one character") << QStringList{QStringLiteral("DIR")} << QByteArray("7\n") << 1;
    // "Balcã" is five characters but six bytes in UTF-8, so a length check that counted bytes
    // would take it for one longer.
    QTest::newRow("five characters")
        << QStringList{QStringLiteral("DIR")} << QByteArray("Balcã\n") << 1;
    QTest::newRow("overlong code")
        << QStringList{QStringLiteral("DIR")} << QByteArray(300, 'A') + '\n'
        << 1;
}

void TestOperatorCode::toolRefusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZendraII.ini"));
    writeFile(ini, "[Zendra]\nFirmName=Loja\n");
    // Done here because the temporary directory does not exist yet when the data rows are built.
    // The replacement works inside a longer path too, as in "DIR/nao-existe".
    for (QString &arg : args)
        arg.replace(QStringLiteral("DIR"), dir.path());

    const ToolRun run = runTool(args, input);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(!run.errors.isEmpty());
    // Nothing was written.
    QCOMPARE(readAll(ini), QByteArray("[Zendra]\nFirmName=Loja\n"));
}

void TestOperatorCode::toolAsksTwiceWithoutEchoOnATerminal_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("both the same") << QByteArray("Segredo 9") << QByteArray("Segredo 9") << 0;
    // The second entry differs in its last character, so the tool must refuse the change, and the
    // old settings stay.
    QTest::newRow("they differ") << QByteArray("Segredo 9") << QByteArray("Segredo 8") << 1;
}

void TestOperatorCode::toolAsksTwiceWithoutEchoOnATerminal()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a pseudo terminal");
#else
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZendraII.ini"));
    writeFile(ini, "[Zendra]\nFirmName=Loja\n");

    // The tool's standard input is the terminal side of a pseudo terminal;
    // whatever the terminal echoes comes back on our side.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    // Both calls must succeed before the other side can be opened, which happens when the tool
    // starts.
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const QString terminal = QString::fromLocal8Bit(ptsname(master));
    QProcess tool;
    tool.setStandardInputFile(terminal);
    tool.start(QDir(binDir()).filePath(QStringLiteral("zendra-operator-code")), {dir.path()});
    QVERIFY(tool.waitForStarted());
    QByteArray prompts;
    auto waitFor = [&](const char *text) {
        // Waits up to ten seconds for each piece of output, since a prompt may come in several
        // reads. Text read earlier stays in prompts and is searched again on the next call.
        while (!prompts.contains(text) && tool.waitForReadyRead(10000))
            prompts += tool.readAllStandardError();
        prompts += tool.readAllStandardError();
        return prompts.contains(text);
    };
    // waitForReadyRead() watches the current read channel, which is standard output by default,
    // while the prompts come on standard error. This has to stand before the first waitFor().
    tool.setReadChannel(QProcess::StandardError);
    QVERIFY(waitFor("Novo"));
    // Written after the prompt has appeared: text sent earlier could be echoed by the terminal
    // before the tool has turned its echo off.
    QVERIFY(::write(master, first + "\n", first.size() + 1) == first.size() + 1);
    QVERIFY(waitFor("Repita"));
    QVERIFY(::write(master, second + "\n", second.size() + 1) == second.size() + 1);
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), exitCode);

    // Without this the last read() would block once the echoed bytes are used up. Now it returns
    // -1 and the loop ends.
    fcntl(master, F_SETFL, O_NONBLOCK);
    QByteArray echoed;
    char buffer[512];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        echoed.append(buffer, n);
    ::close(master);
    // Both entries begin with "Segredo", so this one search covers the first and the second.
    QVERIFY2(!echoed.contains("Segredo"), echoed.constData());

    const Settings s = Settings::load(ini);
    // When the entries differ, the code typed first must not match either, so it was not stored
    // before the repetition was compared.
    QCOMPARE(operatorCode::matches(QString::fromLatin1(first), s.operatorCodeHash), exitCode == 0);
    QVERIFY(!readAll(ini).contains("Segredo"));
#endif
}

// No windows are needed here, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestOperatorCode)
#include "tst_operatorcode.moc"
