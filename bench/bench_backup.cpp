// Copies of 10^6-row tables: the verified copy itself, and start-up up to the
// operator check with a copy due (it starts in the background) against
// start-up with copies off.

#include "BenchShop.h"
#include "StartUpClock.h"
#include "backup/CopyFolder.h"
#include "backup/TakeCopy.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int rows = 1000000;

// Made once for the run, on first use.
QString shop()
{
    static BenchShop made(rows, rows, rows);
    return made.path();
}

void BM_VerifiedCopy(benchmark::State &state)
{
    const QString dir = shop();
    for (auto _ : state) {
        QTemporaryDir copies;
        const backup::CopyResult r = backup::takeCopy(dir, copies.path());
        if (!r.ok()) {
            state.SkipWithError(r.message.toUtf8().constData());
            break;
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

BENCHMARK(BM_VerifiedCopy)->Iterations(3)->Unit(benchmark::kMillisecond);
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
