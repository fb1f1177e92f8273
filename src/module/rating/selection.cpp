#include "module/rating/selection.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/shell/error_trap.h"

namespace lamiere::module {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const char* const kModelsQuery =
    "SELECT Tbl_Lamiere.IDEvPlate, Tbl_Lamiere.IdTipo, Tbl_Lamiere.Description, Tbl_Lamiere.IdGeometriaLamiera, "
    "Tbl_Lamiere.PlateNumber, Tbl_Lamiere.NumberOfPassagesP, Tbl_Lamiere.NumberOfPassagesS, Tbl_Lamiere.FileScript, "
    "Tbl_Lamiere.UsaScript, Tbl_Lamiere.PlateUID, Tbl_Lamiere.PortMin, Tbl_Lamiere.PortMax, Tbl_Serie.IdSerie, "
    "Tbl_Serie.Serie, Tbl_Costruttori.IdCostruttore, Tbl_Costruttori.Costruttore, Tbl_Costruttori.MetodoUk "
    "FROM (Tbl_Lamiere INNER JOIN Tbl_Serie ON Tbl_Lamiere.IdSerie = Tbl_Serie.IdSerie) "
    "INNER JOIN Tbl_Costruttori ON Tbl_Serie.IdCostruttore = Tbl_Costruttori.IdCostruttore "
    "WHERE Tbl_Lamiere.IdTipo = ?";

std::int32_t int_or_zero(const Variant& v) { return v.isNull() || v.isEmpty() ? 0 : v.toInt(); }
double number_or_zero(const Variant& v) { return v.isNull() || v.isEmpty() ? 0.0 : v.toDouble(); }
std::string text_or_empty(const Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : v.toString(); }

// The columns of kModelsQuery, in its order.
enum ModelColumn { kId, kTypology, kName, kGeometry, kPlates, kPassesP, kPassesS, kScript, kUseScript, kUid, kFlowMin,
                   kFlowMax, kSeries, kSeriesName, kMaker, kMakerName, kUkMethod };

ModelRecord model_of(const IRecordset& rs, std::int32_t database) {
    auto f = [&](ModelColumn c) -> const Variant& { return rs.field(static_cast<int>(c)); };
    ModelRecord m;
    m.database = database;
    m.model = f(kId).toInt();
    m.typology = f(kTypology).toInt();
    m.name = text_or_empty(f(kName));
    m.geometry = int_or_zero(f(kGeometry));
    m.plates = int_or_zero(f(kPlates));
    m.passes[0] = int_or_zero(f(kPassesP));
    m.passes[1] = int_or_zero(f(kPassesS));
    m.fileScript = text_or_empty(f(kScript));
    m.usaScript = int_or_zero(f(kUseScript));
    m.uid = text_or_empty(f(kUid));
    m.flowMin_m3h = number_or_zero(f(kFlowMin));
    m.flowMax_m3h = number_or_zero(f(kFlowMax));
    m.series = f(kSeries).toInt();
    m.seriesName = text_or_empty(f(kSeriesName));
    m.maker = f(kMaker).toInt();
    m.makerName = text_or_empty(f(kMakerName));
    m.ukMethod = int_or_zero(f(kUkMethod));
    return m;
}

/// A rated model as the host reads it by name.
class SelectionItem final : public Dispatch {
public:
    explicit SelectionItem(const SelectionResult& r) {
        const ModelRecord& m = r.model;
        constant("archive", Variant(m.database == 0 ? "standard" : "customer"));
        constant("id", Variant(m.model));
        constant("uid", Variant(m.uid));
        constant("name", Variant(m.name));
        constant("series", Variant(m.seriesName));
        constant("manufacturer", Variant(m.makerName));
        constant("plates", Variant(m.plates));
        constant("code", Variant(r.code));
        constant("power_W", Variant(r.power_W));
        constant("excess_pct", Variant(r.excess_pct));
        constant("surface_m2", Variant(r.surface_m2));
        constant("U_W_m2K", Variant(r.U_W_m2K));
        constant("dp_primary_kPa", Variant(r.dp_kPa[0]));
        constant("dp_secondary_kPa", Variant(r.dp_kPa[1]));
        std::string warnings;
        for (const auto& w : r.warnings) warnings += (warnings.empty() ? "" : " ") + w;
        constant("warnings", Variant(warnings));
        constant("rejection", Variant(r.rejection));
    }
    std::string dispatchTypeName() const override { return "CRisultatoSelezione"; }

private:
    void constant(const char* name, Variant v) {
        defineProperty(name, [v](const Args&) { return v; });
    }
};

}  // namespace

