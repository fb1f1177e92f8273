// Catalogue lists against the same queries run through the raw SQLite API, on an archive of
// 10,000 models (100 series of 100 models, every series serving two typologies) and 1,000
// geometries. Both sides open the file the same way, prepare the query per listing, bind the
// same values and build the same (id, name, uid) entries.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/archive/archive_builder.h"
#include "host/db/connections.h"
#include "module/archive/CGlobale.h"
#include "module/shell/module_context.h"

namespace {

using namespace lamiere;

constexpr int kSeries = 100, kModelsPerSeries = 100, kGeometries = 1000;

const std::string& archive_path() {
    static std::string path = [] {
        auto p = (std::filesystem::temp_directory_path() /
                  ("lamiere-bench-catalogue-" + std::to_string(::getpid()) + ".mdb"))
                     .string();
        std::filesystem::remove(p);
        auto conn = db::open_sqlite(p, true);
        host::run_statements(*conn, host::archive_statements(host::ArchiveKind::Customer));
        conn->beginTrans();
        conn->execute("INSERT INTO Tbl_Costruttori (IdCostruttore, Costruttore) VALUES (1, 'Bench maker')");
        int model = 0;
        for (int s = 1; s <= kSeries; ++s) {
            conn->execute("INSERT INTO Tbl_Serie (IdSerie, Serie, IdCostruttore) VALUES (?, ?, 1)",
                          {s, "Series " + std::to_string(s)});
            for (int t : {3, 4})
                conn->execute("INSERT INTO Tbl_RelazioneSerieTipologia (IdSerie, IdTipologia) VALUES (?, ?)", {s, t});
            for (int m = 0; m < kModelsPerSeries; ++m) {
                ++model;
                int typology = m % 2 ? 4 : 3;
                int plates = 10 + (m * 37) % 141;  // added out of plate order
                conn->execute("INSERT INTO Tbl_Lamiere (IDEvPlate, Description, IdSerie, IdTipo, PlateUID, PlateNumber, "
                              "NumberOfPassagesP, NumberOfPassagesS, IdGeometriaLamiera, UsaScript) "
                              "VALUES (?, ?, ?, ?, ?, ?, 1, 1, ?, 0)",
                              {model, "S" + std::to_string(s) + "-" + std::to_string(plates) + "/" + std::to_string(m),
                               s, typology, "00000000-0000-4000-8000-" + std::to_string(100000000000 + model), plates,
                               1 + model % kGeometries});
            }
        }
        for (int g = 1; g <= kGeometries; ++g)
            conn->execute("INSERT INTO Tbl_GeometrieLamiera (IdGeometriaLamiera, Descrizione, TipoLamiera, IdSerie, "
                          "PlateGeometryUID) VALUES (?, ?, ?, ?, ?)",
                          {g, "G-" + std::to_string(g), g % 2 ? "COND" : "EVAP", 1 + g % kSeries,
                           "10000000-0000-4000-8000-" + std::to_string(100000000000 + g)});
        conn->commitTrans();
        return p;
    }();
    return path;
}

struct Entry {
    std::int32_t id;
    std::string description, uid;
};

// The raw side: prepare, bind, step, copy the three columns, finalize.
std::size_t raw_list(sqlite3* db, const char* sql, std::initializer_list<int> ints, const char* text = nullptr) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int i = 1;
    for (int v : ints) sqlite3_bind_int(st, i++, v);
    if (text) sqlite3_bind_text(st, i, text, -1, SQLITE_TRANSIENT);
    std::vector<Entry> list;
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto col = [st](int c) {
            auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, c))) : std::string();
        };
        list.push_back({sqlite3_column_int(st, 0), col(1), col(2)});
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(list.data());
    return list.size();
}

sqlite3* open_raw() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(archive_path().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    return db;
}

// The module's side: CGlobale on the current archive.
struct Module {
    Module() { context->current = db::open_sqlite(archive_path()); }
    module::ModuleContextPtr context = std::make_shared<module::ModuleContext>();
    module::CGlobale g{context};
};

void BM_RawModelsOfASeries(benchmark::State& state) {
    sqlite3* db = open_raw();
    int s = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        rows += raw_list(db,
                         "SELECT IdEvPlate, Description, PlateUID FROM Tbl_Lamiere WHERE IdSerie= ? AND IdTipo= ? "
                         "ORDER BY PlateNumber, IdEvPlate;",
                         {1 + s++ % kSeries, 3});
    }
    sqlite3_close(db);
    state.SetItemsProcessed(static_cast<std::int64_t>(rows));
}

void BM_CatalogueModelsOfASeries(benchmark::State& state) {
    Module m;
    int s = 0;
    std::size_t rows = 0;
    for (auto _ : state) rows += m.g.ListaModelliScambiatori(1 + s++ % kSeries, 3)->Count();
    state.SetItemsProcessed(static_cast<std::int64_t>(rows));
}

void BM_RawGeometriesOfTheArchive(benchmark::State& state) {
    sqlite3* db = open_raw();
    std::size_t rows = 0;
    for (auto _ : state)
        rows += raw_list(db,
                         "SELECT IdGeometriaLamiera, Descrizione, PlateGeometryUID FROM Tbl_GeometrieLamiera "
                         "ORDER BY IdGeometriaLamiera;",
                         {});
    sqlite3_close(db);
    state.SetItemsProcessed(static_cast<std::int64_t>(rows));
}

void BM_CatalogueGeometriesOfTheArchive(benchmark::State& state) {
    Module m;
    std::size_t rows = 0;
    for (auto _ : state) rows += m.g.ListaGoemetrie()->Count();
    state.SetItemsProcessed(static_cast<std::int64_t>(rows));
}

BENCHMARK(BM_RawModelsOfASeries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatalogueModelsOfASeries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawGeometriesOfTheArchive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatalogueGeometriesOfTheArchive)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    archive_path();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(archive_path());
    return 0;
}
