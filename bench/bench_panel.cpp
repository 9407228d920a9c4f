// The panel at 10^6 rentals (one film row each), 10^5 films and 10^5
// members: each figure as the panel reads it, against the bare aggregate
// statement of the heaviest ones run straight on the files in the same run.

#include "BenchShop.h"
#include "dashboard/Figures.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const QString &shop()
{
    static BenchShop made(100000, 100000, 1000000);
    static const QString dir = made.path();
    return dir;
}

// The shop's dates run from 1950 to 2019.
const QDate today(2019, 12, 28);

void BM_Figure(benchmark::State &state)
{
    dashboard::Figures figures({shop(), QString()});
    const int which = int(state.range(0));
    for (auto _ : state) {
        dashboard::Figure f;
        switch (which) {
        case 0: f = figures.rentalsPerDay(today); break;
        case 1: f = figures.rentalsPerMonth(today); break;
        case 2: f = figures.topFilms(dashboard::Period::All, today); break;
        case 3: f = figures.filmsNeverRented(dashboard::Period::All, today); break;
        case 4: f = figures.topMembers(dashboard::Period::All, today); break;
        case 5: f = figures.idleMembers(today); break;
        case 6: f = figures.perCategory(dashboard::Period::All, today); break;
        default: f = figures.perGenre(dashboard::Period::All, today); break;
        }
        benchmark::DoNotOptimize(f.rows());
    }
}

// The same aggregates with nothing around them: one connection, the four
// files attached, the rows stepped through.
void BM_Bare(benchmark::State &state)
{
    static const char *const sql[] = {
        "select TblFilme.Codigo, TblFilme.Titulo, count(*) from TblAlugFilme join TblAlug on "
        "TblAlug.Controle = TblAlugFilme.Controle join TblFilme on TblFilme.Codigo = "
        "TblAlugFilme.CodFil group by TblFilme.Codigo, TblFilme.Titulo order by count(*) desc, "
        "TblFilme.Codigo limit 10",
        "select Socio, count(*) from TblAlug where Socio is not null group by Socio order by "
        "count(*) desc, Socio limit 10",
        "select Nome, (select max(Data) from TblAlug where Socio = TblSocio.Nome) from TblSocio "
        "where not exists (select 1 from TblAlug where Socio = TblSocio.Nome and Data > "
        "'2019-06-28') order by Nome, Codigo",
    };
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    for (const store::TableDef *def : store::schema::all()) {
        const QByteArray attach = QStringLiteral("ATTACH '%1%2' AS %3")
                                      .arg(shop(), QLatin1String(def->fileName),
                                           QLatin1String(def->tableName))
                                      .toUtf8();
        sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    }
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql[state.range(0)], -1, &st, nullptr);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(db);
}

} // namespace

// 0 per day, 1 per month, 2 top films, 3 never rented, 4 top members,
// 5 idle members, 6 per category, 7 per genre.
BENCHMARK(BM_Figure)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
// 0 top films, 1 top members, 2 idle members.
BENCHMARK(BM_Bare)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
