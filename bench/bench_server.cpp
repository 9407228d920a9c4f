// The server engine against the files at 10^6 rows per table, in one run:
// opening the data module, a move to a cached and to an uncached row, a
// rental move with its film rows refiltered, a post, and a page of the
// member grid. Each benchmark takes the engine as its argument (0: files,
// 1: server).
//
// Needs ZENDRA_BENCH_PG, a connection string of a server where it may make
// (and remake) the database "zendra_bench", e.g. the test server of
// scripts/pg-test-server.sh.

#include "BenchShop.h"
#include "store/Schema.h"
#include "store/UnitModulo.h"
#include "store/pg/Engine.h"
#include "store/pg/PgSchema.h"
#include "ui/DBGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>

namespace {

constexpr int rows = 1000000;

void fail(const QString &what)
{
    std::fprintf(stderr, "bench_server: %s\n", qPrintable(what));
    std::exit(1);
}

// The same shop in both engines: made on the files, then copied to the
// server by the program's own copy (which keeps every code).
QString filesDirectory()
{
    static const BenchShop shop(rows, rows, rows);
    return shop.path();
}

QString serverDatabase()
{
    static const QString conninfo = [] {
        const QString admin = qEnvironmentVariable("ZENDRA_BENCH_PG");
        if (admin.isEmpty())
            fail(QStringLiteral("ZENDRA_BENCH_PG is not set"));
        const QString files = filesDirectory();
        try {
            store::pg::Connection server(admin);
            server.exec(QStringLiteral("DROP DATABASE IF EXISTS zendra_bench WITH (FORCE)"));
            server.exec(QStringLiteral("CREATE DATABASE zendra_bench"));
            store::pg::Connection bench(admin + QStringLiteral(" dbname=zendra_bench"));
            store::pg::copyFromFiles(bench, files);
            bench.exec(QStringLiteral("VACUUM ANALYZE"));
        } catch (const store::DataError &e) {
            fail(e.message());
        }
        return admin + QStringLiteral(" dbname=zendra_bench");
    }();
    return conninfo;
}

void openOn(TDTModulo &module, bool server)
{
    QString failure;
    module.onError = [&failure](const QString &message) { failure = message; };
    if (server)
        module.setServer(serverDatabase());
    module.DataModuleCreate(filesDirectory());
    if (!failure.isEmpty())
        fail(failure);
}

void BM_Open(benchmark::State &state)
{
    const bool server = state.range(0) == 1;
    serverDatabase();
    for (auto _ : state) {
        TDTModulo module;
        openOn(module, server);
        benchmark::DoNotOptimize(module.TblAlug1.recordCount());
    }
}

// Back and forth between two rows: both stay in the row cache.
void BM_MoveCached(benchmark::State &state)
{
    TDTModulo module;
    openOn(module, state.range(0) == 1);
    store::Table &t = module.TblSocio1;
    int row = 0;
    for (auto _ : state) {
        row = row == 10 ? 500000 : 10;
        t.moveTo(row);
        benchmark::DoNotOptimize(t.fieldByName(QStringLiteral("Nome")).asString());
    }
}

// Random rows out of a million: almost every one is read from the engine.
void BM_MoveUncached(benchmark::State &state)
{
    TDTModulo module;
    openOn(module, state.range(0) == 1);
    store::Table &t = module.TblSocio1;
    std::mt19937 rng(1);
    for (auto _ : state) {
        t.moveTo(int(rng() % unsigned(rows)));
        benchmark::DoNotOptimize(t.fieldByName(QStringLiteral("Nome")).asString());
    }
}

void BM_RentalRefilter(benchmark::State &state)
{
    TDTModulo module;
    openOn(module, state.range(0) == 1);
    std::mt19937 rng(2);
    for (auto _ : state) {
        module.TblAlug1.moveTo(int(rng() % unsigned(rows)));
        benchmark::DoNotOptimize(module.TblAlugFilm1.recordCount());
    }
}

// An edit of one member and its post (a checked write).
void BM_Post(benchmark::State &state)
{
    TDTModulo module;
    openOn(module, state.range(0) == 1);
    store::Table &t = module.TblSocio1;
    t.moveTo(rows / 2);
    int n = 0;
    for (auto _ : state) {
        t.edit();
        t.fieldByName(QStringLiteral("Cidade")).setValue(QStringLiteral("CIDADE %1").arg(++n % 7));
        t.post();
    }
}

// One page down and repaint of the member grid. The page's rows are read
// before the paint, never while it paints: the statements per page show it.
void BM_PageMemberGrid(benchmark::State &state)
{
    const bool server = state.range(0) == 1;
    TDTModulo module;
    openOn(module, server);
    store::Table &members = module.TblSocio1;
    members.first();
    ui::DBGrid grid;
    grid.setGeometry(0, 0, 505, 313);
    grid.setDataSource(&module.DtsSocio1);
    grid.show();
    QCoreApplication::processEvents();
    grid.viewport()->repaint();
    auto statements = [&] {
        return server ? store::pg::connectionOf(module.engine())->statementCount() : 0;
    };
    const std::uint64_t before = statements();
    long pages = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&grid, &press);
        grid.viewport()->repaint();
        ++pages;
        if (members.recNo() >= rows - 100)
            members.first();
    }
    state.counters["statements_per_page"] = double(statements() - before) / double(pages);
}

} // namespace

#define ENGINES ->Arg(0)->Arg(1)
BENCHMARK(BM_Open) ENGINES->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MoveCached) ENGINES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveUncached) ENGINES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RentalRefilter) ENGINES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Post) ENGINES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageMemberGrid) ENGINES->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
