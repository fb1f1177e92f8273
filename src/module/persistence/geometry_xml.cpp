// The geometry's XML documents: the short one (dimensions and correlation coefficients) and the
// full one (every loaded table and cache key, so that a project reopens without the archive).
#include <stdexcept>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/persistence/xml_support.h"
#include "module/util/number_text.h"
#include "module/shell/error_trap.h"

namespace lamiere::module {

namespace {
template <class F>
void ignoring(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

void require_child(pugi::xml_node n, const char* tag) {
    if (!n.child(tag)) throw std::runtime_error(std::string("The document has no element ") + tag);
}

// A fixed array 1..n of doubles: elements outside 1..n are an error.
void load_fixed(pugi::xml_node root, const char* tag, double* arr, std::int32_t n) {
    LoadArray(
        root, tag,
        [&](std::int32_t lb, std::int32_t ub) {
            if (lb < 1 || ub > n) throw std::out_of_range("Subscript out of range");
        },
        [&](std::int32_t i, pugi::xml_node e) {
            if (e) arr[i - 1] = ParseXmlValue(e.text().get()).toDouble();
        });
}

void save_growable(pugi::xml_node root, const char* tag, const std::vector<double>& v) {
    if (v.empty()) return;  // not allocated: no element
    SaveArray(root, tag, 0, static_cast<std::int32_t>(v.size()) - 1,
              [&](std::int32_t i, pugi::xml_node a, const char* t) { AppendTextChild(a, t, v[static_cast<std::size_t>(i)]); });
}

void load_growable(pugi::xml_node root, const char* tag, std::vector<double>& v) {
    LoadArray(
        root, tag,
        [&](std::int32_t lb, std::int32_t ub) {
            if (lb < 0) throw std::out_of_range("Subscript out of range");
            v.assign(ub < 0 ? 0 : static_cast<std::size_t>(ub) + 1, 0.0);
        },
        [&](std::int32_t i, pugi::xml_node e) {
            if (e) v[static_cast<std::size_t>(i)] = ParseXmlValue(e.text().get()).toDouble();
        });
}
}  // namespace

pugi::xml_node CGeometriaLamiera::XMLSave(pugi::xml_node parent, const std::string& ObjectNAme) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.XMLSave");
    pugi::xml_node root;
    if (!parent) return root;
    try {
        AT;
        root = parent.append_child(ObjectNAme.c_str());
        AppendTextChild(root, "m_PlateAngle", m_PlateAngle);
        AppendTextChild(root, "m_IdGeometriaLamiera", m_IdGeometriaLamiera);
        AppendTextChild(root, "m_Description", m_Description);
        AT;
        MeasureXMLSave(root, "m_PlateSurface", *m_PlateSurface);
        MeasureXMLSave(root, "m_PlateThickness", *m_PlateThickness);
        MeasureXMLSave(root, "m_PlateLenght", *m_PlateLenght);
        MeasureXMLSave(root, "m_PlateWidth", *m_PlateWidth);
        MeasureXMLSave(root, "m_PlateChannel", *m_PlateChannel);
        MeasureXMLSave(root, "m_InletConnection1", *m_InletConnection[0]);
        MeasureXMLSave(root, "m_InletConnection2", *m_InletConnection[1]);
        MeasureXMLSave(root, "m_OutletConnection1", *m_OutletConnection[0]);
        MeasureXMLSave(root, "m_OutletConnection2", *m_OutletConnection[1]);
        AT;
        AppendTextChild(root, "m_CH_Turbolento", m_CH_Turbolento);
        AppendTextChild(root, "m_CH_Laminare", m_CH_Laminare);
        AppendTextChild(root, "m_Y_Turbolento", m_Y_Turbolento);
        AppendTextChild(root, "m_Y_Laminare", m_Y_Laminare);
        AppendTextChild(root, "m_Reynolds_Minimo", m_Reynolds_Minimo);
        AppendTextChild(root, "m_CH_Turbolento_FA", m_CH_Turbolento_FA);
        AppendTextChild(root, "m_CH_Laminare_FA", m_CH_Laminare_FA);
        AppendTextChild(root, "m_Y_Turbolento_FA", m_Y_Turbolento_FA);
        AppendTextChild(root, "m_Y_Laminare_FA", m_Y_Laminare_FA);
        AppendTextChild(root, "m_Reynolds_Minimo_FA", m_Reynolds_Minimo_FA);
        AppendTextChild(root, "GUID", mGUID);
    } catch (...) {
        trap.report();
    }
    return root;
}

bool CGeometriaLamiera::XMLLoad(pugi::xml_node MYNode) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.XMLLoad");
    if (!MYNode) return false;
    try {
        AT;
        require_child(MYNode, "m_PlateAngle");
        ReadLong(MYNode, "m_PlateAngle", m_PlateAngle);
        AT;
        require_child(MYNode, "m_IdGeometriaLamiera");
        ReadLong(MYNode, "m_IdGeometriaLamiera", m_IdGeometriaLamiera);
        AT;
        require_child(MYNode, "m_Description");
        ReadText(MYNode, "m_Description", m_Description);
        AT;
        MeasureXMLLoad(MYNode.child("m_PlateSurface"), *m_PlateSurface);
        MeasureXMLLoad(MYNode.child("m_PlateThickness"), *m_PlateThickness);
        MeasureXMLLoad(MYNode.child("m_PlateLenght"), *m_PlateLenght);
        MeasureXMLLoad(MYNode.child("m_PlateWidth"), *m_PlateWidth);
        MeasureXMLLoad(MYNode.child("m_PlateChannel"), *m_PlateChannel);
        MeasureXMLLoad(MYNode.child("m_InletConnection1"), *m_InletConnection[0]);
        MeasureXMLLoad(MYNode.child("m_InletConnection2"), *m_InletConnection[1]);
        MeasureXMLLoad(MYNode.child("m_OutletConnection1"), *m_OutletConnection[0]);
        MeasureXMLLoad(MYNode.child("m_OutletConnection2"), *m_OutletConnection[1]);
        // The coefficients are optional: a missing or unreadable one keeps its value.
        ignoring([&] { ReadDouble(MYNode, "m_CH_Turbolento", m_CH_Turbolento); });
        ignoring([&] { ReadDouble(MYNode, "m_CH_Laminare", m_CH_Laminare); });
        ignoring([&] { ReadDouble(MYNode, "m_Y_Turbolento", m_Y_Turbolento); });
        ignoring([&] { ReadDouble(MYNode, "m_Y_Laminare", m_Y_Laminare); });
        ignoring([&] { ReadDouble(MYNode, "m_Reynolds_Minimo", m_Reynolds_Minimo); });
        ignoring([&] { ReadDouble(MYNode, "m_CH_Turbolento_FA", m_CH_Turbolento_FA); });
        ignoring([&] { ReadDouble(MYNode, "m_CH_Laminare_FA", m_CH_Laminare_FA); });
        ignoring([&] { ReadDouble(MYNode, "m_Y_Turbolento_FA", m_Y_Turbolento_FA); });
        ignoring([&] { ReadDouble(MYNode, "m_Y_Laminare_FA", m_Y_Laminare_FA); });
        ignoring([&] { ReadDouble(MYNode, "m_Reynolds_Minimo_FA", m_Reynolds_Minimo_FA); });
        ignoring([&] { ReadText(MYNode, "GUID", mGUID); });
        return true;
    } catch (...) {
        trap.report();
    }
    return false;
}

