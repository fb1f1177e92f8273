// The catalogue of fluids: stable ids, names, kinds and valid ranges.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lamiere::fluids {

/// Fluid kind as the rating reads it (`TipoFluido`).
enum class FluidKind : int {
    Water = 1,                      ///< water, state from inlet and outlet temperature
    AqueousSolution = 2,            ///< ethylene / propylene glycol in water
    WaterAtPressure = 3,            ///< water at a given pressure
    AqueousSolutionAtPressure = 4,  ///< aqueous solution at a given pressure
    Gas = 5,                        ///< gas near atmospheric pressure (none in the catalogue yet)
    GasAtPressure = 6,              ///< gas at a given pressure (none in the catalogue yet)
    Refrigerant = 7,                ///< refrigerant, condensing or evaporating
};

/// What the catalogue knows of a fluid.
struct FluidInfo {
    int id = 0;                     ///< stable id (`IdFluido`); never reused
    std::string name;               ///< display name, e.g. "R1234ze(E)", "Ethylene glycol 30%"
    FluidKind kind = FluidKind::Water;
    double t_min_C = 0;             ///< lowest temperature accepted [°C] (freezing point for liquids)
    double t_max_C = 0;             ///< highest temperature accepted [°C]
    double molar_mass_kg_kmol = 0;  ///< molar mass [kg/kmol]
    double t_crit_C = 0;            ///< critical temperature [°C]; 0 for liquids
    double p_crit_Pa = 0;           ///< critical pressure [Pa]; 0 for liquids
    double freezing_C = 0;          ///< freezing point [°C]; for refrigerants the table's lower end
    bool zeotropic = false;         ///< true for blends whose bubble and dew points differ
    double glycol_mass_fraction = 0;  ///< glycol mass fraction [-] of an aqueous solution
};

/// Every fluid of the catalogue, liquids first, ordered by id.
const std::vector<FluidInfo>& fluid_catalogue();

/// Id, name and kind of every fluid, in the catalogue's order, without reading any coefficient
/// file (the other fields are 0).
std::vector<FluidInfo> fluid_identities();
/// Fluid by id; throws UnknownFluidError for an unknown id.
const FluidInfo& find_fluid(int id);

/// Fluid by name, case-insensitive, ignoring blanks, '-', '_', '%', '(' and ')'; common aliases
/// are accepted ("water", "R1234ze" for "R1234ze(E)", "ammonia", "EG30", "PG20").
/// Throws UnknownFluidError.
const FluidInfo& find_fluid(std::string_view name);

}  // namespace lamiere::fluids
