// The rental editor's film grid typed into directly, its member look-up
// list, and the grid asking only for the rows it paints.
#include "Fixture.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBLookupComboBox.h"

#include <QAbstractItemView>
#include <QLineEdit>

namespace {
// Reads one column's display text from the grid's model, top to bottom. A new row not yet stored
// counts as well, so this shows what the operator sees while desk.rows() shows what is in the
// file.
QStringList column(ui::DBGrid *grid, int c)
{
    QStringList t;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        t << grid->model()->index(r, c).data().toString();
    return t;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name. The tests build a desk of their own, so rows and windows do not pass from
// one to the next.
class TestGrid : public QObject
{
    Q_OBJECT

private slots:
    void typedRowIsStoredWithTheRental();
    void codeTakesOnlyIntegers();
    void newRowsAndLeaving();
    void ctrlDeleteAsks_data();
    void ctrlDeleteAsks();
    void escapeRevertsCellThenRow();
    void movingToAnotherRowPosts();
    void lookupSearch_data();
    void lookupSearch();
    void lookupStepsWithUpAndDown();
    void gridReadsOnlyPaintedRows();
    void ctrlTabLeavesEachGrid_data();
    void ctrlTabLeavesEachGrid();
    void ctrlTabWritesTheTypedCell();

private:
    // One rental with the given films, the editor open on it.
    void withEditor(RentalDesk &desk, const QStringList &films, std::function<void()> body);
};

// Runs body inside the editor's modal loop. showModal() does not return until the window closes,
// so the work is handed to whenShown() beforehand. A failed check in body returns from that lambda
// alone, and the click on BitBtn3 still ends the loop.
void TestGrid::withEditor(RentalDesk &desk, const QStringList &films, std::function<void()> body)
{
    desk.rental(QStringLiteral("ANA"), QStringLiteral("2024-01-01"));
    desk.rental(QStringLiteral("BRUNO"), QStringLiteral("2024-01-02"));
    // Codes count up from 5, so two films get 5 and 6 and a code cannot be mistaken for the row's
    // own number.
    int code = 5;
    for (const QString &f : films)
        desk.rentalFilm(1, code++, f);
    // A film of the other rental: the grid must leave it out, and it adds one to the counts read
    // from the file.
    desk.rentalFilm(2, 99, QStringLiteral("OUTRO"));
    QVERIFY(desk.start());
    whenShown(FrmAluguel, [&] {
        FrmAluguel->DBGrid1->setFocus();
        body();
        if (FrmAluguel->isVisible())
            click(FrmAluguel->BitBtn3);
    });
    FrmAluguel->showModal();
}

// Starts from a rental without films. The first digit opens a new row, Return writes the code,
// Right moves on to the title, and confirming the rental stores the film row with it.
void TestGrid::typedRowIsStoredWithTheRental()
{
    RentalDesk desk;
    withEditor(desk, {}, [&] {
        ui::DBGrid *grid = FrmAluguel->DBGrid1;
        QTest::keyClicks(grid, QStringLiteral("12"));
        QCOMPARE(desk.module().TblAlugFilm1.state(), store::DataSetState::Insert);
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(!grid->cellEditor());
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClicks(grid, QStringLiteral("Matrix"));
        FrmAluguel->DBEdit1->setFocus(); // leaving the grid writes the cell
        QCOMPARE(column(grid, 1), QStringList{QStringLiteral("Matrix")});
        click(FrmAluguel->BitBtn4); // the rental's post settles the film row
    });
    // The other rental's film took number 1, so this row is 2. Its 1 for the rental was filled in
    // without being typed, and the title keeps its small letters.
    QCOMPARE(desk.rows(QStringLiteral("TblAlugFilme")).last(),
             (QVariantList{qint64(2), qint64(1), qint64(12), QStringLiteral("Matrix")}));
}

// Letters are refused key by key, but a minus sign is let through even in the middle, so a text of
// allowed characters can still be no number. That is found when the cell is written.
void TestGrid::codeTakesOnlyIntegers()
{
    RentalDesk desk;
    withEditor(desk, {QStringLiteral("MATRIX")}, [&] {
        ui::DBGrid *grid = FrmAluguel->DBGrid1;
        QTest::keyClicks(grid, QStringLiteral("ab"));
        QVERIFY(!grid->cellEditor());
        QCOMPARE(desk.module().TblAlugFilm1.state(), store::DataSetState::Browse);
        // The x is dropped and the rest kept: 1x-2 leaves 1-2.
        QTest::keyClicks(grid, QStringLiteral("1x-2"));
        QVERIFY(grid->cellEditor());
        QCOMPARE(grid->cellEditor()->text(), QStringLiteral("1-2"));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(desk.errors(), QStringList{QStringLiteral(
                                    "'1-2' is not a valid integer value for field 'CodFil'")});
        QVERIFY(grid->cellEditor()); // the text stays to be mended
        QTest::keyClick(grid->cellEditor(), Qt::Key_Backspace);
        QTest::keyClick(grid->cellEditor(), Qt::Key_Backspace);
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(desk.module().TblAlugFilm1.fieldByName(QStringLiteral("CodFil")).asInteger(), 1);
        click(FrmAluguel->BitBtn4);
    });
    QCOMPARE(desk.rows(QStringLiteral("TblAlugFilme"))[0][2], QVariant(qint64(1)));
}

// Follows a blank new row through its ways of going away, by Up and by leaving the grid, and then
// a typed one that has to stay.
void TestGrid::newRowsAndLeaving()
{
    RentalDesk desk;
    withEditor(desk, {QStringLiteral("MATRIX"), QStringLiteral("TITANIC")}, [&] {
        ui::DBGrid *grid = FrmAluguel->DBGrid1;
        store::Table &films = desk.module().TblAlugFilm1;
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Insert); // in front of the second row
        QCOMPARE(column(grid, 1), (QStringList{"MATRIX", "", "TITANIC"}));
        QCOMPARE(grid->currentIndex().row(), 1);
        // The link to the rental is filled in at once but does not count as a change. If it did,
        // modified() would be true and the blank row would be kept on leaving.
        QCOMPARE(films.fieldByName(QStringLiteral("Controle")).asInteger(), 1);
        QVERIFY(!films.modified());
        QTest::keyClick(grid, Qt::Key_Up); // untouched: it disappears
        QCOMPARE(column(grid, 1), (QStringList{"MATRIX", "TITANIC"}));
        QCOMPARE(grid->currentIndex().row(), 0);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Down); // past the last row: a new one
        QCOMPARE(column(grid, 1), (QStringList{"MATRIX", "TITANIC", ""}));
        QTest::keyClick(grid, Qt::Key_Down); // no second blank row
        QCOMPARE(grid->model()->rowCount(), 3);
        FrmAluguel->DBEdit1->setFocus(); // leaving drops it
        QCOMPARE(column(grid, 1), (QStringList{"MATRIX", "TITANIC"}));
        QCOMPARE(films.state(), store::DataSetState::Browse);
        // A typed new row is kept on leaving and stored by the next settle.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClicks(grid, QStringLiteral("7"));
        FrmAluguel->DBEdit1->setFocus();
        QCOMPARE(films.state(), store::DataSetState::Insert);
        // Moving to the next rental posts the pending film row, so it is stored although the
        // editor is then cancelled.
        desk.module().TblAlug1.next();
    });
    const auto rows = desk.rows(QStringLiteral("TblAlugFilme"));
    // MATRIX, TITANIC and OUTRO plus the new row. It is number 4, so the two blank rows dropped
    // before used up no number, and the title not typed is null.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.last(), (QVariantList{qint64(4), qint64(1), qint64(7), QVariant()}));
}

