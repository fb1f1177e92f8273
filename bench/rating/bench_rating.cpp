// One rating of each typology on the reference host, with its breakdown: the fluid states, the
// calculation function alone on the same vector, and what is left, the module's own packing and
// unpacking. Plus one rating balanced against a compressor.
#include <benchmark/benchmark.h>

#include <chrono>

#include "host/core/calculation_functions.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "support/test_support.h"

namespace {

using namespace lamiere;
using module::CScambiatoreLamiere;

// Keeps the last vectors handed to the real functions.
class CapturingFunctions final : public ICalculationFunctions {
public:
    void Call(const std::string& name, std::vector<double>& in, std::vector<double>& out) override {
        lastName = name;
        lastIn = in;
        real.Call(name, in, out);
    }
    host::CalculationFunctions real;
    std::string lastName;
    std::vector<double> lastIn;
};

struct World {
    World() : archives(test::EngineKind::SQLite, dir) {
        archives.createCurrent();
        module = std::make_unique<test::StartedModule>(archives);
        functions = std::make_shared<CapturingFunctions>();
        module->core->setFunctions(functions);
        if (!module->start()) throw std::runtime_error("module did not start");
        fluids = std::dynamic_pointer_cast<IFluidModule>(module->core->Module("THERMOLIB"));
    }
    test::TempDir dir;
    test::ArchivePair archives;
    std::unique_ptr<test::StartedModule> module;
    std::shared_ptr<CapturingFunctions> functions;
    std::shared_ptr<IFluidModule> fluids;
};

World& world() {
    static World w;
    return w;
}

struct Duty {
    int model, maker, series, typology, refrigerant;
};
const Duty kDuties[] = {{4, 1, 1, 1, 1}, {21, 1, 2, 3, 103}, {54, 2, 5, 4, 103}};

std::shared_ptr<CScambiatoreLamiere> prepared(const Duty& d) {
    auto ex = std::make_shared<CScambiatoreLamiere>(world().module->ctx());
    ex->LoadScambiatoreLamiere(0, d.maker, d.series, d.model);
    if (d.typology == 1) {
        ex->TempIngresso(1)->setValue(60, "°C");
        ex->PortataFluido(1)->setValue(2, "m³/h");
        ex->TempIngresso(2)->setValue(20, "°C");
        ex->PortataFluido(2)->setValue(2, "m³/h");
    } else {
        bool cond = d.typology == 3;
        ex->TempIngresso(1)->setValue(cond ? 30 : 12, "°C");
        ex->TempUscita(1)->setValue(cond ? 35 : 7, "°C");
        ex->TempCondensazione()->setValue(cond ? 40 : 45, "°C");
        ex->TempEvaporazione()->setValue(cond ? 0 : 2, "°C");
        ex->GradiSurriscaldamento()->setValue(5, "°C");
        ex->GradiSottoraffreddamento()->setValue(3, "°C");
    }
    return ex;
}

void BM_Rating(benchmark::State& state) {
    const auto& d = kDuties[state.range(0)];
    auto& w = world();
    auto ex = prepared(d);
    auto prim = w.fluids->CreateFluid(1);
    auto sec = w.fluids->CreateFluid(d.refrigerant);
    for (auto _ : state) {
        if (d.typology != 1) ex->TempUscita(1)->setValue(d.typology == 3 ? 35 : 7, "°C");
        benchmark::DoNotOptimize(ex->CalcolaScambiatore(prim, sec));
    }
}

// The same ratings with the fluids' fast tables (UseFastProp): what a host that asks for them pays.
void BM_RatingFastProperties(benchmark::State& state) {
    const auto& d = kDuties[state.range(0)];
    auto& w = world();
    auto ex = prepared(d);
    auto prim = w.fluids->CreateFluid(1);
    auto sec = w.fluids->CreateFluid(d.refrigerant);
    prim->setUseFastProp(true);
    sec->setUseFastProp(true);
    for (auto _ : state) {
        if (d.typology != 1) ex->TempUscita(1)->setValue(d.typology == 3 ? 35 : 7, "°C");
        benchmark::DoNotOptimize(ex->CalcolaScambiatore(prim, sec));
    }
}

// A single-phase rating whose outlets are both computed, from nothing: the first rating of a duty
// (BM_Rating/0 rates the same duty again and starts from the outlet it found).
void BM_RatingColdSinglePhase(benchmark::State& state) {
    const auto& d = kDuties[0];
    auto& w = world();
    auto ex = prepared(d);
    auto prim = w.fluids->CreateFluid(1);
    auto sec = w.fluids->CreateFluid(1);
    for (auto _ : state) {
        ex->TempUscita(1)->setValue(0, "°C");
        ex->TempUscita(2)->setValue(0, "°C");
        benchmark::DoNotOptimize(ex->CalcolaScambiatore(prim, sec));
    }
}

// The fluid-state part of one rating, as the rating asks for it.
void BM_FluidStates(benchmark::State& state) {
    const auto& d = kDuties[state.range(0)];
    auto& w = world();
    auto ex = prepared(d);
    auto prim = w.fluids->CreateFluid(1);
    auto sec = w.fluids->CreateFluid(d.refrigerant);
    for (auto _ : state) {
        std::int32_t a = 2, b = 0, c = 0;
        IFluido::StateMeasures m{};
        prim->InizializzaFluido();
        prim->setElaborated(false);
        m[0] = ex->TempIngresso(1);
        m[1] = ex->TempUscita(1)->value() == 0 ? ex->TempIngresso(1) : ex->TempUscita(1);
        prim->CalcolaStato(0, m, a, b, c);
        sec->InizializzaFluido();
        sec->setElaborated(false);
        IFluido::StateMeasures s{};
        if (d.typology == 1) {
            s[0] = ex->TempIngresso(2);
            s[1] = ex->TempUscita(2);
            sec->CalcolaStato(0, s, a, b, c);
        } else {
            s[2] = ex->PressioneFluido(2);
            s[3] = ex->TempCondensazione();
            s[4] = ex->TempEvaporazione();
            s[5] = ex->GradiSottoraffreddamento();
            s[6] = ex->GradiSurriscaldamento();
            sec->CalcolaStato(d.typology == 4 ? 4 : 3, s, a, b, c);
        }
        benchmark::DoNotOptimize(d.typology == 1 ? sec->P1() : sec->Proprieta(25));
    }
}

// The calculation function alone on the vector the rating packed.
void BM_CalculationFunction(benchmark::State& state) {
    const auto& d = kDuties[state.range(0)];
    auto& w = world();
    auto ex = prepared(d);
    ex->CalcolaScambiatore(w.fluids->CreateFluid(1), w.fluids->CreateFluid(d.refrigerant));
    auto in = w.functions->lastIn;
    auto name = w.functions->lastName;
    std::vector<double> out(301);
    for (auto _ : state) {
        w.functions->real.Call(name, in, out);
        benchmark::DoNotOptimize(out[1]);
    }
}

void BM_BalancedEvaporator(benchmark::State& state) {
    auto& w = world();
    // A pack whose balance with two of these compressors lies inside the search interval.
    auto comp = w.fluids->CreateCompressor("CX-S410-18");
    auto ex = prepared(kDuties[2]);
    ex->setPlateNumber(10);
    ex->TempUscita(1)->setValue(0, "°C");
    ex->PortataFluido(1)->setValue(2, "m³/h");
    auto prim = w.fluids->CreateFluid(1);
    auto sec = w.fluids->CreateFluid(103);
    for (auto _ : state) {
        ex->TempUscita(1)->setValue(0, "°C");
        benchmark::DoNotOptimize(ex->CalcolaScambiatore(prim, sec, comp, 2));
    }
    if (ex->PotenzaScambiataCalcolata()->value("W") <= 0) state.SkipWithError("the balance did not converge");
}

// The module's own part alone: the same rating with fluids that answer at once and a calculation
// function that only fills a plausible output vector.
class InstantFunctions final : public ICalculationFunctions {
public:
    void Call(const std::string&, std::vector<double>&, std::vector<double>& out) override {
        out[1] = 10000;
        out[2] = 1;
        out[3] = 2000;
        out[4] = 5;
        out[6] = 7;
        out[14] = 2;
    }
};

// A fluid whose state is a set of fixed numbers, answered without any work.
class InstantFluid final : public IFluido {
public:
    InstantFluid(std::int32_t kind, std::int32_t id) : kind_(kind), id_(id) {
        t_ = world().module->core->getSM()->OroMeasure()->create("Temperature");
        t_->setValue(2, "°C");
    }
    bool InizializzaFluido() override { return true; }
    void setElaborated(bool) override {}
    bool Elaborated() const override { return true; }
    std::int32_t TipoFluido() const override { return kind_; }
    void setTipoFluido(std::int32_t v) override { kind_ = v; }
    std::int32_t IdFluido() const override { return id_; }
    void setIdFluido(std::int32_t v) override { id_ = v; }
    bool UseFastProp() const override { return true; }
    void setUseFastProp(bool) override {}
    double Densita() const override { return 1000; }
    void CalcolaStato(std::int32_t, const StateMeasures&, std::int32_t&, std::int32_t&, std::int32_t&) override {}
    double P1() const override { return 998; }
    double P2() const override { return 4180; }
    double P3() const override { return 0.001; }
    double P4() const override { return 0.6; }
    double Proprieta(std::int32_t code) const override { return code; }
    MeasurePtr T1() const override { return t_; }
    MeasurePtr T2() const override { return t_; }
    double GradiGlide() const override { return 0; }
    void CalcolaProprietaTermofisiche(MeasurePtr&, MeasurePtr&, MeasurePtr&, MeasurePtr&) override {}

private:
    std::int32_t kind_, id_;
    MeasurePtr t_;
};

void BM_ModuleOwnPart(benchmark::State& state) {
    const auto& d = kDuties[state.range(0)];
    auto& w = world();
    auto real = w.module->core->Functions();
    w.module->core->setFunctions(std::make_shared<InstantFunctions>());
    auto ex = prepared(d);
    FluidoPtr prim = std::make_shared<InstantFluid>(1, 1);
    FluidoPtr sec = std::make_shared<InstantFluid>(d.typology == 1 ? 1 : 7, d.refrigerant);
    for (auto _ : state) {
        if (d.typology != 1) ex->TempUscita(1)->setValue(d.typology == 3 ? 35 : 7, "°C");
        benchmark::DoNotOptimize(ex->CalcolaScambiatore(prim, sec));
    }
    w.module->core->setFunctions(real);
}

BENCHMARK(BM_Rating)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RatingColdSinglePhase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RatingFastProperties)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModuleOwnPart)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FluidStates)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalculationFunction)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BalancedEvaporator)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
