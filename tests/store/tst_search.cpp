// The name searches (the rental editor's member look-up and the film
// picker) answered from the folded keys, each against the plain scan's
// answer computed here from the rows read back: the first row in code order
// whose folded text begins with the folded prefix.

#include "CheckAt.h"
#include "ProgramDir.h"
#include "store/FoldedKeys.h"
#include "store/TextMatch.h"

#include <QProcess>
#include <QtTest>

namespace {

struct Search
{
    const char *table;
    const char *column;
    int columnIndex; // in the stored row
    store::MatchMode mode;
    int tag;
    store::DataSet &(*set)(TDTModulo &);
};

const Search lookUp{"TblSocio", "Nome", 1, store::MatchMode::PrefixNoCase, 0,
                    [](TDTModulo &m) -> store::DataSet & { return m.TblSocio1; }};
const Search picker{"TblFilme", "Titulo", 1, store::MatchMode::PrefixNoCaseNoAccent, 1,
                    [](TDTModulo &m) -> store::DataSet & { return m.TblFilme1; }};

bool accents(const Search &s)
{
    return s.mode == store::MatchMode::PrefixNoCaseNoAccent;
}

const QStringList names{
    QStringLiteral("Zé Carvalho"),
    QStringLiteral("ana souza"),
    QStringLiteral("ANA BEATRIZ"),
    QStringLiteral("João da Silva"),
    QStringLiteral("Joao Pedro"),
    QStringLiteral("Ângela Reis"),
    QStringLiteral("Ana"),
    QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVEIRA"),
    QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVA"),
    QStringLiteral("Straße Müller"),
    QStringLiteral("Ação Mortal"),
    QStringLiteral("acao final"),
};

void add(TDTModulo &m, const Search &s, const QStringList &texts)
{
    store::DataSet &set = s.set(m);
    for (const QString &text : texts) {
        set.append();
        set.fieldByName(QString::fromLatin1(s.column)).setValue(text);
        set.post();
    }
}

// The plain scan's answer, from the rows as stored; -1 for none.
qint64 scanned(const ProgramDir &dir, const Search &s, const QString &prefix)
{
    const QString wanted = store::foldForMatch(prefix, accents(s));
    for (const QVariantList &row : dir.rows(QString::fromLatin1(s.table))) {
        const QVariant text = row.value(s.columnIndex);
        if (!text.isNull() && store::foldForMatch(text.toString(), accents(s)).startsWith(wanted))
            return row.value(0).toLongLong();
    }
    return -1;
}

// The program's answer: the code of the record the search made current.
// `fromKeys` tells whether the folded keys gave it (otherwise the scan did).
qint64 searched(TDTModulo &m, const Search &s, const QString &prefix, bool *fromKeys = nullptr)
{
    store::DataSet &set = s.set(m);
    const std::uint64_t before = store::FoldedKeys::answered();
    const bool found = set.locate(QString::fromLatin1(s.column), prefix, s.mode);
    if (fromKeys)
        *fromKeys = store::FoldedKeys::answered() > before;
    return found ? set.fieldByName(QStringLiteral("Codigo")).value().toLongLong() : -1;
}

// The same, failing the test unless the keys answered.
#define SEARCHED(m, s, prefix)                                                                     \
    [&] {                                                                                          \
        bool fromKeys = false;                                                                     \
        const qint64 code = searched(m, s, prefix, &fromKeys);                                     \
        if (!fromKeys)                                                                             \
            qWarning("searched by a scan: %s", qPrintable(prefix));                                \
        return fromKeys ? code : -2;                                                               \
    }()

// The keys hold one row per stored row, each the fold of its text.
bool keysMatch(const ProgramDir &dir, const Search &s)
{
    QHash<qint64, QString> keys;
    for (const QVariantList &row : dir.rows(QStringLiteral("TblBusca")))
        if (row.value(0).toLongLong() % 2 == s.tag)
            keys.insert(row.value(0).toLongLong() / 2, row.value(2).toString());
    const QList<QVariantList> rows = dir.rows(QString::fromLatin1(s.table));
    if (keys.size() != rows.size())
        return false;
    for (const QVariantList &row : rows) {
        const QString text = row.value(s.columnIndex).toString();
        if (keys.value(row.value(0).toLongLong()) !=
            QString::number(s.tag) + store::foldForMatch(text, accents(s)))
            return false;
    }
    return true;
}

// Another program that knows nothing of the keys writes the table: the
// sqlite3 command on the files, a plain session on the server.
void writeBehind(const ProgramDir &dir, const Search &s, const QString &sql,
                 std::source_location where = std::source_location::current())
{
    if (dir.onServer()) {
        dir.exec(QString::fromLatin1(s.table), sql, where);
        return;
    }
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {dir.file(QString::fromLatin1(s.table) +
                                                      QStringLiteral(".db")),
                                             sql});
    if (checkAt(sqlite.waitForFinished(10000), "sqlite.waitForFinished(10000)", where))
        checkAt(sqlite.exitCode() == 0, qPrintable(sqlite.readAllStandardError()), where);
}

