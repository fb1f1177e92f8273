// Builds realistic rating input vectors for the tests and the benchmark.
// Property values: water from standard saturated-water tables; R410A at the
// stated saturation temperatures from published refrigerant tables (IIR
// reference: h = 200 kJ/kg for saturated liquid at 0 °C).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "calculation_functions.h"

namespace lamiere::calc::testing {

struct LiquidProps {
  double rho_kg_m3, cp_J_kgK, mu_Pa_s, k_W_mK;
};

/// Liquid water properties at temperature t_C (linear interpolation in a table, 0..80 °C).
inline LiquidProps water_at(double t_C) {
  static constexpr double t[] = {0, 10, 20, 30, 40, 50, 60, 80};
  static constexpr double rho[] = {999.8, 999.7, 998.2, 995.7, 992.2, 988.0, 983.2, 971.8};
  static constexpr double cp[] = {4217, 4192, 4182, 4178, 4179, 4181, 4185, 4197};
  static constexpr double mu[] = {1.792e-3, 1.306e-3, 1.002e-3, 0.797e-3, 0.653e-3, 0.547e-3, 0.466e-3, 0.354e-3};
  static constexpr double k[] = {0.561, 0.580, 0.598, 0.615, 0.631, 0.644, 0.654, 0.670};
  const double x = std::clamp(t_C, 0.0, 80.0);
  int i = 1;
  while (i < 7 && x > t[i]) ++i;
  const double w = (x - t[i - 1]) / (t[i] - t[i - 1]);
  auto lerp = [&](const double* a) { return a[i - 1] + w * (a[i] - a[i - 1]); };
  return {lerp(rho), lerp(cp), lerp(mu), lerp(k)};
}

/// Plate geometry of a mid-size brazed plate exchanger.
struct Geometry {
  double plate_surface_m2 = 0.06;  // per plate, including the model's surface factor
  double length_mm = 526;          // port to port
  double width_mm = 119;
  double channel_mm = 2.0;
  double angle_code = 3;           // 60°
  double thickness_m = 0.4e-3;
  double wall_k_W_mK = 16.0;       // AISI 316
  double port_mm = 28.0;
  int plates = 30;
  int passes_primary = 1;
  int passes_secondary = 1;
};

/// Saturated and end-state refrigerant data, in the vector's units.
struct RefrigerantState {
  double t_bubble_C, t_dew_C;
  double t_in_C, t_out_C;
  double h_in, h_out, h_l, h_v;            // [J/kg]
  double rho_l, k_l, cp_l, mu_l;            // saturated liquid
  double rho_v, k_v, cp_v, mu_v;            // saturated vapour
  double rho_ve, mu_ve, k_ve, cp_ve;        // vapour at the superheated end
  double rho_le, mu_le, k_le, cp_le;        // liquid at the liquid end
  double surface_tension_N_m;
  double p_kPa, p_reduced, molar_mass, t_crit_C;
};

/// R410A evaporating at dew point te_C (valid near 0..5 °C), liquid at 40 °C
/// entering, superheat sh_K at the outlet.
inline RefrigerantState r410a_evaporating(double te_C = 2.0, double sh_K = 5.0) {
  RefrigerantState r{};
  const double d = te_C - 2.0;  // small shifts around the 2 °C table point
  r.t_dew_C = te_C;
  r.t_bubble_C = te_C - 0.05;   // near-azeotropic glide
  r.h_l = (202.8 + 1.50 * d) * 1e3;
  r.h_v = (421.6 + 0.25 * d) * 1e3;
  r.h_in = 266.0e3;             // liquid at 40 °C after isenthalpic expansion
  r.rho_l = 1163.0 - 3.0 * d;
  r.k_l = 0.106;
  r.cp_l = 1500.0;
  r.mu_l = 1.58e-4;
  r.rho_v = 32.6 + 1.0 * d;
  r.k_v = 0.0122;
  r.cp_v = 1190.0;
  r.mu_v = 1.24e-5;
  const double x_in = (r.h_in - r.h_l) / (r.h_v - r.h_l);
  r.t_in_C = r.t_bubble_C + x_in * (r.t_dew_C - r.t_bubble_C);
  r.t_out_C = te_C + sh_K;
  r.h_out = r.h_v + r.cp_v * sh_K;
  r.rho_ve = r.rho_v * (te_C + 273.15) / (r.t_out_C + 273.15);
  r.mu_ve = 1.26e-5;
  r.k_ve = 0.0125;
  r.cp_ve = 1170.0;
  r.rho_le = r.rho_l;
  r.mu_le = r.mu_l;
  r.k_le = r.k_l;
  r.cp_le = r.cp_l;
  r.surface_tension_N_m = 0.0085;
  r.p_kPa = 851.0 * std::exp(0.036 * d);
  r.p_reduced = r.p_kPa / 4901.2;
  r.molar_mass = 72.585;
  r.t_crit_C = 71.34;
  return r;
}

/// R410A condensing at dew point tc_C (valid near 40..50 °C), discharge gas at
/// t_discharge_C, subcooling sc_K at the outlet.
inline RefrigerantState r410a_condensing(double tc_C = 45.0, double sc_K = 3.0, double t_discharge_C = 75.0) {
  RefrigerantState r{};
  const double d = tc_C - 45.0;
  r.t_dew_C = tc_C;
  r.t_bubble_C = tc_C - 0.1;
  r.h_l = (281.0 + 1.87 * d) * 1e3;
  r.h_v = (425.5 - 0.15 * d) * 1e3;
  r.rho_l = 991.0 - 4.0 * d;
  r.k_l = 0.083;
  r.cp_l = 1870.0;
  r.mu_l = 9.3e-5;
  r.rho_v = 113.0 + 3.0 * d;
  r.k_v = 0.020;
  r.cp_v = 1720.0;
  r.mu_v = 1.6e-5;
  r.t_in_C = std::max(t_discharge_C, tc_C);
  r.h_in = r.h_v + 1200.0 * (r.t_in_C - tc_C);
  r.t_out_C = r.t_bubble_C - sc_K;
  r.h_out = r.h_l - r.cp_l * sc_K;
  r.rho_ve = 95.0;
  r.mu_ve = 1.75e-5;
  r.k_ve = 0.022;
  r.cp_ve = 1350.0;
  r.rho_le = r.rho_l + 5.0 * sc_K;
  r.mu_le = r.mu_l;
  r.k_le = r.k_l;
  r.cp_le = r.cp_l;
  r.surface_tension_N_m = 0.0040;
  r.p_kPa = 2732.0 * std::exp(0.024 * d);
  r.p_reduced = r.p_kPa / 4901.2;
  r.molar_mass = 72.585;
  r.t_crit_C = 71.34;
  return r;
}

class VectorBuilder {
 public:
  explicit VectorBuilder(double id_tipo) {
    v_.fill(0.0);
    v_[1] = id_tipo;
    v_[2] = 2.0;
    v_[64] = 88.0;
    v_[101] = 1.0;
    v_[117] = 1.0;
    for (int i = 30; i <= 37; ++i) v_[i] = 1.0;
    geometry(Geometry{});
  }

