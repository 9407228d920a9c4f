// The counter flow through the rental windows, driven as the operator would,
// with the stored rows read back from the table files.
#include "Fixture.h"
#include "HeldLock.h"
#include "ui/WaitNotice.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBLookupComboBox.h"
#include "ui/DBText.h"
#include "ui/Form.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

// The modal windows are driven from the inside: what is to be done in a window is handed to
// whenShown() before the call that opens it, since showModal(), and a click that opens a further
// window, come back when that window has closed. Handlers are therefore nested as the windows are,
// and the stored rows are checked after the outermost one has closed.
class TestRentals : public QObject
{
    Q_OBJECT

private slots:
    void newRentalIsDatedTodayAndDueTomorrow_data();
    void newRentalIsDatedTodayAndDueTomorrow();
    void wholeRentalThroughTheWindows();
    void pickerSearchMovesToFirstTitle_data();
    void pickerSearchMovesToFirstTitle();
    void pickerCancelAddsNothing();
    void removeFilmAsksFirst_data();
    void removeFilmAsksFirst();
    void confirmWithBadDateStaysOpen();
    void cancelLeavesMemberPendingUntilNextMove();
    void editorKeysConfirmAndCancel_data();
    void editorKeysConfirmAndCancel();
    void typingUnderAHeldLockKeepsTheText();
    void confirmUnderAHeldLockKeepsTheWindowAnswering();
    void deleteRentalAsksFirst_data();
    void deleteRentalAsksFirst();
    void returnWindowCountsDays_data();
    void returnWindowCountsDays();
    void returnStoresTodayEachTime();
    void returnWithNoRentalStoresNothing();
    void movingRentalChangesFilmRowsAtOnce();
    void memberTableFollowsTheRentals();
    void memberListDropsSevenRows();
    void windowsAreLaidOut_data();
    void windowsAreLaidOut();
    void tabKeyFollowsTabOrder_data();
    void tabKeyFollowsTabOrder();
};

// Due dates at the turns of year and month: 28/02 is followed by 29/02 in 2024 and by 01/03 in
// 2023.
void TestRentals::newRentalIsDatedTodayAndDueTomorrow_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("due");
    QTest::newRow("ordinary day") << QDate(2024, 5, 14) << QDate(2024, 5, 15);
    QTest::newRow("new year's eve") << QDate(2023, 12, 31) << QDate(2024, 1, 1);
    QTest::newRow("leap year 28/02") << QDate(2024, 2, 28) << QDate(2024, 2, 29);
    QTest::newRow("common year 28/02") << QDate(2023, 2, 28) << QDate(2023, 3, 1);
}

