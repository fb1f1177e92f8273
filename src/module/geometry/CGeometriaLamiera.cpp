// The geometry record: creation, accessors, loading from and saving to the current archive.
#include "module/geometry/CGeometriaLamiera.h"

#include <cmath>
#include <stdexcept>

#include "module/shell/error_trap.h"
#include "module/shell/macro_guard.h"
#include "module/util/catalogue_name.h"
#include "module/shell/write_transaction.h"
#include "module/shell/new_id.h"
#include "module/util/number_text.h"

namespace lamiere::module {

namespace {

// Message shared by every index check in this file; it is thrown as std::out_of_range and reaches
// the user through the method's ErrorTrap.
const char* const kOutOfRange = "Subscript out of range";

// Asks the context's measure service for a measure of the quantity, then sets its unit and a value
// of 0 in that unit. A missing service or an unknown quantity throws. In the constructor that
// skips the measures after the failing one, which stay null.
MeasurePtr new_measure(const ModuleContext& context, const std::string& quantity, const std::string& unit) {
    if (!context.measure) throw std::runtime_error("Object variable not set: the measure service is not available");
    auto m = context.measure->create(quantity);
    if (!m) throw std::runtime_error("The measure service has no quantity '" + quantity + "'");
    m->setUnit(unit);
    m->setValue(0.0, unit);
    return m;
}

// The key as the query compares it: a number, whatever form the caller handed it in.
Variant id_parameter(const Variant& id) {
    double d = 0;
    if (id.isNumber()) {
        d = id.toDouble();
    } else if (auto s = id.stringIf(); s && IsNumericText(*s)) {
        d = TextToDouble(*s, true);
    } else {
        // Any other kind of value, a Null among them, throws here, before any query is built, so
        // nothing is loaded.
        throw TypeMismatch("Type mismatch: the geometry id " + id.typeName() + " is not a number");
    }
    // Whole numbers within the 32-bit range are passed as int, everything else as double. For
    // example, the text "42" becomes 42.0 and then int 42, while 3.5 or 3e10 stay double. NaN and
    // infinities fail the isfinite test and also stay double.
    if (std::isfinite(d) && d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0)
        return Variant(static_cast<int>(d));
    return Variant(d);
}

// Runs one assignment, ignoring whatever it raises: columns an older archive lacks, or Nulls.
template <class F>
void ignoring_errors(F&& f) {
    // The catch(...) swallows every exception, including one thrown by the measure's setValue, so
    // a failed assignment leaves the previous value in place.
    try {
        f();
    } catch (...) {
    }
}

}  // namespace

// The nine measures are created inside the trap. A failure is reported rather than thrown, so the
// object is still built.
CGeometriaLamiera::CGeometriaLamiera(ModuleContextPtr context) : m_ctx(std::move(context)) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.Class_Initialize");
    try {
        AT;
        m_PlateSurface = new_measure(*m_ctx, "Surface", "m²");
        AT;
        m_PlateThickness = new_measure(*m_ctx, "Measure", "mm");
        m_PlateLenght = new_measure(*m_ctx, "Measure", "mm");
        m_PlateWidth = new_measure(*m_ctx, "Measure", "mm");
        m_PlateChannel = new_measure(*m_ctx, "Measure", "mm");
        AT;
        // Index 0 is circuit 1 (the Primary columns in the archive) and index 1 is circuit 2 (the
        // Secondary columns).
        for (int i = 0; i < 2; ++i) {
            m_InletConnection[i] = new_measure(*m_ctx, "Measure", "mm");
            m_OutletConnection[i] = new_measure(*m_ctx, "Measure", "mm");
        }
    } catch (...) {
        trap.report();
    }
    // defineMembers runs outside the try, so the members are defined even when a measure could not
    // be created.
    defineMembers();
}

