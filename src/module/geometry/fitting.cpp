// Fitting the geometry's correlations to measured points held in grids.
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/geometry/step_regression.h"
#include "module/shell/error_trap.h"
#include "module/util/number_text.h"

namespace lamiere::module {

namespace {
// "0.0000" and back: the determination coefficient as the editor shows it.
double four_decimals(double v) {
    // Formats with four fixed decimals and parses back, so 0.987654 becomes 0.9877.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    double r = 0;
    std::from_chars(buf, end, r);
    return r;
}

// Rejects values that are not finite or that would round outside the 32-bit range. std::nearbyint
// follows the current rounding mode, which by default sends 2.5 to 2.
std::int32_t round_to_long(double v) {
    if (!std::isfinite(v) || v > 2147483647.5 || v < -2147483648.5) throw std::overflow_error("Overflow");
    return static_cast<std::int32_t>(std::nearbyint(v));
}
}  // namespace

// Fits the capacity polynomial to the grid's rows, with column 0 as Tc, column 3 as Te and column
// 2 as the measured value. It builds eleven regressors per row, hands them to STEP and records the
// Tc and Te ranges. It stores the intercept and coefficients in m_Capacity and returns the rounded
// determination coefficient, or 0 on no data or error.
double CGeometriaLamiera::CaricaDaGriglia(IGrid& Tabella, std::int32_t Metodo) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.CaricaDaGriglia");
    double result = 0.0;
    try {
        AT;
        // Data rows are 2 .. Rows-1 (rows 0 and 1 are headers), each one observation.
        const std::int32_t rows = Tabella.Rows();
        const std::int32_t n = rows - 2;
        // Fewer than three rows leave the coefficients and ranges as they were.
        if (n <= 0) return 0.0;
        // The observation count goes to STEP as a 16-bit integer.
        if (n > 32767) throw std::overflow_error("Overflow");
        constexpr int p = 11;
        std::vector<double> y(static_cast<std::size_t>(n)), T1(y.size()), T2(y.size());
        std::vector<double> X(y.size() * p);
        std::vector<double> b(p, 0.0);
        for (std::int32_t r = 2; r <= rows - 1; ++r) {
            auto k = static_cast<std::size_t>(r - 2);
            AT;
            double t2 = Tabella.ValueMatrix(r, 3);
            double t1 = Tabella.ValueMatrix(r, 0);
            y[k] = Tabella.ValueMatrix(r, 2);
            T1[k] = t1;
            T2[k] = t2;
            // Term order must match CalcolaPolinomiale12 after its intercept: Tc, Tc², Te, Te·Tc
            // and so on up to Te³·Tc².
            const double terms[p] = {t1,           t1 * t1,           t2,
                                     t2 * t1,      t1 * t1 * t2,      t2 * t2,
                                     t2 * t2 * t1, t2 * t2 * t1 * t1, t2 * t2 * t2,
                                     t2 * t2 * t2 * t1, t2 * t2 * t2 * t1 * t1};
            // Column-major: each regressor's n values are contiguous, so regressor j of row k sits
            // at j * n + k. With n = 4, Te of row 1 is at 2 * 4 + 1 = 9.
            for (int j = 0; j < p; ++j) X[static_cast<std::size_t>(j) * y.size() + k] = terms[j];
        }
        AT;
        double b0 = 0.0, r2 = 0.0;
        const std::int16_t method = static_cast<std::int16_t>(Metodo);
        const std::int16_t nRegressors = p;
        const std::int16_t nObservations = static_cast<std::int16_t>(n);
        STEP(method, nRegressors, nObservations, X.data(), y.data(), b.data(), b0, r2);
        AT;
        // The extremes are taken over all n observations; the n > 0 check above keeps the vectors
        // non-empty.
        m_TcMax = ArrayMax(T1).toDouble();
        m_TcMin = ArrayMin(T1).toDouble();
        m_TeMax = ArrayMax(T2).toDouble();
        m_TeMin = ArrayMin(T2).toDouble();
        AT;
        m_Capacity[0] = b0;
        // b[0..10] goes to m_Capacity[1..11], one slot after the intercept.
        for (int i = 2; i <= 12; ++i) m_Capacity[i - 1] = b[static_cast<std::size_t>(i - 2)];
        result = four_decimals(r2);
    } catch (...) {
        trap.report();
    }
    return result;
}

