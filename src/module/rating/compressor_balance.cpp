// The saturation temperature at which the exchanger and the compressor agree: a secant search on
// the difference between the power the exchanger transfers and what the compressor delivers.
#include <cmath>
#include <optional>

#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"

namespace lamiere::module {

float CScambiatoreLamiere::CalcolaScostamento(float tmpTCE, const FluidoPtr& vFluidoPrimario,
                                              const FluidoPtr& vFludioSecondario, const CompressorePtr& vCompressore,
                                              std::int32_t nCompressori) {
    // By name a failed trial still reads 0, as it always has; the search itself uses the trial's
    // failure (trialResidual).
    return trialResidual(tmpTCE, vFluidoPrimario, vFludioSecondario, vCompressore, nCompressori).value_or(0.0f);
}

std::optional<float> CScambiatoreLamiere::trialResidual(float t, const FluidoPtr& p, const FluidoPtr& s,
                                                        const CompressorePtr& c, std::int32_t n) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.CalcolaScostamento");
    std::optional<float> result;
    // A trial may overshoot (a liquid outlet below its freezing point): the residual stays
    // continuous for the search, and the rating at the balance is checked in full.
    struct TrialFlag {
        bool& flag;
        bool was;
        ~TrialFlag() { flag = was; }
    } trial{m_InBalanceTrial, m_InBalanceTrial};
    m_InBalanceTrial = true;
    try {
        AT;
        if (typology() == Typology::Condenser)
            result = CondensanteCompressore(t, p, s, c, n);
        else if (typology() == Typology::Evaporator)
            result = EvaporanteCompressore(t, p, s, c, n);
        else
            result = 0.0f;
    } catch (...) {
        trap.report();
        result.reset();
    }
    if (result && std::isnan(*result)) result.reset();
    return result;
}

namespace {
bool names_model(const CompressorePtr& c) { return c && !c->ModelloCompressore().empty(); }
}  // namespace

// One residual evaluation. The trial temperature goes to the refrigerant side being balanced;
// the compressor sees the other saturation temperature; a condenser must reject the compressor's
// capacity plus its power, an evaporator only take up its capacity.
float CScambiatoreLamiere::balanceResidual(const char* proc, bool condenser, float t, const FluidoPtr& p,
                                           const FluidoPtr& s, const CompressorePtr& c, std::int32_t n) {
    ErrorTrap trap(*m_ctx, std::string("CScambiatoreLamiere.") + proc);
    float result = 0;
    try {
        const MeasurePtr& trial = condenser ? m_TempCondensazione : m_TempEvaporazione;
        const MeasurePtr& other = condenser ? m_TempEvaporazione : m_TempCondensazione;
        AT;
        trial->setValue(t, "°C");
        AT;
        s->CalcolaProprietaTermofisiche(m_TempCondensazione, m_TempEvaporazione, m_GradiSottoraffreddamento,
                                        m_GradiSurriscaldamento);
        AT;
        if (names_model(c)) {
            if (c->TipoCurvaCompressore() == 0) trial->setValue(t, "°C");
            else if (c->TipoCurvaCompressore() == 1) trial->setValue(t + s->GradiGlide() / 2.0, "°C");
        }
        AT;
        // A trial the exchanger cannot rate is no residual at all.
        if (CalcolaScambiatore(p, s) != 0) {
            m_TrialFailure = m_Esito.reason().text;
            return std::nanf("");
        }
        double q = m_PotenzaScambiataCalcolata->value("W");
        double capacity = 0, power = 0, third = 0;
        if (names_model(c)) {
            AT;
            float trialT = t;
            std::int32_t count = n;
            c->CalcolaCompressore(trialT, other->value("°C"), capacity, power, third, count);
        }
        result = static_cast<float>(condenser ? q - (capacity + power) : q - capacity);
    } catch (...) {
        trap.report();
        result = std::nanf("");
    }
    return result;
}

float CScambiatoreLamiere::CondensanteCompressore(float t, const FluidoPtr& p, const FluidoPtr& s,
                                                  const CompressorePtr& c, std::int32_t n) {
    return balanceResidual("CondensanteCompressore", true, t, p, s, c, n);
}

float CScambiatoreLamiere::EvaporanteCompressore(float t, const FluidoPtr& p, const FluidoPtr& s,
                                                 const CompressorePtr& c, std::int32_t n) {
    return balanceResidual("EvaporanteCompressore", false, t, p, s, c, n);
}

void CScambiatoreLamiere::CalcolaEquilibrioEvaporatoreCompressore(float& T, float T1, float T2, float tolerance,
                                                                  std::int16_t maxSteps, std::int16_t& outcome,
                                                                  const FluidoPtr& p, const FluidoPtr& s,
                                                                  const CompressorePtr& c, std::int32_t n) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.CalcolaEquilibrioEvaporatoreCompressore");
    // Each rating writes the computed primary outlet (and flow) back into the duty. Every trial
    // must rate the same duty, so the search starts each one from the duty it was given and
    // leaves that duty in place when it ends.
    struct DutyKeeper {
        MeasurePtr outlet, flow, outletNow, flowNow;
        void restore() const {
            outletNow->copyFrom(*outlet);
            flowNow->copyFrom(*flow);
        }
        ~DutyKeeper() { restore(); }
    } duty{m_TempUscita[0]->clone(), m_PortataFluido[0]->clone(), m_TempUscita[0], m_PortataFluido[0]};
    // A trial that cannot be rated ends the search (outcome 3): a failure is not a residual.
    auto f = [&](float t) {
        duty.restore();
        return trialResidual(t, p, s, c, n);
    };
    try {
        AT;
        if (T1 == 0 && T2 == 0) {
            outcome = 5;
            return;
        }
        float ta = T1, tb = T2;
        const auto ra = f(T1);
        const auto rb = ra ? f(T2) : std::nullopt;
        if (!ra || !rb) {
            outcome = 3;
            return;
        }
        float fa = *ra;
        float fb = *rb;
        std::int32_t k = 0;
        if (!((fa < 0 && fb > 0) || (fa > 0 && fb < 0))) {
            outcome = (fa <= 0 && fb <= 0 && (fa < 0 || fb < 0)) ? 6 : 7;
            return;
        }
        for (;;) {
            AT;
            if (k > maxSteps) {
                outcome = 1;
                T = tb;
                return;
            }
            if (std::fabs(fb) <= tolerance) {
                outcome = 0;
                T = tb;
                return;
            }
            if (fa == fb) {
                outcome = 2;
                return;
            }
            float tnew = tb - (tb - ta) * fb / (fb - fa);
            ta = tb;
            fa = fb;
            tb = tnew;
            const auto r = f(tb);
            if (!r) {
                outcome = 3;
                return;
            }
            fb = *r;
            ++k;
        }
    } catch (...) {
        trap.report();
    }
}

}  // namespace lamiere::module
