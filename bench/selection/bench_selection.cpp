// Selection of an evaporator duty on generated catalogues of 1,000, 10,000 and 100,000 models: the
// delivered evaporator families repeated under new names with every plate count of their range,
// each with its own factor set. Reported with the share spent reading the archive and rating.
#include <benchmark/benchmark.h>

#include <map>

#include "module/rating/selection.h"
#include "support/test_support.h"

namespace {

using namespace lamiere;

struct Catalogue {
    explicit Catalogue(int models) : archives(test::EngineKind::SQLite, dir) {
        archives.createCurrent();
        generate(models);
        module = std::make_unique<test::StartedModule>(archives);
        if (!module->start()) throw std::runtime_error("module did not start");
    }

    // New models after the delivered evaporators: series, geometry and factors of a delivered
    // model, a name and plate count of their own.
    void generate(int models) {
        auto c = archives.openStandard();
        struct Base {
            int series, geometry, passes;
            std::string name;
        };
        std::vector<Base> bases;
        {
            auto rs = c->open("SELECT IdSerie, IdGeometriaLamiera, NumberOfPassagesP, Description FROM Tbl_Lamiere "
                              "WHERE IdTipo = 4 ORDER BY IDEvPlate", {}, CursorType::ForwardOnly);
            for (; !rs->eof(); rs->moveNext())
                bases.push_back({rs->field(0).toInt(), rs->field(1).toInt(), rs->field(2).toInt(), rs->field(3).toString()});
        }
        c->execute("BEGIN");
        int id = 100000, factor = 100000;
        for (int k = 0; k < models; ++k) {
            const Base& b = bases[static_cast<std::size_t>(k) % bases.size()];
            const int plates = 10 + (k / static_cast<int>(bases.size())) % 141;
            const std::string name = "Gen " + std::to_string(k) + " " + b.name;
            c->execute("INSERT INTO Tbl_Lamiere (IDEvPlate, Description, IdSerie, IdTipo, PlateUID, PlateNumber, "
                       "NumberOfPassagesP, NumberofPassagesS, IdGeometriaLamiera, UsaScript) VALUES (?, ?, ?, 4, ?, ?, ?, ?, ?, 0)",
                       {++id, name, b.series, "gen-" + std::to_string(k), plates, b.passes, b.passes, b.geometry});
            c->execute("INSERT INTO Tbl_FattoriScambiatori (IdFattoriScambiatore, Scambiatore, IdTipo, IFreon, HeatLoadGlobal, "
                       "HeatTransferCoefPT, HeatTransferCoefST, FrictionCoefPT, FrictionCoefST, HeatTransferCoefPL, "
                       "HeatTransferCoefSL, FrictionCoefPL, FrictionCoefSL) SELECT ?, ?, IdTipo, IFreon, HeatLoadGlobal, "
                       "HeatTransferCoefPT, HeatTransferCoefST, FrictionCoefPT, FrictionCoefST, HeatTransferCoefPL, "
                       "HeatTransferCoefSL, FrictionCoefPL, FrictionCoefSL FROM Tbl_FattoriScambiatori "
                       "WHERE Scambiatore = ? AND IdTipo = 4 AND IFreon = 103",
                       {++factor, name, b.name});
        }
        c->execute("COMMIT");
    }

    test::TempDir dir;
    test::ArchivePair archives;
    std::unique_ptr<test::StartedModule> module;
};

Catalogue& catalogue(int models) {
    static std::map<int, std::unique_ptr<Catalogue>> made;
    auto& c = made[models];
    if (!c) c = std::make_unique<Catalogue>(models);
    return *c;
}

// 30 kW of water 12 -> 7 °C on R410A evaporating at 2 °C, under 50 kPa on the water side.
void BM_SelectEvaporator(benchmark::State& state) {
    auto& cat = catalogue(static_cast<int>(state.range(0)));
    module::CSelezione sel(cat.module->ctx());
    auto& c = sel.criteria();
    c.typology = 4;
    c.archives = 0;
    c.fluid[0] = 1;
    c.fluid[1] = 103;
    c.tIn[0] = 12, c.tOut[0] = 7, c.tEvap = 2;
    c.power_W = 30000;
    c.maxDp_kPa[0] = 50;
    double read = 0, rating = 0;
    std::int32_t rated = 0;
    for (auto _ : state) {
        sel.Seleziona();
        read += sel.readingSeconds();
        rating += sel.ratingSeconds();
        rated = static_cast<std::int32_t>(sel.selected().size() + sel.rejected().size());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["models"] = rated;
    state.counters["read_s"] = read / n;
    state.counters["rating_s"] = rating / n;
    state.counters["read_share_pct"] = 100.0 * read / (read + rating);
}
BENCHMARK(BM_SelectEvaporator)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
