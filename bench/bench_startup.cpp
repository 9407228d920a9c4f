// Start-up up to the operator check with every table at 10^6 rows against
// the same start-up on empty tables, in the same run: time and resident
// memory at the check. Each start-up runs in a fresh child process (this
// program again), so that one's memory never counts in the other's; the
// runs alternate, and the medians and their ratios are reported.
//
// And the whole start-up of a process, from its start to the operator check
// on screen (loading the libraries included), against a Qt Widgets program
// that shows one small dialog, run alternately in the same run: at 10^3,
// 10^5 and 10^6 rows a table on the files, and on a server when
// ZENDRA_BENCH_PG names one (a connection string of a server where the
// database "zendra_bench_startup" may be made and remade). Also the number
// of shared libraries mapped at that moment, and whether libpq is among them.

#include "Median.h"
#include "BenchShop.h"
#include "StartUpClock.h"
#include "store/DatasetError.h"
#include "store/pg/PgSchema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <map>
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

// One start of `program`: milliseconds from starting it to its "shown"
// line, and what that line tells (libraries mapped, libpq among them).
struct Shown
{
    double ms = 0;
    int libraries = 0;
    int libpq = 0;
};

Shown startAndWaitShown(const QString &program, const QStringList &args)
{
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    child.start(program, args);
    Shown s;
    QByteArray line;
    while (!line.endsWith('\n') && child.waitForReadyRead(30000))
        line += child.readAll();
    s.ms = clock.nsecsElapsed() / 1e6;
    child.waitForFinished(30000);
    QTextStream in(line);
    QString word;
    in >> word >> s.libraries >> s.libpq;
    if (word != QLatin1String("shown"))
        s.ms = 0;
    return s;
}

QString besideThis(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// The shops of the process start-ups, made on first use, one per size.
QString shopOf(int rows)
{
    static std::map<int, std::unique_ptr<BenchShop>> shops;
    auto &shop = shops[rows];
    if (!shop)
        shop = std::make_unique<BenchShop>(rows, rows, rows);
    return shop->path();
}

void runAgainstOneDialog(benchmark::State &state, const QString &dir, const QString &ini)
{
    const QString program = besideThis("zendra_startup_child");
    const QString floor = besideThis("zendra_one_dialog");
    std::vector<double> programMs, floorMs;
    Shown p, f;
    for (auto _ : state) {
        f = startAndWaitShown(floor, {});
        p = startAndWaitShown(program, {dir, ini});
        if (p.ms <= 0 || f.ms <= 0) {
            state.SkipWithError("a start-up did not reach its dialog");
            return;
        }
        floorMs.push_back(f.ms);
        programMs.push_back(p.ms);
        state.SetIterationTime(p.ms / 1000);
    }
    state.counters["program_ms"] = median(programMs);
    state.counters["one_dialog_ms"] = median(floorMs);
    state.counters["time_ratio"] = median(programMs) / std::max(1e-9, median(floorMs));
    state.counters["program_libs"] = p.libraries;
    state.counters["one_dialog_libs"] = f.libraries;
    state.counters["libpq_loaded"] = p.libpq;
}

void BM_ProcessStartUpVsOneDialog(benchmark::State &state)
{
    const QString dir = shopOf(int(state.range(0)));
    QTemporaryDir settings;
    const QString ini = settings.filePath(QStringLiteral("ZendraII.ini"));
    writeStartUpSettings(ini, false);
    runAgainstOneDialog(state, dir, ini);
}

void BM_ProcessStartUpOnServerVsOneDialog(benchmark::State &state)
{
    const QString admin = qEnvironmentVariable("ZENDRA_BENCH_PG");
    if (admin.isEmpty()) {
        state.SkipWithError("ZENDRA_BENCH_PG is not set");
        return;
    }
    const QString conninfo = admin + QStringLiteral(" dbname=zendra_bench_startup");
    try {
        store::pg::Connection server(admin);
        server.exec(QStringLiteral("DROP DATABASE IF EXISTS zendra_bench_startup WITH (FORCE)"));
        server.exec(QStringLiteral("CREATE DATABASE zendra_bench_startup"));
        store::pg::Connection shop(conninfo);
        store::pg::copyFromFiles(shop, shopOf(int(state.range(0))));
        shop.exec(QStringLiteral("VACUUM ANALYZE"));
    } catch (const store::DataError &e) {
        state.SkipWithError(e.message().toUtf8().constData());
        return;
    }
    QTemporaryDir settings;
    const QString ini = settings.filePath(QStringLiteral("ZendraII.ini"));
    writeStartUpSettings(ini, false);
    {
        QFile file(ini);
        file.open(QIODevice::Append);
        file.write("[Banco]\nServidor=" + conninfo.toUtf8() + "\n");
    }
    runAgainstOneDialog(state, settings.path(), ini);
}

} // namespace

BENCHMARK(BM_ProcessStartUpVsOneDialog)
    ->ArgName("rows")
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessStartUpOnServerVsOneDialog)
    ->ArgName("rows")
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond);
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
