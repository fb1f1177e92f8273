#include "fluids/fluid.hpp"

#include <array>
#include <cmath>
#include <sstream>

#include "fluids/detail/models.hpp"

namespace lamiere::fluids {

using detail::kKelvin;
using detail::RefrigerantModel;

namespace {

constexpr double kMaxVapour_C = 300.0;  // highest superheated-vapour temperature accepted [°C]

std::string num(double v) {
    std::ostringstream s;
    s.precision(6);
    s << v;
    return s.str();
}

[[noreturn]] void range_error(const char* where, const FluidInfo& f, const std::string& what) {
    throw FluidRangeError(where, f.name + " (id " + std::to_string(f.id) + "): " + what);
}

struct DewColumns {
    double lnp, lnrho, h, cp, lnmu, k, s;
};

DewColumns dew_columns(const RefrigerantModel& m, bool fast, double t_C) {
    using namespace detail;
    if (fast) {
        std::array<double, kSatColumns> v{};
        m.sat.fast_values(t_C, v.data());
        return {v[kLnPDew], v[kLnRhoV], v[kHV], v[kCpV], v[kLnMuV], v[kKV], v[kSV]};
    }
    return {m.sat.value(kLnPDew, t_C), m.sat.value(kLnRhoV, t_C), m.sat.value(kHV, t_C),
            m.sat.value(kCpV, t_C),    m.sat.value(kLnMuV, t_C),  m.sat.value(kKV, t_C),
            m.sat.value(kSV, t_C)};
}

/// Vapour at (t_C, p_Pa) whose dew point at p_Pa is t_dew_C: the dew state from the tables plus
/// the departure of the Peng-Robinson vapour from its own state at the dew temperature.
VapourState vapour_state(const RefrigerantModel& m, bool fast, double t_C, double p_Pa, double t_dew_C) {
    const DewColumns d = dew_columns(m, fast, t_dew_C);
    const double tk = t_C + kKelvin, tdk = t_dew_C + kKelvin;
    const auto pr = m.eos.vapour(tk, p_Pa);
    const auto prd = m.eos.vapour(tdk, p_Pa);
    // Specific heat of the equation of state, ideal part plus residual part.
    constexpr double dt = 0.05;
    auto cp_eos = [&](double t) {
        const double hp = m.eos.vapour(t + dt, p_Pa).h_res, hm = m.eos.vapour(t - dt, p_Pa).h_res;
        return detail::ideal_gas_dh(*m.data, t - dt, t + dt) / (2 * dt) + (hp - hm) / (2 * dt);
    };
    // The equation of state misses the tabulated dew-point specific heat by dc; the difference
    // is carried into the superheated region with a decay over kDecay_K, and integrated into h
    // and s, so that (dh/dT)_p = cp and (ds/dT)_p = cp / T hold exactly.
    constexpr double kDecay_K = 20.0;
    const double dc = d.cp - cp_eos(tdk);
    const double dT = tk - tdk;
    const double w = std::exp(-dT / kDecay_K);
    // Integral of exp(−(τ − Td)/θ)/τ over [Td, T]: 5-point Gauss-Legendre.
    static constexpr std::array<double, 5> gx{-0.9061798459, -0.5384693101, 0.0, 0.5384693101, 0.9061798459};
    static constexpr std::array<double, 5> gw{0.2369268851, 0.4786286705, 0.5688888889, 0.4786286705, 0.2369268851};
    double ws = 0;
    for (std::size_t i = 0; i < gx.size(); ++i) {
        const double tau = tdk + 0.5 * dT * (gx[i] + 1);
        ws += gw[i] * std::exp(-(tau - tdk) / kDecay_K) / tau;
    }
    ws *= 0.5 * dT;
    VapourState v;
    v.t_C = t_C;
    v.p_Pa = p_Pa;
    // Density: tabulated dew density times the equation-of-state ratio at equal pressure.
    v.rho_kg_m3 = std::exp(d.lnrho) * (prd.z * tdk) / (pr.z * tk);
    v.h_J_kg = d.h + detail::ideal_gas_dh(*m.data, tdk, tk) + (pr.h_res - prd.h_res) +
               dc * kDecay_K * (1 - w);
    v.s_J_kgK = d.s + detail::ideal_gas_ds(*m.data, tdk, tk) + (pr.s_res - prd.s_res) + dc * ws;
    v.cp_J_kgK = dT < 1e-9 ? d.cp : cp_eos(tk) + dc * w;
    // Transport: dilute-gas temperature scaling from the dew-point value.
    v.mu_Pa_s = std::exp(d.lnmu) * std::pow(tk / tdk, 0.9);
    v.k_W_mK = d.k * std::pow(tk / tdk, 1.2);
    return v;
}

}  // namespace

Fluid::Fluid(int id, bool use_fast_prop)
    : info_(&find_fluid(id)),
      liquid_(detail::liquid_model(id)),
      refrigerant_(detail::refrigerant_model(id)),
      fast_(use_fast_prop) {}

Fluid::Fluid(std::string_view name, bool use_fast_prop) : Fluid(find_fluid(name).id, use_fast_prop) {}

const RefrigerantModel& Fluid::refrigerant(const char* where) const {
    if (!refrigerant_)
        throw FluidKindError(where, info_->name + " (id " + std::to_string(info_->id) +
                                        ") is not a refrigerant: it has no saturation or vapour state");
    return *refrigerant_;
}

void Fluid::check_liquid_t(const char* where, double t_C) const {
    if (!std::isfinite(t_C)) range_error(where, *info_, "temperature is not a number");
    if (t_C < info_->freezing_C)
        range_error(where, *info_, "t = " + num(t_C) + " °C is below the freezing point " +
                                       num(info_->freezing_C) + " °C");
    if (t_C > info_->t_max_C)
        range_error(where, *info_, "t = " + num(t_C) + " °C is above the upper limit " +
                                       num(info_->t_max_C) + " °C of the liquid tables");
}

void Fluid::check_saturation_t(const char* where, double t_C) const {
    if (!std::isfinite(t_C)) range_error(where, *info_, "temperature is not a number");
    if (t_C >= info_->t_crit_C)
        range_error(where, *info_, "t = " + num(t_C) + " °C is at or above the critical temperature " +
                                       num(info_->t_crit_C) + " °C");
    if (t_C < info_->t_min_C || t_C > info_->t_max_C)
        range_error(where, *info_, "t = " + num(t_C) + " °C is outside the saturation range " +
                                       num(info_->t_min_C) + " to " + num(info_->t_max_C) + " °C");
}

void Fluid::check_pressure(const char* where, double p_Pa) const {
    if (!std::isfinite(p_Pa) || p_Pa <= 0)
        range_error(where, *info_, "pressure " + num(p_Pa) + " Pa is not positive");
    if (p_Pa >= info_->p_crit_Pa)
        range_error(where, *info_, "p = " + num(p_Pa) + " Pa is at or above the critical pressure " +
                                       num(info_->p_crit_Pa) + " Pa");
}

LiquidState Fluid::liquid_state(double t_C) const {
    static constexpr const char* where = "Fluid::liquid_state";
    LiquidState s;
    s.t_C = t_C;
    if (liquid_) {
        check_liquid_t(where, t_C);
        const double t = std::max(t_C, liquid_->table.x_min());
        std::array<double, detail::kLiquidColumns> v{};
        if (fast_) {
            liquid_->table.fast_values(t, v.data());
        } else {
            for (int c = 0; c < detail::kLiquidColumns; ++c) v[c] = liquid_->table.value(c, t);
        }
        s.rho_kg_m3 = v[detail::kRho];
        s.cp_J_kgK = v[detail::kCp];
        s.mu_Pa_s = std::exp(v[detail::kLnMu]);
        s.k_W_mK = v[detail::kK];
        s.h_J_kg = v[detail::kH];
        return s;
    }
    const auto& m = refrigerant(where);
    check_saturation_t(where, t_C);
    using namespace detail;
    s.rho_kg_m3 = sat_column(kRhoL, t_C);
    s.cp_J_kgK = sat_column(kCpL, t_C);
    s.mu_Pa_s = std::exp(sat_column(kLnMuL, t_C));
    s.k_W_mK = sat_column(kKL, t_C);
    s.h_J_kg = sat_column(kHL, t_C);
    (void)m;
    return s;
}

double Fluid::sat_column(int column, double t_C) const {
    return fast_ ? refrigerant_->sat.fast_value(column, t_C) : refrigerant_->sat.value(column, t_C);
}

SaturationState Fluid::saturation(double t_C) const {
    static constexpr const char* where = "Fluid::saturation";
    const auto& m = refrigerant(where);
    check_saturation_t(where, t_C);
    using namespace detail;
    std::array<double, kSatColumns> v{};
    if (fast_) {
        m.sat.fast_values(t_C, v.data());
    } else {
        for (int c = 0; c < kSatColumns; ++c) v[c] = m.sat.value(c, t_C);
    }
    SaturationState s;
    s.t_bubble_C = s.t_dew_C = t_C;
    s.p_bubble_Pa = std::exp(v[kLnPBubble]);
    s.p_dew_Pa = std::exp(v[kLnPDew]);
    s.rho_liquid_kg_m3 = v[kRhoL];
    s.rho_vapour_kg_m3 = std::exp(v[kLnRhoV]);
    s.h_liquid_J_kg = v[kHL];
    s.h_vapour_J_kg = v[kHV];
    s.cp_liquid_J_kgK = v[kCpL];
    s.cp_vapour_J_kgK = v[kCpV];
    s.mu_liquid_Pa_s = std::exp(v[kLnMuL]);
    s.mu_vapour_Pa_s = std::exp(v[kLnMuV]);
    s.k_liquid_W_mK = v[kKL];
    s.k_vapour_W_mK = v[kKV];
    s.sigma_N_m = surface_tension(*m.data, t_C);
    if (info_->zeotropic) {
        const double p = s.p_dew_Pa;
        const double lo = std::exp(m.sat.value(kLnPBubble, m.sat.x_min()));
        // Below the bubble range of the table the glide at its lowest bubble pressure is used.
        s.glide_K = p >= lo ? t_C - inverse_pressure(false, p)
                            : inverse_pressure(true, lo) - m.sat.x_min();
    }
    return s;
}

SaturationState Fluid::saturation_at_pressure(double p_Pa) const {
    static constexpr const char* where = "Fluid::saturation_at_pressure";
    const auto& m = refrigerant(where);
    check_pressure(where, p_Pa);
    using namespace detail;
    const double t_dew = inverse_pressure(true, p_Pa);
    const double t_bub = info_->zeotropic ? inverse_pressure(false, p_Pa) : t_dew;
    std::array<double, kSatColumns> b{}, d{};
    if (fast_) {
        m.sat.fast_values(t_bub, b.data());
        if (t_dew != t_bub) m.sat.fast_values(t_dew, d.data()); else d = b;
    } else {
        for (int c = 0; c < kSatColumns; ++c) {
            b[c] = m.sat.value(c, t_bub);
            d[c] = t_dew != t_bub ? m.sat.value(c, t_dew) : b[c];
        }
    }
    SaturationState s;
    s.t_bubble_C = t_bub;
    s.t_dew_C = t_dew;
    s.p_bubble_Pa = p_Pa;
    s.p_dew_Pa = p_Pa;
    s.rho_liquid_kg_m3 = b[kRhoL];
    s.rho_vapour_kg_m3 = std::exp(d[kLnRhoV]);
    s.h_liquid_J_kg = b[kHL];
    s.h_vapour_J_kg = d[kHV];
    s.cp_liquid_J_kgK = b[kCpL];
    s.cp_vapour_J_kgK = d[kCpV];
    s.mu_liquid_Pa_s = std::exp(b[kLnMuL]);
    s.mu_vapour_Pa_s = std::exp(d[kLnMuV]);
    s.k_liquid_W_mK = b[kKL];
    s.k_vapour_W_mK = d[kKV];
    s.sigma_N_m = surface_tension(*m.data, t_bub);
    s.glide_K = t_dew - t_bub;
    return s;
}

double Fluid::bubble_pressure_Pa(double t_C) const {
    refrigerant("Fluid::bubble_pressure_Pa");
    check_saturation_t("Fluid::bubble_pressure_Pa", t_C);
    return std::exp(sat_column(detail::kLnPBubble, t_C));
}

double Fluid::dew_pressure_Pa(double t_C) const {
    refrigerant("Fluid::dew_pressure_Pa");
    check_saturation_t("Fluid::dew_pressure_Pa", t_C);
    return std::exp(sat_column(detail::kLnPDew, t_C));
}

double Fluid::bubble_temperature_C(double p_Pa) const {
    refrigerant("Fluid::bubble_temperature_C");
    check_pressure("Fluid::bubble_temperature_C", p_Pa);
    return inverse_pressure(false, p_Pa);
}

double Fluid::dew_temperature_C(double p_Pa) const {
    refrigerant("Fluid::dew_temperature_C");
    check_pressure("Fluid::dew_temperature_C", p_Pa);
    return inverse_pressure(true, p_Pa);
}

double Fluid::inverse_pressure(bool dew, double p_Pa) const {
    const auto& m = *refrigerant_;
    const auto& inv = dew ? m.inv_dew : m.inv_bubble;
    const double x = std::log(p_Pa);
    if (x < inv.x_min() - 1e-12 || x > inv.x_max() + 1e-12)
        range_error(dew ? "Fluid::dew_temperature_C" : "Fluid::bubble_temperature_C", *info_,
                    "p = " + num(p_Pa) + " Pa is outside the saturation range " +
                        num(std::exp(inv.x_min())) + " to " + num(std::exp(inv.x_max())) + " Pa");
    const int col = dew ? detail::kLnPDew : detail::kLnPBubble;
    if (fast_) {
        // Inverse table, polished by one Newton step on the forward dense table.
        const double t = inv.fast_value(0, x);
        return t - (m.sat.fast_value(col, t) - x) / m.sat.fast_derivative(col, t);
    }
    // Reference path: Newton on the forward interpolant, safeguarded by bisection.
    double lo = m.sat.x_min(), hi = m.sat.x_max();
    double t = inv.value(0, x);
    for (int i = 0; i < 50; ++i) {
        const double f = m.sat.value(col, t) - x;
        if (f > 0) hi = t; else lo = t;
        if (std::fabs(f) < 1e-12) break;
        double next = t - f / m.sat.derivative(col, t);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - t) < 1e-10) { t = next; break; }
        t = next;
    }
    return t;
}

