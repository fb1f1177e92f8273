#include "fluids/detail/models.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace lamiere::fluids::detail {
namespace {

constexpr double kUniversalGas = 8314.462618;  // [J/(kmol K)]
constexpr double kDenseStep_K = 0.25;          // divides every node spacing of the tables
constexpr double kFineStep_K = 0.05;           // integration step along the saturation lines

/// Wagner vapour-pressure form ln(p/pc) = (Tc/T)(a1 tau + a2 tau^1.5 + a3 tau^2.5 + a4 tau^5),
/// tau = 1 − T/Tc (Wagner 1973), fitted by least squares to a pressure column. The fit gives a
/// smooth dp/dT for the Clapeyron equation, insensitive to the rounding of single table entries.
struct WagnerFit {
    double tc_K = 0, pc_Pa = 0;
    std::array<double, 4> a{};
    static constexpr std::array<double, 4> kExp{1.0, 1.5, 2.5, 5.0};

    WagnerFit(double tc, double pc, const std::vector<double>& t_C, const std::vector<double>& lnp)
        : tc_K(tc), pc_Pa(pc) {
        double m[4][5] = {};
        for (std::size_t i = 0; i < t_C.size(); ++i) {
            const double tk = t_C[i] + kKelvin, tau = 1 - tk / tc_K;
            double phi[4];
            for (int j = 0; j < 4; ++j) phi[j] = tc_K / tk * std::pow(tau, kExp[j]);
            const double y = lnp[i] - std::log(pc_Pa);
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) m[r][c] += phi[r] * phi[c];
                m[r][4] += phi[r] * y;
            }
        }
        // Gaussian elimination with partial pivoting on the 4x4 normal equations.
        for (int c = 0; c < 4; ++c) {
            int piv = c;
            for (int r = c + 1; r < 4; ++r)
                if (std::fabs(m[r][c]) > std::fabs(m[piv][c])) piv = r;
            for (int k = 0; k < 5; ++k) std::swap(m[c][k], m[piv][k]);
            for (int r = 0; r < 4; ++r) {
                if (r == c) continue;
                const double f = m[r][c] / m[c][c];
                for (int k = c; k < 5; ++k) m[r][k] -= f * m[c][k];
            }
        }
        for (int j = 0; j < 4; ++j) a[j] = m[j][4] / m[j][j];
    }

    double lnp(double t_C) const {
        const double tk = t_C + kKelvin, tau = 1 - tk / tc_K;
        double s = 0;
        for (int j = 0; j < 4; ++j) s += a[j] * std::pow(tau, kExp[j]);
        return std::log(pc_Pa) + tc_K / tk * s;
    }

    double dlnp_dT(double t_C) const {
        const double tk = t_C + kKelvin, tau = 1 - tk / tc_K;
        double s = 0, ds = 0;
        for (int j = 0; j < 4; ++j) {
            s += a[j] * std::pow(tau, kExp[j]);
            ds += a[j] * kExp[j] * std::pow(tau, kExp[j] - 1) * (-1 / tc_K);
        }
        return -tc_K / (tk * tk) * s + tc_K / tk * ds;
    }
};

}  // namespace

double wagner_residual_max(const RefrigerantData& d) {
    std::vector<double> t, lnp;
    for (const auto& r : d.rows) {
        t.push_back(r.t_C);
        lnp.push_back(std::log(r.p_dew_kPa * 1e3));
    }
    const WagnerFit w(d.t_crit_C + kKelvin, d.p_crit_kPa * 1e3, t, lnp);
    double worst = 0;
    for (std::size_t i = 0; i < t.size(); ++i) worst = std::max(worst, std::fabs(w.lnp(t[i]) - lnp[i]));
    return worst;
}

