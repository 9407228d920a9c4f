// The row cache and its read-ahead, over a real table file.

#include "ProgramDir.h"
#include "store/RowCache.h"
#include "store/Schema.h"
#include "store/sqlite/SqliteBackend.h"

#include <QtTest>

namespace {

// The member table's backend on its own connection, with `count` members.
struct Members
{
    ProgramDir dir;
    std::unique_ptr<store::sqlite::SqliteBackend> backend;
    std::vector<store::Key> keys;

    explicit Members(int count)
    {
        dir.exec(QStringLiteral("TblSocio"),
                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < %1) INSERT INTO TblSocio (Nome) SELECT 'M' || i FROM n")
                     .arg(count));
        auto database = std::make_shared<store::sqlite::Connection>(dir.path());
        database->attach(QStringLiteral("TblSocio.db"), QStringLiteral("TblSocio"));
        store::sqlite::SqliteBackend::Config config;
        config.database = database;
        config.source = QStringLiteral("\"TblSocio\".\"TblSocio\"");
        config.keyColumn = QStringLiteral("rowid");
        config.order = QStringLiteral("rowid");
        config.fields = store::schema::socio().fields;
        config.autoIncColumn = 0;
        config.schemaToDetach = QStringLiteral("TblSocio");
        backend = std::make_unique<store::sqlite::SqliteBackend>(std::move(config));
        keys = backend->loadKeys(store::Wait::Bounded);
    }
    store::RowCache::KeyAt keyAt(int hole = -1) const
    {
        return [this, hole](int row) -> store::Key {
            if (row == hole)
                return -1;
            if (hole >= 0 && row > hole)
                --row;
            return row >= 0 && row < int(keys.size()) ? keys[std::size_t(row)] : -1;
        };
    }
};

QString nameOf(const store::Row *row)
{
    return row ? row->value(1).toString() : QStringLiteral("<none>");
}

} // namespace

class TestRowCache : public QObject
{
    Q_OBJECT
private slots:
    void readsTheRowAskedFor();
    void walkReadsAhead_data();
    void walkReadsAhead();
    void leastRecentlyUsedGoesFirst();
    void blockSkipsTheRowBeingInserted();
};

void TestRowCache::readsTheRowAskedFor()
{
    Members m(10);
    store::RowCache cache(8, 4);
    cache.setBackend(m.backend.get());
    QCOMPARE(nameOf(cache.at(5, 10, m.keyAt(), true)), QStringLiteral("M6"));
    QCOMPARE(cache.size(), std::size_t(1)); // no neighbour read: no block
    QCOMPARE(nameOf(cache.get(999)), QStringLiteral("<none>"));
    m.dir.exec(QStringLiteral("TblSocio"), QStringLiteral("UPDATE TblSocio SET Nome = 'X'"));
    QCOMPARE(nameOf(cache.get(m.keys[5])), QStringLiteral("M6")); // cached
    cache.drop(m.keys[5]);
    QCOMPARE(nameOf(cache.get(m.keys[5])), QStringLiteral("X"));
}

void TestRowCache::walkReadsAhead_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QList<int>>("cachedAfterTwo"); // rows cached after two visits
    QTest::newRow("forward") << 10 << 1 << true << QList<int>{10, 11, 12, 13, 14};
    QTest::newRow("backward") << 20 << -1 << true << QList<int>{16, 17, 18, 19, 20};
    QTest::newRow("near the end") << 97 << 1 << true << QList<int>{97, 98, 99};
    QTest::newRow("keys out of order read one by one") << 10 << 1 << false << QList<int>{10, 11};
}

void TestRowCache::walkReadsAhead()
{
    QFETCH(int, start);
    QFETCH(int, step);
    QFETCH(bool, ascending);
    QFETCH(QList<int>, cachedAfterTwo);
    Members m(100);
    store::RowCache cache(16, 4);
    cache.setBackend(m.backend.get());
    QCOMPARE(nameOf(cache.at(start, 100, m.keyAt(), ascending)),
             QStringLiteral("M%1").arg(start + 1));
    QCOMPARE(nameOf(cache.at(start + step, 100, m.keyAt(), ascending)),
             QStringLiteral("M%1").arg(start + step + 1));
    QList<int> cached;
    for (int row = 0; row < 100; ++row)
        if (cache.contains(m.keys[std::size_t(row)]))
            cached << row;
    QCOMPARE(cached, cachedAfterTwo);
}

void TestRowCache::leastRecentlyUsedGoesFirst()
{
    Members m(10);
    store::RowCache cache(3, 1);
    cache.setBackend(m.backend.get());
    for (int row : {0, 2, 4})
        cache.get(m.keys[std::size_t(row)]);
    cache.get(m.keys[0]); // used again: row 2 is now the oldest
    cache.get(m.keys[6]);
    QCOMPARE(cache.size(), std::size_t(3));
    QVERIFY(cache.contains(m.keys[0]));
    QVERIFY(!cache.contains(m.keys[2]));
    QVERIFY(cache.contains(m.keys[4]));
    QVERIFY(cache.contains(m.keys[6]));
    // A block larger than the cache is cut to fit instead of evicting itself.
    store::RowCache small(4, 64);
    small.setBackend(m.backend.get());
    small.at(0, 10, m.keyAt(), true);
    QCOMPARE(nameOf(small.at(1, 10, m.keyAt(), true)), QStringLiteral("M2"));
    QVERIFY(small.contains(m.keys[1]));
    QCOMPARE(small.size(), std::size_t(4));
}

void TestRowCache::blockSkipsTheRowBeingInserted()
{
    Members m(10);
    store::RowCache cache(16, 4);
    cache.setBackend(m.backend.get());
    // Visible row 3 is a record being inserted; rows after it show keys[row - 1].
    const auto keyAt = m.keyAt(3);
    QCOMPARE(nameOf(cache.at(3, 11, keyAt, true)), QStringLiteral("<none>"));
    QCOMPARE(nameOf(cache.at(1, 11, keyAt, true)), QStringLiteral("M2"));
    QCOMPARE(nameOf(cache.at(2, 11, keyAt, true)), QStringLiteral("M3"));
    QCOMPARE(nameOf(cache.at(4, 11, keyAt, true)), QStringLiteral("M4"));
    QCOMPARE(nameOf(cache.at(5, 11, keyAt, true)), QStringLiteral("M5"));
}

QTEST_GUILESS_MAIN(TestRowCache)
#include "tst_rowcache.moc"
