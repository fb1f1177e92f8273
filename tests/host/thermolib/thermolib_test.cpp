// The fluid-property module "THERMOLIB" as the module's rating reaches it: by name through
// Dispatch, with measures of the host measure service.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "fluids/errors.hpp"
#include "fluids/fluid.hpp"
#include "fluids/refrigerant_duty.hpp"
#include "host/core/host_core.h"
#include "host/thermolib/thermolib.h"
#include "support/test_support.h"

using namespace lamiere;
namespace lf = lamiere::fluids;

namespace {

/// A core with the reference host's components, as a host process has it.
struct Host {
    host::RecordingMessageBox box;
    std::shared_ptr<host::HostCore> core = std::make_shared<host::HostCore>(box);
    Host() { host::register_standard_components(*core); }

    MeasurePtr measure(const std::string& quantity, double v, const std::string& unit) {
        auto m = core->getSM()->OroMeasure()->create(quantity);
        m->setValue(v, unit);
        return m;
    }
    MeasurePtr celsius(double v) { return measure("Temperature", v, "°C"); }
    std::shared_ptr<Dispatch> fluid(int id) {
        auto f = core->CreateObject("THERMOLIB.CFluido");
        EXPECT_TRUE(f);
        f->set("IdFluido", id);
        return f;
    }
    std::shared_ptr<Dispatch> module() { return core->Module("THERMOLIB"); }
};

/// CalcolaStato by name: mode, nine measure positions (1-based as the rating numbers them), 2, 0, out.
void calcola_stato(Dispatch& f, int mode, std::map<int, MeasurePtr> positions) {
    Args a(13);
    a[0] = mode;
    for (auto& [pos, m] : positions) a[static_cast<std::size_t>(pos)] = Variant(m);
    a[10] = 2;
    a[11] = 0;
    a[12] = -7;
    f.call("CalcolaStato", a);
    EXPECT_EQ(a[12].toInt(), 0);
}

double prop(Dispatch& f, int code) { return f.get("Proprieta", {code}).toDouble(); }
double t_of(Dispatch& f, const char* member) {
    return std::dynamic_pointer_cast<IMeasure>(f.get(member).toObject())->value("°C");
}

}  // namespace

