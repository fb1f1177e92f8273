// The refrigerant side of a condenser or an evaporator: the state the rating needs, as the
// members P1..P4, T1, T2 and the property codes 1..38 (units fixed in docs/rating-vector.md).
#pragma once

#include <array>

#include "fluids/fluid.hpp"

namespace lamiere::fluids {

/// Isentropic efficiency of the compressor feeding a condenser [-].
inline constexpr double kIsentropicEfficiency = 0.7;

/// Refrigerant state for one exchanger duty.
struct DutyResult {
    int mode = 0;          ///< 3 condenser, 4 evaporator
    double t1_C = 0;       ///< bubble-point temperature at the working pressure [°C]
    double t2_C = 0;       ///< dew-point temperature at the working pressure [°C]
    /// P1..P4 of the liquid end: density [kg/m³], cp [J/(kg K)], viscosity [Pa s],
    /// conductivity [W/(m K)] (the same values as codes 16 to 19).
    std::array<double, 4> p{};
    /// codes[c] is property code c (1..38) in the unit the table of docs/rating-vector.md names;
    /// codes[0] is unused.
    std::array<double, 39> codes{};

    /// Property code 1..38; throws FluidError for any other code.
    double property(int code) const;
};

/// Computes the refrigerant duties (modes 3 and 4).
class RefrigerantDuty {
public:
    /// Mode 3: the exchanger condenses at t_cond_C (dew point of the condensing pressure); the
    /// vapour enters as discharged by a compressor drawing vapour at the evaporating dew point
    /// t_evap_C plus superheat_K; the liquid leaves subcool_K below the bubble point.
    static DutyResult condenser(const Fluid& fluid, double t_cond_C, double t_evap_C,
                                double subcool_K, double superheat_K);
    /// Mode 4: the exchanger evaporates at the pressure whose dew point is t_evap_C; the feed is
    /// liquid at the condensing bubble point minus subcool_K, expanded at constant enthalpy; the
    /// vapour leaves superheat_K above the dew point.
    static DutyResult evaporator(const Fluid& fluid, double t_cond_C, double t_evap_C,
                                 double subcool_K, double superheat_K);
};

/// P1..P4 of a liquid (modes 0 with kinds 1 to 4) at the mean of inlet and outlet temperature:
/// density [kg/m³], cp [J/(kg K)], viscosity [Pa s], conductivity [W/(m K)].
std::array<double, 4> liquid_members(const Fluid& fluid, double t_in_C, double t_out_C);

}  // namespace lamiere::fluids
