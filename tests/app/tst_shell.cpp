// The application shell driven as the operator would: the operator check,
// start-up, the main window, the about window, the calendar and the desk
// services.
#include "ProgramDir.h"
#include "WhenShown.h"
#include "app/Startup.h"
#include "app/UnitCalend.h"
#include "app/UnitMenu.h"
#include "app/UnitSenha.h"
#include "app/UnitSobre.h"
#include "backup/CopyFolder.h"
#include "backup/FileLock.h"
#include "core/OperatorCode.h"
#include "core/Settings.h"
#include "counter/CopiesWindow.h"
#include "counter/CounterWindow.h"
#include "queries/UnitConsultas.h"
#include "registers/UnitCstFilme.h"
#include "registers/UnitFilme.h"
#include "registers/UnitSocio.h"
#include "rentals/UnitAlug.h"
#include "rentals/UnitAluguel.h"
#include "rentals/UnitCstDevoluc.h"
#include "rentals/UnitDevoluc.h"
#include "store/Clock.h"
#include "ui/Form.h"
#include "ui/HelpViewer.h"
#include "ui/Language.h"
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

// Types a code as the operator does: the old text selected and replaced.
void typeCode(QLineEdit *edit, const QString &code)
{
    edit->setFocus();
    // A refused code stays in the box, so the old text must go before the next attempt. Without
    // this, "ZENDRA" tried after "ZENDR" would reach the check as "ZENDRZENDRA". With an empty
    // code keyClicks sends nothing and the box is left empty.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, code);
}

// Types code and confirms; a refused code is then cancelled, an accepted one
// leads to onMainWindow once the main window shows.
void answerOperatorCheck(const QString &code, std::function<void()> onMainWindow)
{
    typeCode(FrmSenha->Edit1, code);
    QTest::mouseClick(FrmSenha->BitBtn1, Qt::LeftButton);
    // mouseClick returns after the click has been handled, so a check still visible here has
    // refused the code. Cancelling it ends the modal check; otherwise runZendra, which is waiting
    // for it, would not return to the test.
    if (FrmSenha->isVisible()) {
        QTest::mouseClick(FrmSenha->BitBtn2, Qt::LeftButton);
        return;
    }
    // This just hands the callback on: the main window shows after the present handler has
    // returned and the check has closed. The callback usually captures test locals by reference,
    // which holds because the tests stay inside runZendra until the program has ended.
    whenShown([] { return FrmMenu; }, std::move(onMainWindow));
}

// Separators come out as "-", so an expected list fixes where the dividing lines stand as well as
// the order of the items. Texts keep their "&", which pins the accelerator letters too.
QStringList actionTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The day the program takes as today in each test, set by init. Expected values follow from it:
// "29/02/2024" in the operator check, month 2 of 2024 in the calendar. A change here has to be
// carried into those tests.
const QDate startDay(2024, 2, 29);

} // namespace

// Two kinds of test share this class. Some build a single window and drive it directly; others run
// the whole program with runZendra on a temporary folder and act from handlers given to whenShown,
// because runZendra blocks until the program ends. What the program says or opens is collected in
// the two lists below and compared afterwards.
class TestShell : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this by its name, given as a string in aboutLinksOpenAddresses. It
    // has to stay a slot taking one QUrl, and a rename must be made in both places; the compiler
    // will not notice a mismatch.
    void openedUrl(const QUrl &url) { m_urls << url; }

private slots:
    // QtTest calls these three by name: initTestCase once before the first test, init and cleanup
    // around each test. A test with a data table gets init and cleanup around every row, so rows
    // cannot pass settings or recorded boxes on to one another.
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the test of the same name, which then runs once
    // per row and reads its columns with QFETCH. The pairing is by name alone.
    void operatorCheckOutcomes_data();
    void operatorCheckOutcomes();
    void operatorCheckKeys();
    void operatorCheckLayout();
    void operatorCheckRefusesOnMalformedHash();
    void olderCodeHashMadeAgainOnSuccess();
    void overlongPastedCodeIsCut();

    void startup_data();
    void startup();
    void startUpReadsOnlyTheFirstKeys();

    void mainWindowLayout();
    void mainWindowMenus_data();
    void mainWindowMenus();
    void toolBar_data();
    void toolBar();
    void sairClosesMainWindow();
    void sairAsksAboutPendingChanges_data();
    void sairAsksAboutPendingChanges();
    void copiesAtStartUpAndSair_data();
    void copiesAtStartUpAndSair();
    void sairShowsTheCopyWhileItRuns();
    void copySettingsOutOfRangeAreSaid();
    void chosenSettingsSayWhereTheStoreIs_data();
    void chosenSettingsSayWhereTheStoreIs();
    void lockThatCannotBeTakenEndsTheProgram();
    void focusStartsOnFirstControl_data();
    void focusStartsOnFirstControl();
    void acceleratorClashes_data();
    void acceleratorClashes();
    void minimisingAModalWindowMinimisesTheProgram();

    void splashWindow();
    void aboutDialogAfterTheSteps();
    void counterWindowsFromTheCashMenu();
    void aboutLinksOpenAddresses();
    void calendarOpensOnToday();
    void calendarMadeAtFirstShowingOpensOnItsCreationDay();
    void helpOpensAtContents();
    void calculatorStartsFromPath();

private:
    void runProgram(const std::function<void()> &inMainWindow);

    // Addresses in the order they were opened; filled while aboutLinksOpenAddresses has its
    // handlers set.
    QList<QUrl> m_urls;
    // Message boxes in the order the program asked for them, recorded by the handler init sets.
    // sairAsksAboutPendingChanges puts its own handler in place, so this list stays empty there.
    QList<ui::BoxRequest> m_boxes;
};

void TestShell::initTestCase()
{
    // Tests that build a window on their own do not pass through runZendra, so language and font
    // are set here for them. The layout tests measure captions against fixed boxes, and those
    // widths depend on the font in use.
    QVERIFY(ui::installPortuguese()); // as start-up does
    ui::installDefaultFont();
}

namespace {
// The settings as shipped: the display defaults and the hash of "ZENDRA".
const QString &shippedCodeHash()
{
    // Made at the first call and kept for the run. init asks for the hash before each row, and a
    // password hash is costly to compute.
    static const QString hash = core::operatorCode::hash(QStringLiteral("ZENDRA"));
    return hash;
}
QByteArray shippedIni()
{
    // The text ends in a line break so that callers can append a further section, as in
    // shippedIni() + "[Copias]\nIntervalo=0\n". Keys added without a section heading would land in
    // [Zendra].
    return "[Zendra]\nOperatorCodeHash=" + shippedCodeHash().toLatin1() + "\n";
}
// Start-up on the fixture's folder, its settings file holding `ini` (none
// when `ini` is null).
bool startupIn(const ProgramDir &dir, StartupOptions &options, const QByteArray &ini)
{
    // The options are filled in even when no file gets written: a missing settings file is itself
    // a case the start-up tests cover.
    options.settingsFile = dir.file(QStringLiteral("ZendraII.ini"));
    options.programDirectory = dir.path();
    // Null and empty are different cases here. QByteArray() is null and leaves the folder without
    // a settings file; QByteArray("") is empty but not null, so a file of zero bytes is written
    // and 0 == 0 counts as success. Testing isEmpty() would merge the two rows of startup_data.
    if (ini.isNull())
        return true;
    QFile file(options.settingsFile);
    // A short write counts as failure. The file is closed when the function returns, so the text
    // is complete on disk before runZendra reads it.
    return file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size();
}
} // namespace

void TestShell::init()
{
    // The settings, the date and the box handler are shared by the whole process, so they are set
    // afresh before each row. Tests that run the whole program hand it their own file through
    // StartupOptions; those that build one window rely on the values set here.
    core::Settings shipped = core::Settings::defaults();
    shipped.operatorCodeHash = shippedCodeHash();
    core::setSettings(shipped);
    store::setToday(startDay);
    m_boxes.clear();
    m_urls.clear();
    // Stands in for a person at the message box: the request is noted and the handler returns at
    // once, leaving request.answer as it came. A test that needs a question answered must set a
    // handler of its own.
    ui::setBoxHandler([this](const ui::BoxRequest &request) {
        m_boxes << request;
        return true;
    });
}

void TestShell::cleanup()
{
    // The handler set by init captures this object, and a test's own handler captures that test's
    // locals, so it is taken away before either can go out of scope. The fixed date is withdrawn
    // with it.
    ui::setBoxHandler({});
    store::setToday(QDate());
}

void TestShell::operatorCheckOutcomes_data()
{
    QTest::addColumn<QStringList>("attempts"); // each typed, then "&Confirmar"
    QTest::addColumn<QString>("finally");      // what the operator does last
    // When the last attempt is accepted the dialog has already closed, so "finally" is empty in
    // those rows. The others need a last action, or the modal dialog would have nothing to end it.
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right code") << QStringList{QStringLiteral("ZENDRA")} << QString() << true;
    // Together with the rows below, this fixes that the code is compared exactly: lower case, a
    // blank at the end and a blank in front are each refused.
    QTest::newRow("lower case then cancel")
        << QStringList{QStringLiteral("zendra")} << QStringLiteral("cancel") << false;
    QTest::newRow("trailing blank then close")
        << QStringList{QStringLiteral("ZENDRA ")} << QStringLiteral("close") << false;
    // Wrong attempts do not count against the operator. After three refusals the fourth, right
    // code still opens the program.
    QTest::newRow("three wrong then right")
        << QStringList{QStringLiteral("ZENDR"), QStringLiteral("zendra"), QStringLiteral(" ZENDRA"),
                       QStringLiteral("ZENDRA")}
        << QString() << true;
    QTest::newRow("cancel") << QStringList() << QStringLiteral("cancel") << false;
    // The right code standing in the box is not enough; what counts is the button pressed. This
    // row types "ZENDRA" and still expects a refusal.
    QTest::newRow("right code typed, then cancel")
        << QStringList() << QStringLiteral("type-then-cancel") << false;
    QTest::newRow("close from the keyboard") << QStringList() << QStringLiteral("close") << false;
}