MeasurePtr CGeometriaLamiera::InletConnection(std::int32_t vCircuito) const {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.InletConnection");
    try {
        AT;
        // Circuits are 1-based: 1 maps to index 0 and 2 maps to index 1. Both 0 and 3 are
        // reported, and the method returns nullptr.
        if (vCircuito < 1 || vCircuito > 2) throw std::out_of_range(kOutOfRange);
        return m_InletConnection[vCircuito - 1];
    } catch (...) {
        trap.report();
    }
    return nullptr;
}

MeasurePtr CGeometriaLamiera::OutletConnection(std::int32_t vCircuito) const {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.OutletConnection");
    try {
        AT;
        if (vCircuito < 1 || vCircuito > 2) throw std::out_of_range(kOutOfRange);
        return m_OutletConnection[vCircuito - 1];
    } catch (...) {
        trap.report();
    }
    return nullptr;
}

double CGeometriaLamiera::FattoriResa(std::int16_t i) const {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.FattoriResa");
    try {
        AT;
        // The index is 1-based over m_Capacity, so i = 12 reads m_Capacity[11]. An index out of
        // range is reported and returns 0.0, which a caller cannot tell apart from a stored zero.
        if (i < 1 || i > 12) throw std::out_of_range(kOutOfRange);
        return m_Capacity[i - 1];
    } catch (...) {
        trap.report();
    }
    return 0.0;
}

void CGeometriaLamiera::setFattoriResa(std::int16_t i, double v) {
    // The setter reports under the same name as the getter, so an error names the property rather
    // than the direction of access.
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.FattoriResa");
    try {
        AT;
        if (i < 1 || i > 12) throw std::out_of_range(kOutOfRange);
        m_Capacity[i - 1] = v;
    } catch (...) {
        trap.report();
    }
}

// These are the coefficients LoadFattoriGeometriaLamiera fills from the archive. They are kept
// apart from m_Capacity, which only the FattoriResa accessors touch in this file.
double CGeometriaLamiera::B0(std::int32_t i) const {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.B0");
    try {
        AT;
        if (i < 1 || i > 12) throw std::out_of_range(kOutOfRange);
        return m_B0[i - 1];
    } catch (...) {
        trap.report();
    }
    return 0.0;
}

void CGeometriaLamiera::setB0(std::int32_t i, double v) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.B0");
    try {
        AT;
        if (i < 1 || i > 12) throw std::out_of_range(kOutOfRange);
        m_B0[i - 1] = v;
    } catch (...) {
        trap.report();
    }
}

// Serves the eleven macro accessors and Ycalc. The pointer-to-member t picks the vector, and proc
// names the report "CGeometriaLamiera.<proc>". Bounds come from the vector's current size: before
// any parameter load the vectors are empty and every index is an error; after a load, row 0 is
// valid and holds 0.0.
double CGeometriaLamiera::tableGet(const char* proc, Table t, std::int32_t i) const {
    ErrorTrap trap(*m_ctx, std::string("CGeometriaLamiera.") + proc);
    try {
        AT;
        const auto& a = this->*t;
        if (i < 0 || static_cast<std::size_t>(i) >= a.size()) throw std::out_of_range(kOutOfRange);
        return a[static_cast<std::size_t>(i)];
    } catch (...) {
        trap.report();
    }
    return 0.0;
}

void CGeometriaLamiera::tableSet(const char* proc, Table t, std::int32_t i, double v) {
    ErrorTrap trap(*m_ctx, std::string("CGeometriaLamiera.") + proc);
    try {
        AT;
        auto& a = this->*t;
        // The setter only writes inside the current size. It never grows the table, so new rows
        // can come only from a load.
        if (i < 0 || static_cast<std::size_t>(i) >= a.size()) throw std::out_of_range(kOutOfRange);
        a[static_cast<std::size_t>(i)] = v;
    } catch (...) {
        trap.report();
    }
}

