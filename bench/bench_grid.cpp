// Opening the rental list and scrolling its grid over a million rentals:
// the grid must read only the rows it paints, whatever the table's size.
#include "rentals/UnitAlug.h"
#include "store/DataSource.h"
#include "store/sqlite/Engine.h"
#include "store/Schema.h"
#include "store/Table.h"
#include "store/UnitModulo.h"
#include "ui/DBGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

// Opens and scrolls a grid over a million rentals and reports, beside the time, how many rows were
// read for it. The reading is counted at two depths: the first two benchmarks ask the grid's data
// model, and the third slips a counting backend between a table and the engine. One store, built
// on first use, serves them all, and its module is also set as the global DTModulo. Since that
// module keeps its cursor from one benchmark to the next, those that use it move to the first
// record before they start.
constexpr int rentalCount = 1000000;

// The rental table with a million rows, made once per run.
struct BigStore
{
    // Declared before the module, so it is destroyed after it: the folder is removed only once the
    // module is gone.
    QTemporaryDir dir;
    std::unique_ptr<TDTModulo> module;

    BigStore()
    {
        const QString path = dir.path() + QLatin1Char('/');
        store::schema::createTables(path);
        sqlite3 *db = nullptr;
        sqlite3_open((path + QStringLiteral("TblAlug.db")).toUtf8().constData(), &db);
        // The 1000000 here must stay equal to rentalCount, which the scroll loops use to tell how
        // near the end they are. A single transaction spares a commit for each row.
        const char *fill =
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
            "INSERT INTO TblAlug (Socio, Data, DataPrev) "
            "SELECT 'SOCIO ' || i, '2024-01-01', '2024-01-02' FROM n;"
            "COMMIT;";
        sqlite3_exec(db, fill, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        module = std::make_unique<TDTModulo>();
        // Set before DataModuleCreate, so that code run from there already finds the global
        // pointing at this module.
        DTModulo = module.get();
        module->DataModuleCreate(path);
    }
};

// The benchmarks call this ahead of their timed loops, so the filling of the table is not in their
// times.
BigStore &bigStore()
{
    static BigStore s;
    return s;
}

// Counts the rows the engine hands back, one by one or read ahead.
class CountingBackend : public store::Backend
{
public:
    // Takes over the inner backend but only refers to the counter, which must therefore outlive
    // the calls made through this object.
    CountingBackend(std::unique_ptr<store::Backend> inner, long &fetches)
        : m_inner(std::move(inner)), m_fetches(fetches)
    {
    }
    // Key loads pass through uncounted, here and in loadKeysAfter; the counter is about row
    // contents.
    std::vector<store::Key> loadKeys(store::Wait wait) override
    {
        return m_inner->loadKeys(wait);
    }
    bool keysAscending() const override { return m_inner->keysAscending(); }
    std::vector<store::Key> loadKeysAfter(std::optional<store::Key> after, int limit,
                                          store::Wait wait) override
    {
        return m_inner->loadKeysAfter(after, limit, wait);
    }
    // Counts the request, so a key with no row behind it still adds one.
    std::optional<store::Row> fetch(store::Key key, store::Wait wait) override
    {
        ++m_fetches;
        return m_inner->fetch(key, wait);
    }
    // Counts the rows that came back, not the keys asked for: a range that returns 40 rows adds
    // 40, an empty one adds nothing.
    std::vector<std::pair<store::Key, store::Row>> fetchRange(store::Key first, store::Key last,
                                                              store::Wait wait) override
    {
        auto rows = m_inner->fetchRange(first, last, wait);
        m_fetches += long(rows.size());
        return rows;
    }
    std::optional<store::Key> findFirst(int column, const QVariant &value,
                                        store::MatchMode mode) override
    {
        return m_inner->findFirst(column, value, mode);
    }
    bool exists(int column, const QVariant &value) override
    {
        return m_inner->exists(column, value);
    }
    bool readOnly() const override { return m_inner->readOnly(); }
    store::Key keyOf(const store::Row &row) const override { return m_inner->keyOf(row); }
    std::optional<std::uint64_t> dataVersion() override { return m_inner->dataVersion(); }
    void setLink(int column, const QVariant &value, store::Backend *parent,
                 int parentColumn) override
    {
        m_inner->setLink(column, value, parent, parentColumn);
    }
    store::WriteResult insert(const store::Row &row) override { return m_inner->insert(row); }
    store::WriteResult update(store::Key key, const store::Row &original, const store::Row &row,
                              const std::vector<int> &changed) override
    {
        return m_inner->update(key, original, row, changed);
    }
    store::WriteResult remove(store::Key key) override { return m_inner->remove(key); }

private:
    std::unique_ptr<store::Backend> m_inner;
    long &m_fetches;
};

class CountingTable : public store::Table
{
public:
    CountingTable() : store::Table(QStringLiteral("TblAlug1"), store::schema::alug()) {}
    long fetches = 0;

protected:
    // Wraps the backend the base class makes, so the table works as usual while its row reads land
    // in fetches.
    std::unique_ptr<store::Backend> createBackend() override
    {
        return std::make_unique<CountingBackend>(store::Table::createBackend(), fetches);
    }
};

// sendEvent delivers the key before it returns, so the event may live on the stack and the caller
// can repaint at once.
void pageDown(QWidget *grid)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(grid, &press);
}