// Follows a new rental from the list window into the editor. The program's day is fixed first, so
// the dates do not depend on the day the test runs.
void TestRentals::newRentalIsDatedTodayAndDueTomorrow()
{
    QFETCH(QDate, today);
    QFETCH(QDate, due);
    RentalDesk desk;
    QVERIFY(desk.start());
    store::setToday(today);

    // Set inside the inner handler. Without it the test would get past the checks in there by not
    // reaching them if the editor did not open.
    bool editorOpened = false;
    whenShown(FrmAlug, [&] {
        whenShown(FrmAluguel, [&] {
            editorOpened = true;
            QCOMPARE(FrmAluguel->DBText1->text(), QStringLiteral("1"));
            QCOMPARE(FrmAluguel->DBEdit1->text(), today.toString(QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(FrmAluguel->DBEdit2->text(), due.toString(QStringLiteral("dd/MM/yyyy")));
            click(FrmAluguel->BitBtn3); // "&Cancelar": the rental is already stored
        });
        click(FrmAlug->BitBtn1);
        click(FrmAlug->BitBtn4);
    });
    FrmAlug->showModal();

    QVERIFY(editorOpened);
    const auto rows = desk.rows(QStringLiteral("TblAlug"));
    QCOMPARE(rows.size(), 1);
    // In column order: the rental's number, no member, the day, the due day and no return day yet.
    QCOMPARE(rows[0],
             (QVariantList{qint64(1), QVariant(), isoDate(today), isoDate(due), QVariant()}));
    QVERIFY(desk.boxes.isEmpty());
}

// Goes through three windows, list, editor and film picker, each opened from the one before, and
// checks both tables and the closing message.
void TestRentals::wholeRentalThroughTheWindows()
{
    RentalDesk desk;
    desk.members(
        {QStringLiteral("ANA SOUZA"), QStringLiteral("BRUNO LIMA"), QStringLiteral("CARLA DIAS")});
    desk.films(
        {QStringLiteral("ÁGUIA DE FOGO"), QStringLiteral("MATRIX"), QStringLiteral("TITANIC")});
    QVERIFY(desk.start());
    const QDate today(2024, 3, 10);
    store::setToday(today);

    whenShown(FrmAlug, [&] {
        whenShown(FrmAluguel, [&] {
            QTest::keyClicks(FrmAluguel->DBLookupComboBox1, QStringLiteral("br"));
            QCOMPARE(FrmAluguel->DBLookupComboBox1->displayedText(), QStringLiteral("BRUNO LIMA"));
            whenShown(FrmCstFilme, [&] {
                QTest::keyClicks(FrmCstFilme->Edit1, QStringLiteral("tit"));
                QCOMPARE(FrmCstFilme->Edit1->text(), QStringLiteral("TIT"));
                // Rows count from 0 and film codes from 1, so TITANIC is row 2 here and code 3
                // below.
                QCOMPARE(FrmCstFilme->DBGrid1->currentIndex().row(), 2);
                click(FrmCstFilme->BitBtn2);
            });
            click(FrmAluguel->BitBtn1); // "Incluir"
            QCOMPARE(PickedFilmCode, 3);
            QCOMPARE(FrmAluguel->DBGrid1->model()->rowCount(), 1);
            QCOMPARE(FrmAluguel->DBGrid1->model()->index(0, 1).data().toString(),
                     QStringLiteral("TITANIC"));
            click(FrmAluguel->BitBtn4); // "&Confirmar"
            QVERIFY(!FrmAluguel->isVisible());
        });
        click(FrmAlug->BitBtn1);
        click(FrmAlug->BitBtn4);
    });
    FrmAlug->showModal();

    // Rented on 2024-03-10, so due on 2024-03-11; the return day stays null.
    QCOMPARE(desk.rows(QStringLiteral("TblAlug")),
             (QList<QVariantList>{{qint64(1), QStringLiteral("BRUNO LIMA"), isoDate(today),
                                   isoDate(today.addDays(1)), QVariant()}}));
    QCOMPARE(desk.rows(QStringLiteral("TblAlugFilme")),
             (QList<QVariantList>{{qint64(1), qint64(1), qint64(3), QStringLiteral("TITANIC")}}));
    QCOMPARE(desk.boxes.size(), 1);
    QCOMPARE(desk.boxes[0].kind, ui::BoxKind::Information);
    QCOMPARE(desk.boxes[0].text,
             QStringLiteral(
                 "Operação Realizada com Sucesso!!!\rEntregue a fita e agradeça a preferencia."));
    // The film chosen in the picker stays current for the film register.
    QCOMPARE(desk.module().TblFilme1.recNo(), 2);
}

// The cursor starts on TUBARÃO, row 3. So FOGO and ZZ, which no title begins with, stay on 3,
// while T moves back to the first match, TITANIC on 2.
void TestRentals::pickerSearchMovesToFirstTitle_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row");
    QTest::newRow("prefix") << "MA" << 1;
    QTest::newRow("lower case") << "matr" << 1;
    QTest::newRow("accent ignored") << "AGUIA" << 0;
    QTest::newRow("first of two") << "T" << 2;
    QTest::newRow("second word of title is no prefix") << "FOGO" << 3;
    QTest::newRow("no match keeps selection") << "ZZ" << 3;
}

// Checks the grid's row and the table's record together, as the picked code has to be that of the
// record the search moved to.
void TestRentals::pickerSearchMovesToFirstTitle()
{
    QFETCH(QString, typed);
    QFETCH(int, row);
    RentalDesk desk;
    desk.films({QStringLiteral("ÁGUIA DE FOGO"), QStringLiteral("MATRIX"),
                QStringLiteral("TITANIC"), QStringLiteral("TUBARÃO")});
    QVERIFY(desk.start());
    desk.module().TblFilme1.last(); // the picker opens where the cursor was left

    whenShown(FrmCstFilme, [&] {
        QCOMPARE(FrmCstFilme->DBGrid1->currentIndex().row(), 3);
        QTest::keyClicks(FrmCstFilme->Edit1, typed);
        QCOMPARE(FrmCstFilme->DBGrid1->currentIndex().row(), row);
        QCOMPARE(desk.module().TblFilme1.recNo(), row);
        click(FrmCstFilme->BitBtn2);
    });
    // Set to a value no film has, so that a code left from an earlier test cannot pass for the one
    // picked here.
    PickedFilmCode = -1;
    FrmCstFilme->showModal();
    QCOMPARE(PickedFilmCode, row + 1);
}

// The button and the window's close box must come to the same: code -1 and no film row. After each
// of them the editor is still open for the next step.
void TestRentals::pickerCancelAddsNothing()
{
    RentalDesk desk;
    desk.films({QStringLiteral("MATRIX")});
    desk.rental(QString(), QStringLiteral("2024-01-01"));
    QVERIFY(desk.start());

    whenShown(FrmAluguel, [&] {
        whenShown(FrmCstFilme, [&] { click(FrmCstFilme->BitBtn3); });
        click(FrmAluguel->BitBtn1);
        QCOMPARE(PickedFilmCode, -1);
        whenShown(FrmCstFilme, [&] { FrmCstFilme->close(); }); // the close box
        click(FrmAluguel->BitBtn1);
        QCOMPARE(PickedFilmCode, -1);
        click(FrmAluguel->BitBtn3);
    });
    FrmAluguel->showModal();
    QVERIFY(desk.rows(QStringLiteral("TblAlugFilme")).isEmpty());
}

void TestRentals::removeFilmAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes removes") << true;
    QTest::newRow("no keeps") << false;
}

// Removes the second of two films and then leaves with BitBtn3, so a removal that was agreed to
// has to be in the file although the editor was cancelled.
void TestRentals::removeFilmAsksFirst()
{
    QFETCH(bool, yes);
    RentalDesk desk;
    desk.films({QStringLiteral("MATRIX"), QStringLiteral("TITANIC")});
    desk.rental(QStringLiteral("ANA"), QStringLiteral("2024-01-01"));
    desk.rentalFilm(1, 1, QStringLiteral("MATRIX"));
    desk.rentalFilm(1, 2, QStringLiteral("TITANIC"));
    QVERIFY(desk.start());
    // The queue has to hold the answer before the click on BitBtn2, because the box is answered
    // during that click.
    desk.answers << yes;

    whenShown(FrmAluguel, [&] {
        click(FrmAluguel->DBGrid1->viewport()); // first row stays
        QTest::keyClick(FrmAluguel->DBGrid1, Qt::Key_Down);
        QCOMPARE(desk.module().TblAlugFilm1.recNo(), 1);
        click(FrmAluguel->BitBtn2);
        click(FrmAluguel->BitBtn3);
    });
    FrmAluguel->showModal();

    QCOMPARE(desk.boxes.size(), 1);
    QCOMPARE(desk.boxes[0].kind, ui::BoxKind::Confirmation);
    QCOMPARE(desk.boxes[0].text,
             QStringLiteral("Tem certeza que deseja realmente excluir este Filme desta locação?"));
    QCOMPARE(desk.boxes[0].title, QStringLiteral("Zendra II - Exclusão de Filme"));
    const auto rows = desk.rows(QStringLiteral("TblAlugFilme"));
    QCOMPARE(rows.size(), yes ? 1 : 2);
    QCOMPARE(rows[0][3].toString(), QStringLiteral("MATRIX"));
    QCOMPARE(desk.rows(QStringLiteral("TblFilme")).size(), 2); // the film itself stays
}