double Fluid::vapour_entropy_at_dew(double t_dew_C) const {
    return sat_column(detail::kSV, t_dew_C);
}

VapourState Fluid::superheated(double t_C, double p_Pa) const {
    static constexpr const char* where = "Fluid::superheated";
    const auto& m = refrigerant(where);
    check_pressure(where, p_Pa);
    const double t_dew = inverse_pressure(true, p_Pa);
    if (!std::isfinite(t_C) || t_C < t_dew - 1e-6)
        range_error(where, *info_, "t = " + num(t_C) + " °C is below the dew point " + num(t_dew) +
                                       " °C at p = " + num(p_Pa) + " Pa: not a vapour");
    if (t_C > kMaxVapour_C)
        range_error(where, *info_, "t = " + num(t_C) + " °C is above the vapour limit " +
                                       num(kMaxVapour_C) + " °C");
    return vapour_state(m, fast_, std::max(t_C, t_dew), p_Pa, t_dew);
}

VapourState Fluid::vapour_at_enthalpy(double h_J_kg, double p_Pa) const {
    static constexpr const char* where = "Fluid::vapour_at_enthalpy";
    const auto& m = refrigerant(where);
    check_pressure(where, p_Pa);
    const double t_dew = inverse_pressure(true, p_Pa);
    VapourState v = vapour_state(m, fast_, t_dew, p_Pa, t_dew);
    if (h_J_kg < v.h_J_kg - 1e-6 * std::fabs(v.h_J_kg))
        range_error(where, *info_, "h = " + num(h_J_kg) + " J/kg is below the dew enthalpy " +
                                       num(v.h_J_kg) + " J/kg at p = " + num(p_Pa) + " Pa");
    double t = t_dew;
    for (int i = 0; i < 40 && std::fabs(h_J_kg - v.h_J_kg) > 1e-6; ++i) {
        t = std::max(t_dew, t + (h_J_kg - v.h_J_kg) / v.cp_J_kgK);
        if (t > kMaxVapour_C)
            range_error(where, *info_, "h = " + num(h_J_kg) + " J/kg lies above the vapour limit " +
                                           num(kMaxVapour_C) + " °C");
        v = vapour_state(m, fast_, t, p_Pa, t_dew);
    }
    return v;
}