struct CSelezione::Catalogue {
    struct Entry {
        ModelRecord model;
        const FactorSet* factors;
        const CGeometriaLamiera* geometry;
        ConnectionPtr archive;
    };
    std::vector<std::shared_ptr<CGeometriaLamiera>> geometries;
    std::vector<std::unique_ptr<FactorSet>> factorSets;
    FactorSet neutral;
    std::vector<Entry> entries;
};

CSelezione::CSelezione(ModuleContextPtr context) : m_ctx(std::move(context)) { defineMembers(); }

std::int32_t CSelezione::Seleziona() {
    m_Selezionati.clear();
    m_Scartati.clear();
    m_Valutati = 0;
    const auto start = Clock::now();
    Catalogue catalogue;
    if (m_Criteri.archives != 1) readArchive(0, catalogue);
    // Both archives: a CUSTOMER archive that is not open holds no model.
    if (m_Criteri.archives == 1 || (m_Criteri.archives == 2 && m_ctx->connCustomer)) readArchive(1, catalogue);
    m_TempoLettura = seconds_since(start);
    const auto rating = Clock::now();
    std::vector<SelectionResult> results = screen(catalogue);
    refine(catalogue, results);
    m_TempoValutazione = seconds_since(rating);
    m_Valutati = static_cast<std::int32_t>(results.size());
    rank(results);
    return static_cast<std::int32_t>(m_Selezionati.size());
}

void CSelezione::rank(std::vector<SelectionResult>& results) {
    m_Selezionati.clear();
    m_Scartati.clear();
    for (auto& r : results) {
        judge(r);
        (r.rejection.empty() ? m_Selezionati : m_Scartati).push_back(r);
    }
    // The smallest exchanger first; of equal surfaces, the one closest to the duty.
    std::stable_sort(m_Selezionati.begin(), m_Selezionati.end(), [](const SelectionResult& a, const SelectionResult& b) {
        return a.surface_m2 != b.surface_m2 ? a.surface_m2 < b.surface_m2 : a.excess_pct < b.excess_pct;
    });
}

void CSelezione::readArchive(std::int32_t database, Catalogue& catalogue) {
    auto conn = m_ctx->connection(archive_from_number(database));
    const SelectionCriteria& c = m_Criteri;
    std::string sql = kModelsQuery;
    Args params{Variant(c.typology)};
    if (c.maker != 0) sql += " AND Tbl_Costruttori.IdCostruttore = ?", params.emplace_back(c.maker);
    if (c.series != 0) sql += " AND Tbl_Serie.IdSerie = ?", params.emplace_back(c.series);
    std::vector<ModelRecord> models;
    {
        auto rs = conn->open(sql + " ORDER BY Tbl_Lamiere.IDEvPlate", params, CursorType::ForwardOnly);
        for (; !rs->eof(); rs->moveNext()) models.push_back(model_of(*rs, database));
    }
    // Each geometry once, with its tables for the refrigerant.
    const std::int32_t freon = c.fluid[1];
    std::map<std::int32_t, const CGeometriaLamiera*> geometries;
    for (const auto& m : models) {
        if (geometries.count(m.geometry)) continue;
        auto g = std::make_shared<CGeometriaLamiera>(m_ctx);
        g->LoadGeometriaLamiera(*conn, Variant(m.geometry), c.typology);
        if (!g->Description().empty()) {
            g->LoadFattoriGeometriaLamiera(*conn, g->Description(), c.typology, freon);
            g->LoadParametriGeometriaLamiera(*conn, g->Description(), c.typology, freon);
        }
        geometries[m.geometry] = g.get();
        catalogue.geometries.push_back(std::move(g));
    }
    // The factor sets of the refrigerant, by model name: the first row of a name stands.
    std::map<std::string, const FactorSet*> factors;
    {
        std::string columns = "Scambiatore";
        for (const char* column : kFactorColumns) columns += std::string(", ") + column;
        auto rs = conn->open("SELECT " + columns + " FROM Tbl_FattoriScambiatori WHERE IdTipo = ? AND IFreon = ?",
                             {Variant(c.typology), Variant(freon)}, CursorType::ForwardOnly);
        std::array<const Variant*, kFactorColumns.size()> values{};
        for (; !rs->eof(); rs->moveNext()) {
            const std::string name = text_or_empty(rs->field(0));
            if (factors.count(name)) continue;
            for (std::size_t i = 0; i < values.size(); ++i) values[i] = &rs->field(static_cast<int>(i) + 1);
            catalogue.factorSets.push_back(std::make_unique<FactorSet>(factor_set_from(values)));
            factors[name] = catalogue.factorSets.back().get();
        }
    }
    for (auto& m : models) {
        const auto f = factors.find(m.name);
        const FactorSet* set = f == factors.end() ? &catalogue.neutral : f->second;
        const CGeometriaLamiera* geometry = geometries[m.geometry];
        catalogue.entries.push_back({std::move(m), set, geometry, conn});
    }
}