void TestShell::operatorCheckOutcomes()
{
    QFETCH(QStringList, attempts);
    QFETCH(QString, finally);
    QFETCH(bool, accepted);

    TFrmSenha check;
    QStringList keptTexts;
    bool forced = false;
    // The handler must be given before showModal, which does not return until the dialog closes.
    // Results are copied into locals and checked afterwards, because a failing QVERIFY inside a
    // lambda leaves just the lambda, not the test function.
    whenShown([&] { return &check; },
              [&] {
                  for (const QString &code : attempts) {
                      typeCode(check.Edit1, code);
                      QTest::mouseClick(check.BitBtn1, Qt::LeftButton);
                      // Leaving before the text is recorded keeps the accepted code out of
                      // keptTexts, which therefore holds refused codes alone.
                      if (!check.isVisible())
                          break;
                      keptTexts << check.Edit1->text();
                  }
                  if (finally == QLatin1String("cancel")) {
                      QTest::mouseClick(check.BitBtn2, Qt::LeftButton);
                  } else if (finally == QLatin1String("type-then-cancel")) {
                      typeCode(check.Edit1, QStringLiteral("ZENDRA"));
                      QTest::mouseClick(check.BitBtn2, Qt::LeftButton);
                  } else if (finally == QLatin1String("close")) {
                      // What the window manager sends on Alt+F4.
                      check.close();
                  }
                  // A way out so that a dialog that failed to close is reported as a failed test
                  // and not as a hang. 99 is neither Accepted (1) nor Rejected (0), so it cannot
                  // pass for a real answer.
                  if (check.isVisible()) {
                      forced = true;
                      check.done(99);
                  }
              });
    const int result = check.showModal();
    QVERIFY2(!forced, "the dialog stayed open");
    // Cancelling and closing the window both count as not accepted; the test does not tell them
    // apart.
    QCOMPARE(result == QDialog::Accepted, accepted);
    // Every refused code stayed in the box, with no message shown.
    const int refused = accepted ? int(attempts.size()) - 1 : int(attempts.size());
    // Traced for "three wrong then right": four attempts, accepted, so refused is 3 and keptTexts
    // must equal the first three codes as typed, the leading blank of " ZENDRA" included. For a
    // cancelled check with one attempt refused is 1, and with none both lists are empty.
    QCOMPARE(keptTexts, attempts.mid(0, refused));
    QVERIFY(m_boxes.isEmpty());
}

void TestShell::operatorCheckKeys()
{
    TFrmSenha check;
    bool stillOpenAfterKeys = false;
    QString textAfterKeys;
    whenShown([&] { return &check; },
              [&] {
                  // The operator can type at once, without clicking into the box. The key presses
                  // that follow depend on this focus.
                  QCOMPARE(QApplication::focusWidget(), check.Edit1);
                  QTest::keyClicks(check.Edit1, QStringLiteral("ZENDRA"));
                  // Enter and Esc do nothing, even with the right code typed.
                  QTest::keyClick(check.Edit1, Qt::Key_Return);
                  // Qt tells the main Return key from the Enter key of the number pad, so both are
                  // tried.
                  QTest::keyClick(check.Edit1, Qt::Key_Enter);
                  // A plain QDialog rejects on Esc and presses a default button on Enter. The
                  // check must do neither, so that the decision is made by a button the operator
                  // chose.
                  QTest::keyClick(check.Edit1, Qt::Key_Escape);
                  stillOpenAfterKeys = check.isVisible();
                  textAfterKeys = check.Edit1->text();
                  // Alt+C presses "&Confirmar", not "&Cancelar".
                  QTest::keyClick(&check, Qt::Key_C, Qt::AltModifier);
                  // A button pressed through its accelerator is released after a short delay, so
                  // the dialog does not close within keyClick itself. The wait gives it up to two
                  // seconds; a check right after the key would come too early.
                  QTRY_VERIFY_WITH_TIMEOUT(!check.isVisible(), 2000);
                  if (check.isVisible())
                      check.done(99);
              });
    const int result = check.showModal();
    QVERIFY(stillOpenAfterKeys);
    QCOMPARE(textAfterKeys, QStringLiteral("ZENDRA"));
    QCOMPARE(result, int(QDialog::Accepted));
}

void TestShell::operatorCheckLayout()
{
    TFrmSenha check;
    QCOMPARE(check.windowTitle(), QStringLiteral("Zendra II Controle de Usuário"));
    // The sum gives 242 by 138. The same 8 and 27 are taken off in the other window tests: 600 by
    // 429 for the main window, 276 by 158 for the about window and 193 by 201 for the calendar.
    QCOMPARE(check.size(), QSize(250 - 8, 165 - 27));
    const Qt::WindowFlags flags = check.windowFlags();
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
    // The label shows the store's date, which init has set to startDay, and not the computer's
    // clock. The day comes first.
    QCOMPARE(check.Label5->text(), QStringLiteral("29/02/2024"));
    QCOMPARE(check.Edit1->text(), QString());
    QCOMPARE(check.Edit1->echoMode(), QLineEdit::Password);
    // The character is asked of the edit's style, since a line edit has no property for it. A
    // change of application style that loses this hint shows up here.
    QCOMPARE(check.Edit1->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter), int('*'));
    QCOMPARE(check.Edit1->geometry(), QRect(56, 48, 121, 21));
    QCOMPARE(check.BitBtn1->geometry(), QRect(8, 104, 105, 25));
    QCOMPARE(check.BitBtn2->geometry(), QRect(128, 104, 105, 25));
    QCOMPARE(check.BitBtn1->text(), QStringLiteral("&Confirmar"));
    QCOMPARE(check.BitBtn2->text(), QStringLiteral("&Cancelar"));
    // Plain buttons: neither carries a picture.
    QVERIFY(check.BitBtn1->icon().isNull() && check.BitBtn2->icon().isNull());
    // QDialog makes push buttons auto-default unless told otherwise, and Enter would then press
    // one. Both properties have to be off for Enter to do nothing, as operatorCheckKeys expects.
    QVERIFY(!check.BitBtn1->isDefault() && !check.BitBtn1->autoDefault());
    QVERIFY(!check.BitBtn2->isDefault() && !check.BitBtn2->autoDefault());
    QCOMPARE(check.Image1->pixmap().size(), QSize(42, 38));
    QCOMPARE(check.Label1->geometry(), QRect(56, 8, 69, 24));
    QCOMPARE(check.Label2->geometry(), QRect(57, 7, 69, 24));
    // The two labels carry the title twice, Label2 one pixel to the right of Label1 and one pixel
    // up. Drawn over each other they give the caption its raised look.
    QVERIFY(check.Label2->y() < check.Label1->y() && check.Label2->x() > check.Label1->x());
    // The font found differs between machines, so the height is held to a range and not to one
    // value. What must hold exactly is that the text fits the 69 pixels of its box.
    const QFontMetrics title(check.Label1->font());
    QVERIFY(title.height() <= 19 && title.height() >= 16);
    QVERIFY(title.horizontalAdvance(check.Label1->text()) <= check.Label1->width());
    // Tab order: Edit1, BitBtn1, BitBtn2.
    QList<QWidget *> tabOrder;
    // The focus chain is a ring that also holds widgets Tab does not stop at, such as labels, so
    // those are filtered out. The loop tests its condition at the end because it starts on the
    // very widget that marks a full round.
    QWidget *w = check.Edit1;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            tabOrder << w;
        w = w->nextInFocusChain();
    } while (w != check.Edit1);
    QCOMPARE(tabOrder, (QList<QWidget *>{check.Edit1, check.BitBtn1, check.BitBtn2}));
}

void TestShell::operatorCheckRefusesOnMalformedHash()
{
    core::Settings s = core::Settings::defaults();
    // This has the outline of the PBKDF2 value used in olderCodeHashMadeAgainOnSuccess, but with
    // far shorter last parts. A hash that cannot be used must shut the program, not leave it open
    // to whatever is typed.
    s.operatorCodeHash = QStringLiteral("pbkdf2-sha256:100000:AAAA:BBBB");
    core::setSettings(s);
    TFrmSenha check;
    bool stayed = false;
    whenShown([&] { return &check; },
              [&] {
                  // Three guesses that a careless comparison might let through: the shipped code,
                  // an empty code, and the stored text itself.
                  for (const QString &code : {QStringLiteral("ZENDRA"), QString(),
                                              QStringLiteral("pbkdf2-sha256:100000:AAAA:BBBB")}) {
                      typeCode(check.Edit1, code);
                      QTest::mouseClick(check.BitBtn1, Qt::LeftButton);
                  }
                  stayed = check.isVisible();
                  QTest::mouseClick(check.BitBtn2, Qt::LeftButton);
              });
    QCOMPARE(check.showModal(), int(QDialog::Rejected));
    QVERIFY(stayed);
}