VapourState Fluid::vapour_at_entropy(double s_J_kgK, double p_Pa) const {
    static constexpr const char* where = "Fluid::vapour_at_entropy";
    const auto& m = refrigerant(where);
    check_pressure(where, p_Pa);
    const double t_dew = inverse_pressure(true, p_Pa);
    VapourState v = vapour_state(m, fast_, t_dew, p_Pa, t_dew);
    if (s_J_kgK < v.s_J_kgK - 1e-9 * std::fabs(v.s_J_kgK))
        range_error(where, *info_, "s = " + num(s_J_kgK) + " J/(kg K) is below the dew entropy " +
                                       num(v.s_J_kgK) + " J/(kg K) at p = " + num(p_Pa) + " Pa");
    double t = t_dew;
    for (int i = 0; i < 40 && std::fabs(s_J_kgK - v.s_J_kgK) > 1e-9; ++i) {
        // (ds/dT)_p = cp / T
        t = std::max(t_dew, t + (s_J_kgK - v.s_J_kgK) * (t + kKelvin) / v.cp_J_kgK);
        if (t > kMaxVapour_C)
            range_error(where, *info_, "s = " + num(s_J_kgK) + " J/(kg K) lies above the vapour limit " +
                                           num(kMaxVapour_C) + " °C");
        v = vapour_state(m, fast_, t, p_Pa, t_dew);
    }
    return v;
}

}  // namespace lamiere::fluids