// An impossible date must hold the editor open with the rental still in edit, and a mended one
// must go through on the next try.
void TestRentals::confirmWithBadDateStaysOpen()
{
    RentalDesk desk;
    desk.rental(QString(), QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02"));
    QVERIFY(desk.start());

    whenShown(FrmAluguel, [&] {
        FrmAluguel->DBEdit2->setFocus();
        // Home puts the cursor at the start of the text, so the eight digits replace the old date
        // and the slashes stay: 31022024 becomes 31/02/2024.
        QTest::keyClick(FrmAluguel->DBEdit2, Qt::Key_Home);
        QTest::keyClicks(FrmAluguel->DBEdit2, QStringLiteral("31022024"));
        click(FrmAluguel->BitBtn4);
        QVERIFY(FrmAluguel->isVisible());
        QCOMPARE(desk.module().TblAlug1.state(), store::DataSetState::Edit);
        // Refused on leaving the box and again at the post; never thanked.
        QVERIFY(!desk.errors().isEmpty());
        for (const QString &e : desk.errors())
            QCOMPARE(e, QStringLiteral("'31/02/2024' is not a valid date."));
        // As many errors as boxes means that no thanks and no question came in between.
        QCOMPARE(desk.errors().size(), desk.boxes.size());
        // Empties the record so that the single box counted at the end belongs to the second try.
        desk.boxes.clear();
        // Mended: the date fixed, the second try saves and thanks.
        QTest::keyClick(FrmAluguel->DBEdit2, Qt::Key_Home);
        QTest::keyClicks(FrmAluguel->DBEdit2, QStringLiteral("29022024"));
        click(FrmAluguel->BitBtn4);
        QVERIFY(!FrmAluguel->isVisible());
    });
    FrmAluguel->showModal();

    QCOMPARE(desk.boxes.size(), 1);
    QCOMPARE(desk.boxes[0].kind, ui::BoxKind::Information);
    QCOMPARE(desk.rows(QStringLiteral("TblAlug"))[0][3].toString(), QStringLiteral("2024-02-29"));
}

// Cancelling the editor closes the window but does not undo the chosen member. The rental stays in
// edit in the table both windows share, and moving to another row posts it.
void TestRentals::cancelLeavesMemberPendingUntilNextMove()
{
    RentalDesk desk;
    desk.members({QStringLiteral("ANA SOUZA"), QStringLiteral("BRUNO LIMA")});
    desk.rental(QString(), QStringLiteral("2024-01-01"));
    desk.rental(QString(), QStringLiteral("2024-01-02"));
    QVERIFY(desk.start());

    whenShown(FrmAlug, [&] {
        whenShown(FrmAluguel, [&] {
            QTest::keyClicks(FrmAluguel->DBLookupComboBox1, QStringLiteral("b"));
            click(FrmAluguel->BitBtn3);
        });
        click(FrmAlug->BitBtn2); // "&Alterar" on the first rental
        QCOMPARE(desk.module().TblAlug1.state(), store::DataSetState::Edit);
        // The file still has no member here, so the name is held in the open record alone.
        QCOMPARE(desk.rows(QStringLiteral("TblAlug"))[0][1], QVariant());
        QTest::keyClick(FrmAlug->DBGrid1, Qt::Key_Down); // the move saves it
        QCOMPARE(desk.module().TblAlug1.recNo(), 1);
        click(FrmAlug->BitBtn4);
    });
    FrmAlug->showModal();

    const auto rows = desk.rows(QStringLiteral("TblAlug"));
    QCOMPARE(rows[0][1].toString(), QStringLiteral("BRUNO LIMA"));
    QCOMPARE(rows[1][1], QVariant());
}

// The keys are named as text and sent one after another; open says whether the editor must still
// be there after the last one. The fixture rental has no member and is due on 2024-01-02, so these
// values in a row mean that nothing was stored.
void TestRentals::editorKeysConfirmAndCancel_data()
{
    QTest::addColumn<QString>("focus");  // the control the keys go to
    QTest::addColumn<QString>("typed");  // typed there first
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("open");      // the editor still open afterwards
    QTest::addColumn<QString>("socio");  // as stored
    QTest::addColumn<QString>("dataPrev");
    QTest::newRow("Alt+C after choosing a member stores it")
        << "DBLookupComboBox1" << "b" << QStringList{"Alt+C"} << false << "BRUNO LIMA"
        << "2024-01-02";
    // The date is still being typed when Alt+C comes, so confirming must take the text from the
    // box: 05012024 is stored as 2024-01-05.
    QTest::newRow("Alt+C while a date is typed stores it")
        << "DBEdit2" << "05012024" << QStringList{"Alt+C"} << false << "" << "2024-01-05";
    QTest::newRow("Esc in an untouched date box cancels")
        << "DBEdit1" << "" << QStringList{"Esc"} << false << "" << "2024-01-02";
    // The first Esc is used up by the typed text, which is why the next row needs two to close the
    // editor.
    QTest::newRow("Esc drops typed text first, then cancels")
        << "DBEdit2" << "05012024" << QStringList{"Esc"} << true << "" << "2024-01-02";
    QTest::newRow("a second Esc cancels")
        << "DBEdit2" << "05012024" << QStringList{"Esc", "Esc"} << false << "" << "2024-01-02";
    // This control and the grid in the next row use Esc for themselves, one to restart its search
    // and the other to undo a cell or row, so the window must stay.
    QTest::newRow("the look-up list keeps its Esc")
        << "DBLookupComboBox1" << "" << QStringList{"Esc"} << true << "" << "2024-01-02";
    QTest::newRow("the films grid keeps its Esc")
        << "DBGrid1" << "" << QStringList{"Esc"} << true << "" << "2024-01-02";
}

// Sends the keys to whatever has the focus, as a keyboard would, and records whether the editor is
// still open before closing it.
void TestRentals::editorKeysConfirmAndCancel()
{
    QFETCH(QString, focus);
    QFETCH(QString, typed);
    QFETCH(QStringList, keys);
    QFETCH(bool, open);
    QFETCH(QString, socio);
    QFETCH(QString, dataPrev);
    RentalDesk desk;
    desk.members({QStringLiteral("ANA SOUZA"), QStringLiteral("BRUNO LIMA")});
    desk.rental(QString(), QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02"));
    QVERIFY(desk.start());

    bool stillOpen = false;
    whenShown(FrmAluguel, [&] {
        auto *target = FrmAluguel->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        if (!typed.isEmpty()) {
            QTest::keyClick(target, Qt::Key_Home);
            QTest::keyClicks(target, typed);
        }
        for (qsizetype k = 0; k < keys.size(); ++k) {
            // Asked for at each key, as the one before may have moved the focus.
            QWidget *to = QApplication::focusWidget();
            if (keys[k] == QLatin1String("Esc"))
                QTest::keyClick(to, Qt::Key_Escape);
            else
                QTest::keyClick(to, Qt::Key_C, Qt::AltModifier);
            // A button pressed by its key clicks a little later: the editor
            // closes once it has; that it stays open is a matter of time (Qt's
            // delayed click is 100 ms).
            if (k == keys.size() - 1 && !open)
                QTRY_VERIFY_WITH_TIMEOUT(!FrmAluguel->isVisible(), 2000);
            else
                QTest::qWait(300);
        }
        stillOpen = FrmAluguel->isVisible();
        // An editor left open is closed here, or showModal() would not return.
        if (stillOpen)
            FrmAluguel->close();
    });
    FrmAluguel->showModal();

    QCOMPARE(stillOpen, open);
    // Whatever stays pending is not stored by these keys.
    const QVariantList row = desk.rows(QStringLiteral("TblAlug"))[0];
    // A null member reads as an empty string, which is what the data rows give for none.
    QCOMPARE(row[1].toString(), socio);
    QCOMPARE(row[3].toString(), dataPrev);
    const bool confirmed = keys.contains(QStringLiteral("Alt+C"));
    QCOMPARE(desk.boxes.size(), confirmed ? 1 : 0);
    if (confirmed)
        QCOMPARE(desk.boxes[0].kind, ui::BoxKind::Information);
}

// Another counter holds the rentals' file while the dates are typed: every
// box keeps its text, and the next Confirmar writes it.
void TestRentals::typingUnderAHeldLockKeepsTheText()
{
    RentalDesk desk;
    FILES_ONLY(*desk.dir);
    desk.rental(QString(), QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02"));
    QVERIFY(desk.start());
    QString first, second;
    whenShown(FrmAluguel, [&] {
        {
            // The lock lives in this inner block and is let go at its end, before the confirming
            // click.
            HeldLock lock(desk.dir->file(QStringLiteral("TblAlug.db")), 12000);
            QVERIFY(lock.held());
            // Going on to the second box takes the focus from the first, so the first date has to
            // survive being left while the file is held.
            for (ui::DBEdit *box : {FrmAluguel->DBEdit1, FrmAluguel->DBEdit2}) {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Home);
                QTest::keyClicks(box, box == FrmAluguel->DBEdit1 ? QStringLiteral("03012024")
                                                                 : QStringLiteral("09012024"));
            }
            // Copied while the lock is held and compared after the window has closed, so a
            // difference cannot stop the handler before its last click.
            first = FrmAluguel->DBEdit1->text();
            second = FrmAluguel->DBEdit2->text();
            QCOMPARE(desk.module().TblAlug1.state(), store::DataSetState::Edit);
        }
        click(FrmAluguel->BitBtn4);
    });
    FrmAluguel->showModal();
    QCOMPARE(first, QStringLiteral("03/01/2024"));
    QCOMPARE(second, QStringLiteral("09/01/2024"));
    QCOMPARE(desk.errors(), QStringList());
    const QVariantList row = desk.rows(QStringLiteral("TblAlug"))[0];
    QCOMPARE(row[2].toString(), QStringLiteral("2024-01-03"));
    QCOMPARE(row[3].toString(), QStringLiteral("2024-01-09"));
}

// Confirmar while another counter holds the file for 10 s: the window keeps
// answering (its timers run every few milliseconds), the wait shows, and the
// refusal after two seconds keeps the rental in edit for the next try.
void TestRentals::confirmUnderAHeldLockKeepsTheWindowAnswering()
{
    RentalDesk desk;
    FILES_ONLY(*desk.dir);
    desk.rental(QString(), QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02"));
    QVERIFY(desk.start());
    ui::LockWaitNotice notice;
    // The notice is a local object put into a global setting, so it has to be taken out again
    // below before it goes.
    store::setLockWait(&notice);
    qint64 longestGap = 0, waited = 0;
    bool noticeShown = false, busyPointer = false;
    QStringList errorsAtOnce;
    whenShown(FrmAluguel, [&] {
        FrmAluguel->DBEdit2->setFocus();
        QTest::keyClick(FrmAluguel->DBEdit2, Qt::Key_Home);
        QTest::keyClicks(FrmAluguel->DBEdit2, QStringLiteral("09012024"));
        // Held for far longer than the program waits, so the first click must end in a refusal and
        // not in a late success.
        HeldLock lock(desk.dir->file(QStringLiteral("TblAlug.db")), 10000);
        QVERIFY(lock.held());
        QElapsedTimer sinceTick, total;
        QTimer ticks;
        ticks.setInterval(5);
        // Each tick notes the time since the last one. Ticks at 0, 5 and 40 ms give gaps of 5 and
        // 35, so the longest is 35; a blocked event loop would show up as one gap as long as the
        // wait.
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
            // The click returns after the wait, so the notice and the pointer have to be looked
            // for from the timer while it lasts.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *label = qobject_cast<QLabel *>(w); label && label->isVisible())
                    noticeShown = noticeShown || label->text() == ui::LockWaitNotice::text();
            busyPointer = busyPointer || (QApplication::overrideCursor() &&
                                          QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        });
        ticks.start();
        sinceTick.start();
        total.start();
        // Does not return until the program has given up waiting, so the time taken is the wait
        // itself.
        click(FrmAluguel->BitBtn4);
        waited = total.elapsed();
        ticks.stop();
        // Copied before the second try, so that the count below covers the first one alone.
        errorsAtOnce = desk.errors();
        QVERIFY(FrmAluguel->isVisible());
        QCOMPARE(desk.module().TblAlug1.state(), store::DataSetState::Edit);
        QCOMPARE(FrmAluguel->DBEdit2->text(), QStringLiteral("09/01/2024"));
        lock.release();
        click(FrmAluguel->BitBtn4);
    });
    FrmAluguel->showModal();
    store::setLockWait(nullptr);
    // The bound sits 100 ms under the two seconds, and the gap limit below is twenty tick
    // intervals.
    QVERIFY2(waited >= 1900, qPrintable(QString::number(waited)));
    QVERIFY2(longestGap < 100, qPrintable(QString::number(longestGap)));
    QVERIFY(noticeShown);
    QVERIFY(busyPointer);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(errorsAtOnce.size(), 1);
    QVERIFY2(errorsAtOnce[0].contains(QStringLiteral("em uso")), qPrintable(errorsAtOnce[0]));
    QCOMPARE(desk.rows(QStringLiteral("TblAlug"))[0][3].toString(), QStringLiteral("2024-01-09"));
}

void TestRentals::deleteRentalAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes deletes") << true;
    QTest::newRow("no keeps") << false;
}

void TestRentals::deleteRentalAsksFirst()
{
    QFETCH(bool, yes);
    RentalDesk desk;
    desk.rental(QStringLiteral("ANA"), QStringLiteral("2024-01-01"));
    desk.rental(QStringLiteral("BRUNO"), QStringLiteral("2024-01-02"));
    desk.rentalFilm(2, 7, QStringLiteral("MATRIX"));
    QVERIFY(desk.start());
    desk.answers << yes;

    whenShown(FrmAlug, [&] {
        QTest::keyClick(FrmAlug->DBGrid1, Qt::Key_Down);
        click(FrmAlug->BitBtn3);
        click(FrmAlug->BitBtn4);
    });
    FrmAlug->showModal();

    QCOMPARE(desk.boxes.size(), 1);
    QCOMPARE(desk.boxes[0].text,
             QStringLiteral("Tem certeza que deseja realmente excluir este Cadastro de Aluguel?"));
    QCOMPARE(desk.boxes[0].title, QStringLiteral("Zendra II - Exclusão de Aluguel"));
    const auto rows = desk.rows(QStringLiteral("TblAlug"));
    QCOMPARE(rows.size(), yes ? 1 : 2);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("ANA"));
    // The film belonged to the rental in question; it stays in its table even when the rental
    // goes, so both answers give one row.
    QCOMPARE(desk.rows(QStringLiteral("TblAlugFilme")).size(), 1); // left in place
}

