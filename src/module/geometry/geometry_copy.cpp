// A whole copy of a loaded geometry: dimensions, correlation coefficients, the polynomial and the
// parameter and superheat tables of the refrigerant it was loaded for. A rating changes the
// evaluated values of its geometry (the plate count's parameters, the superheat multiplier), so
// exchangers rated side by side each work on a copy of their own.
#include "module/geometry/CGeometriaLamiera.h"

namespace lamiere::module {

void CGeometriaLamiera::copyWholeFrom(const CGeometriaLamiera& o) {
    if (&o == this) return;
    m_FatDtml = o.m_FatDtml;
    TipoLamiera = o.TipoLamiera;
    nRighe = o.nRighe;
    m_IdGeometriaLamiera = o.m_IdGeometriaLamiera;
    m_Description = o.m_Description;
    mGUID = o.mGUID;
    for (auto [to, from] : {std::pair{&m_PlateSurface, &o.m_PlateSurface}, std::pair{&m_PlateThickness, &o.m_PlateThickness},
                            std::pair{&m_PlateLenght, &o.m_PlateLenght}, std::pair{&m_PlateWidth, &o.m_PlateWidth},
                            std::pair{&m_PlateChannel, &o.m_PlateChannel}})
        (*to)->copyFrom(**from);
    m_PlateAngle = o.m_PlateAngle;
    for (int i = 0; i < 2; ++i) {
        m_InletConnection[i]->copyFrom(*o.m_InletConnection[i]);
        m_OutletConnection[i]->copyFrom(*o.m_OutletConnection[i]);
    }
    m_CH_Turbolento = o.m_CH_Turbolento, m_CH_Laminare = o.m_CH_Laminare, m_Y_Turbolento = o.m_Y_Turbolento;
    m_Y_Laminare = o.m_Y_Laminare, m_Reynolds_Minimo = o.m_Reynolds_Minimo;
    m_CH_Turbolento_FA = o.m_CH_Turbolento_FA, m_CH_Laminare_FA = o.m_CH_Laminare_FA;
    m_Y_Turbolento_FA = o.m_Y_Turbolento_FA, m_Y_Laminare_FA = o.m_Y_Laminare_FA;
    m_Reynolds_Minimo_FA = o.m_Reynolds_Minimo_FA;
    for (int i = 0; i < 12; ++i) {
        m_Capacity[i] = o.m_Capacity[i];
        m_B0[i] = o.m_B0[i];
    }
    m_Xp = o.m_Xp, m_Yp = o.m_Yp, m_Rp = o.m_Rp, m_C0 = o.m_C0, m_c1 = o.m_c1, m_c2 = o.m_c2;
    m_D0 = o.m_D0, m_D1 = o.m_D1, m_E0 = o.m_E0, m_E1 = o.m_E1;
    m_NPP = o.m_NPP, m_XPP = o.m_XPP, m_YPP = o.m_YPP, m_RPP = o.m_RPP, m_C00 = o.m_C00, m_C11 = o.m_C11;
    m_C22 = o.m_C22, m_D00 = o.m_D00, m_D11 = o.m_D11, m_E00 = o.m_E00, m_E11 = o.m_E11, m_Ycalc = o.m_Ycalc;
    m_numD0D1 = o.m_numD0D1;
    m_SurrD0 = o.m_SurrD0, m_SurrD1 = o.m_SurrD1, m_SurrDiffmin = o.m_SurrDiffmin;
    m_TcMin = o.m_TcMin, m_TcMax = o.m_TcMax, m_TeMin = o.m_TeMin, m_TeMax = o.m_TeMax;
    m_pLastGeometriaLamiera = o.m_pLastGeometriaLamiera;
    m_pLastIdTipoLamiera = o.m_pLastIdTipoLamiera, m_pLastFreon = o.m_pLastFreon;
    m_fLastGeometriaLamiera = o.m_fLastGeometriaLamiera;
    m_fLastIdTipoLamiera = o.m_fLastIdTipoLamiera, m_fLastFreon = o.m_fLastFreon;
    m_nfLastGeometriaLamiera = o.m_nfLastGeometriaLamiera, m_nfLastIdTipoLamiera = o.m_nfLastIdTipoLamiera;
}

}  // namespace lamiere::module
