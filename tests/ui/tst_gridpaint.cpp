// What a grid or a look-up list paints: the rows on screen, read before the
// paint. On the server engine no statement runs while they paint, not even
// with the link down; rows out of reach paint blank, and show once readable.

#include "BoxRecorder.h"
#include "ProgramDir.h"
#include "store/DataWatch.h"
#include "store/pg/Engine.h"
#include "ui/DBGrid.h"
#include "ui/DBLookupComboBox.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QtTest>
#include <map>
#include <sqlite3.h>

namespace {
constexpr int memberCount = 120;
constexpr int filmCount = 60;

QString numbered(const char *prefix, int n)
{
    return QString::fromLatin1(prefix) + QString::number(n).rightJustified(3, QLatin1Char('0'));
}

// Multi-row VALUES, read alike by both engines.
QString insertRows(const QString &head, int count, const std::function<QString(int)> &values)
{
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << QLatin1Char('(') + values(i) + QLatin1Char(')');
    return head + QStringLiteral(" VALUES ") + rows.join(QStringLiteral(", "));
}

// Watches a view's paints: the text each cell was painted with, and the
// statements the server connection ran while the viewport painted.
class PaintProbe : public QStyledItemDelegate
{
public:
    PaintProbe(QAbstractItemView &view, const store::pg::Connection *connection)
        : QStyledItemDelegate(&view), m_connection(connection)
    {
        view.setItemDelegate(this);
        view.viewport()->installEventFilter(this);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        m_shown[{index.row(), index.column()}] = index.data().toString();
        QStyledItemDelegate::paint(painter, option, index);
    }

    void reset()
    {
        m_shown.clear();
        m_paints = 0;
    }
    QString shown(int row, int column) const
    {
        auto it = m_shown.find({row, column});
        return it == m_shown.end() ? QStringLiteral("<not painted>") : it->second;
    }
    int paints() const { return m_paints; }
    std::uint64_t statementsWhilePainting() const { return m_statements; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_inside)
            return QStyledItemDelegate::eventFilter(watched, event);
        // The paint is handed on from here, so that what runs inside it is counted.
        m_inside = true;
        const std::uint64_t before = statements();
        QCoreApplication::sendEvent(watched, event);
        m_statements += statements() - before;
        ++m_paints;
        m_inside = false;
        return true;
    }

private:
    std::uint64_t statements() const { return m_connection ? m_connection->statementCount() : 0; }

    const store::pg::Connection *m_connection;
    mutable std::map<std::pair<int, int>, QString> m_shown;
    int m_paints = 0;
    std::uint64_t m_statements = 0;
    bool m_inside = false;
};

struct GridCase
{
    store::DataSource *source;
    int column;         // the field checked, by its index in the data set
    const char *prefix; // row n shows prefix and n, from 001
};

// A shop with many members, and a first rental with many films.
GridCase openShop(ProgramDir &dir, const QString &grid)
{
    dir.exec(QStringLiteral("TblSocio"),
             insertRows(QStringLiteral("INSERT INTO TblSocio (Nome)"), memberCount, [](int i) {
                 return QLatin1Char('\'') + numbered("M", i) + QLatin1Char('\'');
             }));
    dir.exec(QStringLiteral("TblAlug"),
             QStringLiteral("INSERT INTO TblAlug (Socio) VALUES ('M001'), ('M002'), ('M100')"));
    dir.exec(QStringLiteral("TblAlugFilme"),
             insertRows(
                 QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil, TituFil)"), filmCount,
                 [](int i) { return QStringLiteral("1, %1, '%2'").arg(i).arg(numbered("F", i)); }));
    dir.exec(QStringLiteral("TblAlugFilme"),
             QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) "
                            "VALUES (2, 1, 'OUTRO')"));
    TDTModulo &m = dir.openModule();
    if (grid == QLatin1String("members"))
        return {&m.DtsSocio1, m.TblSocio1.fieldByName(QStringLiteral("Nome")).index(), "M"};
    m.TblAlug1.first();
    return {&m.DtsAlugFilm1, m.TblAlugFilm1TituFil->index(), "F"};
}

