#include "module/rating/rating_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lamiere::module {

namespace {

// Properties are taken at the bulk mean of each circuit: computed outlets are refined until they
// move less than this [K].
constexpr double kOutletTolerance_K = 0.01;
constexpr int kMaxPropertyPasses = 30;

double value_or_zero(const MeasurePtr& m, const char* unit) { return m ? m->value(unit) : 0.0; }

// State of a liquid or gas circuit for its kind; kinds without a state computation return.
void liquid_state(IFluido& f, const MeasurePtr& tIn, const MeasurePtr& tOut, const MeasurePtr& pressure) {
    IFluido::StateMeasures m{};
    std::int32_t a = 2, b = 0, c = 0;
    m[0] = tIn;
    m[1] = tOut;
    switch (f.TipoFluido()) {
        case 1:
        case 2: f.CalcolaStato(0, m, a, b, c); break;
        case 3:
        case 4:
            m[2] = pressure;
            f.CalcolaStato(0, m, a, b, c);
            break;
        case 5: f.CalcolaStato(2, m, a, b, c); break;
        case 6:
            m[2] = pressure;
            f.CalcolaStato(2, m, a, b, c);
            break;
        default: break;
    }
}

// The temperature a liquid freezes at, from its fluid object [°C]; NaN when the fluid does not say.
double freezing_point(const IFluido& f) {
    if (!f.hasMember("TemperaturaCongelamento")) return std::nan("");
    const Variant v = f.get("TemperaturaCongelamento");
    return v.isEmpty() ? std::nan("") : v.toDouble();
}

}  // namespace

const char* calculation_function(Typology typology) {
    switch (typology) {
        case Typology::SinglePhase: return "SCPFF";
        case Typology::Condenser: return "SCPCO";
        case Typology::Evaporator: return "SCPEV";
        default: return nullptr;
    }
}

RatingCore::RatingCore(ICalculationFunctions& functions, IFluido& primary, IFluido& secondary,
                       const DutyMeasures& duty, Typology typology, bool secondaryOutletComputed)
    : functions_(functions),
      fluid_{&primary, &secondary},
      duty_(duty),
      typology_(typology),
      outletComputed_{duty.tOut[0]->value("°C") == 0, secondaryOutletComputed},
      outlet_{duty.tOut[0]->clone(), duty.tOut[1]->clone()},
      freezing_{std::nan(""), std::nan("")} {}

bool RatingCore::freezes(int circuit, double t_C) {
    if (!(t_C <= freezing_[circuit])) return false;
    // A trial of the compressor balance may overshoot; only the rating at the balance counts.
    if (balanceTrial_) return false;
    char text[200];
    std::snprintf(text, sizeof text, "The circuit %d outlet (%.2f °C) is at or below the freezing point of its fluid (%.2f °C).",
                  circuit + 1, t_C, freezing_[circuit]);
    outcome_.fail("freezing", text);
    return true;
}

bool RatingCore::prepare() {
    IFluido& prim = *fluid_[0];
    IFluido& sec = *fluid_[1];
    const bool singlePhase = typology_ == Typology::SinglePhase;
    // A computed outlet starts at the inlet; circuit 2's at the outlet the last rating computed,
    // when that lies between the two inlets.
    if (outletComputed_[0]) outlet_[0]->setValue(duty_.tIn[0]->value("°C"), "°C");
    if (outletComputed_[1]) {
        const double last = duty_.tOut[1]->value("°C"), t1 = duty_.tIn[0]->value("°C"), t2 = duty_.tIn[1]->value("°C");
        if (!(last > std::min(t1, t2) && last < std::max(t1, t2))) outlet_[1]->setValue(t2, "°C");
    }
    prim.InizializzaFluido();
    prim.setElaborated(false);
    freezing_[0] = freezing_point(prim);
    freezing_[1] = sec.TipoFluido() == kRefrigerantKind ? std::nan("") : freezing_point(sec);
    // An outlet at or below the freezing point is no duty for a liquid.
    for (int c = 0; c < 2; ++c) {
        const double t = duty_.tOut[c]->value("°C");
        if ((c == 0 || singlePhase) && t != 0 && freezes(c, t)) return false;
    }
    liquidState(0);
    sec.InizializzaFluido();
    sec.setElaborated(false);
    duty_.pressure[1]->setValue(0.0, "");
    if (sec.TipoFluido() != kRefrigerantKind) liquidState(1);
    else if (typology_ == Typology::Evaporator || typology_ == Typology::Condenser) refrigerantState();
    return true;
}