// A code kept as PBKDF2 opens the program once more and leaves an Argon2id
// hash in its place; the other settings stay.
void TestShell::olderCodeHashMadeAgainOnSuccess()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZendraII.ini"));
    const QByteArray old = "pbkdf2-sha256:100000:87DiLH9bEj0qe17sLVGowg==:"
                           "im2oWr4sAgatgNqCpyGbJAPmb8xCwqOgLRb4tUJ+IA8="; // "ZENDRA"
    {
        // The block ends the file's life here, so its text is flushed and closed before
        // Settings::load reads it.
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Zendra]\nFirmName=Loja X\nOperatorCodeHash=" + old + "\n");
    }
    // The settings come from the file and not from defaults() as in init, because the new hash is
    // expected back in that same file. FirmName is there to show that writing the hash leaves its
    // neighbours alone.
    core::setSettings(core::Settings::load(ini));
    QCOMPARE(core::settings().operatorCodeHash, QString::fromLatin1(old));
    TFrmSenha check;
    whenShown([&] { return &check; },
              [&] {
                  typeCode(check.Edit1, QStringLiteral("ZENDRA"));
                  QTest::mouseClick(check.BitBtn1, Qt::LeftButton);
                  if (check.isVisible())
                      check.done(99);
              });
    QCOMPARE(check.showModal(), int(QDialog::Accepted));
    const core::Settings after = core::Settings::load(ini);
    // A hash carries its own salt, so just its head can be compared. The head fixes the cost along
    // with the algorithm: 19456 KiB of memory, two passes, one lane. Changing those costs in the
    // program means changing this line.
    QVERIFY2(after.operatorCodeHash.startsWith(QLatin1String("$argon2id$v=19$m=19456,t=2,p=1$")),
             qPrintable(after.operatorCodeHash));
    // The settings in memory must follow the file. If they kept the old hash, the running program
    // and the next start would go by different values.
    QCOMPARE(core::settings().operatorCodeHash, after.operatorCodeHash);
    // Proves that the new hash was made from the code just typed. A wrong one would lock the
    // operator out at the next start.
    QVERIFY(core::operatorCode::matches(QStringLiteral("ZENDRA"), after.operatorCodeHash));
    QCOMPARE(after.firmName, QStringLiteral("Loja X"));
}

void TestShell::overlongPastedCodeIsCut()
{
    TFrmSenha check;
    // Shown without a modal loop, so the test keeps control and can act line by line with no
    // handler. The outcome is then read from result().
    check.show();
    const QString novel(100000, QLatin1Char('Z'));
    check.Edit1->insert(novel); // as a paste does
    // The line edit cuts inserted text at its maximum length, so 100000 letters shrink to the
    // limit before they reach the check. The limit is the constant of core::operatorCode, which
    // ties the box to the code that hashes.
    QCOMPARE(check.Edit1->text().size(), qsizetype(core::operatorCode::maximumLength));
    QTest::mouseClick(check.BitBtn1, Qt::LeftButton);
    QVERIFY(check.isVisible());
    // A code of the longest length still works.
    core::Settings s = core::Settings::defaults();
    // Checks the limit from the other side. The three extra letters pasted below are cut off
    // again, which leaves exactly the code that was hashed. A box one letter shorter than the
    // constant would refuse it.
    const QString longest(core::operatorCode::maximumLength, QLatin1Char('Q'));
    s.operatorCodeHash = core::operatorCode::hash(longest);
    core::setSettings(s);
    // insert() adds at the cursor and the box is still full from the refused attempt, so nothing
    // would fit without this.
    check.Edit1->clear();
    check.Edit1->insert(longest + QStringLiteral("QQQ"));
    QTest::mouseClick(check.BitBtn1, Qt::LeftButton);
    QCOMPARE(check.result(), int(QDialog::Accepted));
}

void TestShell::startup_data()
{
    QTest::addColumn<QByteArray>("ini"); // null: no settings file
    QTest::addColumn<QString>("removedTable");
    QTest::addColumn<QString>("code"); // typed, then "&Confirmar"; then "&Cancelar"
    QTest::addColumn<bool>("reachesMainWindow");
    QTest::addColumn<int>("errorBoxes");
    QTest::newRow("shipped settings, right code")
        << shippedIni() << QString() << QStringLiteral("ZENDRA") << true << 0;
    QTest::newRow("wrong code, then cancel")
        << shippedIni() << QString() << QStringLiteral("zendra") << false << 0;
    // No built-in code: without a readable hash nothing opens the program.
    QTest::newRow("no settings file")
        << QByteArray() << QString() << QStringLiteral("ZENDRA") << false << 0;
    // Unlike the row above, the argument is not null, so startupIn writes a file of zero bytes.
    // Both cases must refuse the code.
    QTest::newRow("empty settings file")
        << QByteArray("") << QString() << QStringLiteral("ZENDRA") << false << 0;
    QTest::newRow("malformed hash refuses the shipped code")
        << QByteArray("[Zendra]\nOperatorCodeHash=pbkdf2-sha256:100000:xx:yy\n") << QString()
        << QStringLiteral("ZENDRA") << false << 0;
    // A table missing from the folder is told once and does not stop start-up: the check still
    // appears and the main window still opens.
    QTest::newRow("missing rental table: one error, start-up goes on")
        << shippedIni() << QStringLiteral("TblAlug.db") << QStringLiteral("ZENDRA") << true << 1;
}

void TestShell::startup()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, removedTable);
    QFETCH(QString, code);
    QFETCH(bool, reachesMainWindow);
    QFETCH(int, errorBoxes);

    ProgramDir dir;
    QVERIFY(dir.ok());
    StartupOptions options;
    QVERIFY(startupIn(dir, options, ini));
    if (!removedTable.isEmpty())
        QVERIFY(QFile::remove(dir.file(removedTable)));

    bool menuVisibleDuringCheck = true;
    bool splashGone = false;
    bool menuShown = false;
    QString title;
    QString statusText;
    QSize menuSize;
    // FrmSenha is null at this point, as runZendra has yet to make it. That is why whenShown is
    // given a function to look the window up and not the pointer itself.
    whenShown([] { return FrmSenha; },
              [&] {
                  // The main window already exists during the check but must stay hidden, so
                  // nothing of the program can be used before the code is accepted.
                  menuVisibleDuringCheck = FrmMenu->isVisible();
                  // The splash window and the about window share the FrmSobre pointer. Null here
                  // means the splash has been destroyed by the time the code is asked for.
                  splashGone = FrmSobre == nullptr;
                  title = ui::applicationTitle();
                  answerOperatorCheck(code, [&] {
                      menuShown = true;
                      menuSize = FrmMenu->size();
                      statusText = FrmMenu->StatusPanel->text();
                      // Ends the program from inside. Without it runZendra would wait in its event
                      // loop for an operator.
                      FrmMenu->Sair1->trigger();
                  });
              });
    // A cancelled check is an ordinary way to end, so the result is 0 in these rows too.
    // lockThatCannotBeTakenEndsTheProgram shows the case that gives 1.
    QCOMPARE(runZendra(options), 0);

    QVERIFY(!menuVisibleDuringCheck);
    QVERIFY(splashGone);
    QCOMPARE(menuShown, reachesMainWindow);
    QCOMPARE(m_boxes.size(), errorBoxes);
    for (const ui::BoxRequest &box : m_boxes)
        QCOMPARE(box.kind, ui::BoxKind::StandardError);
    // Display texts are the shipped ones whatever the state of the file.
    QCOMPARE(title, QStringLiteral("Zendra II - controle de vídeo locadora - Por Equipe Zendra "
                                   "www.zendra.example"));
    // Size and status text are filled in when the main window shows. In a refused row they are
    // still empty and would say nothing.
    if (reachesMainWindow) {
        QCOMPARE(menuSize, QSize(600, 429));
        QVERIFY(statusText.endsWith(QStringLiteral("www.zendra.example   -  "
                                                   "contato@zendra.example")));
    }
    // Everything was destroyed when the program ended.
    QVERIFY(FrmMenu == nullptr && FrmSenha == nullptr && FrmCalend == nullptr);
    // These global pointers have to be null again, for the later tests start the program anew in
    // the same process and look windows up through them.
    QVERIFY(DTModulo == nullptr);
}

// The windows made hidden at start-up follow their data sets without asking
// for every row: each set has read only its first keys at the operator check
// (the rental editor's look-up list finds the first rental's member, an early one).
void TestShell::startUpReadsOnlyTheFirstKeys()
{
    ProgramDir dir;
    // Numbers 1 to 1000 made inside the database, shared by the three inserts. The tables need
    // this size: in a short table the first portion read would already be the whole, and the test
    // could not tell the difference.
    const QString rows = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                        "FROM n WHERE i < 1000) ");
    dir.exec(QStringLiteral("TblSocio"),
             rows + QStringLiteral("INSERT INTO TblSocio (Nome) SELECT 'S' || i FROM n"));
    dir.exec(QStringLiteral("TblFilme"),
             rows + QStringLiteral("INSERT INTO TblFilme (Titulo) SELECT 'F' || i FROM n"));
    dir.exec(QStringLiteral("TblAlug"),
             rows + QStringLiteral("INSERT INTO TblAlug (Socio) SELECT 'S' || i FROM n"));
    StartupOptions options;
    QVERIFY(startupIn(dir, options, shippedIni()));
    QStringList whole;
    whenShown([] { return FrmSenha; },
              [&] {
                  QTest::qWait(100); // time is the point: idle while the operator types
                  // The addresses lie inside DTModulo, which exists just while runZendra runs, so
                  // they are taken in the handler.
                  store::DataSet *sets[] = {&DTModulo->TblSocio1, &DTModulo->TblFilme1,
                                            &DTModulo->TblAlug1, &DTModulo->QryAluguel};
                  // A set that is not open counts as a fault as well, since it would otherwise
                  // pass for one that had read little. Names are collected so that a failure says
                  // which set it was.
                  for (store::DataSet *set : sets)
                      if (!set->active() || set->allRecordsLoaded())
                          whole << set->name();
                  QTest::mouseClick(FrmSenha->BitBtn2, Qt::LeftButton);
              });
    QCOMPARE(runZendra(options), 0);
    QCOMPARE(whole, QStringList());
}

