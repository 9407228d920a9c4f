// The name searches at 10^3, 10^5 and 10^6 rows, each against a same-run
// baseline of plain SQLite on the same files:
// - the rental editor's look-up, a late member's name typed key by key
//   (lower case, the stored names are upper case), against the better of a
//   code-order scan and a range scan on the SocioNome index, key by key;
// - the film picker's locate of a late title typed without accents, and of a
//   title no film has, against SQLite's own LIKE scan.
// The keys are built by the searches themselves before the timing starts
// (keys_build_ms: what the first searches of a shop spent building them).
// The first search after the other counter's commit runs on the files and,
// with ZENDRA_BENCH_PG, on the server.

#include "BenchShop.h"
#include "store/UnitModulo.h"
#include "store/pg/Engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

struct Shop
{
    explicit Shop(int rows) : files(rows, rows, 0) {}
    BenchShop files;
    double buildMs = 0;
};

Shop &shop(int rows)
{
    static std::map<int, std::unique_ptr<Shop>> shops;
    auto &slot = shops[rows];
    if (!slot)
        slot = std::make_unique<Shop>(rows);
    return *slot;
}

QString lateMember(int rows)
{
    return QStringLiteral("sócio número %1 da silva").arg(rows - 1);
}

QString lateFilm(int rows)
{
    return QStringLiteral("filme numero %1").arg(rows - 1);
}

// Searches until the keys answer (a search under 50 ms), timing the build.
void warm(Shop &s, store::DataSet &set, const QString &field, store::MatchMode mode)
{
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer one;
        one.start();
        set.locate(field, QStringLiteral("zzz"), mode);
        if (one.elapsed() < 50)
            break;
    }
    s.buildMs = double(all.elapsed());
}

// The program's data module on the shop of `rows` rows, its keys built.
Shop &openWarm(TDTModulo &m, int rows, store::Table TDTModulo::*set, const QString &field,
               store::MatchMode mode)
{
    Shop &s = shop(rows);
    m.DataModuleCreate(s.files.path());
    warm(s, m.*set, field, mode);
    return s;
}

void BM_LookUpEveryKey(benchmark::State &state)
{
    const int rows = int(state.range(0));
    TDTModulo m;
    const QString nome = QStringLiteral("Nome");
    Shop &s = openWarm(m, rows, &TDTModulo::TblSocio1, nome, store::MatchMode::PrefixNoCase);
    const QString name = lateMember(rows);
    // The first pass also reads the member set's keys up to the late row
    // (the set's own cost, once): its slowest key is told apart.
    double slowest = 0, slowestFirst = 0;
    bool firstPass = true;
    for (auto _ : state) {
        for (int n = 1; n <= name.size(); ++n) {
            QElapsedTimer key;
            key.start();
            if (!m.TblSocio1.locate(nome, name.left(n), store::MatchMode::PrefixNoCase))
                state.SkipWithError("no member found");
            double &worst = firstPass ? slowestFirst : slowest;
            worst = std::max(worst, double(key.nsecsElapsed()) / 1e6);
        }
        firstPass = false;
    }
    state.counters["slowest_key_ms"] = slowest;
    state.counters["slowest_key_first_pass_ms"] = slowestFirst;
    state.counters["keys_build_ms"] = s.buildMs;
}

sqlite3 *openFile(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    return db;
}

qint64 first(sqlite3_stmt *st)
{
    const qint64 code = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_reset(st);
    return code;
}

// The copy of a shop on the server named by ZENDRA_BENCH_PG (as
// bench_server.cpp), made once per size; empty without it.
QString serverCopy(int rows)
{
    static std::map<int, QString> copies;
    if (qEnvironmentVariableIsEmpty("ZENDRA_BENCH_PG"))
        return QString();
    if (!copies.count(rows))
        copies[rows] = serverCopy(shop(rows).files, QStringLiteral("zendra_search_%1").arg(rows));
    return copies[rows];
}

