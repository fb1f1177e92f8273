// Copies of a series, or of a model, to another typology of the same archive: the evaporator and
// condenser versions of one family share their plates, so each is derived from the other.
#include <map>

#include "module/editor/FrmCreaSerie.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"
#include "module/shell/macro_guard.h"
#include "module/shell/new_id.h"
#include "module/shell/write_transaction.h"

namespace lamiere::module {

namespace {
// Every column of the open row except those named, which the caller sets.
ColumnValues row_except(const IRecordset& rs, std::initializer_list<const char*> skipped) {
    // Collects name and value pairs for every column of the open row except the skipped ones, so
    // the caller can append its own values for those columns without writing any column twice.
    ColumnValues row;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const std::string column = rs.fieldName(i);
        bool skip = false;
        // The match ignores case, so a skipped name of "TipoLamiera" still drops a column named
        // "tipolamiera".
        for (const char* s : skipped) skip = skip || to_upper(column) == to_upper(s);
        if (!skip) row.emplace_back(column, rs.field(i));
    }
    return row;
}

// The duty kind a geometry takes in the destination typology: an evaporator plate becomes a
// condenser one and the other way round; any other kind stays.
std::string converted_kind(const std::string& kind, std::int32_t IdTipoDest) {
    // Only destination typology 3 turns EVAP into COND, and only typology 4 turns COND into EVAP;
    // for example, kind "EVAP" copied to typology 4 stays "EVAP".
    if (IdTipoDest == 3 && kind == "EVAP") return "COND";
    if (IdTipoDest == 4 && kind == "COND") return "EVAP";
    return kind;
}

// The destination geometry of a source geometry: itself when its kind stays, otherwise a copy with
// the destination kind, stored once per source geometry.
std::int32_t destination_geometry(IConnection& conn, ICoreUtilities& util, std::int32_t source, std::int32_t IdTipoDest,
                                  std::map<std::int32_t, std::int32_t>& stored) {
    // Several models of one series can share a geometry, and the map makes sure that geometry is
    // copied only once per copyModels call.
    if (auto it = stored.find(source); it != stored.end()) return it->second;
    auto rs = conn.open("SELECT * FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = ?", {source}, CursorType::Static);
    // When the source row is missing or its kind stays the same, the source id itself is returned
    // and remembered.
    std::int32_t id = source;
    if (!rs->eof()) {
        const std::string kind = rs->field("TipoLamiera").toString();
        const std::string dest = converted_kind(kind, IdTipoDest);
        if (dest != kind) {
            // The id and the UID are left out, so the copy takes a fresh id from
            // insert_with_new_id and a new GUID, along with the converted kind.
            auto row = row_except(*rs, {"IdGeometriaLamiera", "TipoLamiera", "PlateGeometryUID"});
            row.emplace_back("TipoLamiera", Variant(dest));
            row.emplace_back("PlateGeometryUID", Variant(util.CreateGUID()));
            id = insert_with_new_id(conn, "Tbl_GeometrieLamiera", "IdGeometriaLamiera", row);
        }
    }
    stored[source] = id;
    return id;
}
}  // namespace

