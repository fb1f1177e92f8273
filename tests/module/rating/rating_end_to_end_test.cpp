// Ratings of delivered models with the reference host's fluids and physics: the numbers must be
// those of a real exchanger.
#include <cmath>

#include <pugixml.hpp>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using module::CScambiatoreLamiere;

// Rates models from a freshly created archive with the host's own fluid module, so results come
// from real properties rather than doubles. Each test gets its own temporary directory and its own
// started module.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        archives = std::make_unique<ArchivePair>(EngineKind::SQLite, dir);
        archives->createCurrent();
        module = std::make_unique<StartedModule>(*archives);
        ASSERT_TRUE(module->start());
        // Fluids and compressors come from the module registered as THERMOLIB. If that module is
        // not an IFluidModule, the cast yields nullptr and the test stops.
        fluids = std::dynamic_pointer_cast<IFluidModule>(module->core->Module("THERMOLIB"));
        ASSERT_NE(fluids, nullptr);
    }
    FluidoPtr fluid(int id) { return fluids->CreateFluid(id); }
    // Takes model, maker, series, while the loader wants a leading 0 and then maker, series,
    // model; keep that mapping when adding calls.
    std::shared_ptr<CScambiatoreLamiere> load(int model, int maker, int series) {
        auto ex = std::make_shared<CScambiatoreLamiere>(module->ctx());
        ex->LoadScambiatoreLamiere(0, maker, series, model);
        return ex;
    }
    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    std::unique_ptr<StartedModule> module;
    std::shared_ptr<IFluidModule> fluids;
};

TEST_F(EndToEnd, SinglePhaseHotToColdWater) {
    auto ex = load(4, 1, 1);
    ex->TempIngresso(1)->setValue(60, "°C");
    ex->PortataFluido(1)->setValue(2.0, "m³/h");
    ex->TempIngresso(2)->setValue(20, "°C");
    ex->PortataFluido(2)->setValue(2.0, "m³/h");
    // On a non-zero code, the first box message, if any, explains it.
    ASSERT_EQ(ex->CalcolaScambiatore(fluid(1), fluid(1)), 0) << (module->box.messages.empty() ? "" : module->box.messages[0]);
    double q = ex->PotenzaScambiataCalcolata()->value("W");
    double tOut = ex->TempUscita(1)->value("°C");
    EXPECT_GT(q, 1000);
    EXPECT_GT(tOut, 20);
    EXPECT_LT(tOut, 60);
    // The primary side's own energy balance: Q = m cp dT.
    double m = 2.0 / 3600 * 983.0;  // kg/s of water near 50 °C
    EXPECT_NEAR(q, m * 4181 * (60 - tOut), 0.03 * q);
    double u = ex->CoeffGlobaleScambio()->value("W/(m² K)");
    // The overall coefficient must sit below each side's own coefficient, because the two side
    // resistances add in series.
    EXPECT_LT(u, ex->CoeffScambioParziale(1)->value("W/(m² K)"));
    EXPECT_LT(u, ex->CoeffScambioParziale(2)->value("W/(m² K)"));
    EXPECT_GT(ex->PerditeCarico(1)->value("kPa"), 0);
    EXPECT_TRUE(module->box.messages.empty());
}

TEST_F(EndToEnd, EvaporatorChillsWaterAndMorePlatesGiveMore) {
    double previous = 0;
    // A fresh model per plate count keeps one rating's outputs from seeding the next. The outlet
    // set to 0 together with a given flow is replaced by the computed one, which must lie between
    // the 2 °C evaporating temperature and the 12 °C inlet.
    for (int plates : {20, 40, 80}) {
        auto ex = load(54, 2, 5);
        ex->setPlateNumber(plates);
        ex->TempIngresso(1)->setValue(12, "°C");
        ex->TempUscita(1)->setValue(0, "°C");
        ex->PortataFluido(1)->setValue(3.0, "m³/h");
        ex->TempEvaporazione()->setValue(2, "°C");
        ex->TempCondensazione()->setValue(45, "°C");
        ex->GradiSurriscaldamento()->setValue(5, "°C");
        ex->GradiSottoraffreddamento()->setValue(3, "°C");
        ASSERT_EQ(ex->CalcolaScambiatore(fluid(1), fluid(103)), 0)
            << (module->box.messages.empty() ? "" : module->box.messages[0]);
        double q = ex->PotenzaScambiataCalcolata()->value("W");
        double tOut = ex->TempUscita(1)->value("°C");
        EXPECT_GT(tOut, 2);
        EXPECT_LT(tOut, 12);
        // Power must never fall as the plate count doubles.
        EXPECT_GE(q, previous);
        previous = q;
    }
    // After the loop, previous holds the 80-plate result, which must exceed 5 kW.
    EXPECT_GT(previous, 5000);
}

