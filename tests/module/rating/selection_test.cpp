// Selection on both engines: the listed models do the duty and come smallest first, each with the
// figures a single rating of it gives; the filters narrow what is rated; a model whose macro must
// run is rated too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "module/rating/CScambiatoreLamiere.h"
#include "module/rating/selection.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using module::CSelezione;

class Selection : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        // On PostgreSQL, when Pg::require() answers false the test is failed rather than skipped.
        if (GetParam() == EngineKind::PostgreSQL && !Pg::require()) GTEST_FAIL();
        archives = std::make_unique<ArchivePair>(GetParam(), dir);
        archives->createCurrent();
        module = std::make_unique<StartedModule>(*archives);
        // An ASSERT failure here ends SetUp, and the test body does not run with a module that did
        // not start.
        ASSERT_TRUE(module->start());
        sel = std::make_unique<CSelezione>(module->ctx());
        // 30 kW of water 12 -> 7 °C on R410A evaporating at 2 °C.
        auto& c = sel->criteria();
        // Fluid codes 1 and 103 must be the same ones ratedAlone passes to CreateFluid, so that
        // the selection and the single rating work on the same fluids.
        c.typology = 4, c.archives = 2, c.fluid[0] = 1, c.fluid[1] = 103;
        c.tIn[0] = 12, c.tOut[0] = 7, c.tEvap = 2, c.power_W = 30000, c.limit = 100;
    }

    // The same model rated on its own, as a host rates it.
    double ratedAlone(const module::SelectionResult& r) {
        // Builds a fresh exchanger from the result's key (database, maker, series, model) and
        // gives it the duty of the fixture's criteria; the EXPECT_DOUBLE_EQ in the first test
        // holds only if the selection rates with these same inputs.
        module::CScambiatoreLamiere ex(module->ctx());
        ex.LoadScambiatoreLamiere(r.model.database, r.model.maker, r.model.series, r.model.model);
        ex.TempIngresso(1)->setValue(12, "°C");
        ex.TempUscita(1)->setValue(7, "°C");
        ex.PortataFluido(1)->setValue(0, "m³/h");
        ex.TempEvaporazione()->setValue(2, "°C");
        ex.TempCondensazione()->setValue(45, "°C");
        ex.GradiSurriscaldamento()->setValue(5, "K");
        ex.GradiSottoraffreddamento()->setValue(3, "K");
        auto fluids = std::dynamic_pointer_cast<IFluidModule>(module->core->Module("THERMOLIB"));
        // A non-zero return is reported with the exchanger's own reason text, but the computed
        // power is still read and returned in watts.
        EXPECT_EQ(ex.CalcolaScambiatore(fluids->CreateFluid(1), fluids->CreateFluid(103)), 0) << ex.Esito().reason().text;
        return ex.PotenzaScambiataCalcolata()->value("W");
    }

    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    std::unique_ptr<StartedModule> module;
    std::unique_ptr<CSelezione> sel;
};

TEST_P(Selection, ListsTheModelsThatDoTheDutySmallestFirstWithTheirOwnFigures) {
    // More than one model must pass, so the ordering check in the loop compares at least one pair.
    ASSERT_GT(sel->Seleziona(), 1);
    const auto& listed = sel->selected();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(listed[i].model.name);
        EXPECT_GE(listed[i].power_W, 30000.0);
        EXPECT_TRUE(listed[i].exact);
        // Exact equality, not a tolerance: the listed figure must be the one a single rating of
        // the same model gives.
        EXPECT_DOUBLE_EQ(listed[i].power_W, ratedAlone(listed[i]));
        // Smallest first means surface_m2 never decreases along the list; equal surfaces are
        // allowed.
        if (i > 0) EXPECT_LE(listed[i - 1].surface_m2, listed[i].surface_m2);
    }
    // Every rejected model must carry a non-empty reason.
    for (const auto& r : sel->rejected()) EXPECT_FALSE(r.rejection.empty()) << r.model.name;
    EXPECT_TRUE(module->box.messages.empty()) << module->box.messages.front();
}