void TestGrid::ctrlDeleteAsks_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK deletes") << true;
    QTest::newRow("Cancel keeps") << false;
}

void TestGrid::ctrlDeleteAsks()
{
    QFETCH(bool, ok);
    RentalDesk desk;
    withEditor(desk, {QStringLiteral("MATRIX"), QStringLiteral("TITANIC")}, [&] {
        // Queued before the key, since the box is answered while the key is handled.
        desk.answers << ok;
        QTest::keyClick(FrmAluguel->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(desk.boxes.size(), 1);
        QCOMPARE(desk.boxes[0].kind, ui::BoxKind::DeleteRecord);
        QCOMPARE(desk.boxes[0].text, QStringLiteral("Delete record?"));
        QCOMPARE(desk.boxes[0].title, QStringLiteral("Confirm"));
        QTest::keyClick(FrmAluguel->DBGrid1, Qt::Key_Delete); // plain Delete does nothing
        QCOMPARE(desk.boxes.size(), 1);
    });
    const auto rows = desk.rows(QStringLiteral("TblAlugFilme"));
    // Three rows are in the file at first. OK leaves TITANIC and OUTRO, Cancel leaves all three
    // with MATRIX in front.
    QCOMPARE(rows.size(), ok ? 2 : 3);
    QCOMPARE(rows[0][3].toString(), ok ? QStringLiteral("TITANIC") : QStringLiteral("MATRIX"));
}

// Esc goes back one step at a time: first the text of the cell, then the whole row. The film's
// stored code is 5, the first one withEditor() gives out.
void TestGrid::escapeRevertsCellThenRow()
{
    RentalDesk desk;
    withEditor(desk, {QStringLiteral("MATRIX")}, [&] {
        ui::DBGrid *grid = FrmAluguel->DBGrid1;
        store::Table &films = desk.module().TblAlugFilm1;
        QTest::keyClicks(grid, QStringLiteral("99"));
        QTest::keyClick(grid->cellEditor(), Qt::Key_Escape);
        QCOMPARE(grid->cellEditor()->text(), QStringLiteral("5")); // the cell reverts
        QCOMPARE(films.state(), store::DataSetState::Edit);
        QTest::keyClick(grid->cellEditor(), Qt::Key_Escape); // unchanged cell: the row
        QVERIFY(!grid->cellEditor());
        QCOMPARE(films.state(), store::DataSetState::Browse);
        // A written cell is abandoned with the row.
        QTest::keyClicks(grid, QStringLiteral("8"));
        // Return moves the 8 into the row, which is not stored yet; with no cell open, one Esc
        // then takes the whole row back to 5.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(column(grid, 0), QStringList{QStringLiteral("8")});
        QTest::keyClick(grid, Qt::Key_Escape);
        QCOMPARE(column(grid, 0), QStringList{QStringLiteral("5")});
        QCOMPARE(films.state(), store::DataSetState::Browse);
        QVERIFY(FrmAluguel->isVisible()); // Esc is the grid's, not the window's
    });
    QCOMPARE(desk.rows(QStringLiteral("TblAlugFilme"))[0][2], QVariant(qint64(5)));
}

// Reads the file while the editor is still open, because leaving a row has to store it there and
// then.
void TestGrid::movingToAnotherRowPosts()
{
    RentalDesk desk;
    withEditor(desk, {QStringLiteral("MATRIX"), QStringLiteral("TITANIC")}, [&] {
        ui::DBGrid *grid = FrmAluguel->DBGrid1;
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClicks(grid, QStringLiteral("O CHEFÃO"));
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(desk.rows(QStringLiteral("TblAlugFilme"))[0][3].toString(),
                 QStringLiteral("O CHEFÃO"));
        // A click on another row does the same.
        QTest::keyClicks(grid, QStringLiteral("X"));
        // visualRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the grid itself.
        const QRect first = grid->visualRect(grid->model()->index(0, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(desk.rows(QStringLiteral("TblAlugFilme"))[1][3].toString(), QStringLiteral("X"));
    });
}

// Expected are the member found and the search text left over. The members stand in the table as
// listed in lookupSearch(), and the first match in that order wins.
void TestGrid::lookupSearch_data()
{
    // Keys typed with the clock reading in ms; "<BS>" and "<ESC>" reset.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("socio");
    QTest::addColumn<QString>("search");
    QTest::newRow("first letter") << QStringList{"b@0"} << "BRUNO LIMA"
                                  << "b";
    QTest::newRow("ignores case") << QStringList{"A@0", "n@10", "D@20"} << "ANDRÉ"
                                  << "AnD";
    QTest::newRow("first in table order") << QStringList{"a@0", "n@10"} << "ANA SOUZA"
                                          << "an";
    // The pause is counted from the last key: 2101 - 100 is 2001 ms, so d starts afresh and finds
    // DIANA. In the next row 2100 - 100 is 2000 ms, so the text grows to "and" and finds ANDRÉ.
    QTest::newRow("pause over 2000 ms restarts") << QStringList{"a@0", "n@100", "d@2101"} << "DIANA"
                                                 << "d";
    QTest::newRow("pause of 2000 ms continues") << QStringList{"a@0", "n@100", "d@2100"} << "ANDRÉ"
                                                << "and";
    QTest::newRow("no match is ignored") << QStringList{"a@0", "x@10"} << "ANA SOUZA"
                                         << "a";
    QTest::newRow("backspace restarts") << QStringList{"a@0", "<BS>@10", "b@20"} << "BRUNO LIMA"
                                        << "b";
    QTest::newRow("escape restarts") << QStringList{"d@0", "<ESC>@10", "a@20"} << "ANA SOUZA"
                                     << "a";
    // Forty keys at the same instant, no pause between them: the text stops at 32 while the member
    // of 40 letters stays found.
    QTest::newRow("at most 32 characters")
        << QStringList(40, QStringLiteral("x@0")) << QString(40, QLatin1Char('X'))
        << QString(32, QLatin1Char('x'));
}

void TestGrid::lookupSearch()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, socio);
    QFETCH(QString, search);
    RentalDesk desk;
    desk.members({"ANA SOUZA", "ANDRÉ", "BRUNO LIMA", "bruno", "DIANA", QString(40, 'X')});
    // The rental starts without a member, so the name checked below can only come from the search.
    desk.rental(QString(), QStringLiteral("2024-01-01"));
    QVERIFY(desk.start());
    ui::DBLookupComboBox *lookup = FrmAluguel->DBLookupComboBox1;
    qint64 now = 0;
    // Replaces the time source with a variable, so the pauses are exact and the test does not wait
    // for them.
    lookup->setClock([&now] { return now; });
    for (const QString &k : keys) {
        // n@100 splits into the key n and the time 100, which is set before the key is sent.
        const QString key = k.section(QLatin1Char('@'), 0, 0);
        now = k.section(QLatin1Char('@'), 1).toLongLong();
        if (key == QLatin1String("<BS>"))
            QTest::keyClick(lookup, Qt::Key_Backspace);
        else if (key == QLatin1String("<ESC>"))
            QTest::keyClick(lookup, Qt::Key_Escape);
        else
            QTest::keyClicks(lookup, key);
    }
    QCOMPARE(lookup->searchText(), search);
    QCOMPARE(lookup->displayedText(), socio);
    store::Table &rentals = desk.module().TblAlug1;
    // Finding a member puts the rental into edit, writes the name into it and moves the member
    // table along. The file has it after the post.
    QCOMPARE(rentals.state(), store::DataSetState::Edit);
    QCOMPARE(rentals.fieldByName(QStringLiteral("Socio")).asString(), socio);
    QCOMPARE(desk.module().TblSocio1.fieldByName(QStringLiteral("Nome")).asString(), socio);
    rentals.post();
    QCOMPARE(desk.rows(QStringLiteral("TblAlug"))[0][1].toString(), socio);
}

void TestGrid::lookupStepsWithUpAndDown()
{
    RentalDesk desk;
    desk.members({"ANA SOUZA", "BRUNO LIMA", "CARLA DIAS"});
    desk.rental(QString(), QStringLiteral("2024-01-01"));
    QVERIFY(desk.start());
    ui::DBLookupComboBox *lookup = FrmAluguel->DBLookupComboBox1;
    store::Field &socio = desk.module().TblAlug1.fieldByName(QStringLiteral("Socio"));
    QCOMPARE(lookup->displayedText(), QString());
    QTest::keyClick(lookup, Qt::Key_Down); // nothing shown: the first member
    QCOMPARE(socio.asString(), QStringLiteral("ANA SOUZA"));
    QTest::keyClick(lookup, Qt::Key_Down);
    QTest::keyClick(lookup, Qt::Key_Down);
    QTest::keyClick(lookup, Qt::Key_Down); // stays on the last
    QCOMPARE(socio.asString(), QStringLiteral("CARLA DIAS"));
    QTest::keyClick(lookup, Qt::Key_Up);
    QCOMPARE(socio.asString(), QStringLiteral("BRUNO LIMA"));
    QCOMPARE(lookup->displayedText(), QStringLiteral("BRUNO LIMA"));
    // Choosing in the drop-down list writes the name as well.
    FrmAluguel->show();
    // The steps above work on a hidden window, but the drop-down list needs one on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(FrmAluguel));
    lookup->showPopup();
    QAbstractItemView *list = lookup->view();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->currentIndex().row(), 1); // opens on the member shown
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(socio.asString(), QStringLiteral("ANA SOUZA"));
    FrmAluguel->hide();
    QCOMPARE(lookup->maxVisibleItems(), 7);
    QCOMPARE(lookup->count(), 3);
    QCOMPARE(lookup->itemText(2), QStringLiteral("CARLA DIAS"));
}