namespace {

RefrigerantModel build_refrigerant(const RefrigerantData& d) {
    const std::size_t n = d.rows.size();
    std::vector<double> t(n);
    std::vector<std::vector<double>> col(kSatColumns, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        const auto& r = d.rows[i];
        t[i] = r.t_C;
        col[kLnPBubble][i] = std::log(r.p_bubble_kPa * 1e3);
        col[kLnPDew][i] = std::log(r.p_dew_kPa * 1e3);
        col[kRhoL][i] = r.rho_liquid;
        col[kLnRhoV][i] = std::log(r.rho_vapour);
        col[kCpL][i] = r.cp_liquid * 1e3;
        col[kCpV][i] = r.cp_vapour * 1e3;
        col[kLnMuL][i] = std::log(r.mu_liquid * 1e-6);
        col[kLnMuV][i] = std::log(r.mu_vapour * 1e-6);
        col[kKL][i] = r.k_liquid * 1e-3;
        col[kKV][i] = r.k_vapour * 1e-3;
    }
    // The tabulated pressures are replaced by their Wagner fits (bubble and dew separately):
    // this removes the rounding scatter of single entries, which the Clapeyron slope below
    // would otherwise amplify.
    const WagnerFit wagner_bubble(d.t_crit_C + kKelvin, d.p_crit_kPa * 1e3, t, col[kLnPBubble]);
    const WagnerFit wagner(d.t_crit_C + kKelvin, d.p_crit_kPa * 1e3, t, col[kLnPDew]);
    for (std::size_t i = 0; i < n; ++i) {
        col[kLnPBubble][i] = wagner_bubble.lnp(t[i]);
        col[kLnPDew][i] = wagner.lnp(t[i]);
    }
    // Preliminary interpolant of the measured columns, to integrate along the saturation lines.
    PchipTable pre(t, col);

    // Liquid enthalpy along the bubble line: dh = cp dT + v (1 − T beta) dp, beta taken from
    // the slope of the saturated density; 200 kJ/kg at 0 °C.
    auto dhl_dT = [&](double tc) {
        const double rho = pre.value(kRhoL, tc);
        const double beta = -pre.derivative(kRhoL, tc) / rho;
        const double p = std::exp(pre.value(kLnPBubble, tc));
        const double dp = p * pre.derivative(kLnPBubble, tc);
        return pre.value(kCpL, tc) + (1 - (tc + kKelvin) * beta) * dp / rho;
    };
    auto integrate = [&](auto&& f, double from, double to) {
        // Composite Simpson with steps of about kFineStep_K.
        const int m = std::max(2, 2 * static_cast<int>(std::ceil(std::fabs(to - from) / kFineStep_K / 2)));
        const double h = (to - from) / m;
        double s = f(from) + f(to);
        for (int k = 1; k < m; ++k) s += f(from + k * h) * (k % 2 ? 4 : 2);
        return s * h / 3;
    };
    for (std::size_t i = 0; i < n; ++i) col[kHL][i] = 200e3 + integrate(dhl_dT, 0.0, t[i]);

    // Vapour enthalpy: tabulated, or bubble enthalpy plus the Clapeyron latent heat
    // L = T (v_v − v_l) dp/dT at the node (dew pressure slope for near-azeotropic blends).
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isnan(d.rows[i].h_vapour)) {
            col[kHV][i] = d.rows[i].h_vapour * 1e3;
            continue;
        }
        const double tk = t[i] + kKelvin;
        const double p = std::exp(col[kLnPDew][i]);
        const double dp = p * wagner.dlnp_dT(t[i]);
        const double dv = 1 / d.rows[i].rho_vapour - 1 / d.rows[i].rho_liquid;
        col[kHV][i] = col[kHL][i] + tk * dv * dp;
    }
    PchipTable with_h(t, col);

    // Vapour entropy along the dew line: ds = (dh − v dp) / T, anchored so that a pure fluid
    // has s = 1 kJ/(kg K) for the saturated liquid at 0 °C.
    auto dsv_dT = [&](double tc) {
        const double tk = tc + kKelvin;
        const double p = std::exp(with_h.value(kLnPDew, tc));
        const double dp = p * with_h.derivative(kLnPDew, tc);
        const double rho = std::exp(with_h.value(kLnRhoV, tc));
        return (with_h.derivative(kHV, tc) - dp / rho) / tk;
    };
    const double s0 = 1e3 + (with_h.value(kHV, 0.0) - with_h.value(kHL, 0.0)) / kKelvin;
    for (std::size_t i = 0; i < n; ++i) col[kSV][i] = s0 + integrate(dsv_dT, 0.0, t[i]);

    RefrigerantModel m;
    m.data = &d;
    m.sat = PchipTable(t, col);
    m.sat.build_dense(kDenseStep_K);

    // Inverse saturation tables, sampled every 0.5 K from the forward interpolant.
    for (int which = 0; which < 2; ++which) {
        std::vector<double> x, tt;
        for (double tc = t.front(); tc <= t.back() + 1e-9; tc += 0.5) {
            x.push_back(m.sat.value(which == 0 ? kLnPBubble : kLnPDew, tc));
            tt.push_back(tc);
        }
        PchipTable inv(x, {tt});
        inv.build_dense((x.back() - x.front()) / 4000.0);
        (which == 0 ? m.inv_bubble : m.inv_dew) = std::move(inv);
    }

    m.r_J_kgK = kUniversalGas / d.molar_mass;
    m.eos = PengRobinson(m.r_J_kgK, d.t_crit_C + kKelvin, d.p_crit_kPa * 1e3, d.acentric);
    return m;
}

