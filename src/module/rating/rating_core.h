#pragma once
// The numeric core of a rating: the states of both fluids, their properties packed into the
// rating vector, and the calls of the host's calculation function at the bulk mean of each liquid
// circuit. It reads no archive, keeps no module state and shows no message: what goes wrong is
// raised, or said in the outcome it hands back.
#include <cstdint>
#include <vector>

#include "hostapi/fluids.h"
#include "hostapi/host.h"
#include "module/rating/rating_outcome.h"

namespace lamiere::module {

/// The kinds of exchanger (IdTipo).
enum class Typology : std::int32_t { SinglePhase = 1, Desuperheater = 2, Condenser = 3, Evaporator = 4, Steam = 5 };

/// The fluid kind (TipoFluido) of a refrigerant; the other kinds are liquids and gases.
constexpr std::int32_t kRefrigerantKind = 7;

/// The calculation function of a typology ("SCPFF", "SCPCO", "SCPEV"); nothing for the others.
const char* calculation_function(Typology typology);

/// The measures of a duty that the fluids read and write (a fluid's state sets its pressure).
/// Outlet temperatures of 0 °C on circuit 1 are computed; so is circuit 2's on a single-phase
/// exchanger given its flow.
struct DutyMeasures {
    MeasurePtr tIn[2], tOut[2], pressure[2];
    MeasurePtr tCond, tEvap, subcool, superheat;
};

class RatingCore {
public:
    /// `duty` is read, and its pressures written, as the fluids compute their states.
    RatingCore(ICalculationFunctions& functions, IFluido& primary, IFluido& secondary, const DutyMeasures& duty,
               Typology typology, bool secondaryOutletComputed);

    /// A trial of a compressor balance may overshoot: a freezing outlet is no failure there.
    void setBalanceTrial(bool trial) { balanceTrial_ = trial; }

    /// The starting states of both circuits. False, with the reason in the outcome, when an
    /// outlet the duty gives is at or below its liquid's freezing point.
    bool prepare();
    /// The refrigerant's state at the duty's saturation temperatures (a balance moves them).
    void refrigerantState();
    /// The refrigerant's dew temperature in its present state [°C] (0 when it has none).
    double refrigerantDewPoint() const;

    /// Packs the properties of both fluids in their present states into the rating vector.
    void packFluids(std::vector<double>& in) const;
    /// Calls the typology's function until the computed outlets settle (properties at the bulk
    /// mean). False when an outlet froze; the outcome says so.
    bool callAtBulkMean(std::vector<double>& in, std::vector<double>& out);
    /// Starts the liquid circuits again from the duty's own outlets (after a balance's trials).
    void restartLiquids(std::vector<double>& in);

    bool primaryOutletComputed() const { return outletComputed_[0]; }
    bool secondaryOutletComputed() const { return outletComputed_[1]; }
    RatingOutcome& outcome() { return outcome_; }

private:
    void liquidState(int circuit);
    void packLiquids(std::vector<double>& in) const;
    void packRefrigerant(std::vector<double>& in) const;
    /// True, with the reason in the outcome, when a liquid outlet is at or below its freezing point.
    bool freezes(int circuit, double t_C);
    /// One refinement of the computed outlets after a call; the largest move [K], or a negative
    /// value when an outlet froze.
    double moveOutlets(const std::vector<double>& out);

    ICalculationFunctions& functions_;
    IFluido* fluid_[2];
    DutyMeasures duty_;
    Typology typology_;
    bool outletComputed_[2];
    MeasurePtr outlet_[2];  ///< the outlets the properties are taken at
    double freezing_[2];
    bool balanceTrial_ = false;
    RatingOutcome outcome_;
};

}  // namespace lamiere::module