pugi::xml_node CGeometriaLamiera::XMLFullSave(pugi::xml_node parent, const std::string& ObjectNAme) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.XMLFullSave");
    pugi::xml_node root;
    if (!parent) return root;
    try {
        AT;
        root = parent.append_child(ObjectNAme.c_str());
        AppendTextChild(root, "m_IdGeometriaLamiera", m_IdGeometriaLamiera);
        AppendTextChild(root, "m_Description", m_Description);
        MeasureXMLSave(root, "m_PlateSurface", *m_PlateSurface);
        MeasureXMLSave(root, "m_PlateThickness", *m_PlateThickness);
        MeasureXMLSave(root, "m_PlateLenght", *m_PlateLenght);
        MeasureXMLSave(root, "m_PlateWidth", *m_PlateWidth);
        MeasureXMLSave(root, "m_PlateChannel", *m_PlateChannel);
        AppendTextChild(root, "m_PlateAngle", m_PlateAngle);
        AppendTextChild(root, "m_TcMin", m_TcMin);
        AppendTextChild(root, "m_TcMax", m_TcMax);
        AppendTextChild(root, "m_TeMin", m_TeMin);
        AppendTextChild(root, "m_TeMax", m_TeMax);
        AT;
        // From the first array on, a failing statement does not stop the rest of the document.
        ignoring([&] {
            SaveArray(root, "m_Capacity", 1, 12, [&](std::int32_t i, pugi::xml_node a, const char* t) {
                AppendTextChild(a, t, m_Capacity[i - 1]);
            });
        });
        ignoring([&] {
            SaveArray(root, "m_InletConnection", 1, 2, [&](std::int32_t i, pugi::xml_node a, const char* t) {
                MeasureXMLSave(a, t, *m_InletConnection[i - 1]);
            });
        });
        ignoring([&] {
            SaveArray(root, "m_OutletConnection", 1, 2, [&](std::int32_t i, pugi::xml_node a, const char* t) {
                MeasureXMLSave(a, t, *m_OutletConnection[i - 1]);
            });
        });
        ignoring([&] {
            SaveArray(root, "m_B0", 1, 12,
                      [&](std::int32_t i, pugi::xml_node a, const char* t) { AppendTextChild(a, t, m_B0[i - 1]); });
        });
        AT;
        saveFullTables(root);
    } catch (...) {
        trap.report();
    }
    return root;
}

