// The program at a million rows per table, every window created (hidden,
// as after start-up): walking each data set row by row, against the same
// walk on a data module that no window shows (for the rentals also with the
// member look-up following, as it does with no window shown); the first
// page of each report's preview; the whole member preview with its peak
// memory.
// Run with --benchmark_filter to get each one's own peak memory.

#include "BenchShop.h"
#include "PreviewClock.h"
#include "preview/PreviewWindow.h"
#include "preview/ReportPreview.h"
#include "queries/UnitConsultas.h"
#include "registers/UnitCstFilme.h"
#include "registers/UnitFilme.h"
#include "registers/UnitSocio.h"
#include "rentals/UnitAlug.h"
#include "rentals/UnitAluguel.h"
#include "rentals/UnitCstDevoluc.h"
#include "rentals/UnitDevoluc.h"
#include "reports/UnitQR_ConsAlug.h"
#include "reports/UnitRltFilme.h"
#include "reports/UnitRltSocio.h"
#include "store/KeyLookup.h"
#include "store/UnitModulo.h"
#include "ui/Form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int rows = 1000000;

BenchShop &shop()
{
    static BenchShop s(rows, rows, rows);
    return s;
}

// A data module that no window is bound to.
std::unique_ptr<TDTModulo> bare;
TDTModulo &bareModule()
{
    if (!bare) {
        bare = std::make_unique<TDTModulo>();
        bare->DataModuleCreate(shop().path());
    }
    return *bare;
}

// The rental editor's member look-up without its box: TblSocio1 follows
// each rental's member, as the look-up list moves it whether shown or not.
class MemberFollowing : public store::DataLink
{
public:
    explicit MemberFollowing(TDTModulo &m) : m_module(m) { m.DtsAlug1.addLink(this); }
    ~MemberFollowing() override { m_module.DtsAlug1.removeLink(this); }
    void dataEvent(store::DataEvent event, store::Field *field) override
    {
        store::Field *member = m_module.TblAlug1.findField(QStringLiteral("Socio"));
        if (store::KeyLookup::asksAgain(event, field, member))
            m_lookup.follow(&m_module.TblAlug1, member, &m_module.TblSocio1,
                            QStringLiteral("Nome"));
    }

private:
    TDTModulo &m_module;
    store::KeyLookup m_lookup;
};

// A data module that no window is bound to, the member look-up following.
std::unique_ptr<TDTModulo> following;
std::unique_ptr<MemberFollowing> follower;
TDTModulo &followingModule()
{
    if (!following) {
        following = std::make_unique<TDTModulo>();
        following->DataModuleCreate(shop().path());
        follower = std::make_unique<MemberFollowing>(*following);
    }
    return *following;
}

// The program's data module with its windows, created in start-up's order.
std::unique_ptr<TDTModulo> windowed;
TDTModulo &windowedModule()
{
    if (!windowed) {
        windowed = std::make_unique<TDTModulo>();
        TDTModulo *module = windowed.get();
        DTModulo = module;
        FrmSocio = new TFrmSocio;
        FrmFilme = new TFrmFilme;
        FrmAluguel = new TFrmAluguel;
        FrmDevoluc = new TFrmDevoluc;
        module->DataModuleCreate(shop().path());
        FrmCstFilme = new TFrmCstFilme;
        FrmCstDevoluc = new TFrmCstDevoluc;
        FrmAlug = new TFrmAlug;
        RltSocio = new TRltSocio;
        RltFilme = new TRltFilme;
        FrmQryConsult = new TFrmQryConsult;
        RltConsAlug = new TRltConsAlug;
    }
    return *windowed;
}

// Windows first, then their data module, before the application goes.
void destroyAll()
{
    if (windowed) {
        delete RltConsAlug;
        delete FrmQryConsult;
        delete RltFilme;
        delete RltSocio;
        delete FrmAlug;
        delete FrmCstDevoluc;
        delete FrmCstFilme;
        delete FrmDevoluc;
        delete FrmAluguel;
        delete FrmFilme;
        delete FrmSocio;
        windowed.reset();
        DTModulo = nullptr;
    }
    bare.reset();
    follower.reset();
    following.reset();
}

