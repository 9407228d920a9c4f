// A rental made at one counter, seen at the other: the time from the commit
// of counter A's rental (its row and its film row) to counter B's rental set,
// standing on its last rental, holding the new one, at 10^3, 10^5 and 10^6
// rentals, on the files and on the server. Two data modules, each with its
// own connection, share this process's event loop, as two counters share a
// server or a folder. Same-run baselines:
// - server: a bare libpq session LISTENing, the row inserted by another,
//   the notification awaited on the socket, then the row read by its key;
// - files: a bare SQLite connection reading PRAGMA data_version in a tight
//   loop until it changes, then reading the row by its key.
// Each iteration's time is the wait alone (manual time); max_ms is the
// worst of the iterations (on the files it includes the idle look's phase),
// median_ms their median.
//
// The server needs ZENDRA_BENCH_PG (as bench_server.cpp); without it only
// the files run.

#include "BenchShop.h"
#include "store/DataWatch.h"
#include "store/UnitModulo.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <poll.h>
#include <sqlite3.h>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void fail(const QString &what)
{
    std::fprintf(stderr, "bench_seen: %s\n", qPrintable(what));
    std::exit(1);
}

struct Shop
{
    explicit Shop(int rows) : files(rows, 1000, rows) {}
    BenchShop files;
    QString server; // conninfo of its copy on the server, once made
};

Shop &shop(int rows)
{
    static std::map<int, std::unique_ptr<Shop>> shops;
    auto &slot = shops[rows];
    if (!slot)
        slot = std::make_unique<Shop>(rows);
    return *slot;
}

QString serverOf(int rows)
{
    Shop &s = shop(rows);
    if (s.server.isEmpty())
        s.server = serverCopy(s.files, QStringLiteral("zendra_seen_%1").arg(rows));
    return s.server;
}

bool withServer()
{
    return !qEnvironmentVariableIsEmpty("ZENDRA_BENCH_PG");
}

// One counter: the program's data module on the shop.
std::unique_ptr<TDTModulo> counter(int rows, bool server)
{
    auto m = std::make_unique<TDTModulo>();
    QString failure;
    m->onError = [&failure](const QString &message) { failure = message; };
    if (server)
        m->setServer(serverOf(rows));
    m->DataModuleCreate(shop(rows).files.path());
    if (!failure.isEmpty())
        fail(failure);
    m->onError = nullptr;
    return m;
}

// A rental of one film, as the rental window stores it.
void rent(TDTModulo &m, int round)
{
    m.TblAlug1.append();
    m.TblAlug1.fieldByName(QStringLiteral("Socio")).setValue(QStringLiteral("SÓCIO NÚMERO 1 DA SILVA"));
    m.TblAlug1.fieldByName(QStringLiteral("Data")).setValue(QDate(2026, 12, 21));
    m.TblAlug1.fieldByName(QStringLiteral("DataPrev")).setValue(QDate(2026, 12, 23));
    m.TblAlug1.post();
    m.TblAlugFilm1.append();
    m.TblAlugFilm1.fieldByName(QStringLiteral("CodFil")).setValue(1 + round % 1000);
    m.TblAlugFilm1.fieldByName(QStringLiteral("TituFil")).setValue(QStringLiteral("FILME"));
    m.TblAlugFilm1.post();
}

