// Keys read in parts: a data set opened on many rows reads only its first
// part of keys; every move, count, write and detail must give what reading
// every key at once gives.

#include "ProgramDir.h"
#include "store/DatasetError.h"
#include "ui/DataSetModel.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int members = 1500; // past the first two parts of keys
constexpr int rentals = 1500;

QString numbers(int count)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < %1) ")
        .arg(count);
}

void fillShop(const ProgramDir &dir)
{
    dir.exec(QStringLiteral("TblSocio"),
             numbers(members) +
                 QStringLiteral("INSERT INTO TblSocio (Nome) SELECT 'S' || i FROM n"));
    dir.exec(QStringLiteral("TblAlug"),
             numbers(rentals) +
                 QStringLiteral("INSERT INTO TblAlug (Socio) SELECT 'S' || i FROM n"));
    // Every third rental still out.
    dir.exec(QStringLiteral("TblAlug"),
             QStringLiteral("UPDATE TblAlug SET DataDevol = '2024-01-02' WHERE Controle % 3 <> 0"));
    dir.exec(QStringLiteral("TblAlugFilme"),
             numbers(rentals) +
                 QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) "
                                "SELECT i, i, 'F' || i FROM n"));
}

store::Field &field(store::DataSet &set, const char *name)
{
    return set.fieldByName(QString::fromLatin1(name));
}

// Runs "op [n]; op [n]; ..." on the set, noting where it stands after each op.
QStringList runScript(store::DataSet &set, const QString &script)
{
    QStringList trace;
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = step.simplified().split(QLatin1Char(' '));
        const QString op = words.value(0);
        const int n = words.value(1).toInt();
        if (op == QLatin1String("next"))
            for (int i = 0; i < n; ++i)
                set.next();
        else if (op == QLatin1String("prior"))
            for (int i = 0; i < n; ++i)
                set.prior();
        else if (op == QLatin1String("moveBy"))
            set.moveBy(n);
        else if (op == QLatin1String("moveTo"))
            set.moveTo(n);
        else if (op == QLatin1String("first"))
            set.first();
        else if (op == QLatin1String("last"))
            set.last();
        else if (op == QLatin1String("locate"))
            trace << QString::number(set.locate(QStringLiteral("Nome"), words.value(1)));
        else if (op == QLatin1String("append") || op == QLatin1String("insert")) {
            op == QLatin1String("append") ? set.append() : set.insert();
            field(set, "Nome").setValue(QStringLiteral("NOVO"));
            set.post();
        } else if (op == QLatin1String("edit")) {
            set.edit();
            field(set, "Cidade").setValue(QStringLiteral("RIO"));
            set.post();
        } else if (op == QLatin1String("delete"))
            set.deleteRecord();
        else if (op == QLatin1String("isEmpty"))
            trace << QString::number(set.isEmpty());
        else if (op == QLatin1String("count"))
            trace << QString::number(set.recordCount());
        else
            qFatal("unknown step %s", qPrintable(op));
        trace << QStringLiteral("%1 %2 %3 %4")
                     .arg(set.recNo())
                     .arg(set.bof())
                     .arg(set.eof())
                     .arg(field(set, "Codigo").asString());
    }
    return trace;
}

QList<qint64> shownKeys(const store::DataSet &set, int count)
{
    QList<qint64> keys;
    for (int row = 0; row < count; ++row)
        keys << set.rowValue(row, 0).toLongLong();
    return keys;
}

QList<qint64> storedKeys(const ProgramDir &dir, const QString &table, const QString &key,
                         const std::function<bool(const QVariantList &)> &keep = {})
{
    QList<qint64> keys;
    for (const QVariantList &row : dir.rows(table, key))
        if (!keep || keep(row))
            keys << row.value(0).toLongLong();
    return keys;
}

} // namespace