// The rows on screen painted with another value than their own (blank
// allowed for rows that could not be read), as "row: painted".
QStringList wrongRows(const QAbstractItemView &view, const PaintProbe &probe, const GridCase &c,
                      bool blankAllowed = false)
{
    const int first = view.indexAt(QPoint(0, 0)).row();
    int last = view.indexAt(QPoint(0, view.viewport()->height() - 1)).row();
    if (last < 0)
        last = view.model()->rowCount() - 1;
    if (first < 0 || last <= first)
        return {QStringLiteral("no rows on screen")};
    QStringList wrong;
    for (int row = first; row <= last; ++row) {
        const QString painted = probe.shown(row, c.column);
        if ((!blankAllowed || !painted.isEmpty()) && painted != numbered(c.prefix, row + 1))
            wrong << QStringLiteral("%1: %2").arg(row).arg(painted);
    }
    return wrong;
}

// The shop's grid at the size of the windows' grids, shown, its paints watched.
struct ShopGrid
{
    ShopGrid(ProgramDir &dir, const QString &grid)
        : c(openShop(dir, grid)), probe(view, store::pg::connectionOf(dir.module().engine()).get())
    {
        view.setGeometry(0, 0, 505, 313);
        view.setDataSource(c.source);
        view.show();
    }

    QStringList repaintedWrongRows(bool blankAllowed = false)
    {
        probe.reset();
        view.viewport()->repaint();
        return wrongRows(view, probe, c, blankAllowed);
    }

    GridCase c;
    ui::DBGrid view;
    PaintProbe probe;
};

void pageDown(ui::DBGrid &grid)
{
    QTest::keyClick(&grid, Qt::Key_PageDown);
    QCoreApplication::processEvents();
}
} // namespace

class TestGridPaint : public QObject
{
    Q_OBJECT
private slots:
    void pagesShowTheirRowsAndPaintingRunsNoStatement_data();
    void pagesShowTheirRowsAndPaintingRunsNoStatement();
    void rowsOutOfReachPaintBlankWithoutBoxThenShow();
    void memberListDropsDownWithItsRowsWithoutStatement();
};

void TestGridPaint::pagesShowTheirRowsAndPaintingRunsNoStatement_data()
{
    QTest::addColumn<QString>("grid");
    QTest::newRow("member grid") << QStringLiteral("members");
    QTest::newRow("rental film grid") << QStringLiteral("films");
}

void TestGridPaint::pagesShowTheirRowsAndPaintingRunsNoStatement()
{
    QFETCH(QString, grid);
    ProgramDir dir;
    ShopGrid g(dir, grid);
    QVERIFY(QTest::qWaitForWindowExposed(&g.view));
    for (int page = 0; page < 3; ++page) {
        if (page > 0)
            pageDown(g.view);
        QCOMPARE(g.repaintedWrongRows(), QStringList());
        QCOMPARE(g.probe.paints(), 1);
    }
    QVERIFY(g.view.rowAt(0) > 0); // the pages did move
    QCOMPARE(g.probe.statementsWhilePainting(), std::uint64_t(0));
}

// The rows out of reach, once cut() says so: the server's link lost, or the
// member file locked by another counter, until back() is called.
class OutOfReach
{
public:
    explicit OutOfReach(ProgramDir &dir) : m_dir(dir) {}
    ~OutOfReach() { back(); }

