// The member list at shop scale: building the pages, the first page in the
// preview, the whole build in the preview (against the data set walked one
// record per turn of the event loop, doing nothing else), the whole report to
// PDF, the list as CSV (against sqlite3 -csv on the same file), and the
// preview's pages saved and opened again.
// Run with --benchmark_filter to get each one's own peak memory.

#include "BenchShop.h"
#include "Median.h"
#include "PreviewClock.h"
#include "preview/PreviewWindow.h"
#include "preview/ReportPreview.h"
#include "printing/PageRenderer.h"
#include "printing/PageStore.h"
#include "printing/PagesFile.h"
#include "printing/PdfWriter.h"
#include "printing/ReportBuilder.h"
#include "reports/UnitRltSocio.h"
#include "store/Schema.h"
#include "store/UnitModulo.h"
#include "ui/Form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

// A program directory with `members` members, opened as the data module.
struct Shop
{
    QTemporaryDir dir;
    std::unique_ptr<TDTModulo> module;

    explicit Shop(int members)
    {
        const QString path = dir.path() + QLatin1Char('/');
        store::schema::createTables(path);
        sqlite3 *db = nullptr;
        sqlite3_open((path + QStringLiteral("TblSocio.db")).toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO TblSocio (Nome, Data, CPF, Endereco, Cidade, Estado, Cep) "
                           "VALUES (?, ?, ?, 'RUA DAS FLORES, 100', 'SANTOS', 'SP', '11000-000')",
                           -1, &st, nullptr);
        for (int i = 1; i <= members; ++i) {
            const QByteArray name = QStringLiteral("SÓCIO NÚMERO %1 DA SILVA").arg(i).toUtf8();
            const QByteArray date = QStringLiteral("19%1-%2-%3")
                                        .arg(50 + i % 50)
                                        .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                        .toLatin1();
            const QByteArray cpf = QStringLiteral("%1.%2.%3-%4")
                                       .arg(i % 1000, 3, 10, QLatin1Char('0'))
                                       .arg((i / 7) % 1000, 3, 10, QLatin1Char('0'))
                                       .arg((i / 3) % 1000, 3, 10, QLatin1Char('0'))
                                       .arg(i % 100, 2, 10, QLatin1Char('0'))
                                       .toLatin1();
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, cpf.constData(), int(cpf.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        module = std::make_unique<TDTModulo>();
        module->DataModuleCreate(path);
    }
};

Shop &shop(int members)
{
    static std::map<int, std::unique_ptr<Shop>> shops;
    auto &s = shops[members];
    if (!s)
        s = std::make_unique<Shop>(members);
    DTModulo = s->module.get();
    return *s;
}

void BM_BuildMemberReport(benchmark::State &state)
{
    shop(int(state.range(0)));
    TRltSocio report;
    size_t pages = 0;
    for (auto _ : state) {
        const printing::PreparedPages built = printing::ReportBuilder::build(report);
        pages = built.pages.size();
        benchmark::DoNotOptimize(built.pages.data());
    }
    state.counters["pages"] = double(pages);
    state.counters["peak_MiB"] = peakMemoryMiB();
}

// From Preview's start to the first page shown, the rest of the build left running.
void BM_PreviewFirstPage(benchmark::State &state)
{
    shop(int(state.range(0)));
    TRltSocio report;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        printing::PreviewWindow *w = printing::ReportPreview::of(report).openPreview();
        if (w->pageCount() == 0) {
            QEventLoop loop;
            QObject::connect(w, &printing::PreviewWindow::pageAdded, &loop, &QEventLoop::quit);
            loop.exec();
        }
        w->repaint(); // the page on screen
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["peak_MiB"] = peakMemoryMiB();
}

// The whole build in the preview, one record per turn of the event loop.
void BM_PreviewWholeBuild(benchmark::State &state)
{
    shop(int(state.range(0)));
    TRltSocio report;
    int pages = 0;
    const double before = resetPeakMemory();
    for (auto _ : state)
        state.SetIterationTime(
            wholePreview(report, [&](printing::PreviewWindow &w) { pages = w.pageCount(); }));
    state.counters["pages"] = pages;
    state.counters["peak_MiB"] = peakMemoryMiB();
    state.counters["peak_growth_MiB"] = peakMemoryMiB() - before;
}

// Baseline for the whole build: the member data set walked from its first
// record to its end, one record per turn of the event loop, nothing else.
void BM_OneRecordPerTurn(benchmark::State &state)
{
    shop(int(state.range(0)));
    store::DataSet &members = DTModulo->TblSocio1;
    const double before = resetPeakMemory();
    for (auto _ : state)
        state.SetIterationTime(oneRecordPerTurn(members));
    state.counters["peak_growth_MiB"] = peakMemoryMiB() - before;
}

// The whole build and its baseline taken in turns, so that both meet the
// same moment of a shared machine: the medians and the median of the pairs'
// ratios.
void BM_PreviewWholeOverOneRecordPerTurn(benchmark::State &state)
{
    shop(int(state.range(0)));
    TRltSocio report;
    store::DataSet &members = DTModulo->TblSocio1;
    std::vector<double> previewMs, baselineMs, ratios;
    for (auto _ : state) {
        const double baseline = oneRecordPerTurn(members) * 1e3;
        const double preview = wholePreview(report) * 1e3;
        baselineMs.push_back(baseline);
        previewMs.push_back(preview);
        ratios.push_back(preview / std::max(1e-9, baseline));
        state.SetIterationTime(preview / 1e3);
    }
    state.counters["preview_ms"] = median(previewMs);
    state.counters["one_record_per_turn_ms"] = median(baselineMs);
    state.counters["pair_ratio"] = median(ratios);
}

// The member list as CSV ("Exportar…" with CSV chosen).
void BM_MemberCsv(benchmark::State &state)
{
    Shop &s = shop(int(state.range(0)));
    TRltSocio report;
    const QString path = s.dir.filePath(QStringLiteral("socios.csv"));
    const double before = resetPeakMemory();
    int rows = 0;
    for (auto _ : state)
        rows = report.exportCsv(path);
    state.counters["rows"] = rows;
    state.counters["csv_MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_growth_MiB"] = peakMemoryMiB() - before;
}

// Baseline: the stock sqlite3 shell writing the same columns as CSV from the
// same file, run as a child process.
void BM_Sqlite3Csv(benchmark::State &state)
{
    Shop &s = shop(int(state.range(0)));
    const QString path = s.dir.filePath(QStringLiteral("sqlite3.csv"));
    const QStringList arguments = {
        QStringLiteral("-csv"), QStringLiteral("-separator"), QStringLiteral(";"),
        s.dir.filePath(QStringLiteral("TblSocio.db")),
        QStringLiteral("SELECT Codigo, Nome, strftime('%d/%m/%Y', Data), CPF FROM TblSocio "
                       "ORDER BY Codigo")};
    for (auto _ : state) {
        QProcess shell;
        shell.setStandardOutputFile(path);
        shell.start(QStringLiteral("sqlite3"), arguments);
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
    }
    state.counters["csv_MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
}

void BM_MemberReportToPdf(benchmark::State &state)
{
    Shop &s = shop(int(state.range(0)));
    TRltSocio report;
    const QString path = s.dir.filePath(QStringLiteral("socios.pdf"));
    int pages = 0;
    for (auto _ : state)
        pages = report.exportPdf(path);
    state.counters["pages"] = pages;
    state.counters["pdf_MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peakMemoryMiB();
}

// The member list's pages, built once per size.
const printing::PreparedPages &memberPages(int members)
{
    static std::map<int, printing::PreparedPages> built;
    auto it = built.find(members);
    if (it != built.end())
        return it->second;
    shop(members);
    TRltSocio report;
    return built.emplace(members, printing::ReportBuilder::build(report)).first->second;
}

// Baseline: the member list's pages, already built, drawn through a bare
// QPdfWriter with the same glyph runs (Qt's PDF engine at its own floor).
void BM_QPdfWriterSamePages(benchmark::State &state)
{
    const printing::PreparedPages &doc = memberPages(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qt.pdf"));
    for (auto _ : state) {
        QPdfWriter writer(path);
        writer.setResolution(1200);
        writer.setPageSize(
            QPageSize(doc.paper, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter painter(&writer);
        printing::PageRenderer renderer(painter, doc, writer.resolution() / 25.4);
        bool first = true;
        for (const printing::PreparedPage &page : doc.pages) {
            if (!first)
                writer.newPage();
            first = false;
            renderer.drawPage(page);
        }
        painter.end();
    }
    state.counters["pdf_MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
}

// The program's own writer on the same pages, at a given deflate level.
void BM_PdfWriterSamePages(benchmark::State &state)
{
    const printing::PreparedPages &doc = memberPages(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("own.pdf"));
    for (auto _ : state) {
        printing::PdfWriter writer(path, doc, int(state.range(1)));
        for (const printing::PreparedPage &page : doc.pages)
            writer.addPage(page);
        writer.finish();
    }
    state.counters["pdf_MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
}

// The member preview's pages as the preview holds them (packed), built once
// per size; what holding them took is noted for the benchmarks to quote.
struct HeldPages
{
    printing::PageStore store;
    double heldMiB = 0;      // resident memory the built pages added
    double buildPeakMiB = 0; // peak above the memory before building
    double buildMs = 0;
};

const HeldPages &heldMemberPages(int members)
{
    static std::map<int, std::unique_ptr<HeldPages>> held;
    auto &h = held[members];
    if (h)
        return *h;
    shop(members);
    TRltSocio report;
    h = std::make_unique<HeldPages>();
    printing::PageStore &store = h->store;
    const double before = resetPeakMemory();
    QElapsedTimer clock;
    clock.start();
    printing::ReportBuilder builder(
        report, [&store](printing::PreparedPage &&page) { store.append(page); });
    store.reset(builder.document());
    builder.run();
    store.waitUntilPacked();
    h->buildMs = double(clock.nsecsElapsed()) / 1e6;
    h->heldMiB = residentMemoryMiB() - before;
    h->buildPeakMiB = peakMemoryMiB() - before;
    return *h;
}

// Counters shared by the saving and opening benchmarks: the step's own
// peak above the memory before it, and the same against the pages held.
void notePeak(benchmark::State &state, const HeldPages &held, double before, const QString &path)
{
    const double peak = peakMemoryMiB() - before;
    state.counters["pages"] = held.store.size();
    state.counters["held_MiB"] = held.heldMiB;
    state.counters["build_peak_MiB"] = held.buildPeakMiB;
    state.counters["build_ms"] = held.buildMs;
    state.counters["step_peak_MiB"] = peak;
    state.counters["peak_vs_held"] = held.heldMiB > 0 ? peak / held.heldMiB : 0;
    state.counters["file_MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
}

// "Salvar" from the preview: the pages written one at a time.
void BM_SaveMemberPages(benchmark::State &state)
{
    const HeldPages &held = heldMemberPages(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("socios.zpg"));
    const double before = resetPeakMemory();
    for (auto _ : state)
        printing::pagesfile::save(held.store, path);
    notePeak(state, held, before, path);
}

// Reference: saving as before, the whole document unpacked and encoded
// into one buffer, then written.
void BM_SaveMemberPagesWhole(benchmark::State &state)
{
    const HeldPages &held = heldMemberPages(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("socios.zpg"));
    const double before = resetPeakMemory();
    for (auto _ : state) {
        const QByteArray bytes = printing::pagesfile::encode(held.store.document());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            state.SkipWithError("could not write the pages");
    }
    notePeak(state, held, before, path);
}

// "Abrir": the saved pages read back, each packed as it is read.
void BM_LoadMemberPages(benchmark::State &state)
{
    const HeldPages &held = heldMemberPages(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("socios.zpg"));
    printing::pagesfile::save(held.store, path);
    const double before = resetPeakMemory();
    int pages = 0;
    for (auto _ : state)
        pages = printing::pagesfile::load(path).size();
    if (pages != held.store.size())
        state.SkipWithError("the pages read back are not the pages saved");
    notePeak(state, held, before, path);
}

} // namespace

BENCHMARK(BM_QPdfWriterSamePages)
    ->Arg(100000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriterSamePages)
    ->Args({100000, 1})
    ->Args({100000, 6})
    ->Args({100000, 9})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMemberReport)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewFirstPage)
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Each size's baseline right before its own figure, in the same run.
BENCHMARK(BM_OneRecordPerTurn)
    ->Arg(1000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewWholeBuild)
    ->Arg(1000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneRecordPerTurn)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewWholeBuild)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewWholeOverOneRecordPerTurn)
    ->Arg(1000)
    ->Iterations(21)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewWholeOverOneRecordPerTurn)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Csv)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberCsv)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberReportToPdf)
    ->Arg(100000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SaveMemberPages)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMemberPagesWhole)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMemberPages)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::installDefaultFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DTModulo = nullptr;
    return 0;
}