// The day is fixed at 2024-03-10. From 28/02 that is 1 day to 29/02 and 10 more to 10/03, so 11; a
// rental dated three days ahead gives -3.
void TestRentals::returnWindowCountsDays_data()
{
    QTest::addColumn<QString>("rented");
    QTest::addColumn<QString>("days");
    QTest::newRow("today") << "2024-03-10"
                           << "0";
    QTest::newRow("yesterday") << "2024-03-09"
                               << "1";
    QTest::newRow("across a leap day") << "2024-02-28"
                                       << "11";
    QTest::newRow("in the future") << "2024-03-13"
                                   << "-3";
    // rental() stores the empty string as NULL, and the count then runs from day zero, 30/12/1899,
    // which gives 45361 days.
    QTest::newRow("blank counts from 30/12/1899") << ""
                                                  << "45361";
}

// The return window is opened from the return list and closed again without confirming, so the
// figures must be there as soon as it shows and no box may appear.
void TestRentals::returnWindowCountsDays()
{
    QFETCH(QString, rented);
    QFETCH(QString, days);
    RentalDesk desk;
    desk.rental(QStringLiteral("ANA SOUZA"), rented);
    desk.rentalFilm(1, 4, QStringLiteral("MATRIX"));
    QVERIFY(desk.start());
    store::setToday(QDate(2024, 3, 10));

    whenShown(FrmCstDevoluc, [&] {
        whenShown(FrmDevoluc, [&] {
            QCOMPARE(FrmDevoluc->Edit1->text(), days);
            QCOMPARE(FrmDevoluc->Edit2->text(), QStringLiteral("10/03/2024"));
            QCOMPARE(FrmDevoluc->DBText2->text(), QStringLiteral("1"));
            QCOMPARE(FrmDevoluc->DBText1->text(), QStringLiteral("ANA SOUZA"));
            QCOMPARE(FrmDevoluc->DBGrid1->model()->index(0, 1).data().toString(),
                     QStringLiteral("MATRIX"));
            click(FrmDevoluc->BitBtn2);
        });
        click(FrmCstDevoluc->BitBtn1);
        click(FrmCstDevoluc->BitBtn2);
    });
    FrmCstDevoluc->showModal();
    QVERIFY(desk.boxes.isEmpty());
}

