#pragma once
// The plate geometry of an exchanger model: plate dimensions, correlation coefficients and the
// per-refrigerant tables (12-coefficient polynomial, parameters by plate count, superheat), their
// loading from the current archive, their evaluation and their fitting to measured data.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/util/exported.h"
#include "hostapi/host.h"
#include "module/shell/module_context.h"
#include "module/geometry/grid.h"

namespace pugi {
class xml_node;
}

namespace lamiere::module {

/// Linear interpolation in a table of n points, X and Y indexed 1..n (element 0 unused). Outside
/// the table the end value is returned; the end points alone decide whether X ascends.
/// Raises std::out_of_range when n < 1 or the arrays are shorter than n + 1.
double InterpolaTabella(double x, std::int16_t n, const std::vector<double>& X, const std::vector<double>& Y);

class LAMIERE_MODULE_EXPORT CGeometriaLamiera : public Dispatch {
public:
    /// Creates the nine owned measures through the context's measure service (value 0 in "m²" / "mm").
    explicit CGeometriaLamiera(ModuleContextPtr context);

    // Public fields of the record.
    double m_FatDtml = 0;        ///< DTML correction factor for the last plate count [-]
    std::string TipoLamiera;     ///< duty kind: "COND", "EVAP", "FLUI" or "VAPO"
    std::int32_t nRighe = 0;     ///< rows of the loaded parameter table

    // Identity.
    std::int32_t IdGeometriaLamiera() const { return m_IdGeometriaLamiera; }
    std::string Description() const { return m_Description; }
    void setDescription(const std::string& v) { m_Description = v; }
    std::string GUID() const { return mGUID; }
    std::string ObjectType() const { return "LAMIERE.CGeometriaLamiera"; }
    std::string dispatchTypeName() const override { return "CGeometriaLamiera"; }

    // Dimensions: the owned measures themselves.
    MeasurePtr PlateSurface() const { return m_PlateSurface; }      ///< surface of one plate [m²]
    MeasurePtr PlateThickness() const { return m_PlateThickness; }  ///< [mm]
    MeasurePtr PlateLenght() const { return m_PlateLenght; }        ///< [mm]
    MeasurePtr PlateWidth() const { return m_PlateWidth; }          ///< [mm]
    MeasurePtr PlateChannel() const { return m_PlateChannel; }      ///< channel gap [mm]
    std::int32_t PlateAngle() const { return m_PlateAngle; }        ///< chevron angle [°]
    void setPlateAngle(std::int32_t v) { m_PlateAngle = v; }
    /// Port diameters [mm] of circuit 1 (primary) or 2 (secondary); another circuit is a range
    /// error (message, nothing returned).
    MeasurePtr InletConnection(std::int32_t vCircuito) const;
    MeasurePtr OutletConnection(std::int32_t vCircuito) const;

    // Correlation coefficients.
    double CH_Turbolento() const { return m_CH_Turbolento; }
    double CH_Laminare() const { return m_CH_Laminare; }
    double Y_Turbolento() const { return m_Y_Turbolento; }
    double Y_Laminare() const { return m_Y_Laminare; }
    double Reynolds_Minimo() const { return m_Reynolds_Minimo; }
    void setCH_Turbolento(double v) { m_CH_Turbolento = v; }
    void setCH_Laminare(double v) { m_CH_Laminare = v; }
    void setY_Turbolento(double v) { m_Y_Turbolento = v; }
    void setY_Laminare(double v) { m_Y_Laminare = v; }
    void setReynolds_Minimo(double v) { m_Reynolds_Minimo = v; }
    double CH_Turbolento_FA() const { return m_CH_Turbolento_FA; }
    double CH_Laminare_FA() const { return m_CH_Laminare_FA; }
    double Y_Turbolento_FA() const { return m_Y_Turbolento_FA; }
    double Y_Laminare_FA() const { return m_Y_Laminare_FA; }
    double Reynolds_Minimo_FA() const { return m_Reynolds_Minimo_FA; }
    void setCH_Turbolento_FA(double v) { m_CH_Turbolento_FA = v; }
    void setCH_Laminare_FA(double v) { m_CH_Laminare_FA = v; }
    void setY_Turbolento_FA(double v) { m_Y_Turbolento_FA = v; }
    void setY_Laminare_FA(double v) { m_Y_Laminare_FA = v; }
    void setReynolds_Minimo_FA(double v) { m_Reynolds_Minimo_FA = v; }