void TestShell::mainWindowLayout()
{
    TFrmMenu menu;
    QCOMPARE(menu.windowTitle(), QStringLiteral("Zendra II - Controle de vídeo locadora"));
    QCOMPARE(menu.size(), QSize(608 - 8, 456 - 27));
    QCOMPARE(menu.centralWidget()->palette().color(QPalette::Window), QColor(0, 128, 128));
    QCOMPARE(menu.ToolBar1->geometry(), QRect(0, 0, 600, 65));

    QCOMPARE(menu.Label1->geometry(), QRect(280, 200, 87, 29));
    // Label2 repeats Label1 one pixel to the right and one up, the same arrangement as the title
    // of the operator check.
    QCOMPARE(menu.Label2->geometry(), QRect(281, 199, 87, 29));
    QCOMPARE(menu.Label1->text(), QStringLiteral("Zendra II"));
    QCOMPARE(menu.Label2->text(), QStringLiteral("Zendra II"));
    // 24-pixel characters, the whole caption inside the designed box.
    for (QLabel *title : {menu.Label1, menu.Label2}) {
        const QFontMetrics metrics(title->font());
        QVERIFY(title->font().bold());
        QVERIFY(metrics.height() <= 24 && metrics.height() >= 20);
        QVERIFY(metrics.horizontalAdvance(title->text()) <= title->width());
    }
    QCOMPARE(menu.Label1->palette().color(QPalette::WindowText), QColor(192, 192, 192));
    QCOMPARE(menu.Label2->palette().color(QPalette::WindowText), QColor(Qt::black));

    // Word-wrapped credit: designed box, grown downwards when the text needs it.
    QCOMPARE(menu.Label3->pos(), QPoint(263, 232));
    QCOMPARE(menu.Label3->width(), 125);
    // 39 is a lower bound: with a wider font the credit wraps onto more lines and the label may
    // grow. The next line checks that it has grown enough for its text.
    QVERIFY(menu.Label3->height() >= 39);
    QVERIFY(menu.Label3->heightForWidth(125) <= menu.Label3->height());
    QCOMPARE(menu.Label3->text(), QStringLiteral("Por: Equipe de Desenvolvimento Zendra "
                                                 "contato@zendra.example www.zendra.example"));
    QVERIFY(menu.Label3->wordWrap());
    QCOMPARE(menu.Label3->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(menu.Label4->geometry(), QRect(8, 80, 176, 78));
    // Label4 has a fixed box, unlike Label3, so its wrapped text has to fit within 78 pixels or it
    // would be cut.
    QVERIFY(menu.Label4->heightForWidth(176) <= 78);
    QVERIFY(menu.Label4->text().endsWith(QStringLiteral("Consulte na Ajuda maiores informações.")));

    QCOMPARE(menu.StatusBar1->height(), 19);
    QCOMPARE(menu.StatusPanel->text(), QStringLiteral("Zendra II - Controle de vídeo locadora - "
                                                      "www.zendra.example   -  "
                                                      "contato@zendra.example"));
    // The checks above hold for a window not yet shown. Visibility and the status bar's place need
    // a real layout, so the window is shown from here on.
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // The grey caption shows under the black one, a pixel down and left.
    QVERIFY(menu.Label1->isVisible() && menu.Label2->isVisible());
    QCOMPARE(menu.Label1->parentWidget(), menu.Label2->parentWidget());
    // Qt paints siblings in the order of their parent's child list, later ones on top. Label1
    // standing before Label2 therefore means that the black caption covers the grey one.
    const QObjectList &stack = menu.Label1->parentWidget()->children();
    QVERIFY(stack.indexOf(menu.Label1) < stack.indexOf(menu.Label2));
    // bottom() is the last pixel row inside the rectangle, hence height() - 1 for a bar that
    // touches the lower edge.
    QCOMPARE(menu.StatusBar1->geometry().bottom(), menu.height() - 1);
    // The one panel spans the whole bar.
    QVERIFY(menu.StatusPanel->width() > menu.StatusBar1->width() - 20);
}

void TestShell::mainWindowMenus_data()
{
    // This is the object name given to findChild, compared letter for letter. Spellings such as
    // "Movimentao1" and "Relatrios1" are the names in use and must match the main window's.
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("Cadastro") << QStringLiteral("Cadastro1") << QStringLiteral("&Cadastro")
                              << QStringList{QStringLiteral("&Sócio"), QStringLiteral("&Filme"),
                                             QStringLiteral("-"), QStringLiteral("Sair")};
    QTest::newRow("Movimentação") << QStringLiteral("Movimentao1") << QStringLiteral("Movimentação")
                                  << QStringList{QStringLiteral("&Aluguel"),
                                                 QStringLiteral("&Devolução"), QStringLiteral("-"),
                                                 QStringLiteral("Consultas...")};
    QTest::newRow("Relatórios") << QStringLiteral("Relatrios1") << QStringLiteral("Relatórios")
                                << QStringList{QStringLiteral("&Sócio"), QStringLiteral("&Filme")};
    QTest::newRow("Caixa") << QStringLiteral("Caixa1") << QStringLiteral("Cai&xa")
                           << QStringList{QStringLiteral("&Balcão"),
                                          QStringLiteral("&Cópias por filme..."),
                                          QStringLiteral("&Painel"),
                                          QStringLiteral("-"),
                                          QStringLiteral("&Receber..."),
                                          QStringLiteral("Pr&eços..."),
                                          QStringLiteral("&Débitos em aberto"),
                                          QStringLiteral("P&agamentos do dia"),
                                          QStringLiteral("&Fechamento do caixa..."),
                                          QStringLiteral("-"),
                                          QStringLiteral("Eti&quetas..."),
                                          QStringLiteral("Car&tões...")};
    QTest::newRow("Ajuda") << QStringLiteral("Ajuda1") << QStringLiteral("Ajuda")
                           << QStringList{QStringLiteral("&Ajuda..."),
                                          QStringLiteral("Sobre o Zendra II")};
}

void TestShell::mainWindowMenus()
{
    QFETCH(QString, menuName);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    TFrmMenu menu;
    QStringList titles;
    for (QAction *action : menu.menuBar()->actions())
        titles << action->text();
    // Checked again in each row, as the order of the menus on the bar belongs to none of them.
    QCOMPARE(titles, (QStringList{QStringLiteral("&Cadastro"), QStringLiteral("Movimentação"),
                                  QStringLiteral("Relatórios"), QStringLiteral("Cai&xa"),
                                  QStringLiteral("Ajuda")}));
    auto *m = menu.findChild<QMenu *>(menuName);
    QVERIFY(m);
    QCOMPARE(m->title(), title);
    QCOMPARE(actionTexts(m), items);
    // No hints anywhere.
    QVERIFY(!m->toolTipsVisible());
    for (QAction *action : m->actions())
        QVERIFY(action->statusTip().isEmpty());
}

void TestShell::toolBar_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // Buttons are 69 wide and stand in groups with 8 pixels between: 0 and 69, then 69 + 69 + 8 =
    // 146 and 215, then 215 + 69 + 8 = 292 and 361, then 361 + 69 + 8 = 438. The names skip 3, 6
    // and 9 where the gaps fall.
    QTest::addColumn<int>("left");
    QTest::newRow("Sócio") << QStringLiteral("ToolButton1") << QStringLiteral("&Sócio") << 0;
    QTest::newRow("Filme") << QStringLiteral("ToolButton2") << QStringLiteral("&Filme") << 69;
    QTest::newRow("Alugar") << QStringLiteral("ToolButton4") << QStringLiteral("&Alugar") << 146;
    QTest::newRow("Devolver") << QStringLiteral("ToolButton5") << QStringLiteral("&Devolver")
                              << 215;
    QTest::newRow("Calculadora") << QStringLiteral("ToolButton7") << QStringLiteral("&Calculadora")
                                 << 292;
    QTest::newRow("Calendário") << QStringLiteral("ToolButton8") << QStringLiteral("C&alendário")
                                << 361;
    QTest::newRow("Ajuda") << QStringLiteral("ToolButton10") << QStringLiteral("Ajuda") << 438;
}

void TestShell::toolBar()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, left);
    TFrmMenu menu;
    auto *button = menu.ToolBar1->findChild<QToolButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->x(), left);
    QCOMPARE(button->size(), QSize(69, 62));
    QCOMPARE(button->iconSize(), QSize(42, 42));
    QCOMPARE(button->icon().pixmap(42, 42).size(), QSize(42, 42));
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QVERIFY(button->autoRaise());
    QVERIFY(button->toolTip().isEmpty());
    QVERIFY(button->statusTip().isEmpty());
    // One per row of the table. A button added to the bar without a row of its own fails here.
    QCOMPARE(menu.ToolBar1->findChildren<QToolButton *>().size(), 7);
}

void TestShell::sairClosesMainWindow()
{
    TFrmMenu menu;
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    int closed = 0;
    // Counts the signal, so that one closing announced twice would be noticed as well as one not
    // announced.
    connect(&menu, &TFrmMenu::closed, this, [&closed] { ++closed; });
    menu.Sair1->trigger();
    QVERIFY(!menu.isVisible());
    QCOMPARE(closed, 1);
    // The close box does the same.
    menu.show();
    menu.close();
    // The count runs on from the first closing, so 2 means one signal for each way out. The window
    // may be shown again after it was closed, since closing does not destroy it.
    QCOMPARE(closed, 2);
}

// The whole program on a fresh folder: the shipped code accepted, then
// inMainWindow once the main window is up, then "Sair".
void TestShell::runProgram(const std::function<void()> &inMainWindow)
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    StartupOptions options;
    QVERIFY(startupIn(dir, options, shippedIni()));
    bool ran = false;
    whenShown([] { return FrmSenha; },
              [&] {
                  typeCode(FrmSenha->Edit1, QStringLiteral("ZENDRA"));
                  QTest::mouseClick(FrmSenha->BitBtn1, Qt::LeftButton);
                  // Handlers are nested in the order the windows come: the main window's is given
                  // while the check is still open, before the main window can show.
                  whenShown([] { return FrmMenu; },
                            [&] {
                                // Visible is not enough for the tests built on this. Key presses
                                // and focus checks need the window to be the active one.
                                QVERIFY(QTest::qWaitForWindowActive(FrmMenu));
                                inMainWindow();
                                // Set after inMainWindow has come back. Without the check on it at
                                // the end, a program that ended before the main window showed
                                // would pass with nothing tested.
                                ran = true;
                                FrmMenu->Sair1->trigger();
                            });
              });
    QCOMPARE(runZendra(options), 0);
    QVERIFY(ran);
}