TEST(Thermolib, PackedPropertyCodesArriveInSI) {
    // What the rating packs (codes 28/29 × 1000, 30/31 ÷ 1e7, P1..P4) must equal the library's
    // SI values at the working pressure: liquid at the bubble point, vapour at the dew point.
    Host h;
    struct Case { int id; int mode; double tCond, tEvap, sub, sup; };
    for (const Case c : {Case{101, 3, 40, 0, 3, 5}, Case{104, 4, 45, -5, 2, 6}, Case{108, 4, 35, -20, 0, 5},
                         Case{103, 3, 50, 5, 4, 8}}) {
        SCOPED_TRACE(testing::Message() << "fluid " << c.id << " mode " << c.mode);
        auto f = h.fluid(c.id);
        f->call("InizializzaFluido");
        f->set("Elaborated", false);
        EXPECT_EQ(f->get("TipoFluido").toInt(), 7);
        calcola_stato(*f, c.mode, {{3, h.measure("Pressure", 0, "kPa")}, {4, h.celsius(c.tCond)},
                                   {5, h.celsius(c.tEvap)}, {6, h.celsius(c.sub)}, {7, h.celsius(c.sup)}});
        const lf::Fluid ref(c.id);
        const double tWork = c.mode == 3 ? c.tCond : c.tEvap;
        const auto sat = ref.saturation_at_pressure(ref.dew_pressure_Pa(tWork));

        EXPECT_NEAR(prop(*f, 28) * 1000, sat.cp_liquid_J_kgK, 1e-9 * sat.cp_liquid_J_kgK);   // input 50
        EXPECT_NEAR(prop(*f, 29) * 1000, sat.cp_vapour_J_kgK, 1e-9 * sat.cp_vapour_J_kgK);   // input 54
        EXPECT_NEAR(prop(*f, 30) / 1.0E7, sat.mu_liquid_Pa_s, 1e-9 * sat.mu_liquid_Pa_s);    // input 51
        EXPECT_NEAR(prop(*f, 31) / 1.0E7, sat.mu_vapour_Pa_s, 1e-9 * sat.mu_vapour_Pa_s);    // input 55
        EXPECT_NEAR(prop(*f, 22), sat.rho_liquid_kg_m3, 1e-9 * sat.rho_liquid_kg_m3);        // input 48
        EXPECT_NEAR(prop(*f, 23), sat.rho_vapour_kg_m3, 1e-9 * sat.rho_vapour_kg_m3);        // input 52
        EXPECT_NEAR(prop(*f, 25), sat.latent_J_kg(), 1e-6 * sat.latent_J_kg());              // input 56, J/kg
        EXPECT_NEAR(prop(*f, 38) * 1000, sat.p_dew_Pa, 1e-6 * sat.p_dew_Pa);                 // input 58, kPa
        EXPECT_NEAR(prop(*f, 37), prop(*f, 7) / prop(*f, 26), 1e-12);                         // input 59
        // Orders of magnitude an SI consumer expects (catches a scaling off by 10^3 or 10^7).
        EXPECT_GT(prop(*f, 28) * 1000, 1000);
        EXPECT_LT(prop(*f, 28) * 1000, 5000);
        EXPECT_GT(prop(*f, 30) / 1.0E7, 5e-5);
        EXPECT_LT(prop(*f, 30) / 1.0E7, 1e-3);
        EXPECT_GT(prop(*f, 31) / 1.0E7, 5e-6);
        EXPECT_LT(prop(*f, 31) / 1.0E7, 3e-5);

        // P1..P4: the liquid end in SI; for a condenser the liquid leaving subcooled.
        const double tLiquid = c.mode == 3 ? sat.t_bubble_C - c.sub : sat.t_bubble_C;
        const auto liq = ref.liquid_state(tLiquid);
        EXPECT_NEAR(f->get("P1").toDouble(), liq.rho_kg_m3, 1e-9 * liq.rho_kg_m3);
        EXPECT_NEAR(f->get("P2").toDouble(), liq.cp_J_kgK, 1e-9 * liq.cp_J_kgK);
        EXPECT_NEAR(f->get("P3").toDouble(), liq.mu_Pa_s, 1e-9 * liq.mu_Pa_s);
        EXPECT_NEAR(f->get("P4").toDouble(), liq.k_W_mK, 1e-9 * liq.k_W_mK);
        EXPECT_DOUBLE_EQ(f->get("Densita").toDouble(), f->get("P1").toDouble());
        // T1 bubble, T2 dew of the working pressure, as temperature measures.
        EXPECT_NEAR(t_of(*f, "T2"), tWork, 1e-9);
        EXPECT_NEAR(t_of(*f, "T1"), sat.t_bubble_C, 1e-6);
        EXPECT_EQ(std::dynamic_pointer_cast<IMeasure>(f->get("T1").toObject())->quantity(), "Temperature");
        EXPECT_TRUE(f->get("Elaborated").toBool());
    }
}

TEST(Thermolib, LiquidStateReadsMeasuresInAnyUnit) {
    Host h;
    // Water 20 → 10 °C given in kelvin and fahrenheit; EG 30 % at a given pressure (kind 4).
    auto w = h.fluid(1);
    calcola_stato(*w, 0, {{1, h.measure("Temperature", 293.15, "K")}, {2, h.measure("Temperature", 50.0, "°F")}});
    const auto p = lf::liquid_members(lf::Fluid(1), 20.0, 10.0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w->get("P" + std::to_string(i + 1)).toDouble(), p[i], 1e-9 * p[i]);
    EXPECT_NEAR(t_of(*w, "T1"), 20.0, 1e-9);
    EXPECT_NEAR(t_of(*w, "T2"), 10.0, 1e-9);
    EXPECT_NEAR(w->get("P1").toDouble(), 999.4, 0.6);  // water at 15 °C, IAPWS-95: 999.10 kg/m³

    auto eg = h.fluid(3);
    eg->set("TipoFluido", 4);
    EXPECT_TRUE(eg->call("InizializzaFluido").toBool());
    calcola_stato(*eg, 0, {{1, h.celsius(-5)}, {2, h.celsius(0)}, {3, h.measure("Pressure", 3, "bar")}});
    EXPECT_GT(eg->get("P1").toDouble(), 1040);
    // Property codes belong to a refrigerant state only.
    EXPECT_THROW(prop(*eg, 22), host::ThermolibError);
}

