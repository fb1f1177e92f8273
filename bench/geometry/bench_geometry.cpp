// Per-call cost of the geometry's evaluations as the rating uses them, and of a polynomial fit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "host/core/host_core.h"
#include "host/db/connections.h"
#include "host/measures/measure_service.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/shell/module_context.h"

namespace {

using lamiere::module::CGeometriaLamiera;
using lamiere::module::MemoryGrid;

struct Services {
    Services() {
        context->core = std::make_shared<lamiere::host::HostCore>(box);
        context->measure = std::make_shared<lamiere::host::MeasureService>();
    }
    lamiere::host::RecordingMessageBox box;
    lamiere::module::ModuleContextPtr context = std::make_shared<lamiere::module::ModuleContext>();
};

Services& services() {
    static Services s;
    return s;
}

// A geometry with the delivered table shape: six parameter rows and six superheat rows, loaded
// through its own loader from an in-memory archive.
std::shared_ptr<CGeometriaLamiera> geometry_with_table() {
    auto& context = services().context;
    static auto conn = [] {
        auto c = lamiere::db::open_sqlite(":memory:", true);
        c->execute("CREATE TABLE Tbl_TabellaParametri (Descrizione TEXT, Ifreon INTEGER, Nlamiere DOUBLE PRECISION, "
                   "X1 DOUBLE PRECISION, Y1 DOUBLE PRECISION, R DOUBLE PRECISION, C0 DOUBLE PRECISION, "
                   "C1 DOUBLE PRECISION, C2 DOUBLE PRECISION, D0 DOUBLE PRECISION, D1 DOUBLE PRECISION, "
                   "E0 DOUBLE PRECISION, E1 DOUBLE PRECISION, TipoLamiera TEXT)");
        c->execute("CREATE TABLE Tbl_TabellaSurriscaldamento (Descrizione TEXT, Ifreon INTEGER, TipoLamiera TEXT, "
                   "Diffmin DOUBLE PRECISION, Diffmax DOUBLE PRECISION, D0 DOUBLE PRECISION, D1 DOUBLE PRECISION)");
        const double N[] = {10, 20, 40, 60, 100, 150}, diff[] = {2, 4, 6, 8, 12, 50};
        for (int i = 0; i < 6; ++i) {
            c->execute("INSERT INTO Tbl_TabellaParametri VALUES ('B', 103, ?, ?, ?, ?, 1.0, -0.0004, 0.0000012, 1.0, "
                       "-0.004, 1.0, 0.12, 'EVAP')",
                       {N[i], 6.6 - 0.03 * i, 3.66 - 0.003 * i, 0.52 - 0.008 * i});
            c->execute("INSERT INTO Tbl_TabellaSurriscaldamento VALUES ('B', 103, 'EVAP', ?, 0, ?, -0.01)",
                       {diff[i], 0.8 + 0.04 * i});
        }
        return c;
    }();
    context->current = conn;
    auto g = std::make_shared<CGeometriaLamiera>(context);
    g->LoadParametriGeometriaLamiera("B", 4, 103);
    for (std::int16_t k = 1; k <= 12; ++k) g->setFattoriResa(k, 1000.0 / k);
    return g;
}

void BM_CalcolaDaDataBase(benchmark::State& state) {
    auto g = geometry_with_table();
    if (g->nRighe != 6) state.SkipWithError("the parameter table did not load");
    double np = 10;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g->CalcolaDaDataBase(np, 100));
        np = np > 150 ? 10 : np + 7;
    }
}
BENCHMARK(BM_CalcolaDaDataBase);

void BM_Imposta_D0_D1(benchmark::State& state) {
    auto g = geometry_with_table();
    double diff = 0;
    for (auto _ : state) {
        g->Imposta_D0_D1(diff);
        benchmark::DoNotOptimize(g->D0());
        diff = diff > 60 ? 0 : diff + 3;
    }
}
BENCHMARK(BM_Imposta_D0_D1);

void BM_CalcolaPolinomiale12(benchmark::State& state) {
    auto g = geometry_with_table();
    double tc = 40, te = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g->CalcolaPolinomiale12(tc, te));
        tc += 1e-9;
        te -= 1e-9;
    }
}
BENCHMARK(BM_CalcolaPolinomiale12);

void BM_CalcolaDaGriglia(benchmark::State& state) {
    auto g = geometry_with_table();
    MemoryGrid table(7, 5);
    const double N[] = {10, 20, 40, 60, 100, 150};
    for (int i = 0; i < 6; ++i) {
        table.setValue(i + 1, 1, N[i]);
        table.setValue(i + 1, 2, 6.6 - 0.03 * i);
        table.setValue(i + 1, 3, 3.66 - 0.003 * i);
        table.setValue(i + 1, 4, 0.52 - 0.008 * i);
    }
    for (auto _ : state) benchmark::DoNotOptimize(g->CalcolaDaGriglia(30, 100, table));
}
BENCHMARK(BM_CalcolaDaGriglia);

void BM_Fit12CoefficientsOn200Points(benchmark::State& state) {
    auto g = geometry_with_table();
    MemoryGrid grid(202, 4);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> tc(25, 60), te(-20, 15);
    std::normal_distribution<double> noise(0, 10);
    for (int r = 2; r < 202; ++r) {
        double a = tc(rng), b = te(rng);
        double y = 3300 * (1 - 0.006 * (a - 40)) * (1 + 0.003 * b + 0.00004 * b * b) + noise(rng);
        grid.setValue(r, 0, a);
        grid.setValue(r, 2, y);
        grid.setValue(r, 3, b);
    }
    for (auto _ : state) benchmark::DoNotOptimize(g->CaricaDaGriglia(grid, 2));
}
BENCHMARK(BM_Fit12CoefficientsOn200Points);

}  // namespace

BENCHMARK_MAIN();