using FormOf = std::function<ui::Form *()>;
// Lets QtTest keep the functions in a data column. The rows hold functions and not window pointers
// because the _data slot runs before runZendra has made the windows; the pointers would be null
// then.
Q_DECLARE_METATYPE(FormOf)

void TestShell::focusStartsOnFirstControl_data()
{
    QTest::addColumn<FormOf>("form");
    QTest::addColumn<QString>("first");
    QTest::newRow("member register") << FormOf([] { return FrmSocio; }) << "DBEdit1";
    QTest::newRow("film register") << FormOf([] { return FrmFilme; }) << "DBEdit1";
    QTest::newRow("film picker") << FormOf([] { return FrmCstFilme; }) << "Edit1";
    QTest::newRow("rental list") << FormOf([] { return FrmAlug; }) << "DBGrid1";
    QTest::newRow("rental editor") << FormOf([] { return FrmAluguel; }) << "DBLookupComboBox1";
    QTest::newRow("return list") << FormOf([] { return FrmCstDevoluc; }) << "DBGrid1";
    QTest::newRow("return window") << FormOf([] { return FrmDevoluc; }) << "DBGrid1";
    QTest::newRow("rental query") << FormOf([] { return FrmQryConsult; }) << "RadioGroup1Item0";
    QTest::newRow("calendar") << FormOf([] { return FrmCalend; }) << "MonthCalendar1";
}

// Every showing starts on the first control in tab order, not on the one
// used last (a Space at once would press the last button again).
void TestShell::focusStartsOnFirstControl()
{
    QFETCH(FormOf, form);
    QFETCH(QString, first);
    QStringList focused;
    runProgram([&] {
        // Looked up once the program is running. The window is one of those made at start-up, and
        // both showings use the same object, which is what makes leftover focus possible.
        ui::Form *window = form();
        for (int showing = 0; showing < 2; ++showing) {
            // Given anew for each showing, since a handler serves one appearance of the window.
            whenShown([window] { return window; },
                      [&] {
                          QVERIFY(QTest::qWaitForWindowActive(window));
                          QWidget *f = QApplication::focusWidget();
                          QWidget *named = window->findChild<QWidget *>(first);
                          // A compound control may pass the focus to a widget inside it, as the
                          // calendar does, so a focused descendant counts as the control itself.
                          // Otherwise the name of the widget that had the focus is kept for the
                          // failure message.
                          focused << (named && (f == named || named->isAncestorOf(f))
                                          ? first
                                          : (f ? f->objectName() : QStringLiteral("(none)")));
                          // The operator goes on to the last control, then leaves.
                          QTest::keyClick(f, Qt::Key_Backtab);
                          // The first showing has to end with the focus somewhere else. If it
                          // stayed put, the second showing would start on the right control by
                          // accident and prove nothing.
                          QVERIFY(QApplication::focusWidget() != f);
                          window->close();
                      });
            window->showModal();
        }
    });
    QCOMPARE(focused, (QStringList{first, first}));
}

using WindowOf = std::function<QWidget *()>;
// The main window is among the rows, so the functions return a plain QWidget pointer.
// acceleratorClashes casts it back to ui::Form for the windows it shows modally.
Q_DECLARE_METATYPE(WindowOf)

void TestShell::acceleratorClashes_data()
{
    QTest::addColumn<WindowOf>("window");
    QTest::addColumn<int>("key"); // with Alt
    QTest::addColumn<QString>("acted");
    const WindowOf menu = [] { return FrmMenu; };
    // Left to itself, Qt treats a letter shared by two controls as ambiguous and presses neither.
    // These rows fix which one acts: the menu before the tool button, and otherwise the control
    // the row's name gives.
    QTest::newRow("main: Alt+C, \"&Cadastro\" before \"&Calculadora\"")
        << menu << int(Qt::Key_C) << "Cadastro1";
    QTest::newRow("main: Alt+A, \"&Alugar\" before \"C&alendário\"")
        << menu << int(Qt::Key_A) << "ToolButton4";
    QTest::newRow("main: Alt+S, no clash") << menu << int(Qt::Key_S) << "ToolButton1";
    QTest::newRow("operator check: Alt+C, \"&Confirmar\" first in tab order")
        << WindowOf([] { return FrmSenha; }) << int(Qt::Key_C) << "BitBtn1";
    QTest::newRow("rental editor: Alt+C, \"&Confirmar\", the button that stores")
        << WindowOf([] { return FrmAluguel; }) << int(Qt::Key_C) << "BitBtn4";
    QTest::newRow("film picker: Alt+C, \"&Confirmar\" first in tab order")
        << WindowOf([] { return FrmCstFilme; }) << int(Qt::Key_C) << "BitBtn2";
    QTest::newRow("return list: Alt+D, no clash")
        << WindowOf([] { return FrmCstDevoluc; }) << int(Qt::Key_D) << "BitBtn1";
}

// Alt+key presses exactly one control; whatever it opens is closed again.
void TestShell::acceleratorClashes()
{
    QFETCH(WindowOf, window);
    QFETCH(int, key);
    QFETCH(QString, acted);
    QStringList pressed;
    runProgram([&] {
        QWidget *w = window();
        // One body for both cases: called directly when the main window is tested, and from
        // whenShown for a window that has to be shown first.
        auto press = [&] {
            QVERIFY(QTest::qWaitForWindowActive(w));
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                connect(b, &QAbstractButton::pressed, this,
                        [&pressed, b] { pressed << b->objectName(); });
            for (QMenu *m : w->findChildren<QMenu *>())
                connect(m, &QMenu::aboutToShow, this,
                        [&pressed, m] { pressed << m->objectName(); });
            // The key may open a menu or a modal window, each with an event loop of its own that
            // would hold up the lines below. The timer goes on ticking inside such loops and
            // closes what has opened, but leaves w, the window under test, alone.
            QTimer closer;
            connect(&closer, &QTimer::timeout, this, [w] {
                if (QWidget *popup = QApplication::activePopupWidget())
                    popup->close();
                QWidget *modal = QApplication::activeModalWidget();
                if (modal && modal != w)
                    modal->close();
            });
            closer.start(20);
            QTest::keyClick(w, Qt::Key(key), Qt::AltModifier);
            // Time is what is checked: within the longest a key's delayed
            // click takes, exactly one control acts.
            QTest::qWait(400);
            closer.stop();
            // Recording stops before the window is closed, so that nothing done on the way out is
            // added to pressed.
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                disconnect(b, nullptr, this, nullptr);
            if (w != FrmMenu)
                w->close();
        };
        // The main window is already up and active at this point, so no showing is awaited.
        if (w == FrmMenu) {
            press();
            return;
        }
        whenShown([w] { return w; }, press);
        static_cast<ui::Form *>(w)->showModal();
    });
    // Comparing the whole list catches a key that presses nothing and a key that presses two
    // controls, not just the wrong one.
    QCOMPARE(pressed, QStringList{acted});
}

// The rental editor over the rental list over the main window: minimising
// the top one takes all three down, restoring the main window brings all
// three back with the editor still the modal window on top.
void TestShell::minimisingAModalWindowMinimisesTheProgram()
{
    QList<bool> minimised;
    QList<bool> restored;
    bool editorStillOnTop = false;
    // A function and not a ready list, because the three pointers are null until runZendra has
    // made the windows.
    const auto stack = [] { return QList<QWidget *>{FrmMenu, FrmAlug, FrmAluguel}; };
    runProgram([&] {
        whenShown([] { return FrmAlug; },
                  [&] {
                      whenShown([] { return FrmAluguel; },
                                [&] {
                                    QVERIFY(QTest::qWaitForWindowActive(FrmAluguel));
                                    FrmAluguel->showMinimized();
                                    for (QWidget *w : stack())
                                        minimised << w->isMinimized();
                                    // Restored through the main window, although the editor was
                                    // the one minimised. That is the way back an operator has from
                                    // the task bar.
                                    FrmMenu->showNormal();
                                    for (QWidget *w : stack())
                                        restored << (!w->isMinimized() && w->isVisible());
                                    editorStillOnTop =
                                        QApplication::activeModalWidget() == FrmAluguel;
                                    FrmAluguel->close();
                                });
                      // Blocks until the handler above has closed the editor. The list is closed
                      // after that, from the top window down, and only then does the menu action
                      // that opened it return.
                      FrmAluguel->showModal();
                      FrmAlug->close();
                  });
        FrmMenu->Aluguel1->trigger();
    });
    QCOMPARE(minimised, (QList<bool>{true, true, true}));
    QCOMPARE(restored, (QList<bool>{true, true, true}));
    QVERIFY(editorStillOnTop);
}

