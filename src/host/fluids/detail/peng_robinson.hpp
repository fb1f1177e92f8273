// Peng-Robinson cubic equation of state (Peng & Robinson 1976), used only for departures of a
// superheated vapour from its dew-point state; the dew state itself comes from the tables.
#pragma once

#include <cmath>

namespace lamiere::fluids::detail {

class PengRobinson {
public:
    PengRobinson() = default;
    /// r_J_kgK specific gas constant, t_crit_K, p_crit_Pa, acentric factor omega.
    PengRobinson(double r_J_kgK, double t_crit_K, double p_crit_Pa, double omega)
        : r_(r_J_kgK), tc_(t_crit_K) {
        ac_ = 0.45724 * r_ * r_ * tc_ * tc_ / p_crit_Pa;
        b_ = 0.07780 * r_ * tc_ / p_crit_Pa;
        kappa_ = 0.37464 + 1.54226 * omega - 0.26992 * omega * omega;
    }

    struct Departure {
        double z;        ///< compressibility factor [-]
        double h_res;    ///< residual enthalpy h − h_ideal [J/kg]
        double s_res;    ///< residual entropy s − s_ideal(T, p) [J/(kg K)]
    };

    /// Vapour (largest) root at t_K, p_Pa.
    Departure vapour(double t_K, double p_Pa) const {
        const double sq = std::sqrt(t_K / tc_);
        const double m = 1 + kappa_ * (1 - sq);
        const double a = ac_ * m * m;
        const double da_dt = -ac_ * m * kappa_ / std::sqrt(t_K * tc_);
        const double rt = r_ * t_K;
        const double A = a * p_Pa / (rt * rt);
        const double B = b_ * p_Pa / rt;
        const double z = largest_root(-(1 - B), A - 3 * B * B - 2 * B, -(A * B - B * B - B * B * B));
        const double s2 = std::sqrt(2.0);
        const double lg = std::log((z + (1 + s2) * B) / (z + (1 - s2) * B));
        Departure d{};
        d.z = z;
        d.h_res = rt * (z - 1) + (t_K * da_dt - a) / (2 * s2 * b_) * lg;
        d.s_res = r_ * std::log(z - B) + da_dt / (2 * s2 * b_) * lg;
        return d;
    }

private:
    /// Largest real root of z³ + c2 z² + c1 z + c0 = 0 (Newton from above, deflation-free).
    static double largest_root(double c2, double c1, double c0) {
        double z = 1.0;
        // A cubic with positive leading coefficient is increasing beyond its largest root;
        // start where the value is positive and walk down with Newton steps.
        while (((z + c2) * z + c1) * z + c0 < 0) z *= 2;
        for (int i = 0; i < 60; ++i) {
            const double f = ((z + c2) * z + c1) * z + c0;
            const double df = (3 * z + 2 * c2) * z + c1;
            if (df <= 0) break;
            const double step = f / df;
            z -= step;
            if (std::fabs(step) < 1e-13) break;
        }
        return z;
    }

    double r_ = 0, tc_ = 1, ac_ = 0, b_ = 0, kappa_ = 0;
};

}  // namespace lamiere::fluids::detail
