// Two counters on one shop's files: two data modules, two connections, one
// folder; every case reads the files back.

#include "FailureOf.h"
#include "ProgramDir.h"
#include "store/DatasetError.h"

#include <QtTest>
#include <functional>

using store::DataSetState;

namespace {

store::Field &field(store::DataSet &set, const char *name)
{
    return set.fieldByName(QString::fromLatin1(name));
}

// The second counter: its own data module on the same folder.
struct Counter
{
    TDTModulo module;
    explicit Counter(const ProgramDir &dir) { dir.openOther(module); }
};

void addMembers(TDTModulo &m, const QStringList &names)
{
    for (const QString &name : names) {
        m.TblSocio1.append();
        field(m.TblSocio1, "Nome").setValue(name);
        m.TblSocio1.post();
    }
}

// Every visible row carries its code: no phantom row.
bool everyRowHasItsCode(const store::DataSet &set)
{
    for (int row = 0; row < set.recordCount(); ++row)
        if (set.rowValue(row, 0).isNull())
            return false;
    return true;
}

} // namespace

class TestCounters : public QObject
{
    Q_OBJECT
private slots:
    void rowDeletedAtTheOtherCounter_data();
    void rowDeletedAtTheOtherCounter();
    void otherColumnsOfBothCountersKept();
    void sameColumnRefusedOnce_data();
    void sameColumnRefusedOnce();
};

void TestCounters::rowDeletedAtTheOtherCounter_data()
{
    QTest::addColumn<bool>("edit"); // B edits it, or deletes it too
    QTest::newRow("edit and post") << true;
    QTest::newRow("delete") << false;
}

void TestCounters::rowDeletedAtTheOtherCounter()
{
    QFETCH(bool, edit);
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    addMembers(a, {"M1", "M2", "M3"});
    Counter b(dir);
    store::Table &bs = b.module.TblSocio1;
    bs.moveTo(1);
    a.TblSocio1.moveTo(1);
    a.TblSocio1.deleteRecord();

    const QString failure = failureOf([&] {
        if (edit) {
            bs.edit();
            field(bs, "Nome").setValue(QStringLiteral("TYPED"));
            bs.post();
        } else {
            bs.deleteRecord();
        }
    });
    QCOMPARE(failure, QStringLiteral("TblSocio1: ") + QString::fromLatin1(store::msg::rowDeleted));
    QCOMPARE(bs.state(), DataSetState::Browse);
    QCOMPARE(bs.recordCount(), 2);
    QVERIFY(everyRowHasItsCode(bs));
    QCOMPARE(field(bs, "Nome").asString(), QStringLiteral("M3"));
    const auto rows = dir.rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value(1).toString(), QStringLiteral("M1"));
    QCOMPARE(rows[1].value(1).toString(), QStringLiteral("M3"));
    // The counter goes on working normally.
    bs.edit();
    field(bs, "Cidade").setValue(QStringLiteral("RIO"));
    bs.post();
    QCOMPARE(dir.rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo"))[1].value(5).toString(),
             QStringLiteral("RIO"));
}

void TestCounters::otherColumnsOfBothCountersKept()
{
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    addMembers(a, {"M1"});
    Counter b(dir);
    store::Table &bs = b.module.TblSocio1;
    bs.edit();
    field(bs, "Cidade").setValue(QStringLiteral("RECIFE"));
    a.TblSocio1.edit();
    field(a.TblSocio1, "Nome").setValue(QStringLiteral("ANA"));
    field(a.TblSocio1, "Estado").setValue(QStringLiteral("SP"));
    a.TblSocio1.post();
    bs.post();
    const QVariantList row = dir.rows(QStringLiteral("TblSocio")).value(0);
    QCOMPARE(row.value(1).toString(), QStringLiteral("ANA"));
    QCOMPARE(row.value(5).toString(), QStringLiteral("RECIFE"));
    QCOMPARE(row.value(6).toString(), QStringLiteral("SP"));
    QCOMPARE(field(bs, "Nome").asString(), QStringLiteral("ANA")); // B now shows the stored row
}

void TestCounters::sameColumnRefusedOnce_data()
{
    QTest::addColumn<bool>("retryByMove"); // the next attempt is a move, which posts
    QTest::newRow("Confirmar again") << false;
    QTest::newRow("move") << true;
}

void TestCounters::sameColumnRefusedOnce()
{
    QFETCH(bool, retryByMove);
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    addMembers(a, {"M1", "M2"});
    a.TblSocio1.first();
    Counter b(dir);
    store::Table &bs = b.module.TblSocio1;
    bs.edit();
    field(bs, "Nome").setValue(QStringLiteral("BIA"));
    field(bs, "Cidade").setValue(QStringLiteral("NATAL"));
    a.TblSocio1.edit();
    field(a.TblSocio1, "Nome").setValue(QStringLiteral("ANA"));
    field(a.TblSocio1, "Estado").setValue(QStringLiteral("RN"));
    a.TblSocio1.post();

    const QString failure = failureOf([&] { bs.post(); });
    QVERIFY2(failure.startsWith(QStringLiteral("TblSocio1: ")), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("Nome")) && failure.contains(QStringLiteral("\"ANA\"")),
             qPrintable(failure));
    // Nothing of B written yet; B stays in edit on the stored row with its own values.
    QCOMPARE(dir.rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo"))[0].value(1).toString(),
             QStringLiteral("ANA"));
    QCOMPARE(bs.state(), DataSetState::Edit);
    QCOMPARE(field(bs, "Nome").asString(), QStringLiteral("BIA"));
    QCOMPARE(field(bs, "Estado").asString(), QStringLiteral("RN"));

    QCOMPARE(failureOf([&] {
                 if (retryByMove)
                     bs.next();
                 else
                     bs.post();
             }),
             QStringLiteral("<no failure>"));
    const QVariantList row = dir.rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo"))[0];
    QCOMPARE(row.value(1).toString(), QStringLiteral("BIA"));
    QCOMPARE(row.value(5).toString(), QStringLiteral("NATAL"));
    QCOMPARE(row.value(6).toString(), QStringLiteral("RN"));
}

QTEST_GUILESS_MAIN(TestCounters)
#include "tst_counters.moc"