  VectorBuilder& geometry(const Geometry& g) {
    v_[25] = g.plate_surface_m2;
    v_[26] = g.length_mm;
    v_[27] = g.width_mm;
    v_[28] = g.channel_mm;
    v_[29] = g.angle_code;
    v_[62] = g.thickness_m;
    v_[63] = g.wall_k_W_mK;
    v_[65] = g.port_mm;
    v_[46] = g.plates;
    v_[44] = g.passes_primary;
    v_[45] = g.passes_secondary;
    if (v_[1] == 3.0) v_[124] = g.port_mm;
    return *this;
  }
  VectorBuilder& plates(int n) { v_[46] = n; return *this; }

  /// Primary liquid: inlet, outlet (0 = unknown), flow (m³/h), water properties at the mean.
  VectorBuilder& primary_water(double t_in_C, double t_out_C, double flow_m3h) {
    v_[4] = t_in_C;
    v_[6] = t_out_C;
    v_[8] = flow_m3h;
    const double t_mean = t_out_C != 0.0 ? 0.5 * (t_in_C + t_out_C) : t_in_C;
    set_liquid(16, water_at(t_mean));
    return *this;
  }
  VectorBuilder& secondary_water(double t_in_C, double t_out_C, double flow_m3h) {
    v_[5] = t_in_C;
    v_[7] = t_out_C;
    v_[9] = flow_m3h;
    const double t_mean = t_out_C != 0.0 ? 0.5 * (t_in_C + t_out_C) : t_in_C;
    set_liquid(20, water_at(t_mean));
    return *this;
  }
  VectorBuilder& primary_liquid(const LiquidProps& p) { set_liquid(16, p); return *this; }
  VectorBuilder& secondary_liquid(const LiquidProps& p) { set_liquid(20, p); return *this; }