// Arg 0: rentals; arg 1: 0 files, 1 server.
void BM_RentalSeenAtOtherCounter(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const bool server = state.range(1) == 1;
    if (server && !withServer()) {
        state.SkipWithError("ZENDRA_BENCH_PG is not set");
        return;
    }
    auto a = counter(rows, server);
    auto b = counter(rows, server);
    // B's idle look, as the program runs it.
    const std::unique_ptr<store::DataWatch> idle = b->watch();
    b->TblAlug1.last();
    std::vector<double> times;
    int round = 0;
    for (auto _ : state) {
        const int before = b->TblAlug1.loadedRecordCount();
        rent(*a, ++round);
        QElapsedTimer seen;
        seen.start();
        while (b->TblAlug1.loadedRecordCount() == before && seen.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        const double ms = double(seen.nsecsElapsed()) / 1e6;
        if (b->TblAlug1.loadedRecordCount() == before) {
            state.SkipWithError("the rental was not seen within 5 s");
            break;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        b->TblAlug1.last();
    }
    state.counters["median_ms"] = median(times);
    state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    state.SetLabel(server ? "server" : "files");
}

void BM_RentalSeenBaseline(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const bool server = state.range(1) == 1;
    if (server && !withServer()) {
        state.SkipWithError("ZENDRA_BENCH_PG is not set");
        return;
    }
    const char *insert = "INSERT INTO \"TblAlug\" (\"Socio\", \"Data\", \"DataPrev\") VALUES "
                         "('SÓCIO NÚMERO 1 DA SILVA', '2026-12-21', '2026-12-23') RETURNING \"Controle\"";
    std::vector<double> times;
    if (server) {
        const QByteArray conninfo = serverOf(rows).toUtf8();
        PGconn *reader = PQconnectdb(conninfo.constData());
        PGconn *writer = PQconnectdb(conninfo.constData());
        PQclear(PQexec(reader, "LISTEN zendra"));
        for (auto _ : state) {
            PGresult *r = PQexec(writer, insert);
            const QByteArray key = PQgetvalue(r, 0, 0);
            PQclear(r);
            QElapsedTimer seen;
            seen.start();
            bool told = false;
            while (!told) {
                pollfd fd{PQsocket(reader), POLLIN, 0};
                poll(&fd, 1, 1000);
                PQconsumeInput(reader);
                while (PGnotify *n = PQnotifies(reader)) {
                    told = true;
                    PQfreemem(n);
                }
            }
            const char *values[] = {key.constData()};
            PGresult *row = PQexecParams(reader,
                                         "SELECT * FROM \"TblAlug\" WHERE \"Controle\" = $1", 1,
                                         nullptr, values, nullptr, nullptr, 0);
            benchmark::DoNotOptimize(PQntuples(row));
            PQclear(row);
            times.push_back(double(seen.nsecsElapsed()) / 1e6);
            state.SetIterationTime(times.back() / 1e3);
        }
        PQfinish(reader);
        PQfinish(writer);
    } else {
        const QByteArray file = (shop(rows).files.path() + QStringLiteral("TblAlug.db")).toUtf8();
        sqlite3 *reader = nullptr, *writer = nullptr;
        sqlite3_open_v2(file.constData(), &reader, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open_v2(file.constData(), &writer, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *version = nullptr, *read = nullptr, *write = nullptr;
        sqlite3_prepare_v2(reader, "PRAGMA data_version", -1, &version, nullptr);
        sqlite3_prepare_v2(reader, "SELECT * FROM TblAlug WHERE Controle = ?", -1, &read, nullptr);
        sqlite3_prepare_v2(writer, insert, -1, &write, nullptr);
        auto current = [&] {
            sqlite3_step(version);
            const qint64 v = sqlite3_column_int64(version, 0);
            sqlite3_reset(version);
            return v;
        };
        for (auto _ : state) {
            const qint64 was = current();
            sqlite3_step(write);
            const qint64 key = sqlite3_column_int64(write, 0);
            sqlite3_reset(write);
            QElapsedTimer seen;
            seen.start();
            while (current() == was) {
            }
            sqlite3_bind_int64(read, 1, key);
            benchmark::DoNotOptimize(sqlite3_step(read));
            sqlite3_reset(read);
            times.push_back(double(seen.nsecsElapsed()) / 1e6);
            state.SetIterationTime(times.back() / 1e3);
        }
        sqlite3_finalize(version);
        sqlite3_finalize(read);
        sqlite3_finalize(write);
        sqlite3_close(reader);
        sqlite3_close(writer);
    }
    state.counters["median_ms"] = median(times);
    state.SetLabel(server ? "server" : "files");
}

} // namespace

#define CASES                                                                                      \
    ->ArgsProduct({{1000, 100000, 1000000}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_RentalSeenAtOtherCounter) CASES->Iterations(15);
BENCHMARK(BM_RentalSeenBaseline) CASES->Iterations(50);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