class TestKeys : public QObject
{
    Q_OBJECT
private slots:
    void partsGiveWhatAllKeysGive_data();
    void partsGiveWhatAllKeysGive();
    void detailFollowsAMasterRowNotReadYet();
    void filterArrivesInPartsEqualToTheWhole_data();
    void filterArrivesInPartsEqualToTheWhole();
    void otherCounterCommitsWhileKeysArePartlyRead_data();
    void otherCounterCommitsWhileKeysArePartlyRead();
    void failureOfTheFirstPartReportedAtOpening();
};

void TestKeys::partsGiveWhatAllKeysGive_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("walk to the end") << "next 1600; count";
    QTest::newRow("back from the end") << "last; prior 700";
    QTest::newRow("moves past the part read") << "moveBy 700; moveBy -650; moveBy 5000; moveBy 1";
    QTest::newRow("grid rows far away") << "moveTo 1300; moveTo 2000; moveTo 0";
    QTest::newRow("locate a late member") << "locate S1400; next 1; locate S7";
    QTest::newRow("append") << "moveTo 10; append; count";
    QTest::newRow("insert in front of a late row") << "moveTo 700; insert; next 1; count";
    QTest::newRow("delete at the edge of a part") << "moveTo 127; delete; next 1; count";
    QTest::newRow("edit past the first part") << "moveBy 640; edit; count";
    QTest::newRow("empty check, then first") << "isEmpty; moveBy 200; first";
}

void TestKeys::partsGiveWhatAllKeysGive()
{
    QFETCH(QString, script);
    ProgramDir lazy, eager;
    fillShop(lazy);
    fillShop(eager);
    store::DataSet &parts = lazy.openModule().TblSocio1;
    store::DataSet &whole = eager.openModule().TblSocio1;
    QVERIFY(!parts.allRecordsLoaded());
    QCOMPARE(whole.recordCount(), members); // every key read before the first move
    QVERIFY(whole.allRecordsLoaded());

    const QStringList trace = runScript(parts, script);
    QCOMPARE(trace, runScript(whole, script));
    const int count = parts.recordCount();
    QCOMPARE(count, whole.recordCount());
    QCOMPARE(shownKeys(parts, count), shownKeys(whole, count));
    QCOMPARE(shownKeys(parts, count),
             storedKeys(lazy, QStringLiteral("TblSocio"), QStringLiteral("Codigo")));
}

void TestKeys::detailFollowsAMasterRowNotReadYet()
{
    ProgramDir dir;
    fillShop(dir);
    TDTModulo &m = dir.openModule();
    QVERIFY(!m.TblAlug1.allRecordsLoaded());
    QCOMPARE(m.TblAlugFilm1.recordCount(), 1);
    QCOMPARE(field(m.TblAlugFilm1, "Controle").asInteger(), 1);

    m.TblAlug1.moveTo(1200);
    QCOMPARE(field(m.TblAlug1, "Controle").asInteger(), 1201);
    QCOMPARE(m.TblAlugFilm1.recordCount(), 1);
    QCOMPARE(field(m.TblAlugFilm1, "TituFil").asString(), QStringLiteral("F1201"));

    // A film row added there is stored under that rental.
    m.TblAlugFilm1.append();
    field(m.TblAlugFilm1, "CodFil").setValue(7);
    m.TblAlugFilm1.post();
    QCOMPARE(m.TblAlugFilm1.recordCount(), 2);
    const auto rows = dir.rows(QStringLiteral("TblAlugFilme"), QStringLiteral("Cont"));
    QCOMPARE(rows.last().value(1).toLongLong(), 1201);

    m.TblAlug1.last();
    QCOMPARE(field(m.TblAlugFilm1, "Controle").asInteger(), rentals);
    m.TblAlug1.moveBy(-(rentals - 1 - 1200));
    QCOMPARE(m.TblAlugFilm1.recordCount(), 2);
}

void TestKeys::filterArrivesInPartsEqualToTheWhole_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("remainder"); // Controle % 3 of the rows kept; -1 every row
    QTest::newRow("every rental") << QString() << -1;
    QTest::newRow("still out") << "\"DataDevol\" IS NULL" << 0;
    QTest::newRow("returned") << "\"DataDevol\" IS NOT NULL" << 1;
}