void RatingCore::liquidState(int circuit) {
    liquid_state(*fluid_[circuit], duty_.tIn[circuit], outlet_[circuit], duty_.pressure[circuit]);
}

void RatingCore::refrigerantState() {
    IFluido::StateMeasures m{};
    std::int32_t a = 2, b = 0, c = 0;
    m[2] = duty_.pressure[1];
    m[3] = duty_.tCond;
    m[4] = duty_.tEvap;
    m[5] = duty_.subcool;
    m[6] = duty_.superheat;
    fluid_[1]->CalcolaStato(typology_ == Typology::Evaporator ? 4 : 3, m, a, b, c);
}

double RatingCore::refrigerantDewPoint() const { return value_or_zero(fluid_[1]->T2(), "°C"); }

void RatingCore::packLiquids(std::vector<double>& in) const {
    const IFluido& prim = *fluid_[0];
    in[16] = prim.P1();
    in[17] = prim.P2();
    in[18] = prim.P3();
    in[19] = prim.P4();
    if (typology_ == Typology::SinglePhase) {
        const IFluido& sec = *fluid_[1];
        in[20] = sec.P1();
        in[21] = sec.P2();
        in[22] = sec.P3();
        in[23] = sec.P4();
    }
}

void RatingCore::packRefrigerant(std::vector<double>& in) const {
    const IFluido& sec = *fluid_[1];
    in[12] = duty_.tEvap->value("°C");
    in[13] = duty_.tCond->value("°C");
    in[14] = duty_.subcool->value("K");
    in[15] = duty_.superheat->value("K");
    in[115] = value_or_zero(sec.T2(), "°C");
    in[116] = value_or_zero(sec.T1(), "°C");
    in[48] = sec.Proprieta(22);
    in[49] = sec.Proprieta(32);
    in[50] = sec.Proprieta(28) * 1000.0;
    in[51] = sec.Proprieta(30) / 1.0E7;
    in[52] = sec.Proprieta(23);
    in[53] = sec.Proprieta(33);
    in[54] = sec.Proprieta(29) * 1000.0;
    in[55] = sec.Proprieta(31) / 1.0E7;
    in[56] = sec.Proprieta(25);
    in[57] = sec.Proprieta(24);
    in[58] = sec.Proprieta(38);
    in[59] = sec.Proprieta(37);
    for (int code = 1; code <= 20; ++code) in[static_cast<std::size_t>(80 + code)] = sec.Proprieta(code);
    if (typology_ == Typology::Evaporator) {
        in[67] = sec.Proprieta(21);
        in[68] = sec.Proprieta(35);
        in[76] = sec.Proprieta(37);
    }
}

void RatingCore::packFluids(std::vector<double>& in) const {
    if (typology_ != Typology::SinglePhase && typology_ != Typology::Condenser && typology_ != Typology::Evaporator) return;
    packLiquids(in);
    if (typology_ != Typology::SinglePhase) packRefrigerant(in);
}

void RatingCore::restartLiquids(std::vector<double>& in) {
    liquidState(0);
    packFluids(in);
}

double RatingCore::moveOutlets(const std::vector<double>& out) {
    double move = 0;
    const double computed[2] = {out[6], out[5]};
    for (int c = 0; c < 2; ++c) {
        if (!outletComputed_[c]) continue;
        // No properties below the freezing point: the passes stop there.
        if (computed[c] <= freezing_[c]) return freezes(c, computed[c]) ? -1.0 : -2.0;
        move = std::max(move, std::fabs(computed[c] - outlet_[c]->value("°C")));
        outlet_[c]->setValue(computed[c], "°C");
    }
    return move;
}

// The passes contract (the properties move the outlet a little), so the move still to come after
// a pass is about move · r / (1 − r), r the ratio of the last two moves: the passes stop when
// that, or the move itself, is below the tolerance.
bool RatingCore::callAtBulkMean(std::vector<double>& in, std::vector<double>& out) {
    const char* name = calculation_function(typology_);
    if (!name) return true;
    double lastMove = 0;
    for (int pass = 0; pass < kMaxPropertyPasses; ++pass) {
        functions_.Call(name, in, out);
        if (out[42] == 99) return true;
        const double move = moveOutlets(out);
        if (move < 0) return move != -1.0;
        if (move <= kOutletTolerance_K) return true;
        if (pass > 0 && move < lastMove) {
            const double r = move / lastMove;
            if (move * r / (1.0 - r) <= kOutletTolerance_K) return true;
        }
        lastMove = move;
        liquidState(0);
        if (typology_ == Typology::SinglePhase) liquidState(1);
        packLiquids(in);
    }
    return true;
}

}  // namespace lamiere::module