    /// Capacity polynomial coefficients, i = 1..12.
    double FattoriResa(std::int16_t i) const;
    void setFattoriResa(std::int16_t i, double v);
    /// Archive polynomial coefficients (B01..B012), i = 1..12.
    double B0(std::int32_t i) const;
    void setB0(std::int32_t i, double v);

    // Parameter table by row (1..nRighe; row 0 exists, never filled). An index outside the
    // arrays, or arrays not yet allocated, is a range error. They never resize the arrays.
    double NPP(std::int32_t i) const;
    double XPP(std::int32_t i) const;
    double YPP(std::int32_t i) const;
    double RPP(std::int32_t i) const;
    double C00(std::int32_t i) const;
    double C11(std::int32_t i) const;
    double C22(std::int32_t i) const;
    double D00(std::int32_t i) const;
    double D11(std::int32_t i) const;
    double E00(std::int32_t i) const;
    double E11(std::int32_t i) const;
    void setNPP(std::int32_t i, double v);
    void setXPP(std::int32_t i, double v);
    void setYPP(std::int32_t i, double v);
    void setRPP(std::int32_t i, double v);
    void setC00(std::int32_t i, double v);
    void setC11(std::int32_t i, double v);
    void setC22(std::int32_t i, double v);
    void setD00(std::int32_t i, double v);
    void setD11(std::int32_t i, double v);
    void setE00(std::int32_t i, double v);
    void setE11(std::int32_t i, double v);

    // Scalar coefficients.
    double Xp() const { return m_Xp; }
    double Yp() const { return m_Yp; }
    double Rp() const { return m_Rp; }
    double D0() const { return m_D0; }
    double D1() const { return m_D1; }
    double E0() const { return m_E0; }
    double E1() const { return m_E1; }
    double C0() const { return m_C0; }
    double c1() const { return m_c1; }
    double c2() const { return m_c2; }
    void setXp(double v) { m_Xp = v; }
    void setYp(double v) { m_Yp = v; }
    void setRp(double v) { m_Rp = v; }
    void setD0(double v) { m_D0 = v; }
    void setD1(double v) { m_D1 = v; }
    void setE0(double v) { m_E0 = v; }
    void setE1(double v) { m_E1 = v; }
    void setC0(double v) { m_C0 = v; }
    void setc1(double v) { m_c1 = v; }
    void setc2(double v) { m_c2 = v; }

    // Evaluation.
    /// D0, D1 of the first superheat row whose Diffmin exceeds Diff (the last row beyond).
    void Imposta_D0_D1(double Diff);
    /// Interpolates Xp, Yp, Rp, m_FatDtml at the plate count Np and returns
    /// 10^((log10 x − Xp)·Rp + Yp), or 0 when the exponent reaches 10 or no table is loaded.
    double CalcolaDaDataBase(double Np, double x);
    /// Σ FattoriResa(1 + a + 3b)·Tc^a·Te^b, a = 0..2, b = 0..3.
    double CalcolaPolinomiale12(double Tc, double Te);

    // Archive.
    /// Loads the geometry row of the current archive for the id and the duty kind of the typology.
    void LoadGeometriaLamiera(const Variant& IdGeometriaLamiera, std::int32_t IdTipoLamiera);
    /// The same from a named archive (the one an exchanger was loaded from).
    void LoadGeometriaLamiera(IConnection& archive, const Variant& IdGeometriaLamiera, std::int32_t IdTipoLamiera);
    /// Loads B0(1..12) for (geometry name, duty kind, refrigerant); a repeated key is free.
    void LoadFattoriGeometriaLamiera(const std::string& GeometriaLamiera, std::int32_t IdTipoLamiera, std::int32_t Idfreon);
    void LoadFattoriGeometriaLamiera(IConnection& archive, const std::string& GeometriaLamiera, std::int32_t IdTipoLamiera,
                                     std::int32_t Idfreon);
    /// Loads the parameter and superheat tables for the key; a repeated key is free.
    void LoadParametriGeometriaLamiera(const std::string& GeometriaLamiera, std::int32_t IdTipoLamiera, std::int32_t Idfreon);
    void LoadParametriGeometriaLamiera(IConnection& archive, const std::string& GeometriaLamiera, std::int32_t IdTipoLamiera,
                                       std::int32_t Idfreon);
    /// Writes the dimensional row (over the row of IdGeometriaLamiera, or as a new row) and
    /// returns the row's id. Over a row: a geometry never loaded writes nothing and returns -1;
    /// a loaded one whose row has gone is reported and returns 0.
    std::int32_t SalvaGeometria(std::int32_t IdSerie, bool Sovrascrivi);
    std::int32_t SalvaGeometria(IConnection& archive, std::int32_t IdSerie, bool Sovrascrivi);

