// Interpolating models built once from the raw data tables (shared, immutable after start-up).
#pragma once

#include <span>

#include "fluids/catalogue.hpp"
#include "fluids/detail/fluid_data.hpp"
#include "fluids/detail/pchip.hpp"
#include "fluids/detail/peng_robinson.hpp"

namespace lamiere::fluids::detail {

constexpr double kKelvin = 273.15;

/// Columns of RefrigerantModel::sat (SI; logarithms where the quantity varies exponentially).
enum SatColumn : int {
    kLnPBubble,   ///< ln(p_bubble / Pa)
    kLnPDew,      ///< ln(p_dew / Pa)
    kRhoL,        ///< [kg/m³]
    kLnRhoV,      ///< ln(rho_vapour / (kg/m³))
    kHL,          ///< [J/kg]
    kHV,          ///< [J/kg]
    kCpL,         ///< [J/(kg K)]
    kCpV,         ///< [J/(kg K)]
    kLnMuL,       ///< ln(mu / Pa s)
    kLnMuV,       ///< ln(mu / Pa s)
    kKL,          ///< [W/(m K)]
    kKV,          ///< [W/(m K)]
    kSV,          ///< vapour entropy along the dew line [J/(kg K)]
    kSatColumns
};

struct RefrigerantModel {
    const RefrigerantData* data = nullptr;
    PchipTable sat;          ///< x = t [°C]
    PchipTable inv_bubble;   ///< x = ln(p_bubble / Pa), column 0: t [°C]
    PchipTable inv_dew;      ///< x = ln(p_dew / Pa), column 0: t [°C]
    PengRobinson eos;
    double r_J_kgK = 0;      ///< specific gas constant [J/(kg K)]
};

/// Columns of LiquidModel::table.
enum LiquidColumn : int { kRho, kCp, kLnMu, kK, kH, kLiquidColumns };

struct LiquidModel {
    const LiquidData* data = nullptr;
    PchipTable table;        ///< x = t [°C]
};

/// Model of a catalogue fluid, or nullptr when the id is not of that family.
const RefrigerantModel* refrigerant_model(int id);
const LiquidModel* liquid_model(int id);

/// Largest |ln p_table − ln p_Wagner| over the dew-pressure nodes of a refrigerant: how smooth
/// the tabulated pressures are (a check of the table, used by the tests).
double wagner_residual_max(const RefrigerantData& d);

/// Surface tension [N/m] at t_C of a refrigerant.
double surface_tension(const RefrigerantData& d, double t_C);

/// Ideal-gas enthalpy and entropy integrals between t0_K and t1_K [J/kg], [J/(kg K)].
double ideal_gas_dh(const RefrigerantData& d, double t0_K, double t1_K);
double ideal_gas_ds(const RefrigerantData& d, double t0_K, double t1_K);

}  // namespace lamiere::fluids::detail