// The first search after the other counter renamed a row: on the files the
// keys are checked against the table (the renamed row repaired) before they
// answer; on the server only the rows the other counter named are.
// Arg 1: 0 the look-up (a member), 1 the picker (a film); arg 2: 0 files, 1 server.
void BM_LookUpAfterOtherCounter(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const bool film = state.range(1) == 1;
    const bool server = state.range(2) == 1;
    const QString conninfo = server ? serverCopy(rows) : QString();
    if (server && conninfo.isEmpty()) {
        state.SkipWithError("ZENDRA_BENCH_PG is not set");
        return;
    }
    const QString column = film ? QStringLiteral("Titulo") : QStringLiteral("Nome");
    const store::MatchMode mode =
        film ? store::MatchMode::PrefixNoCaseNoAccent : store::MatchMode::PrefixNoCase;
    store::Table TDTModulo::*set = film ? &TDTModulo::TblFilme1 : &TDTModulo::TblSocio1;
    TDTModulo m, other;
    if (server) {
        m.setServer(conninfo);
        other.setServer(conninfo);
    }
    openWarm(m, rows, set, column, mode);
    other.DataModuleCreate(shop(rows).files.path());
    store::Table &theirs = other.*set;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        theirs.first();
        theirs.edit();
        theirs.fieldByName(column).setValue(QStringLiteral("RENOMEADO %1").arg(++round));
        theirs.post();
        // The other counter's note has reached this one (the server's round trip).
        if (server)
            store::pg::connectionOf(m.engine())->catchUp();
        state.ResumeTiming();
        if (!(m.*set).locate(column, QStringLiteral("renomeado %1").arg(round), mode))
            state.SkipWithError("renamed row not found");
    }
    state.SetLabel(server ? "server" : "files");
}

void BM_LookUpEveryKeyBaseline(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Shop &s = shop(rows);
    sqlite3 *db = openFile(s.files.path() + QStringLiteral("TblSocio.db"));
    sqlite3_stmt *range = nullptr, *inOrder = nullptr;
    sqlite3_prepare_v2(db, "SELECT min(Codigo) FROM TblSocio WHERE Nome >= ?1 AND Nome < ?2", -1,
                       &range, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT Codigo FROM TblSocio WHERE substr(Nome, 1, length(?1)) = ?1 "
                       "ORDER BY Codigo LIMIT 1",
                       -1, &inOrder, nullptr);
    const QString name = lateMember(rows).toUpper();
    for (auto _ : state) {
        double total = 0;
        for (int n = 1; n <= name.size(); ++n) {
            const QByteArray low = name.left(n).toUtf8();
            const QByteArray high = low + "\xf4\x8f\xbf\xbf";
            QElapsedTimer a;
            a.start();
            sqlite3_bind_text(range, 1, low.constData(), int(low.size()), SQLITE_STATIC);
            sqlite3_bind_text(range, 2, high.constData(), int(high.size()), SQLITE_STATIC);
            benchmark::DoNotOptimize(first(range));
            const double rangeNs = double(a.nsecsElapsed());
            QElapsedTimer b;
            b.start();
            sqlite3_bind_text(inOrder, 1, low.constData(), int(low.size()), SQLITE_STATIC);
            benchmark::DoNotOptimize(first(inOrder));
            total += std::min(rangeNs, double(b.nsecsElapsed()));
        }
        state.SetIterationTime(total / 1e9);
    }
    sqlite3_finalize(range);
    sqlite3_finalize(inOrder);
    sqlite3_close(db);
}

// Arg 1: 0 a late title, 1 a title no film has.
void BM_PickerLocate(benchmark::State &state)
{
    const int rows = int(state.range(0));
    TDTModulo m;
    const QString titulo = QStringLiteral("Titulo");
    Shop &s =
        openWarm(m, rows, &TDTModulo::TblFilme1, titulo, store::MatchMode::PrefixNoCaseNoAccent);
    const QString wanted = state.range(1) ? QStringLiteral("filme numero x") : lateFilm(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            m.TblFilme1.locate(titulo, wanted, store::MatchMode::PrefixNoCaseNoAccent));
    state.counters["keys_build_ms"] = s.buildMs;
}

void BM_PickerLocateBaseline(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Shop &s = shop(rows);
    sqlite3 *db = openFile(s.files.path() + QStringLiteral("TblFilme.db"));
    sqlite3_stmt *like = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT Codigo FROM TblFilme WHERE Titulo LIKE ? ORDER BY Codigo LIMIT 1",
                       -1, &like, nullptr);
    const QByteArray pattern = (state.range(1) ? QStringLiteral("FILME NÚMERO X%")
                                               : QStringLiteral("FILME NÚMERO %1%").arg(rows - 1))
                                   .toUtf8();
    for (auto _ : state) {
        sqlite3_bind_text(like, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        benchmark::DoNotOptimize(first(like));
    }
    sqlite3_finalize(like);
    sqlite3_close(db);
}

} // namespace

#define SIZES ->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_LookUpEveryKey) SIZES->Iterations(5);
// Both plans run for every key (the slower one in full), timed is the better:
// a fixed number of passes.
BENCHMARK(BM_LookUpEveryKeyBaseline) SIZES->UseManualTime()->Iterations(5);
BENCHMARK(BM_LookUpAfterOtherCounter)
    ->ArgsProduct({{1000, 100000, 1000000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
#define PICKS ->ArgsProduct({{1000, 100000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PickerLocate) PICKS;
BENCHMARK(BM_PickerLocateBaseline) PICKS;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