void TestShell::splashWindow()
{
    // The splash and the about window are one class. As built it has no frame;
    // aboutDialogAfterTheSteps checks the title bar and close button it has when opened from the
    // main window.
    TFrmSobre splash;
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.size(), QSize(276, 158));
    QCOMPARE(splash.palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(splash.Panel1->geometry(), QRect(5, 6, 265, 145));
    // The logo is decoded from the JPEG file beside the executable.
    QCOMPARE(splash.Image1->pixmap().size(), QSize(151, 34));
    QCOMPARE(splash.Label1->text(), QStringLiteral("Zendra Sistemas"));
    QCOMPARE(splash.Label7->text(), QStringLiteral("Sistema para controle de vídeo locadora - "
                                                   "Desenvolvido em C++ e Qt"));
    QCOMPARE(splash.Label2->text(),
             QStringLiteral("Programador: Equipe de Desenvolvimento Zendra"));
    QCOMPARE(splash.Label3->text(), QStringLiteral("contato@zendra.example"));
    QCOMPARE(splash.Label4->text(), QStringLiteral("www.zendra.example"));
    QCOMPARE(splash.Label3->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(splash.Label7->pos(), QPoint(80, 64));
    QCOMPARE(splash.Label7->size(), QSize(165, 26));
    QVERIFY(splash.Label7->heightForWidth(165) <= 26);
    // Does not wait for the window to close, so the test can look at it straight away. The close
    // button stays hidden in this mode.
    splash.showAsSplash();
    QVERIFY(splash.isVisible());
    QVERIFY(!splash.BitBtn1->isVisible());
}

void TestShell::aboutDialogAfterTheSteps()
{
    TFrmMenu menu;
    QSize client;
    bool closeVisible = false;
    Qt::WindowFlags flags;
    QString caption;
    QRect close;
    // Everything to be compared is copied out while the window is open, since it is destroyed on
    // closing and FrmSobre is null again by the time the click returns.
    whenShown([] { return FrmSobre; },
              [&] {
                  client = FrmSobre->size();
                  closeVisible = FrmSobre->BitBtn1->isVisible();
                  flags = FrmSobre->windowFlags();
                  caption = FrmSobre->windowTitle();
                  close = FrmSobre->BitBtn1->geometry();
                  // Esc does not close it: the close button is no cancel button.
                  QTest::keyClick(FrmSobre, Qt::Key_Escape);
                  if (FrmSobre->isVisible())
                      QTest::mouseClick(FrmSobre->BitBtn1, Qt::LeftButton);
              });
    menu.ToolButton10->click(); // the tool bar's "Ajuda" opens the about window
    QCOMPARE(client, QSize(284 - 8, 185 - 27));
    QVERIFY(closeVisible);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::FramelessWindowHint));
    QCOMPARE(caption, QStringLiteral("Zendra II - Controle de vídeo locadora"));
    QCOMPARE(close, QRect(173, 112, 88, 30));
    // Destroyed on closing; the tool bar's "Ajuda" opened no help.
    QVERIFY(FrmSobre == nullptr);
    QVERIFY(ui::HelpViewer::viewerOf(&menu) == nullptr);

    // The menu item does the same, a fresh window each time.
    bool opened = false;
    // FrmSobre is null both before and after, so the pointer alone could not show that a window
    // had opened. The flag does.
    whenShown([] { return FrmSobre; },
              [&] {
                  opened = true;
                  FrmSobre->close();
              });
    menu.SobreoZendraII1->trigger();
    QVERIFY(opened);
    QVERIFY(FrmSobre == nullptr);
}

// F2 opens the counter, its scan box ready; "Cópias por filme..." opens on
// the film current in the film table.
void TestShell::counterWindowsFromTheCashMenu()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    // Two films, so that the current one can differ from the first. After last() below the table
    // stands on the second, and the copies window must follow it.
    dir.exec(QStringLiteral("TblFilme"), QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('UM')"));
    dir.exec(QStringLiteral("TblFilme"), QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('DOIS')"));
    dir.openModule();
    DTModulo->TblFilme1.last();
    TFrmMenu menu;
    menu.show();
    QVERIFY(QTest::qWaitForWindowActive(&menu));
    QString caption;
    bool scanReady = false;
    // These windows have no global pointer, so they are found as the active modal widget. The
    // qobject_cast then makes sure it is the expected kind of window.
    whenShown([] { return QApplication::activeModalWidget(); }, [&] {
        auto *counter = qobject_cast<counter::CounterWindow *>(QApplication::activeModalWidget());
        QVERIFY(counter);
        caption = counter->windowTitle();
        // The focus may arrive a little after the window shows, hence the repeated check in place
        // of a single one.
        QTRY_VERIFY(counter->ScanBox->hasFocus());
        scanReady = true;
        counter->close();
    });
    QTest::keyClick(&menu, Qt::Key_F2);
    QCOMPARE(caption, QStringLiteral("Zendra II - Balcão"));
    QVERIFY(scanReady);

    QString film;
    whenShown([] { return QApplication::activeModalWidget(); }, [&] {
        auto *copies = qobject_cast<counter::CopiesWindow *>(QApplication::activeModalWidget());
        QVERIFY(copies);
        film = copies->FilmText->text();
        copies->close();
    });
    menu.CopiasPorFilme1->trigger();
    // The 2 is the film's number, given by the table to the second row inserted.
    QCOMPARE(film, QStringLiteral("Filme 2 - DOIS"));
}

void TestShell::aboutLinksOpenAddresses()
{
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openedUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openedUrl");
    {
        TFrmSobre about;
        about.show();
        QTest::mouseClick(about.Label3, Qt::LeftButton);
        QTest::mouseClick(about.Label4, Qt::LeftButton);
        QTest::mouseClick(about.Label2, Qt::LeftButton); // not a link
    }
    // Taken away before the comparison, because a failing QCOMPARE ends the function there and the
    // handlers would stay set for the tests that follow.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(m_urls, (QList<QUrl>{QUrl(QStringLiteral("mailto:contato@zendra.example")),
                                  QUrl(QStringLiteral("http://www.zendra.example"))}));
    QVERIFY(m_boxes.isEmpty());
}

// As start-up makes it: the month calendar comes at the first showing, and
// still opens on the start-up day, marked, with the focus in it.
void TestShell::calendarMadeAtFirstShowingOpensOnItsCreationDay()
{
    // Built this way the window leaves its calendar out until it is first shown, so MonthCalendar1
    // is null and must not be used before then.
    TFrmCalend calendar(nullptr, TFrmCalend::Build::WhenShown);
    QVERIFY(!calendar.MonthCalendar1);
    // 40 days after 29 February 2024 is 9 April. A calendar that asked for the date when first
    // shown would open on that day, and the comparison with startDay would fail.
    store::setToday(startDay.addDays(40)); // the program ran past midnight into April
    // The tool button shows the window this global points to. It is set to the local object before
    // the click and cleared afterwards, so that it does not outlive it.
    FrmCalend = &calendar;
    QDate selected;
    QRect geometry;
    bool marked = false;
    bool focusInside = false;
    whenShown([] { return FrmCalend; },
              [&] {
                  QVERIFY(QTest::qWaitForWindowActive(&calendar));
                  QVERIFY(calendar.MonthCalendar1);
                  selected = calendar.MonthCalendar1->selectedDate();
                  geometry = calendar.MonthCalendar1->geometry();
                  marked = calendar.MonthCalendar1->dateTextFormat(startDay).fontWeight() ==
                           QFont::Bold;
                  QWidget *f = QApplication::focusWidget();
                  focusInside = f && (f == calendar.MonthCalendar1 ||
                                      calendar.MonthCalendar1->isAncestorOf(f));
                  QTest::mouseClick(calendar.BitBtn1, Qt::LeftButton);
              });
    TFrmMenu menu;
    menu.ToolButton8->click();
    FrmCalend = nullptr;
    QCOMPARE(selected, startDay);
    QCOMPARE(geometry, QRect(8, 8, 176, 153));
    QVERIFY(marked);
    QVERIFY(focusInside);
    // The window itself is closed by now, so isVisible() would be false. isVisibleTo asks whether
    // the calendar would show along with its window.
    QVERIFY(calendar.MonthCalendar1->isVisibleTo(&calendar));
}

void TestShell::calendarOpensOnToday()
{
    TFrmCalend calendar;
    QCOMPARE(calendar.windowTitle(), QStringLiteral("Zendra II - Calendário"));
    QCOMPARE(calendar.size(), QSize(201 - 8, 228 - 27));
    QCOMPARE(calendar.MonthCalendar1->geometry(), QRect(8, 8, 176, 153));
    QCOMPARE(calendar.BitBtn1->geometry(), QRect(48, 168, 99, 25));
    QCOMPARE(calendar.BitBtn1->text(), QStringLiteral("&Ok"));
    QCOMPARE(calendar.MonthCalendar1->selectedDate(), startDay);
    QCOMPARE(calendar.MonthCalendar1->monthShown(), 2);
    QCOMPARE(calendar.MonthCalendar1->yearShown(), 2024);
    // Brazil's calendar whatever the system's language: Sunday first, names in Portuguese.
    QCOMPARE(calendar.MonthCalendar1->firstDayOfWeek(), Qt::Sunday);
    // The page is turned to December so that a month's name can be read. The selected date does
    // not move with the page.
    calendar.MonthCalendar1->setCurrentPage(2024, 12);
    // "qt_calendar_monthbutton" is the name QCalendarWidget gives its own inner button; the widget
    // has no public call for the month name it displays.
    auto *monthButton = calendar.MonthCalendar1->findChild<QToolButton *>(
        QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(monthButton);
    QCOMPARE(monthButton->text(), QStringLiteral("dezembro"));
    calendar.MonthCalendar1->setCurrentPage(2024, 2);
    QVERIFY(calendar.MonthCalendar1->dateTextFormat(startDay).fontWeight() == QFont::Bold);

    // "&Ok" closes; reopened, it shows the month it was left on.
    FrmCalend = &calendar;
    whenShown([] { return FrmCalend; },
              [&] {
                  // A month that is neither the opening one nor December, which was shown above,
                  // so a 7 read at the second showing can come from here alone.
                  calendar.MonthCalendar1->setCurrentPage(2024, 7);
                  QTest::mouseClick(calendar.BitBtn1, Qt::LeftButton);
              });
    TFrmMenu menu;
    // Returns when the handler has pressed "&Ok", as the calendar is shown modally. The handler
    // for the second showing is therefore given after this line.
    menu.ToolButton8->click();
    QVERIFY(!calendar.isVisible());
    int month = 0;
    whenShown([] { return FrmCalend; },
              [&] {
                  month = calendar.MonthCalendar1->monthShown();
                  calendar.close();
              });
    menu.ToolButton8->click();
    FrmCalend = nullptr;
    QCOMPARE(month, 7);
}

void TestShell::helpOpensAtContents()
{
    TFrmMenu menu;
    menu.Ajuda2->trigger();
    ui::HelpViewer *viewer = ui::HelpViewer::viewerOf(&menu);
    QVERIFY2(viewer, "help not found beside the executable");
    QVERIFY(viewer->isVisible());
    // Just the end of the path is compared, since the folder of the executable differs from build
    // to build.
    QVERIFY(viewer->browser()->source().toLocalFile().endsWith(
        QStringLiteral("HelpZendraII/index.html")));
    QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("Cadastro de sócios")));
    // Follow a page, then ask again: the same viewer, back at the contents.
    viewer->browser()->setSource(QUrl(QStringLiteral("aluguel.html")));
    QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("Incluir")));
    menu.Ajuda2->trigger();
    // The same pointer as before, so asking twice does not pile up viewers.
    QCOMPARE(ui::HelpViewer::viewerOf(&menu), viewer);
    QVERIFY(viewer->browser()->source().toLocalFile().endsWith(QStringLiteral("index.html")));
}