TEST(Thermolib, CondenserAndEvaporatorOfOneCircuitAgree) {
    // One circuit 45 / 0 °C, subcooling 3 K, superheat 5 K: the evaporator is fed with the
    // condenser's outlet liquid, and the condenser with vapour compressed from the evaporator's outlet.
    Host h;
    for (int id : {101, 104, 109}) {
        SCOPED_TRACE(id);
        auto f = h.fluid(id);
        const std::map<int, MeasurePtr> m{{4, h.celsius(45)}, {5, h.celsius(0)}, {6, h.celsius(3)}, {7, h.celsius(5)}};
        calcola_stato(*f, 3, m);
        double cond[39];
        for (int k = 1; k <= 38; ++k) cond[k] = prop(*f, k);
        calcola_stato(*f, 4, m);
        double evap[39];
        for (int k = 1; k <= 38; ++k) evap[k] = prop(*f, k);

        EXPECT_NEAR(evap[3], cond[4], 1e-6 * std::abs(cond[4]));   // isenthalpic expansion of the condenser outlet
        EXPECT_GT(cond[3], evap[4]);                                // compression adds enthalpy
        EXPECT_NEAR(evap[2], 0 + 5, 1e-9);                          // outlet = dew + superheat
        EXPECT_NEAR(cond[2], cond[8] - 3, 1e-9);                    // outlet = bubble − subcooling
        EXPECT_NEAR(cond[9], 45, 1e-9);
        EXPECT_NEAR(evap[9], 0, 1e-9);
        EXPECT_GT(cond[7], evap[7]);
        // Heat rejected = heat absorbed + compression work (> heat absorbed).
        EXPECT_GT(cond[3] - cond[4], evap[4] - evap[3]);
        EXPECT_NEAR(cond[34], 1000 / (cond[3] - cond[4]), 1e-12);
        // Constants do not depend on the mode.
        for (int k : {20, 21, 26}) EXPECT_DOUBLE_EQ(cond[k], evap[k]) << k;
        // Evaporator inlet inside the dome, outlet superheated.
        EXPECT_GT(evap[10], 0);
        EXPECT_LT(evap[10], 1);
        EXPECT_DOUBLE_EQ(evap[11], 1);
    }
}

TEST(Thermolib, GlideOfR407CThroughTheCallsOfTheCompressorBalance) {
    Host h;
    auto f = h.fluid(104);
    // As the balance calls it: four omitted arguments, then the exchanger's four measures.
    auto tc = h.celsius(45), te = h.celsius(0), sub = h.celsius(3);
    Args a{Variant(), Variant(), Variant(), Variant(), Variant(tc), Variant(te), Variant(sub), Variant()};
    f->call("CalcolaProprietaTermofisiche", a);
    EXPECT_EQ(a[4].toObject(), tc);  // the given measures stay the exchanger's
    auto handedBack = std::dynamic_pointer_cast<IMeasure>(a[7].toObject());
    ASSERT_TRUE(handedBack);          // the absent superheat comes back as a 0 K measure
    EXPECT_EQ(handedBack->value("°C"), 0.0);
    const double glideCond = f->get("GradiGlide").toDouble();
    // R407C: about 5 K at condensing pressures, 6 to 7 K at evaporating ones (ASHRAE Fundamentals).
    EXPECT_GT(glideCond, 3.5);
    EXPECT_LT(glideCond, 6.0);
    EXPECT_NEAR(glideCond, t_of(*f, "T2") - t_of(*f, "T1"), 1e-9);

    // After an evaporator state the same call recomputes the evaporating side.
    calcola_stato(*f, 4, {{4, tc}, {5, te}, {6, sub}});
    f->call("CalcolaProprietaTermofisiche", a);
    const double glideEvap = f->get("GradiGlide").toDouble();
    EXPECT_GT(glideEvap, glideCond);
    EXPECT_LT(glideEvap, 8.0);
    EXPECT_NEAR(t_of(*f, "T2"), 0.0, 1e-9);

    // A pure fluid has none.
    auto r134a = h.fluid(101);
    f = r134a;
    f->call("CalcolaProprietaTermofisiche", a);
    EXPECT_EQ(f->get("GradiGlide").toDouble(), 0.0);
}