    // Fitting.
    /// Fits FattoriResa(1..12) to the data rows 2..Rows−1 of the grid (t1 column 0, y column 2,
    /// t2 column 3); returns R² rounded to four decimals, 0 when the grid has no data row.
    double CaricaDaGriglia(IGrid& Tabella, std::int32_t Metodo);
    /// Turns row pairs (r, r+1), r = 2, 4, … of Tabella1 into parameter rows of Tabella2.
    void ParametriDaGriglia(IGrid& Tabella1, IGrid& Tabella2);
    /// The power law of CalcolaDaDataBase with the parameter table taken from the grid (rows
    /// 1..Rows−1, plate count, X1, Y1, R in columns 1..4); no limit on the exponent.
    double CalcolaDaGriglia(double Np, double x, IGrid& Tabella);
    /// Largest value of arr between First and Last (both included; the array's own bounds when
    /// not given, the array being indexed from LowerBound); ties go to the last index, returned
    /// in MaxIndex. An empty result on a range error.
    Variant ArrayMax(const std::vector<double>& arr, std::optional<std::int32_t> First = std::nullopt,
                     std::optional<std::int32_t> Last = std::nullopt, std::int32_t* MaxIndex = nullptr,
                     std::int32_t LowerBound = 0);
    /// Smallest value, ties staying at the first index.
    Variant ArrayMin(const std::vector<double>& arr, std::optional<std::int32_t> First = std::nullopt,
                     std::optional<std::int32_t> Last = std::nullopt, std::int32_t* MinIndex = nullptr,
                     std::int32_t LowerBound = 0);

    // XML documents. A save appends the element named ObjectNAme to `parent` and returns it (a
    // null parent writes nothing and returns a null node); a load reads the fields from the
    // children of MYNode and returns True when it read the document to its end.
    pugi::xml_node XMLSave(pugi::xml_node parent, const std::string& ObjectNAme);
    pugi::xml_node XMLFullSave(pugi::xml_node parent, const std::string& ObjectNAme);
    bool XMLLoad(pugi::xml_node MYNode);
    bool XMLFullLoad(pugi::xml_node MYNode);

    // Cloning: identity, dimensions and the archive polynomial coefficients B0 only.
    void CopyFrom(const CGeometriaLamiera& Origin);
    std::shared_ptr<CGeometriaLamiera> Clone() const;

    /// The property definition document of the geometry (see ModInit.GetInterfaceDefinition).
    std::string GetInterfaceDefinition(std::int32_t VisLevel, bool Recursive = true, bool OnlyMeaning = true);

    // State that the documents and the tests read.
    std::int32_t numD0D1() const { return m_numD0D1; }
    const std::vector<double>& SurrD0() const { return m_SurrD0; }
    const std::vector<double>& SurrD1() const { return m_SurrD1; }
    const std::vector<double>& SurrDiffmin() const { return m_SurrDiffmin; }
    /// Upper bound of the parameter-table arrays; -1 while they are not allocated.
    std::int32_t ParametriUBound() const { return static_cast<std::int32_t>(m_NPP.size()) - 1; }
    double Ycalc(std::int32_t i) const;
    double TcMin() const { return m_TcMin; }
    double TcMax() const { return m_TcMax; }
    double TeMin() const { return m_TeMin; }
    double TeMax() const { return m_TeMax; }
    /// Keys of the last parameter-table and polynomial loads.
    std::string pLastGeometriaLamiera() const { return m_pLastGeometriaLamiera; }
    std::int32_t pLastIdTipoLamiera() const { return m_pLastIdTipoLamiera; }
    std::int32_t pLastFreon() const { return m_pLastFreon; }
    /// Takes every value of `o`, tables and evaluated coefficients included; measures are copied,
    /// never shared.
    void copyWholeFrom(const CGeometriaLamiera& o);

