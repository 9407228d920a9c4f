// zendra-print on 10^5 members, as its own process: with the other three
// tables empty (the baseline) and with a million rows in each of them, the
// runs alternated; time and peak memory of the two, with their ratios.
// Linux only (fork, exec and the child's resource usage).

#include "Median.h"
#include "BenchShop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int members = 100000;

BenchShop &shop(bool fullOthers)
{
    static std::map<bool, std::unique_ptr<BenchShop>> shops;
    auto &s = shops[fullOthers];
    if (!s)
        s = std::make_unique<BenchShop>(members, fullOthers ? 1000000 : 0,
                                        fullOthers ? 1000000 : 0);
    return *s;
}

struct ChildRun
{
    double seconds = 0;
    double peakMiB = 0;
    int status = -1;
};

ChildRun runChild(const QStringList &args)
{
    std::vector<QByteArray> storage;
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildRun run;
    rusage usage{};
    int status = 0;
    wait4(pid, &status, 0, &usage);
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The two shops' runs alternate, so that both see the same machine; the
// medians and their ratios are the figures.
void BM_ZendraPrintMembers(benchmark::State &state)
{
    BenchShop *shops[] = {&shop(false), &shop(true)};
    // Written out before any run: the tables' writing never overlaps a timing.
    ::sync();
    const QString tool =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/zendra-print");
    std::vector<double> seconds[2], peaks[2];
    for (auto _ : state) {
        for (int full = 0; full < 2; ++full) {
            const QString dir = shops[full]->path();
            const ChildRun run =
                runChild({tool, QStringLiteral("socio"), dir, dir + QStringLiteral("socios.pdf")});
            if (run.status != 0)
                state.SkipWithError("zendra-print failed");
            seconds[full].push_back(run.seconds);
            peaks[full].push_back(run.peakMiB);
        }
        state.SetIterationTime(seconds[1].back());
    }
    state.counters["empty_ms"] = median(seconds[0]) * 1000;
    state.counters["full_ms"] = median(seconds[1]) * 1000;
    state.counters["time_ratio"] = median(seconds[1]) / std::max(1e-9, median(seconds[0]));
    state.counters["empty_peak_MiB"] = median(peaks[0]);
    state.counters["full_peak_MiB"] = median(peaks[1]);
    state.counters["memory_ratio"] = median(peaks[1]) / std::max(1e-9, median(peaks[0]));
}

} // namespace

BENCHMARK(BM_ZendraPrintMembers)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
