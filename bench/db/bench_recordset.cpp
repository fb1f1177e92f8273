// The recordset layer against the raw SQLite C API on the same 100,000-row insert and scan.
// Both sides open the file the same way (one thread, no per-call mutex), insert inside one
// transaction with one prepared statement, and read every column of every row into values of
// their own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/db/connections.h"

namespace {

constexpr int kRows = 100000;
const char* kCreate = "CREATE TABLE Tbl_Lamiere (IDEvPlate INTEGER PRIMARY KEY, Description VARCHAR(255), "
                      "PlateNumber INTEGER, PortMax DOUBLE PRECISION)";

std::string fresh_path(const char* tag) {
    auto p = std::filesystem::temp_directory_path() / ("lamiere-bench-" + std::to_string(::getpid()) + tag + ".db");
    std::filesystem::remove(p);
    return p.string();
}

void BM_RawInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto path = fresh_path("raw");
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Tbl_Lamiere (IDEvPlate, Description, PlateNumber, PortMax) VALUES (?, ?, ?, ?)",
                           -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            std::string name = "Model " + std::to_string(i);
            sqlite3_reset(st);
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_text(st, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 3, 10 + i % 140);
            sqlite3_bind_double(st, 4, 0.5 * i);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_LayerInsert(benchmark::State& state) {
    using namespace lamiere;
    for (auto _ : state) {
        state.PauseTiming();
        auto path = fresh_path("layer");
        auto conn = db::open_sqlite(path, true);
        conn->execute(kCreate);
        state.ResumeTiming();
        conn->beginTrans();
        auto rs = conn->open("SELECT * FROM Tbl_Lamiere WHERE IDEvPlate < 0", {}, lamiere::CursorType::ForwardOnly);
        for (int i = 0; i < kRows; ++i) {
            rs->addNew();
            rs->setField("IDEvPlate", i);
            rs->setField("Description", "Model " + std::to_string(i));
            rs->setField("PlateNumber", 10 + i % 140);
            rs->setField("PortMax", 0.5 * i);
            rs->update();
        }
        conn->commitTrans();
        state.PauseTiming();
        rs.reset();
        conn->close();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

std::string filled_archive() {
    static std::string path = [] {
        auto p = fresh_path("scan");
        auto conn = lamiere::db::open_sqlite(p, true);
        conn->execute(kCreate);
        conn->beginTrans();
        for (int i = 0; i < kRows; ++i)
            conn->execute("INSERT INTO Tbl_Lamiere VALUES (?, ?, ?, ?)", {i, "Model " + std::to_string(i), 10 + i % 140, 0.5 * i});
        conn->commitTrans();
        return p;
    }();
    return path;
}

void BM_RawScan(benchmark::State& state) {
    auto path = filled_archive();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Tbl_Lamiere", -1, &st, nullptr);
        long plates = 0;
        double port = 0;
        std::size_t chars = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            int id = sqlite3_column_int(st, 0);
            std::string name(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                             static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
            plates += sqlite3_column_int(st, 2) + id;
            port += sqlite3_column_double(st, 3);
            chars += name.size();
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(plates + port + static_cast<double>(chars));
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_LayerScan(benchmark::State& state) {
    auto conn = lamiere::db::open_sqlite(filled_archive());
    for (auto _ : state) {
        auto rs = conn->open("SELECT * FROM Tbl_Lamiere", {}, lamiere::CursorType::ForwardOnly);
        long plates = 0;
        double port = 0;
        std::size_t chars = 0;
        for (; !rs->eof(); rs->moveNext()) {
            int id = rs->field(0).toInt();
            std::string name = rs->field(1).toString();
            plates += rs->field(2).toInt() + id;
            port += rs->field(3).toDouble();
            chars += name.size();
        }
        benchmark::DoNotOptimize(plates + port + static_cast<double>(chars));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