// Each model lands in its own series, linked to the destination typology; a model of the same
// name already there is written over rather than doubled.
std::vector<std::int32_t> FrmCreaSerie::copyModels(const std::vector<std::int32_t>& ids, std::int32_t IdTipoDest,
                                                   bool convert) {
    auto conn = m_ctx->connection(archive_from_number(database_));
    auto util = m_ctx->utilities();
    std::vector<std::int32_t> copies;
    // The whole loop runs as one unit on the archive `database_`; the copy list and the geometry
    // map start empty each time the body runs.
    run_as_unit(*conn, [&] {
        copies.clear();
        std::map<std::int32_t, std::int32_t> geometries;
        for (const std::int32_t id : ids) {
            auto rs = conn->open("SELECT * FROM Tbl_Lamiere WHERE IDEvPlate = ?", {id}, CursorType::Static);
            // Ids that have no model row are skipped without notice, so the result can be shorter
            // than `ids`.
            if (rs->eof()) continue;
            const Variant series = rs->field("IdSerie"), name = rs->field("Description");
            auto link = conn->open("SELECT IdSerie FROM Tbl_RelazioneSerieTipologia WHERE IdSerie = ? AND IdTipologia = ?",
                                   {series, IdTipoDest}, CursorType::Static);
            // The series is linked to the destination typology only when no such link exists yet,
            // so repeated copies add no duplicate link rows.
            if (link->eof())
                conn->execute("INSERT INTO Tbl_RelazioneSerieTipologia (IdSerie, IdTipologia) VALUES (?, ?)", {series, IdTipoDest});
            link->close();
            const std::int32_t sourceGeometry = rs->field("IdGeometriaLamiera").toInt();
            const std::int32_t geometry =
                convert ? destination_geometry(*conn, *util, sourceGeometry, IdTipoDest, geometries) : sourceGeometry;
            auto row = row_except(*rs, {"IDEvPlate", "IdTipo", "PlateUID", "IdGeometriaLamiera"});
            row.emplace_back("IdTipo", Variant(IdTipoDest));
            row.emplace_back("IdGeometriaLamiera", Variant(geometry));
            auto there = conn->open("SELECT IDEvPlate FROM Tbl_Lamiere WHERE Description = ? AND IdSerie = ? AND IdTipo = ?",
                                    {name, series, IdTipoDest}, CursorType::Static);
            // A model with the same Description, series and destination typology counts as already
            // there: only its geometry and PlateNumber are updated, and its id is returned in
            // place of a new row.
            if (!there->eof()) {
                const std::int32_t existing = there->field(0).toInt();
                conn->execute("UPDATE Tbl_Lamiere SET IdGeometriaLamiera = ?, PlateNumber = ? WHERE IDEvPlate = ?",
                              {geometry, rs->field("PlateNumber"), existing});
                copies.push_back(existing);
                continue;
            }
            row.emplace_back("PlateUID", Variant(util->CreateGUID()));
            copies.push_back(insert_with_new_id(*conn, "Tbl_Lamiere", "IDEvPlate", row));
        }
        // The body reports true only when at least one model was inserted or updated.
        return !copies.empty();
    });
    return copies;
}

// Asks about the loaded model's series by name, then copies every model of that series and
// typology in PlateNumber order with converted geometries. It returns the resulting ids, or an
// empty list on No, when there is no Yes/No service, or on error.
std::vector<std::int32_t> FrmCreaSerie::CopiaSerie(std::int32_t IdTipoDest, const std::string& NomeTipoDest) {
    ErrorTrap trap(*m_ctx, "FrmCreaSerie.CopiaSerie");
    std::vector<std::int32_t> copies;
    try {
        AT;
        if (!model_) throw std::runtime_error("No model was loaded");
        refuse_writes_during_macro(*m_ctx, "CopiaSerie");
        auto conn = m_ctx->connection(archive_from_number(database_));
        auto serie = conn->open("SELECT Serie FROM Tbl_Serie WHERE IdSerie = ?", {model_->IdSerie()}, CursorType::Static);
        // When no series row is found, the question shows an empty series name.
        const std::string name = serie->eof() ? "" : serie->field(0).toString();
        serie->close();
        if (!dialogs_.askYesNo ||
            !dialogs_.askYesNo("Lamiere", "Copiare la serie " + name + " in " + NomeTipoDest + "?"))
            return copies;
        AT;
        std::vector<std::int32_t> ids;
        auto models = conn->open("SELECT IDEvPlate FROM Tbl_Lamiere WHERE IdSerie = ? AND IdTipo = ? ORDER BY PlateNumber",
                                 {model_->IdSerie(), model_->IdTipo()}, CursorType::Static);
        for (; !models->eof(); models->moveNext()) ids.push_back(models->field(0).toInt());
        models->close();
        copies = copyModels(ids, IdTipoDest, true);
        if (dialogs_.message) dialogs_.message("Copia completata con successo!");
    } catch (...) {
        // On any exception the list is emptied, so the caller sees no copies, and the trap reports
        // the error.
        copies.clear();
        trap.report();
    }
    return copies;
}

// Copies only the loaded model and keeps its geometry. It returns the id of the new or overwritten
// row, or 0 when declined, when nothing was copied, or on error.
std::int32_t FrmCreaSerie::CopiaModello(std::int32_t IdTipoDest, const std::string& NomeTipoDest) {
    ErrorTrap trap(*m_ctx, "FrmCreaSerie.CopiaModello");
    try {
        AT;
        if (!model_) throw std::runtime_error("No model was loaded");
        refuse_writes_during_macro(*m_ctx, "CopiaModello");
        if (!dialogs_.askYesNo ||
            !dialogs_.askYesNo("Lamiere", "Copiare il modello selezionato in " + NomeTipoDest + "?"))
            return 0;
        AT;
        const auto copies = copyModels({model_->IdScambiatore()}, IdTipoDest, false);
        if (dialogs_.message) dialogs_.message("Copia completata con successo!");
        // copyModels got a single id, so it returns at most one.
        return copies.empty() ? 0 : copies.front();
    } catch (...) {
        trap.report();
    }
    return 0;
}

}  // namespace lamiere::module
