// The root finder of the calibration against a line-by-line transcription of its steps, and its
// exits: a root found, no sign change, f(A) = 0, no convergence within MaxIt.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "module/editor/cerca_zero.h"

namespace lamiere::test {
namespace {

using module::CercaZero;
using module::Segno;

// The steps as written, jumps and all, every real a float: what CercaZero must match bit for bit.
void reference(float& X, const std::function<float(float)>& f, float& A, float& B, float& Tol, std::int16_t& MaxIt,
               std::int16_t& Stato) {
    // Every real is a float, so rounding matches CercaZero's. FTol = 100 * Tol bounds the
    // residual. tolX is relative above 1 and absolute below: with Tol 1e-4 it is 5e-4 at x = 5 and
    // 1e-4 at x = 0.5.
    float FA, FB, F = 0, D = 0, Q, R, DX, Xm, Fm, T;
    const float FTol = 100 * Tol;
    auto tolX = [&](float x) { return std::fabs(x) > 1 ? Tol * std::fabs(x) : Tol; };
    // n counts passes through outer, and interpolation is taken only while n <= MaxIt; once that
    // runs out, a pass can only bisect until the loop ends with status 1.
    std::int32_t n = 0, k;
    Stato = 0;
    FA = f(A);
    // A zero at A returns at once, so B is never evaluated and Stato stays 0.
    if (FA == 0) { X = A; return; }
    FB = f(B);
    if (FB == 0) { X = B; return; }
    // When the ends have the same sign, the end with the smaller residual is returned with status
    // 2; on a tie B wins.
    if (Segno(1, FA) + Segno(1, FB) != 0) {
        X = std::fabs(FB) <= std::fabs(FA) ? B : A;
        Stato = 2;
        return;
    }
outer:
    n = n + 1;
    for (k = 1; k <= MaxIt; k++) {
        X = (B + A) * 0.5f;
        F = f(X);
        if (F == 0) return;
        // When the midpoint's sign differs from FB, the old B becomes A and FA and FB are swapped.
        // B = X below then makes the bracket old B to X, whose ends have opposite signs.
        if (Segno(1, F) != Segno(1, FB)) { A = B; T = FA; FA = FB; FB = T; }
        D = F - FA;
        Q = 2 * D * F - (FB - FA) * FB;
        // A negative Q sends the step to interpolation instead of narrowing the bracket to the
        // midpoint.
        if (Q < 0 && n <= MaxIt) goto interpolation;
        B = X;
        FB = F;
        if (std::fabs(B - A) <= tolX(B) && std::fabs(FB - FA) <= FTol) goto final_step;
    }
    // The loop ran MaxIt bisections without meeting both tolerances; final_step still picks the
    // better end.
    Stato = 1;
    goto final_step;
interpolation:
    // Xm and Fm keep the midpoint so that, if the interpolated point has A's sign, B can fall back
    // to it and the bracket still holds a sign change.
    R = ((FB - F) - D) * F / ((FB - FA) * (FB - F)) + 1;
    DX = R * (X - A) * FA / D;
    Xm = X; Fm = F;
    X = A - DX;
    F = f(X);
    if (F == 0) return;
    if (std::fabs(DX) <= tolX(X) && std::fabs(F) <= FTol) return;
    if (Segno(1, F) != Segno(1, FA)) { B = X; FB = F; }
    else { A = X; FA = F; B = Xm; FB = Fm; }
    goto outer;
final_step:
    // Inside the loop B was just set to X, so X stays when |FB| <= |FA|; otherwise A and its value
    // are taken.
    if (std::fabs(FB) <= std::fabs(FA)) return;
    X = A;
    F = FA;
}

// root is only used for the closeness check; stato must equal both implementations' exit status.
struct Case {
    std::string name;
    std::function<float(float)> f;
    float a, b, tol;
    std::int16_t maxIt;
    float root;        // the root it must come near (NAN: none)
    std::int16_t stato;
};

std::vector<Case> cases() {
    return {
        {"line", [](float x) { return 2.0f * x - 3.0f; }, 0.0f, 5.0f, 1e-4f, 100, 1.5f, 0},
        {"square", [](float x) { return x * x - 2.0f; }, 0.0f, 2.0f, 1e-5f, 100, 1.41421356f, 0},
        {"cubic", [](float x) { return x * x * x - x - 1.0f; }, 1.0f, 2.0f, 1e-5f, 100, 1.3247180f, 0},
        {"cosine", [](float x) { return std::cos(x) - x; }, 0.0f, 1.0f, 1e-5f, 100, 0.73908513f, 0},
        {"exponential", [](float x) { return std::exp(x) - 10.0f; }, 0.0f, 5.0f, 1e-5f, 100, 2.30258509f, 0},
        {"decreasing", [](float x) { return 5.0f - x; }, 1.0f, 9.0f, 1e-4f, 100, 5.0f, 0},
        {"measured power", [](float x) { return 50.0f - 45.0f * x; }, 0.2f, 5.0f, 0.01f, 100, 1.1111111f, 0},
        {"reversed bounds", [](float x) { return x * x - 2.0f; }, 2.0f, 0.0f, 1e-5f, 100, 1.41421356f, 0},
        {"same sign", [](float x) { return x * x + 1.0f; }, -1.0f, 3.0f, 1e-4f, 100, NAN, 2},
        // A jump the function never crosses with a value near 0: its ends stay 2 apart.
        {"step", [](float x) { return x < 0.3f ? -1.0f : 1.0f; }, 0.0f, 1.0f, 1e-6f, 5, NAN, 1},
    };
}

// Each implementation gets its own copies of A, B, Tol and MaxIt, because they are passed by
// reference and may be changed. X starts at -99 and Stato at -1 so that untouched outputs show.
// The recorded arguments require the same sequence of evaluations, not just the same result.
TEST(CercaZero, MatchesTheStepsBitForBit) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        float X1 = -99, A1 = c.a, B1 = c.b, T1 = c.tol, X2 = -99, A2 = c.a, B2 = c.b, T2 = c.tol;
        std::int16_t M1 = c.maxIt, M2 = c.maxIt, S1 = -1, S2 = -1;
        std::vector<float> calls1, calls2;
        CercaZero(X1, [&](float x) { calls1.push_back(x); return c.f(x); }, A1, B1, T1, M1, S1);
        reference(X2, [&](float x) { calls2.push_back(x); return c.f(x); }, A2, B2, T2, M2, S2);
        EXPECT_EQ(S1, S2);
        EXPECT_EQ(S1, c.stato);
        EXPECT_EQ(X1, X2);  // the same float, not merely close
        EXPECT_EQ(calls1, calls2);
        EXPECT_EQ(A1, A2);
        EXPECT_EQ(B1, B2);
        // The closeness check is 1e-3 absolute below 1 and relative above it.
        if (!std::isnan(c.root)) EXPECT_NEAR(X1, c.root, 1e-3f * std::max(1.0f, std::fabs(c.root)));
    }
}

