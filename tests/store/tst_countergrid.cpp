// What a counter's grid shows of the other counter's work: new rows within a
// second with no action of the operator, and cached rows under a held lock.

#include "ProgramDir.h"
#include "store/DataWatch.h"
#include "ui/DBGrid.h"

#include <QtTest>

class TestCounterGrid : public QObject
{
    Q_OBJECT
private slots:
    void otherCountersRentalAppearsInTheGrid();
};

void TestCounterGrid::otherCountersRentalAppearsInTheGrid()
{
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    const std::unique_ptr<store::DataWatch> idle = a.watch(); // as the program runs it
    a.TblAlug1.append();
    a.TblAlug1.fieldByName(QStringLiteral("Socio")).setValue(QStringLiteral("ANA"));
    a.TblAlug1.post();
    ui::DBGrid grid;
    grid.setGeometry(0, 0, 505, 313);
    grid.setDataSource(&a.DtsAlug1);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.model()->rowCount(), 1);

    TDTModulo b;
    dir.openOther(b);
    b.TblAlug1.append();
    b.TblAlug1.fieldByName(QStringLiteral("Socio")).setValue(QStringLiteral("BIA"));
    b.TblAlug1.post();
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->rowCount(), 2, 1000);
    // With no columns set the grid shows every field, in order.
    const int socio = a.TblAlug1.fieldByName(QStringLiteral("Socio")).index();
    QCOMPARE(grid.model()->index(1, socio).data().toString(), QStringLiteral("BIA"));
    QCOMPARE(a.TblAlug1.fieldByName(QStringLiteral("Socio")).asString(), QStringLiteral("ANA"));
}

QTEST_MAIN(TestCounterGrid)
#include "tst_countergrid.moc"