void CSelezione::setDuty(CScambiatoreLamiere& ex) const {
    const SelectionCriteria& c = m_Criteri;
    for (std::int32_t i = 1; i <= 2; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        ex.TempIngresso(i)->setValue(c.tIn[k], "°C");
        ex.TempUscita(i)->setValue(c.tOut[k], "°C");
        ex.PortataFluido(i)->setValue(c.flow[k], "m³/h");
        ex.FattoreSporcamento(i)->setValue(c.fouling, "(m² K)/W");
    }
    ex.TempCondensazione()->setValue(c.tCond, "°C");
    ex.TempEvaporazione()->setValue(c.tEvap, "°C");
    ex.GradiSurriscaldamento()->setValue(c.superheat, "K");
    ex.GradiSottoraffreddamento()->setValue(c.subcool, "K");
}

void CSelezione::rateOne(CScambiatoreLamiere& ex, const FluidoPtr& primary, const FluidoPtr& secondary,
                         SelectionResult& r) const {
    setDuty(ex);
    r.code = ex.rateQuietly(primary, secondary);
    r.power_W = ex.PotenzaScambiataCalcolata()->value("W");
    r.surface_m2 = ex.SuperficieScambio()->value("m²");
    r.U_W_m2K = ex.CoeffGlobaleScambio()->value("W/(m² K)");
    r.dp_kPa[0] = ex.PerditeCarico(1)->value("kPa");
    r.dp_kPa[1] = ex.PerditeCarico(2)->value("kPa");
    for (const auto& w : ex.Esito().warnings()) r.warnings.push_back(w.code);
    if (r.code != 0) r.rejection = ex.Esito().reason().code.empty() ? "rating_failed" : ex.Esito().reason().code;
}

struct CSelezione::Rater {
    std::shared_ptr<CScambiatoreLamiere> ex;
    FluidoPtr fluid[2];
};

// Everything a rater needs is made on the host's thread: an exchanger and the two fluids.
CSelezione::Rater CSelezione::makeRater(bool fast) const {
    auto fluids = std::dynamic_pointer_cast<IFluidModule>(m_ctx->core ? m_ctx->core->Module("THERMOLIB") : nullptr);
    if (!fluids) throw std::runtime_error("The fluid-property module is not available");
    Rater r{std::make_shared<CScambiatoreLamiere>(m_ctx),
            {fluids->CreateFluid(m_Criteri.fluid[0]), fluids->CreateFluid(m_Criteri.fluid[1])}};
    if (!r.fluid[0] || !r.fluid[1]) throw std::invalid_argument("Unknown fluid id");
    for (auto& f : r.fluid) f->setUseFastProp(fast);
    return r;
}

void CSelezione::rate(Rater& rater, const Catalogue& catalogue, std::size_t i, SelectionResult& result) const {
    const auto& e = catalogue.entries[i];
    rater.ex->takeModel(e.model, *e.factors, *e.geometry, m_Criteri.fluid[1], e.archive);
    result = SelectionResult{};
    result.model = e.model;
    rateOne(*rater.ex, rater.fluid[0], rater.fluid[1], result);
    result.exact = !rater.fluid[0]->UseFastProp();
}