void TestKeys::filterArrivesInPartsEqualToTheWhole()
{
    QFETCH(QString, condition);
    QFETCH(int, remainder);
    ProgramDir dir;
    fillShop(dir);
    TDTModulo &m = dir.openModule();
    m.QryAluguel.setCondition(condition);
    m.QryAluguel.refresh();
    const QList<qint64> whole = storedKeys(
        dir, QStringLiteral("TblAlug"), QStringLiteral("Controle"), [&](const QVariantList &row) {
            return remainder < 0 || (row.value(0).toLongLong() % 3 == 0) == (remainder == 0);
        });

    // A grid counts the rows as their keys arrive, part by part.
    ui::DataSetModel model;
    model.setDataSource(&m.DtsQryAlug);
    QSignalSpy arrived(&model, &QAbstractItemModel::rowsInserted);
    QVERIFY(model.rowCount() < whole.size());
    QVERIFY(model.canFetchMore(QModelIndex()));
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    QVERIFY(!arrived.isEmpty());
    QCOMPARE(model.rowCount(), whole.size());
    QCOMPARE(shownKeys(m.QryAluguel, model.rowCount()), whole);
    QCOMPARE(m.QryAluguel.recordCount(), whole.size());

    // The same filter read whole at once (as a report does) gives the same rows.
    m.QryAluguel.refresh();
    QCOMPARE(m.QryAluguel.recordCount(), whole.size());
    QCOMPARE(shownKeys(m.QryAluguel, whole.size()), whole);
}

void TestKeys::otherCounterCommitsWhileKeysArePartlyRead_data()
{
    QTest::addColumn<bool>("restReadFirst"); // the rest of the keys read before the refresh
    QTest::newRow("refresh, then the rest") << false;
    QTest::newRow("the rest, then the refresh") << true;
}

void TestKeys::otherCounterCommitsWhileKeysArePartlyRead()
{
    QFETCH(bool, restReadFirst);
    ProgramDir dir;
    fillShop(dir);
    TDTModulo &a = dir.openModule();
    a.TblSocio1.moveTo(100);
    QVERIFY(!a.TblSocio1.allRecordsLoaded());

    TDTModulo b;
    dir.openOther(b);
    b.TblSocio1.moveTo(50); // in the part read
    b.TblSocio1.deleteRecord();
    b.TblSocio1.moveTo(1000); // beyond it
    b.TblSocio1.deleteRecord();
    b.TblSocio1.append();
    field(b.TblSocio1, "Nome").setValue(QStringLiteral("NOVO"));
    b.TblSocio1.post();
    dir.catchUp(a);

    if (restReadFirst)
        a.TblSocio1.recordCount();
    QVERIFY(a.TblSocio1.refreshIfChanged(true));
    QCOMPARE(field(a.TblSocio1, "Codigo").asInteger(), 101); // kept, one row up
    QCOMPARE(a.TblSocio1.recNo(), 99);
    const QList<qint64> stored =
        storedKeys(dir, QStringLiteral("TblSocio"), QStringLiteral("Codigo"));
    QCOMPARE(stored.size(), members - 1);
    QList<qint64> walked;
    for (a.TblSocio1.first(); !a.TblSocio1.eof(); a.TblSocio1.next())
        walked << field(a.TblSocio1, "Codigo").asInteger();
    QCOMPARE(walked, stored);
    QCOMPARE(a.TblSocio1.recordCount(), stored.size());
}

void TestKeys::failureOfTheFirstPartReportedAtOpening()
{
    ProgramDir dir;
    fillShop(dir);
    TDTModulo &m = dir.openModule();
    // A condition the engine refuses: the failure comes from open(), not from a later move.
    m.QryAluguel.setCondition(QStringLiteral("NoSuchColumn = 1"));
    QVERIFY_THROWS_EXCEPTION(store::DataError, m.QryAluguel.refresh());
    QVERIFY(!m.QryAluguel.active());
    m.QryAluguel.setCondition(QString());
    m.QryAluguel.refresh();
    QVERIFY(m.QryAluguel.active());
    QVERIFY(!m.QryAluguel.isEmpty());
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
