// What the rating hands to the calculation function and takes back, checked with recording
// doubles on the delivered archive.
#include "hostapi/rating_vector.h"
#include <cmath>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/rating/rating_doubles.h"
#include "support/test_support.h"

namespace lamiere::module {
// Calls the balance search directly, with a tolerance of 0.1 and one compressor unit, and returns
// its outcome code. The outcome starts at -1, so a search that never sets it shows as -1.
struct BalanceAccess {
    static std::int16_t search(CScambiatoreLamiere& ex, float& T, float t1, float t2, std::int16_t steps,
                               const FluidoPtr& p, const FluidoPtr& s, const CompressorePtr& c) {
        std::int16_t outcome = -1;
        ex.CalcolaEquilibrioEvaporatoreCompressore(T, t1, t2, 0.1f, steps, outcome, p, s, c, 1);
        return outcome;
    }
};
}  // namespace lamiere::module

namespace lamiere::test {
namespace {

using module::CScambiatoreLamiere;

// Delivered demo models: id, manufacturer, series, typology.
struct Demo {
    int model, maker, series, typology;
};
// The first test asserts that typology 1 calls SCPFF, typology 3 calls SCPCO and typology 4 calls
// SCPEV.
constexpr Demo kSinglePhase{4, 1, 1, 1}, kCondenser{17, 1, 2, 3}, kEvaporator{30, 1, 3, 4};
constexpr int kR410A = 103, kWater = 1;

class Rating : public ::testing::Test {
protected:
    void SetUp() override {
        archives = std::make_unique<ArchivePair>(EngineKind::SQLite, dir);
        archives->createCurrent();
        module = std::make_unique<StartedModule>(*archives);
        functions = std::make_shared<RecordingFunctions>();
        // The recording functions are installed before start, so every rating in the test reaches
        // them.
        module->core->setFunctions(functions);
        ASSERT_TRUE(module->start());
    }

