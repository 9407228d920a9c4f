// The panel at 10^6 rentals, 3·10^6 rental-film rows and 3·10^6 payments
// (10^5 films, 10^5 members): each figure as the panel reads it, against
// its bare aggregate statement run straight on the files in the same run,
// and the window itself: how soon it shows, and how long the interface
// thread is ever kept busy while the figures fill in.

#include "Median.h"
#include "BenchShop.h"
#include "dashboard/Figures.h"
#include "dashboard/UnitPainel.h"
#include "store/Ledger.h"
#include "store/Schema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

void run(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, err);
        std::abort();
    }
}

sqlite3 *attached(const QString &dir)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    std::vector<const store::TableDef *> tables = store::schema::all();
    for (const store::TableDef *def : store::schema::money())
        tables.push_back(def);
    for (const store::TableDef *def : tables) {
        const QByteArray attach = QStringLiteral("ATTACH '%1%2' AS %3")
                                      .arg(dir, QLatin1String(def->fileName),
                                           QLatin1String(def->tableName))
                                      .toUtf8();
        run(db, attach.constData());
    }
    return db;
}

// Two more films for each rental, every film charged R$ 2,00 (R$ 0,50 a
// late day) and paid in three payments by turns of the four methods, the
// last one 40 days after the rental; one rental in ten paid R$ 1,00 short.
struct PanelShop
{
    BenchShop shop{100000, 100000, 1000000};
    QString dir = shop.path();

    PanelShop()
    {
        sqlite3 *db = attached(dir);
        run(db, "PRAGMA TblAlugFilme.journal_mode=OFF; PRAGMA TblCobranca.journal_mode=OFF; "
                "PRAGMA TblPagamento.journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
        run(db, "INSERT INTO TblPreco VALUES ('LANÇAMENTO', 200, 1, 50)");
        run(db, "INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) "
                "SELECT f.Controle, 1 + (f.CodFil + k.j * 7919) % 100000, 'FILME' "
                "FROM TblAlugFilme f, (SELECT 1 AS j UNION ALL SELECT 2) k "
                "ORDER BY f.Controle, k.j");
        run(db, "INSERT INTO TblCobranca SELECT Cont, Controle, 'LANÇAMENTO', 200, 50 "
                "FROM TblAlugFilme");
        run(db, "INSERT INTO TblPagamento (Controle, Momento, Valor, Forma, Refere) "
                "SELECT a.Controle, CASE WHEN k.j = 3 THEN date(a.Data, '+40 days') ELSE a.Data "
                "END || ' 10:00:00', "
                "CASE WHEN k.j = 3 AND a.Controle % 10 = 0 THEN 100 ELSE 200 END, "
                "CASE (a.Controle + k.j) % 4 WHEN 0 THEN 'Dinheiro' WHEN 1 THEN 'Pix' "
                "WHEN 2 THEN 'Cartão de débito' ELSE 'Cartão de crédito' END, 'Aluguel' "
                "FROM TblAlug a, (SELECT 1 AS j UNION ALL SELECT 2 UNION ALL SELECT 3) k "
                "ORDER BY a.Controle, k.j");
        run(db, "COMMIT");
        sqlite3_close(db);
    }
};

const QString &shop()
{
    static PanelShop made;
    return made.dir;
}

// The shop's dates run from 1950 to 2019.
const QDate today(2019, 12, 28);

void BM_Figure(benchmark::State &state)
{
    dashboard::Figures figures({shop(), QString()});
    const auto which = dashboard::Which(state.range(0));
    state.SetLabel(dashboard::Figures::name(which, dashboard::Period::All).toStdString());
    for (auto _ : state) {
        const dashboard::Figure f = figures.figure(which, dashboard::Period::All, today);
        benchmark::DoNotOptimize(f.rows());
    }
}

// The heaviest aggregates with nothing around them: one connection, the
// files attached, the very statements the panel runs with the same values
// bound, the rows stepped through.
struct BareStatement
{
    QString sql;
    std::vector<const char *> values;
    const char *name;
    dashboard::Which figure;
};

const std::vector<BareStatement> &bareStatements()
{
    static const std::vector<BareStatement> list{
        {QStringLiteral(
             "select TblFilme.Codigo, TblFilme.Titulo, count(*) from TblAlugFilme join TblAlug on "
             "TblAlug.Controle = TblAlugFilme.Controle join TblFilme on TblFilme.Codigo = "
             "TblAlugFilme.CodFil group by TblFilme.Codigo, TblFilme.Titulo order by count(*) "
             "desc, TblFilme.Codigo limit 10"),
         {}, "top films", dashboard::Which::TopFilms},
        {QStringLiteral("select Socio, count(*) from TblAlug where Socio is not null group by "
                        "Socio order by count(*) desc, Socio limit 10"),
         {}, "top members", dashboard::Which::TopMembers},
        {QStringLiteral("select Nome, (select max(Data) from TblAlug where Socio = TblSocio.Nome) "
                        "from TblSocio where not exists (select 1 from TblAlug where Socio = "
                        "TblSocio.Nome and Data > ?) order by Nome, Codigo"),
         {"2019-06-28"}, "idle members", dashboard::Which::IdleMembers},
        {QStringLiteral("select substr(Momento, 1, 7), Forma, sum(Valor) from TblPagamento where "
                        "Momento >= ? and Momento < ? group by substr(Momento, 1, 7), Forma"),
         {"2019-01-01", "2019-12-29"}, "revenue per month", dashboard::Which::Revenue},
        {QStringLiteral("select a.Controle, a.Data, a.DataPrev, a.DataDevol, s.cobrado, "
                        "s.multadia, b.mes, b.pago from TblAlug a join (") +
             store::money::sumsSelect() +
             QStringLiteral(" group by f.Controle) s on s.Controle = a.Controle left join (select "
                            "Controle, mes, sum(Valor) as pago from (select Controle, case when "
                            "Momento < ? then '' else substr(Momento, 1, 7) end as mes, "
                            "Valor from TblPagamento where Momento < ?) x group by "
                            "Controle, mes) b on b.Controle = a.Controle where s.cobrados > 0 and "
                            "a.Data <= ? order by a.Controle"),
         {"2019-01-01", "2019-12-29", "2019-12-28"}, "debts per month", dashboard::Which::Debts},
    };
    return list;
}

int runBare(sqlite3 *db, const BareStatement &bare)
{
    const QByteArray text = bare.sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr);
    int i = 0;
    for (const char *v : bare.values)
        sqlite3_bind_text(st, ++i, v, -1, SQLITE_STATIC);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(st);
    return rows;
}

