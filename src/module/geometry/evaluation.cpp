// Evaluation of the geometry's tables: the power law by plate count, the superheat pair and the
// capacity polynomial.
#include <cmath>
#include <stdexcept>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/shell/error_trap.h"

namespace lamiere::module {

// Interpolates linearly in 1-based tables whose index 0 is unused, with n as the last index, so
// both vectors need more than n entries. Outside X's range it returns the end value; inside, it
// scans from i = 2 for the bracketing pair. Example: X = {_,1,3,5}, Y = {_,10,30,50}, n = 3, x = 4
// stops at i = 3 and gives 30 + 20 * (4 - 3) / (5 - 3) = 40.
double InterpolaTabella(double x, std::int16_t n, const std::vector<double>& X, const std::vector<double>& Y) {
    if (n < 1 || X.size() <= static_cast<std::size_t>(n) || Y.size() <= static_cast<std::size_t>(n))
        throw std::out_of_range("Subscript out of range");
    const std::size_t last = static_cast<std::size_t>(n);
    std::size_t i = 2;
    if (X[last] > X[1]) {
        if (x <= X[1]) return Y[1];
        if (x >= X[last]) return Y[last];
        while (i < last && !(x <= X[i])) ++i;
    } else {
        if (x <= X[last]) return Y[last];
        if (x >= X[1]) return Y[1];
        while (i < last && !(X[i] < x)) ++i;
    }
    return Y[i - 1] + (Y[i] - Y[i - 1]) * (x - X[i - 1]) / (X[i] - X[i - 1]);
}

double CGeometriaLamiera::Log10(double x) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.Log10");
    try {
        AT;
        // The negated test also sends NaN here; the trap reports the error and the function
        // returns 0.
        if (!(x > 0.0)) throw std::domain_error("Invalid procedure call or argument");
        // The divisor is the stored constant, kept so that figures match earlier releases.
        return std::log(x) / 2.30258509299405;
    } catch (...) {
        trap.report();
    }
    return 0.0;
}

// Interpolates Xp, Yp, Rp and m_FatDtml at plate count Np, then evaluates 10^((log10 x - Xp) * Rp
// + Yp). Example: Xp = 1, Rp = 0.5, Yp = 2 and x = 1000 give an exponent of 3 and a result of
// 1000. Exponents of 10 or more return 0.
double CGeometriaLamiera::CalcolaDaDataBase(double Np, double x) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.CalcolaDaDataBase");
    try {
        AT;
        if (nRighe == 0) return 0.0;
        AT;
        double lg = Log10(x);
        AT;
        if (nRighe < 0 || nRighe > 32767) throw std::overflow_error("Overflow");
        auto n = static_cast<std::int16_t>(nRighe);
        m_Xp = InterpolaTabella(Np, n, m_NPP, m_XPP);
        AT;
        m_Yp = InterpolaTabella(Np, n, m_NPP, m_YPP);
        AT;
        m_Rp = InterpolaTabella(Np, n, m_NPP, m_RPP);
        AT;
        m_FatDtml = InterpolaTabella(Np, n, m_NPP, m_Ycalc);
        AT;
        double e = (lg - m_Xp) * m_Rp + m_Yp;
        if (e < 10.0) return std::pow(10.0, e);
        return 0.0;
    } catch (...) {
        trap.report();
    }
    return 0.0;
}

// Copies each superheat row's D0 and D1 in turn and stops after the first row whose minimum
// exceeds Diff, so that row's pair is kept. If no row stops the loop, the last row read stays.
// Example: minima {2, 5, 9} with Diff = 4 keep row 1.
void CGeometriaLamiera::Imposta_D0_D1(double Diff) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.Imposta_D0_D1");
    try {
        for (std::int32_t i = 0; i < m_numD0D1; ++i) {
            AT;
            auto k = static_cast<std::size_t>(i);
            m_D0 = m_SurrD0.at(k);
            m_D1 = m_SurrD1.at(k);
            if (Diff < m_SurrDiffmin.at(k)) break;
        }
    } catch (...) {
        trap.report();
    }
}

// Sums the twelve coefficients in the order CaricaDaGriglia stores them: the intercept first, then
// terms in Tc up to squared times Te up to cubed.
double CGeometriaLamiera::CalcolaPolinomiale12(double Tc, double Te) {
    const double* C = m_Capacity;
    double s = C[0];
    s += C[1] * Tc;
    s += C[2] * std::pow(Tc, 2);
    s += C[3] * Te;
    s += C[4] * Tc * Te;
    s += C[5] * std::pow(Tc, 2) * Te;
    s += C[6] * std::pow(Te, 2);
    s += C[7] * Tc * std::pow(Te, 2);
    s += C[8] * std::pow(Tc, 2) * std::pow(Te, 2);
    s += C[9] * std::pow(Te, 3);
    s += C[10] * Tc * std::pow(Te, 3);
    s += C[11] * std::pow(Tc, 2) * std::pow(Te, 3);
    return s;
}

}  // namespace lamiere::module