TEST_F(EndToEnd, CondenserAndItsFailureWhenWaterIsTooHot) {
    auto ex = load(21, 1, 2);
    ex->TempIngresso(1)->setValue(30, "°C");
    ex->TempUscita(1)->setValue(35, "°C");
    ex->TempCondensazione()->setValue(40, "°C");
    ex->TempEvaporazione()->setValue(0, "°C");
    ex->GradiSurriscaldamento()->setValue(5, "°C");
    ex->GradiSottoraffreddamento()->setValue(3, "°C");
    // Both water temperatures are given and no flow is set, so circuit 1's flow is the unknown and
    // must come back positive.
    ASSERT_EQ(ex->CalcolaScambiatore(fluid(1), fluid(103)), 0) << (module->box.messages.empty() ? "" : module->box.messages[0]);
    EXPECT_GT(ex->PotenzaScambiataCalcolata()->value("W"), 1000);
    EXPECT_GT(ex->PortataFluido(1)->value("m³/h"), 0);
    // Water entering above the condensing temperature cannot condense anything.
    ex->TempIngresso(1)->setValue(50, "°C");
    ex->TempUscita(1)->setValue(55, "°C");
    // Only the water temperatures change, on the same object. Water at 50 °C against 40 °C
    // condensing must give the failure code 2.
    EXPECT_EQ(ex->CalcolaScambiatore(fluid(1), fluid(103)), 2);
}

TEST_F(EndToEnd, ComputedOutletsGiveTheSameRatingAsTheSameOutletsGiven) {
    // Properties at the bulk mean: rating with the flows (outlets computed) and then with the
    // outlets it found (flow computed on circuit 1) describes one exchanger state.
    auto byFlow = load(4, 1, 1);
    byFlow->TempIngresso(1)->setValue(60, "°C");
    byFlow->PortataFluido(1)->setValue(2.0, "m³/h");
    byFlow->TempIngresso(2)->setValue(20, "°C");
    byFlow->PortataFluido(2)->setValue(2.0, "m³/h");
    ASSERT_EQ(byFlow->CalcolaScambiatore(fluid(1), fluid(1)), 0) << byFlow->Esito().reason().text;
    const double t1 = byFlow->TempUscita(1)->value("°C"), t2 = byFlow->TempUscita(2)->value("°C");
    EXPECT_GT(t2, 20);
    EXPECT_LT(t2, t1 + 1e-9 + 40);  // the circuit-2 outlet is a result now
    auto byOutlet = load(4, 1, 1);
    byOutlet->TempIngresso(1)->setValue(60, "°C");
    byOutlet->TempUscita(1)->setValue(t1, "°C");
    // A flow of 0 with the outlet given makes circuit 1's flow the unknown. It must come back
    // within 0.2 % of the 2.0 m³/h the first rating used, and the power within 0.2 % as well.
    byOutlet->PortataFluido(1)->setValue(0.0, "m³/h");
    byOutlet->TempIngresso(2)->setValue(20, "°C");
    byOutlet->PortataFluido(2)->setValue(2.0, "m³/h");
    ASSERT_EQ(byOutlet->CalcolaScambiatore(fluid(1), fluid(1)), 0) << byOutlet->Esito().reason().text;
    EXPECT_NEAR(byOutlet->PortataFluido(1)->value("m³/h"), 2.0, 2.0 * 2e-3);
    EXPECT_NEAR(byOutlet->PotenzaScambiataCalcolata()->value("W"), byFlow->PotenzaScambiataCalcolata()->value("W"),
                2e-3 * byFlow->PotenzaScambiataCalcolata()->value("W"));
}

