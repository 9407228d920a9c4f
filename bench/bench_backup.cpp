// Copies: zendra-backup's verified copy at 10^3, 10^5 and 10^6 rows a table
// against the same work done with the engine's stock calls (its backup of
// each file, one integrity check and the row count of the copy, the counts
// written beside it, fsync); and
// start-up up to the operator check with a copy due (it starts in the
// background) against start-up with copies off, at 10^6 rows.

#include "BenchShop.h"
#include "StartUpClock.h"
#include "backup/CopyFolder.h"
#include "backup/TakeCopy.h"
#include "store/Schema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int rows = 1000000;

// One shop per size, made once for the run, on first use.
QString shop(int size = rows)
{
    static std::map<int, std::unique_ptr<BenchShop>> made;
    auto &s = made[size];
    if (!s)
        s = std::make_unique<BenchShop>(size, size, size);
    return s->path();
}

// What zendra-backup does: the copy by hand, verified, in a folder of its own.
void BM_VerifiedCopy(benchmark::State &state)
{
    const QString dir = shop(int(state.range(0)));
    for (auto _ : state) {
        QTemporaryDir copies;
        const backup::CopyResult r = backup::takeCopy(dir, copies.path(), backup::copyByHand(30));
        if (!r.ok()) {
            state.SkipWithError(r.message.toUtf8().constData());
            break;
        }
        state.PauseTiming();
        copies.remove();
        state.ResumeTiming();
    }
}

// Syncs a file to disk; false when it cannot.
bool sync(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// The floor: each table file copied by the engine's backup in one step, its
// copy opened again for one integrity check and the row count (appended to
// counts), then synced.
bool stockCopy(const QString &from, const QString &to, const char *table, QByteArray &counts)
{
    sqlite3 *source = nullptr, *copy = nullptr;
    bool ok = sqlite3_open_v2(from.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr) ==
                  SQLITE_OK &&
              sqlite3_open_v2(to.toUtf8().constData(), &copy,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_backup *b = sqlite3_backup_init(copy, "main", source, "main");
        ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
    }
    sqlite3_close(source);
    sqlite3_close(copy);
    copy = nullptr;
    ok = ok && sqlite3_open_v2(to.toUtf8().constData(), &copy, SQLITE_OPEN_READONLY, nullptr) ==
                   SQLITE_OK;
    auto first = [&](const QByteArray &sql) {
        sqlite3_stmt *st = nullptr;
        QByteArray value;
        if (sqlite3_prepare_v2(copy, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return value;
    };
    const QByteArray rowCount = ok && first("PRAGMA integrity_check") == "ok"
                                    ? first(QByteArray("SELECT count(*) FROM \"") + table + '"')
                                    : QByteArray();
    sqlite3_close(copy);
    counts += QByteArray(table) + '=' + rowCount + '\n';
    return !rowCount.isEmpty() && sync(to);
}

void BM_StockCopy(benchmark::State &state)
{
    const QDir dir(shop(int(state.range(0))));
    for (auto _ : state) {
        QTemporaryDir copies;
        QByteArray counts;
        for (const store::TableDef *def : store::schema::storeTables()) {
            const QString from = dir.filePath(QString::fromLatin1(def->fileName));
            if (!QFileInfo(from).isFile())
                continue;
            if (!stockCopy(from, QDir(copies.path()).filePath(QString::fromLatin1(def->fileName)),
                           def->tableName, counts)) {
                state.SkipWithError("the stock copy failed");
                return;
            }
        }
        // The counts kept beside the copy, as the copy's manifest keeps them.
        QFile list(QDir(copies.path()).filePath(QStringLiteral("counts.txt")));
        if (!list.open(QIODevice::WriteOnly) || list.write(counts) != counts.size() ||
            !list.flush() || !sync(list.fileName())) {
            state.SkipWithError("the counts could not be written");
            return;
        }
        state.PauseTiming();
        copies.remove();
        state.ResumeTiming();
    }
}

void BM_StartUpToOperatorCheck(benchmark::State &state)
{
    const bool copyDue = state.range(0) != 0;
    const QString dir = shop();
    QTemporaryDir settings;
    const QString ini = settings.filePath(QStringLiteral("ZendraII.ini"));
    writeStartUpSettings(ini, copyDue);
    const QString copies = backup::defaultCopiesFolder(dir);
    for (auto _ : state) {
        backup::removeFolder(copies);
        state.SetIterationTime(startUpToOperatorCheck(dir, ini));
    }
    const bool copied = !backup::finishedCopies(copies).isEmpty();
    backup::removeFolder(copies);
    if (copied != copyDue)
        state.SkipWithError("the start-up copy did not behave as set");
    state.SetLabel(copyDue ? "copy due" : "copies off");
}

} // namespace

// Each size's pair side by side, so that both see the same machine.
#define COPY_PAIR(size, iterations, repetitions)                                                   \
    BENCHMARK(BM_StockCopy)                                                                        \
        ->Arg(size)                                                                                \
        ->Iterations(iterations)                                                                   \
        ->Repetitions(repetitions)                                                                 \
        ->ReportAggregatesOnly(true)                                                               \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK(BM_VerifiedCopy)                                                                     \
        ->Arg(size)                                                                                \
        ->Iterations(iterations)                                                                   \
        ->Repetitions(repetitions)                                                                 \
        ->ReportAggregatesOnly(true)                                                               \
        ->Unit(benchmark::kMillisecond)
COPY_PAIR(1000, 20, 15);
COPY_PAIR(100000, 3, 7);
COPY_PAIR(1000000, 1, 5);
BENCHMARK(BM_StartUpToOperatorCheck)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
