// Copies of the record classes: a partial copy of the state the rating works with. Measures are
// never shared: each target measure copies the value and unit of the source's.
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"

namespace lamiere::module {

void CGeometriaLamiera::CopyFrom(const CGeometriaLamiera& Origin) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.CopyFrom");
    try {
        AT;
        if (&Origin == this) return;
        m_IdGeometriaLamiera = Origin.m_IdGeometriaLamiera;
        m_Description = Origin.m_Description;
        m_PlateAngle = Origin.m_PlateAngle;
        AT;
        m_PlateSurface->copyFrom(*Origin.m_PlateSurface);
        m_PlateThickness->copyFrom(*Origin.m_PlateThickness);
        m_PlateLenght->copyFrom(*Origin.m_PlateLenght);
        m_PlateWidth->copyFrom(*Origin.m_PlateWidth);
        m_PlateChannel->copyFrom(*Origin.m_PlateChannel);
        AT;
        for (int i = 0; i < 2; ++i) {
            m_InletConnection[i]->copyFrom(*Origin.m_InletConnection[i]);
            m_OutletConnection[i]->copyFrom(*Origin.m_OutletConnection[i]);
        }
        AT;
        for (int i = 0; i < 12; ++i) m_B0[i] = Origin.m_B0[i];
    } catch (...) {
        trap.report();
    }
}

std::shared_ptr<CGeometriaLamiera> CGeometriaLamiera::Clone() const {
    auto g = std::make_shared<CGeometriaLamiera>(m_ctx);
    g->CopyFrom(*this);
    return g;
}

void CScambiatoreLamiere::CopyFrom(const CScambiatoreLamiere& Origin) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.CopyFrom");
    try {
        AT;
        if (&Origin == this) return;
        m_IdScambiatore = Origin.m_IdScambiatore;
        m_idCostruttore = Origin.m_idCostruttore;
        m_IdSerie = Origin.m_IdSerie;
        m_IdTipo = Origin.m_IdTipo;
        m_Description = Origin.m_Description;
        AT;
        m_Geometria->CopyFrom(*Origin.m_Geometria);
        AT;
        m_PlateNumber = Origin.m_PlateNumber;
        m_NumberOfPassages = Origin.m_NumberOfPassages;
        m_HeatLoadGlobal = Origin.m_HeatLoadGlobal;
        AT;
        for (std::size_t i = 0; i < 2; ++i) {
            m_TempIngresso[i]->copyFrom(*Origin.m_TempIngresso[i]);
            m_TempUscita[i]->copyFrom(*Origin.m_TempUscita[i]);
            m_PressioneFluido[i]->copyFrom(*Origin.m_PressioneFluido[i]);
            m_PortataFluido[i]->copyFrom(*Origin.m_PortataFluido[i]);
            m_FattoreSporcamento[i]->copyFrom(*Origin.m_FattoreSporcamento[i]);
            m_PerditeCarico[i]->copyFrom(*Origin.m_PerditeCarico[i]);
            m_PerditeCaricoBocchelli[i]->copyFrom(*Origin.m_PerditeCaricoBocchelli[i]);
        }
        AT;
        m_PotenzaScambiataCalcolata->copyFrom(*Origin.m_PotenzaScambiataCalcolata);
        m_PotenzaRichiesta->copyFrom(*Origin.m_PotenzaRichiesta);
        m_TempEvaporazione->copyFrom(*Origin.m_TempEvaporazione);
        m_TempCondensazione->copyFrom(*Origin.m_TempCondensazione);
        m_GradiSottoraffreddamento->copyFrom(*Origin.m_GradiSottoraffreddamento);
        m_GradiSurriscaldamento->copyFrom(*Origin.m_GradiSurriscaldamento);
        m_CondTermicaLamiera->copyFrom(*Origin.m_CondTermicaLamiera);
        m_PortataMinima->copyFrom(*Origin.m_PortataMinima);
        m_PortataMassima->copyFrom(*Origin.m_PortataMassima);
    } catch (...) {
        trap.report();
    }
}

std::shared_ptr<CScambiatoreLamiere> CScambiatoreLamiere::Clone() const {
    auto e = std::make_shared<CScambiatoreLamiere>(m_ctx);
    e->CopyFrom(*this);
    return e;
}

}  // namespace lamiere::module
