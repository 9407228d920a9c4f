// Walking each data set row by row with every window of the program
// created (hidden, as after start-up), against the same walk on a data
// module that no window shows. Run with --benchmark_filter=Walk.

#include "BenchShop.h"
#include "registers/UnitCstFilme.h"
#include "registers/UnitFilme.h"
#include "registers/UnitSocio.h"
#include "rentals/UnitAlug.h"
#include "rentals/UnitAluguel.h"
#include "rentals/UnitCstDevoluc.h"
#include "rentals/UnitDevoluc.h"
#include "queries/UnitConsultas.h"
#include "reports/UnitQR_ConsAlug.h"
#include "reports/UnitRltFilme.h"
#include "reports/UnitRltSocio.h"
#include "store/UnitModulo.h"
#include "ui/Form.h"

#include <QApplication>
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

void BM_WalkWithWindows(benchmark::State &state)
{
    walk(state, windowedModule());
}

} // namespace

BENCHMARK(BM_WalkBare)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkWithWindows)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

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
