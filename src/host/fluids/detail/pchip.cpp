#include "fluids/detail/pchip.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lamiere::fluids::detail {

PchipTable::PchipTable(std::vector<double> x, std::vector<std::vector<double>> columns)
    : x_(std::move(x)), columns_(std::move(columns)) {
    if (x_.size() < 2) throw std::invalid_argument("PchipTable: needs at least two nodes");
    for (std::size_t i = 1; i < x_.size(); ++i)
        if (!(x_[i] > x_[i - 1])) throw std::invalid_argument("PchipTable: x not increasing");
    for (const auto& c : columns_)
        if (c.size() != x_.size()) throw std::invalid_argument("PchipTable: column size");
}

double PchipTable::slope(std::size_t column, std::size_t i) const {
    const auto& y = columns_[column];
    const std::size_t n = x_.size();
    auto delta = [&](std::size_t k) { return (y[k + 1] - y[k]) / (x_[k + 1] - x_[k]); };
    if (n == 2) return delta(0);
    if (i == 0 || i == n - 1) {
        // Three-point end formula, kept shape preserving.
        const bool first = i == 0;
        const std::size_t k0 = first ? 0 : n - 2;
        const std::size_t k1 = first ? 1 : n - 3;
        const double h0 = x_[k0 + 1] - x_[k0];
        const double h1 = x_[k1 + 1] - x_[k1];
        const double d0 = delta(k0);
        const double d1 = delta(k1);
        double d = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
        if (d * d0 <= 0) return 0.0;
        if (d0 * d1 < 0 && std::fabs(d) > 3 * std::fabs(d0)) d = 3 * d0;
        return d;
    }
    const double h0 = x_[i] - x_[i - 1];
    const double h1 = x_[i + 1] - x_[i];
    const double d0 = delta(i - 1);
    const double d1 = delta(i);
    if (d0 * d1 <= 0) return 0.0;
    const double w1 = 2 * h1 + h0;
    const double w2 = h1 + 2 * h0;
    return (w1 + w2) / (w1 / d0 + w2 / d1);
}

std::size_t PchipTable::interval(double x) const {
    auto it = std::upper_bound(x_.begin(), x_.end(), x);
    std::size_t k = it == x_.begin() ? 0 : static_cast<std::size_t>(it - x_.begin()) - 1;
    return std::min(k, x_.size() - 2);
}

double PchipTable::value(std::size_t column, double x) const {
    const std::size_t k = interval(x);
    const double h = x_[k + 1] - x_[k];
    const double t = (x - x_[k]) / h;
    const auto& y = columns_[column];
    return hermite(t, y[k], y[k + 1], slope(column, k) * h, slope(column, k + 1) * h);
}

double PchipTable::derivative(std::size_t column, double x) const {
    const std::size_t k = interval(x);
    const double h = x_[k + 1] - x_[k];
    const double t = (x - x_[k]) / h;
    const auto& y = columns_[column];
    return hermite_derivative(t, y[k], y[k + 1], slope(column, k) * h, slope(column, k + 1) * h, h);
}

void PchipTable::build_dense(double step) {
    const std::size_t nc = columns_.size();
    dense_x0_ = x_.front();
    dense_count_ = static_cast<std::size_t>(std::ceil((x_.back() - x_.front()) / step - 1e-9)) + 1;
    dense_step_ = (x_.back() - x_.front()) / static_cast<double>(dense_count_ - 1);
    dense_inv_step_ = 1.0 / dense_step_;
    dense_values_.assign(dense_count_ * 2 * nc, 0.0);
    for (std::size_t k = 0; k < dense_count_; ++k) {
        double x = dense_x0_ + dense_step_ * static_cast<double>(k);
        if (k + 1 == dense_count_) x = x_.back();
        double* node = &dense_values_[k * 2 * nc];
        for (std::size_t c = 0; c < nc; ++c) {
            node[c] = value(c, x);
            // Derivative taken from the left interval at an original node is the same as from the
            // right one (C1 interpolant), so either side will do.
            node[nc + c] = derivative(c, x);
        }
    }
}

void PchipTable::fast_values(double x, double* out) const {
    const std::size_t nc = columns_.size();
    double u = (x - dense_x0_) * dense_inv_step_;
    std::size_t k = u <= 0 ? 0 : static_cast<std::size_t>(u);
    if (k > dense_count_ - 2) k = dense_count_ - 2;
    const double t = u - static_cast<double>(k);
    const double* a = &dense_values_[k * 2 * nc];
    const double* b = a + 2 * nc;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double h00 = 2 * t3 - 3 * t2 + 1, h10 = (t3 - 2 * t2 + t) * dense_step_,
                 h01 = -2 * t3 + 3 * t2, h11 = (t3 - t2) * dense_step_;
    for (std::size_t c = 0; c < nc; ++c)
        out[c] = h00 * a[c] + h10 * a[nc + c] + h01 * b[c] + h11 * b[nc + c];
}

double PchipTable::fast_value(std::size_t column, double x) const {
    const std::size_t nc = columns_.size();
    double u = (x - dense_x0_) * dense_inv_step_;
    std::size_t k = u <= 0 ? 0 : static_cast<std::size_t>(u);
    if (k > dense_count_ - 2) k = dense_count_ - 2;
    const double t = u - static_cast<double>(k);
    const double* a = &dense_values_[k * 2 * nc];
    const double* b = a + 2 * nc;
    return hermite(t, a[column], b[column], a[nc + column] * dense_step_, b[nc + column] * dense_step_);
}

double PchipTable::fast_derivative(std::size_t column, double x) const {
    const std::size_t nc = columns_.size();
    double u = (x - dense_x0_) * dense_inv_step_;
    std::size_t k = u <= 0 ? 0 : static_cast<std::size_t>(u);
    if (k > dense_count_ - 2) k = dense_count_ - 2;
    const double t = u - static_cast<double>(k);
    const double* a = &dense_values_[k * 2 * nc];
    const double* b = a + 2 * nc;
    return hermite_derivative(t, a[column], b[column], a[nc + column] * dense_step_,
                              b[nc + column] * dense_step_, dense_step_);
}

}  // namespace lamiere::fluids::detail