void addSearches()
{
    QTest::addColumn<const Search *>("search");
    QTest::addColumn<QString>("prefix");
}

} // namespace

Q_DECLARE_METATYPE(const Search *)

class TestSearch : public QObject
{
    Q_OBJECT
private slots:
    void sameAnswerAsTheScan_data();
    void sameAnswerAsTheScan();
    void aNameChangedByTheOtherCounter_data();
    void aNameChangedByTheOtherCounter();
    void aNameWrittenByAnotherProgram_data();
    void aNameWrittenByAnotherProgram();
    void keysRebuiltForATableWrittenElsewhere();
};

void TestSearch::sameAnswerAsTheScan_data()
{
    addSearches();
    const QStringList prefixes{
        QStringLiteral("an"),       // first of several, in code order
        QStringLiteral("ANA B"),    // case
        QStringLiteral("joão"),     // accents kept by the look-up
        QStringLiteral("JOAO"),     // accents dropped by the picker only
        QStringLiteral("angela"),   //
        QStringLiteral("Â"),        //
        QStringLiteral("ação m"),   //
        QStringLiteral("ACAO"),     //
        QStringLiteral("STRASSE"),  //
        QStringLiteral("straße m"), //
        QStringLiteral("maria aparecida dos santos olive"), // 32 characters
        QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVA"), // 32, the later row
        QStringLiteral("xyz"),                              // no match
        QStringLiteral("ana souzaa"),                       // longer than the name
        QStringLiteral("zé carvalho"),
    };
    for (const Search *s : {&lookUp, &picker})
        for (const QString &prefix : prefixes)
            QTest::addRow("%s %s", s->table, qPrintable(prefix)) << s << prefix;
}

void TestSearch::sameAnswerAsTheScan()
{
    QFETCH(const Search *, search);
    QFETCH(QString, prefix);
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    add(m, *search, names);
    QVERIFY(keysMatch(dir, *search)); // kept in step by every post
    QCOMPARE(SEARCHED(m, *search, prefix), scanned(dir, *search, prefix));
    QCOMPARE(SEARCHED(m, *search, prefix.left(1)), scanned(dir, *search, prefix.left(1)));
}

void TestSearch::aNameChangedByTheOtherCounter_data()
{
    QTest::addColumn<const Search *>("search");
    QTest::addRow("member look-up") << &lookUp;
    QTest::addRow("film picker") << &picker;
}

