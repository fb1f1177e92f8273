#pragma once
// STEP: the regression routine the polynomial fit calls. Ordinary least squares of y on the
// columns of X with a constant term, solved by column-pivoted QR on equilibrated columns.
#include <cstdint>
#include <stdexcept>

namespace lamiere::module {

/// A fit that cannot be made: too few observations, or regressors that are linearly dependent.
class RegressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Fits y(k) = b0 + Σ b(j)·X(k, j) over k = 1..nObservations, j = 1..nRegressors.
/// - `method`: regression method code; every code runs the ordinary least-squares fit.
/// - `X`: nObservations × nRegressors values, observation index varying fastest (column by column).
/// - `y`: nObservations responses. `b`: room for nRegressors coefficients.
/// - `b0`: the constant term; `r2`: the coefficient of determination (1 when y has no spread
///   and the fit reproduces it).
/// Raises RegressionError, leaving b, b0 and r2 untouched, when there are fewer observations
/// than coefficients (nRegressors + 1), when a value is not finite, or when the regressors with
/// the constant are rank deficient.
void STEP(const std::int16_t& method, const std::int16_t& nRegressors, const std::int16_t& nObservations,
          const double* X, const double* y, double* b, double& b0, double& r2);

}  // namespace lamiere::module
