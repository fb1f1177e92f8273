#include "fluids/refrigerant_duty.hpp"

#include <cmath>
#include <string>

namespace lamiere::fluids {
namespace {

void check_duty_inputs(const char* where, const Fluid& f, double t_cond_C, double t_evap_C,
                       double subcool_K, double superheat_K) {
    if (!f.is_refrigerant())
        throw FluidKindError(where, f.info().name + " (id " + std::to_string(f.id()) +
                                        ") is not a refrigerant");
    if (!(subcool_K >= 0) || !(superheat_K >= 0))
        throw FluidRangeError(where, f.info().name + ": subcooling " + std::to_string(subcool_K) +
                                         " K and superheat " + std::to_string(superheat_K) +
                                         " K must not be negative");
    if (!(t_cond_C > t_evap_C))
        throw FluidRangeError(where, f.info().name + ": condensing temperature " +
                                         std::to_string(t_cond_C) +
                                         " °C must be above the evaporating temperature " +
                                         std::to_string(t_evap_C) + " °C");
}

/// Saturation at the working pressure p_Pa, whose dew point is t_dew_C (exactly).
SaturationState working_saturation(const Fluid& f, double t_dew_C, double p_Pa) {
    if (!f.info().zeotropic) return f.saturation(t_dew_C);
    SaturationState s = f.saturation_at_pressure(p_Pa);
    s.t_dew_C = t_dew_C;
    s.glide_K = s.t_dew_C - s.t_bubble_C;
    return s;
}

/// Codes shared by both modes: saturation at the working pressure and the constants.
void fill_saturation(DutyResult& r, const Fluid& f, const SaturationState& s, double p_Pa) {
    auto& c = r.codes;
    r.t1_C = s.t_bubble_C;
    r.t2_C = s.t_dew_C;
    c[5] = s.h_liquid_J_kg;
    c[6] = s.h_vapour_J_kg;
    c[7] = p_Pa;
    c[8] = s.t_bubble_C;
    c[9] = s.t_dew_C;
    c[20] = f.info().t_crit_C;
    c[21] = f.info().molar_mass_kg_kmol;
    c[22] = s.rho_liquid_kg_m3;
    c[23] = s.rho_vapour_kg_m3;
    c[24] = s.sigma_N_m;
    c[25] = s.h_vapour_J_kg - s.h_liquid_J_kg;
    c[26] = f.info().p_crit_Pa;
    c[27] = p_Pa;
    c[28] = s.cp_liquid_J_kgK / 1e3;      // kJ/(kg K)
    c[29] = s.cp_vapour_J_kgK / 1e3;      // kJ/(kg K)
    c[30] = s.mu_liquid_Pa_s * 1e7;       // µP
    c[31] = s.mu_vapour_Pa_s * 1e7;       // µP
    c[32] = s.k_liquid_W_mK;
    c[33] = s.k_vapour_W_mK;
    c[35] = s.t_dew_C - s.t_bubble_C;
    c[36] = s.cp_liquid_J_kgK * s.mu_liquid_Pa_s / s.k_liquid_W_mK;
    c[37] = p_Pa / f.info().p_crit_Pa;
    c[38] = p_Pa / 1e3;                   // kPa
}

void fill_vapour_end(DutyResult& r, const VapourState& v) {
    r.codes[12] = v.rho_kg_m3;
    r.codes[13] = v.mu_Pa_s;
    r.codes[14] = v.k_W_mK;
    r.codes[15] = v.cp_J_kgK;
}

void fill_liquid_end(DutyResult& r, const LiquidState& l) {
    r.codes[16] = l.rho_kg_m3;
    r.codes[17] = l.mu_Pa_s;
    r.codes[18] = l.k_W_mK;
    r.codes[19] = l.cp_J_kgK;
    r.p = {l.rho_kg_m3, l.cp_J_kgK, l.mu_Pa_s, l.k_W_mK};
}

void fill_flow(DutyResult& r) {
    const double dh = std::fabs(r.codes[3] - r.codes[4]);
    r.codes[34] = dh > 0 ? 1000.0 / dh : 0.0;
}

}  // namespace

double DutyResult::property(int code) const {
    if (code < 1 || code > 38)
        throw FluidError("DutyResult::property", "property code " + std::to_string(code) +
                                                     " is not one of 1 to 38");
    return codes[static_cast<std::size_t>(code)];
}

DutyResult RefrigerantDuty::condenser(const Fluid& f, double t_cond_C, double t_evap_C,
                                      double subcool_K, double superheat_K) {
    static constexpr const char* where = "RefrigerantDuty::condenser";
    check_duty_inputs(where, f, t_cond_C, t_evap_C, subcool_K, superheat_K);
    DutyResult r;
    r.mode = 3;
    const double p_cond = f.dew_pressure_Pa(t_cond_C);
    const double p_evap = f.dew_pressure_Pa(t_evap_C);
    const SaturationState s = working_saturation(f, t_cond_C, p_cond);
    fill_saturation(r, f, s, p_cond);

    // Compressor: suction at the evaporating dew point plus superheat, isentropic efficiency 0.7.
    const VapourState suction = f.superheated(t_evap_C + superheat_K, p_evap);
    const VapourState dew = f.superheated(s.t_dew_C, p_cond);
    double h2s;
    if (suction.s_J_kgK >= dew.s_J_kgK) {
        h2s = f.vapour_at_entropy(suction.s_J_kgK, p_cond).h_J_kg;
    } else {
        // Isentrope ending inside the dome (fluids with a positive-sloped dew line):
        // dh = T ds at constant pressure.
        h2s = dew.h_J_kg - (dew.s_J_kgK - suction.s_J_kgK) * (s.t_dew_C + 273.15);
    }
    const double h2 = suction.h_J_kg + (h2s - suction.h_J_kg) / kIsentropicEfficiency;
    const VapourState inlet = h2 >= dew.h_J_kg ? f.vapour_at_enthalpy(h2, p_cond) : dew;

    const double t_out = s.t_bubble_C - subcool_K;
    const LiquidState outlet = f.liquid_state(t_out);

    auto& c = r.codes;
    c[1] = inlet.t_C;
    c[2] = t_out;
    c[3] = std::max(h2, dew.h_J_kg);
    c[4] = outlet.h_J_kg;
    c[10] = 1.0;
    c[11] = 0.0;
    fill_vapour_end(r, inlet);
    fill_liquid_end(r, outlet);
    fill_flow(r);
    return r;
}

DutyResult RefrigerantDuty::evaporator(const Fluid& f, double t_cond_C, double t_evap_C,
                                       double subcool_K, double superheat_K) {
    static constexpr const char* where = "RefrigerantDuty::evaporator";
    check_duty_inputs(where, f, t_cond_C, t_evap_C, subcool_K, superheat_K);
    DutyResult r;
    r.mode = 4;
    const double p_evap = f.dew_pressure_Pa(t_evap_C);
    const double p_cond = f.dew_pressure_Pa(t_cond_C);
    const SaturationState s = working_saturation(f, t_evap_C, p_evap);
    fill_saturation(r, f, s, p_evap);

    // Feed: liquid at the condensing bubble point minus subcooling, expanded at constant enthalpy.
    const double t_feed = f.bubble_temperature_C(p_cond) - subcool_K;
    const double h_in = f.liquid_state(t_feed).h_J_kg;
    const double x_in = (h_in - s.h_liquid_J_kg) / (s.h_vapour_J_kg - s.h_liquid_J_kg);
    if (!(x_in >= 0 && x_in < 1))
        throw FluidRangeError(where, f.info().name + ": the expanded feed (quality " +
                                         std::to_string(x_in) +
                                         ") is not a two-phase mixture at the evaporating pressure");
    const VapourState outlet = f.superheated(s.t_dew_C + superheat_K, p_evap);
    const LiquidState liquid = f.liquid_state(s.t_bubble_C);

    auto& c = r.codes;
    // Inside the glide the temperature is taken linear in enthalpy between bubble and dew point.
    c[1] = s.t_bubble_C + x_in * (s.t_dew_C - s.t_bubble_C);
    c[2] = outlet.t_C;
    c[3] = h_in;
    c[4] = outlet.h_J_kg;
    c[10] = x_in;
    c[11] = 1.0;
    fill_vapour_end(r, outlet);
    fill_liquid_end(r, liquid);
    fill_flow(r);
    return r;
}

std::array<double, 4> liquid_members(const Fluid& fluid, double t_in_C, double t_out_C) {
    const LiquidState l = fluid.liquid_state(0.5 * (t_in_C + t_out_C));
    return {l.rho_kg_m3, l.cp_J_kgK, l.mu_Pa_s, l.k_W_mK};
}

}  // namespace lamiere::fluids