void TestShell::calculatorStartsFromPath()
{
    QTemporaryDir bin;
    const QString mark = bin.filePath(QStringLiteral("started"));
    {
        QFile script(bin.filePath(QStringLiteral("galculator")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Stands in for the calculator: when started it writes its arguments to the mark file,
        // whose existence proves the start. It needs no other program from the PATH, as /bin/sh is
        // named in full and echo is built into the shell.
        script.write("#!/bin/sh\necho \"$@\" > \"" + mark.toLocal8Bit() + "\"\n");
        // Closed before it is run, as Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    TFrmMenu menu;
    // The PATH is replaced and not extended, so a calculator installed on the machine cannot be
    // started by the test.
    qputenv("PATH", bin.path().toLocal8Bit());
    menu.ToolButton7->click();
    // The calculator is a process of its own and the click does not wait for it, so the mark may
    // take a moment to appear.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 5000);
    // No calculator on the PATH: nothing happens, nothing is shown.
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toLocal8Bit());
    menu.ToolButton7->click();
    qputenv("PATH", path);
    QVERIFY(m_boxes.isEmpty());
}

void TestShell::sairAsksAboutPendingChanges_data()
{
    QTest::addColumn<QString>("birth");        // typed into the member's date box, left unwritten
    QTest::addColumn<bool>("rental");          // a rental's member chosen and left pending too
    QTest::addColumn<QStringList>("answers");  // to each question, in order
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("refusal");      // the error box shown, if any
    QTest::addColumn<int>("members");          // stored at the end
    const QString member = QStringLiteral(
        "O cadastro de sócios tem alterações não gravadas. Gravar antes de sair?");
    QTest::newRow("Sim stores the member") << "" << false << QStringList{"Sim"} << member << ""
                                           << 1;
    QTest::newRow("Não ends as before") << "" << false << QStringList{"Não"} << member << "" << 0;
    QTest::newRow("Cancelar stays, then Sim")
        << "" << false << QStringList{"Cancelar", "Sim"} << member << "" << 1;
    // Eight digits typed into the date box, day first: 01021990 is 1 February 1990, and the test
    // expects it stored as 1990-02-01. The box was left without writing the text, so Sim has to
    // write it as well.
    QTest::newRow("unwritten date text stored at Sim")
        << "01021990" << false << QStringList{"Sim"} << member << "" << 1;
    // 31022020 reads as 31/02/2020, a day that does not exist. The first Sair is answered Sim, the
    // date is refused with an error box and the main window stays. The second Sair asks again and
    // Não ends the program with no member stored.
    QTest::newRow("a refusal at Sim keeps the program open")
        << "31022020" << false << QStringList{"Sim", "Não"} << member
        << "'31/02/2020' is not a valid date" << 0;
    QTest::newRow("member and rental named together")
        << "" << true << QStringList{"Sim"}
        << "O cadastro de sócios e o aluguel 1 têm alterações não gravadas. Gravar antes de sair?"
        << "" << 1;
}

void TestShell::sairAsksAboutPendingChanges()
{
    QFETCH(QString, birth);
    QFETCH(bool, rental);
    QFETCH(QStringList, answers);
    QFETCH(QString, question);
    QFETCH(QString, refusal);
    QFETCH(int, members);
    ProgramDir dir;
    StartupOptions options;
    // Intervalo=0 turns the safety copies off, so neither a copy nor a message about one comes
    // between Sair and the end.
    QVERIFY(startupIn(dir, options, shippedIni() + "[Copias]\nIntervalo=0\n"));
    // The rental is there in each row, with no member, and gets number 1, which the last row's
    // question names. It is changed just where the rental column is true.
    dir.exec(QStringLiteral("TblAlug"), QStringLiteral("INSERT INTO TblAlug (Socio) VALUES (NULL)"));
    QStringList asked, errors;
    // Replaces init's handler, because these questions need different answers in turn. Errors and
    // questions are kept in separate lists; other boxes are passed over.
    ui::setBoxHandler([&](const ui::BoxRequest &request) {
        if (request.kind == ui::BoxKind::StandardError)
            errors << request.text;
        if (request.kind != ui::BoxKind::Question)
            return true;
        asked << request.text;
        // The question just added is the last, so its index is size - 1: the first question takes
        // the first answer. A question beyond the list gets Cancelar, which keeps the program open
        // and shows up in the counts below.
        const QString a = answers.value(asked.size() - 1, QStringLiteral("Cancelar"));
        *request.answer = a == QLatin1String("Sim")   ? ui::Answer::Yes
                          : a == QStringLiteral("Não") ? ui::Answer::No
                                                      : ui::Answer::Cancel;
        return true;
    });
    bool openAfterFirst = false;
    whenShown([] { return FrmSenha; },
              [&] {
                  answerOperatorCheck(QStringLiteral("ZENDRA"), [&] {
                      whenShown([] { return FrmSocio; },
                                [&] {
                                    QTest::keyClicks(FrmSocio->DBEdit1, QStringLiteral("ANA"));
                                    if (!birth.isEmpty()) {
                                        FrmSocio->DBEdit2->setFocus();
                                        QTest::keyClicks(FrmSocio->DBEdit2, birth);
                                    }
                                    FrmSocio->close(); // the change stays pending
                                });
                      // A rental's member chosen in its editor, then "&Cancelar".
                      if (rental) {
                          DTModulo->TblAlug1.edit();
                          DTModulo->TblAlug1.fieldByName(QStringLiteral("Socio"))
                              .setAsString(QStringLiteral("ANA"));
                      }
                      // Opens the member register and comes back when the handler above has closed
                      // it. The change typed there is pending by then, ready for Sair to ask
                      // about.
                      FrmMenu->Scio1Click();
                      // One Sair for each answer, stopping once the main window has gone. With
                      // "Cancelar", "Sim" the first pass leaves it open and the second closes it.
                      for (int i = 0; i < answers.size() && FrmMenu->isVisible(); ++i) {
                          FrmMenu->Sair1->trigger();
                          if (i == 0)
                              openAfterFirst = FrmMenu->isVisible();
                      }
                      // Reached when the planned answers did not end the program. A last Não
                      // closes it, so that runZendra returns and the comparisons below can report
                      // the failure.
                      if (FrmMenu->isVisible()) {
                          answers << QStringLiteral("Não");
                          FrmMenu->Sair1->trigger();
                      }
                  });
              });
    QCOMPARE(runZendra(options), 0);
    QCOMPARE(asked.value(0), question);
    QCOMPARE(asked.size(), answers.size());
    // After the first Sair the main window may remain for two reasons: the operator cancelled, or
    // the store refused the record at Sim.
    QCOMPARE(openAfterFirst, answers.first() == QLatin1String("Cancelar") || !refusal.isEmpty());
    QCOMPARE(errors, refusal.isEmpty() ? QStringList() : QStringList{refusal + '.'});
    const QList<QVariantList> stored = dir.rows(QStringLiteral("TblSocio"));
    QCOMPARE(stored.size(), members);
    // Column 1 holds the name and column 2 the birth date. With no member stored there is no first
    // row to look at.
    if (members) {
        QCOMPARE(stored.first().at(1).toString(), QStringLiteral("ANA"));
        if (!birth.isEmpty())
            QCOMPARE(stored.first().at(2).toString(), QStringLiteral("1990-02-01"));
    }
    // Checked in each row: the rental's member is stored together with the new member after Sim,
    // and stays empty where the rental was not touched.
    QCOMPARE(dir.rows(QStringLiteral("TblAlug")).first().at(1).toString(),
             rental ? QStringLiteral("ANA") : QString());
}

void TestShell::copiesAtStartUpAndSair_data()
{
    // A [Copias] section put after the shipped settings. Empty means the built-in values, which
    // make a copy at start-up and another at Sair.
    QTest::addColumn<QByteArray>("copias");
    QTest::addColumn<bool>("destinationIsAFile");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("finishedCopies");
    QTest::addColumn<int>("warnings");
    // The start-up copy and the Sair copy of one day: both stay.
    QTest::newRow("Sair copies what was posted")
        << QByteArray() << false << QStringLiteral("ZENDRA") << 2 << 0;
    QTest::newRow("check refused: only the start-up copy")
        << QByteArray() << false << QStringLiteral("errado") << 1 << 0;
    QTest::newRow("copies turned off")
        << QByteArray("[Copias]\nIntervalo=0\n") << false << QStringLiteral("ZENDRA") << 0 << 0;
    QTest::newRow("unwritable destination: one message for two failures")
        << QByteArray() << true << QStringLiteral("ZENDRA") << 0 << 1;
}

void TestShell::copiesAtStartUpAndSair()
{
    QFETCH(QByteArray, copias);
    QFETCH(bool, destinationIsAFile);
    QFETCH(QString, code);
    QFETCH(int, finishedCopies);
    QFETCH(int, warnings);
    ProgramDir dir;
    StartupOptions options;
    QVERIFY(startupIn(dir, options, shippedIni() + copias));
    const QString copies = backup::defaultCopiesFolder(dir.path());
    if (destinationIsAFile) {
        // A plain file on the path where the copies' folder should be, so the folder cannot be
        // made. Opening it for writing is enough to create it.
        QFile blocker(copies);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    bool restoreLockedOut = false;
    whenShown([] { return FrmSenha; },
              [&] {
                  answerOperatorCheck(code, [&] {
                      // Another counter's rental, posted while this one runs.
                      dir.exec(QStringLiteral("TblAlug"),
                               QStringLiteral("INSERT INTO TblAlug (Socio) VALUES ('ANA')"));
                      // The attempt must fail, which shows that the running program holds this
                      // file itself. It is made from inside the handler, since the lock matters
                      // just while the program runs.
                      backup::FileLock restore(dir.file(QStringLiteral("ZendraII.lock")));
                      restoreLockedOut = !restore.tryLockExclusive();
                      FrmMenu->Sair1->trigger();
                  });
              });
    QCOMPARE(runZendra(options), 0);

    const QList<backup::CopyInfo> made = backup::finishedCopies(copies);
    QCOMPARE(made.size(), finishedCopies);
    QCOMPARE(m_boxes.size(), warnings);
    for (const ui::BoxRequest &box : m_boxes) {
        QCOMPARE(box.kind, ui::BoxKind::Warning);
        QVERIFY2(
            box.text.startsWith(QStringLiteral("A cópia de segurança das tabelas não foi feita")),
            qPrintable(box.text));
    }
    // With a wrong code the main window's handler does not run: no rental is inserted and
    // restoreLockedOut keeps its first value.
    if (code == QLatin1String("ZENDRA")) {
        QVERIFY(restoreLockedOut);
        if (!made.isEmpty()) {
            // An empty text means that the check of the copy found nothing wrong. The manifest's
            // count of 1 then shows that this copy was made after the rental had been posted, so
            // it is the one from Sair.
            QCOMPARE(backup::verifyCopy(made.first().path), QString());
            QSettings counts(QDir(made.first().path).filePath(backup::manifestName),
                             QSettings::IniFormat);
            QCOMPARE(counts.value(QStringLiteral("Registros/TblAlug")).toInt(), 1);
        }
    }
    QCOMPARE(dir.rows(QStringLiteral("TblAlug")).size(), code == QLatin1String("ZENDRA") ? 1 : 0);
}

// With every other window closed, the copy at Sair has a window of its own.
void TestShell::sairShowsTheCopyWhileItRuns()
{
    ProgramDir dir;
    FILES_ONLY(dir);
    // 60000 rows make the copy last long enough for the timer to catch its window. Twelve random
    // bytes written as hex add 24 characters to each name.
    dir.exec(QStringLiteral("TblSocio"),
             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 60000) INSERT INTO TblSocio (Nome, Cidade) SELECT "
                            "printf('SOCIO %06d %s', i, hex(randomblob(12))), 'RIO' FROM n"));
    StartupOptions options;
    QVERIFY(startupIn(dir, options, shippedIni()));
    QStringList seen;
    bool menuGone = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Keeps out the windows seen before Sair, the start-up copy's among them. The timer has
        // been running since before runZendra and ticks in whichever event loop is active.
        if (!menuGone)
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !seen.contains(w->windowTitle()))
                seen << w->windowTitle();
    });
    watch.start(1);
    whenShown([] { return FrmSenha; },
              [&] {
                  answerOperatorCheck(QStringLiteral("ZENDRA"), [&] {
                      // The start-up copy is done; Sair's is the one watched.
                      QTRY_VERIFY(!backup::finishedCopies(backup::defaultCopiesFolder(dir.path()))
                                       .isEmpty());
                      menuGone = true;
                      FrmMenu->Sair1->trigger();
                  });
              });
    QCOMPARE(runZendra(options), 0);
    // Looks for the title among those seen and does not compare the whole list, because the flag
    // is set just before Sair and the main window's own title may be caught too.
    QVERIFY2(seen.contains(QStringLiteral("Zendra II - Cópia de segurança")),
             qPrintable(seen.join(QLatin1Char('|'))));
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!w->isVisible() || w->windowTitle() != QStringLiteral("Zendra II - Cópia de segurança"));
}

