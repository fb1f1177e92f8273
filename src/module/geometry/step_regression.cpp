#include "module/geometry/step_regression.h"

#include <Eigen/Dense>

#include <cmath>
#include <string>

namespace lamiere::module {

void STEP(const std::int16_t& method, const std::int16_t& nRegressors, const std::int16_t& nObservations,
          const double* X, const double* y, double* b, double& b0, double& r2) {
    (void)method;  // one method: ordinary least squares with a constant term
    const Eigen::Index p = nRegressors;
    const Eigen::Index n = nObservations;
    if (p < 0) throw RegressionError("Invalid number of regressors");
    if (n < p + 1)
        throw RegressionError("The fit needs at least " + std::to_string(p + 1) + " points for " + std::to_string(p + 1) +
                              " coefficients; the table has " + std::to_string(n < 0 ? 0 : n));
    Eigen::Map<const Eigen::MatrixXd> Xm(X, n, p);
    Eigen::Map<const Eigen::VectorXd> ym(y, n);
    if (!Xm.allFinite() || !ym.allFinite()) throw RegressionError("The fit data hold a value that is not a finite number");

    // Centre every column and the response: the constant term drops out of the solve, and raw
    // powers of temperatures (t1²·t2³ next to t1) become comparable once each column is also
    // scaled to unit length.
    Eigen::RowVectorXd mean = Xm.colwise().mean();
    double ymean = ym.mean();
    Eigen::MatrixXd A = Xm.rowwise() - mean;
    Eigen::VectorXd scale(p);
    for (Eigen::Index j = 0; j < p; ++j) {
        double norm = A.col(j).norm();
        if (norm == 0.0)
            throw RegressionError("Regressor " + std::to_string(j + 1) +
                                  " is constant over the points; it cannot be told apart from the constant term");
        scale(j) = norm;
        A.col(j) /= norm;
    }
    Eigen::VectorXd r = ym.array() - ymean;

    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(A);
    // A relative pivot below this bound means a column is a combination of others to within
    // rounding: the coefficients would be noise.
    qr.setThreshold(1e-10);
    if (qr.rank() < p)
        throw RegressionError("The regressors are linearly dependent over the points (rank " + std::to_string(qr.rank()) +
                              " of " + std::to_string(p) + "); the fit is not determined");
    Eigen::VectorXd c = qr.solve(r);
    Eigen::VectorXd coef = c.array() / scale.array();

    Eigen::VectorXd residual = r - A * c;
    double ssRes = residual.squaredNorm();
    double ssTot = r.squaredNorm();
    double fit = ssTot > 0.0 ? 1.0 - ssRes / ssTot : 1.0;
    if (fit < 0.0) fit = 0.0;
    if (!coef.allFinite() || !std::isfinite(fit)) throw RegressionError("The fit did not give finite coefficients");

    for (Eigen::Index j = 0; j < p; ++j) b[j] = coef(j);
    b0 = ymean - mean.dot(coef);
    r2 = fit;
}

}  // namespace lamiere::module
