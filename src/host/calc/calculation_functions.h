// Lamiere exchanger rating: the three calculation functions that turn the
// 150-entry rating input vector into the 300-entry output vector.
//
// Both vectors are 1-based: element 0 is unused, inputs are in[1]..in[150],
// outputs out[1]..out[300]. The meaning of every entry is listed in
// docs/physics.md. The functions never throw and never write NaN or inf.
#pragma once

#include <array>

namespace lamiere::calc {

/// Rating input vector, 1-based (index 0 unused).
using InputVector = std::array<double, 151>;
/// Rating output vector, 1-based (index 0 unused).
using OutputVector = std::array<double, 301>;

/// Single-phase liquid/liquid exchanger. Invalid or infeasible input leaves
/// every output at 0.
void SCPFF(const InputVector& in, OutputVector& out);

/// Condenser (liquid primary, condensing refrigerant secondary). When the
/// exchanger cannot work at the duty: out[42] = 99, out[1] = 0.
void SCPCO(const InputVector& in, OutputVector& out);

/// Evaporator (liquid primary, evaporating refrigerant secondary). When the
/// exchanger cannot work at the duty: out[42] = 99, out[1] = 0.
void SCPEV(const InputVector& in, OutputVector& out);

}  // namespace lamiere::calc