// Going to the end of a long list must not read the rows in between. The model counts the rows it
// reads, and the count is held against one screenful.
void TestGrid::gridReadsOnlyPaintedRows()
{
    RentalDesk desk;
    desk.dir->exec(QStringLiteral("TblAlug"),
                   QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < 20000) INSERT INTO TblAlug (Socio, Data) "
                                  "SELECT 'SOCIO ' || i, '2024-01-01' FROM n"));
    QVERIFY(desk.start());
    FrmAlug->show();
    QVERIFY(QTest::qWaitForWindowExposed(FrmAlug));
    ui::DBGrid *grid = FrmAlug->DBGrid1;
    // One row is added for the part row at the bottom: 310 pixels at 20 a row give 15 + 1 = 16.
    const int perScreen = grid->viewport()->height() / grid->rowHeight(0) + 1;
    QVERIFY(grid->dataModel()->rowsRead() <= perScreen);
    // Starts the count again so that the first painting does not add to what Ctrl+End reads.
    grid->dataModel()->resetRowsRead();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(desk.module().TblAlug1.recNo(), 19999);
    // Paints at once instead of at the next turn of the event loop, so the rows are read before
    // the count is checked.
    grid->viewport()->repaint();
    QVERIFY2(grid->dataModel()->rowsRead() <= perScreen,
             qPrintable(QString::number(grid->dataModel()->rowsRead())));
    FrmAlug->hide();
}