// Returns the same rental on two days. The second return overwrites the first date without asking,
// and the other rental stays untouched.
void TestRentals::returnStoresTodayEachTime()
{
    RentalDesk desk;
    desk.rental(QStringLiteral("ANA"), QStringLiteral("2024-03-01"));
    desk.rental(QStringLiteral("BRUNO"), QStringLiteral("2024-03-02"));
    QVERIFY(desk.start());

    // One full visit to the return list on the given day. The handler for the return window is set
    // first and runs when the double click further down opens that window.
    auto returnSecond = [&](const QDate &day) {
        store::setToday(day);
        whenShown(FrmCstDevoluc, [&] {
            QTest::keyClick(FrmCstDevoluc->DBGrid1, Qt::Key_Down);
            whenShown(FrmDevoluc, [&] {
                click(FrmDevoluc->BitBtn1);
                QVERIFY(FrmDevoluc->isVisible()); // stays open afterwards
                click(FrmDevoluc->BitBtn2);
            });
            // A double click on the list opens the return window too.
            const QRect cell =
                FrmCstDevoluc->DBGrid1->visualRect(FrmCstDevoluc->DBGrid1->model()->index(1, 0));
            // Row 1 is the second rental; the click goes to the viewport because that is what
            // visualRect() measures in.
            QTest::mouseDClick(FrmCstDevoluc->DBGrid1->viewport(), Qt::LeftButton, {},
                               cell.center());
            click(FrmCstDevoluc->BitBtn2);
        });
        FrmCstDevoluc->showModal();
    };
    returnSecond(QDate(2024, 3, 5));
    QCOMPARE(desk.rows(QStringLiteral("TblAlug"))[1][4].toString(), QStringLiteral("2024-03-05"));
    returnSecond(QDate(2024, 3, 7));
    const auto rows = desk.rows(QStringLiteral("TblAlug"));
    QCOMPARE(rows[1][4].toString(), QStringLiteral("2024-03-07"));
    QCOMPARE(rows[0][4], QVariant());
    QCOMPARE(desk.boxTexts(),
             QStringList(2, QStringLiteral(
                                "Operação Realizada com Sucess!!!\rReceba as fitas e agradeça.")));
}

