// Every model of the delivered archive, rated as a user rates it: at a standard duty, with each
// refrigerant the catalogue is sold for, through its stored factors and tables. The numbers must
// be those of a real exchanger, and a model rated through its geometry's tables must agree with
// the same model rated through the built-in correlations.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

#include "module/rating/CScambiatoreLamiere.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using module::CScambiatoreLamiere;

struct Model {
    int id, series, maker, typology, plates, passes;
    int geometry;
    std::string name;
};

struct Refrigerant {
    int id;
    const char* name;
};
constexpr Refrigerant kRefrigerants[] = {{103, "R410A"}, {101, "R134a"}, {102, "R32"}, {105, "R290"}};

struct Result {
    int code = -1;
    double power_W = 0, area_m2 = 0, u = 0, flow_m3h = 0, t_out_C = 0;
    std::string reason;
};

class Catalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        archives = new ArchivePair(EngineKind::SQLite, *dir);
        archives->createCurrent();
        module = new StartedModule(*archives);
        ASSERT_TRUE(module->start());
        fluids = std::dynamic_pointer_cast<IFluidModule>(module->core->Module("THERMOLIB"));
        auto conn = archives->openStandard();
        models = new std::vector<Model>();
        for (auto rs = conn->open("SELECT L.IDEvPlate, L.IdSerie, S.IdCostruttore, L.IdTipo, L.PlateNumber, "
                                  "L.NumberOfPassagesP, L.IdGeometriaLamiera, L.Description FROM Tbl_Lamiere L "
                                  "INNER JOIN Tbl_Serie S ON L.IdSerie = S.IdSerie ORDER BY L.IDEvPlate",
                                  {}, CursorType::ForwardOnly);
             !rs->eof(); rs->moveNext())
            models->push_back({rs->field(0).toInt(), rs->field(1).toInt(), rs->field(2).toInt(), rs->field(3).toInt(),
                               rs->field(4).toInt(), rs->field(5).toInt(), rs->field(6).toInt(),
                               rs->field(7).toString()});
    }
    static void TearDownTestSuite() {
        delete models;
        fluids.reset();
        delete module;
        delete archives;
        delete dir;
    }

    static FluidoPtr fluid(int id) { return fluids->CreateFluid(id); }

    /// The model with its stored factor set for the refrigerant; `usaPol` >= 0 overrides the
    /// correlation source of both factor sets.
    static std::shared_ptr<CScambiatoreLamiere> load(const Model& m, int refrigerant, int usaPol = -1) {
        auto ex = std::make_shared<CScambiatoreLamiere>(module->ctx());
        ex->LoadScambiatoreLamiere(0, m.maker, m.series, m.id);
        ex->LoadFattoriScambiatoreLamiere(0, m.maker, m.series, m.id, refrigerant);
        if (usaPol >= 0)
            for (int set = 1; set <= 2; ++set) ex->setUsaPol(set, usaPol);
        return ex;
    }

    /// The standard duty of the model's typology; a flow > 0 replaces the primary outlet.
    static Result rate(const Model& m, int refrigerant, int usaPol = -1, double flow_m3h = 0) {
        auto ex = load(m, refrigerant, usaPol);
        const bool cond = m.typology == 3, evap = m.typology == 4;
        if (cond || evap) {
            ex->TempIngresso(1)->setValue(cond ? 30 : 12, "°C");
            ex->TempUscita(1)->setValue(flow_m3h > 0 ? 0.0 : cond ? 35.0 : 7.0, "°C");
            ex->PortataFluido(1)->setValue(flow_m3h, "m³/h");
            ex->TempCondensazione()->setValue(cond ? 40 : 45, "°C");
            ex->TempEvaporazione()->setValue(cond ? 0 : 2, "°C");
            ex->GradiSurriscaldamento()->setValue(5, "°C");
            ex->GradiSottoraffreddamento()->setValue(3, "°C");
        } else {
            ex->TempIngresso(1)->setValue(60, "°C");
            ex->PortataFluido(1)->setValue(flow_m3h > 0 ? flow_m3h : 2.0, "m³/h");
            ex->TempIngresso(2)->setValue(20, "°C");
            ex->PortataFluido(2)->setValue(2.0, "m³/h");
        }
        Result r;
        r.code = ex->CalcolaScambiatore(fluid(1), fluid(cond || evap ? refrigerant : 1));
        r.power_W = ex->PotenzaScambiataCalcolata()->value("W");
        r.area_m2 = ex->SuperficieScambio()->value("m²");
        r.u = ex->CoeffGlobaleScambio()->value("W/(m² K)");
        r.flow_m3h = ex->PortataFluido(1)->value("m³/h");
        r.t_out_C = ex->TempUscita(1)->value("°C");
        r.reason = ex->Esito().reason().text;
        return r;
    }

    /// Water-side duty m cp dT with the properties at the bulk mean [W].
    static double water_duty_W(double flow_m3h, double t_in_C, double t_out_C) {
        auto w = fluid(1);
        IFluido::StateMeasures m{};
        CScambiatoreLamiere measures(module->ctx());
        m[0] = measures.TempIngresso(1)->clone();
        m[0]->setValue(t_in_C, "°C");
        m[1] = measures.TempUscita(1)->clone();
        m[1]->setValue(t_out_C, "°C");
        std::int32_t a = 2, b = 0, c = 0;
        w->InizializzaFluido();
        w->CalcolaStato(0, m, a, b, c);
        return flow_m3h / 3600.0 * w->P1() * w->P2() * std::fabs(t_in_C - t_out_C);
    }

    static std::vector<int> refrigerants_of(const Model& m) {
        if (m.typology == 1) return {1};
        std::vector<int> ids;
        for (const auto& r : kRefrigerants) ids.push_back(r.id);
        return ids;
    }

    static std::string label(const Model& m, int refrigerant) {
        std::ostringstream s;
        s << m.name << " (model " << m.id << ", typology " << m.typology << ", fluid " << refrigerant << ")";
        return s.str();
    }

    static TempDir* dir;
    static ArchivePair* archives;
    static StartedModule* module;
    static std::shared_ptr<IFluidModule> fluids;
    static std::vector<Model>* models;
};