using FormOf = std::function<ui::Form *()>;
Q_DECLARE_METATYPE(FormOf)

void TestGrid::ctrlTabLeavesEachGrid_data()
{
    // The windows do not exist yet when the data rows are made. The lambdas read the global
    // pointer when the test calls them, after start().
    QTest::addColumn<FormOf>("form");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");
    QTest::newRow("rental list") << FormOf([] { return FrmAlug; }) << "BitBtn1"
                                 << "BitBtn4";
    QTest::newRow("film picker") << FormOf([] { return FrmCstFilme; }) << "BitBtn2"
                                 << "Edit1";
    QTest::newRow("rental editor") << FormOf([] { return FrmAluguel; }) << "DBEdit1"
                                   << "BitBtn2";
    QTest::newRow("return list") << FormOf([] { return FrmCstDevoluc; }) << "BitBtn1"
                                 << "BitBtn2";
    QTest::newRow("return window") << FormOf([] { return FrmDevoluc; }) << "Edit1"
                                   << "Edit2";
}

// Tab moves between the cells and stays; Ctrl+Tab and Ctrl+Shift+Tab leave.
void TestGrid::ctrlTabLeavesEachGrid()
{
    QFETCH(FormOf, form);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    RentalDesk desk;
    // Films, rentals and rental films are all filled, so that the grid of whichever window is
    // tested has cells for Tab to move between.
    desk.films({QStringLiteral("MATRIX"), QStringLiteral("TITANIC")});
    desk.rental(QStringLiteral("ANA"), QStringLiteral("2024-01-01"));
    desk.rental(QStringLiteral("BRUNO"), QStringLiteral("2024-01-02"));
    desk.rentalFilm(1, 1, QStringLiteral("MATRIX"));
    desk.rentalFilm(1, 2, QStringLiteral("TITANIC"));
    QVERIFY(desk.start());
    ui::Form *window = form();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *grid = window->findChild<ui::DBGrid *>(QStringLiteral("DBGrid1"));
    QVERIFY(grid && grid->model()->rowCount() > 0);
    grid->setFocus(Qt::TabFocusReason);
    // The focus widget is asked for at each key, since an open cell editor may hold the focus
    // instead of the grid.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), next);
    grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), previous);
    grid->setFocus(Qt::TabFocusReason);
    // Shift+Tab can reach a widget as Key_Tab with Shift or as Key_Backtab; both must go back.
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), previous);
    window->hide();
}