// With no rental in the table, confirming ends in an error box, and the window is still there to
// be closed.
void TestRentals::returnWithNoRentalStoresNothing()
{
    RentalDesk desk;
    QVERIFY(desk.start());
    whenShown(FrmDevoluc, [&] {
        click(FrmDevoluc->BitBtn1);
        click(FrmDevoluc->BitBtn2);
    });
    FrmDevoluc->showModal();
    QCOMPARE(desk.errors(), QStringList{QStringLiteral(
                                "TblAlug1: Cannot perform this operation on an empty dataset.")});
    QVERIFY(desk.rows(QStringLiteral("TblAlug")).isEmpty());
    // The refused change must not leave the table in edit or insert, or a later move would try to
    // post a row.
    QCOMPARE(desk.module().TblAlug1.state(), store::DataSetState::Browse);
}

// The rental list, the editor and the return windows share the rentals' cursor, so a move in one
// of them shows in the film grids of the others, hidden or not.
void TestRentals::movingRentalChangesFilmRowsAtOnce()
{
    RentalDesk desk;
    desk.rental(QStringLiteral("ANA"), QStringLiteral("2024-03-01"));
    desk.rental(QStringLiteral("BRUNO"), QStringLiteral("2024-03-02"));
    desk.rentalFilm(1, 1, QStringLiteral("MATRIX"));
    desk.rentalFilm(2, 2, QStringLiteral("TITANIC"));
    desk.rentalFilm(2, 3, QStringLiteral("TUBARÃO"));
    QVERIFY(desk.start());
    auto titles = [](ui::DBGrid *grid) {
        QStringList t;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            t << grid->model()->index(r, 1).data().toString();
        return t;
    };
    QCOMPARE(titles(FrmAluguel->DBGrid1), QStringList{QStringLiteral("MATRIX")});

    whenShown(FrmAlug, [&] {
        QTest::keyClick(FrmAlug->DBGrid1, Qt::Key_Down);
        const QStringList second{QStringLiteral("TITANIC"), QStringLiteral("TUBARÃO")};
        QCOMPARE(titles(FrmAluguel->DBGrid1), second);
        QCOMPARE(titles(FrmDevoluc->DBGrid1), second);
        click(FrmAlug->BitBtn4);
    });
    FrmAlug->showModal();

    // Every list is on the rental moved to elsewhere once it is shown.
    whenShown(FrmCstDevoluc, [&] {
        // Still on the second rental, left there by the window closed just before.
        QCOMPARE(FrmCstDevoluc->DBGrid1->currentIndex().row(), 1);
        QTest::keyClick(FrmCstDevoluc->DBGrid1, Qt::Key_Up);
        QCOMPARE(titles(FrmDevoluc->DBGrid1), QStringList{QStringLiteral("MATRIX")});
        click(FrmCstDevoluc->BitBtn2);
    });
    FrmCstDevoluc->showModal();

    whenShown(FrmAlug, [&] {
        // The Up in the return list has moved this window back to the first row as well.
        QCOMPARE(FrmAlug->DBGrid1->currentIndex().row(), 0);
        click(FrmAlug->BitBtn4);
    });
    FrmAlug->showModal();
}