// Defines the getter Name and the setter setName over one vector. #Name turns the property name
// into the text that the trap reports.
#define LAMIERE_TABLE_ACCESSORS(Name, field)                                                            \
    double CGeometriaLamiera::Name(std::int32_t i) const { return tableGet(#Name, &CGeometriaLamiera::field, i); } \
    void CGeometriaLamiera::set##Name(std::int32_t i, double v) { tableSet(#Name, &CGeometriaLamiera::field, i, v); }
LAMIERE_TABLE_ACCESSORS(NPP, m_NPP)
LAMIERE_TABLE_ACCESSORS(XPP, m_XPP)
LAMIERE_TABLE_ACCESSORS(YPP, m_YPP)
LAMIERE_TABLE_ACCESSORS(RPP, m_RPP)
LAMIERE_TABLE_ACCESSORS(C00, m_C00)
LAMIERE_TABLE_ACCESSORS(C11, m_C11)
LAMIERE_TABLE_ACCESSORS(C22, m_C22)
LAMIERE_TABLE_ACCESSORS(D00, m_D00)
LAMIERE_TABLE_ACCESSORS(D11, m_D11)
LAMIERE_TABLE_ACCESSORS(E00, m_E00)
LAMIERE_TABLE_ACCESSORS(E11, m_E11)
#undef LAMIERE_TABLE_ACCESSORS

double CGeometriaLamiera::Ycalc(std::int32_t i) const { return tableGet("Ycalc", &CGeometriaLamiera::m_Ycalc, i); }

void CGeometriaLamiera::setTipoFromCode(std::int32_t IdTipoLamiera) {
    // Single-phase models (typology 1) point to the geometries stored as "FLUI"; without this
    // their geometry query would look for an empty duty kind and find no row.
    switch (IdTipoLamiera) {
        case 1: TipoLamiera = "FLUI"; break;
        case 3: TipoLamiera = "COND"; break;
        case 4: TipoLamiera = "EVAP"; break;
        // Every other code, 2 among them, keeps whatever TipoLamiera already holds. A later query
        // then uses the previous duty kind, or an empty one on a fresh object.
        default: break;
    }
}

IConnection& CGeometriaLamiera::currentArchive() const {
    // Throws rather than returning a null reference.
    if (!m_ctx->current) throw std::runtime_error("Object variable not set: no archive is open");
    return *m_ctx->current;
}

namespace {
/// Runs `call` on the context's current archive; no archive is reported as the call's failure.
template <class Call>
auto on_current(ModuleContext& context, IConnection* archive, const char* where, Call call) {
    // With no archive, the failure is reported under the public method's name and a
    // value-initialized result is returned: nothing for the loaders, 0 for SalvaGeometria.
    if (!archive) {
        ErrorTrap trap(context, where);
        trap.report("Object variable not set: no archive is open");
        return decltype(call(*archive))();
    }
    return call(*archive);
}
}  // namespace

void CGeometriaLamiera::LoadGeometriaLamiera(const Variant& IdGeometriaLamiera, std::int32_t IdTipoLamiera) {
    // Each public overload only forwards to its IConnection& twin, passing the context's current
    // archive.
    on_current(*m_ctx, m_ctx->current.get(), "CGeometriaLamiera.LoadGeometriaLamiera",
               [&](IConnection& a) { LoadGeometriaLamiera(a, IdGeometriaLamiera, IdTipoLamiera); });
}

void CGeometriaLamiera::LoadFattoriGeometriaLamiera(const std::string& GeometriaLamiera, std::int32_t IdTipoLamiera,
                                                    std::int32_t Idfreon) {
    on_current(*m_ctx, m_ctx->current.get(), "CGeometriaLamiera.LoadFattoriGeometriaLamiera",
               [&](IConnection& a) { LoadFattoriGeometriaLamiera(a, GeometriaLamiera, IdTipoLamiera, Idfreon); });
}

void CGeometriaLamiera::LoadParametriGeometriaLamiera(const std::string& GeometriaLamiera, std::int32_t IdTipoLamiera,
                                                      std::int32_t Idfreon) {
    on_current(*m_ctx, m_ctx->current.get(), "CGeometriaLamiera.LoadParametriGeometriaLamiera",
               [&](IConnection& a) { LoadParametriGeometriaLamiera(a, GeometriaLamiera, IdTipoLamiera, Idfreon); });
}

std::int32_t CGeometriaLamiera::SalvaGeometria(std::int32_t IdSerie, bool Sovrascrivi) {
    return on_current(*m_ctx, m_ctx->current.get(), "CGeometriaLamiera.SalvaGeometria",
                      [&](IConnection& a) { return SalvaGeometria(a, IdSerie, Sovrascrivi); });
}

void CGeometriaLamiera::LoadGeometriaLamiera(IConnection& archive, const Variant& IdGeometriaLamiera,
                                             std::int32_t IdTipoLamiera) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.LoadGeometriaLamiera");
    try {
        AT;
        // This must run before the query, because TipoLamiera is its second parameter.
        setTipoFromCode(IdTipoLamiera);
        AT;
        auto id = id_parameter(IdGeometriaLamiera);
        AT;
        auto rs = archive.open("SELECT * From Tbl_GeometrieLamiera WHERE IdGeometriaLamiera=? AND TipoLamiera=?;",
                               {id, Variant(TipoLamiera)}, CursorType::Dynamic);
        // When no row is found the method returns with every field unchanged, m_IdGeometriaLamiera
        // included. A later overwrite then targets the previous id, or -1 on an object never
        // loaded.
        if (rs->eof()) {
            rs->close();
            return;
        }
        AT;
        // The id is taken from the row rather than from the argument, so it is always a stored
        // key.
        m_IdGeometriaLamiera = rs->field("IdGeometriaLamiera").toInt();
        AT;
        m_Description = rs->field("Descrizione").toString();
        AT;
        m_PlateSurface->setValue(rs->field("PlateSurface").toDouble(), "m²");
        AT;
        m_PlateThickness->setValue(rs->field("PlateThickness").toDouble(), "mm");
        AT;
        m_PlateLenght->setValue(rs->field("PlateLenght").toDouble(), "mm");
        AT;
        m_PlateWidth->setValue(rs->field("PlateWidth").toDouble(), "mm");
        AT;
        m_PlateChannel->setValue(rs->field("PlateChannel").toDouble(), "mm");
        AT;
        m_PlateAngle = rs->field("PlateAngle").toInt();

        // Columns added over the archive's life: an archive without them still loads the
        // dimensional part above.
        AT;
        // Each optional column sits in its own guard, so one absent column does not stop the
        // others. A column that fails keeps the value it held before.
        ignoring_errors([&] { m_InletConnection[0]->setValue(rs->field("PrimaryInletConnection").toDouble(), "mm"); });
        ignoring_errors([&] { m_InletConnection[1]->setValue(rs->field("SecondaryInletConnection").toDouble(), "mm"); });
        ignoring_errors([&] { m_OutletConnection[0]->setValue(rs->field("PrimaryOutletConnection").toDouble(), "mm"); });
        ignoring_errors([&] { m_OutletConnection[1]->setValue(rs->field("SecondaryOutletConnection").toDouble(), "mm"); });
        ignoring_errors([&] { m_CH_Turbolento = rs->field("CH_Turbolento").toDouble(); });
        ignoring_errors([&] { m_CH_Laminare = rs->field("CH_Laminare").toDouble(); });
        ignoring_errors([&] { m_Y_Turbolento = rs->field("Y_Turbolento").toDouble(); });
        ignoring_errors([&] { m_Y_Laminare = rs->field("Y_Laminare").toDouble(); });
        ignoring_errors([&] { m_Reynolds_Minimo = rs->field("ReynoldsMinimo").toDouble(); });
        ignoring_errors([&] { m_CH_Turbolento_FA = rs->field("CH_Turbolento_fa").toDouble(); });
        ignoring_errors([&] { m_CH_Laminare_FA = rs->field("CH_Laminare_fa").toDouble(); });
        ignoring_errors([&] { m_Y_Turbolento_FA = rs->field("Y_Turbolento_fa").toDouble(); });
        ignoring_errors([&] { m_Y_Laminare_FA = rs->field("Y_Laminare_fa").toDouble(); });
        ignoring_errors([&] { mGUID = rs->field("PlateGeometryUID").toString(); });
        AT;
        rs->close();
    } catch (...) {
        trap.report();
    }
}

// A geometry table load runs only for a new (geometry, duty kind, refrigerant) key, which it then
// keeps; it needs a geometry name, a duty kind and an open archive.
bool CGeometriaLamiera::newTableKey(std::string& lastName, std::int32_t& lastKind, std::int32_t& lastFreon,
                                    const std::string& GeometriaLamiera, std::int32_t IdTipoLamiera,
                                    std::int32_t Idfreon) {
    // A repeated key returns false without querying, even when the earlier load failed. The key is
    // stored before the checks below, so an invalid key is remembered too. For example, ("G1", 3,
    // 5) twice loads once; ("G1", 4, 5) next loads again with TipoLamiera "EVAP".
    if (GeometriaLamiera == lastName && IdTipoLamiera == lastKind && Idfreon == lastFreon) return false;
    lastName = GeometriaLamiera;
    lastKind = IdTipoLamiera;
    lastFreon = Idfreon;
    // An empty name, or a kind below 2 (typology 1 among them), never loads a table. Kind 2 passes
    // this check but leaves TipoLamiera unchanged.
    if (GeometriaLamiera.empty() || IdTipoLamiera < 2) return false;
    setTipoFromCode(IdTipoLamiera);
    return true;
}

void CGeometriaLamiera::LoadFattoriGeometriaLamiera(IConnection& archive, const std::string& GeometriaLamiera,
                                                    std::int32_t IdTipoLamiera, std::int32_t Idfreon) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.LoadFattoriGeometriaLamiera");
    try {
        AT;
        // The polynomial and the parameter loads keep separate key fields, so each one caches on
        // its own.
        if (!newTableKey(m_fLastGeometriaLamiera, m_fLastIdTipoLamiera, m_fLastFreon, GeometriaLamiera,
                         IdTipoLamiera, Idfreon))
            return;
        auto rs = archive.open(
            "SELECT * From Tbl_TabellaPolinomiali WHERE (Descrizione=? AND TipoLamiera=? AND IFreon=?);",
            {Variant(GeometriaLamiera), Variant(TipoLamiera), Variant(Idfreon)}, CursorType::Dynamic);
        if (rs->eof()) {
            // With no row, all twelve coefficients are zeroed, so values from the previous key do
            // not survive.
            for (auto& b : m_B0) b = 0.0;
        } else {
            for (int k = 1; k <= 12; ++k) {
                AT;
                // Column names are the prefix B0 plus the index: k = 1 gives "B01" and k = 12
                // gives "B012".
                m_B0[k - 1] = rs->field("B0" + std::to_string(k)).toDouble();
            }
        }
        rs->close();
    } catch (...) {
        trap.report();
    }
}