// Leaving from a cell being typed writes it; an untouched new row goes.
void TestGrid::ctrlTabWritesTheTypedCell()
{
    RentalDesk desk;
    withEditor(desk, {QStringLiteral("MATRIX")}, [&] {
        ui::DBGrid *grid = FrmAluguel->DBGrid1;
        store::Table &films = desk.module().TblAlugFilm1;
        QTest::keyClicks(grid, QStringLiteral("42"));
        QVERIFY(grid->cellEditor());
        QTest::keyClick(grid->cellEditor(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), FrmAluguel->DBEdit1);
        QVERIFY(!grid->cellEditor());
        QCOMPARE(films.fieldByName(QStringLiteral("CodFil")).asInteger(), 42);
        // Leaving the grid writes the cell but does not store the row. It is posted here so that
        // the row added next starts from Browse.
        QCOMPARE(films.state(), store::DataSetState::Edit);
        films.post();
        grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(grid->model()->rowCount(), 2);
        QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), FrmAluguel->BitBtn2);
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(films.state(), store::DataSetState::Browse);
    });
    QCOMPARE(desk.rows(QStringLiteral("TblAlugFilme")).first()[2], QVariant(qint64(42)));
}

// Makes main() with a QApplication, which the widgets need. The .moc file follows because a
// Q_OBJECT class declared in a .cpp file has its generated code included there.
QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