    [[nodiscard]] bool cut()
    {
        if (m_dir.onServer()) {
            // The database refuses new links too: a link lost is made again by itself otherwise.
            allowConnections(false);
            m_dir.peek().exec(QStringLiteral(
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
                "'ZendraII' AND pid <> pg_backend_pid() AND datname = current_database()"));
            return QTest::qWaitFor(
                [this] { return !store::pg::connectionOf(m_dir.module().engine())->isOpen(); });
        }
        return sqlite3_open_v2(m_dir.file(QStringLiteral("TblSocio.db")).toUtf8().constData(),
                               &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
               sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The next action reconnects; a lock is let go.
    void back()
    {
        if (m_dir.onServer()) {
            allowConnections(true);
            m_dir.module().reopenClosed();
        } else if (m_db) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }

private:
    void allowConnections(bool allow)
    {
        const QString database =
            m_dir.peek().exec(QStringLiteral("SELECT current_database()")).text(0, 0);
        // Said from another database: a database cannot refuse the session that asks.
        store::pg::Connection admin(ProgramDir::testServer());
        admin.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2")
                       .arg(store::pg::ident(database),
                            allow ? QStringLiteral("true") : QStringLiteral("false")));
    }

    ProgramDir &m_dir;
    sqlite3 *m_db = nullptr;
};

void TestGridPaint::rowsOutOfReachPaintBlankWithoutBoxThenShow()
{
    ProgramDir dir;
    ShopGrid g(dir, QStringLiteral("members"));
    // The program's idle look and its look when a window shows.
    const std::unique_ptr<store::DataWatch> watch = dir.module().watch();
    QVERIFY(QTest::qWaitForWindowExposed(&g.view));
    BoxRecorder boxes;

    OutOfReach reach(dir);
    QVERIFY(reach.cut());
    pageDown(g.view);
    pageDown(g.view); // rows never read before
    // Time is what is checked: nothing wrong painted in 300 ms, the idle look
    // for more rows included.
    QTest::qWait(300);
    QCOMPARE(g.repaintedWrongRows(true), QStringList());
    QVERIFY(g.probe.shown(g.view.rowAt(0), g.c.column).isEmpty());
    // Rows that cannot be read are not asked for again and again.
    g.probe.reset();
    QTest::qWait(500); // time again: no paint at all in half a second
    QCOMPARE(g.probe.paints(), 0);
    QCOMPARE(boxes.texts, QStringList());

    reach.back();
    QTRY_COMPARE_WITH_TIMEOUT(g.repaintedWrongRows(), QStringList(), 2000);
    QCOMPARE(g.probe.statementsWhilePainting(), std::uint64_t(0));
    QCOMPARE(boxes.texts, QStringList());
}

void TestGridPaint::memberListDropsDownWithItsRowsWithoutStatement()
{
    ProgramDir dir;
    openShop(dir, QStringLiteral("members"));
    TDTModulo &m = dir.module();
    ui::DBLookupComboBox lookup;
    lookup.setGeometry(0, 0, 241, 21);
    lookup.setListField(QStringLiteral("Nome"));
    lookup.setKeyField(QStringLiteral("Nome"));
    lookup.setDataField(QStringLiteral("Socio"));
    lookup.setListSource(&m.DtsSocio1);
    lookup.setDataSource(&m.DtsAlug1);
    m.TblAlug1.last(); // the rental of M100, far from the members read so far
    QCOMPARE(lookup.displayedText(), QStringLiteral("M100"));
    PaintProbe probe(*lookup.view(), store::pg::connectionOf(m.engine()).get());
    lookup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lookup));
    lookup.showPopup();
    QAbstractItemView *view = lookup.view();
    const GridCase list{&m.DtsSocio1, 0, "M"};
    auto repaintedWrong = [&] {
        probe.reset();
        view->viewport()->repaint();
        return wrongRows(*view, probe, list);
    };
    QTRY_COMPARE(repaintedWrong(), QStringList());
    QVERIFY(view->indexAt(QPoint(0, 0)).row() > 90);
    // Scrolled by its own bar: rows never read, painted blank, then shown.
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(bar->value() + 10 * view->sizeHintForRow(0));
    QTRY_COMPARE(repaintedWrong(), QStringList());
    QCOMPARE(probe.statementsWhilePainting(), std::uint64_t(0));
    lookup.hidePopup();
}

QTEST_MAIN(TestGridPaint)
#include "tst_gridpaint.moc"