void CGeometriaLamiera::LoadParametriGeometriaLamiera(IConnection& archive, const std::string& GeometriaLamiera,
                                                      std::int32_t IdTipoLamiera, std::int32_t Idfreon) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.LoadParametriGeometriaLamiera");
    try {
        AT;
        if (!newTableKey(m_pLastGeometriaLamiera, m_pLastIdTipoLamiera, m_pLastFreon, GeometriaLamiera,
                         IdTipoLamiera, Idfreon))
            return;
        auto rs = archive.open(
            "SELECT * From Tbl_TabellaParametri WHERE (Descrizione=? AND TipoLamiera=? AND IFreon=?) ORDER BY [Nlamiere];",
            {Variant(GeometriaLamiera), Variant(TipoLamiera), Variant(Idfreon)}, CursorType::Dynamic);
        // After n rows each vector holds n + 1 entries, and entry 0 is 0.0. With no rows the loop
        // never runs: nRighe becomes 0 while the vectors keep their previous size and contents.
        std::int32_t n = 0;
        std::vector<double>* arrays[] = {&m_NPP, &m_XPP, &m_YPP, &m_RPP, &m_C00, &m_C11,
                                         &m_C22, &m_D00, &m_D11, &m_E00, &m_E11, &m_Ycalc};
        for (; !rs->eof(); rs->moveNext()) {
            ++n;
            AT;
            // All twelve vectors grow together, so any row index valid in one is valid in all. The
            // first resize, to 2, also drops longer contents left by a previous key.
            for (auto* a : arrays) a->resize(static_cast<std::size_t>(n) + 1, 0.0);
            auto i = static_cast<std::size_t>(n);
            AT;
            m_NPP[i] = rs->field("Nlamiere").toDouble();
            m_XPP[i] = rs->field("X1").toDouble();
            m_YPP[i] = rs->field("Y1").toDouble();
            m_RPP[i] = rs->field("R").toDouble();
            AT;
            m_C00[i] = rs->field("C0").toDouble();
            m_C11[i] = rs->field("C1").toDouble();
            m_C22[i] = rs->field("C2").toDouble();
            m_D00[i] = rs->field("D0").toDouble();
            m_D11[i] = rs->field("D1").toDouble();
            m_E00[i] = rs->field("E0").toDouble();
            m_E11[i] = rs->field("E1").toDouble();
            // Ycalc = C2·N² + C1·N + C0. For example, N = 10, C0 = 1, C1 = 2 and C2 = 0.5 give 50
            // + 20 + 1 = 71.
            m_Ycalc[i] = m_NPP[i] * m_NPP[i] * m_C22[i] + (m_NPP[i] * m_C11[i] + m_C00[i]);
        }
        nRighe = n;
        rs->close();

        AT;
        // The placeholders here come in a different order from the queries above, so the arguments
        // follow this query's WHERE clause: kind, refrigerant, name.
        rs = archive.open(
            "SELECT * FROM Tbl_TabellaSurriscaldamento WHERE TipoLamiera=? AND Ifreon=? AND Descrizione=? ORDER BY Diffmin;",
            {Variant(TipoLamiera), Variant(Idfreon), Variant(GeometriaLamiera)}, CursorType::Static);
        // The row count is read up front to size the three superheat arrays.
        m_numD0D1 = static_cast<std::int32_t>(rs->recordCount());
        // With no row the method returns here. m_numD0D1 is then 0, while the superheat arrays
        // keep their previous contents.
        if (m_numD0D1 < 1) {
            rs->close();
            return;
        }
        auto rows = static_cast<std::size_t>(m_numD0D1);
        m_SurrD0.assign(rows, 0.0);
        m_SurrD1.assign(rows, 0.0);
        m_SurrDiffmin.assign(rows, 0.0);
        // The loop also stops at eof. If fewer rows arrive than the count, the remaining entries
        // stay 0.0. Rows ascend by Diffmin, which Imposta_D0_D1 depends on when it picks the first
        // Diffmin above Diff.
        for (std::size_t i = 0; i < rows && !rs->eof(); ++i, rs->moveNext()) {
            AT;
            m_SurrD0[i] = rs->field("D0").toDouble();
            m_SurrD1[i] = rs->field("D1").toDouble();
            m_SurrDiffmin[i] = rs->field("Diffmin").toDouble();
        }
        rs->close();
    } catch (...) {
        trap.report();
    }
}

