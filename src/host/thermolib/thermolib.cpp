/*
 * Exposes the fluid catalogue and compressor table to a scripting host through named methods and
 * properties. Each lambda in `CFluido`, `CCompressore` and `ThermolibModule` unpacks `Variant`
 * arguments, calls a typed member, and writes results back into by-reference argument slots. One
 * `ThermolibContext` holds the measure service and loads the compressor table on first use;
 * `register_thermolib` shares it between the module and every `CFluido` made by prog id. `CFluido`
 * keeps a chosen fluid id plus one computed state. `CalcolaStato` must succeed before P1–P4, T1,
 * T2, Densita, Proprieta or GradiGlide can be read, and changing the id or reinitialising discards
 * that state.
 */
#include "host/thermolib/thermolib.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "fluids/catalogue.hpp"
#include "fluids/errors.hpp"
#include "host/core/host_core.h"

#ifndef LAMIERE_DATA_SOURCE_DIR
// Fallback data directory for builds that do not define it; `default_compressor_csv` appends
// compressors/compressors.csv to it.
#define LAMIERE_DATA_SOURCE_DIR "data"
#endif

namespace lamiere::host {

namespace lf = lamiere::fluids;

namespace {

// Standard atmospheric pressure, used by gas mode when the pressure is absent or zero.
constexpr double kAtmosphere_kPa = 101.325;

// Formats with the stream's default precision of six significant digits, for error messages only.
std::string num(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

std::string fluid_label(std::int32_t id) {
    return "fluid " + std::to_string(id);
}

/// Value of a measure in a unit, or nothing when the position holds no object.
std::optional<double> read(const MeasurePtr& m, const char* unit, const char* where, const char* what) {
    // A null pointer means the script passed nothing at that position, which differs from a value
    // of zero. A non-finite value is refused rather than passed on.
    if (!m) return std::nullopt;
    const double v = m->value(unit);
    if (!std::isfinite(v)) throw lf::FluidRangeError(where, std::string(what) + " is not a finite number");
    return v;
}

// Unlike `read`, an absent measure is an error here, raised as `ThermolibError` rather than a
// fluid error.
double required(const MeasurePtr& m, const char* unit, const char* where, const char* what) {
    auto v = read(m, unit, where, what);
    if (!v) throw ThermolibError(std::string(where) + ": the " + what + " is missing");
    return *v;
}

// Yields null both for a position past the end and for an argument whose object is not an
// `IMeasure`.
MeasurePtr measure_arg(const Args& a, std::size_t i) {
    if (i >= a.size()) return nullptr;
    return std::dynamic_pointer_cast<IMeasure>(a[i].toObject());
}

// Refrigerants fit kinds 5 to 7 and every other fluid fits 1 to 4, so a refrigerant with
// `TipoFluido` 3 does not fit.
bool kind_fits(std::int32_t kind, const lf::FluidInfo& info) {
    const bool refrigerant = info.kind == lf::FluidKind::Refrigerant;
    return refrigerant ? (kind >= 5 && kind <= 7) : (kind >= 1 && kind <= 4);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ThermolibContext::ThermolibContext(MeasureServicePtr measures, std::filesystem::path compressorCsv)
    : measures_(std::move(measures)), csv_(std::move(compressorCsv)) {
    // Refused here because `temperature` and `difference` dereference the service without
    // checking.
    if (!measures_) throw ThermolibError("THERMOLIB: no measure service");
}

const std::vector<lf::Compressor>& ThermolibContext::compressors() {
    // Loaded once and cached. If loading throws, nothing is stored and the next call tries again.
    if (!compressors_) compressors_ = lf::load_compressors(csv_);
    return *compressors_;
}

// ---------------------------------------------------------------------------------------------

CFluido::CFluido(ThermolibContextPtr context, std::int32_t idFluido) : ctx_(std::move(context)) {
    // Id 0 means no fluid is chosen yet. Any other id goes through `setIdFluido`, so an unknown id
    // makes construction throw.
    if (idFluido != 0) setIdFluido(idFluido);
    defineMethod("InizializzaFluido", [this](Args&) { return Variant(InizializzaFluido()); });
    defineProperty("Elaborated", [this](const Args&) { return Variant(Elaborated()); },
                   [this](const Args&, const Variant& v) { setElaborated(v.toBool()); });
    defineProperty("TipoFluido", [this](const Args&) { return Variant(TipoFluido()); },
                   [this](const Args&, const Variant& v) { setTipoFluido(v.toInt()); });
    defineProperty("IdFluido", [this](const Args&) { return Variant(IdFluido()); },
                   [this](const Args&, const Variant& v) { setIdFluido(v.toInt()); });
    defineProperty("UseFastProp", [this](const Args&) { return Variant(UseFastProp()); },
                   [this](const Args&, const Variant& v) { setUseFastProp(v.toBool()); });
    defineProperty("Densita", [this](const Args&) { return Variant(Densita()); });
    // The fluid's name in the catalogue (what reports print); "" before an identifier is set.
    defineProperty("NomeFluido", [this](const Args&) {
        // Linear search of the catalogue identities.
        for (const auto& f : lf::fluid_identities())
            if (f.id == id_) return Variant(f.name);
        return Variant(std::string());
    });
    defineMethod("CalcolaStato", [this](Args& a) {
        // mode, nine measures, then three integers by reference.
        StateMeasures m{};
        // Argument 0 is the mode, so argument i+1 fills measure i. A missing position or a
        // non-measure object leaves null.
        for (std::size_t i = 0; i < m.size(); ++i) m[i] = measure_arg(a, i + 1);
        // A missing or empty integer argument reads as 0.
        auto integer = [&](std::size_t i) { return i < a.size() && !a[i].isEmpty() ? a[i].toInt() : 0; };
        std::int32_t x = integer(10), y = integer(11), z = integer(12);
        // With no arguments the mode becomes -1, which `CalcolaStato` rejects.
        CalcolaStato(a.empty() ? -1 : a[0].toInt(), m, x, y, z);
        // Only positions the caller supplied are written back. Of the three integers, only the
        // third is changed (to 0); the first two return as they came.
        if (a.size() > 10) a[10] = x;
        if (a.size() > 11) a[11] = y;
        if (a.size() > 12) a[12] = z;
        return Variant();
    });
    defineProperty("P1", [this](const Args&) { return Variant(P1()); });
    defineProperty("P2", [this](const Args&) { return Variant(P2()); });
    defineProperty("P3", [this](const Args&) { return Variant(P3()); });
    defineProperty("P4", [this](const Args&) { return Variant(P4()); });
    // `at(0)` throws `std::out_of_range` when no property code is given.
    defineProperty("Proprieta", [this](const Args& a) { return Variant(Proprieta(a.at(0).toInt())); });
    defineProperty("T1", [this](const Args&) { return Variant(T1()); });
    defineProperty("T2", [this](const Args&) { return Variant(T2()); });
    defineProperty("GradiGlide", [this](const Args&) { return Variant(GradiGlide()); });
    // The temperature a liquid of this kind freezes at [°C]; empty for a refrigerant.
    defineProperty("TemperaturaCongelamento", [this](const Args&) {
        // Builds the fluid, so an unset or unknown id throws here.
        const lf::Fluid f = fluid("CFluido.TemperaturaCongelamento");
        return f.is_refrigerant() ? Variant() : Variant(f.info().freezing_C);
    });
    defineMethod("CalcolaProprietaTermofisiche", [this](Args& a) {
        // Four omitted arguments, then the four measures by reference.
        MeasurePtr m[4];
        for (std::size_t i = 0; i < 4; ++i) m[i] = measure_arg(a, i + 4);
        CalcolaProprietaTermofisiche(m[0], m[1], m[2], m[3]);
        for (std::size_t i = 0; i < 4; ++i)
            if (i + 4 < a.size()) a[i + 4] = Variant(m[i]);
        return Variant();
    });
}

// Builds a fresh `Fluid` on every call from the current id and fast-property flag, so a changed
// flag takes effect at the next computation.
lf::Fluid CFluido::fluid(const char* where) const {
    if (id_ == 0) throw lf::UnknownFluidError(where, "no fluid chosen (IdFluido is 0)");
    lf::Fluid f(id_);  // raises UnknownFluidError for an id the catalogue does not know
    f.set_use_fast_prop(fast_);
    return f;
}

// The state is cleared before any check, so even a false return leaves nothing readable.
bool CFluido::InizializzaFluido() {
    elaborated_ = false;
    mode_ = -1;
    duty_.reset();
    if (id_ == 0) return false;
    try {
        const auto& info = lf::find_fluid(id_);
        // When `tipo_` has been set explicitly, a kind that disagrees with the catalogue's kind of
        // fluid returns false.
        return kind_fits(TipoFluido(), info);
    } catch (const lf::FluidError&) {
        // An id the catalogue rejects yields false instead of an exception.
        return false;
    }
}

void CFluido::setElaborated(bool v) {
    // Elaborated can be cleared at any time, but can be set true only once a mode has been
    // computed.
    if (v && mode_ < 0) throw ThermolibError("CFluido.Elaborated: no state has been computed for " + fluid_label(id_));
    elaborated_ = v;
}

std::int32_t CFluido::TipoFluido() const {
    // An explicitly set kind takes precedence over the catalogue's kind.
    if (tipo_ != 0) return tipo_;
    if (id_ == 0) return 0;
    return static_cast<std::int32_t>(lf::find_fluid(id_).kind);
}

void CFluido::setTipoFluido(std::int32_t v) {
    // Only the range is checked here. Whether the kind matches the fluid is judged later by
    // `InizializzaFluido`.
    if (v < 1 || v > 7) throw ThermolibError("CFluido.TipoFluido: kind " + std::to_string(v) + " is not one of 1 to 7");
    tipo_ = v;
}

void CFluido::setIdFluido(std::int32_t v) {
    // `find_fluid` throws before anything changes. Setting the same id again keeps the current
    // state.
    lf::find_fluid(v);  // an unknown id is refused at once
    if (v != id_) {
        id_ = v;
        elaborated_ = false;
        mode_ = -1;
        duty_.reset();
    }
}

void CFluido::requireState(const char* where) const {
    if (!elaborated_)
        throw ThermolibError(std::string("CFluido.") + where + ": no state computed for " + fluid_label(id_) +
                             " (call CalcolaStato first)");
}

double CFluido::member(int i) const {
    // Callers must pass 0 to 3; the index is not checked.
    static const char* names[] = {"P1", "P2", "P3", "P4"};
    requireState(names[i]);
    return p_[static_cast<std::size_t>(i)];
}

double CFluido::Densita() const {
    requireState("Densita");
    return densita_;
}

MeasurePtr CFluido::temperature(double t_C) const {
    // Each call creates a new measure object through the shared service.
    auto m = ctx_->measures()->create("Temperature");
    m->setValue(t_C, "°C");
    return m;
}

MeasurePtr CFluido::difference(double k) const {
    auto m = ctx_->measures()->create("Temperature difference");
    m->setValue(k, "K");
    return m;
}

MeasurePtr CFluido::T1() const {
    requireState("T1");
    return temperature(t1_);
}

MeasurePtr CFluido::T2() const {
    requireState("T2");
    return temperature(t2_);
}

double CFluido::Proprieta(std::int32_t code) const {
    requireState("Proprieta");
    // `duty_` is set only by modes 3 and 4, so a liquid or gas state has no property codes.
    if (!duty_)
        throw ThermolibError("CFluido.Proprieta: property codes belong to a refrigerant state (mode 3 or 4); the "
                             "state of " + fluid_label(id_) + " is mode " + std::to_string(mode_));
    return duty_->property(code);
}

double CFluido::GradiGlide() const {
    requireState("GradiGlide");
    if (!duty_)
        throw ThermolibError("CFluido.GradiGlide: the glide belongs to a refrigerant state (mode 3 or 4); the state "
                             "of " + fluid_label(id_) + " is mode " + std::to_string(mode_));
    // The glide is property code 35 of the refrigerant duty.
    return duty_->property(35);
}

void CFluido::computeLiquid(const lf::Fluid& f, const StateMeasures& m) {
    const char* where = "CFluido.CalcolaStato (mode 0)";
    const double tIn = required(m[0], "°C", where, "inlet temperature");
    // A missing outlet temperature defaults to the inlet, giving a single-temperature state.
    const double tOut = read(m[1], "°C", where, "outlet temperature").value_or(tIn);
    const auto p = read(m[2], "kPa", where, "pressure");
    if (p && *p < 0) throw lf::FluidRangeError(where, f.info().name + ": pressure " + num(*p) + " kPa is negative");
    // The bubble-point check runs only for a refrigerant with a positive pressure, converted from
    // kPa to Pa; for example, 500 kPa becomes 500000. The hotter end is the one tested.
    if (f.is_refrigerant() && p && *p > 0) {
        const double tBubble = f.bubble_temperature_C(*p * 1e3);
        if (std::max(tIn, tOut) > tBubble)
            throw lf::FluidRangeError(where, f.info().name + " boils at " + num(tBubble) + " °C at " + num(*p) +
                                                 " kPa; " + num(std::max(tIn, tOut)) + " °C is not a liquid");
    }
    // Both ends must be liquid, not only the mean.
    f.liquid_state(tIn);
    // Results are discarded; the calls are made only so that each end is validated as liquid.
    f.liquid_state(tOut);
    // P1 holds the density, which Densita also returns.
    p_ = lf::liquid_members(f, tIn, tOut);
    densita_ = p_[0];
    t1_ = tIn;
    t2_ = tOut;
}

void CFluido::computeGas(const lf::Fluid& f, const StateMeasures& m) {
    const char* where = "CFluido.CalcolaStato (mode 2)";
    if (!f.is_refrigerant())
        throw lf::FluidKindError(where, f.info().name + " (id " + std::to_string(f.id()) +
                                            ") has no vapour state; the catalogue has no gases, mode 2 needs a "
                                            "refrigerant");
    const double tIn = required(m[0], "°C", where, "inlet temperature");
    const double tOut = read(m[1], "°C", where, "outlet temperature").value_or(tIn);
    // An absent or zero pressure becomes 101.325 kPa.
    double p = read(m[2], "kPa", where, "pressure").value_or(0.0);
    if (p < 0) throw lf::FluidRangeError(where, f.info().name + ": pressure " + num(p) + " kPa is negative");
    if (p == 0) p = kAtmosphere_kPa;
    // Property values come from the mean temperature; for example, ends of 20 and 60 °C are read
    // at 40 °C.
    f.superheated(std::min(tIn, tOut), p * 1e3);  // both ends must be vapour
    f.superheated(std::max(tIn, tOut), p * 1e3);
    const auto v = f.superheated(0.5 * (tIn + tOut), p * 1e3);
    // P1 to P4 are density, specific heat, viscosity and conductivity, in the units the field
    // names carry.
    p_ = {v.rho_kg_m3, v.cp_J_kgK, v.mu_Pa_s, v.k_W_mK};
    densita_ = v.rho_kg_m3;
    t1_ = tIn;
    t2_ = tOut;
}

void CFluido::computeDuty(const lf::Fluid& f, std::int32_t mode, const StateMeasures& m) {
    const char* where = mode == 3 ? "CFluido.CalcolaStato (mode 3)" : "CFluido.CalcolaStato (mode 4)";
    // Modes 3 and 4 use measures 3 to 6. Subcooling and superheat are optional and default to 0.
    const double tCond = required(m[3], "°C", where, "condensing temperature");
    const double tEvap = required(m[4], "°C", where, "evaporating temperature");
    // Differences: "°C" reads a difference in kelvin, and what a host that keeps them as
    // temperatures wrote in degrees Celsius.
    const double sub = read(m[5], "°C", where, "subcooling").value_or(0.0);
    const double sup = read(m[6], "°C", where, "superheat").value_or(0.0);
    // Mode 3 computes the condenser duty; mode 4, the only other mode that reaches here, computes
    // the evaporator duty.
    auto d = mode == 3 ? lf::RefrigerantDuty::condenser(f, tCond, tEvap, sub, sup)
                       : lf::RefrigerantDuty::evaporator(f, tCond, tEvap, sub, sup);
    p_ = d.p;
    densita_ = d.p[0];
    t1_ = d.t1_C;
    t2_ = d.t2_C;
    duty_ = std::move(d);
    // Remembered so that `CalcolaProprietaTermofisiche` recomputes with the same duty mode.
    dutyMode_ = mode;
}

void CFluido::CalcolaStato(std::int32_t mode, const StateMeasures& m, std::int32_t&, std::int32_t&,
                           std::int32_t& c) {
    // Any previous state is dropped before validation, so a failed call leaves no readable state
    // behind.
    elaborated_ = false;
    mode_ = -1;
    duty_.reset();
    if (mode != 0 && mode != 2 && mode != 3 && mode != 4)
        throw ThermolibError("CFluido.CalcolaStato: mode " + std::to_string(mode) + " is not one of 0, 2, 3, 4");
    const lf::Fluid f = fluid("CFluido.CalcolaStato");
    if (mode == 0) computeLiquid(f, m);
    else if (mode == 2) computeGas(f, m);
    else computeDuty(f, mode, m);
    // Mode and flag are set only after the computation returns without throwing.
    mode_ = mode;
    elaborated_ = true;
    // The first two integer references are ignored; the third is always set to 0 on success.
    c = 0;
}

void CFluido::CalcolaProprietaTermofisiche(MeasurePtr& tCond, MeasurePtr& tEvap, MeasurePtr& subcool,
                                           MeasurePtr& superheat) {
    // Absent temperature differences become the fluid's own measures of 0 K, handed back.
    if (!subcool) subcool = difference(0.0);
    if (!superheat) superheat = difference(0.0);
    StateMeasures m{};
    m[3] = tCond;
    m[4] = tEvap;
    m[5] = subcool;
    m[6] = superheat;
    std::int32_t a = 2, b = 0, c = 0;
    // Passes the last remembered duty mode, filling only measures 3 to 6.
    CalcolaStato(dutyMode_, m, a, b, c);
}

// ---------------------------------------------------------------------------------------------

CCompressore::CCompressore(lf::Compressor c) : c_(std::move(c)) {
    defineProperty("ModelloCompressore", [this](const Args&) { return Variant(ModelloCompressore()); });
    defineProperty("TipoCurvaCompressore", [this](const Args&) { return Variant(TipoCurvaCompressore()); });
    defineProperty("IdFluido", [this](const Args&) { return Variant(IdFluido()); });
    defineMethod("CalcolaCompressore", [this](Args& a) {
        // Arguments are: trial temperature, other temperature, then capacity, power, third result
        // and a count, all written back.
        if (a.size() < 6) throw DispatchError("CalcolaCompressore takes six arguments");
        // The trial temperature is narrowed to float, so the written-back value carries float
        // precision.
        float t = static_cast<float>(a[0].toDouble());
        double cap = 0, pow = 0, third = 0;
        std::int32_t n = a[5].toInt();
        CalcolaCompressore(t, a[1].toDouble(), cap, pow, third, n);
        a[0] = static_cast<double>(t);
        a[2] = cap;
        a[3] = pow;
        a[4] = third;
        // Returns the count as updated by the compressor calculation.
        a[5] = n;
        return Variant();
    });
}

void CCompressore::CalcolaCompressore(float& t, double otherT, double& capacity, double& power, double& third,
                                      std::int32_t& count) {
    const char* where = "CCompressore.CalcolaCompressore";
    // The float is widened back to double before the finiteness check.
    const double trial = t;
    if (!std::isfinite(trial) || !std::isfinite(otherT))
        throw lf::FluidRangeError(where, c_.model() + ": the temperatures must be finite numbers");
    double other = otherT;
    if (c_.curve_type() == lf::CurveType::MeanPoint) {
        // The trial side already is a mean temperature (the balance sets the exchanger's dew
        // point to T + glide/2); the other side is the exchanger's dew-point setting.
        const lf::Fluid f(c_.refrigerant_id(), true);
        // For a zeotropic refrigerant on a mean-point curve, the other side is lowered by half the
        // glide at that temperature; for example, 45 °C with a 6 K glide becomes 42 °C.
        if (f.info().zeotropic) other -= 0.5 * f.saturation(otherT).glide_K;
    }
    // The count is passed by reference into `calculate`, which may change it.
    const auto out = c_.calculate(trial, other, count);
    capacity = out.capacity_W;
    power = out.power_W;
    third = out.heat_rejection_W;
}

// ---------------------------------------------------------------------------------------------

ThermolibModule::ThermolibModule(ThermolibContextPtr context) : ctx_(std::move(context)) {
    defineProperty("OroListaFluidi", [this](const Args&) {
        auto list = std::make_shared<DatoList>();
        // The kind is handed to the list as text in the third field.
        for (const auto& e : OroListaFluidi()) list->Add(e.id, e.name, std::to_string(e.kind));
        return Variant(list);
    });
    defineMethod("CreateFluid", [this](Args& a) { return Variant(CreateFluid(a.at(0).toInt())); });
    defineMethod("CreateCompressor", [this](Args& a) { return Variant(CreateCompressor(a.at(0).toString())); });
    defineProperty("ListaCompressori", [this](const Args&) {
        auto list = std::make_shared<DatoList>();
        std::int32_t i = 0;
        // Entries are numbered from 1 in table order; the numbers are not catalogue ids.
        for (const auto& m : ListaCompressori()) list->Add(++i, m);
        return Variant(list);
    });
}

std::vector<IFluidModule::FluidEntry> ThermolibModule::OroListaFluidi() const {
    std::vector<FluidEntry> r;
    for (const auto& f : lf::fluid_identities()) r.push_back({f.id, f.name, static_cast<std::int32_t>(f.kind)});
    return r;
}

FluidoPtr ThermolibModule::CreateFluid(std::int32_t idFluido) { return std::make_shared<CFluido>(ctx_, idFluido); }

CompressorePtr ThermolibModule::CreateCompressor(const std::string& model) {
    for (const auto& c : ctx_->compressors())
        if (c.model() == model) return std::make_shared<CCompressore>(c);
    return nullptr;
}

std::vector<std::string> ThermolibModule::ListaCompressori() {
    std::vector<std::string> r;
    for (const auto& c : ctx_->compressors()) r.push_back(c.model());
    return r;
}

// ---------------------------------------------------------------------------------------------

std::filesystem::path default_compressor_csv() {
    // A non-empty environment variable overrides the build-time path.
    if (const char* env = std::getenv("LAMIERE_COMPRESSORS"); env && *env) return env;
    return std::filesystem::path(LAMIERE_DATA_SOURCE_DIR) / "compressors" / "compressors.csv";
}

void register_thermolib(HostCore& core, const std::string& compressorCsv) {
    // One context is built here and shared by the module and every fluid created through the prog
    // id.
    auto ctx = std::make_shared<ThermolibContext>(core.getSM()->OroMeasure(), compressorCsv);
    core.registerModule("THERMOLIB", std::make_shared<ThermolibModule>(ctx));
    // The factory captures the shared pointer, so the context lives as long as the registration
    // does.
    core.registerProgId("THERMOLIB.CFluido", [ctx] { return std::make_shared<CFluido>(ctx); });
}

}  // namespace lamiere::host