// The rentals name the members in another order than the member table, so following shows in the
// record numbers: CARLA DIAS is 2, BRUNO LIMA 1.
void TestRentals::memberTableFollowsTheRentals()
{
    RentalDesk desk;
    desk.members(
        {QStringLiteral("ANA SOUZA"), QStringLiteral("BRUNO LIMA"), QStringLiteral("CARLA DIAS")});
    desk.rental(QStringLiteral("CARLA DIAS"), QStringLiteral("2024-03-01"));
    desk.rental(QStringLiteral("NINGUÉM"), QStringLiteral("2024-03-02"));
    desk.rental(QStringLiteral("BRUNO LIMA"), QStringLiteral("2024-03-03"));
    QVERIFY(desk.start());
    // From start-up on, with the editor hidden.
    QCOMPARE(desk.module().TblSocio1.recNo(), 2);
    QCOMPARE(FrmAluguel->DBLookupComboBox1->displayedText(), QStringLiteral("CARLA DIAS"));
    desk.module().TblAlug1.next(); // a name no member bears: nothing shown, no move
    QCOMPARE(FrmAluguel->DBLookupComboBox1->displayedText(), QString());
    // The member table stays on CARLA DIAS, so its current record need not belong to the rental
    // shown.
    QCOMPARE(desk.module().TblSocio1.recNo(), 2);
    desk.module().TblAlug1.next();
    QCOMPARE(desk.module().TblSocio1.recNo(), 1);
    QCOMPARE(FrmAluguel->DBLookupComboBox1->displayedText(), QStringLiteral("BRUNO LIMA"));
    // And back, the names ahead searched the other way.
    desk.module().TblAlug1.prior();
    desk.module().TblAlug1.prior();
    QCOMPARE(desk.module().TblSocio1.recNo(), 2);
    QCOMPARE(FrmAluguel->DBLookupComboBox1->displayedText(), QStringLiteral("CARLA DIAS"));
}

// The drop-down list scrolls through the members seven at a time, whatever
// the style's habit of showing every row.
void TestRentals::memberListDropsSevenRows()
{
    RentalDesk desk;
    QStringList names;
    // Twenty-six members, well over the seven rows shown, so the list has to scroll.
    for (char c = 'A'; c <= 'Z'; ++c)
        names << QStringLiteral("%1 SOCIO").arg(QLatin1Char(c));
    desk.members(names);
    QVERIFY(desk.start());
    // The table has no rental yet; appending one gives the look-up list a record to work on.
    desk.module().TblAlug1.append();
    FrmAluguel->show();
    QVERIFY(QTest::qWaitForWindowActive(FrmAluguel));
    ui::DBLookupComboBox *list = FrmAluguel->DBLookupComboBox1;
    list->showPopup();
    QAbstractItemView *view = list->view();
    QTRY_VERIFY(view->isVisible());
    const int rowHeight = view->sizeHintForRow(0);
    QVERIFY(rowHeight > 0);
    // Takes the row under a point just inside the top edge and one just inside the bottom edge:
    // rows 0 and 6 make 6 - 0 + 1 = 7.
    const int top = view->indexAt(QPoint(2, 1)).row();
    const int bottom = view->indexAt(QPoint(2, view->viewport()->height() - 2)).row();
    QCOMPARE(bottom - top + 1, 7);
    // Leaves less than two rows' height for the frame around the seven.
    QVERIFY(view->window()->height() < 9 * rowHeight);
    list->hidePopup();
    FrmAluguel->hide();
}

namespace {
// Reads the global pointers when called, so it must come after start(). A name that matches none
// of the four comparisons gives the return window.
ui::Form *windowNamed(const QString &name)
{
    if (name == QLatin1String("FrmAlug"))
        return FrmAlug;
    if (name == QLatin1String("FrmAluguel"))
        return FrmAluguel;
    if (name == QLatin1String("FrmCstFilme"))
        return FrmCstFilme;
    if (name == QLatin1String("FrmCstDevoluc"))
        return FrmCstDevoluc;
    return FrmDevoluc;
}

// Buttons, labels and group boxes keep their text in different places. Other controls give an
// empty string, which equals the caption left out of their data rows.
QString captionOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return QString();
}
} // namespace