store::DataSet &dataSet(TDTModulo &m, int which)
{
    switch (which) {
    case 0:
        return m.TblSocio1;
    case 1:
        return m.TblFilme1;
    case 2:
        return m.TblAlug1;
    default:
        return m.QryAluguel;
    }
}

const char *names[] = {"members", "films", "rentals", "query"};

void walk(benchmark::State &state, TDTModulo &m)
{
    store::DataSet &ds = dataSet(m, int(state.range(0)));
    state.SetLabel(names[state.range(0)]);
    ds.first();
    for (auto _ : state) {
        ds.next();
        if (ds.eof())
            ds.first();
    }
}

// Baseline: the data sets alone.
void BM_WalkBare(benchmark::State &state)
{
    walk(state, bareModule());
}

// Baseline for the rentals: the data sets alone, the member look-up following
// as it must with or without its window.
void BM_WalkBareFollowing(benchmark::State &state)
{
    walk(state, followingModule());
}

void BM_WalkWithWindows(benchmark::State &state)
{
    walk(state, windowedModule());
}

printing::Report &report(int which)
{
    windowedModule();
    switch (which) {
    case 0:
        return *RltSocio;
    case 1:
        return *RltFilme;
    default:
        return *RltConsAlug;
    }
}

const char *reportNames[] = {"members", "films", "rentals"};

// From the preview's start to its first page painted, the rest of the build left running.
void BM_PreviewFirstPage(benchmark::State &state)
{
    printing::Report &r = report(int(state.range(0)));
    state.SetLabel(reportNames[state.range(0)]);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        printing::PreviewWindow *w = printing::ReportPreview::of(r).openPreview();
        if (w->pageCount() == 0) {
            QEventLoop loop;
            QObject::connect(w, &printing::PreviewWindow::pageAdded, &loop, &QEventLoop::quit);
            loop.exec();
        }
        w->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The whole member preview, one record per turn of the event loop.
void BM_PreviewWholeMemberList(benchmark::State &state)
{
    printing::Report &r = report(0);
    const double before = residentMemoryMiB();
    int pages = 0;
    for (auto _ : state)
        state.SetIterationTime(wholePreview(r, [&](printing::PreviewWindow &w) {
            pages = w.pageCount();
            state.counters["held_MiB"] = residentMemoryMiB() - before;
        }));
    state.counters["pages"] = pages;
    state.counters["peak_MiB"] = peakMemoryMiB();
    state.counters["before_MiB"] = before;
}

// Baseline for the whole member preview: the same data set walked from its
// first record to its end, one record per turn of the event loop, nothing else.
void BM_OneMemberPerTurn(benchmark::State &state)
{
    store::DataSet &members = windowedModule().TblSocio1;
    for (auto _ : state)
        state.SetIterationTime(oneRecordPerTurn(members));
}

// The query window shown again, nothing stored meanwhile.
void BM_QueryWindowShown(benchmark::State &state)
{
    windowedModule();
    FrmQryConsult->setItemIndex(0);
    FrmQryConsult->show();
    for (auto _ : state) {
        FrmQryConsult->hide();
        QElapsedTimer clock;
        clock.start();
        FrmQryConsult->show();
        FrmQryConsult->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    FrmQryConsult->hide();
}

// A filter chosen in the query window, from "Todos".
void BM_QueryFilterChosen(benchmark::State &state)
{
    windowedModule();
    FrmQryConsult->show();
    for (auto _ : state) {
        FrmQryConsult->setItemIndex(0);
        FrmQryConsult->RadioGroup1Click();
        QElapsedTimer clock;
        clock.start();
        FrmQryConsult->setItemIndex(int(state.range(0)));
        FrmQryConsult->RadioGroup1Click();
        FrmQryConsult->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    FrmQryConsult->hide();
}

} // namespace

BENCHMARK(BM_QueryWindowShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryFilterChosen)
    ->DenseRange(1, 3)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkBare)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkBareFollowing)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkWithWindows)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewFirstPage)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMemberPerTurn)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewWholeMemberList)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::installDefaultFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    destroyAll();
    return 0;
}
