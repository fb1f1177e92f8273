// Full XML save and full XML load of an exchanger whose geometry has its tables loaded (Cobalto
// C20-10 with its R134a factors). The load reads into one object again and again, as a host
// reopening a project does with a fresh one; the parse of the text is measured apart.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/persistence/xml_support.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "support/test_support.h"

namespace {

using namespace lamiere;
using module::CScambiatoreLamiere;

struct World {
    World() : archives(test::EngineKind::SQLite, dir) {
        archives.createCurrent();
        module = std::make_unique<test::StartedModule>(archives);
        if (!module->start()) throw std::runtime_error("module did not start");
        ex = std::make_shared<CScambiatoreLamiere>(module->ctx());
        ex->LoadScambiatoreLamiere(0, 1, 2, 14);
        ex->LoadFattoriScambiatoreLamiere(0, 1, 2, 14, 101);
        pugi::xml_document doc;
        ex->XMLFullSave(doc, "Scambiatore");
        text = module::DocumentText(doc);
    }
    test::TempDir dir;
    test::ArchivePair archives;
    std::unique_ptr<test::StartedModule> module;
    std::shared_ptr<CScambiatoreLamiere> ex;
    std::string text;
};

World& world() {
    static World w;
    return w;
}

void BM_FullSave(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(w.ex->XMLFullSave(doc, "Scambiatore"));
    }
}
BENCHMARK(BM_FullSave)->Unit(benchmark::kMicrosecond);

void BM_FullSaveToText(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        pugi::xml_document doc;
        w.ex->XMLFullSave(doc, "Scambiatore");
        benchmark::DoNotOptimize(module::DocumentText(doc));
    }
}
BENCHMARK(BM_FullSaveToText)->Unit(benchmark::kMicrosecond);

void BM_FullLoad(benchmark::State& state) {
    auto& w = world();
    pugi::xml_document doc;
    doc.load_string(w.text.c_str());
    CScambiatoreLamiere target;
    for (auto _ : state) benchmark::DoNotOptimize(target.XMLFullLoad(doc.document_element()));
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMicrosecond);

void BM_FullLoadFromText(benchmark::State& state) {
    auto& w = world();
    CScambiatoreLamiere target;
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_string(w.text.c_str());
        benchmark::DoNotOptimize(target.XMLFullLoad(doc.document_element()));
    }
}
BENCHMARK(BM_FullLoadFromText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
