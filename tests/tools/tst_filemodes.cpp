// What the program's tools leave on disk is kept from the PC's other
// accounts, whatever the account's umask: owner only, or owner and group
// when the shop folder is group-writable.

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QString tool(const char *name)
{
    return qEnvironmentVariable("ZENDRA_BIN_DIR") + QLatin1Char('/') + QLatin1String(name);
}

// Runs a tool and returns its exit code, or -1 if it did not start or crashed. Its standard error
// goes straight to the log of the test, where it explains a failed status.
int run(const char *name, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(tool(name), args);
    if (!p.waitForStarted())
        return -1;
    p.write(input);
    // Gives the tool the end of its input; one that reads a code from standard input would
    // otherwise go on waiting.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Keeps the setuid, setgid and sticky bits along with the permissions, so a setgid folder reads as
// 02775. The -1 for a path that cannot be read equals no real mode.
int modeOf(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A copy of shop taken and restored at once with zendra-backup: the copy's
// folder, empty when either failed.
QString copyAndRestore(const QString &shop)
{
    // Expects a shop without earlier copies, as it takes the first folder found in Copias. With
    // none there, value(0) yields an empty QFileInfo and so an empty path.
    if (run("zendra-backup", {shop}) != 0)
        return QString();
    const QString copy =
        QDir(shop + QStringLiteral("/Copias")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)
            .value(0)
            .filePath();
    if (copy.isEmpty() || run("zendra-backup", {QStringLiteral("--restaurar"), copy, shop}) != 0)
        return QString();
    return copy;
}

// Restores the test's own umask.
struct Umask
{
    // umask() sets the new mask and returns the previous one. The tools inherit it when they are
    // started, so the object must exist before run() is called; its destructor also covers the
    // early return of a failed check.
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

} // namespace

// Runs the real tools on a temporary shop folder under a chosen umask and reads the resulting
// modes back with stat(). One test walks through everything made in a fresh folder, the other
// loosens the modes of existing files and checks that rewriting respects them. Both use
// copyAndRestore(), so copies and restored tables are covered too.
class TestFileModes : public QObject
{
    Q_OBJECT

private slots:
    void everythingMadeIsPrivate_data();
    void everythingMadeIsPrivate();
    void existingFilesKeepTheirModes();
};

// The folder's group write bit decides the expected modes, not the umask. Under umask 022 a file
// created as 0660 would end up as 0640, so the third row passes only if the tool sets the mode
// itself.
void TestFileModes::everythingMadeIsPrivate_data()
{
    QTest::addColumn<int>("userMask");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("dirMode");
    QTest::newRow("umask 022, private folder") << 022 << 0755 << 0600 << 0700;
    QTest::newRow("umask 002, private folder") << 002 << 0755 << 0600 << 0700;
    QTest::newRow("umask 022, group folder") << 022 << 0775 << 0660 << 0770;
    QTest::newRow("umask 002, group folder") << 002 << 02775 << 0660 << 02770;
}

void TestFileModes::everythingMadeIsPrivate()
{
    QFETCH(int, userMask);
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(int, dirMode);
    QTemporaryDir tmp;
    const QString shop = tmp.filePath(QStringLiteral("loja"));
    QVERIFY(QDir().mkdir(shop));
    // mkdir() is subject to the umask, so the folder's mode is set explicitly, before the mask of
    // the row takes effect.
    QCOMPARE(::chmod(QFile::encodeName(shop).constData(), mode_t(folderMode)), 0);
    Umask mask{mode_t(userMask)};
    QCOMPARE(run("zendra-tables", {QStringLiteral("--demo"), shop}), 0);
    QCOMPARE(run("zendra-operator-code", {shop}, "SEGREDO1\n"), 0);
    const QString copy = copyAndRestore(shop);
    QVERIFY(!copy.isEmpty());
    const QString out = tmp.filePath(QStringLiteral("saida"));
    QVERIFY(QDir().mkdir(out));
    // The exports are written into the shop folder so that the walk below finds them as well.
    QCOMPARE(run("zendra-print", {QStringLiteral("socio"), shop, shop + QStringLiteral("/s.pdf")}),
             0);
    QCOMPARE(run("zendra-print", {QStringLiteral("socio"), shop, shop + QStringLiteral("/s.csv")}),
             0);

    int files = 0;
    QStringList wrong;
    // Hidden entries are included, so a leftover temporary file with a loose mode is caught too.
    QDirIterator it(shop, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Folders are compared without the special bits, 02770 as 0770, because setgid may be
        // inherited from the parent. Files are compared with all bits.
        const int want = info.isDir() ? (dirMode & 0777) : fileMode;
        const int have = modeOf(info.filePath()) & (info.isDir() ? 0777 : 07777);
        if (have != want)
            wrong << QStringLiteral("%1 %2").arg(have, 0, 8).arg(info.filePath().mid(shop.size()));
        files += info.isFile();
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    // Without a minimum, a walk that found nothing would pass with an empty list of wrong modes.
    QVERIFY2(files >= 18, qPrintable(QString::number(files))); // 4 tables, 2 copies of them, ini, exports
    // The iterator does not return the shop folder itself, so its mode is checked apart, setgid
    // bit included.
    QCOMPARE(modeOf(shop), folderMode);
}

// A shop that chose its modes keeps them: the tables and the ini written again.
void TestFileModes::existingFilesKeepTheirModes()
{
    QTemporaryDir tmp;
    const QString shop = tmp.filePath(QStringLiteral("loja"));
    QVERIFY(QDir().mkdir(shop));
    Umask mask{022};
    QCOMPARE(run("zendra-tables", {shop}), 0);
    QCOMPARE(run("zendra-operator-code", {shop}, "SEGREDO1\n"), 0);
    const QStringList kept = {QStringLiteral("TblSocio.db"), QStringLiteral("ZendraII.ini")};
    for (const QString &name : kept)
        QCOMPARE(::chmod(QFile::encodeName(shop + '/' + name).constData(), 0644), 0);
    // The second code makes the tool write the ini again, and that is the moment its chosen mode
    // could be lost.
    QCOMPARE(run("zendra-operator-code", {shop}, "SEGREDO2\n"), 0);
    const QString copy = copyAndRestore(shop);
    QVERIFY(!copy.isEmpty());
    QCOMPARE(modeOf(shop + QStringLiteral("/ZendraII.ini")), 0644);
    // This table was not given another mode, so it must still be private after the restore.
    QCOMPARE(modeOf(shop + QStringLiteral("/TblFilme.db")), 0600);
}

QTEST_GUILESS_MAIN(TestFileModes)
#include "tst_filemodes.moc"
