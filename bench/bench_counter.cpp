// The counter at 10^6 rentals and 10^5 films: a film label read into the
// scan box until the film is shown with its count on the shelf, against the
// bare SQL of the same count in the same run; and a member card read.

#include "BenchShop.h"
#include "counter/CounterWindow.h"
#include "store/CounterStore.h"
#include "store/sqlite/Engine.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <sqlite3.h>

namespace {

constexpr int films = 100000;
constexpr int rentals = 1000000;
constexpr int members = 100000;

// One shop for the whole run: every film owns ten copies, a third of the
// rentals are open (about three copies of each film out).
const QString &shop()
{
    static BenchShop made(members, films, rentals);
    static const QString dir = [] {
        sqlite3 *db = nullptr;
        sqlite3_open((made.path() + QStringLiteral("TblCopias.db")).toUtf8().constData(), &db);
        sqlite3_exec(db,
                     "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                     "i < 100000) INSERT INTO TblCopias (CodFil, Copias) SELECT i, 10 FROM n; COMMIT",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return made.path();
    }();
    return dir;
}

std::unique_ptr<counter::CounterWindow> counterWithMember()
{
    auto window = std::make_unique<counter::CounterWindow>();
    window->useShop(std::make_unique<store::CounterStore>(*store::sqlite::engineFor(shop())));
    window->show();
    window->ScanBox->setText(QStringLiteral("S2"));
    window->scanEntered();
    return window;
}

// The scan as the reader sends it, up to the film's row in the grid.
void BM_ScanFilm(benchmark::State &state)
{
    auto window = counterWithMember();
    std::mt19937 rng(11);
    for (auto _ : state) {
        window->ScanBox->setText(QStringLiteral("F%1").arg(1 + rng() % films));
        window->scanEntered();
        benchmark::DoNotOptimize(window->FilmGrid->item(0, 4));
        state.PauseTiming();
        window->undoStep(); // the film off the list again
        state.ResumeTiming();
    }
    if (window->FilmGrid->rowCount() != 0)
        state.SkipWithError("the film stayed on the list");
}

// The store's one statement for the film and its count, without the window.
void BM_StoreFilm(benchmark::State &state)
{
    store::CounterStore store(*store::sqlite::engineFor(shop()));
    std::mt19937 rng(11);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.film(1 + rng() % films));
}

// The baseline: the bare count of the film's rows in open rentals, a
// prepared statement on a plain SQLite connection.
void BM_BareCount(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    const QByteArray attach = QStringLiteral("ATTACH '%1TblAlug.db' AS TblAlug; ATTACH "
                                             "'%1TblAlugFilme.DB' AS TblAlugFilme")
                                  .arg(shop())
                                  .toUtf8();
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT COUNT(*) FROM TblAlugFilme af JOIN TblAlug a ON a.Controle = "
                       "af.Controle WHERE af.CodFil = ? AND a.DataDevol IS NULL",
                       -1, &st, nullptr);
    std::mt19937 rng(11);
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, int(1 + rng() % films));
        sqlite3_step(st);
        benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A member card: the member with open and late rentals counted.
void BM_ScanMember(benchmark::State &state)
{
    auto window = counterWithMember();
    window->undoStep();
    std::mt19937 rng(5);
    for (auto _ : state) {
        window->ScanBox->setText(QStringLiteral("S%1").arg(1 + rng() % members));
        window->scanEntered();
        state.PauseTiming();
        window->undoStep();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ScanFilm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreFilm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanMember)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every member of the made-up shop is late: the question is answered Yes.
    ui::setBoxHandler([](const ui::BoxRequest &) { return true; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