TempDir* Catalogue::dir = nullptr;
ArchivePair* Catalogue::archives = nullptr;
StartedModule* Catalogue::module = nullptr;
std::shared_ptr<IFluidModule> Catalogue::fluids;
std::vector<Model>* Catalogue::models = nullptr;

TEST_F(Catalogue, EveryModelRatesPhysicallyAtTheStandardDuty) {
    ASSERT_GT(models->size(), 50u);
    for (const auto& m : *models)
        for (int f : refrigerants_of(m)) {
            SCOPED_TRACE(label(m, f));
            const Result r = rate(m, f);
            ASSERT_EQ(r.code, 0) << r.reason;
            EXPECT_GE(r.u, 300.0);
            EXPECT_LE(r.u, 8000.0);
            const double flux = r.power_W / r.area_m2;
            if (m.typology == 1) {
                // Water to water across 40 K: the flux is bounded by U times the inlet difference.
                EXPECT_LE(flux, r.u * 40.0);
                EXPECT_GE(flux, 1000.0);
            } else {
                EXPECT_GE(flux, 1000.0);
                EXPECT_LE(flux, 60000.0);
            }
            // The water side's own energy balance, with the outlet the rating reports.
            const double t_in = m.typology == 3 ? 30 : m.typology == 4 ? 12 : 60;
            EXPECT_NEAR(water_duty_W(r.flow_m3h, t_in, r.t_out_C), r.power_W, 0.01 * r.power_W);
        }
}

TEST_F(Catalogue, PowerNeverFallsWithMorePlatesOrMoreFlow) {
    // Models of one geometry, typology and pass arrangement in order of plate count.
    std::map<std::tuple<int, int, int>, std::vector<Model>> families;
    for (const auto& m : *models) families[{m.geometry, m.typology, m.passes}].push_back(m);
    for (auto& [key, family] : families) {
        std::sort(family.begin(), family.end(), [](const Model& a, const Model& b) { return a.plates < b.plates; });
        for (int f : refrigerants_of(family.front())) {
            double previous = 0;
            for (const auto& m : family) {
                SCOPED_TRACE(label(m, f));
                const Result r = rate(m, f);
                ASSERT_EQ(r.code, 0) << r.reason;
                EXPECT_GE(r.power_W, previous * (1.0 - 1e-9));
                previous = r.power_W;
            }
            // More water through the middle model of the family: never less power.
            const Model& m = family[family.size() / 2];
            SCOPED_TRACE(label(m, f));
            const double base_flow = rate(m, f).flow_m3h;
            double last = 0;
            for (double scale : {0.8, 1.0, 1.5, 2.0}) {
                const Result r = rate(m, f, -1, base_flow * scale);
                ASSERT_EQ(r.code, 0) << scale << ": " << r.reason;
                EXPECT_GE(r.power_W, last * (1.0 - 1e-9)) << scale;
                last = r.power_W;
            }
        }
    }
}

TEST_F(Catalogue, TablesAgreeWithTheBuiltInCorrelations) {
    // Every two-phase model through each correlation source its archive carries data for: the
    // geometry's polynomial (condensers) or power law (evaporators), and all its coefficients.
    int compared = 0;
    for (const auto& m : *models) {
        if (m.typology == 1) continue;
        for (int f : refrigerants_of(m)) {
            SCOPED_TRACE(label(m, f));
            const Result builtIn = rate(m, f, 0);
            ASSERT_EQ(builtIn.code, 0) << builtIn.reason;
            for (int source : {1, 2}) {
                const Result tables = rate(m, f, source);
                ASSERT_EQ(tables.code, 0) << "source " << source << ": " << tables.reason;
                EXPECT_NEAR(tables.power_W / builtIn.power_W, 1.0, 0.15) << "source " << source;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace lamiere::test
