#include "module/editor/cerca_zero.h"

#include <cmath>
#include <utility>

namespace lamiere::module {

float Segno(float a, float b) { return std::fabs(a) * b / std::fabs(b); }

namespace {

// Every quantity of the search is a float: the factor the editor shows depends on it.
struct Bracket {
    float A, B, FA, FB;
    float Tol, FTol;
    float tolX(float x) const { return std::fabs(x) > 1.0f ? Tol * std::fabs(x) : Tol; }
};

bool opposite(float a, float b) { return (a > 0.0f) != (b > 0.0f); }

enum class Next { Done, Interpolate, Final };

// One pass of bisections; X, F and D are left for the interpolation that may follow.
Next bisect(Bracket& s, const std::function<float(float)>& f, float& X, float& F, float& D, std::int16_t MaxIt,
            std::int32_t pass, std::int16_t& Stato) {
    for (std::int32_t k = 1; k <= MaxIt; ++k) {
        X = (s.B + s.A) * 0.5f;
        F = f(X);
        if (F == 0.0f) return Next::Done;
        if (opposite(F, s.FB)) {
            s.A = s.B;
            std::swap(s.FA, s.FB);
        }
        D = F - s.FA;
        const float Q = 2.0f * D * F - (s.FB - s.FA) * s.FB;
        if (Q < 0.0f && pass <= MaxIt) return Next::Interpolate;
        s.B = X;
        s.FB = F;
        if (std::fabs(s.B - s.A) <= s.tolX(s.B) && std::fabs(s.FB - s.FA) <= s.FTol) return Next::Final;
    }
    Stato = kZeroNonConvergente;
    return Next::Final;
}

// The inverse quadratic step from the bisection's last point; true when it ends the search.
bool interpolate(Bracket& s, const std::function<float(float)>& f, float& X, float& F, float D) {
    const float R = ((s.FB - F) - D) * F / ((s.FB - s.FA) * (s.FB - F)) + 1.0f;
    const float DX = R * (X - s.A) * s.FA / D;
    const float Xm = X, Fm = F;
    X = s.A - DX;
    F = f(X);
    if (F == 0.0f) return true;
    if (std::fabs(DX) <= s.tolX(X) && std::fabs(F) <= s.FTol) return true;
    if (opposite(F, s.FA)) {
        s.B = X;
        s.FB = F;
    } else {
        s.A = X;
        s.FA = F;
        s.B = Xm;
        s.FB = Fm;
    }
    return false;
}

}  // namespace

void CercaZero(float& X, const std::function<float(float)>& F, float& A, float& B, float& Tol, std::int16_t& MaxIt,
               std::int16_t& Stato) {
    Stato = kZeroTrovato;
    Bracket s{A, B, 0.0f, 0.0f, Tol, 100.0f * Tol};
    s.FA = F(s.A);
    if (s.FA == 0.0f) {
        X = s.A;
        return;
    }
    s.FB = F(s.B);
    if (s.FB == 0.0f) {
        X = s.B;
        return;
    }
    if (Segno(1.0f, s.FA) + Segno(1.0f, s.FB) != 0.0f) {
        X = std::fabs(s.FB) <= std::fabs(s.FA) ? s.B : s.A;
        Stato = kZeroSenzaCambioSegno;
        return;
    }
    float Fx = 0.0f, D = 0.0f;
    bool done = false;
    for (std::int32_t pass = 1; !done; ++pass) {
        const Next next = bisect(s, F, X, Fx, D, MaxIt, pass, Stato);
        if (next == Next::Done) break;
        if (next == Next::Interpolate) {
            done = interpolate(s, F, X, Fx, D);
            continue;
        }
        // The better end of the bracket, unless it is the last point evaluated.
        if (std::fabs(s.FB) > std::fabs(s.FA)) X = s.A;
        done = true;
    }
    A = s.A;
    B = s.B;
}

}  // namespace lamiere::module
