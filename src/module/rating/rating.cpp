// Rating of one exchanger: the fluid states, the 150-entry input vector, the host's calculation
// function and the results written back.
#include <cmath>
#include <stdexcept>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"
#include "module/shell/module_state.h"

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
}  // namespace

std::int32_t CScambiatoreLamiere::CalcolaScambiatore(const FluidoPtr& vFluidoPrimario, const FluidoPtr& vFluidoSecondario,
                                                     const CompressorePtr& vCompressore, std::int32_t nCompressori) {
    return CalcolaScambiatore_old(vFluidoPrimario, vFluidoSecondario, vCompressore, nCompressori);
}

std::int32_t CScambiatoreLamiere::CalcolaScambiatore_old(const FluidoPtr& vFluidoPrimario,
                                                         const FluidoPtr& vFluidoSecondario,
                                                         const CompressorePtr& vCompressore, std::int32_t nCompressori) {
    ErrorTrap trap("CScambiatoreLamiere.CalcolaScambiatore_old");
    std::int32_t code = 0;
    try {
        AT;
        std::vector<double> in(kInputs, 0.0), out(kOutputs, 0.0);
        m_ScriptSkipped = false;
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
        if (!geometryOk) return 2;

        // Primary circuit: rated as if the outlet were at the inlet when no outlet is given.
        AT;
        auto outlet = m_TempUscita[0]->clone();
        if (m_TempIngresso[0]->value() != 0 && outlet->value() == 0)
            outlet->setValue(m_TempIngresso[0]->value(), m_TempIngresso[0]->unit());
        prim.InizializzaFluido();
        prim.setElaborated(false);
        AT;
        liquid_state(prim, m_TempIngresso[0], outlet, m_PressioneFluido[0]);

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
            liquid_state(sec, m_TempIngresso[1], m_TempUscita[1], m_PressioneFluido[1]);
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
        double margin = m_TempIngresso[0]->value("°C") - (m_GradiSurriscaldamento->value("°C") + T2);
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
            in[14] = m_GradiSottoraffreddamento->value("°C");
            in[15] = m_GradiSurriscaldamento->value("°C");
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
        if (m_IdTipo == 1) {
            in[5] = m_TempIngresso[1]->value("°C");
            in[7] = m_TempUscita[1]->value("°C");
            in[9] = m_PortataFluido[1]->value("m³/h");
            in[16] = prim.P1();
            in[17] = prim.P2();
            in[18] = prim.P3();
            in[19] = prim.P4();
            in[20] = sec.P1();
            in[21] = sec.P2();
            in[22] = sec.P3();
            in[23] = sec.P4();
        } else if (m_IdTipo == 3 || m_IdTipo == 4) {
            in[16] = prim.P1();
            in[17] = prim.P2();
            in[18] = prim.P3();
            in[19] = prim.P4();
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
        AT;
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

        AT;
        auto functions = g_Core->Functions();
        if (!functions) throw std::runtime_error("The host has no calculation functions");
        auto balanceThenCall = [&](float lo, float hi, const MeasurePtr& target, std::size_t index, const char* name) {
            float T = 0;
            std::int16_t outcome = 0;
            CalcolaEquilibrioEvaporatoreCompressore(T, lo, hi, 0.1f, 100, outcome, vFluidoPrimario, vFluidoSecondario,
                                                    vCompressore, nCompressori);
            if (outcome != 0) return;
            target->setValue(T, "°C");
            in[index] = T;
            // The balance left the refrigerant at its last trial; rate with the state at T.
            refrigerantState();
            packRefrigerant();
            in[index] = T;
            functions->Call(name, in, out);
        };
        if (m_IdTipo == 1) {
            functions->Call("SCPFF", in, out);
        } else if (condenser) {
            if (!vCompressore) functions->Call("SCPCO", in, out);
            else balanceThenCall(40.0f, 68.0f, m_TempCondensazione, 13, "SCPCO");
        } else if (evaporator) {
            if (!vCompressore) functions->Call("SCPEV", in, out);
            else balanceThenCall(-20.0f, 0.0f, m_TempEvaporazione, 12, "SCPEV");
            m_SuperficieScambio->setValue(out[2], "m²");
            m_CoeffGlobaleScambio->setValue(out[3], "W/(m² K)");
            m_CoeffScambioParziale[0]->setValue(out[18], "W/(m² K)");
            m_CoeffScambioParziale[1]->setValue(out[19], "W/(m² K)");
        }

        AT;
        double circuits = m_InNCircFrigoriferi == 0 ? 1.0 : m_InNCircFrigoriferi;
        if (m_TempUscita[0]->value("°C") == 0) m_TempUscita[0]->setValue(out[6], "°C");
        m_PotenzaScambiataCalcolata->setValue(out[1] / circuits, "W");
        m_PortataFluido[0]->setValue(out[14] / circuits, "m³/h");
        m_DTML->setValue(out[4], "°C");
        m_PerditeCarico[0]->setValue(out[20] * 10.0, "kPa");
        m_PerditeCarico[1]->setValue(out[21] * 10.0, "kPa");
        m_PerditeCaricoBocchelli[0]->setValue(out[39] / 1000.0, "kPa");
        m_SuperficieScambio->setValue(out[2], "m²");
        m_CoeffGlobaleScambio->setValue(out[3], "W/(m² K)");
        m_CoeffScambioParziale[0]->setValue(out[19], "W/(m² K)");
        m_CoeffScambioParziale[1]->setValue(out[18], "W/(m² K)");
        m_NrReynolds = out[40];

        code = 0;
        if ((condenser || evaporator) && out[42] == 99 && out[1] == 0) code = 2;
        AT;
        if (UsaScript == 1 && !runModelScript()) code = 2;
    } catch (...) {
        trap.report();
    }
    return code;
}

bool CScambiatoreLamiere::runModelScript() {
    if (!g_Scripting) {
        // A host without a scripting system: the rating stands, and says its script did not run.
        m_ScriptSkipped = true;
        return true;
    }
    Args path{Variant(g_DataPath + kPathSeparator + "LamiereMacro" + kPathSeparator + FileScript)};
    g_Scripting->call("LoadPage", path);
    g_Scripting->set("DebugMode", Variant(true));
    g_Scripting->set("TimeOutTime", Variant(5));
    g_Scripting->set("UseTimeOut", Variant(true));
    Args ext{Variant("PShell."), Variant(shared_from_this())};
    g_Scripting->call("AddExtension", ext);
    return g_Scripting->call("Execute").toBool();
}

}  // namespace lamiere::module