// Build, show and paint the rental list window on the million rentals.
void BM_OpenRentalList(benchmark::State &state)
{
    BigStore &s = bigStore();
    long rowsRead = 0;
    for (auto _ : state) {
        // Brings the shared cursor back to the top, so that each opening starts from the same
        // record.
        s.module->TblAlug1.first();
        auto *window = new TFrmAlug;
        window->show();
        QCoreApplication::processEvents(); // exposed and painted once
        window->DBGrid1->viewport()->repaint();
        // Read before the window is deleted, because the model is reached through its grid. The
        // value is replaced, not summed, so the counter reports the last opening.
        rowsRead = window->DBGrid1->dataModel()->rowsRead();
        delete window;
    }
    state.counters["rows"] = s.module->TblAlug1.recordCount();
    state.counters["rows_read_on_open"] = double(rowsRead);
}
BENCHMARK(BM_OpenRentalList)->Unit(benchmark::kMillisecond);

// One page down and repaint in the open rental list.
void BM_ScrollRentalList(benchmark::State &state)
{
    BigStore &s = bigStore();
    s.module->TblAlug1.first();
    TFrmAlug window;
    window.show();
    QCoreApplication::processEvents();
    ui::DBGrid *grid = window.DBGrid1;
    // Paints the first screen outside the loop, so its reads are not charged to the first page
    // down.
    grid->viewport()->repaint();
    long screens = 0;
    long rowsRead = 0;
    for (auto _ : state) {
        // Reset for each screen, which also drops whatever the jump back to the first record may
        // have read after the previous count.
        grid->dataModel()->resetRowsRead();
        pageDown(grid);
        grid->viewport()->repaint();
        rowsRead += grid->dataModel()->rowsRead();
        ++screens;
        // From record 999,900 on, the cursor returns to the top, so a long run keeps paging
        // instead of stopping at the last row.
        if (s.module->TblAlug1.recNo() >= rentalCount - 100)
            s.module->TblAlug1.first();
    }
    state.counters["rows_read_per_screen"] = double(rowsRead) / double(screens);
    // Whole-number division plus one for a row cut off at the bottom: a height of 300 with rows of
    // 17 gives 17 + 1 = 18.
    state.counters["rows_on_screen"] = grid->viewport()->height() / grid->rowHeight(0) + 1;
}
BENCHMARK(BM_ScrollRentalList)->Unit(benchmark::kMicrosecond);

// The same scroll, counting what the engine itself is asked to fetch.
void BM_ScrollGridEngineFetches(benchmark::State &state)
{
    BigStore &s = bigStore();
    // The table, the source and the grid are declared in this order because each is used by the
    // next, and they are destroyed in reverse.
    CountingTable table;
    table.setEngine(store::sqlite::engineFor(s.dir.path() + QLatin1Char('/')));
    table.open();
    store::DataSource source(QStringLiteral("DtsCount"), &table);
    ui::DBGrid grid;
    grid.setGeometry(0, 0, 505, 313);
    grid.setDataSource(&source);
    grid.setColumns(
        {{QStringLiteral("Controle"), QStringLiteral("Controle"), 51},
         {QStringLiteral("Socio"), QStringLiteral("Sócio"), 188},
         {QStringLiteral("Data"), QStringLiteral("Data do Aluguel"), 86},
         {QStringLiteral("DataPrev"), QStringLiteral("Data Prevista p/ Devolução"), 141}});
    grid.show();
    QCoreApplication::processEvents();
    grid.viewport()->repaint();
    // Kept apart before the counter is zeroed, so the cost of opening does not enter the average
    // per screen.
    const long openFetches = table.fetches;
    long screens = 0;
    table.fetches = 0;
    for (auto _ : state) {
        pageDown(&grid);
        grid.viewport()->repaint();
        ++screens;
        if (table.recNo() >= rentalCount - 100)
            table.first();
    }
    state.counters["engine_fetches_on_open"] = double(openFetches);
    state.counters["engine_fetches_per_screen"] = double(table.fetches) / double(screens);
    table.close();
}
BENCHMARK(BM_ScrollGridEngineFetches)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DTModulo = nullptr;
    return 0;
}