std::string CGeometriaLamiera::missingRow() const {
    // The message names both the id and the description, so the user can tell which geometry was
    // not saved.
    return "The geometry " + std::to_string(m_IdGeometriaLamiera) + " (" + m_Description +
           ") is no longer in the archive: nothing was saved";
}

std::int32_t CGeometriaLamiera::SalvaGeometria(IConnection& archive, std::int32_t IdSerie, bool Sovrascrivi) {
    ErrorTrap trap(*m_ctx, "CGeometriaLamiera.SalvaGeometria");
    std::int32_t result = 0;
    try {
        // This runs before any query, so if it raises, the archive is neither read nor written and
        // the method returns 0.
        refuse_writes_during_macro(*m_ctx, "SalvaGeometria");
        AT;
        auto util = m_ctx->utilities();
        if (Sovrascrivi) {
            AT;
            // A geometry never loaded has no row to write over: nothing to do. A loaded one whose
            // row has gone is a save that did not happen, and the user hears of it.
            auto rs = archive.open("SELECT IdGeometriaLamiera FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera=?;",
                                   {Variant(m_IdGeometriaLamiera)}, CursorType::ForwardOnly);
            // A row that is missing means one of two things. An object never loaded still has id
            // -1, so the method writes nothing and returns -1. A loaded geometry whose row has
            // gone throws, is reported, and the method returns 0.
            if (rs->eof()) {
                if (m_IdGeometriaLamiera < 0) return m_IdGeometriaLamiera;
                throw std::runtime_error(missingRow());
            }
        }
        AT;
        // The name is checked before any write; if the check raises, nothing is written and the
        // method returns 0.
        check_catalogue_name(m_Description, "geometry");
        // These columns are shared by UPDATE and INSERT. The GUID is added only on insert, so an
        // overwrite keeps the row's existing PlateGeometryUID.
        const ColumnValues columns = {
            {"Descrizione", Variant(m_Description)},
            {"PlateSurface", Variant(m_PlateSurface->value("m²"))},
            {"PlateThickness", Variant(m_PlateThickness->value("mm"))},
            {"PlateLenght", Variant(m_PlateLenght->value("mm"))},
            {"PlateWidth", Variant(m_PlateWidth->value("mm"))},
            {"PlateChannel", Variant(m_PlateChannel->value("mm"))},
            {"PrimaryInletConnection", Variant(m_InletConnection[0]->value("mm"))},
            {"SecondaryInletConnection", Variant(m_InletConnection[1]->value("mm"))},
            {"PrimaryOutletConnection", Variant(m_OutletConnection[0]->value("mm"))},
            {"SecondaryOutletConnection", Variant(m_OutletConnection[1]->value("mm"))},
            {"PlateAngle", Variant(m_PlateAngle)},
            {"IdSerie", Variant(IdSerie)},
            {"TipoLamiera", Variant(TipoLamiera)},
        };
        if (Sovrascrivi) {
            AT;
            std::string sql = "UPDATE Tbl_GeometrieLamiera SET ";
            Args values;
            for (const auto& [column, value] : columns) {
                // The first two columns give "UPDATE Tbl_GeometrieLamiera SET Descrizione = ?,
                // PlateSurface = ?". The values are pushed in the same order, and the id is
                // appended last for the WHERE placeholder.
                sql += (values.empty() ? "" : ", ") + column + " = ?";
                values.push_back(value);
            }
            values.emplace_back(m_IdGeometriaLamiera);
            // The update counts only when exactly one row changed. If the row vanished between the
            // check above and this statement, zero rows change and missingRow is thrown.
            if (!run_as_unit(archive, [&] { return archive.execute(sql + " WHERE IdGeometriaLamiera = ?", values) == 1; }))
                throw std::runtime_error(missingRow());
        } else {
            AT;
            ColumnValues row = columns;
            // A fresh GUID is made for each insert. mGUID is not updated here, so GUID() keeps its
            // old value until the row is loaded again.
            row.emplace_back("PlateGeometryUID", Variant(util->CreateGUID()));
            run_as_unit(archive, [&] {
                // The new id is stored on the object, so a later save with Sovrascrivi targets
                // this row.
                m_IdGeometriaLamiera = insert_with_new_id(archive, "Tbl_GeometrieLamiera", "IdGeometriaLamiera", row);
                return true;
            });
        }
        // The result is set only after a successful write; every reported failure returns the
        // initial 0.
        result = m_IdGeometriaLamiera;
    } catch (...) {
        trap.report();
    }
    return result;
}

}  // namespace lamiere::module
