// Data-set costs against table size: opening, walking, moving and the
// rental-film refilter, over generated tables of 10^3, 10^5 and 10^6 rows.

#include "store/Schema.h"
#include "store/UnitModulo.h"
#include "store/sqlite/Engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fstream>
#include <random>
#include <sqlite3.h>
#include <string>

namespace {

// Fills one directory of SQLite tables per row count in the temporary folder, then times work on
// them at the count each benchmark gets from state.range(0). benchDirectory writes the rows with
// plain SQLite; the benchmarks then go through store::Table or a whole TDTModulo, except the bare
// loop, which calls SQLite directly as a baseline. The directory is always asked for before the
// timed loop, so generating the rows is never measured. The posting benchmark adds rows, so it
// works on copies of the directory.
void run(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", sql, err);
        std::abort();
    }
}

// Generated once per size; rentals hold about one film row each, spread
// over all rentals, so the rental-film table has as many rows as the others.
QString benchDirectory(int rows)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/zendra-bench-%1/").arg(rows);
    // The marker outlives the run, so later runs reuse the tables. After a change to the rows
    // generated below, the zendra-bench directories must be deleted by hand, or the old rows go on
    // being measured.
    if (QFile::exists(dir + QStringLiteral("ready")))
        return dir;
    // Without the marker, whatever an interrupted run left here is dropped, so rows are never
    // added to a half-filled table.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    store::schema::createTables(dir);
    // Fills one table in a single transaction with one prepared statement, reset after each row
    // and bound again for the next. Row numbers run from 1 to rows.
    auto fill = [&](const char *file, const char *sql, auto bindRow) {
        sqlite3 *db = nullptr;
        sqlite3_open((dir + QString::fromLatin1(file)).toUtf8().constData(), &db);
        run(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        for (int i = 1; i <= rows; ++i) {
            bindRow(st, i);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        run(db, "COMMIT");
        sqlite3_close(db);
    };
    auto text = [](sqlite3_stmt *st, int col, const std::string &s) {
        // SQLITE_TRANSIENT makes SQLite take its own copy. The strings passed in are temporaries
        // that are gone before sqlite3_step runs.
        sqlite3_bind_text(st, col, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
    };
    fill("TblSocio.db",
         "INSERT INTO TblSocio (Nome, Data, CPF, Endereco, Cidade, Estado, Cep) VALUES "
         "(?,?,?,?,?,?,?)",
         [&](sqlite3_stmt *st, int i) {
             text(st, 1, "SOCIO NUMERO " + std::to_string(i));
             text(st, 2, "1980-01-01");
             text(st, 3, "123.456.789-01");
             text(st, 4, "RUA DAS FLORES, " + std::to_string(i));
             text(st, 5, "CAMPINAS");
             text(st, 6, "SP");
             text(st, 7, "13010-050");
         });
    fill("TblFilme.db",
         "INSERT INTO TblFilme (Titulo, Data, Duracao, Distribuidora, Categoria, Genero) VALUES "
         "(?,?,?,?,?,?)",
         [&](sqlite3_stmt *st, int i) {
             text(st, 1, "FILME NUMERO " + std::to_string(i));
             text(st, 2, "2001-01-01");
             text(st, 3, "01:45");
             text(st, 4, "DISTRIBUIDORA");
             text(st, 5, "COMUM");
             text(st, 6, "DRAMA");
         });
    fill("TblAlug.db", "INSERT INTO TblAlug (Socio, Data, DataPrev, DataDevol) VALUES (?,?,?,?)",
         [&](sqlite3_stmt *st, int i) {
             // The same wording as the names in TblSocio, so rental i belongs by name to member i.
             text(st, 1, "SOCIO NUMERO " + std::to_string(i));
             text(st, 2, "2024-01-01");
             text(st, 3, "2024-01-02");
             sqlite3_bind_null(st, 4);
         });
    // The fixed seed gives the same spread of film rows whenever a directory is generated again.
    std::mt19937 rng(7);
    fill("TblAlugFilme.DB", "INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) VALUES (?,?,?)",
         [&](sqlite3_stmt *st, int i) {
             // The remainder is 0 to rows - 1, and adding 1 makes it a number from 1 to rows: with
             // 1000 rows, a draw of 2500 gives 500, then 501. Draws repeat, so some rentals get
             // several film rows and others none.
             sqlite3_bind_int(st, 1, int(rng() % unsigned(rows)) + 1);
             sqlite3_bind_int(st, 2, i);
             text(st, 3, "FILME NUMERO " + std::to_string(i));
         });
    // Written last, once all four tables are committed, because its presence alone makes the next
    // call skip the generation.
    QFile ready(dir + QStringLiteral("ready"));
    ready.open(QIODevice::WriteOnly);
    return dir;
}

// Gives the resident memory of this process, or 0 where /proc/self/status cannot be read or has no
// VmRSS line.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        // Skips the rest of the line, so that the next word read is again a key and not a value.
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Open one table (the member table) through the data module's own set.
void BM_OpenTable(benchmark::State &state)
{
    const QString dir = benchDirectory(int(state.range(0)));
    for (auto _ : state) {
        // The table is built, opened and destroyed within the iteration, so all of that is part of
        // the time.
        store::Table t(QStringLiteral("TblSocio1"), store::schema::socio());
        t.setEngine(store::sqlite::engineFor(dir));
        t.open();
        benchmark::DoNotOptimize(t.recordCount());
    }
}

// The floor: a bare SQLite loop reading the same ordered keys.
void BM_BareKeyLoop(benchmark::State &state)
{
    const QString dir = benchDirectory(int(state.range(0)));
    // Opening and closing the file are timed here too, as in the table benchmark, and the keys are
    // collected in memory rather than just stepped over.
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2((dir + QStringLiteral("TblSocio.db")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rowid FROM TblSocio ORDER BY Codigo", -1, &st, nullptr);
        std::vector<sqlite3_int64> keys;
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        benchmark::DoNotOptimize(keys.data());
    }
}

// Opens the whole data module in its constructor, so that benchmarks which only move about in it
// keep the opening out of their loop.
struct OpenModule
{
    explicit OpenModule(int rows) { module.DataModuleCreate(benchDirectory(rows)); }
    TDTModulo module;
};

void BM_WalkFirstToLast(benchmark::State &state)
{
    OpenModule m(int(state.range(0)));
    store::Table &t = m.module.TblFilme1;
    for (auto _ : state) {
        qint64 sum = 0;
        // One iteration is a full pass over the table. Summing the first field makes each row's
        // value really be read.
        for (t.first(); !t.eof(); t.next())
            sum += t.fields()[0]->asInteger();
        benchmark::DoNotOptimize(sum);
    }
    // Rows rather than passes are counted as items, so the report also gives rows per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MoveToRandomRow(benchmark::State &state)
{
    OpenModule m(int(state.range(0)));
    store::Table &t = m.module.TblSocio1;
    std::mt19937 rng(1);
    const int count = t.recordCount();
    for (auto _ : state) {
        // Positions count from 0, so the remainder covers every row: with 1000 rows, a draw of
        // 2500 moves to position 500. The table must not be empty, as count is the divisor.
        t.moveTo(int(rng() % unsigned(count)));
        benchmark::DoNotOptimize(t.fieldByName(QStringLiteral("Nome")).asString());
    }
}

// A rental move: the rental-film set refilters on the new Controle.
void BM_RentalMoveRefilter(benchmark::State &state)
{
    OpenModule m(int(state.range(0)));
    store::Table &t = m.module.TblAlug1;
    std::mt19937 rng(2);
    const int count = t.recordCount();
    for (auto _ : state) {
        t.moveTo(int(rng() % unsigned(count)));
        // Asking the rental-film set for its count after the move brings the refilter into the
        // measured time.
        benchmark::DoNotOptimize(m.module.TblAlugFilm1.recordCount());
    }
}

// One member posted through the register's data set, its commit synced as
// every post is, on a copy of the shop at the given size: with the notes of
// the touched keys (Arg 2 = 1) or on a store without TblMudanca (0), the
// cost of telling the other counters which row changed. Each iteration is
// one pair, the post without notes then with them (manual time: with them).
void BM_PostMember(benchmark::State &state)
{
    const QString source = benchDirectory(int(state.range(0)));
    const QString file = QString::fromLatin1(store::schema::mudanca().fileName);
    auto copy = [&](const QString &name, bool notes) {
        const QString dir = QDir::tempPath() + QStringLiteral("/zendra-bench-post-%1/").arg(name);
        // Removing the old copy first drops the members posted by an earlier run, so each run
        // starts from the same size.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        for (const store::TableDef *def : store::schema::storeTables()) {
            const QString f = QString::fromLatin1(def->fileName);
            // Leaves out only the TblMudanca file when notes are off; every other table is the
            // same in both copies.
            if (notes || f != file)
                QFile::copy(source + f, dir + f);
        }
        return dir;
    };
    TDTModulo bare, noted;
    bare.DataModuleCreate(copy(QStringLiteral("bare"), false));
    noted.DataModuleCreate(copy(QStringLiteral("noted"), true));
    // Gives the seconds from append to the end of post, so filling in the name is included.
    auto post = [](TDTModulo &m) {
        QElapsedTimer clock;
        clock.start();
        m.TblSocio1.append();
        m.TblSocio1.fieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("NOVO SOCIO"));
        m.TblSocio1.post();
        return double(clock.nsecsElapsed()) / 1e9;
    };
    std::vector<double> without, with;
    for (auto _ : state) {
        // Both posts are made in turn within one iteration, so a slow spell of the machine falls
        // on both sides of the ratio.
        without.push_back(post(bare));
        with.push_back(post(noted));
        state.SetIterationTime(with.back());
    }
    // Sorted so that the middle element can be read as the median; with 40 iterations that is
    // index 20, the upper of the two middle values.
    std::sort(without.begin(), without.end());
    std::sort(with.begin(), with.end());
    state.counters["without_notes_ms"] = without[without.size() / 2] * 1e3;
    state.counters["with_notes_ms"] = with[with.size() / 2] * 1e3;
    state.counters["ratio"] = with[with.size() / 2] / without[without.size() / 2];
}

// Memory with every table open at the given size.
void BM_ModuleMemory(benchmark::State &state)
{
    const QString dir = benchDirectory(int(state.range(0)));
    // Taken after the directory is ready, so memory left over from generating it counts as before
    // and not as added.
    const long before = residentKiB();
    long after = before;
    for (auto _ : state) {
        TDTModulo module;
        module.DataModuleCreate(dir);
        module.TblSocio1.last();
        module.TblAlug1.last();
        // Read while the module still lives; after the closing brace its tables would be gone from
        // the figure.
        after = residentKiB();
    }
    state.counters["rss_MiB_added"] = double(after - before) / 1024.0;
    state.counters["rss_MiB_total"] = double(after) / 1024.0;
}

} // namespace

// Expands to a chain of calls that starts with an arrow, so it must directly follow BENCHMARK(...)
// and can be continued, as with Iterations(1) below.
#define SIZES ->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_OpenTable) SIZES;
BENCHMARK(BM_BareKeyLoop) SIZES;
BENCHMARK(BM_WalkFirstToLast) SIZES->Iterations(1);
BENCHMARK(BM_MoveToRandomRow)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RentalMoveRefilter)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
// UseManualTime makes the time given to SetIterationTime the reported one; otherwise the post
// without notes would count too.
BENCHMARK(BM_PostMember)->Arg(1000)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