  VectorBuilder& refrigerant(const RefrigerantState& r, double te_C, double tc_C, double sc_K, double sh_K) {
    v_[12] = te_C;
    v_[13] = tc_C;
    v_[14] = sc_K;
    v_[15] = sh_K;
    v_[48] = r.rho_l;
    v_[49] = r.k_l;
    v_[50] = r.cp_l;
    v_[51] = r.mu_l;
    v_[52] = r.rho_v;
    v_[53] = r.k_v;
    v_[54] = r.cp_v;
    v_[55] = r.mu_v;
    v_[56] = r.h_v - r.h_l;
    v_[57] = r.surface_tension_N_m;
    v_[58] = r.p_kPa;
    v_[59] = r.p_reduced;
    v_[81] = r.t_in_C;
    v_[82] = r.t_out_C;
    v_[83] = r.h_in;
    v_[84] = r.h_out;
    v_[85] = r.h_l;
    v_[86] = r.h_v;
    v_[87] = r.p_kPa * 1000.0;
    v_[88] = r.t_bubble_C;
    v_[89] = r.t_dew_C;
    v_[90] = std::clamp((r.h_in - r.h_l) / (r.h_v - r.h_l), 0.0, 1.0);
    v_[91] = std::clamp((r.h_out - r.h_l) / (r.h_v - r.h_l), 0.0, 1.0);
    v_[92] = r.rho_ve;
    v_[93] = r.mu_ve;
    v_[94] = r.k_ve;
    v_[95] = r.cp_ve;
    v_[96] = r.rho_le;
    v_[97] = r.mu_le;
    v_[98] = r.k_le;
    v_[99] = r.cp_le;
    v_[100] = r.t_crit_C;
    v_[115] = r.t_dew_C;
    v_[116] = r.t_bubble_C;
    if (v_[1] == 4.0) {
      v_[66] = 1.0;  // HeatLoadGlobal
      v_[67] = r.molar_mass;
      v_[68] = r.t_dew_C - r.t_bubble_C;
      v_[76] = r.p_reduced;
    } else {
      v_[123] = 1.0;
    }
    return *this;
  }

  VectorBuilder& set(int index, double value) { v_[index] = value; return *this; }
  [[nodiscard]] const InputVector& vector() const { return v_; }
  operator const InputVector&() const { return v_; }

 private:
  void set_liquid(int first, const LiquidProps& p) {
    v_[first] = p.rho_kg_m3;
    v_[first + 1] = p.cp_J_kgK;
    v_[first + 2] = p.mu_Pa_s;
    v_[first + 3] = p.k_W_mK;
  }
  InputVector v_{};
};

/// Water 12 -> 7 °C chilled by R410A evaporating at te_C, superheat sh_K.
inline VectorBuilder chiller(double tw_in = 12.0, double tw_out = 7.0, double flow_m3h = 0.0,
                             double te_C = 2.0, double sh_K = 5.0) {
  VectorBuilder b(4.0);
  b.primary_water(tw_in, tw_out, flow_m3h);
  b.refrigerant(r410a_evaporating(te_C, sh_K), te_C, 45.0, 5.0, sh_K);
  return b;
}

/// Water 30 -> 35 °C heated by R410A condensing at tc_C, subcooling sc_K.
inline VectorBuilder water_condenser(double tw_in = 30.0, double tw_out = 35.0, double flow_m3h = 0.0,
                                     double tc_C = 45.0, double sc_K = 3.0) {
  VectorBuilder b(3.0);
  b.primary_water(tw_in, tw_out, flow_m3h);
  b.refrigerant(r410a_condensing(tc_C, sc_K), 2.0, tc_C, sc_K, 5.0);
  b.set(64, 99.0);  // what the module passes for a condenser without polynomial
  return b;
}

/// Hot water 60 -> ? °C (flow given) against cold water 20 °C (flow given).
inline VectorBuilder water_to_water(double hot_in = 60.0, double hot_out = 0.0, double hot_flow = 2.0,
                                    double cold_in = 20.0, double cold_out = 0.0, double cold_flow = 2.0) {
  VectorBuilder b(1.0);
  b.primary_water(hot_in, hot_out, hot_flow);
  b.secondary_water(cold_in, cold_out, cold_flow);
  return b;
}

}  // namespace lamiere::calc::testing