void TestSearch::aNameChangedByTheOtherCounter()
{
    QFETCH(const Search *, search);
    ProgramDir dir;
    TDTModulo &a = dir.openModule();
    add(a, *search, names);
    QCOMPARE(searched(a, *search, QStringLiteral("ana")), 2);
    TDTModulo b;
    dir.openOther(b);
    store::DataSet &other = search->set(b);
    const QString column = QString::fromLatin1(search->column);
    QVERIFY(other.locate(column, QStringLiteral("ana souza"), search->mode));
    other.edit();
    other.fieldByName(column).setValue(QStringLiteral("Ubirajara"));
    other.post();
    QVERIFY(other.locate(column, QStringLiteral("ana"), search->mode));
    other.deleteRecord();
    add(b, *search, {QStringLiteral("Ánderson")});
    dir.catchUp(a);
    for (const QString &prefix : {QStringLiteral("ana"), QStringLiteral("ubi"),
                                  QStringLiteral("ANDERSON"), QStringLiteral("ánd"),
                                  QStringLiteral("ana b")})
        QCOMPARE(SEARCHED(a, *search, prefix), scanned(dir, *search, prefix));
    QVERIFY(keysMatch(dir, *search));
}

void TestSearch::aNameWrittenByAnotherProgram_data()
{
    QTest::addColumn<const Search *>("search");
    QTest::addColumn<bool>("otherCounterToo"); // the other counter wrote just before
    for (const Search *s : {&lookUp, &picker})
        for (bool too : {false, true})
            QTest::addRow("%s%s", s == &lookUp ? "member look-up" : "film picker",
                          too ? ", the other counter too" : "")
                << s << too;
}

void TestSearch::aNameWrittenByAnotherProgram()
{
    QFETCH(const Search *, search);
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    add(m, *search, names);
    QFETCH(bool, otherCounterToo);
    QCOMPARE(searched(m, *search, QStringLiteral("ana s")), 2);
    const QString table = QString::fromLatin1(search->table);
    const QString column = QString::fromLatin1(search->column);
    TDTModulo b;
    if (otherCounterToo) {
        // Its rows are told by their keys; the program's after it are not.
        dir.openOther(b);
        add(b, *search, {QStringLiteral("Anacleto")});
        dir.catchUp(m);
        QCOMPARE(SEARCHED(m, *search, QStringLiteral("anac")), scanned(dir, *search, QStringLiteral("anac")));
    }
    writeBehind(dir, *search,
                QStringLiteral("UPDATE %1 SET %2 = 'Valdomiro' WHERE Codigo = 2; "
                               "DELETE FROM %1 WHERE Codigo = 3; "
                               "INSERT INTO %1 (%2) VALUES ('Ânia Bastos')")
                    .arg(table, column));
    dir.catchUp(m);
    for (const QString &prefix : {QStringLiteral("ana s"), QStringLiteral("ana b"),
                                  QStringLiteral("valdo"), QStringLiteral("ANIA"),
                                  QStringLiteral("âni"), QStringLiteral("ana"),
                                  QStringLiteral("anac")})
        QCOMPARE(SEARCHED(m, *search, prefix), scanned(dir, *search, prefix));
    QVERIFY(keysMatch(dir, *search)); // repaired from the rows that differed
}

// More rows than one repair block, none with keys: every search answers
// exactly while the keys are rebuilt over several searches, then from them.
void TestSearch::keysRebuiltForATableWrittenElsewhere()
{
    ProgramDir dir;
    TDTModulo &m = dir.openModule();
    const int rows = store::FoldedKeys::repairBlock * 2 + 500;
    writeBehind(dir, lookUp,
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < %1) INSERT INTO TblSocio (Nome) SELECT 'SÓCIO ' || i "
                               "FROM n")
                    .arg(rows));
    dir.catchUp(m);
    const QStringList prefixes{QStringLiteral("sócio 4"), QStringLiteral("SÓCIO 40500"),
                               QStringLiteral("sócio 1234"), QStringLiteral("socio")};
    for (int round = 0; round < 40 && !keysMatch(dir, lookUp); ++round)
        for (const QString &prefix : prefixes)
            QCOMPARE(searched(m, lookUp, prefix), scanned(dir, lookUp, prefix));
    QVERIFY(keysMatch(dir, lookUp));
    for (const QString &prefix : prefixes)
        QCOMPARE(SEARCHED(m, lookUp, prefix), scanned(dir, lookUp, prefix));
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