bool CGeometriaLamiera::XMLFullLoad(pugi::xml_node MYNode) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.XMLFullLoad");
    if (!MYNode) return false;
    try {
        auto& n = MYNode;
        AT;
        RequireChildren(n, "geometry", {"m_Description", "m_PlateSurface", "m_PlateLenght", "m_PlateWidth",
                                        "m_PlateChannel", "m_PlateAngle"});
        ReadLong(n, "m_IdGeometriaLamiera", m_IdGeometriaLamiera);
        ReadText(n, "m_Description", m_Description);
        AT;
        MeasureXMLLoad(n.child("m_PlateSurface"), *m_PlateSurface);
        MeasureXMLLoad(n.child("m_PlateThickness"), *m_PlateThickness);
        MeasureXMLLoad(n.child("m_PlateLenght"), *m_PlateLenght);
        MeasureXMLLoad(n.child("m_PlateWidth"), *m_PlateWidth);
        MeasureXMLLoad(n.child("m_PlateChannel"), *m_PlateChannel);
        AT;
        ReadLong(n, "m_PlateAngle", m_PlateAngle);
        ReadDouble(n, "m_TcMin", m_TcMin);
        ReadDouble(n, "m_TcMax", m_TcMax);
        ReadDouble(n, "m_TeMin", m_TeMin);
        ReadDouble(n, "m_TeMax", m_TeMax);
        AT;
        load_fixed(n, "m_Capacity", m_Capacity, 12);
        AT;
        for (const auto& entry : {std::pair{"m_InletConnection", m_InletConnection}, std::pair{"m_OutletConnection", m_OutletConnection}}) {
            const auto& arr = entry.second;
            LoadArray(
                n, entry.first,
                [&](std::int32_t lb, std::int32_t ub) {
                    if (lb < 1 || ub > 2) throw std::out_of_range("Subscript out of range");
                },
                [&](std::int32_t i, pugi::xml_node e) { MeasureXMLLoad(e, *arr[i - 1]); });
        }
        AT;
        load_fixed(n, "m_B0", m_B0, 12);
        AT;
        loadFullTables(n);
        AT;
        ValidateGeometryDimensions(*this);
        return true;
    } catch (...) {
        trap.report();
    }
    return false;
}