TEST(Thermolib, CompressorObjectsEvaluateTheAhriPolynomial) {
    // Hand computation, S = 5, D = 45 (see the library's own test for the term order):
    // capacity = 10000 + 300·5 − 100·45 + 2·25 − 1·225 + 0.5·2025 + 0.01·125 + 0.02·1125 − 0.001·10125
    //            + 0.0001·91125 = 7860.2375;  power = 1000 + 10·5 + 40·45 = 2850.
    const lf::AhriPolynomial cap{{10000, 300, -100, 2, -1, 0.5, 0.01, 0.02, -0.001, 0.0001}};
    const lf::AhriPolynomial pow{{1000, 10, 40, 0, 0, 0, 0, 0, 0, 0}};
    auto c = std::make_shared<host::CCompressore>(lf::Compressor("T-1", 101, lf::CurveType::DewPoint, cap, pow));
    EXPECT_EQ(c->get("ModelloCompressore").toString(), "T-1");
    EXPECT_EQ(c->get("TipoCurvaCompressore").toInt(), 0);
    struct Case { double trial, other; int count; };
    for (const Case k : {Case{45, 5, 1}, Case{5, 45, 1}, Case{45, 5, 3}}) {
        Args a{Variant(k.trial), Variant(k.other), Variant(0.0), Variant(0.0), Variant(0.0), Variant(k.count)};
        c->call("CalcolaCompressore", a);
        EXPECT_NEAR(a[2].toDouble(), k.count * 7860.2375, 1e-6);
        EXPECT_NEAR(a[3].toDouble(), k.count * 2850.0, 1e-6);
        EXPECT_NEAR(a[4].toDouble(), k.count * (7860.2375 + 2850.0), 1e-6);
        EXPECT_EQ(a[0].toDouble(), k.trial);  // the trial temperature is left as it was
        EXPECT_EQ(a[5].toInt(), k.count);
    }

    // Curve type 1 (R407C): the other side, a dew point, is rated at its mean temperature.
    // capacity = 1000 + 100·D, D = 45 − glide(45)/2 with the glide at the dew pressure of 45 °C.
    const lf::AhriPolynomial linear{{1000, 0, 100, 0, 0, 0, 0, 0, 0, 0}};
    host::CCompressore mean(lf::Compressor("T-2", 104, lf::CurveType::MeanPoint, linear, linear));
    const double glide45 = lf::Fluid(104).saturation(45).glide_K;
    ASSERT_GT(glide45, 3.0);
    float t = 0.0f;
    double capacity = 0, power = 0, third = 0;
    std::int32_t n = 2;
    mean.CalcolaCompressore(t, 45.0, capacity, power, third, n);
    EXPECT_NEAR(capacity, 2 * (1000 + 100 * (45 - glide45 / 2)), 1e-6);

    // The shipped catalogue through the module: CX-S410-10 at 7.2 / 54.4 °C, hand-evaluated from
    // its coefficients: 10200.045 W and 3050.000 W.
    Host h;
    auto module = std::dynamic_pointer_cast<IFluidModule>(h.module());
    ASSERT_TRUE(module);
    auto s410 = module->CreateCompressor("CX-S410-10");
    ASSERT_TRUE(s410);
    t = 7.2f;
    n = 1;
    s410->CalcolaCompressore(t, 54.4, capacity, power, third, n);
    EXPECT_NEAR(capacity, 10200.045, 0.01);
    EXPECT_NEAR(power, 3050.0, 0.01);
    EXPECT_FALSE(module->CreateCompressor("no such model"));
    n = -1;
    EXPECT_THROW(s410->CalcolaCompressore(t, 54.4, capacity, power, third, n), lf::FluidError);
}

