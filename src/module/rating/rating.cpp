// Rating of one exchanger: the fluid states, the 150-entry input vector, the host's calculation
// function and the results written back.
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <stdexcept>

#include "hostapi/rating_vector.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/rating/rating_outcome.h"
#include "module/shell/error_trap.h"
#include "module/shell/macro_guard.h"
#include "module/shell/module_context.h"
#include "module/rating/rating_core.h"

namespace lamiere::module {

namespace {
// The input and output vectors are sized one past the highest entry used, so the code can index
// them from 1, as entries such as in[1] and in[2] show; entry 0 is left unused.
constexpr std::size_t kInputs = 151, kOutputs = 301;

// Plate count handed to the physics: at least 2, halves going to the even neighbour.
double effective_plates(std::int32_t plates, double factor) {
    double n = std::nearbyint(static_cast<double>(plates) * factor);  // default rounding: half to even
    return std::max(2.0, n);
}

// Maps the plate angle in degrees to the code at input 29. Any angle other than 30, 45 or 60 gives
// 0, and modelComplete then rejects the geometry.
double angle_code(std::int32_t angle) {
    switch (angle) {
        case 30: return 1.0;
        case 45: return 2.0;
        case 60: return 3.0;
        default: return 0.0;
    }
}

// Turns the outcome code left by the compressor balance into the reason shown. Any code not
// listed, 4 among them, gets the generic text. For outcome 3, balanceThenCall appends the failing
// trial's own reason.
const char* balance_failure(std::int16_t outcome) {
    switch (outcome) {
        case 1: return "The balance with the compressor did not converge within its steps.";
        case 2: return "The balance with the compressor stalled: the power difference did not change between two trials.";
        case 3: return "A trial of the balance with the compressor could not be rated.";
        case 5: return "The balance with the compressor has no temperature range to search.";
        case 6: return "The exchanger transfers less than the compressor needs over the whole search range.";
        case 7: return "The exchanger transfers more than the compressor delivers over the whole search range.";
        default: return "The balance with the compressor failed.";
    }
}
}  // namespace

// Delegates to CalcolaScambiatore_old, so both entry points take the same trapped path.
std::int32_t CScambiatoreLamiere::CalcolaScambiatore(const FluidoPtr& vFluidoPrimario, const FluidoPtr& vFluidoSecondario,
                                                     const CompressorePtr& vCompressore, std::int32_t nCompressori) {
    return CalcolaScambiatore_old(vFluidoPrimario, vFluidoSecondario, vCompressore, nCompressori);
}

// The rating by name: whatever stops it is shown and makes the rating fail (code 2), with the
// reason kept in the outcome.
std::int32_t CScambiatoreLamiere::CalcolaScambiatore_old(const FluidoPtr& vFluidoPrimario,
                                                         const FluidoPtr& vFluidoSecondario,
                                                         const CompressorePtr& vCompressore, std::int32_t nCompressori) {
    // The trap lets any exception from rateDuty be reported under this name before the outcome
    // records it. rateQuietly catches the same exceptions without reporting them.
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.CalcolaScambiatore_old");
    try {
        AT;
        return rateDuty(vFluidoPrimario, vFluidoSecondario, vCompressore, nCompressori);
    } catch (const std::exception& e) {
        trap.report();
        m_Esito.fail("error", e.what());
    } catch (...) {
        trap.report();
        m_Esito.fail("error", "The rating stopped on an unexpected error.");
    }
    return 2;
}

// Same rating with no compressor and no trap: exceptions only go into the outcome as an "error"
// failure, with code 2.
std::int32_t CScambiatoreLamiere::rateQuietly(const FluidoPtr& primary, const FluidoPtr& secondary) {
    try {
        return rateDuty(primary, secondary, nullptr, 0);
    } catch (const std::exception& e) {
        m_Esito.fail("error", e.what());
    } catch (...) {
        m_Esito.fail("error", "The rating stopped on an unexpected error.");
    }
    return 2;
}

std::int32_t CScambiatoreLamiere::rateDuty(const FluidoPtr& primary, const FluidoPtr& secondary,
                                           const CompressorePtr& compressor, std::int32_t compressors) {
    // Every piece of state a previous rating left behind is reset first. Without this, a rating
    // that stops early would carry the old outcome and two-phase values.
    m_ScriptSkipped = false;
    m_Esito.clear();
    m_CoeffScambioBifase = 0.0;
    m_FlussoTermicoBifase = 0.0;
    if (!primary || !secondary) throw std::invalid_argument("Object variable not set: fluid");
    // The factor set is loaded for the secondary fluid before anything is checked, so the
    // correlation coefficients and UsaPol used below belong to this fluid.
    LoadFattoriScambiatoreLamiere(m_IdDatabase, m_idCostruttore, m_IdSerie, m_IdScambiatore, secondary->IdFluido());
    // A macro use other than 0 or 1 returns code 0 straight away. Nothing is rated, and the
    // outcome is left empty.
    if (UsaScript != 0 && UsaScript != 1) return 0;
    if (!modelComplete()) return 2;
    auto functions = m_ctx->core ? m_ctx->core->Functions() : nullptr;
    if (!functions) throw std::runtime_error("The host has no calculation functions");

    const auto typology = static_cast<Typology>(m_IdTipo);
    const bool singlePhase = typology == Typology::SinglePhase;
    // The last argument is true only for a single-phase duty whose secondary flow is above zero.
    RatingCore core(*functions, *primary, *secondary, dutyMeasures(), typology,
                    singlePhase && m_PortataFluido[1]->value("m³/h") > 0);
    core.setBalanceTrial(m_InBalanceTrial);
    if (!core.prepare()) {
        m_Esito = core.outcome();
        return 2;
    }
    // The vectors start at zero, so any entry this rating does not pack reaches the host as 0.
    // Duty and plate data are packed in that order, because packPlate overrides in[38], which
    // packDuty set.
    std::vector<double> in(kInputs, 0.0), out(kOutputs, 0.0);
    packDuty(in);
    core.packFluids(in);
    packPlate(in, core.refrigerantDewPoint());

    const bool balanced = typology == Typology::Condenser || typology == Typology::Evaporator;
    // The compressor balance runs only for condensers and evaporators when a compressor is given.
    // Every other case is rated once at the bulk-mean state.
    const bool rated = balanced && compressor ? balanceThenCall(core, in, out, primary, secondary, compressor, compressors)
                                              : core.callAtBulkMean(in, out);
    if (!rated) {
        // A failed rating hands zeroed outputs to unpackResults with entry 42 set to 99, so no
        // values from a partial call are written back.
        out.assign(out.size(), 0.0);
        out[42] = 99;
    }
    m_Esito = core.outcome();
    std::int32_t code = unpackResults(in, out, singlePhase, core.secondaryOutletComputed());
    // The macro runs after the results are unpacked, so it sees them. A failing macro turns the
    // code into 2 even when the calculation succeeded.
    if (UsaScript == 1 && !runModelScript()) code = 2;
    return code;
}

bool CScambiatoreLamiere::modelComplete() {
    // The geometry pointer is tested here, before it is dereferenced below.
    const bool modelOk = !m_Description.empty() && m_PlateNumber >= 1 && m_NumberOfPassages[0] >= 1 &&
                         m_NumberOfPassages[1] >= 1 && m_Geometria;
    if (!modelOk) {
        m_Esito.fail("invalid_model", "The model is incomplete: description, plates, passes or geometry missing.");
        return false;
    }
    const auto& g = *m_Geometria;
    // Every plate dimension must be positive and the angle must be 30, 45 or 60. Otherwise the
    // model is reported as invalid.
    const bool geometryOk = !g.Description().empty() && g.PlateSurface()->value("m²") > 0 &&
                            g.PlateThickness()->value("mm") > 0 && g.PlateLenght()->value("mm") > 0 &&
                            g.PlateWidth()->value("mm") > 0 && g.PlateChannel()->value("mm") > 0 &&
                            angle_code(g.PlateAngle()) > 0;
    if (!geometryOk) m_Esito.fail("invalid_model", "The model's plate geometry is incomplete or invalid.");
    return geometryOk;
}

DutyMeasures CScambiatoreLamiere::dutyMeasures() const {
    DutyMeasures d;
    // Index 0 holds the primary circuit and index 1 the secondary.
    for (int c = 0; c < 2; ++c) {
        d.tIn[c] = m_TempIngresso[c];
        d.tOut[c] = m_TempUscita[c];
        d.pressure[c] = m_PressioneFluido[c];
    }
    d.tCond = m_TempCondensazione;
    d.tEvap = m_TempEvaporazione;
    d.subcool = m_GradiSottoraffreddamento;
    d.superheat = m_GradiSurriscaldamento;
    return d;
}

void CScambiatoreLamiere::packDuty(std::vector<double>& in) {
    in[118] = m_MetodoUk;
    in[1] = m_IdTipo;
    in[2] = 2.0;
    in[38] = m_FattoreSporcamento[0]->value("(m² K)/W");
    // With no primary flow and an inlet of exactly 0 °C, the inlet is nudged to 0.00001 °C. The
    // nudge is written into the exchanger's own measure, so it stays after the rating.
    if (m_PortataFluido[0]->value("m³/h") == 0 && m_TempIngresso[0]->value("°C") == 0)
        m_TempIngresso[0]->setValue(0.00001, "°C");
    in[4] = m_TempIngresso[0]->value("°C");
    in[6] = m_TempUscita[0]->value("°C");
    in[8] = m_PortataFluido[0]->value("m³/h");
    // For the other typologies, the secondary temperatures and flow stay at 0 in entries 5, 7 and
    // 9.
    if (typology() == Typology::SinglePhase) {
        in[5] = m_TempIngresso[1]->value("°C");
        in[7] = m_TempUscita[1]->value("°C");
        in[9] = m_PortataFluido[1]->value("m³/h");
    }
}

void CScambiatoreLamiere::packPlate(std::vector<double>& in, double refrigerantDewPoint_C) {
    auto& g = *m_Geometria;
    // The superheat table's multiplier for the margin between the liquid inlet and the vapour.
    const double margin = m_TempIngresso[0]->value("°C") - (m_GradiSurriscaldamento->value("K") + refrigerantDewPoint_C);
    if (margin > 0) {
        g.Imposta_D0_D1(margin);
    } else {
        g.setD0(0.0);
        g.setD1(0.0);
    }
    // ce picks one element of every coefficient pair below according to m_ControEquicorrente.
    const std::size_t ce = pair_index(m_ControEquicorrente);
    in[46] = effective_plates(m_PlateNumber, m_FattoreLamiere);
    in[44] = m_NumberOfPassages[0];
    in[45] = m_NumberOfPassages[1];
    in[62] = g.PlateThickness()->value("m");
    in[25] = g.PlateSurface()->value("m²") * m_FattoreScambiatore;
    in[26] = g.PlateLenght()->value("mm");
    in[27] = g.PlateWidth()->value("mm");
    in[28] = g.PlateChannel()->value("mm");
    in[29] = angle_code(g.PlateAngle());
    in[63] = m_CondTermicaLamiera->value("W/(m K)");
    in[30] = m_HeatTransferCoefPT[ce];
    in[31] = m_FrictionCoefPT[ce] * m_FattorePDScambiatore;
    in[32] = m_HeatTransferCoefST[ce];
    in[33] = m_FrictionCoefST[ce];
    in[34] = m_HeatTransferCoefPL[ce];
    in[35] = m_FrictionCoefPL[ce] * m_FattorePDScambiatore;
    in[36] = m_HeatTransferCoefSL[ce];
    in[37] = m_FrictionCoefSL[ce];
    const bool condenser = typology() == Typology::Condenser, evaporator = typology() == Typology::Evaporator;
    // The global heat load goes to input 66 for evaporators and to input 123 for condensers. For
    // evaporators, input 123 is overwritten further down with the header area reduction.
    if (evaporator) in[66] = m_HeatLoadGlobal[ce];
    if (condenser) in[123] = m_HeatLoadGlobal[ce];
    // 88 is the value left at input 64 when packCorrelationSource does not set another, for
    // example for typologies that are neither condenser nor evaporator.
    in[64] = 88;
    in[65] = g.InletConnection(1)->value("mm");
    in[101] = 1.0;
    packCorrelationSource(in, ce);
    // This check must follow packCorrelationSource. 99 is set only for a condenser whose UsaPol is
    // 0, and then the required power and m_FFactor replace the fouling factor that packDuty wrote.
    if (in[64] == 99 && condenser) {
        in[3] = m_PotenzaRichiesta->value("W");
        in[38] = m_FFactor;
    }
    if (evaporator) in[123] = m_RiduzioneAreaCollettori;
    if (condenser) {
        in[124] = g.InletConnection(1)->value("mm");
        in[125] = m_RiduzioneAreaCollettori;
    }
    if (condenser || evaporator) in[126] = g.InletConnection(2)->value("mm");
}

bool CScambiatoreLamiere::balanceThenCall(RatingCore& core, std::vector<double>& in, std::vector<double>& out,
                                          const FluidoPtr& primary, const FluidoPtr& secondary,
                                          const CompressorePtr& compressor, std::int32_t compressors) {
    const bool condenser = typology() == Typology::Condenser;
    // The balance searches 40 to 68 °C of condensing temperature, or −20 to 0 °C of evaporating
    // temperature.
    const float lo = condenser ? 40.0f : -20.0f, hi = condenser ? 68.0f : 0.0f;
    float T = 0;
    std::int16_t outcome = 0;
    m_TrialFailure.clear();
    CalcolaEquilibrioEvaporatoreCompressore(T, lo, hi, 0.1f, 100, outcome, primary, secondary, compressor, compressors);
    // The trials rated the exchanger on their own; what stands is the final rating's.
    m_Esito.clear();
    if (outcome != 0) {
        std::string text = balance_failure(outcome);
        if (outcome == 3 && !m_TrialFailure.empty()) text += " " + m_TrialFailure;
        core.outcome().fail("balance_failed", text);
        return false;
    }
    (condenser ? m_TempCondensazione : m_TempEvaporazione)->setValue(T, "°C");
    // The balance left the refrigerant at its last trial, and the primary state at its own
    // outlets: the rating at the balance starts again from the duty's.
    core.refrigerantState();
    core.restartLiquids(in);
    in[condenser ? 13 : 12] = T;
    return core.callAtBulkMean(in, out);
}

// Which correlations the rating uses (input 64) and the data of that source: the built-in
// correlations, the geometry's polynomial (condensers) or power law (evaporators), or all of the
// geometry's coefficients, as the factor set's UsaPol says.
void CScambiatoreLamiere::packCorrelationSource(std::vector<double>& in, std::size_t ce) {
    auto& g = *m_Geometria;
    // A zero factor on either side is replaced by 1 and stored back. Example: 0 and 1.05 give 1.0
    // × 1.05 = 1.05, never a product of 0 from an unset factor.
    auto dtmlFactor = [&] {
        if (g.m_FatDtml == 0) g.m_FatDtml = 1.0;
        if (m_FattorecorrettivoDTML == 0) m_FattorecorrettivoDTML = 1.0;
        in[117] = g.m_FatDtml * m_FattorecorrettivoDTML;
    };
    dtmlFactor();
    // The geometry's coefficients are recomputed only when the plate count changed since the last
    // recompute. m_UltimoPlateNumber keeps that count across ratings.
    auto refresh = [&] {
        if (m_PlateNumber != m_UltimoPlateNumber) {
            g.CalcolaDaDataBase(m_PlateNumber, 100);
            m_UltimoPlateNumber = m_PlateNumber;
        }
    };
    const bool condenser = typology() == Typology::Condenser, evaporator = typology() == Typology::Evaporator;
    // Typologies other than condenser and evaporator go to the default case, as does any UsaPol
    // outside 0 to 2. Input 64 then keeps the value packPlate set.
    switch (condenser || evaporator ? m_UsaPol[ce] : -1) {
        case 0:
            // Built-in correlations: the coefficient area 103 to 114 is cleared.
            in[64] = condenser ? 99 : 88;
            for (std::size_t i = 103; i <= 114; ++i) in[i] = 0.0;
            break;
        case 1:
            if (condenser) {
                // The condenser polynomial: B0(1) to B0(12) go to 103 to 114. Input 65 is reset
                // from the port size to 0, and the DTML factor is forced to 1.
                in[64] = 98;
                in[65] = 0;
                for (int i = 1; i <= 12; ++i) in[static_cast<std::size_t>(102 + i)] = g.B0(i);
                in[117] = 1.0;
            } else {
                // The evaporator power law needs the coefficients for the current plate count, so
                // the refresh comes first. The DTML factor is then packed again from the geometry
                // as it stands after the refresh.
                refresh();
                in[64] = 98;
                in[103] = g.Xp();
                in[104] = g.Yp();
                in[105] = g.Rp();
                dtmlFactor();
            }
            break;
        case 2:
            refresh();
            in[64] = 98;
            if (condenser) {
                in[65] = 1.0;
                // The order of this array fixes which coefficient lands in each of inputs 66 to
                // 77.
                const double values[] = {g.Xp(), g.Yp(), g.Rp(), g.D0(), g.D1(), g.CH_Turbolento(),
                                         g.CH_Laminare(), g.Y_Turbolento(), g.Y_Laminare(), g.Reynolds_Minimo(),
                                         g.E0(), g.E1()};
                for (std::size_t i = 0; i < 12; ++i) in[66 + i] = values[i];
                for (std::size_t i = 103; i <= 114; ++i) in[i] = 0.0;
            } else {
                in[69] = g.D0();
                in[70] = g.D1();
                in[76] = g.E0();
                in[77] = g.E1();
                in[71] = g.CH_Turbolento();
                in[72] = g.CH_Laminare();
                in[73] = g.Y_Turbolento();
                in[74] = g.Y_Laminare();
                in[75] = g.Reynolds_Minimo();
                in[103] = g.Xp();
                in[104] = g.Yp();
                in[105] = g.Rp();
            }
            dtmlFactor();
            in[119] = g.CH_Turbolento_FA();
            in[120] = g.CH_Laminare_FA();
            in[121] = g.Y_Turbolento_FA();
            in[122] = g.Y_Laminare_FA();
            break;
        default: break;
    }
}

// The results of the calculation into the exchanger's measures, and what the rating says beside
// them: the reason of a failure, or the warnings. Returns the rating's code.
std::int32_t CScambiatoreLamiere::unpackResults(const std::vector<double>& in, const std::vector<double>& out,
                                               bool singlePhase, bool secondaryOutletComputed) {
    // A circuit count of 0 counts as one circuit, which keeps the divisions below from being by
    // zero.
    double circuits = m_InNCircFrigoriferi == 0 ? 1.0 : m_InNCircFrigoriferi;
    // A primary outlet given in the duty (non-zero) is kept. Only an outlet left at 0 °C takes the
    // calculated value.
    if (m_TempUscita[0]->value("°C") == 0) m_TempUscita[0]->setValue(out[rv::out::kPrimaryOutlet_C], "°C");
    if (secondaryOutletComputed) m_TempUscita[1]->setValue(out[rv::out::kSecondaryOutlet_C], "°C");
    // Power and flow are stored per circuit. Example: 20000 W over 2 circuits gives 10000 W.
    m_PotenzaScambiataCalcolata->setValue(out[rv::out::kPower_W] / circuits, "W");
    m_PortataFluido[0]->setValue(out[rv::out::kPrimaryFlow_m3h] / circuits, "m³/h");
    m_DTML->setValue(out[rv::out::kMeanDt_K], "K");
    // Pressure drops come in tens of kPa and port drops in Pa; both are stored in kPa.
    m_PerditeCarico[0]->setValue(out[rv::out::kPrimaryDp_10kPa] * 10.0, "kPa");
    m_PerditeCarico[1]->setValue(out[rv::out::kSecondaryDp_10kPa] * 10.0, "kPa");
    m_PerditeCaricoBocchelli[0]->setValue(out[rv::out::kPrimaryPortDp_Pa] / 1000.0, "kPa");
    m_SuperficieScambio->setValue(out[rv::out::kArea_m2], "m²");
    m_CoeffGlobaleScambio->setValue(out[rv::out::kU_W_m2K], "W/(m² K)");
    m_CoeffScambioParziale[0]->setValue(out[rv::out::kPrimaryH_W_m2K], "W/(m² K)");
    m_CoeffScambioParziale[1]->setValue(out[rv::out::kSecondaryH_W_m2K], "W/(m² K)");
    m_NrReynolds = out[rv::out::kPrimaryRe];
    m_CoeffScambioBifase = out[rv::out::kTwoPhaseH_W_m2K];
    m_FlussoTermicoBifase = out[rv::out::kTwoPhaseFlux_W_m2];

    std::int32_t code = 0;
    if (out[rv::out::kFailure] == 99) {
        reason_from_calculation(static_cast<int>(out[rv::out::kReason]), m_Esito);
        code = 2;
    } else {
        WarningValues v;
        v.primaryVelocity_m_s = out[rv::out::kPrimaryVelocity_m_s];
        v.secondaryVelocity_m_s = singlePhase ? out[rv::out::kSecondaryVelocity_m_s] : 0.0;
        v.refrigerantMassFlux_kg_m2s = out[rv::out::kRefMassFlux_kg_m2s];
        v.primaryPortVelocity_m_s = out[rv::out::kPrimaryPortVelocity_m_s];
        v.secondaryPortVelocity_m_s = out[rv::out::kSecondaryPortVelocity_m_s];
        v.refrigerantDp_kPa = out[rv::out::kSecondaryDp_10kPa] * 10.0;  // ports included
        v.workingPressure_kPa = in[rv::in::kWorkingPressure_kPa];
        v.twoPhaseFlux_W_m2 = out[rv::out::kTwoPhaseFlux_W_m2];
        warnings_from_calculation(static_cast<unsigned>(out[rv::out::kWarnings]), v, m_Esito);
        // The flow is multiplied back by the circuit count, so the model's range is checked
        // against the total. A limit of 0 on either end means no limit on that end.
        const double flow = m_PortataFluido[0]->value("m³/h") * circuits;
        const double lo = m_PortataMinima ? m_PortataMinima->value("m³/h") : 0.0;
        const double hi = m_PortataMassima ? m_PortataMassima->value("m³/h") : 0.0;
        if ((lo > 0 && flow < lo) || (hi > 0 && flow > hi)) {
            char text[200];
            std::snprintf(text, sizeof text, "The circuit 1 flow (%.3g m³/h) is outside the model's range (%.3g to %.3g m³/h).",
                          flow, lo, hi);
            m_Esito.warn("flow_range", text);
        }
    }
    return code;
}

bool CScambiatoreLamiere::runModelScript() {
    m_UscitaMacro.clear();
    // Without a scripting system the rating is kept with a flag and counts as successful.
    if (!m_ctx->scripting) {
        // A host without a scripting system: the rating stands, and says its script did not run.
        m_ScriptSkipped = true;
        return true;
    }
    // The macro is a file of the macro folder: a name that leads out of it is refused.
    namespace fs = std::filesystem;
    // weakly_canonical resolves "..", so a name such as "../x" ends outside the folder. The folder
    // must be a full prefix of the file, and the file must have at least one more component, so an
    // empty name or the folder itself is refused.
    const fs::path folder = fs::weakly_canonical(fs::path(m_ctx->dataPath) / "LamiereMacro");
    const fs::path file = fs::weakly_canonical(folder / FileScript);
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    if (FileScript.empty() || end != folder.end() || rest == file.end()) {
        m_Esito.fail("macro_failed", "The macro file name \"" + FileScript.substr(0, 200) +
                                         "\" does not name a file of the macro folder.");
        return false;
    }
    // What the rating computed stands if the macro fails.
    const MeasurePtr results[] = {m_PotenzaScambiataCalcolata, m_PortataFluido[0], m_DTML, m_PerditeCarico[0],
                                  m_PerditeCarico[1], m_PerditeCaricoBocchelli[0], m_SuperficieScambio,
                                  m_CoeffGlobaleScambio, m_CoeffScambioParziale[0], m_CoeffScambioParziale[1],
                                  m_TempUscita[0], m_TempUscita[1]};
    // The twelve result measures are cloned so that a failing macro can be rolled back to what the
    // rating computed.
    std::vector<MeasurePtr> saved;
    for (const auto& m : results) saved.push_back(m->clone());
    Args path{Variant(file.string())};
    m_ctx->scripting->call("LoadPage", path);
    m_ctx->scripting->set("DebugMode", Variant(true));
    m_ctx->scripting->set("TimeOutTime", Variant(5));
    m_ctx->scripting->set("UseTimeOut", Variant(true));
    // The exchanger is exposed to the macro through shared_from_this, so it must be owned by a
    // shared_ptr when this runs.
    Args ext{Variant("PShell."), Variant(shared_from_this())};
    m_ctx->scripting->call("AddExtension", ext);
    const std::size_t failuresBefore = m_ctx->reportedFailures;
    bool ok = false;
    {
        // The guard's scope ends right after Execute, before the output is read.
        MacroRun macro(*m_ctx);  // the archives are read-only meanwhile
        ok = m_ctx->scripting->call("Execute").toBool();
    }
    if (m_ctx->scripting->hasMember("Output")) m_UscitaMacro = m_ctx->scripting->get("Output").toString();
    // A host call the macro made that failed (and was reported) fails the macro too.
    if (ok && m_ctx->reportedFailures != failuresBefore) {
        ok = false;
        m_Esito.fail("macro_failed", "The model's macro called the exchanger or the archive and the call failed.");
    }
    if (!ok) {
        // On failure every saved result is copied back, and the script's LastError, cut to 500
        // characters, becomes part of the reason.
        for (std::size_t i = 0; i < saved.size(); ++i) results[i]->copyFrom(*saved[i]);
        std::string why = m_ctx->scripting->hasMember("LastError") ? m_ctx->scripting->get("LastError").toString() : "";
        m_Esito.fail("macro_failed", "The model's macro failed" + (why.empty() ? std::string(".") : ": " + why.substr(0, 500)));
    }
    return ok;
}

}  // namespace lamiere::module