void TestShell::copySettingsOutOfRangeAreSaid()
{
    ProgramDir dir;
    StartupOptions options;
    // 99999999999 is beyond a 32-bit integer, whose largest value is 2147483647, and 0 is outside
    // what Manter accepts. Each of the two must be told in a box of its own.
    QVERIFY(startupIn(dir, options,
                      shippedIni() + "[Copias]\nIntervalo=99999999999\nManter=0\n"));
    whenShown([] { return FrmSenha; },
              [&] { answerOperatorCheck(QStringLiteral("ZENDRA"), [] { FrmMenu->Sair1->trigger(); }); });
    QCOMPARE(runZendra(options), 0);
    QStringList said;
    // 36 characters reach just past the key's name: the first text ends with "[Copias]" and the
    // second, whose key is three letters shorter, with "[Copias] em". The rest of the wording is
    // left free.
    for (const ui::BoxRequest &box : std::as_const(m_boxes))
        said << box.text.left(36);
    QCOMPARE(said, (QStringList{QStringLiteral("A configuração Intervalo de [Copias]"),
                                QStringLiteral("A configuração Manter de [Copias] em")}));
    // The defaults are used: a start-up copy is due (one a day), and Sair's
    // copy of the same day stays beside it.
    QCOMPARE(backup::finishedCopies(backup::defaultCopiesFolder(dir.path())).size(), 2);
}

void TestShell::chosenSettingsSayWhereTheStoreIs_data()
{
    QTest::addColumn<QByteArray>("chosen"); // added to the chosen settings file
    QTest::addColumn<QByteArray>("beside"); // the tables' folder's own ZendraII.ini
    QTest::addColumn<QString>("error");     // in the one error box; empty: no box
    QTest::addColumn<int>("finishedCopies");
    // Refused before any connection is tried: no server is needed.
    const QByteArray server = "[Banco]\nServidor=host=localhost dbname=locadora password=x\n";
    // Both parts of the neighbouring file would show if it were read: the server would bring an
    // error box and Intervalo=0 would stop the copies. No box and two copies mean that neither
    // was.
    QTest::newRow("a server named beside the tables is not read")
        << QByteArray() << server + "[Copias]\nIntervalo=0\n"
        << QString() << 2;
    // The connection text carries a password, and the expected error names ~/.pgpass, PostgreSQL's
    // own password file. Intervalo=1 beside the tables must not bring any copies about.
    QTest::newRow("the chosen file's server is the store")
        << server << QByteArray("[Copias]\nIntervalo=1\n") << QStringLiteral("~/.pgpass") << 0;
}

// Start-up reads one settings file, the chosen one: the store and the copies
// follow it, whatever a settings file beside the tables says.
void TestShell::chosenSettingsSayWhereTheStoreIs()
{
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, beside);
    QFETCH(QString, error);
    QFETCH(int, finishedCopies);
    ProgramDir dir;
    QTemporaryDir elsewhere;
    StartupOptions options;
    // Writes the file beside the tables and also makes it the chosen one, so the next line has to
    // come after this call to point the settings elsewhere. The program folder stays the one with
    // the tables.
    QVERIFY(startupIn(dir, options, beside));
    options.settingsFile = QDir(elsewhere.path()).filePath(QStringLiteral("ZendraII.ini"));
    {
        QFile file(options.settingsFile);
        const QByteArray ini = shippedIni() + chosen;
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size());
    }
    bool tablesOpen = false;
    whenShown([] { return FrmSenha; },
              [&] {
                  // Read during the check, while the data module exists. In the server row the
                  // tables are closed, yet the check still comes up and the program can be ended
                  // through Sair.
                  tablesOpen = DTModulo->TblSocio1.active();
                  answerOperatorCheck(QStringLiteral("ZENDRA"), [] { FrmMenu->Sair1->trigger(); });
              });
    QCOMPARE(runZendra(options), 0);
    QStringList errors;
    for (const ui::BoxRequest &box : std::as_const(m_boxes))
        errors << box.text;
    QCOMPARE(errors.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty())
        QVERIFY2(errors[0].contains(error), qPrintable(errors[0]));
    QCOMPARE(tablesOpen, error.isEmpty());
    QCOMPARE(backup::finishedCopies(backup::defaultCopiesFolder(dir.path())).size(),
             finishedCopies);
}

// A lock file this account cannot use: said at once, and the program ends
// without opening the tables or asking for the code.
void TestShell::lockThatCannotBeTakenEndsTheProgram()
{
    ProgramDir dir;
    StartupOptions options;
    QVERIFY(startupIn(dir, options, shippedIni()));
    // A folder with the lock file's name cannot be opened as a file, whichever account runs the
    // test. Taking away permissions would not stop an administrator.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ZendraII.lock")));
    // Answers the code box should it ever show; gone with this test.
    bool asked = false;
    // A timer and not whenShown, because here the check is expected not to appear. If it did, it
    // would be rejected so that runZendra still returns.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
        if (FrmSenha && FrmSenha->isVisible()) {
            asked = true;
            FrmSenha->done(QDialog::Rejected);
        }
    });
    answer.start(20);
    QElapsedTimer clock;
    clock.start();
    // The result is 1, where a run ended by the operator gives 0, so whoever started the program
    // can tell the two apart.
    QCOMPARE(runZendra(options), 1);
    // The failure has to be reported at once; five seconds leave room for a slow machine but not
    // for long waiting on the lock.
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(!asked);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].kind, ui::BoxKind::StandardError);
    QVERIFY2(m_boxes[0].text.startsWith(QStringLiteral("Não foi possível usar o arquivo de trava")) &&
                 m_boxes[0].text.contains(QStringLiteral("O programa será encerrado")),
             qPrintable(m_boxes[0].text));
    // The folder would have been made by the start-up copy, so its absence shows that the program
    // ended before that step.
    QVERIFY(!QFileInfo::exists(backup::defaultCopiesFolder(dir.path())));
}

// Makes the QApplication and runs the private slots in the order they are declared. The class has
// Q_OBJECT in a source file and not in a header, so the moc output has to be included below it.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
