// The geometry page's tables: the polynomial and the parameter table derived from test points,
// tried on a point, saved; and the clipboard of the grids.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "module/editor/CEditorGeometria.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/shell/error_trap.h"
#include "module/shell/new_id.h"
#include "module/shell/write_transaction.h"
#include "module/util/number_text.h"

namespace lamiere::module {

namespace {
/// A derivation that cannot go on, with the reason the user reads.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Appends the number without padding: 1 gives "B01", but 12 gives "B012".
std::string coefficient_column(int i) { return "B0" + std::to_string(i); }
}  // namespace

// Column 3 (and 4) of the test points: the power per channel and channel section, as it is or
// as logarithms. The data end at the first row whose column 1 is empty; the grid is cut there.
std::vector<double> CEditorGeometria::channelFlux(MemoryGrid& g, bool logarithms) {
    // Width and channel depth in mm are converted to metres; 100 mm by 2 mm gives 0.1 × 0.002 =
    // 0.0002 m². The !(> 0) test also rejects NaN.
    const double section_m2 = geometry_->PlateWidth()->value("mm") / 1000.0 * (geometry_->PlateChannel()->value("mm") / 1000.0);
    if (!(section_m2 > 0)) throw Refused("The geometry has no channel section: its width or channel depth is 0");
    // Test points start at row 2.
    std::int32_t r = 2;
    std::vector<double> flux;
    for (; r < g.Rows() && !g.TextMatrix(r, 1).empty(); ++r) {
        const std::string where = "Row " + std::to_string(r - 1) + " of the test points";
        // Channels per circuit: half the plates less the two end plates, halves to even.
        const double channels = std::nearbyint((g.ValueMatrix(r, 0) - 2.0) / 2.0);
        if (channels <= 0)
            throw Refused(where + " has " + g.TextMatrix(r, 0) + " plates: an exchanger needs at least 3 to have a channel");
        // For example, 10 in column 1 with 9 channels and 0.0002 m² gives 10 × 1000 / 9 / 0.0002 ≈
        // 5 555 556.
        double value = g.ValueMatrix(r, 1) * 1000.0 / channels / section_m2;
        if (logarithms) {
            const double measured = g.ValueMatrix(r, 2);
            if (!(value > 0) || !(measured > 0)) throw Refused(where + ": a logarithm needs values above 0");
            value = std::log10(value);
            // Column 4 gets log10 of the measured column 2, beside the logarithm of the flux
            // written in column 3.
            g.setTextMatrix(r, 4, DoubleToText(std::log10(measured)));
        }
        g.setTextMatrix(r, 3, DoubleToText(value));
        flux.push_back(value);
    }
    // Rows after the last data row are cut, so the grid holds exactly the points that were read.
    g.setRows(r);
    return flux;
}

// Typology 3 opens page 1 or 2 after usaPol_, and leaves the page as it was when usaPol_ is
// neither. Typology 4 always opens page 2, and other typologies change nothing.
void CEditorGeometria::ButtonRicava_Click(std::int32_t IdTipo) {
    if (IdTipo == 3) page_ = usaPol_ == 1 ? 1 : usaPol_ == 2 ? 2 : page_;
    else if (IdTipo == 4) page_ = 2;
}

// Fills the flux column of VR2 and has the geometry fit its coefficients. It then shows R² and
// writes the 12 coefficients into rows 0-11 of VR1. Returns R², or -1 when anything failed.
double CEditorGeometria::BRicava_Click() {
    ErrorTrap trap(*m_ctx, "frmScambiatore.BRicava_Click");
    try {
        AT;
        auto& vr2 = grid(Griglia::VR2);
        channelFlux(vr2, false);
        AT;
        // CaricaDaGriglia reports its failures instead of throwing, so a change in the failure
        // count is what marks a failed fit.
        const std::size_t failures = m_ctx->reportedFailures;
        const double r2 = geometry_->CaricaDaGriglia(vr2, 2);
        if (m_ctx->reportedFailures != failures) return -1.0;
        erreQuadro_ = DoubleToText(r2);
        auto& vr1 = grid(Griglia::VR1);
        for (std::int16_t i = 1; i <= 12; ++i) vr1.setTextMatrix(i - 1, 1, DoubleToText(geometry_->FattoriResa(i)));
        return r2;
    } catch (const Refused& e) {
        say(e.what());
    } catch (...) {
        trap.report();
    }
    return -1.0;
}

// Loads VR1's coefficients into the geometry before evaluating, so the geometry keeps them for
// later calculations.
void CEditorGeometria::XPButton2011_Click() {
    ErrorTrap trap(*m_ctx, "frmScambiatore.XPButton2011_Click");
    try {
        AT;
        auto& vr1 = grid(Griglia::VR1);
        for (std::int16_t i = 1; i <= 12; ++i) geometry_->setFattoriResa(i, vr1.ValueMatrix(i - 1, 1));
        const double hs = geometry_->CalcolaPolinomiale12(number(DatiOutput(kPolyPlates)), number(DatiOutput(kPolyPower)));
        fields_[kPolyResult] = DoubleToText(hs);
    } catch (...) {
        trap.report();
    }
}

// Same as XPButton2011_Click, but with VP1's coefficients and the fields of the use page.
void CEditorGeometria::XPButton2012_Click() {
    ErrorTrap trap(*m_ctx, "frmScambiatore.XPButton2012_Click");
    try {
        AT;
        auto& vp1 = grid(Griglia::VP1);
        for (std::int16_t i = 1; i <= 12; ++i) geometry_->setFattoriResa(i, vp1.ValueMatrix(i - 1, 1));
        const double hs = geometry_->CalcolaPolinomiale12(number(DatiOutput(kUsePlates)), number(DatiOutput(kUsePower)));
        fields_[kUseResult] = DoubleToText(hs);
    } catch (...) {
        trap.report();
    }
}

// Copies VR1's 12 coefficients into VP1 when VR1's first one is not empty, "0" or " ". A VP1 with
// any filled cell is overwritten only after a yes; without an askYesNo dialog it is not
// overwritten. The page returns to 0 in every case.
void CEditorGeometria::BEsci_Click() {
    auto& vr1 = grid(Griglia::VR1);
    auto& vp1 = grid(Griglia::VP1);
    const std::string first = vr1.TextMatrix(0, 1);
    if (!first.empty() && first != "0" && first != " ") {
        bool vp1Empty = true;
        for (int i = 0; i < 12; ++i) vp1Empty = vp1Empty && vp1.TextMatrix(i, 1).empty();
        bool overwrite = vp1Empty || (dialogs_.askYesNo && dialogs_.askYesNo("", "Attenzione sei sicuro di volere sovrascrivere ?"));
        if (overwrite)
            for (int i = 0; i < 12; ++i) vp1.setTextMatrix(i, 1, vr1.TextMatrix(i, 1));
    }
    page_ = 0;
}

// The save runs only when confirmed() is true.
bool CEditorGeometria::ButtonSave_Click() { return confirmed() && SalvaCoefficientiGeometria(); }

// Writes VP1's 12 coefficients as the single row keyed by name, typology and refrigerant,
// inserting it when absent and updating it otherwise. A failure is reported and gives false.
bool CEditorGeometria::SalvaCoefficientiGeometria() {
    ErrorTrap trap(*m_ctx, "frmScambiatore.SalvaCoefficientiGeometria");
    try {
        AT;
        if (index_ < 0) throw std::runtime_error("No geometry is selected");
        const std::string name = geometries_[static_cast<std::size_t>(index_)].second;
        auto& vp1 = grid(Griglia::VP1);
        Args b;
        for (int i = 0; i < 12; ++i) b.emplace_back(vp1.ValueMatrix(i, 1));
        const Args key{Variant(name), Variant(typologyCode_), Variant(refrigerantId_)};
        IConnection& conn = archive();
        AT;
        return run_as_unit(conn, [&] {
            auto rs = conn.open("SELECT Descrizione FROM Tbl_TabellaPolinomiali WHERE (Descrizione=? AND TipoLamiera=? AND IFreon=?);",
                                key, CursorType::ForwardOnly);
            const bool exists = !rs->eof();
            // Releases the cursor before the same connection writes.
            rs.reset();
            if (!exists) {
                ColumnValues row;
                for (int i = 1; i <= 12; ++i) row.emplace_back(coefficient_column(i), b[static_cast<std::size_t>(i - 1)]);
                row.emplace_back("TipoLamiera", key[1]);
                row.emplace_back("Descrizione", key[0]);
                row.emplace_back("IFreon", key[2]);
                insert_row(conn, "Tbl_TabellaPolinomiali", row);
                return true;
            }
            std::string sql = "UPDATE Tbl_TabellaPolinomiali SET ";
            for (int i = 1; i <= 12; ++i) sql += (i > 1 ? ", " : "") + coefficient_column(i) + " = ?";
            // Values follow the placeholders: the 12 coefficients of the SET, then Descrizione,
            // TipoLamiera and IFreon of the WHERE.
            Args values = b;
            values.insert(values.end(), key.begin(), key.end());
            conn.execute(sql + " WHERE Descrizione = ? AND TipoLamiera = ? AND IFreon = ?", values);
            return true;
        });
    } catch (...) {
        trap.report();
    }
    return false;
}

// Writes the logarithms into VR3 and clears VR4, then sizes VR4 to max(50, points / 2 + 1) rows:
// 120 points give 61 rows, 30 points give 50. The geometry derives the parameter table into VR4,
// and the result is true only when no failure was reported.
bool CEditorGeometria::XPButton2013_Click() {
    ErrorTrap trap(*m_ctx, "frmScambiatore.XPButton2013_Click");
    try {
        AT;
        auto& vr3 = grid(Griglia::VR3);
        const auto flux = channelFlux(vr3, true);
        auto& vr4 = grid(Griglia::VR4);
        vr4.setRows(1);
        vr4.setRows(std::max<std::int32_t>(50, static_cast<std::int32_t>(flux.size()) / 2 + 1));
        AT;
        const std::size_t failures = m_ctx->reportedFailures;
        geometry_->ParametriDaGriglia(vr3, vr4);
        return m_ctx->reportedFailures == failures;
    } catch (const Refused& e) {
        say(e.what());
    } catch (...) {
        trap.report();
    }
    return false;
}

// Evaluates the parameter table in VR4 at the plate count and value of the parameter page.
void CEditorGeometria::XPButton2015_Click() {
    ErrorTrap trap(*m_ctx, "frmScambiatore.XPButton2015_Click");
    try {
        AT;
        const double v = geometry_->CalcolaDaGriglia(number(DatiOutput(kParPlates)), number(DatiOutput(kParValue)),
                                                    grid(Griglia::VR4));
        fields_[kParResult] = DoubleToText(v);
    } catch (...) {
        trap.report();
    }
}

bool CEditorGeometria::XPButton2016_Click() { return confirmed() && SalvaParametriGeometria(); }

}  // namespace lamiere::module
