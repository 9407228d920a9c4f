// The compact key list against a plain vector, under every kind of change a
// data set makes: pages appended, own rows inserted and deleted anywhere.

#include "store/KeyList.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <limits>
#include <vector>

using store::CompactKeys;
using store::Key;

class TestKeyList : public QObject
{
    Q_OBJECT
private slots:
    void sameKeysAsAVector_data();
    void sameKeysAsAVector();
    void keysAtTheEndsOfTheRange_data();
    void keysAtTheEndsOfTheRange();
};

void TestKeyList::sameKeysAsAVector_data()
{
    QTest::addColumn<int>("step");     // gap between keys read: 1 gives one long run
    QTest::addColumn<int>("gapEvery"); // a larger gap every n keys (0: never)
    QTest::addColumn<bool>("ordered"); // inserts keep the keys ascending
    QTest::newRow("one run") << 1 << 0 << true;
    QTest::newRow("runs with gaps") << 1 << 37 << true;
    QTest::newRow("every third key") << 3 << 0 << true;
    QTest::newRow("mixed, inserts anywhere") << 1 << 5 << false;
}

void TestKeyList::sameKeysAsAVector()
{
    QFETCH(int, step);
    QFETCH(int, gapEvery);
    QFETCH(bool, ordered);
    QRandomGenerator random(11);
    CompactKeys keys;
    std::vector<Key> model;
    Key next = 1;
    auto check = [&] {
        QCOMPARE(keys.size(), int(model.size()));
        for (int i = 0; i < int(model.size()); ++i)
            if (keys.at(i) != model[std::size_t(i)])
                QFAIL(qPrintable(QStringLiteral("position %1: %2 instead of %3")
                                     .arg(i)
                                     .arg(keys.at(i))
                                     .arg(model[std::size_t(i)])));
    };
    for (int round = 0; round < 40; ++round) {
        // A page read.
        const int page = 1 + int(random.bounded(3000));
        for (int i = 0; i < page; ++i) {
            next += step + (gapEvery && i % gapEvery == 0 ? 50 : 0);
            keys.push_back(next);
            model.push_back(next);
        }
        // Own deletes and inserts.
        for (int i = 0; i < 20 && !model.empty(); ++i) {
            const int at = int(random.bounded(int(model.size())));
            if (random.bounded(2)) {
                keys.erase(at);
                model.erase(model.begin() + at);
                continue;
            }
            Key key = 0;
            if (ordered) {
                const Key before = at > 0 ? model[std::size_t(at) - 1] : 0;
                if (model[std::size_t(at)] - before < 2)
                    continue; // no room for a key between them
                key = before + 1;
            } else {
                key = 100000000 + Key(random.bounded(1000000));
            }
            keys.insert(at, key);
            model.insert(model.begin() + at, key);
        }
        check();
    }
    // Walking backwards finds each block again.
    for (int i = int(model.size()) - 1; i >= 0; i -= 7)
        QCOMPARE(keys.at(i), model[std::size_t(i)]);
    if (ordered) {
        for (int probe = 0; probe < 500; ++probe) {
            const Key key = Key(random.bounded(int(next + 10)));
            const int expected =
                int(std::lower_bound(model.begin(), model.end(), key) - model.begin());
            QCOMPARE(keys.lowerBound(key), expected);
        }
    }
    for (int probe = 0; probe < 50; ++probe) {
        const int at = int(random.bounded(int(model.size())));
        const Key key = model[std::size_t(at)];
        QCOMPARE(keys.findAnywhere(key),
                 int(std::find(model.begin(), model.end(), key) - model.begin()));
    }
    QCOMPARE(keys.findAnywhere(-5), -1);
    while (!model.empty()) {
        keys.erase(0);
        model.erase(model.begin());
    }
    QVERIFY(keys.empty());
}

void TestKeyList::keysAtTheEndsOfTheRange_data()
{
    QTest::addColumn<QList<Key>>("keys");
    constexpr Key max = std::numeric_limits<Key>::max();
    constexpr Key min = std::numeric_limits<Key>::min();
    QTest::newRow("run up to the largest key") << QList<Key>{max - 2, max - 1, max};
    QTest::newRow("largest key alone") << QList<Key>{1, 2, max};
    QTest::newRow("run from the smallest key") << QList<Key>{min, min + 1, min + 2};
    QTest::newRow("smallest then largest") << QList<Key>{min, max};
    QTest::newRow("both sides of zero") << QList<Key>{min, -1, 0, 1, max};
}

// Keys of any value an integer column can hold: no run is stretched past the
// end of the range, and every look-up finds what a plain vector finds.
void TestKeyList::keysAtTheEndsOfTheRange()
{
    QFETCH(QList<Key>, keys);
    CompactKeys list;
    for (Key k : keys)
        list.push_back(k);
    QCOMPARE(list.size(), int(keys.size()));
    for (int i = 0; i < int(keys.size()); ++i) {
        QCOMPARE(list.at(i), keys[i]);
        QCOMPARE(list.findAnywhere(keys[i]), i);
        QCOMPARE(list.lowerBound(keys[i]), i);
    }
    QCOMPARE(list.lowerBound(std::numeric_limits<Key>::min()), 0);
    QCOMPARE(list.findAnywhere(keys.back() == std::numeric_limits<Key>::max() ? 7 : keys.back() + 1),
             -1);
    // A key put in front of the first, and the last one taken away.
    if (keys.front() > std::numeric_limits<Key>::min()) {
        list.insert(0, keys.front() - 1);
        QCOMPARE(list.at(0), keys.front() - 1);
        QCOMPARE(list.at(1), keys.front());
        list.erase(0);
    }
    list.erase(list.size() - 1);
    QCOMPARE(list.size(), int(keys.size()) - 1);
    QCOMPARE(list.findAnywhere(keys.back()), -1);
    list.push_back(keys.back());
    QCOMPARE(list.at(list.size() - 1), keys.back());
}

QTEST_GUILESS_MAIN(TestKeyList)
#include "tst_keylist.moc"