TEST_P(Selection, FiltersNarrowWhatIsRated) {
    sel->Seleziona();
    // The number of models rated under the base criteria, used below as an upper bound for each
    // narrowed run.
    const auto all = sel->selected().size() + sel->rejected().size();
    // Series and maker are taken from a model that passed, so those two filters still leave at
    // least that one.
    const auto first = sel->selected().front().model;
    struct Case {
        const char* what;
        std::function<void(module::SelectionCriteria&)> set;
        std::function<bool(const module::SelectionResult&)> holds;
    } cases[] = {
        {"series", [&](auto& c) { c.series = first.series; }, [&](const auto& r) { return r.model.series == first.series; }},
        {"manufacturer", [&](auto& c) { c.maker = first.maker; }, [&](const auto& r) { return r.model.maker == first.maker; }},
        {"condensers", [](auto& c) { c.typology = 3, c.tIn[0] = 30, c.tOut[0] = 35, c.tCond = 40; },
         [](const auto& r) { return r.model.typology == 3; }},
        {"water-side limit", [](auto& c) { c.maxDp_kPa[0] = 15; }, [](const auto& r) { return r.dp_kPa[0] <= 15; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        CSelezione narrowed(module->ctx());
        // Each case starts from a copy of the base criteria and changes one thing, so the cases do
        // not build on each other.
        narrowed.criteria() = sel->criteria();
        k.set(narrowed.criteria());
        narrowed.Seleziona();
        for (const auto& r : narrowed.selected()) EXPECT_TRUE(k.holds(r)) << r.model.name;
        // The condenser case rates a different typology, so its count is not bounded by the
        // evaporator total.
        if (std::string(k.what) != "condensers")
            EXPECT_LE(narrowed.selected().size() + narrowed.rejected().size(), all);
    }
    // The CUSTOMER archive alone holds no model yet.
    sel->criteria().archives = 1;
    // Nothing is rated at all: zero selected and no rejections either.
    EXPECT_EQ(sel->Seleziona(), 0);
    EXPECT_TRUE(sel->rejected().empty());
}

TEST_P(Selection, AModelWithAMacroIsRatedAndAHandedOverOneIsNot) {
    // The standard archive is opened directly so the chosen model's row can be changed behind the
    // module's back.
    auto standard = archives->openStandard();
    sel->Seleziona();
    const auto chosen = sel->selected().front().model;
    const auto power = sel->selected().front().power_W;
    standard->execute("UPDATE Tbl_Lamiere SET UsaScript = 2 WHERE IDEvPlate = ?", {chosen.model});
    sel->Seleziona();
    bool handedOver = false;
    for (const auto& r : sel->rejected())
        if (r.model.model == chosen.model) handedOver = r.rejection == "script_hand_over";
    EXPECT_TRUE(handedOver);
    // A macro that only prints: the model is rated as before.
    std::filesystem::create_directories(dir.path() / "LamiereMacro");
    // The macro file is placed in LamiereMacro under the temporary directory, and FileScript names
    // it.
    std::ofstream(dir.path() / "LamiereMacro" / "note.lua") << "print('rated')\n";
    standard->execute("UPDATE Tbl_Lamiere SET UsaScript = 1, FileScript = 'note.lua' WHERE IDEvPlate = ?", {chosen.model});
    sel->Seleziona();
    // The -1 start value makes the check at the end fail when the model is missing from the
    // selected list.
    double rated = -1;
    for (const auto& r : sel->selected())
        if (r.model.model == chosen.model) rated = r.power_W;
    for (const auto& r : sel->rejected())
        if (r.model.model == chosen.model) ADD_FAILURE() << r.rejection;
    EXPECT_DOUBLE_EQ(rated, power);
}

// engine_name gives each instance a readable name, so a failure shows which engine it came from.
INSTANTIATE_TEST_SUITE_P(Engines, Selection, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& i) { return engine_name(i.param); });

}  // namespace
}  // namespace lamiere::test