TEST_F(EndToEnd, OutcomeOfARatingNamesItsReasonOrItsWarnings) {
    // Each case builds a fresh evaporator. A flow of 0 leaves the flow to be computed from the
    // given outlet.
    auto evaporator = [&](double tOut, double flow, double tEvap) {
        auto ex = load(54, 2, 5);
        ex->TempIngresso(1)->setValue(12, "°C");
        ex->TempUscita(1)->setValue(tOut, "°C");
        ex->PortataFluido(1)->setValue(flow, "m³/h");
        ex->TempEvaporazione()->setValue(tEvap, "°C");
        ex->TempCondensazione()->setValue(45, "°C");
        ex->GradiSurriscaldamento()->setValue(5, "°C");
        ex->GradiSottoraffreddamento()->setValue(3, "°C");
        return ex;
    };
    struct Case {
        const char* why;
        double tOut, flow, tEvap;
        int code;
        const char* reason;
        const char* warning;
    } cases[] = {
        {"water given to leave below its freezing point", -0.5, 0, -10, 2, "freezing", ""},
        {"water computed to leave below its freezing point", 0, 30, -10, 2, "freezing", ""},
        {"a flow under the model's smallest", 0, 2.0, 2, 0, "", "flow_range"},
        {"12 to 7 °C against -10 °C: a flood of water", 7, 0, -10, 0, "", "liquid_velocity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto ex = evaporator(c.tOut, c.flow, c.tEvap);
        const int code = ex->CalcolaScambiatore(fluid(1), fluid(103));
        EXPECT_EQ(code, c.code) << ex->Esito().reason().text;
        EXPECT_EQ(ex->Esito().reason().code, c.reason);
        // A failed case must carry a non-empty reason, repeated by the MotivoFallimento property,
        // and must leave the power at 0.
        if (c.code == 2) {
            EXPECT_FALSE(ex->Esito().reason().text.empty());
            EXPECT_EQ(ex->get("MotivoFallimento").toString(), ex->Esito().reason().text);
            EXPECT_EQ(ex->PotenzaScambiataCalcolata()->value("W"), 0.0);
        }
        // Warnings are searched by 1-based index up to NumeroAvvisi; an empty expected warning
        // skips the search.
        if (c.warning[0]) {
            bool found = false;
            const int n = ex->get("NumeroAvvisi").toInt();
            for (int i = 1; i <= n; ++i) found = found || ex->get("CodiceAvviso", {Variant(i)}).toString() == c.warning;
            EXPECT_TRUE(found) << c.warning;
        }
    }
}

TEST_F(EndToEnd, AFullDocumentRatesWithItsOwnFactorsAndTables) {
    // Cobalto C20-30 rates R410A through its geometry's polynomial and its own factor set.
    auto duty = [](CScambiatoreLamiere& ex) {
        ex.TempIngresso(1)->setValue(30, "°C");
        ex.TempUscita(1)->setValue(35, "°C");
        ex.TempCondensazione()->setValue(40, "°C");
        ex.TempEvaporazione()->setValue(0, "°C");
        ex.GradiSurriscaldamento()->setValue(5, "K");
        ex.GradiSottoraffreddamento()->setValue(3, "K");
    };
    auto original = load(17, 1, 2);
    original->LoadFattoriScambiatoreLamiere(0, 1, 2, 17, 103);
    original->GeometriaLamiera()->LoadFattoriGeometriaLamiera(original->GeometriaLamiera()->Description(), 3, 103);
    pugi::xml_document doc;
    // The document is saved before any duty is set. It therefore holds the model together with its
    // factor set and geometry factors for fluid 103, exactly as loaded from the archive.
    ASSERT_TRUE(original->XMLFullSave(doc, "Scambiatore"));
    duty(*original);
    ASSERT_EQ(original->CalcolaScambiatore(fluid(1), fluid(103)), 0) << original->Esito().reason().text;
    const double power = original->PotenzaScambiataCalcolata()->value("W");
    // The archive changes afterwards: the document does not see it.
    auto db = archives->openStandard();
    // The model's HeatLoadGlobal and the geometry's B01 are halved in the standard archive after
    // saving.
    db->execute("UPDATE Tbl_FattoriScambiatori SET HeatLoadGlobal = HeatLoadGlobal * 0.5 WHERE Scambiatore = 'Cobalto C20-30'");
    db->execute("UPDATE Tbl_TabellaPolinomiali SET B01 = B01 * 0.5 WHERE Descrizione = 'VD-C20/45'");
    CScambiatoreLamiere fromDocument(module->ctx());
    ASSERT_TRUE(fromDocument.XMLFullLoad(doc.document_element()));
    duty(fromDocument);
    ASSERT_EQ(fromDocument.CalcolaScambiatore(fluid(1), fluid(103)), 0) << fromDocument.Esito().reason().text;
    // Agreement to 1e-9 relative shows the rating used only what the document carried.
    EXPECT_NEAR(fromDocument.PotenzaScambiataCalcolata()->value("W"), power, 1e-9 * power);
    // The same model from the archive does see it.
    auto fresh = load(17, 1, 2);
    duty(*fresh);
    ASSERT_EQ(fresh->CalcolaScambiatore(fluid(1), fluid(103)), 0);
    // Rated from the altered archive, the power must drop by more than 5 %.
    EXPECT_LT(fresh->PotenzaScambiataCalcolata()->value("W"), 0.95 * power);
}

TEST_F(EndToEnd, BalancedEvaporatorConverges) {
    // Pick a pack and a compressor whose balance lies inside the search interval: the exchanger
    // must out-pull the compressor at -20 °C and fall short of it at 0 °C.
    auto duty = [&](int plates) {
        auto ex = load(54, 2, 5);
        ex->setPlateNumber(plates);
        ex->TempIngresso(1)->setValue(12, "°C");
        ex->TempUscita(1)->setValue(0, "°C");
        ex->PortataFluido(1)->setValue(2.0, "m³/h");
        ex->TempCondensazione()->setValue(45, "°C");
        ex->GradiSurriscaldamento()->setValue(5, "°C");
        ex->GradiSottoraffreddamento()->setValue(3, "°C");
        return ex;
    };
    std::shared_ptr<CScambiatoreLamiere> ex;
    CompressorePtr comp;
    std::int32_t count = 1;
    // Tries one and then two units, two compressors and growing packs. It keeps the first
    // combination whose residual is positive at -20 °C and negative at 0 °C. Once one is kept,
    // each later inner loop breaks on its first pass, so the choice is not overwritten.
    for (std::int32_t n : {1, 2})
        for (const char* name : {"CX-S410-18", "CX-S410-10"})
            for (int plates : {10, 14, 20, 30, 40}) {
                if (ex) break;
                auto c = fluids->CreateCompressor(name);
                ASSERT_NE(c, nullptr) << name;
                // Each probe uses a fresh model, so neither end of the interval sees the other's
                // outputs.
                float cold = duty(plates)->CalcolaScostamento(-20, fluid(1), fluid(103), c, n);
                float warm = duty(plates)->CalcolaScostamento(0, fluid(1), fluid(103), c, n);
                if (cold > 0 && warm < 0) {
                    ex = duty(plates);
                    comp = c;
                    count = n;
                }
            }
    ASSERT_NE(ex, nullptr) << "no pack of this series balances one of the R410A compressors between -20 and 0 °C";
    // With a compressor given, the rating searches for the balance and then rates at the
    // temperature it found.
    ASSERT_EQ(ex->CalcolaScambiatore(fluid(1), fluid(103), comp, count), 0) << ex->Esito().reason().text;
    double t = ex->TempEvaporazione()->value("°C");
    EXPECT_GT(t, -20);
    EXPECT_LT(t, 0);
    double q = ex->PotenzaScambiataCalcolata()->value("W");
    double capacity = 0, power = 0, third = 0;
    float tt = static_cast<float>(t);
    std::int32_t n = count;
    // The compressor is asked again at the found temperature, with 45 °C condensing; the
    // exchanger's power must match its capacity within 2 %.
    comp->CalcolaCompressore(tt, 45, capacity, power, third, n);
    EXPECT_GT(q, 0);
    EXPECT_NEAR(q, capacity, 0.02 * capacity);
    // The search rated every trial on the duty it was given: the outlet is the computed one of
    // the final rating, not a leftover of a trial.
    EXPECT_GT(ex->TempUscita(1)->value("°C"), t);
    EXPECT_LT(ex->TempUscita(1)->value("°C"), 12);
}

}  // namespace
}  // namespace lamiere::test