    std::string fLastGeometriaLamiera() const { return m_fLastGeometriaLamiera; }
    std::int32_t fLastIdTipoLamiera() const { return m_fLastIdTipoLamiera; }
    std::int32_t fLastFreon() const { return m_fLastFreon; }

private:
    void defineMembers();
    void saveFullTables(pugi::xml_node root);
    void loadFullTables(pugi::xml_node n);
    void loadSuperheatRows(pugi::xml_node n);
    void defineCoefficientMembers();
    void defineEvaluationMembers();
    void defineRecordMembers();
    /// The document, cloning and definition members by name (persistence/persistence_dispatch.cpp).
    void definePersistenceMembers();
    /// Duty kind of a typology code; other codes leave TipoLamiera as it is.
    void setTipoFromCode(std::int32_t IdTipoLamiera);
    double Log10(double x);
    /// What a save over a row that has gone says.
    std::string missingRow() const;
    /// The archive of the host's calls that name none (the context's current one).
    IConnection& currentArchive() const;
    using Table = std::vector<double> CGeometriaLamiera::*;
    double tableGet(const char* proc, Table t, std::int32_t i) const;
    void tableSet(const char* proc, Table t, std::int32_t i, double v);
    Variant arrayExtreme(const char* proc, bool max, const std::vector<double>& arr, std::optional<std::int32_t> First,
                         std::optional<std::int32_t> Last, std::int32_t* index, std::int32_t LowerBound);

    ModuleContextPtr m_ctx;
    std::int32_t m_IdGeometriaLamiera = -1;
    std::string m_Description;
    std::string mGUID;
    MeasurePtr m_PlateSurface, m_PlateThickness, m_PlateLenght, m_PlateWidth, m_PlateChannel;
    std::int32_t m_PlateAngle = 0;
    MeasurePtr m_InletConnection[2], m_OutletConnection[2];

    double m_CH_Turbolento = 0, m_CH_Laminare = 0, m_Y_Turbolento = 0, m_Y_Laminare = 0, m_Reynolds_Minimo = 0;
    double m_CH_Turbolento_FA = 0, m_CH_Laminare_FA = 0, m_Y_Turbolento_FA = 0, m_Y_Laminare_FA = 0,
           m_Reynolds_Minimo_FA = 0;

    double m_Capacity[12] = {};
    double m_B0[12] = {};
    double m_Xp = 0, m_Yp = 0, m_Rp = 0, m_C0 = 0, m_c1 = 0, m_c2 = 0, m_D0 = 0, m_D1 = 0, m_E0 = 0, m_E1 = 0;

    std::vector<double> m_NPP, m_XPP, m_YPP, m_RPP, m_C00, m_C11, m_C22, m_D00, m_D11, m_E00, m_E11, m_Ycalc;
    std::int32_t m_numD0D1 = 0;
    std::vector<double> m_SurrD0, m_SurrD1, m_SurrDiffmin;
    double m_TcMin = 0, m_TcMax = 0, m_TeMin = 0, m_TeMax = 0;

    bool newTableKey(std::string& lastName, std::int32_t& lastKind, std::int32_t& lastFreon,
                     const std::string& GeometriaLamiera, std::int32_t IdTipoLamiera, std::int32_t Idfreon);
    std::string m_pLastGeometriaLamiera;
    std::int32_t m_pLastIdTipoLamiera = 0, m_pLastFreon = 0;
    std::string m_fLastGeometriaLamiera;
    std::int32_t m_fLastIdTipoLamiera = 0, m_fLastFreon = 0;
    std::int32_t m_nfLastGeometriaLamiera = 0, m_nfLastIdTipoLamiera = 0;
};

}  // namespace lamiere::module