void BM_Bare(benchmark::State &state)
{
    const BareStatement &bare = bareStatements()[size_t(state.range(0))];
    state.SetLabel(bare.name);
    sqlite3 *db = attached(shop());
    for (auto _ : state)
        benchmark::DoNotOptimize(runBare(db, bare));
    sqlite3_close(db);
}

// The figure and its bare statement taken in turns, so that both meet the
// same moment of a shared machine: each pair's ratio, and their medians.
void BM_FigureOverBare(benchmark::State &state)
{
    const BareStatement &bare = bareStatements()[size_t(state.range(0))];
    state.SetLabel(bare.name);
    sqlite3 *db = attached(shop());
    dashboard::Figures figures({shop(), QString()});
    std::vector<double> figureMs, bareMs, ratios;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const dashboard::Figure f = figures.figure(bare.figure, dashboard::Period::All, today);
        benchmark::DoNotOptimize(f.rows());
        const double a = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        benchmark::DoNotOptimize(runBare(db, bare));
        const double b = double(clock.nsecsElapsed()) / 1e6;
        figureMs.push_back(a);
        bareMs.push_back(b);
        ratios.push_back(a / b);
    }
    sqlite3_close(db);
    state.counters["figure_ms"] = median(figureMs);
    state.counters["bare_ms"] = median(bareMs);
    state.counters["ratio"] = median(ratios);
}

// The window from show() until it is on screen (manual time), with the
// longest the interface thread was kept from a 5 ms timer while every
// figure filled in (counter "busiest_ms") and the whole reading ("filled_ms").
void BM_Window(benchmark::State &state)
{
    shop();
    double busiest = 0, filled = 0;
    for (auto _ : state) {
        dashboard::TFrmPainel panel;
        panel.location = [] { return dashboard::Location{shop(), QString()}; };
        panel.today = [] { return today; };
        QElapsedTimer clock;
        clock.start();
        panel.show();
        QCoreApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);

        QTimer tick;
        tick.setInterval(5);
        QElapsedTimer gap;
        gap.start();
        double longest = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
            gap.restart();
        });
        tick.start();
        while (panel.reading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
        busiest = std::max(busiest, longest);
        filled = std::max(filled, double(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["busiest_ms"] = busiest;
    state.counters["filled_ms"] = filled;
}

// The same-run baseline of busiest_ms: the longest the 5 ms timer waits with
// no panel at all, over as long as a reading takes, on this machine now.
void BM_IdleLoop(benchmark::State &state)
{
    double busiest = 0;
    for (auto _ : state) {
        QTimer tick;
        tick.setInterval(5);
        QElapsedTimer gap, clock;
        gap.start();
        clock.start();
        double longest = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
            gap.restart();
        });
        tick.start();
        while (clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        busiest = std::max(busiest, longest);
    }
    state.counters["busiest_ms"] = busiest;
}

} // namespace

BENCHMARK(BM_Figure)
    ->DenseRange(0, dashboard::figureCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
// 0 top films, 1 top members, 2 idle members, 3 revenue, 4 debts.
BENCHMARK(BM_Bare)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
// Each pair: the figure, then its bare statement, five times.
BENCHMARK(BM_FigureOverBare)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Window)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_IdleLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
