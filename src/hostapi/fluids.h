#pragma once
// The fluid-property module ("THERMOLIB") as the module sees it: fluid objects that compute the
// state of a circuit, and compressors.
#include <array>
#include <cstdint>
#include <string>

#include "hostapi/host.h"

namespace lamiere {

/// "THERMOLIB.CFluido". Call order of a rating: InizializzaFluido, setElaborated(false),
/// TipoFluido, CalcolaStato, then P1..P4, Proprieta, T1, T2.
class IFluido : public Dispatch {
public:
    /// Measures passed to CalcolaStato, by position: inlet temperature, outlet temperature,
    /// pressure, condensing temperature, evaporating temperature, subcooling, superheat, and two
    /// positions never given. Absent positions hold no object.
    using StateMeasures = std::array<MeasurePtr, 9>;

    virtual bool InizializzaFluido() = 0;
    virtual void setElaborated(bool v) = 0;
    virtual bool Elaborated() const = 0;
    /// 1 water, 2 aqueous solution, 3/4 the same at a given pressure, 5/6 gas, 7 refrigerant.
    virtual std::int32_t TipoFluido() const = 0;
    virtual void setTipoFluido(std::int32_t v) = 0;
    virtual std::int32_t IdFluido() const = 0;
    virtual void setIdFluido(std::int32_t v) = 0;
    virtual bool UseFastProp() const = 0;
    virtual void setUseFastProp(bool v) = 0;
    /// Density at the last computed state [kg/m³].
    virtual double Densita() const = 0;
    /// Computes the state for a mode (0 liquid, 2 gas, 3 condensing, 4 evaporating). Raises
    /// std::runtime_error for a state outside the fluid's range.
    virtual void CalcolaStato(std::int32_t mode, const StateMeasures& m, std::int32_t& a, std::int32_t& b,
                              std::int32_t& c) = 0;
    virtual double P1() const = 0;
    virtual double P2() const = 0;
    virtual double P3() const = 0;
    virtual double P4() const = 0;
    /// Property of the computed refrigerant state by code 1..38.
    virtual double Proprieta(std::int32_t code) const = 0;
    virtual MeasurePtr T1() const = 0;
    virtual MeasurePtr T2() const = 0;
    /// Temperature glide of the refrigerant at the last state [K].
    virtual double GradiGlide() const = 0;
    /// Recomputes the refrigerant properties for the four temperatures; the measures passed may
    /// be replaced by the fluid's own (by reference).
    virtual void CalcolaProprietaTermofisiche(MeasurePtr& tCond, MeasurePtr& tEvap, MeasurePtr& subcool,
                                              MeasurePtr& superheat) = 0;
    std::string dispatchTypeName() const override { return "CFluido"; }
};
using FluidoPtr = std::shared_ptr<IFluido>;

/// A compressor of the fluid module.
class ICompressore : public Dispatch {
public:
    virtual std::string ModelloCompressore() const = 0;
    /// 0 rates at dew-point temperatures, 1 at mean temperatures.
    virtual std::int32_t TipoCurvaCompressore() const = 0;
    /// Capacity and absorbed power [W] at the trial and the other saturation temperature [°C];
    /// the higher of the two is the discharge side. Results are multiplied by `count`.
    virtual void CalcolaCompressore(float& t, double otherT, double& capacity, double& power, double& third,
                                    std::int32_t& count) = 0;
    std::string dispatchTypeName() const override { return "CCompressore"; }
};
using CompressorePtr = std::shared_ptr<ICompressore>;

/// The module object registered as "THERMOLIB".
class IFluidModule : public Dispatch {
public:
    struct FluidEntry {
        std::int32_t id;
        std::string name;
        std::int32_t kind;
    };
    virtual std::vector<FluidEntry> OroListaFluidi() const = 0;
    virtual FluidoPtr CreateFluid(std::int32_t idFluido) = 0;
    /// A compressor by model name, or nothing.
    virtual CompressorePtr CreateCompressor(const std::string& model) = 0;
};

}  // namespace lamiere
