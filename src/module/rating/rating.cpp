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

namespace lamiere::module {

namespace {
constexpr std::size_t kInputs = 151, kOutputs = 301;

double value_or_zero(const MeasurePtr& m, const char* unit) { return m ? m->value(unit) : 0.0; }

// Plate count handed to the physics: at least 2, halves going to the even neighbour.
double effective_plates(std::int32_t plates, double factor) {
    double n = std::nearbyint(static_cast<double>(plates) * factor);  // default rounding: half to even
    return std::max(2.0, n);
}

double angle_code(std::int32_t angle) {
    switch (angle) {
        case 30: return 1.0;
        case 45: return 2.0;
        case 60: return 3.0;
        default: return 0.0;
    }
}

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

// Properties are taken at the bulk mean of each circuit: computed outlets are refined until they
// move less than this [K].
constexpr double kOutletTolerance_K = 0.01;
constexpr int kMaxPropertyPasses = 30;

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

std::int32_t CScambiatoreLamiere::CalcolaScambiatore(const FluidoPtr& vFluidoPrimario, const FluidoPtr& vFluidoSecondario,
                                                     const CompressorePtr& vCompressore, std::int32_t nCompressori) {
    return CalcolaScambiatore_old(vFluidoPrimario, vFluidoSecondario, vCompressore, nCompressori);
}

std::int32_t CScambiatoreLamiere::CalcolaScambiatore_old(const FluidoPtr& vFluidoPrimario,
                                                         const FluidoPtr& vFluidoSecondario,
                                                         const CompressorePtr& vCompressore, std::int32_t nCompressori) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.CalcolaScambiatore_old");
    std::int32_t code = 0;
    try {
        AT;
        std::vector<double> in(kInputs, 0.0), out(kOutputs, 0.0);
        m_ScriptSkipped = false;
        m_Esito.clear();
        m_CoeffScambioBifase = 0.0;
        m_FlussoTermicoBifase = 0.0;
        if (!vFluidoPrimario || !vFluidoSecondario) throw std::invalid_argument("Object variable not set: fluid");
        auto& prim = *vFluidoPrimario;
        auto& sec = *vFluidoSecondario;
        auto& g = *m_Geometria;
        AT;
        LoadFattoriScambiatoreLamiere(m_IdDatabase, m_idCostruttore, m_IdSerie, m_IdScambiatore, sec.IdFluido());
        if (UsaScript != 0 && UsaScript != 1) return 0;

        AT;
        const bool modelOk = !m_Description.empty() && m_PlateNumber >= 1 && m_NumberOfPassages[0] >= 1 &&
                             m_NumberOfPassages[1] >= 1 && m_Geometria;
        const bool geometryOk = modelOk && !g.Description().empty() && g.PlateSurface()->value("m²") > 0 &&
                                g.PlateThickness()->value("mm") > 0 && g.PlateLenght()->value("mm") > 0 &&
                                g.PlateWidth()->value("mm") > 0 && g.PlateChannel()->value("mm") > 0 &&
                                angle_code(g.PlateAngle()) > 0;
        if (!geometryOk) {
            m_Esito.fail("invalid_model", modelOk ? "The model's plate geometry is incomplete or invalid."
                                                  : "The model is incomplete: description, plates, passes or geometry missing.");
            return 2;
        }

        // Liquid circuits: properties at the mean of inlet and outlet. An outlet the rating computes
        // starts at the inlet and is refined after each pass.
        AT;
        const bool singlePhase = m_IdTipo == 1;
        const bool primaryOutletComputed = m_TempUscita[0]->value("°C") == 0;
        const bool secondaryOutletComputed = singlePhase && m_PortataFluido[1]->value("m³/h") > 0;
        MeasurePtr outlet[2] = {m_TempUscita[0]->clone(), m_TempUscita[1]->clone()};
        if (primaryOutletComputed) outlet[0]->setValue(m_TempIngresso[0]->value("°C"), "°C");
        if (secondaryOutletComputed) {
            // The outlet the last rating computed is a better start than the inlet, when it lies
            // between the two inlets; anything else starts at the inlet.
            const double last = m_TempUscita[1]->value("°C"), t1 = m_TempIngresso[0]->value("°C"),
                         t2 = m_TempIngresso[1]->value("°C");
            if (!(last > std::min(t1, t2) && last < std::max(t1, t2))) outlet[1]->setValue(t2, "°C");
        }
        prim.InizializzaFluido();
        prim.setElaborated(false);
        const double freezing[2] = {freezing_point(prim),
                                    sec.TipoFluido() == 7 ? std::nan("") : freezing_point(sec)};
        // An outlet at or below the freezing point is no duty for a liquid.
        auto freezes = [&](int circuit, double t_C) {
            if (!(t_C <= freezing[circuit])) return false;
            // A trial of the compressor balance may overshoot; only the rating at the balance counts.
            if (m_InBalanceTrial) return false;
            char text[200];
            std::snprintf(text, sizeof text, "The circuit %d outlet (%.2f °C) is at or below the freezing point of its fluid (%.2f °C).",
                          circuit + 1, t_C, freezing[circuit]);
            m_Esito.fail("freezing", text);
            return true;
        };
        for (int c = 0; c < 2; ++c)
            if ((c == 0 || singlePhase) && m_TempUscita[c]->value("°C") != 0 && freezes(c, m_TempUscita[c]->value("°C")))
                return 2;
        AT;
        liquid_state(prim, m_TempIngresso[0], outlet[0], m_PressioneFluido[0]);

        // Secondary circuit.
        AT;
        sec.InizializzaFluido();
        sec.setElaborated(false);
        m_PressioneFluido[1]->setValue(0.0, "");
        AT;
        auto refrigerantState = [&] {
            IFluido::StateMeasures m{};
            std::int32_t a = 2, b = 0, c = 0;
            m[2] = m_PressioneFluido[1];
            m[3] = m_TempCondensazione;
            m[4] = m_TempEvaporazione;
            m[5] = m_GradiSottoraffreddamento;
            m[6] = m_GradiSurriscaldamento;
            sec.CalcolaStato(m_IdTipo == 4 ? 4 : 3, m, a, b, c);
        };
        if (sec.TipoFluido() == 7) {
            if (m_IdTipo == 4 || m_IdTipo == 3) refrigerantState();
        } else {
            liquid_state(sec, m_TempIngresso[1], outlet[1], m_PressioneFluido[1]);
        }

        AT;
        double T1 = value_or_zero(sec.T1(), "°C");
        double T2 = value_or_zero(sec.T2(), "°C");
        in[118] = m_MetodoUk;
        in[1] = m_IdTipo;
        in[2] = 2.0;
        in[38] = m_FattoreSporcamento[0]->value("(m² K)/W");
        if (m_PortataFluido[0]->value("m³/h") == 0 && m_TempIngresso[0]->value("°C") == 0)
            m_TempIngresso[0]->setValue(0.00001, "°C");
        in[4] = m_TempIngresso[0]->value("°C");
        in[6] = m_TempUscita[0]->value("°C");
        in[8] = m_PortataFluido[0]->value("m³/h");

        AT;
        double margin = m_TempIngresso[0]->value("°C") - (m_GradiSurriscaldamento->value("K") + T2);
        if (margin > 0) {
            g.Imposta_D0_D1(margin);
        } else {
            g.setD0(0.0);
            g.setD1(0.0);
        }

        AT;
        // Refrigerant properties of the state the fluid holds now.
        auto packRefrigerant = [&] {
            T1 = value_or_zero(sec.T1(), "°C");
            T2 = value_or_zero(sec.T2(), "°C");
            in[12] = m_TempEvaporazione->value("°C");
            in[13] = m_TempCondensazione->value("°C");
            in[14] = m_GradiSottoraffreddamento->value("K");
            in[15] = m_GradiSurriscaldamento->value("K");
            in[115] = T2;
            in[116] = T1;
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
            if (m_IdTipo == 4) {
                in[67] = sec.Proprieta(21);
                in[68] = sec.Proprieta(35);
                in[76] = sec.Proprieta(37);
            }
        };
        auto packLiquids = [&] {
            in[16] = prim.P1();
            in[17] = prim.P2();
            in[18] = prim.P3();
            in[19] = prim.P4();
            if (singlePhase) {
                in[20] = sec.P1();
                in[21] = sec.P2();
                in[22] = sec.P3();
                in[23] = sec.P4();
            }
        };
        if (m_IdTipo == 1) {
            in[5] = m_TempIngresso[1]->value("°C");
            in[7] = m_TempUscita[1]->value("°C");
            in[9] = m_PortataFluido[1]->value("m³/h");
            packLiquids();
        } else if (m_IdTipo == 3 || m_IdTipo == 4) {
            packLiquids();
            packRefrigerant();
        }
        AT;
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
        if (m_IdTipo == 4) in[66] = m_HeatLoadGlobal[ce];
        if (m_IdTipo == 3) in[123] = m_HeatLoadGlobal[ce];
        in[64] = 88;
        in[65] = g.InletConnection(1)->value("mm");
        in[101] = 1.0;
        packCorrelationSource(in, ce);
        const bool condenser = m_IdTipo == 3, evaporator = m_IdTipo == 4;
        AT;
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

        AT;
        auto functions = m_ctx->core ? m_ctx->core->Functions() : nullptr;
        if (!functions) throw std::runtime_error("The host has no calculation functions");
        // One call of the calculation function per pass; computed outlets move the liquid
        // properties to the new bulk mean until they settle.
        bool frozen = false;
        // The passes contract (the properties move the outlet a little), so the move still to
        // come after a pass is about move · r / (1 − r), r the ratio of the last two moves: the
        // passes stop when that, or the move itself, is below the tolerance.
        auto callAtBulkMean = [&](const char* name) {
            double lastMove = 0;
            for (int pass = 0; pass < kMaxPropertyPasses; ++pass) {
                functions->Call(name, in, out);
                if (out[42] == 99) return;
                double move = 0;
                const double computed[2] = {out[6], out[5]};
                for (int c = 0; c < 2; ++c) {
                    if (!(c == 0 ? primaryOutletComputed : secondaryOutletComputed)) continue;
                    if (computed[c] <= freezing[c]) {
                        frozen = freezes(c, computed[c]);
                        return;  // no properties below the freezing point
                    }
                    move = std::max(move, std::fabs(computed[c] - outlet[c]->value("°C")));
                    outlet[c]->setValue(computed[c], "°C");
                }
                if (move <= kOutletTolerance_K) return;
                if (pass > 0 && move < lastMove) {
                    const double r = move / lastMove;
                    if (move * r / (1.0 - r) <= kOutletTolerance_K) return;
                }
                lastMove = move;
                liquid_state(prim, m_TempIngresso[0], outlet[0], m_PressioneFluido[0]);
                if (singlePhase) liquid_state(sec, m_TempIngresso[1], outlet[1], m_PressioneFluido[1]);
                packLiquids();
            }
        };
        bool balanced = true;
        auto balanceThenCall = [&](float lo, float hi, const MeasurePtr& target, std::size_t index, const char* name) {
            float T = 0;
            std::int16_t outcome = 0;
            m_TrialFailure.clear();
            CalcolaEquilibrioEvaporatoreCompressore(T, lo, hi, 0.1f, 100, outcome, vFluidoPrimario, vFluidoSecondario,
                                                    vCompressore, nCompressori);
            // The trials rated the exchanger on their own; what stands is the final rating's.
            m_Esito.clear();
            if (outcome != 0) {
                balanced = false;
                std::string text = balance_failure(outcome);
                if (outcome == 3 && !m_TrialFailure.empty()) text += " " + m_TrialFailure;
                m_Esito.fail("balance_failed", text);
                return;
            }
            target->setValue(T, "°C");
            in[index] = T;
            // The balance left the refrigerant at its last trial; rate with the state at T.
            refrigerantState();
            packRefrigerant();
            in[index] = T;
            // The trials left the primary state at their own outlets; start again from the duty's.
            liquid_state(prim, m_TempIngresso[0], outlet[0], m_PressioneFluido[0]);
            packLiquids();
            callAtBulkMean(name);
        };
        if (m_IdTipo == 1) {
            callAtBulkMean("SCPFF");
        } else if (condenser) {
            if (!vCompressore) callAtBulkMean("SCPCO");
            else balanceThenCall(40.0f, 68.0f, m_TempCondensazione, 13, "SCPCO");
        } else if (evaporator) {
            if (!vCompressore) callAtBulkMean("SCPEV");
            else balanceThenCall(-20.0f, 0.0f, m_TempEvaporazione, 12, "SCPEV");
        }
        if (frozen || !balanced) {
            out.assign(out.size(), 0.0);
            out[42] = 99;
        }

        AT;
        code = unpackResults(in, out, singlePhase, secondaryOutletComputed);
        AT;
        if (UsaScript == 1 && !runModelScript()) code = 2;
    } catch (const std::exception& e) {
        trap.report();
        m_Esito.fail("error", e.what());
        code = 2;
    } catch (...) {
        trap.report();
        m_Esito.fail("error", "The rating stopped on an unexpected error.");
        code = 2;
    }
    return code;
}

// Which correlations the rating uses (input 64) and the data of that source: the built-in
// correlations, the geometry's polynomial (condensers) or power law (evaporators), or all of the
// geometry's coefficients, as the factor set's UsaPol says.
void CScambiatoreLamiere::packCorrelationSource(std::vector<double>& in, std::size_t ce) {
    auto& g = *m_Geometria;
    auto dtmlFactor = [&] {
        if (g.m_FatDtml == 0) g.m_FatDtml = 1.0;
        if (m_FattorecorrettivoDTML == 0) m_FattorecorrettivoDTML = 1.0;
        in[117] = g.m_FatDtml * m_FattorecorrettivoDTML;
    };
    dtmlFactor();
    auto refresh = [&] {
        if (m_PlateNumber != m_UltimoPlateNumber) {
            g.CalcolaDaDataBase(m_PlateNumber, 100);
            m_UltimoPlateNumber = m_PlateNumber;
        }
    };
    const bool condenser = m_IdTipo == 3, evaporator = m_IdTipo == 4;
    switch (condenser || evaporator ? m_UsaPol[ce] : -1) {
        case 0:
            in[64] = condenser ? 99 : 88;
            for (std::size_t i = 103; i <= 114; ++i) in[i] = 0.0;
            break;
        case 1:
            if (condenser) {
                in[64] = 98;
                in[65] = 0;
                for (int i = 1; i <= 12; ++i) in[static_cast<std::size_t>(102 + i)] = g.B0(i);
                in[117] = 1.0;
            } else {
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
    double circuits = m_InNCircFrigoriferi == 0 ? 1.0 : m_InNCircFrigoriferi;
    if (m_TempUscita[0]->value("°C") == 0) m_TempUscita[0]->setValue(out[rv::out::kPrimaryOutlet_C], "°C");
    if (secondaryOutletComputed) m_TempUscita[1]->setValue(out[rv::out::kSecondaryOutlet_C], "°C");
    m_PotenzaScambiataCalcolata->setValue(out[rv::out::kPower_W] / circuits, "W");
    m_PortataFluido[0]->setValue(out[rv::out::kPrimaryFlow_m3h] / circuits, "m³/h");
    m_DTML->setValue(out[rv::out::kMeanDt_K], "K");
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
    if (!m_ctx->scripting) {
        // A host without a scripting system: the rating stands, and says its script did not run.
        m_ScriptSkipped = true;
        return true;
    }
    // The macro is a file of the macro folder: a name that leads out of it is refused.
    namespace fs = std::filesystem;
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
    std::vector<MeasurePtr> saved;
    for (const auto& m : results) saved.push_back(m->clone());
    Args path{Variant(file.string())};
    m_ctx->scripting->call("LoadPage", path);
    m_ctx->scripting->set("DebugMode", Variant(true));
    m_ctx->scripting->set("TimeOutTime", Variant(5));
    m_ctx->scripting->set("UseTimeOut", Variant(true));
    Args ext{Variant("PShell."), Variant(shared_from_this())};
    m_ctx->scripting->call("AddExtension", ext);
    const std::size_t failuresBefore = m_ctx->reportedFailures;
    bool ok = false;
    {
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
        for (std::size_t i = 0; i < saved.size(); ++i) results[i]->copyFrom(*saved[i]);
        std::string why = m_ctx->scripting->hasMember("LastError") ? m_ctx->scripting->get("LastError").toString() : "";
        m_Esito.fail("macro_failed", "The model's macro failed" + (why.empty() ? std::string(".") : ": " + why.substr(0, 500)));
    }
    return ok;
}

}  // namespace lamiere::module
