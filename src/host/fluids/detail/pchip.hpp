// Monotone piecewise cubic Hermite interpolation (Fritsch & Carlson 1980, slopes after
// Fritsch & Butland 1984) over several columns sharing one abscissa, plus a dense uniform
// re-sampling of the same interpolant for the fast path.
#pragma once

#include <cstddef>
#include <vector>

namespace lamiere::fluids::detail {

class PchipTable {
public:
    PchipTable() = default;
    /// x strictly increasing; columns[c][i] is the value of column c at x[i].
    PchipTable(std::vector<double> x, std::vector<std::vector<double>> columns);

    std::size_t column_count() const { return columns_.size(); }
    double x_min() const { return x_.front(); }
    double x_max() const { return x_.back(); }

    /// Reference evaluation: bracketing by bisection and slopes computed from the neighbouring
    /// nodes at each call (nothing cached).
    double value(std::size_t column, double x) const;
    /// Derivative of the interpolant of a column at x.
    double derivative(std::size_t column, double x) const;

    /// Re-samples the interpolant on a uniform grid of the given step, storing values and exact
    /// derivatives, so that `fast_value` reproduces `value` to rounding where the step divides
    /// the node spacing.
    void build_dense(double step);
    bool has_dense() const { return !dense_values_.empty(); }
    /// Fast evaluation of every column at x into out[0..column_count()).
    void fast_values(double x, double* out) const;
    double fast_value(std::size_t column, double x) const;
    /// Derivative of the dense interpolant of a column at x.
    double fast_derivative(std::size_t column, double x) const;

private:
    double slope(std::size_t column, std::size_t i) const;
    std::size_t interval(double x) const;

    std::vector<double> x_;
    std::vector<std::vector<double>> columns_;
    double dense_x0_ = 0.0;
    double dense_step_ = 1.0;
    double dense_inv_step_ = 1.0;
    std::size_t dense_count_ = 0;
    // Interleaved per node: for node k, columns values then columns derivatives.
    std::vector<double> dense_values_;
};

/// Hermite cubic on [0, 1] with end values y0, y1 and end slopes m0, m1 already scaled by h.
inline double hermite(double t, double y0, double y1, double m0h, double m1h) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0h + (-2 * t3 + 3 * t2) * y1 +
           (t3 - t2) * m1h;
}

inline double hermite_derivative(double t, double y0, double y1, double m0h, double m1h, double h) {
    const double t2 = t * t;
    return ((6 * t2 - 6 * t) * y0 + (3 * t2 - 4 * t + 1) * m0h + (-6 * t2 + 6 * t) * y1 +
            (3 * t2 - 2 * t) * m1h) /
           h;
}

}  // namespace lamiere::fluids::detail