TEST(Thermolib, StatesOutsideTheRangeRaiseClearErrors) {
    Host h;
    struct Case {
        int id, mode;
        std::map<int, double> celsius;  // position → °C
        const char* mustMention;
    };
    const Case cases[] = {
        {1, 0, {{1, -5}, {2, 5}}, "Water"},                       // below freezing
        {3, 0, {{1, -20}, {2, 0}}, "glycol"},                      // EG 30 % freezes at −14.1 °C
        {1, 0, {{2, 20}}, "inlet temperature"},                    // inlet missing
        {103, 3, {{4, 75}, {5, 0}}, "critical"},                   // R410A, Tc 71.34 °C
        {101, 4, {{4, 40}}, "evaporating temperature"},            // evaporating temperature missing
        {101, 3, {{4, 30}, {5, 35}}, "above the evaporating"},     // condensing below evaporating
        {1, 3, {{4, 40}, {5, 0}}, "not a refrigerant"},            // water cannot condense
        {1, 2, {{1, 120}}, "no vapour state"},                     // no gases in the catalogue
        {101, 2, {{1, -40}, {2, 20}}, "R134a"},                    // -40 °C at 1 atm is below the dew point
        {101, 7, {{4, 40}, {5, 0}}, "mode 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fluid " << c.id << " mode " << c.mode << " " << c.mustMention);
        auto f = h.fluid(c.id);
        std::map<int, MeasurePtr> m;
        for (auto [pos, v] : c.celsius) m[pos] = h.celsius(v);
        try {
            calcola_stato(*f, c.mode, m);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.mustMention), std::string::npos) << e.what();
        }
        // No number survives a failed computation.
        EXPECT_FALSE(f->get("Elaborated").toBool());
        EXPECT_THROW(f->get("P1"), host::ThermolibError);
        EXPECT_THROW(f->get("T1"), host::ThermolibError);
    }
    // Unknown ids: refused when set and when created; a fluid with no id cannot compute.
    auto f = h.core->CreateObject("THERMOLIB.CFluido");
    EXPECT_THROW(f->set("IdFluido", 999), lf::UnknownFluidError);
    EXPECT_FALSE(f->call("InizializzaFluido").toBool());
    EXPECT_THROW(calcola_stato(*f, 0, {{1, h.celsius(20)}}), lf::UnknownFluidError);
    Args id{Variant(999)};
    EXPECT_THROW(h.module()->call("CreateFluid", id), lf::UnknownFluidError);
    // A property code outside 1..38, and reading a state that was discarded.
    auto r = h.fluid(101);
    calcola_stato(*r, 3, {{4, h.celsius(40)}, {5, h.celsius(0)}});
    EXPECT_THROW(prop(*r, 39), lf::FluidError);
    r->set("Elaborated", false);
    EXPECT_THROW(prop(*r, 1), host::ThermolibError);
    r->set("Elaborated", true);
    EXPECT_NEAR(prop(*r, 9), 40.0, 1e-9);
    r->call("InizializzaFluido");  // starts afresh: nothing left to re-validate
    EXPECT_THROW(r->set("Elaborated", true), host::ThermolibError);
    EXPECT_THROW(prop(*r, 9), host::ThermolibError);
}

TEST(Thermolib, ModuleListsTheCatalogueAndValidateSeesIt) {
    Host h;
    auto module = std::dynamic_pointer_cast<IFluidModule>(h.module());
    ASSERT_TRUE(module);
    std::map<int, std::pair<std::string, int>> byId;
    for (const auto& e : module->OroListaFluidi()) byId[e.id] = {e.name, e.kind};
    EXPECT_EQ(byId.at(1), (std::pair<std::string, int>{"Water", 1}));
    EXPECT_EQ(byId.at(3).second, 2);
    EXPECT_EQ(byId.at(104), (std::pair<std::string, int>{"R407C", 7}));
    for (int id : {1, 2, 3, 4, 5, 6, 7, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110}) EXPECT_TRUE(byId.count(id)) << id;
    auto list = std::dynamic_pointer_cast<DatoList>(h.module()->get("OroListaFluidi").toObject());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), byId.size());
    // A fluid created by the module knows its kind from the catalogue.
    auto f = module->CreateFluid(108);
    EXPECT_EQ(f->TipoFluido(), 7);
    EXPECT_TRUE(f->InizializzaFluido());
    f->setTipoFluido(2);  // a refrigerant is not an aqueous solution
    EXPECT_FALSE(f->InizializzaFluido());

    test::TempDir dir;
    test::ArchivePair archives(test::EngineKind::SQLite, dir);
    archives.createCurrent();
    test::StartedModule m(archives);
    ASSERT_TRUE(m.start());
    EXPECT_TRUE(m.init->Validate());
    m.core->removeModule("THERMOLIB");
    EXPECT_FALSE(m.init->Validate());
    EXPECT_TRUE(m.box.messages.empty());
}
