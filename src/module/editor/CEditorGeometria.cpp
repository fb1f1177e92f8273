// The geometry page: showing, adding and saving a plate geometry of the current typology.
#include "module/editor/CEditorGeometria.h"

#include <cmath>
#include <stdexcept>

#include "module/archive/CGlobale.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/shell/error_trap.h"
#include "module/shell/new_id.h"
#include "module/shell/write_transaction.h"
#include "module/util/catalogue_name.h"
#include "module/util/number_text.h"

namespace lamiere::module {

namespace {
// The geometry fields and their archive columns, in the order they are saved.
const std::pair<int, const char*> kColumns[] = {
    {3, "PlateSurface"},          {4, "PlateThickness"},           {5, "PlateLenght"},
    {6, "PlateWidth"},            {7, "PlateChannel"},             {8, "PlateAngle"},
    {18, "PrimaryInletConnection"}, {20, "PrimaryOutletConnection"}, {19, "SecondaryInletConnection"},
    {21, "SecondaryOutletConnection"}, {32, "CH_Turbolento"},      {33, "CH_Laminare"},
    {35, "Y_Turbolento"},         {36, "Y_Laminare"},              {34, "ReynoldsMinimo"},
    {37, "CH_Turbolento_fa"},     {39, "CH_Laminare_fa"},          {38, "Y_Turbolento_fa"},
    {40, "Y_Laminare_fa"},        {41, "ReynoldsMinimo_fa"},
};

// Duty-kind codes indexed by typology key. Entry 0 and any key outside 1..4 give an empty code,
// and CaricaGeometrieGlobali lists nothing for an empty code.
const char* const kCodes[] = {"", "FLUI", "VAPO", "COND", "EVAP"};

// Whether the archive's geometry table has a column: older archives lack some of the friction ones.
bool has_column(IConnection& conn, const char* column) {
    try {
        // WHERE 1 = 0 returns no rows, so the query tests only whether the column exists: a column
        // the table lacks makes the open fail, and the catch turns that into false.
        conn.open(std::string("SELECT ") + column + " FROM Tbl_GeometrieLamiera WHERE 1 = 0", {}, CursorType::ForwardOnly);
        return true;
    } catch (...) {
        return false;
    }
}
}  // namespace

const std::vector<int>& CEditorGeometria::geometryFields() {
    // Built once, on the first call, from kColumns, so the entries keep the order in which
    // SalvaGeometria writes them.
    static const std::vector<int> entries = [] {
        std::vector<int> v;
        for (const auto& c : kColumns) v.push_back(c.first);
        return v;
    }();
    return entries;
}

CEditorGeometria::CEditorGeometria(ModuleContextPtr context)
    : m_ctx(std::move(context)), geometry_(std::make_shared<CGeometriaLamiera>(m_ctx)) {
    // VP1 has one row per polynomial coefficient: showTables writes coefficients 1..12 into rows
    // 0..11 of column 1.
    grids_[Griglia::VP1] = std::make_shared<MemoryGrid>(12, 2);
    grids_[Griglia::VR1] = std::make_shared<MemoryGrid>(12, 2);
    // VR2 and VR3 receive pasted test points, so they are given room for 500 rows. VR4's 50 rows
    // are resized by showTables to fit the parameter table.
    grids_[Griglia::VR2] = std::make_shared<MemoryGrid>(500, 4);
    grids_[Griglia::VR3] = std::make_shared<MemoryGrid>(500, 5);
    grids_[Griglia::VR4] = std::make_shared<MemoryGrid>(50, 5);
}

CEditorGeometria::~CEditorGeometria() = default;

void CEditorGeometria::say(const std::string& text) const {
    // The host's message callback is used when one is set; otherwise the text goes to the context.
    if (dialogs_.message) dialogs_.message(text);
    else m_ctx->show(text);
}

bool CEditorGeometria::confirmed() {
    bool asked = false;
    // ConfermaModificaArchivio returns true when the write must not go ahead, so its result is
    // negated. The asked flag is local and starts false on each call.
    return !ConfermaModificaArchivio(*m_ctx, dialogs_, archive_, asked);
}

IConnection& CEditorGeometria::archive() const {
    // archive_ holds only 0 or 1: 0 reads the standard archive and 1 reads the customer one.
    return *m_ctx->connection(archive_ == 0 ? Archive::Standard : Archive::Customer);
}

// An empty field counts as 0. Text that is not a number throws, and the caller's ErrorTrap catch
// reports it, so a save stops before its write.
double CEditorGeometria::number(const std::string& text) const {
    if (text.empty()) return 0.0;
    if (!IsNumericText(text)) throw std::invalid_argument("Type mismatch: '" + text + "' is not a number");
    return TextToDouble(text, true);
}

// at() throws for a grid missing from the map; the constructor creates all five.
MemoryGrid& CEditorGeometria::grid(Griglia g) { return *grids_.at(g); }

std::string CEditorGeometria::DatiOutput(int entry) const {
    auto it = fields_.find(entry);
    return it == fields_.end() ? std::string() : it->second;
}

// --- selection ----------------------------------------------------------------------------------

void CEditorGeometria::SmartUI3_Click(int archiveKey) {
    // Any nonzero key becomes 1. The catalogue's current archive is switched too, before the
    // geometry list is reloaded from it.
    archive_ = archiveKey == 0 ? 0 : 1;
    CGlobale(m_ctx).SetArchivio(archive_);
    CaricaGeometrieGlobali();
}

void CEditorGeometria::TipologieScamb_Click(int typologyKey) {
    typologyKey_ = typologyKey;
    typologyCode_ = typologyKey >= 1 && typologyKey <= 4 ? kCodes[typologyKey] : "";
    CaricaGeometrieGlobali();
}

// The list and the selection are cleared before the typology check. With no typology code, the
// page is left with an empty list and index -1.
void CEditorGeometria::CaricaGeometrieGlobali() {
    ErrorTrap trap(*m_ctx, "frmScambiatore.CaricaGeometrieGlobali");
    try {
        geometries_.clear();
        index_ = -1;
        if (typologyCode_.empty()) return;
        AT;
        CGlobale catalogue(m_ctx);
        catalogue.SetArchivio(archive_);
        if (auto list = catalogue.ListaGoemetrie(-1, typologyCode_))
            for (const auto& e : list->entries()) geometries_.emplace_back(e.id, e.description);
    } catch (...) {
        trap.report();
    }
}

// Linear search by id. The match's position goes through OroCombo1_Click, so the page loads as if
// the user had picked it.
bool CEditorGeometria::selectGeometryById(std::int32_t id) {
    for (std::size_t i = 0; i < geometries_.size(); ++i)
        if (geometries_[i].first == id) {
            OroCombo1_Click(static_cast<int>(i));
            return true;
        }
    return false;
}

void CEditorGeometria::OroCombo1_Click(int index) {
    ErrorTrap trap(*m_ctx, "frmScambiatore.OroCombo1_Click");
    try {
        // The old details are cleared first, so an index outside the list leaves an empty page
        // with index_ set to -1.
        PulisciDettagliGeometria();
        index_ = index >= 0 && index < static_cast<int>(geometries_.size()) ? index : -1;
        if (index_ < 0) return;
        AT;
        // A fresh record each time: the tables it loads are cached by key, and a save may have
        // changed what the archive holds under the same key.
        geometry_ = std::make_shared<CGeometriaLamiera>(m_ctx);
        // The id finds the geometry row. The name, together with typology and refrigerant, keys
        // the factor and parameter tables.
        const auto& [id, name] = geometries_[static_cast<std::size_t>(index_)];
        geometry_->LoadGeometriaLamiera(archive(), Variant(id), typologyKey_);
        geometry_->LoadFattoriGeometriaLamiera(archive(), name, typologyKey_, refrigerantId_);
        geometry_->LoadParametriGeometriaLamiera(archive(), name, typologyKey_, refrigerantId_);
        AT;
        showGeometry();
        showTables();
    } catch (...) {
        trap.report();
    }
}

void CEditorGeometria::showGeometry() {
    // The fields are read from the archive row, filtered by the typology code as well. A geometry
    // of another duty kind gives no row, and its fields stay cleared.
    auto rs = archive().open("SELECT * FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = ? AND TipoLamiera = ?",
                             {Variant(geometry_->IdGeometriaLamiera()), Variant(typologyCode_)}, CursorType::Static);
    if (rs->eof()) return;
    for (const auto& [entry, column] : kColumns) {
        try {
            const Variant& v = rs->field(column);
            // A null column is shown as "0".
            fields_[entry] = v.isNull() ? std::string("0") : DoubleToText(v.toDouble());
        } catch (...) {
            fields_[entry] = "0";  // a column this archive does not have
        }
    }
}

void CEditorGeometria::showTables() {
    auto& vp1 = grid(Griglia::VP1);
    // The polynomial coefficients go into VP1 only when usaPol_ is 1 or 2; otherwise VP1 keeps the
    // rows that PulisciDettagliGeometria emptied.
    if (usaPol_ == 1 || usaPol_ == 2)
        for (int i = 1; i <= 12; ++i) vp1.setTextMatrix(i - 1, 1, DoubleToText(geometry_->B0(i)));
    auto& vr4 = grid(Griglia::VR4);
    // Shrinking to 1 row drops the old data rows and keeps row 0. The grid then grows to nRighe +
    // 1 rows with a minimum of 50: nRighe 60 gives 61 rows, nRighe 10 gives 50.
    vr4.setRows(1);
    vr4.setRows(std::max(50, geometry_->nRighe + 1));
    for (std::int32_t i = 1; i <= geometry_->nRighe; ++i) {
        vr4.setTextMatrix(i, 0, std::to_string(i));
        vr4.setTextMatrix(i, 1, DoubleToText(geometry_->NPP(i)));
        vr4.setTextMatrix(i, 2, DoubleToText(geometry_->XPP(i)));
        vr4.setTextMatrix(i, 3, DoubleToText(geometry_->YPP(i)));
        vr4.setTextMatrix(i, 4, DoubleToText(geometry_->RPP(i)));
    }
}

void CEditorGeometria::PulisciDettagliGeometria() {
    // Clears the geometry fields listed here.
    for (int entry : {3, 4, 5, 6, 7, 8, 18, 19, 20, 21, 32, 33, 34, 35, 36}) fields_[entry].clear();
    // Setting the rows to 0 and back to the old count empties the cells and keeps each grid's
    // size.
    for (auto& [g, grid] : grids_) {
        const auto rows = grid->Rows();
        grid->setRows(0);
        grid->setRows(rows);
    }
    erreQuadro_.clear();
}

// --- geometry -----------------------------------------------------------------------------------

bool CEditorGeometria::XPButton201_Click() {
    // Without an inputBox callback the name is empty, and the call returns false.
    const std::string name = dialogs_.inputBox ? dialogs_.inputBox("Nome nuova geometria lamiera:", "Nuova geometria") : "";
    return !name.empty() && NuovaGeometria(name);
}

bool CEditorGeometria::NuovaGeometria(const std::string& name) {
    ErrorTrap trap(*m_ctx, "frmScambiatore.XPButton201_Click");
    try {
        AT;
        if (name.empty() || typologyCode_.empty()) return false;
        check_catalogue_name(name, "geometry");
        IConnection& conn = archive();
        // The name check and the insert run in one unit. The lambda's false means a duplicate, and
        // nothing is inserted.
        bool added = run_as_unit(conn, [&] {
            auto rs = conn.open("SELECT IdGeometriaLamiera From Tbl_GeometrieLamiera WHERE (Descrizione=? AND TipoLamiera=?);",
                                {Variant(name), Variant(typologyCode_)}, CursorType::ForwardOnly);
            if (!rs->eof()) return false;
            // The reader is released before the insert runs on the same connection.
            rs.reset();
            // The new row gets a fresh GUID and the series set with setSeries; that series is -1
            // when setSeries was never called.
            insert_with_new_id(conn, "Tbl_GeometrieLamiera", "IdGeometriaLamiera",
                               {{"Descrizione", Variant(name)}, {"PlateGeometryUID", Variant(m_ctx->utilities()->CreateGUID())},
                                {"IdSerie", Variant(seriesId_)}, {"TipoLamiera", Variant(typologyCode_)}});
            return true;
        });
        if (!added) {
            say("Attenzione: esiste già una geometria con questo nome nella tipologia corrente!");
            return false;
        }
        AT;
        // The list is reloaded and the new geometry is selected by name. The duplicate check keeps
        // names unique within the typology.
        CaricaGeometrieGlobali();
        for (std::size_t i = 0; i < geometries_.size(); ++i)
            if (geometries_[i].second == name) OroCombo1_Click(static_cast<int>(i));
        return true;
    } catch (...) {
        trap.report();
    }
    return false;
}

bool CEditorGeometria::XPButton206_Click() { return confirmed() && SalvaGeometria(); }

bool CEditorGeometria::SalvaGeometria() {
    ErrorTrap trap(*m_ctx, "frmScambiatore.SalvaGeometria");
    try {
        AT;
        // Without a selected geometry, nothing is saved.
        if (index_ < 0) return false;
        const std::int32_t id = geometries_[static_cast<std::size_t>(index_)].first;
        IConnection& conn = archive();
        std::string sql = "UPDATE Tbl_GeometrieLamiera SET ";
        Args values;
        for (const auto& [entry, column] : kColumns) {
            // Columns this archive lacks are left out of the UPDATE, and each save checks them
            // again.
            if (!has_column(conn, column)) continue;
            // A field that is not a number throws here, before the unit runs, so nothing is
            // written.
            const double v = number(DatiOutput(entry));
            // A comma goes before each column but the first, as in "SET PlateSurface = ?,
            // PlateThickness = ?".
            sql += std::string(values.empty() ? "" : ", ") + column + " = ?";
            // Entry 8 (PlateAngle) is stored as a rounded integer: lround gives 29.6 → 30 and 29.5
            // → 30.
            values.push_back(entry == 8 ? Variant(static_cast<int>(std::lround(v))) : Variant(v));
        }
        sql += " WHERE TipoLamiera = ? AND IdGeometriaLamiera = ?";
        // The last two values follow the order of the WHERE placeholders: typology code, then id.
        values.emplace_back(typologyCode_);
        values.emplace_back(id);
        AT;
        // Only exactly one updated row counts as written. Zero rows means the geometry has gone
        // from the archive.
        const bool written = run_as_unit(conn, [&] { return conn.execute(sql, values) == 1; });
        if (!written)
            say("La geometria " + geometries_[static_cast<std::size_t>(index_)].second + " (" + std::to_string(id) +
                ") non esiste più nell'archivio: nulla è stato salvato.");
        return written;
    } catch (...) {
        trap.report();
    }
    return false;
}

}  // namespace lamiere::module
