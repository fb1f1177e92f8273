#pragma once
// The root finder of the calibration: bisection with inverse quadratic steps, in single precision,
// as the factor search of the archive editor has always run it. The same bounds, tolerance and
// function give the same factor, bit for bit.
#include <cstdint>
#include <functional>

namespace lamiere::module {

/// |a| with the sign of b; b must not be 0.
float Segno(float a, float b);

/// What CercaZero says of its result.
enum CercaZeroStato : std::int16_t {
    kZeroTrovato = 0,       ///< converged, or a point where the function is exactly 0
    kZeroNonConvergente = 1,  ///< MaxIt bisections without meeting both tolerances
    kZeroSenzaCambioSegno = 2,  ///< f(A) and f(B) have the same sign: no root bracketed
};

/// Finds X in [A, B] with F(X) = 0. Tol is the step tolerance (relative above |x| = 1, absolute
/// below) and 100·Tol the tolerance on F; MaxIt bounds the bisections of each pass. A and B are
/// moved as the bracket narrows. Stato is one of CercaZeroStato; with 1 or 2, X is the better of
/// the bracket's ends. Whatever F raises is passed on.
void CercaZero(float& X, const std::function<float(float)>& F, float& A, float& B, float& Tol, std::int16_t& MaxIt,
               std::int16_t& Stato);

}  // namespace lamiere::module