// The coefficients, the parameter and superheat tables and the keys of the last loads.
void CGeometriaLamiera::saveFullTables(pugi::xml_node root) {
    AppendTextChild(root, "m_Xp", m_Xp);
    AppendTextChild(root, "m_Yp", m_Yp);
    AppendTextChild(root, "m_Rp", m_Rp);
    AppendTextChild(root, "m_C0", m_C0);
    AppendTextChild(root, "m_C1", m_c1);
    AppendTextChild(root, "m_C2", m_c2);
    AppendTextChild(root, "m_D0", m_D0);
    AppendTextChild(root, "m_D1", m_D1);
    AppendTextChild(root, "m_E0", m_E0);
    AppendTextChild(root, "m_E1", m_E1);
    AppendTextChild(root, "m_FatDtml", m_FatDtml);
    AppendTextChild(root, "mGUID", mGUID);
    AppendTextChild(root, "TipoLamiera", TipoLamiera);
    ignoring([&] { save_growable(root, "m_NPP", m_NPP); });
    ignoring([&] { save_growable(root, "m_XPP", m_XPP); });
    ignoring([&] { save_growable(root, "m_YPP", m_YPP); });
    ignoring([&] { save_growable(root, "m_RPP", m_RPP); });
    ignoring([&] { save_growable(root, "m_C00", m_C00); });
    ignoring([&] { save_growable(root, "m_C11", m_C11); });
    ignoring([&] { save_growable(root, "m_C22", m_C22); });
    ignoring([&] { save_growable(root, "m_Ycalc", m_Ycalc); });
    ignoring([&] { save_growable(root, "m_D00", m_D00); });
    ignoring([&] { save_growable(root, "m_D11", m_D11); });
    ignoring([&] { save_growable(root, "m_E00", m_E00); });
    ignoring([&] { save_growable(root, "m_E11", m_E11); });
    AppendTextChild(root, "nRighe", nRighe);
    AppendTextChild(root, "pLastGeometriaLamiera", m_pLastGeometriaLamiera);
    AppendTextChild(root, "pLastIdTipoLamiera", m_pLastIdTipoLamiera);
    AppendTextChild(root, "pLastFreon", m_pLastFreon);
    AppendTextChild(root, "fLastGeometriaLamiera", m_fLastGeometriaLamiera);
    AppendTextChild(root, "fLastIdTipoLamiera", m_fLastIdTipoLamiera);
    AppendTextChild(root, "fLastFreon", m_fLastFreon);
    AppendTextChild(root, "nfLastGeometriaLamiera", m_nfLastGeometriaLamiera);
    AppendTextChild(root, "nfLastIdTipoLamiera", m_nfLastIdTipoLamiera);
    AppendTextChild(root, "m_CH_Turbolento", m_CH_Turbolento);
    AppendTextChild(root, "m_CH_Laminare", m_CH_Laminare);
    AppendTextChild(root, "m_Y_Turbolento", m_Y_Turbolento);
    AppendTextChild(root, "m_Y_Laminare", m_Y_Laminare);
    AppendTextChild(root, "m_Reynolds_Minimo", m_Reynolds_Minimo);
    AppendTextChild(root, "m_CH_Turbolento_fa", m_CH_Turbolento_FA);
    AppendTextChild(root, "m_CH_Laminare_fa", m_CH_Laminare_FA);
    AppendTextChild(root, "m_Y_Turbolento_fa", m_Y_Turbolento_FA);
    AppendTextChild(root, "m_Y_Laminare_fa", m_Y_Laminare_FA);
    AppendTextChild(root, "m_Reynolds_Minimo_FA", m_Reynolds_Minimo_FA);
    AppendTextChild(root, "m_numD0D1", m_numD0D1);
    ignoring([&] {
        if (m_SurrD0.empty()) return;
        auto a = root.append_child("m_D0D1");
        const auto ub = static_cast<std::int32_t>(m_SurrD0.size()) - 1;
        a.append_attribute("LBound").set_value("0");
        a.append_attribute("UBound").set_value(std::to_string(ub).c_str());
        for (std::int32_t i = 0; i <= ub; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const std::string n = std::to_string(i);
            AppendTextChild(a, ("ElementD0_" + n).c_str(), m_SurrD0[k]);
            AppendTextChild(a, ("ElementD1_" + n).c_str(), m_SurrD1.at(k));
            AppendTextChild(a, ("ElementDiffs_" + n).c_str(), m_SurrDiffmin.at(k));
        }
    });
}

