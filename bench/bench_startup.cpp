// Start-up up to the operator check with every table at 10^6 rows against
// the same start-up on empty tables, in the same run: time and resident
// memory at the check. Each start-up runs in a fresh child process (this
// program again), so that one's memory never counts in the other's; the
// runs alternate, and the medians and their ratios are reported.

#include "BenchShop.h"
#include "StartUpClock.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int rows = 1000000;
constexpr char childVariable[] = "ZENDRA_STARTUP_CHILD"; // "<tables dir>\n<ini file>"

struct Measure
{
    double ms = 0;
    double rssMiB = 0;
};

// The child: one start-up; memory taken once the check has been shown a
// moment, so that anything the program does meanwhile is counted.
int runChild(const QByteArray &request)
{
    const QList<QByteArray> parts = request.split('\n');
    double rss = 0;
    const double seconds = startUpToOperatorCheck(
        QString::fromUtf8(parts.value(0)), QString::fromUtf8(parts.value(1)), [&rss] {
            QEventLoop settle;
            QTimer::singleShot(300, &settle, &QEventLoop::quit);
            settle.exec();
            rss = residentMemoryMiB();
        });
    std::printf("%f %f\n", seconds * 1000, rss);
    return 0;
}

Measure startUpInChild(const QString &dir, const QString &ini)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), dir + QLatin1Char('\n') + ini);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    child.waitForFinished(-1);
    Measure m;
    QTextStream out(child.readAllStandardOutput());
    out >> m.ms >> m.rssMiB;
    return m;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StartUpMillionVsEmpty(benchmark::State &state)
{
    static BenchShop big(rows, rows, rows);
    static BenchShop empty(0, 0, 0);
    QTemporaryDir settings;
    const QString ini = settings.filePath(QStringLiteral("ZendraII.ini"));
    writeStartUpSettings(ini, false);
    std::vector<double> bigMs, emptyMs, bigRss, emptyRss;
    for (auto _ : state) {
        const Measure e = startUpInChild(empty.path(), ini);
        const Measure b = startUpInChild(big.path(), ini);
        if (b.ms <= 0 || e.ms <= 0) {
            state.SkipWithError("a start-up did not reach the operator check");
            break;
        }
        emptyMs.push_back(e.ms);
        bigMs.push_back(b.ms);
        emptyRss.push_back(e.rssMiB);
        bigRss.push_back(b.rssMiB);
        state.SetIterationTime(b.ms / 1000);
    }
    state.counters["million_ms"] = median(bigMs);
    state.counters["empty_ms"] = median(emptyMs);
    state.counters["time_ratio"] = median(bigMs) / std::max(1e-9, median(emptyMs));
    state.counters["million_MiB"] = median(bigRss);
    state.counters["empty_MiB"] = median(emptyRss);
    state.counters["memory_ratio"] = median(bigRss) / std::max(1e-9, median(emptyRss));
}

} // namespace

BENCHMARK(BM_StartUpMillionVsEmpty)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const QByteArray child = qgetenv(childVariable);
    QApplication app(argc, argv);
    if (!child.isEmpty())
        return runChild(child);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