// Reads the first grid in row pairs from row 2, taking the plate count from column 0 of the first
// row of each pair and the slope between the points in columns 3 and 4. Each pair becomes row k of
// the second grid, holding k, the count, x1, y1 and the slope. The second grid is then cut to k +
// 1 rows.
void CGeometriaLamiera::ParametriDaGriglia(IGrid& Tabella1, IGrid& Tabella2) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.ParametriDaGriglia");
    try {
        AT;
        const std::int32_t m = Tabella1.Rows();
        if (m == 0) return;
        std::int32_t k = 0;
        // The bound r <= m - 2 leaves an unpaired last row unread: with 7 rows, pairs 2-3 and 4-5
        // are read and row 6 is ignored.
        for (std::int32_t r = 2; r <= m - 2; r += 2) {
            AT;
            std::int32_t N = round_to_long(Tabella1.ValueMatrix(r, 0));
            double x1 = Tabella1.ValueMatrix(r, 3), y1 = Tabella1.ValueMatrix(r, 4);
            double x2 = Tabella1.ValueMatrix(r + 1, 3), y2 = Tabella1.ValueMatrix(r + 1, 4);
            AT;
            // Rows already written stay, and setRows is skipped, so the second grid keeps its old
            // row count.
            if (x2 == x1) throw std::domain_error("Division by zero");
            double R = (y2 - y1) / (x2 - x1);
            ++k;
            AT;
            Tabella2.setTextMatrix(k, 0, std::to_string(k));
            Tabella2.setTextMatrix(k, 1, std::to_string(N));
            Tabella2.setTextMatrix(k, 2, DoubleToText(x1));
            Tabella2.setTextMatrix(k, 3, DoubleToText(y1));
            Tabella2.setTextMatrix(k, 4, DoubleToText(R));
        }
        AT;
        Tabella2.setRows(k + 1);
    } catch (...) {
        trap.report();
    }
}

// Reads rows 1 .. Rows-1 in the layout ParametriDaGriglia writes (count, x, y, slope in columns 1
// to 4) into 1-based tables. It interpolates them at Np and evaluates the same power law as
// CalcolaDaDataBase, but without its cut-off at exponent 10 and without touching m_FatDtml.
double CGeometriaLamiera::CalcolaDaGriglia(double Np, double x, IGrid& Tabella) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.CalcolaDaGriglia");
    try {
        AT;
        const std::int32_t n = Tabella.Rows() - 1;
        if (n < 1 || n > 32767) throw std::out_of_range("Subscript out of range");
        auto size = static_cast<std::size_t>(n) + 1;
        std::vector<double> NP(size), X(size), Y(size), R(size);
        AT;
        double lg = Log10(x);
        for (std::int32_t i = 1; i <= n; ++i) {
            AT;
            auto k = static_cast<std::size_t>(i);
            NP[k] = Tabella.ValueMatrix(i, 1);
            X[k] = Tabella.ValueMatrix(i, 2);
            Y[k] = Tabella.ValueMatrix(i, 3);
            R[k] = Tabella.ValueMatrix(i, 4);
        }
        AT;
        auto n16 = static_cast<std::int16_t>(n);
        m_Xp = InterpolaTabella(Np, n16, NP, X);
        m_Yp = InterpolaTabella(Np, n16, NP, Y);
        m_Rp = InterpolaTabella(Np, n16, NP, R);
        AT;
        return std::pow(10.0, (lg - m_Xp) * m_Rp + m_Yp);
    } catch (...) {
        trap.report();
    }
    return 0.0;
}

// Treats arr as indexed from LowerBound, so index i reads arr[i - LowerBound], and First and Last
// default to the whole range. An index outside it is reported and yields an empty Variant, as does
// an empty array. Ties go to the last occurrence for the maximum (<=) and to the first for the
// minimum (<).
Variant CGeometriaLamiera::arrayExtreme(const char* proc, bool max, const std::vector<double>& arr,
                                        std::optional<std::int32_t> First, std::optional<std::int32_t> Last,
                                        std::int32_t* index, std::int32_t LowerBound) {
    ErrorTrap trap(*m_ctx, std::string("CGeometriaLamiera.") + proc);
    try {
        AT;
        const std::int64_t lb = LowerBound;
        const std::int64_t ub = lb + static_cast<std::int64_t>(arr.size()) - 1;
        const std::int64_t first = First ? *First : lb;
        const std::int64_t last = Last ? *Last : ub;
        auto at = [&](std::int64_t i) {
            if (i < lb || i > ub) throw std::out_of_range("Subscript out of range");
            return arr[static_cast<std::size_t>(i - lb)];
        };
        double best = at(first);
        std::int64_t bestIndex = first;
        for (std::int64_t i = first + 1; i <= last; ++i) {
            double v = at(i);
            if (max ? (best <= v) : (v < best)) {
                best = v;
                bestIndex = i;
            }
        }
        // The index is written only when the scan succeeds.
        if (index) *index = static_cast<std::int32_t>(bestIndex);
        return Variant(best);
    } catch (...) {
        trap.report();
    }
    return Variant();
}

Variant CGeometriaLamiera::ArrayMax(const std::vector<double>& arr, std::optional<std::int32_t> First,
                                    std::optional<std::int32_t> Last, std::int32_t* MaxIndex, std::int32_t LowerBound) {
    return arrayExtreme("ArrayMax", true, arr, First, Last, MaxIndex, LowerBound);
}

Variant CGeometriaLamiera::ArrayMin(const std::vector<double>& arr, std::optional<std::int32_t> First,
                                    std::optional<std::int32_t> Last, std::int32_t* MinIndex, std::int32_t LowerBound) {
    return arrayExtreme("ArrayMin", false, arr, First, Last, MinIndex, LowerBound);
}

}  // namespace lamiere::module
