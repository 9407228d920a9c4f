// Two counters on one folder: the look for the other counter's commits that
// finds nothing new, a reload of keys after one of its commits, and the
// member grid painting while the other counter holds the file's lock, each
// beside a bare SQLite baseline measured in the same run.
#include "BenchShop.h"
#include "store/DataSource.h"
#include "store/UnitModulo.h"
#include "ui/DBGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

// One shop per size, kept for the run, with its data module open.
struct Shop
{
    BenchShop files;
    TDTModulo module;
    explicit Shop(int members) : files(members, 10, 10) { module.DataModuleCreate(files.path()); }
    QByteArray file(const char *name) const { return (files.path() + QLatin1String(name)).toUtf8(); }
};

Shop &shop(int members)
{
    static std::map<int, std::unique_ptr<Shop>> shops;
    auto &s = shops[members];
    if (!s)
        s = std::make_unique<Shop>(members);
    return *s;
}

// The other counter: a connection of its own on the member file.
struct OtherCounter
{
    sqlite3 *db = nullptr;
    explicit OtherCounter(const QByteArray &file)
    {
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~OtherCounter() { sqlite3_close(db); }
    void run(const char *sql) const
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    }
};

// Baseline: the engine's change counter read through a prepared statement.
void BM_BareDataVersion(benchmark::State &state)
{
    Shop &s = shop(int(state.range(0)));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(s.file("TblSocio.db").constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr);
    for (auto _ : state) {
        sqlite3_step(st);
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_BareDataVersion)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The look of one data set that finds nothing new (the idle timer's work).
void BM_LookFindsNothingNew(benchmark::State &state)
{
    store::Table &members = shop(int(state.range(0))).module.TblSocio1;
    members.refreshIfChanged(true);
    for (auto _ : state)
        if (members.refreshIfChanged(true))
            state.SkipWithError("reloaded with nothing new");
}
BENCHMARK(BM_LookFindsNothingNew)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The whole module's look (five data sets), as the idle timer runs it.
void BM_ModuleLookFindsNothingNew(benchmark::State &state)
{
    TDTModulo &m = shop(int(state.range(0))).module;
    m.refresh(true);
    for (auto _ : state)
        m.refresh(true);
}
BENCHMARK(BM_ModuleLookFindsNothingNew)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Baseline: the member keys read by a bare prepared SELECT.
void BM_BareKeyLoad(benchmark::State &state)
{
    Shop &s = shop(int(state.range(0)));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(s.file("TblSocio.db").constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM TblSocio ORDER BY Codigo, rowid", -1, &st, nullptr);
    for (auto _ : state) {
        std::vector<qint64> keys;
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
        benchmark::DoNotOptimize(keys.data());
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_BareKeyLoad)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A reload of the member keys after the other counter committed a change.
void BM_ReloadAfterOtherCommit(benchmark::State &state)
{
    Shop &s = shop(int(state.range(0)));
    store::Table &members = s.module.TblSocio1;
    const OtherCounter other(s.file("TblSocio.db"));
    for (auto _ : state) {
        state.PauseTiming();
        other.run("UPDATE TblSocio SET Cidade = hex(randomblob(4)) WHERE Codigo = 1");
        state.ResumeTiming();
        if (!members.refreshIfChanged(true)) {
            state.SkipWithError("the commit went unnoticed");
            break;
        }
    }
}
BENCHMARK(BM_ReloadAfterOtherCommit)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One page down and repaint of the member grid over 10^6 members, with the
// other counter holding the file's exclusive lock (held) or not (free).
void BM_RepaintMemberGrid(benchmark::State &state)
{
    const bool held = state.range(0) != 0;
    Shop &s = shop(1000000);
    store::Table &members = s.module.TblSocio1;
    members.first();
    ui::DBGrid grid;
    grid.setGeometry(0, 0, 505, 313);
    grid.setDataSource(&s.module.DtsSocio1);
    grid.show();
    QCoreApplication::processEvents();
    grid.viewport()->repaint();
    const OtherCounter other(s.file("TblSocio.db"));
    if (held)
        other.run("BEGIN EXCLUSIVE");
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&grid, &press);
        grid.viewport()->repaint();
        if (members.recNo() >= members.recordCount() - 100)
            members.first();
    }
    if (held)
        other.run("ROLLBACK");
    state.SetLabel(held ? "lock held" : "no lock");
}
BENCHMARK(BM_RepaintMemberGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