// f = x*x + 1 is positive at every end. Worked: f(-1) = 2 beats f(3) = 10, and f(0.5) = 1.25 beats
// f(2) = 5, so reversed bounds pick the better end too.
TEST(CercaZero, NoSignChangeReturnsTheBetterEndWithStatus2) {
    const struct {
        float a, b, x;
    } ends[] = {{-1.0f, 3.0f, -1.0f}, {2.0f, 0.5f, 0.5f}};
    for (const auto& e : ends) {
        float X = 0, A = e.a, B = e.b, Tol = 0.01f;
        std::int16_t MaxIt = 100, Stato = -1;
        CercaZero(X, [](float x) { return x * x + 1.0f; }, A, B, Tol, MaxIt, Stato);
        EXPECT_EQ(Stato, 2);
        EXPECT_EQ(X, e.x);
    }
}

// f(1.5) = 0, so only A is evaluated and B keeps its value.
TEST(CercaZero, AZeroAtAReturnsAWithoutTouchingB) {
    float X = 0, A = 1.5f, B = 7.0f, Tol = 0.01f;
    std::int16_t MaxIt = 100, Stato = -1;
    std::vector<float> calls;
    CercaZero(X, [&](float x) { calls.push_back(x); return 2.0f * x - 3.0f; }, A, B, Tol, MaxIt, Stato);
    EXPECT_EQ(Stato, 0);
    EXPECT_EQ(X, 1.5f);
    EXPECT_EQ(calls, std::vector<float>{1.5f});
    EXPECT_EQ(B, 7.0f);
}

TEST(CercaZero, NoConvergenceWithinMaxItIsStatus1) {
    float X = 0, A = 0.0f, B = 1.0f, Tol = 1e-6f;
    std::int16_t MaxIt = 5, Stato = -1;
    int calls = 0;
    // The step never gives a residual within FTol of zero, so no exit but the iteration limit can
    // end it.
    CercaZero(X, [&](float x) { ++calls; return x < 0.3f ? -1.0f : 1.0f; }, A, B, Tol, MaxIt, Stato);
    EXPECT_EQ(Stato, 1);
    EXPECT_LE(calls, 2 + 5 * 6);  // bounded: the search ends however the function behaves
    EXPECT_NEAR(X, 0.3f, 0.5f);
}

// Segno(a, b) has the magnitude of a and the sign of b, so a zero a gives 0 whatever b is.
TEST(CercaZero, SegnoIsTheMagnitudeOfAWithTheSignOfB) {
    const float table[][3] = {{2, 5, 2}, {2, -5, -2}, {-2, 5, 2}, {-2, -0.5f, -2}, {0, 3, 0}};
    for (const auto& t : table) EXPECT_EQ(Segno(t[0], t[1]), t[2]);
}

}  // namespace
}  // namespace lamiere::test