void TestRentals::windowsAreLaidOut_data()
{
    // Window, control, left, top, width and height (0: sized by its text), caption.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    // Names the row after window and control, as in FrmAlug.BitBtn1, so a failure tells at once
    // which one is off. Positions count from the corner of the parent widget, so a control inside
    // a group box is measured from that box.
    auto row = [](const char *w, const char *c, QRect r, const QString &caption = QString()) {
        QTest::addRow("%s.%s", w, c)
            << QString::fromLatin1(w) << QString::fromLatin1(c) << r << caption;
    };
    // An empty control name stands for the window itself. Its title may go on after this text, so
    // the test compares the beginning.
    row("FrmAlug", "", {0, 0, 522, 412}, "Zendra II - Consulta a Aluguel - Por ");
    row("FrmAlug", "Panel1", {8, 8, 505, 41}, "Consulta a Aluguel");
    row("FrmAlug", "DBGrid1", {8, 56, 505, 313});
    row("FrmAlug", "BitBtn1", {8, 376, 89, 25}, "&Novo");
    row("FrmAlug", "BitBtn2", {112, 376, 89, 25}, "&Alterar");
    row("FrmAlug", "BitBtn3", {216, 376, 89, 25}, "&Excluir");
    row("FrmAlug", "BitBtn4", {416, 376, 75, 25}, "&Fechar");
    row("FrmCstFilme", "", {0, 0, 273, 225}, "Zendra II - Consula de Filme");
    row("FrmCstFilme", "Label1", {8, 8, 220, 13}, "Digite o título do filme a ser localizado");
    row("FrmCstFilme", "Edit1", {8, 24, 257, 21});
    row("FrmCstFilme", "DBGrid1", {8, 48, 257, 137});
    row("FrmCstFilme", "BitBtn2", {24, 192, 105, 25}, "&Confirmar");
    row("FrmCstFilme", "BitBtn3", {144, 192, 105, 25}, "&Cancelar");
    row("FrmAluguel", "", {0, 0, 417, 277}, "Zendra II - Controle de aluguel");
    row("FrmAluguel", "Label1", {16, 8, 0, 0}, "Controle");
    row("FrmAluguel", "DBText1", {64, 8, 65, 17});
    row("FrmAluguel", "Label2", {16, 40, 0, 0}, "Sócio");
    row("FrmAluguel", "DBLookupComboBox1", {56, 32, 241, 21});
    row("FrmAluguel", "GroupBox1", {16, 64, 393, 153}, "Filmes");
    row("FrmAluguel", "BitBtn1", {8, 16, 75, 25}, "Incluir");
    row("FrmAluguel", "BitBtn2", {8, 48, 75, 25}, "Excluir");
    row("FrmAluguel", "DBGrid1", {96, 16, 289, 130});
    row("FrmAluguel", "Label3", {16, 232, 0, 0}, "Data do Aluguel");
    row("FrmAluguel", "DBEdit1", {120, 224, 97, 21});
    row("FrmAluguel", "Label4", {16, 256, 0, 0}, "Data para Devolução");
    row("FrmAluguel", "DBEdit2", {120, 248, 97, 21});
    row("FrmAluguel", "BitBtn4", {224, 224, 89, 25}, "&Confirmar");
    row("FrmAluguel", "BitBtn3", {320, 224, 89, 25}, "&Cancelar");
    row("FrmCstDevoluc", "", {0, 0, 509, 377}, "Zendra II - Consulta de Devolução");
    row("FrmCstDevoluc", "Panel1", {8, 8, 489, 41}, "Consulta de Devolução");
    row("FrmCstDevoluc", "DBGrid1", {8, 56, 491, 281});
    row("FrmCstDevoluc", "BitBtn1", {8, 344, 105, 25}, "&Devolver");
    row("FrmCstDevoluc", "BitBtn2", {120, 344, 105, 25}, "&Cancelar");
    row("FrmCstDevoluc", "Label1", {280, 344, 219, 26},
        "Os que tiverem com a Data de Devolução em Branco são alugueis ainda não devolvidos.");
    row("FrmDevoluc", "", {0, 0, 331, 327}, "Zendra II - Controle de devolução");
    row("FrmDevoluc", "Label1", {8, 8, 0, 0}, "Controle");
    row("FrmDevoluc", "DBText2", {56, 8, 65, 17});
    row("FrmDevoluc", "Label2", {8, 32, 0, 0}, "Sócio");
    row("FrmDevoluc", "DBText1", {56, 32, 265, 17});
    row("FrmDevoluc", "GroupBox1", {8, 56, 313, 169}, "Filmes");
    row("FrmDevoluc", "DBGrid1", {8, 16, 297, 145});
    row("FrmDevoluc", "Label3", {8, 240, 0, 0}, "Data da Devolução");
    row("FrmDevoluc", "Edit2", {104, 232, 89, 21});
    row("FrmDevoluc", "Label4", {8, 264, 0, 0}, "Diárias");
    row("FrmDevoluc", "Edit1", {104, 256, 89, 21});
    row("FrmDevoluc", "BitBtn1", {8, 288, 89, 25}, "Confirmar");
    row("FrmDevoluc", "BitBtn2", {104, 288, 89, 25}, "&Fechar");
}

// A desk is started for every data row, without showing the window: sizes and positions are those
// set when the windows were made.
void TestRentals::windowsAreLaidOut()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    RentalDesk desk;
    QVERIFY(desk.start());
    ui::Form *form = windowNamed(window);
    if (control.isEmpty()) {
        QCOMPARE(form->size(), geometry.size()); // client area: outer less 8 x 27
        QVERIFY2(form->windowTitle().startsWith(caption), qPrintable(form->windowTitle()));
        return;
    }
    auto *w = form->findChild<QWidget *>(control);
    QVERIFY2(w, qPrintable(control));
    // The size of a label fitted to its text depends on the font, so the position alone is
    // compared.
    if (geometry.width() == 0)
        QCOMPARE(w->pos(), geometry.topLeft());
    else
        QCOMPARE(w->geometry(), geometry);
    QCOMPARE(captionOf(w), caption);
}

// The order is that of the Tab key, not of the places on the window: in the rental editor BitBtn3
// comes before BitBtn4 though it stands to its right.
void TestRentals::tabKeyFollowsTabOrder_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("FrmAlug") << "FrmAlug"
                             << QStringList{"DBGrid1", "BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4"};
    QTest::newRow("FrmCstFilme") << "FrmCstFilme"
                                 << QStringList{"Edit1", "DBGrid1", "BitBtn2", "BitBtn3"};
    QTest::newRow("FrmAluguel") << "FrmAluguel"
                                << QStringList{"DBLookupComboBox1", "BitBtn1", "BitBtn2",
                                               "DBGrid1",           "DBEdit1", "DBEdit2",
                                               "BitBtn3",           "BitBtn4"};
    QTest::newRow("FrmCstDevoluc")
        << "FrmCstDevoluc" << QStringList{"DBGrid1", "BitBtn1", "BitBtn2"};
    QTest::newRow("FrmDevoluc") << "FrmDevoluc"
                                << QStringList{"DBGrid1", "Edit1", "BitBtn1", "BitBtn2", "Edit2"};
}

// Tab from the first control visits the rest in order and comes back round.
void TestRentals::tabKeyFollowsTabOrder()
{
    QFETCH(QString, window);
    QFETCH(QStringList, order);
    // The tables are empty here, and a grid without rows passes Tab on; with rows it would keep
    // Tab for its cells, and the round could not be closed.
    RentalDesk desk;
    QVERIFY(desk.start());
    ui::Form *form = windowNamed(window);
    form->show();
    // The focus can be relied on in an active window; before that there may be no focus widget to
    // name.
    QVERIFY(QTest::qWaitForWindowActive(form));
    QWidget *first = form->findChild<QWidget *>(order.first());
    QVERIFY(first);
    first->setFocus(Qt::TabFocusReason);
    QStringList visited;
    // One step more than there are controls: three controls give four names, the last being the
    // first again. The name is noted before Tab is sent.
    for (int i = 0; i <= order.size(); ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, order + QStringList{order.first()});
    form->hide();
}

QTEST_MAIN(TestRentals)
#include "tst_rentals.moc"