LiquidModel build_liquid(const LiquidData& d) {
    const std::size_t n = d.rows.size();
    std::vector<double> t(n);
    std::vector<std::vector<double>> col(kLiquidColumns, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        const auto& r = d.rows[i];
        t[i] = r.t_C;
        col[kRho][i] = r.rho;
        col[kCp][i] = r.cp * 1e3;
        col[kLnMu][i] = std::log(r.mu * 1e-3);
        col[kK][i] = r.k;
    }
    PchipTable pre(t, col);
    // Enthalpy = integral of cp from the first node (pressure term neglected at 1 bar).
    col[kH][0] = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const int m = 200;
        const double h = (t[i] - t[i - 1]) / m;
        double s = pre.value(kCp, t[i - 1]) + pre.value(kCp, t[i]);
        for (int k = 1; k < m; ++k) s += pre.value(kCp, t[i - 1] + k * h) * (k % 2 ? 4 : 2);
        col[kH][i] = col[kH][i - 1] + s * h / 3;
    }
    LiquidModel m;
    m.data = &d;
    m.table = PchipTable(t, col);
    m.table.build_dense(0.25);
    return m;
}

const std::vector<RefrigerantModel>& refrigerant_models() {
    static const std::vector<RefrigerantModel> models = [] {
        std::vector<RefrigerantModel> v;
        for (const auto& d : refrigerant_data()) v.push_back(build_refrigerant(d));
        return v;
    }();
    return models;
}

const std::vector<LiquidModel>& liquid_models() {
    static const std::vector<LiquidModel> models = [] {
        std::vector<LiquidModel> v;
        for (const auto& d : liquid_data()) v.push_back(build_liquid(d));
        return v;
    }();
    return models;
}

}  // namespace

const RefrigerantModel* refrigerant_model(int id) {
    for (const auto& m : refrigerant_models())
        if (m.data->id == id) return &m;
    return nullptr;
}

const LiquidModel* liquid_model(int id) {
    for (const auto& m : liquid_models())
        if (m.data->id == id) return &m;
    return nullptr;
}

double surface_tension(const RefrigerantData& d, double t_C) {
    const double x = std::max(0.0, 1 - (t_C + kKelvin) / (d.t_crit_C + kKelvin));
    return d.sigma0 * std::pow(x, d.sigma_n0) + (d.sigma1 != 0 ? d.sigma1 * std::pow(x, d.sigma_n1) : 0.0);
}

double ideal_gas_dh(const RefrigerantData& d, double t0_K, double t1_K) {
    // cp0 = a + b (T − 298.15) [J/(kg K)]
    const double a = d.cp0_298 * 1e3, b = d.cp0_slope * 1e3;
    auto F = [&](double tk) { return a * tk + b * (0.5 * tk * tk - 298.15 * tk); };
    return F(t1_K) - F(t0_K);
}

double ideal_gas_ds(const RefrigerantData& d, double t0_K, double t1_K) {
    const double a = d.cp0_298 * 1e3, b = d.cp0_slope * 1e3;
    return (a - 298.15 * b) * std::log(t1_K / t0_K) + b * (t1_K - t0_K);
}

}  // namespace lamiere::fluids::detail
