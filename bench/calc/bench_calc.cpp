// Per-call cost of the rating functions on realistic vectors.
#include <benchmark/benchmark.h>

#include "calculation_functions.h"
#include "vector_builder.h"

namespace {

using lamiere::calc::InputVector;
using lamiere::calc::OutputVector;
namespace t = lamiere::calc::testing;

template <void (*Fn)(const InputVector&, OutputVector&)>
void run(benchmark::State& state, const InputVector& in) {
  OutputVector out{};
  for (auto _ : state) {
    Fn(in, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_SCPFF_BothFlows(benchmark::State& s) { run<lamiere::calc::SCPFF>(s, t::water_to_water(60, 0, 2.0, 20, 0, 2.0)); }
void BM_SCPFF_PrimaryOutlet(benchmark::State& s) { run<lamiere::calc::SCPFF>(s, t::water_to_water(60, 40, 0, 20, 0, 2.0)); }
void BM_SCPFF_BothOutlets(benchmark::State& s) { run<lamiere::calc::SCPFF>(s, t::water_to_water(60, 40, 0, 20, 35, 0)); }
void BM_SCPEV_Outlet(benchmark::State& s) { run<lamiere::calc::SCPEV>(s, t::chiller(12, 7, 0)); }
void BM_SCPEV_Flow(benchmark::State& s) { run<lamiere::calc::SCPEV>(s, t::chiller(12, 0, 3.0)); }
void BM_SCPEV_PowerLaw(benchmark::State& s) {
  run<lamiere::calc::SCPEV>(s, t::chiller(12, 7, 0).set(64, 98).set(103, 4.0).set(104, 3.5).set(105, 0.6));
}
void BM_SCPCO_Outlet(benchmark::State& s) { run<lamiere::calc::SCPCO>(s, t::water_condenser(30, 35, 0)); }
void BM_SCPCO_Flow(benchmark::State& s) { run<lamiere::calc::SCPCO>(s, t::water_condenser(30, 0, 3.0)); }
void BM_SCPCO_RequiredPower(benchmark::State& s) {
  run<lamiere::calc::SCPCO>(s, t::water_condenser(30, 35, 0).set(3, 30000.0).set(38, 2e-5));
}
void BM_SCPCO_Polynomial(benchmark::State& s) {
  run<lamiere::calc::SCPCO>(s, t::water_condenser(30, 35, 0).set(64, 98).set(103, 30000.0));
}
void BM_SCPEV_Failure(benchmark::State& s) { run<lamiere::calc::SCPEV>(s, t::chiller(12, 7, 0, 12.0, 0.0)); }

BENCHMARK(BM_SCPFF_BothFlows);
BENCHMARK(BM_SCPFF_PrimaryOutlet);
BENCHMARK(BM_SCPFF_BothOutlets);
BENCHMARK(BM_SCPEV_Outlet);
BENCHMARK(BM_SCPEV_Flow);
BENCHMARK(BM_SCPEV_PowerLaw);
BENCHMARK(BM_SCPCO_Outlet);
BENCHMARK(BM_SCPCO_Flow);
BENCHMARK(BM_SCPCO_RequiredPower);
BENCHMARK(BM_SCPCO_Polynomial);
BENCHMARK(BM_SCPEV_Failure);

}  // namespace

BENCHMARK_MAIN();