std::vector<SelectionResult> CSelezione::screen(const Catalogue& catalogue) {
    const auto& entries = catalogue.entries;
    std::vector<SelectionResult> results(entries.size());
    std::vector<std::size_t> sideBySide, here;
    for (std::size_t i = 0; i < entries.size(); ++i) (entries[i].model.usaScript == 1 ? here : sideBySide).push_back(i);
    const std::size_t workers =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), (sideBySide.size() + 63) / 64);
    std::vector<Rater> raters;
    for (std::size_t w = 0; w < workers; ++w) raters.push_back(makeRater(true));
    std::atomic<std::size_t> next{0}, done{0};
    std::vector<std::thread> threads;
    std::exception_ptr failure;
    std::mutex failureLock;
    for (std::size_t w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            try {
                for (std::size_t k; (k = next++) < sideBySide.size(); ++done)
                    rate(raters[w], catalogue, sideBySide[k], results[sideBySide[k]]);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureLock);
                failure = std::current_exception();
                done = sideBySide.size();
            }
        });
    while (done < sideBySide.size() && !threads.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reportProgress(done, entries.size());
    }
    for (auto& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
    if (!here.empty()) {
        Rater exact = makeRater(false);
        for (std::size_t k = 0; k < here.size(); ++k) {
            rate(exact, catalogue, here[k], results[here[k]]);
            reportProgress(sideBySide.size() + k + 1, entries.size());
        }
    }
    reportProgress(entries.size(), entries.size());
    return results;
}

namespace {
// The fast tables agree with the equations of state within 0.05 % on every property: a screened
// figure this close to a limit may fall on either side of it.
constexpr double kScreeningBand = 0.005;

bool near(double value, double limit) { return limit > 0 && std::fabs(value / limit - 1.0) <= kScreeningBand; }
}  // namespace

void CSelezione::refine(const Catalogue& catalogue, std::vector<SelectionResult>& results) {
    const SelectionCriteria& c = m_Criteri;
    std::optional<Rater> exact;
    auto rateExactly = [&](std::size_t i) {
        if (results[i].exact) return false;
        if (!exact) exact = makeRater(false);
        rate(*exact, catalogue, i, results[i]);
        return true;
    };
    const double need = c.power_W * (1.0 + c.margin_pct / 100.0);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& r = results[i];
        if (r.code == 0 && (near(r.power_W, need) || near(r.dp_kPa[0], c.maxDp_kPa[0]) || near(r.dp_kPa[1], c.maxDp_kPa[1])))
            rateExactly(i);
    }
    // The listed models, exactly; one that an exact rating drops makes room for the next.
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < results.size(); ++i) {
            judge(results[i]);
            if (results[i].rejection.empty()) order.push_back(i);
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const auto &x = results[a], &y = results[b];
            return x.surface_m2 != y.surface_m2 ? x.surface_m2 < y.surface_m2 : x.excess_pct < y.excess_pct;
        });
        const std::size_t listed = std::min(order.size(), static_cast<std::size_t>(std::max(0, c.limit)));
        for (std::size_t k = 0; k < listed; ++k) changed = rateExactly(order[k]) || changed;
    }
}

void CSelezione::judge(SelectionResult& r) const {
    const SelectionCriteria& c = m_Criteri;
    if (c.power_W > 0) r.excess_pct = (r.power_W / c.power_W - 1.0) * 100.0;
    // A failed rating keeps its own reason; anything else is judged again.
    if (r.code != 0) return;
    r.rejection.clear();
    if (r.model.usaScript == 2) r.rejection = "script_hand_over";  // rated by the host's script, not here
    else if (r.power_W <= 0 || r.power_W < c.power_W * (1.0 + c.margin_pct / 100.0)) r.rejection = "power_below_duty";
    else if (c.maxDp_kPa[0] > 0 && r.dp_kPa[0] > c.maxDp_kPa[0]) r.rejection = "dp_primary_above_limit";
    else if (c.maxDp_kPa[1] > 0 && r.dp_kPa[1] > c.maxDp_kPa[1]) r.rejection = "dp_secondary_above_limit";
}

void CSelezione::reportProgress(std::size_t done, std::size_t total) {
    if (!m_Avanzamento || !m_Avanzamento->hasMember("Avanzamento")) return;
    Args a{Variant(static_cast<std::int32_t>(done)), Variant(static_cast<std::int32_t>(total))};
    m_Avanzamento->call("Avanzamento", a);
}