void CGeometriaLamiera::loadFullTables(pugi::xml_node n) {
    ReadDouble(n, "m_Xp", m_Xp);
    ReadDouble(n, "m_Yp", m_Yp);
    ReadDouble(n, "m_Rp", m_Rp);
    ReadDouble(n, "m_C0", m_C0);
    ReadDouble(n, "m_C1", m_c1);
    ReadDouble(n, "m_C2", m_c2);
    ReadDouble(n, "m_D0", m_D0);
    ReadDouble(n, "m_D1", m_D1);
    ReadDouble(n, "m_E0", m_E0);
    ReadDouble(n, "m_E1", m_E1);
    ReadDouble(n, "m_FatDtml", m_FatDtml);
    ReadText(n, "mGUID", mGUID);
    ReadText(n, "TipoLamiera", TipoLamiera);
    load_growable(n, "m_NPP", m_NPP);
    load_growable(n, "m_XPP", m_XPP);
    load_growable(n, "m_YPP", m_YPP);
    load_growable(n, "m_RPP", m_RPP);
    load_growable(n, "m_C00", m_C00);
    load_growable(n, "m_C11", m_C11);
    load_growable(n, "m_C22", m_C22);
    load_growable(n, "m_Ycalc", m_Ycalc);
    load_growable(n, "m_D00", m_D00);
    load_growable(n, "m_D11", m_D11);
    load_growable(n, "m_E00", m_E00);
    load_growable(n, "m_E11", m_E11);
    ReadLong(n, "nRighe", nRighe);
    ReadText(n, "pLastGeometriaLamiera", m_pLastGeometriaLamiera);
    ReadLong(n, "pLastIdTipoLamiera", m_pLastIdTipoLamiera);
    ReadLong(n, "pLastFreon", m_pLastFreon);
    ReadText(n, "fLastGeometriaLamiera", m_fLastGeometriaLamiera);
    ReadLong(n, "fLastIdTipoLamiera", m_fLastIdTipoLamiera);
    ReadLong(n, "fLastFreon", m_fLastFreon);
    ReadLong(n, "nfLastGeometriaLamiera", m_nfLastGeometriaLamiera);
    ReadLong(n, "nfLastIdTipoLamiera", m_nfLastIdTipoLamiera);
    ReadDouble(n, "m_CH_Turbolento", m_CH_Turbolento);
    ReadDouble(n, "m_CH_Laminare", m_CH_Laminare);
    ReadDouble(n, "m_Y_Turbolento", m_Y_Turbolento);
    ReadDouble(n, "m_Y_Laminare", m_Y_Laminare);
    ReadDouble(n, "m_Reynolds_Minimo", m_Reynolds_Minimo);
    ReadDouble(n, "m_CH_Turbolento_fa", m_CH_Turbolento_FA);
    ReadDouble(n, "m_CH_Laminare_fa", m_CH_Laminare_FA);
    ReadDouble(n, "m_Y_Turbolento_fa", m_Y_Turbolento_FA);
    ReadDouble(n, "m_Y_Laminare_fa", m_Y_Laminare_FA);
    ReadDouble(n, "m_Reynolds_Minimo_FA", m_Reynolds_Minimo_FA);
    ReadLong(n, "m_numD0D1", m_numD0D1);
    loadSuperheatRows(n);
}

// The superheat rows: bounds checked as numbers before they become indexes.
void CGeometriaLamiera::loadSuperheatRows(pugi::xml_node n) {
    if (auto a = n.child("m_D0D1")) {
        const double lbd = ParseXmlValue(a.attribute("LBound").value()).toDouble();
        const double ubd = ParseXmlValue(a.attribute("UBound").value()).toDouble();
        // Bounds are checked as numbers before they become indexes.
        if (!(lbd >= 0 && lbd <= 1000000 && ubd >= -1 && ubd <= 1000000))
            throw std::out_of_range("The superheat rows of the document have the bounds " + DoubleToText(lbd) + " to " +
                                    DoubleToText(ubd) + ": they must lie within 0 to 1000000");
        const auto lb = static_cast<std::int32_t>(lbd), ub = static_cast<std::int32_t>(ubd);
        const auto size = ub < 0 ? 0 : static_cast<std::size_t>(ub) + 1;
        m_SurrD0.assign(size, 0.0);
        m_SurrD1.assign(size, 0.0);
        m_SurrDiffmin.assign(size, 0.0);
        for (std::int32_t i = lb; i <= ub; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const std::string s = std::to_string(i);
            double d0 = 0, d1 = 0, df = 0;
            ReadDouble(a, ("ElementD0_" + s).c_str(), d0);
            ReadDouble(a, ("ElementD1_" + s).c_str(), d1);
            ReadDouble(a, ("ElementDiffs_" + s).c_str(), df);
            m_SurrD0[k] = d0;
            m_SurrD1[k] = d1;
            m_SurrDiffmin[k] = df;
        }
    }
}

}  // namespace lamiere::module