    // Besides loading the model, this checks the typology against the Demo entry and loads the
    // factor set for the given refrigerant id.
    std::shared_ptr<CScambiatoreLamiere> load(const Demo& d, int refrigerant) {
        auto ex = std::make_shared<CScambiatoreLamiere>(module->ctx());
        ex->LoadScambiatoreLamiere(0, d.maker, d.series, d.model);
        EXPECT_EQ(ex->IdTipo(), d.typology);
        ex->LoadFattoriScambiatoreLamiere(0, d.maker, d.series, d.model, refrigerant);
        return ex;
    }
    FluidoPtr water() { return std::make_shared<FixedFluid>(1, kWater); }
    // Kind 7 with T1 = 1.5 °C and T2 = 2.5 °C; these come back in input slots 116 and 115.
    std::shared_ptr<FixedFluid> refrigerant() { return std::make_shared<FixedFluid>(7, kR410A, 1.5, 2.5); }

    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    std::unique_ptr<StartedModule> module;
    std::shared_ptr<RecordingFunctions> functions;
};

TEST_F(Rating, CommonInputsForEveryTypology) {
    for (const Demo& d : {kSinglePhase, kCondenser, kEvaporator}) {
        SCOPED_TRACE(d.model);
        // The logs are cleared per model, so inputs[0] is that model's only call.
        functions->inputs.clear();
        functions->calls.clear();
        auto ex = load(d, d.typology == 1 ? kWater : kR410A);
        auto& g = *ex->GeometriaLamiera();
        // Every factor gets a distinct value so each slot can be traced to its source. 1.1
        // multiplies the plate surface in slot 25, and 1.3 scales only the PT and PL friction
        // coefficients, in slots 31 and 35.
        ex->setFattoreScambiatore(1.1);
        ex->setFattorePDScambiatore(1.3);
        ex->setHeatTransferCoefPT(1, 0.91);
        ex->setFrictionCoefPT(1, 0.92);
        ex->setHeatTransferCoefST(1, 0.93);
        ex->setFrictionCoefST(1, 0.94);
        ex->setHeatTransferCoefPL(1, 0.95);
        ex->setFrictionCoefPL(1, 0.96);
        ex->setHeatTransferCoefSL(1, 0.97);
        ex->setFrictionCoefSL(1, 0.98);
        ex->TempIngresso(1)->setValue(12.0, "°C");
        ex->TempUscita(1)->setValue(7.0, "°C");
        ex->PortataFluido(1)->setValue(2.5, "m³/h");
        ex->FattoreSporcamento(1)->setValue(0.0001, "(m² K)/W");
        auto sec = d.typology == 1 ? water() : FluidoPtr(refrigerant());
        EXPECT_EQ(ex->CalcolaScambiatore(water(), sec), 0);
        ASSERT_EQ(functions->inputs.size(), 1u);
        const auto& in = functions->inputs[0];
        EXPECT_EQ(functions->calls[0], d.typology == 1 ? "SCPFF" : d.typology == 3 ? "SCPCO" : "SCPEV");
        EXPECT_EQ(in[1], d.typology);
        EXPECT_EQ(in[2], 2.0);
        EXPECT_DOUBLE_EQ(in[4], 12.0);
        EXPECT_DOUBLE_EQ(in[6], 7.0);
        EXPECT_DOUBLE_EQ(in[8], 2.5);
        // Slots 16 to 19 carry the primary fluid's P1..P4, which are 1001..1004.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(in[16 + static_cast<std::size_t>(i)], 1001 + i);
        EXPECT_NEAR(in[25], g.PlateSurface()->value("m²") * 1.1, 1e-12);
        EXPECT_EQ(in[26], g.PlateLenght()->value("mm"));
        EXPECT_EQ(in[27], g.PlateWidth()->value("mm"));
        EXPECT_EQ(in[28], g.PlateChannel()->value("mm"));
        // The plate angle is coded: 30° → 1, 45° → 2, any other angle → 3.
        EXPECT_EQ(in[29], g.PlateAngle() == 30 ? 1.0 : g.PlateAngle() == 45 ? 2.0 : 3.0);
        EXPECT_DOUBLE_EQ(in[30], 0.91);
        EXPECT_DOUBLE_EQ(in[31], 0.92 * 1.3);
        EXPECT_DOUBLE_EQ(in[32], 0.93);
        EXPECT_DOUBLE_EQ(in[33], 0.94);
        EXPECT_DOUBLE_EQ(in[34], 0.95);
        EXPECT_DOUBLE_EQ(in[35], 0.96 * 1.3);
        EXPECT_DOUBLE_EQ(in[36], 0.97);
        EXPECT_DOUBLE_EQ(in[37], 0.98);
        EXPECT_EQ(in[44], ex->NumberOfPassages(1));
        EXPECT_EQ(in[45], ex->NumberOfPassages(2));
        EXPECT_EQ(in[46], ex->PlateNumber());
        // The thickness is handed over in metres, as mm / 1000.
        EXPECT_NEAR(in[62], g.PlateThickness()->value("mm") / 1000.0, 1e-15);
        EXPECT_EQ(in[63], 13.0);
        EXPECT_EQ(in[101], 1.0);
        EXPECT_GT(in[117], 0.0);
        if (d.typology == 1) {
            EXPECT_EQ(in[20], 1001);
            EXPECT_EQ(in[23], 1004);
            EXPECT_EQ(in[64], 88);
        } else {
            EXPECT_EQ(in[116], 1.5);  // T1
            EXPECT_EQ(in[115], 2.5);  // T2
            // Subtracting 500 gives back the property code. 522 is code 22, 528000 is code 28 ×
            // 1000, and 531 / 1e7 is code 31 divided by 1e7.
            const std::pair<int, double> codes[] = {{48, 522}, {49, 532}, {50, 528000}, {51, 530 / 1.0E7},
                                                    {52, 523}, {53, 533}, {54, 529000}, {55, 531 / 1.0E7},
                                                    {56, 525}, {57, 524}, {58, 538},    {59, 537}};
            for (auto [index, value] : codes) EXPECT_DOUBLE_EQ(in[static_cast<std::size_t>(index)], value) << index;
            // Slots 81 to 100 carry property codes 1 to 20, that is 501 to 520.
            for (int c = 1; c <= 20; ++c) EXPECT_EQ(in[static_cast<std::size_t>(80 + c)], 500 + c);
        }
    }
}

struct PolCase {
    Demo demo;
    int usaPol;
    double code64;
};

// Runs the same checks for the condenser and the evaporator at UsaPol 0, 1 and 2, each case with
// the slot-64 value it must produce.
class RatingByPolynomialUse : public Rating, public ::testing::WithParamInterface<PolCase> {};

TEST_P(RatingByPolynomialUse, CorrelationSourceAndDatabaseCoefficients) {
    auto [d, usaPol, code64] = GetParam();
    auto ex = load(d, kR410A);
    auto& g = *ex->GeometriaLamiera();
    ex->setUsaPol(1, usaPol);
    ex->PotenzaRichiesta()->setValue(12000, "W");
    ex->setFFactor(0.00007);
    ex->setRiduzioneAreaCollettori(0.03);
    ex->setHeatLoadGlobal(1, 1.07);
    ASSERT_EQ(ex->CalcolaScambiatore(water(), refrigerant()), 0);
    const auto& in = functions->inputs.at(0);
    EXPECT_EQ(in[64], code64);
    const bool cond = d.typology == 3;
    // On a condenser, HeatLoadGlobal lands in slot 123, the inlet connection in 124 and the
    // header-area reduction in 125. Otherwise HeatLoadGlobal goes to 66, the reduction to 123, and
    // property codes 21 and 35 to slots 67 and 68.
    EXPECT_DOUBLE_EQ(in[cond ? 123 : 66], 1.07);
    if (cond) {
        EXPECT_EQ(in[124], g.InletConnection(1)->value("mm"));
        EXPECT_DOUBLE_EQ(in[125], 0.03);
    } else {
        EXPECT_DOUBLE_EQ(in[123], 0.03);
        EXPECT_EQ(in[67], 521);
        EXPECT_EQ(in[68], 535);
    }
    // Only the code-99 case, the condenser at UsaPol 0, hands the required power and FFactor over
    // in slots 3 and 38.
    if (code64 == 99) {
        EXPECT_EQ(in[3], 12000);
        EXPECT_DOUBLE_EQ(in[38], 0.00007);
    }
    // At UsaPol 1, a condenser gets the geometry's twelve B0 coefficients in slots 103..114, with
    // slot 65 at 0.
    if (usaPol == 1 && cond) {
        EXPECT_EQ(in[65], 0.0);
        for (int i = 1; i <= 12; ++i) EXPECT_EQ(in[static_cast<std::size_t>(102 + i)], g.B0(i));
        EXPECT_EQ(in[117], 1.0);
    }
    if (usaPol >= 1 && !cond) {
        EXPECT_EQ(in[103], g.Xp());
        EXPECT_EQ(in[104], g.Yp());
        EXPECT_EQ(in[105], g.Rp());
        // Evaluating the geometry coefficients records the plate count they were made for.
        EXPECT_EQ(ex->UltimoPlateNumber(), ex->PlateNumber());
    }
    // At UsaPol 2, a condenser clears slots 103..114 and instead fills 65 with 1, and 66, 71 and
    // 77 from the geometry.
    if (usaPol == 2 && cond) {
        EXPECT_EQ(in[65], 1.0);
        EXPECT_EQ(in[66], g.Xp());
        EXPECT_EQ(in[71], g.CH_Turbolento());
        EXPECT_EQ(in[77], g.E1());
        for (std::size_t i = 103; i <= 114; ++i) EXPECT_EQ(in[i], 0.0);
    }
    if (usaPol == 2 && !cond) {
        EXPECT_EQ(in[71], g.CH_Turbolento());
        EXPECT_EQ(in[75], g.Reynolds_Minimo());
        EXPECT_EQ(in[76], g.E0());
        EXPECT_EQ(in[77], g.E1());
    }
    if (usaPol == 2) {
        EXPECT_EQ(in[119], g.CH_Turbolento_FA());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RatingByPolynomialUse,
                         ::testing::Values(PolCase{kCondenser, 0, 99}, PolCase{kCondenser, 1, 98}, PolCase{kCondenser, 2, 98},
                                           PolCase{kEvaporator, 0, 88}, PolCase{kEvaporator, 1, 98},
                                           PolCase{kEvaporator, 2, 98}));

TEST_F(Rating, OutputsAreScaledIntoTheResultMeasures) {
    // The same fixed outputs are returned for every call, so each assertion traces one slot to one
    // result measure.
    functions->respond = [](const std::string&, const std::vector<double>&, std::vector<double>& out) {
        out[1] = 20000;
        out[2] = 1.8;
        out[3] = 2500;
        out[4] = 4.4;
        out[6] = 6.5;
        out[14] = 3.4;
        out[18] = 7000;
        out[19] = 6000;
        out[20] = 2.1;
        out[21] = 0.9;
        out[39] = 1500;
        out[40] = 800;
    };
    // For 0, 1 and 2 refrigerant circuits, power and flow are divided by the circuit count, with 0
    // treated as 1. For example, 20000 W over 2 circuits gives 10000 W. Surface, coefficients and
    // pressure drops are not divided.
    for (int circuits : {0, 1, 2}) {
        SCOPED_TRACE(circuits);
        auto ex = load(kEvaporator, kR410A);
        ex->setInNCircFrigoriferi(circuits);
        ex->TempIngresso(1)->setValue(12, "°C");
        ex->TempUscita(1)->setValue(0, "°C");
        ASSERT_EQ(ex->CalcolaScambiatore(water(), refrigerant()), 0);
        double n = circuits == 0 ? 1 : circuits;
        EXPECT_DOUBLE_EQ(ex->PotenzaScambiataCalcolata()->value("W"), 20000 / n);
        EXPECT_DOUBLE_EQ(ex->PortataFluido(1)->value("m³/h"), 3.4 / n);
        EXPECT_DOUBLE_EQ(ex->SuperficieScambio()->value("m²"), 1.8);
        EXPECT_DOUBLE_EQ(ex->CoeffGlobaleScambio()->value("W/(m² K)"), 2500);
        // Slot 19 fills side 1's coefficient and slot 18 fills side 2's.
        EXPECT_DOUBLE_EQ(ex->CoeffScambioParziale(1)->value("W/(m² K)"), 6000);
        EXPECT_DOUBLE_EQ(ex->CoeffScambioParziale(2)->value("W/(m² K)"), 7000);
        EXPECT_DOUBLE_EQ(ex->DTML()->value("K"), 4.4);
        EXPECT_DOUBLE_EQ(ex->DTML()->value("°C"), 4.4);  // a difference: the same step, no offset
        // Slots 20 and 21 are in steps of 10 kPa, so 2.1 → 21 kPa and 0.9 → 9 kPa. Slot 39 is in
        // Pa, so 1500 → 1.5 kPa.
        EXPECT_DOUBLE_EQ(ex->PerditeCarico(1)->value("kPa"), 21);
        EXPECT_DOUBLE_EQ(ex->PerditeCarico(2)->value("kPa"), 9);
        EXPECT_DOUBLE_EQ(ex->PerditeCaricoBocchelli(1)->value("kPa"), 1.5);
        EXPECT_DOUBLE_EQ(ex->NrReynolds(), 800);
        // The outlet was 0 before the rating: it takes the computed one.
        EXPECT_DOUBLE_EQ(ex->TempUscita(1)->value("°C"), 6.5);
    }
}

TEST_F(Rating, DifferencesOfTemperatureHaveNoOffset) {
    auto ex = load(kEvaporator, kR410A);
    struct Case {
        MeasurePtr m;
        const char* what;
    } cases[] = {{ex->GradiSurriscaldamento(), "superheat"}, {ex->GradiSottoraffreddamento(), "subcooling"},
                 {ex->DTML(), "mean difference"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // As a difference, 5 K is 9 °F, and 18 °F back is 10 K; no absolute offset enters.
        c.m->setValue(5, "K");
        EXPECT_DOUBLE_EQ(c.m->value("K"), 5.0);
        EXPECT_DOUBLE_EQ(c.m->value("°C"), 5.0);
        EXPECT_NEAR(c.m->value("°F"), 9.0, 1e-12);
        c.m->setValue(18, "°F");
        EXPECT_NEAR(c.m->value("K"), 10.0, 1e-12);
    }
    // The superheat reaches the calculation function as the difference written.
    ex->GradiSurriscaldamento()->setValue(9, "°F");
    ex->CalcolaScambiatore(water(), refrigerant());
    ASSERT_FALSE(functions->inputs.empty());
    // A superheat of 9 °F reaches slot 15 as 5.
    EXPECT_NEAR(functions->inputs.back()[15], 5.0, 1e-9);
}

TEST_F(Rating, OutputMappingReadsEverySlotInItsOwnUnit) {
    // Slots 20 and 21 hold pressure drops in units of 10 kPa; the mapping says so.
    auto ex = load(kCondenser, kR410A);
    auto out = ex->OutputMapping(3);
    ASSERT_NE(out, nullptr);
    std::vector<double> v(rv::kOutputs, 0.0);
    v[rv::out::kPrimaryDp_10kPa] = 0.5;
    v[rv::out::kSecondaryDp_10kPa] = 0.25;
    v[rv::out::kMeanDt_K] = 6.0;
    v[rv::out::kPrimaryPortDp_Pa] = 700;
    // WriteVector turns slots into measures and FillVector turns them back. Both directions must
    // use the same 10 kPa step, so 0.5 → 5 kPa → 0.5.
    out->WriteVector(v);
    EXPECT_DOUBLE_EQ(ex->PerditeCarico(1)->value("kPa"), 5.0);
    EXPECT_DOUBLE_EQ(ex->PerditeCarico(2)->value("kPa"), 2.5);
    EXPECT_DOUBLE_EQ(ex->DTML()->value("K"), 6.0);
    EXPECT_DOUBLE_EQ(ex->PerditeCaricoBocchelli(1)->value("kPa"), 0.7);
    std::vector<double> back(rv::kOutputs, 0.0);
    out->FillVector(back);
    EXPECT_DOUBLE_EQ(back[rv::out::kPrimaryDp_10kPa], 0.5);
    EXPECT_DOUBLE_EQ(back[rv::out::kSecondaryDp_10kPa], 0.25);
}

TEST_F(Rating, HostFlaggedFailureGivesCodeTwo) {
    // Slot 42 at 99 alone turns the rating into code 2, even though every other output is 0.
    functions->respond = [](const std::string&, const std::vector<double>&, std::vector<double>& out) { out[42] = 99; };
    auto ex = load(kCondenser, kR410A);
    EXPECT_EQ(ex->CalcolaScambiatore(water(), refrigerant()), 2);
}

TEST_F(Rating, InvalidModelOrGeometryIsRefusedWithoutACall) {
    struct Case {
        const char* what;
        std::function<void(CScambiatoreLamiere&)> spoil;
    } cases[] = {
        {"angle 40", [](CScambiatoreLamiere& e) { e.GeometriaLamiera()->setPlateAngle(40); }},
        {"no name", [](CScambiatoreLamiere& e) { e.setDescription(""); }},
        {"no plates", [](CScambiatoreLamiere& e) { e.setPlateNumber(0); }},
        {"no passes", [](CScambiatoreLamiere& e) { e.setNumberOfPassages(2, 0); }},
        {"flat channel", [](CScambiatoreLamiere& e) { e.GeometriaLamiera()->PlateChannel()->setValue(0, "mm"); }},
        {"geometry unnamed", [](CScambiatoreLamiere& e) { e.GeometriaLamiera()->setDescription(""); }},
    };
    // Each spoiled field on its own must make the rating refuse with code 2 before the calculation
    // function is called.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        functions->calls.clear();
        auto ex = load(kCondenser, kR410A);
        c.spoil(*ex);
        EXPECT_EQ(ex->CalcolaScambiatore(water(), refrigerant()), 2);
        EXPECT_TRUE(functions->calls.empty());
    }
}

TEST_F(Rating, PlateCountRoundsHalvesToEvenAndNeverBelowTwo) {
    struct Case {
        int plates;
        double factor;
        double expected;
    } cases[] = {{1, 1.0, 2}, {31, 0.5, 16}, {33, 0.5, 16}, {30, 1.0, 30}, {3, 0.5, 2}, {25, 1.1, 28}};
    // The rating sends plates × factor, rounded half to even, and never less than 2. So 31 × 0.5 =
    // 15.5 → 16, 33 × 0.5 = 16.5 → 16, 25 × 1.1 = 27.5 → 28, and 1 → 2.
    for (const auto& c : cases) {
        functions->inputs.clear();
        auto ex = load(kSinglePhase, kWater);
        ex->setPlateNumber(c.plates);
        ex->setFattoreLamiere(c.factor);
        ASSERT_EQ(ex->CalcolaScambiatore(water(), water()), 0);
        EXPECT_EQ(functions->inputs.at(0)[46], c.expected) << c.plates << " x " << c.factor;
    }
}

TEST_F(Rating, ScriptHandOverStopsBeforeAnythingIsComputed) {
    auto ex = load(kCondenser, kR410A);
    // With UsaScript at 5, the rating returns 0 without calling the function or asking the fluid
    // for a state, and the preset 123 W is left as it was.
    ex->UsaScript = 5;
    ex->PotenzaScambiataCalcolata()->setValue(123, "W");
    auto sec = refrigerant();
    EXPECT_EQ(ex->CalcolaScambiatore(water(), sec), 0);
    EXPECT_TRUE(functions->calls.empty());
    EXPECT_TRUE(sec->modes.empty());
    EXPECT_EQ(ex->PotenzaScambiataCalcolata()->value("W"), 123);
}

TEST_F(Rating, FluidStatesFollowTheirKindsAndTheTypology) {
    auto ex = load(kEvaporator, kR410A);
    // A primary of kind 3 is initialised, marked not elaborated and asked for state mode 0. The
    // refrigerant secondary gets mode 4 in an evaporator and mode 3 in a condenser.
    auto prim = std::make_shared<FixedFluid>(3, 1);
    auto sec = refrigerant();
    ASSERT_EQ(ex->CalcolaScambiatore(prim, sec), 0);
    EXPECT_EQ(prim->calls, (std::vector<std::string>{"InizializzaFluido", "Elaborated=False"}));
    EXPECT_EQ(prim->modes, std::vector<std::int32_t>{0});
    EXPECT_EQ(prim->positions[0], "111000000");  // inlet, outlet copy, pressure
    EXPECT_EQ(sec->modes, std::vector<std::int32_t>{4});
    EXPECT_EQ(sec->positions[0], "001111100");
    auto cond = load(kCondenser, kR410A);
    auto sec2 = refrigerant();
    ASSERT_EQ(cond->CalcolaScambiatore(water(), sec2), 0);
    EXPECT_EQ(sec2->modes, std::vector<std::int32_t>{3});
}

TEST_F(Rating, StandingFlowAndTemperatureRateAtATinyInlet) {
    auto ex = load(kSinglePhase, kWater);
    ex->TempIngresso(1)->setValue(0, "°C");
    ex->PortataFluido(1)->setValue(0, "m³/h");
    ASSERT_EQ(ex->CalcolaScambiatore(water(), water()), 0);
    // An inlet of 0 °C with no flow still rates, with 0.00001 in the inlet slot instead of 0.
    EXPECT_DOUBLE_EQ(functions->inputs.at(0)[4], 0.00001);
}

TEST_F(Rating, DatabaseCoefficientsAreEvaluatedOncePerPlateCount) {
    auto ex = load(kEvaporator, kR410A);
    ex->setUsaPol(1, 1);
    ASSERT_EQ(ex->CalcolaScambiatore(water(), refrigerant()), 0);
    // After the first rating, the marker equals the plate count. So a second rating keeps a
    // hand-set Xp of 12345 in slot 103, while a reload resets the marker to -1 and the next rating
    // replaces the value.
    EXPECT_EQ(ex->UltimoPlateNumber(), ex->PlateNumber());
    // A change of the geometry's coefficients survives a second rating at the same plate count…
    ex->GeometriaLamiera()->setXp(12345);
    ASSERT_EQ(ex->CalcolaScambiatore(water(), refrigerant()), 0);
    EXPECT_EQ(functions->inputs.back()[103], 12345);
    // …and a model load makes the next rating evaluate them again.
    ex->LoadScambiatoreLamiere(0, kEvaporator.maker, kEvaporator.series, kEvaporator.model);
    EXPECT_EQ(ex->UltimoPlateNumber(), -1);
    ex->setUsaPol(1, 1);
    ASSERT_EQ(ex->CalcolaScambiatore(water(), refrigerant()), 0);
    EXPECT_NE(functions->inputs.back()[103], 12345);
}

// Balance: the calculation function answers a power that falls with the saturation temperature;
// the compressor's demand rises with it.
TEST_F(Rating, BalanceOutcomes) {
    // An exchanger giving 10000 - 400 T against a compressor giving 12000 + 100 T balances at T =
    // -4 °C, where both give 11600 W.
    functions->respond = [](const std::string&, const std::vector<double>& in, std::vector<double>& out) {
        out[1] = 10000 - 400 * in[12];  // evaporator power at the trial evaporating temperature
    };
    struct Case {
        const char* what;
        float t1, t2;
        std::int16_t steps;
        std::function<double(double)> capacity;
        std::int16_t outcome;
    } cases[] = {
        {"converges", -20, 0, 100, [](double t) { return 12000 + 100 * t; }, 0},
        {"step limit", -20, 0, 0, [](double t) { return 12000 + 100 * t + 5 * t * t; }, 1},
        {"no interval", 0, 0, 100, [](double t) { return 12000 + 100 * t; }, 5},
        {"both negative", -20, 0, 100, [](double) { return 50000.0; }, 6},
        {"both positive", -20, 0, 100, [](double) { return 0.0; }, 7},
    };
    // With 0 steps the search gives 1, and with t1 = t2 it gives 5. A capacity of 50000 exceeds
    // the exchanger at both ends and gives 6; a capacity of 0 stays below it at both ends and
    // gives 7.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ex = load(kEvaporator, kR410A);
        auto comp = std::make_shared<ScriptedCompressor>();
        comp->capacityAt = c.capacity;
        float T = -99;
        auto outcome = module::BalanceAccess::search(*ex, T, c.t1, c.t2, c.steps, water(), refrigerant(), comp);
        EXPECT_EQ(outcome, c.outcome);
        if (outcome == 0) {
            EXPECT_NEAR(T, -4.0, 0.01);
        }  // 10000 - 400 T = 12000 + 100 T
        // Outcomes 5 and above leave T as passed in.
        if (outcome >= 5) {
            EXPECT_EQ(T, -99);
        }
    }
    // A compressor without a model name leaves the exchanger power as the residual.
    auto ex = load(kEvaporator, kR410A);
    auto unnamed = std::make_shared<ScriptedCompressor>();
    unnamed->model = "";
    // With no model name, the residual is the exchanger power alone: 10000 - 400 × (-5) = 12000.
    EXPECT_NEAR(ex->CalcolaScostamento(-5, water(), refrigerant(), unnamed, 1), 12000, 1e-3);
}

TEST_F(Rating, ATrialThatCannotBeRatedEndsTheBalance) {
    // Below -10 °C the calculation function throws, or flags a failure: neither is a residual of
    // zero, so the search must not report a balance there.
    for (bool throws : {true, false}) {
        SCOPED_TRACE(throws ? "throws" : "flags a failure");
        functions->respond = [throws](const std::string&, const std::vector<double>& in, std::vector<double>& out) {
            if (in[12] < -10) {
                if (throws) throw std::runtime_error("no state at this temperature");
                out[42] = 99;
                out[58] = 7;
                return;
            }
            out[1] = 10000 - 400 * in[12];
        };
        auto ex = load(kEvaporator, kR410A);
        auto comp = std::make_shared<ScriptedCompressor>();
        comp->capacityAt = [](double t) { return 12000 + 100 * t; };
        float T = -99;
        EXPECT_EQ(module::BalanceAccess::search(*ex, T, -20, 0, 100, water(), refrigerant(), comp), 3);
        EXPECT_EQ(T, -99);
        EXPECT_EQ(ex->CalcolaScambiatore(water(), refrigerant(), comp, 1), 2);
        EXPECT_EQ(ex->Esito().reason().code, "balance_failed");
        EXPECT_NE(ex->Esito().reason().text.find("could not be rated"), std::string::npos);
        EXPECT_EQ(ex->PotenzaScambiataCalcolata()->value("W"), 0.0);
    }
}

TEST_F(Rating, FlatResidualStopsTheSearch) {
    functions->respond = [](const std::string&, const std::vector<double>& in, std::vector<double>& out) {
        out[1] = in[12] < -10 ? 9000 : 7000;  // a step: the secant lands where both sides look alike
    };
    auto ex = load(kEvaporator, kR410A);
    auto comp = std::make_shared<ScriptedCompressor>();
    comp->capacityAt = [](double) { return 8000.0; };
    float T = -99;
    // Exchanger minus compressor is +1000 below -10 °C and -1000 from -10 °C up, so the residual
    // jumps across zero instead of crossing it. Either the flat stop (2) or the step limit (1) is
    // accepted.
    auto outcome = module::BalanceAccess::search(*ex, T, -20, 0, 100, water(), refrigerant(), comp);
    EXPECT_TRUE(outcome == 2 || outcome == 1) << outcome;
}

TEST_F(Rating, BalancedEvaporatorRatesAtTheBalanceTemperature) {
    functions->respond = [](const std::string&, const std::vector<double>& in, std::vector<double>& out) {
        out[1] = 10000 - 400 * in[12];
    };
    auto ex = load(kEvaporator, kR410A);
    auto comp = std::make_shared<ScriptedCompressor>();
    comp->capacityAt = [](double t) { return 12000 + 100 * t; };
    // The balance is at -4 °C, and the final call's slot 12 carries that temperature. The power is
    // 10000 + 1600 = 11600 W.
    ASSERT_EQ(ex->CalcolaScambiatore(water(), refrigerant(), comp, 1), 0) << ex->Esito().reason().text;
    EXPECT_NEAR(ex->TempEvaporazione()->value("°C"), -4.0, 0.01);
    EXPECT_NEAR(functions->inputs.back()[12], -4.0, 0.01);
    EXPECT_NEAR(ex->PotenzaScambiataCalcolata()->value("W"), 11600, 5);
    // Without convergence no final call is made: the rating fails, says why, and every result is 0.
    comp->capacityAt = [](double) { return 50000.0; };
    functions->calls.clear();
    ASSERT_EQ(ex->CalcolaScambiatore(water(), refrigerant(), comp, 1), 2);
    EXPECT_EQ(functions->calls.size(), 2u);  // the two ends of the interval only
    EXPECT_EQ(ex->PotenzaScambiataCalcolata()->value("W"), 0.0);
    EXPECT_EQ(ex->Esito().reason().code, "balance_failed");
    EXPECT_NE(ex->Esito().reason().text.find("less than the compressor needs"), std::string::npos);
}

TEST_F(Rating, RangeErrorsGoThroughTheErrorTrap) {
    auto ex = load(kCondenser, kR410A);
    // Circuit or index values out of range return 0 or nullptr and post one message each to the
    // box; the first message names the method.
    module->box.messages.clear();
    EXPECT_EQ(ex->HeatLoadGlobal(3), 0.0);
    EXPECT_EQ(ex->TempIngresso(0), nullptr);
    ex->setNumberOfPassages(5, 2);
    ASSERT_EQ(module->box.messages.size(), 3u);
    EXPECT_NE(module->box.messages[0].find("Subscript out of range\r\nin LAMIERE.CScambiatoreLamiere.HeatLoadGlobal at line "),
              std::string::npos);
    // A rating with an unknown factor set index reports, fails, and gives the error as its reason.
    ex->setControEquicorrente(3);
    EXPECT_EQ(ex->CalcolaScambiatore(water(), refrigerant()), 2);
    EXPECT_EQ(ex->Esito().reason().code, "error");
    EXPECT_EQ(ex->Esito().reason().text, "Subscript out of range");
    EXPECT_NE(module->box.messages.back().find("in LAMIERE.CScambiatoreLamiere.CalcolaScambiatore_old at line"),
              std::string::npos);
}

}  // namespace
}  // namespace lamiere::test