std::map<std::string, std::int32_t> CSelezione::rejectionCounts() const {
    std::map<std::string, std::int32_t> counts;
    for (const auto& r : m_Scartati) ++counts[r.rejection];
    return counts;
}

void CSelezione::defineMembers() {
    SelectionCriteria& c = m_Criteri;
    auto integer = [this](const char* name, std::int32_t* field) {
        defineProperty(name, [field](const Args&) { return Variant(*field); },
                       [field](const Args&, const Variant& v) { *field = v.toInt(); });
    };
    auto number = [this](const char* name, double* field) {
        defineProperty(name, [field](const Args&) { return Variant(*field); },
                       [field](const Args&, const Variant& v) { *field = v.toDouble(); });
    };
    // By circuit, 1 or 2.
    auto pair = [this](const char* name, double* field) {
        auto at = [field](const Args& a) -> double& {
            const std::int32_t i = a.empty() ? 0 : a[0].toInt();
            if (i != 1 && i != 2) throw std::out_of_range("Subscript out of range");
            return field[i - 1];
        };
        defineProperty(name, [at](const Args& a) { return Variant(at(a)); },
                       [at](const Args& a, const Variant& v) { at(a) = v.toDouble(); });
    };
    integer("Tipologia", &c.typology);
    integer("Archivio", &c.archives);
    integer("Costruttore", &c.maker);
    integer("Serie", &c.series);
    integer("FluidoPrimario", &c.fluid[0]);
    integer("FluidoSecondario", &c.fluid[1]);
    integer("Limite", &c.limit);
    pair("TempIngresso", c.tIn);
    pair("TempUscita", c.tOut);
    pair("PortataFluido", c.flow);
    pair("PerditaCaricoMassima", c.maxDp_kPa);
    number("TempCondensazione", &c.tCond);
    number("TempEvaporazione", &c.tEvap);
    number("GradiSurriscaldamento", &c.superheat);
    number("GradiSottoraffreddamento", &c.subcool);
    number("FattoreSporcamento", &c.fouling);
    number("Potenza", &c.power_W);
    number("Margine", &c.margin_pct);
    defineProperty("Avanzamento", [this](const Args&) { return Variant(m_Avanzamento); },
                   [this](const Args&, const Variant& v) { m_Avanzamento = v.toObject(); });
    defineProperty("ObjectType", [this](const Args&) { return Variant(ObjectType()); });
    defineResultMembers();
}

void CSelezione::defineResultMembers() {
    defineMethod("Seleziona", [this](Args&) {
        ErrorTrap trap(*m_ctx, "CSelezione.Seleziona");
        try {
            AT;
            return Variant(Seleziona());
        } catch (...) {
            trap.report();
        }
        return Variant(-1);
    });
    auto item = [](const std::vector<SelectionResult>& list, const Args& a, std::size_t count) {
        const std::int32_t i = a.empty() ? 0 : a[0].toInt();
        if (i < 1 || static_cast<std::size_t>(i) > std::min(count, list.size())) throw std::out_of_range("Subscript out of range");
        return Variant(std::static_pointer_cast<Dispatch>(std::make_shared<SelectionItem>(list[static_cast<std::size_t>(i - 1)])));
    };
    auto shown = [this] { return std::min<std::size_t>(m_Selezionati.size(), static_cast<std::size_t>(std::max(0, m_Criteri.limit))); };
    defineProperty("NumeroValutati", [this](const Args&) { return Variant(m_Valutati); });
    defineProperty("NumeroIdonei", [this](const Args&) { return Variant(static_cast<std::int32_t>(m_Selezionati.size())); });
    defineProperty("NumeroSelezionati", [shown](const Args&) { return Variant(static_cast<std::int32_t>(shown())); });
    defineProperty("Selezionato", [this, item, shown](const Args& a) { return item(m_Selezionati, a, shown()); });
    defineProperty("NumeroScartati", [this](const Args&) { return Variant(static_cast<std::int32_t>(m_Scartati.size())); });
    defineProperty("Scartato", [this, item](const Args& a) { return item(m_Scartati, a, m_Scartati.size()); });
    defineProperty("TempoLettura", [this](const Args&) { return Variant(m_TempoLettura); });
    defineProperty("TempoValutazione", [this](const Args&) { return Variant(m_TempoValutazione); });
}

}  // namespace lamiere::module
