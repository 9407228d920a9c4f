// zendra-print on 10^5 members, as its own process: with the other three
// tables empty (the baseline) and with a million rows in each of them.
// Linux only (fork, exec and the child's resource usage).

#include "BenchShop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

void BM_ZendraPrintMembers(benchmark::State &state)
{
    const bool full = state.range(0) != 0;
    BenchShop &s = shop(full);
    state.SetLabel(full ? "other tables at 10^6" : "other tables empty");
    const QString tool =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/zendra-print");
    const QString pdf = s.path() + QStringLiteral("socios.pdf");
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = runChild({tool, QStringLiteral("socio"), s.path(), pdf});
        if (run.status != 0)
            state.SkipWithError("zendra-print failed");
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMiB);
    }
    state.counters["peak_MiB"] = peak;
}

} // namespace

BENCHMARK(BM_ZendraPrintMembers)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
