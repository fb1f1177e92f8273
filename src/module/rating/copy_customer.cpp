// The copy of a delivered model into the CUSTOMER archive, with everything it depends on: its
// manufacturer, series, series-typology link, geometry, the geometry's correlation rows and the
// model's calibration factors. Rows already in the CUSTOMER archive are reused.
#include <algorithm>
#include <map>
#include <stdexcept>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"
#include "module/shell/macro_guard.h"
#include "module/shell/new_id.h"
#include "module/shell/write_transaction.h"

namespace lamiere::module {

namespace {
using Overrides = std::map<std::string, Variant>;

std::string duty_kind(std::int32_t typology) {
    switch (typology) {
        case 1: return "FLUI";
        case 3: return "COND";
        case 4: return "EVAP";
        case 5: return "VAPO";
        default: return "";
    }
}

// The values of a destination row: every column of the source row the destination table has,
// then the overrides.
// Column names compare in any case: a server archive answers them in lower case.
ColumnValues row_values(const IRecordset& src, IConnection& dst, const std::string& table, const Overrides& overrides) {
    auto columns = dst.open("SELECT * FROM " + table + " WHERE 1 = 0", {}, CursorType::ForwardOnly);
    auto overridden = [&](const std::string& name) {
        for (const auto& o : overrides)
            if (to_upper(o.first) == to_upper(name)) return true;
        return false;
    };
    ColumnValues row;
    for (int i = 0; i < src.fieldCount(); ++i) {
        const std::string name = src.fieldName(i);
        if (overridden(name) || !columns->hasField(name)) continue;
        row.emplace_back(name, src.field(i));
    }
    for (const auto& [name, value] : overrides) row.emplace_back(name, value);
    return row;
}

// Adds a copy of the source row whose `key` takes the next free id of the destination, so that
// the copy never collides with the CUSTOMER archive's own rows; returns that id.
std::int32_t copy_row(const IRecordset& src, IConnection& dst, const std::string& table, const std::string& key,
                      const Overrides& overrides = {}) {
    Overrides withKey = overrides;
    withKey[key] = Variant();
    auto row = row_values(src, dst, table, withKey);
    row.erase(std::remove_if(row.begin(), row.end(), [&](const auto& c) { return c.first == key; }), row.end());
    return insert_with_new_id(dst, table, key, row);
}

// Copies every row of the source recordset; with a `key`, each takes the next free id.
void copy_rows(IRecordset& src, IConnection& dst, const std::string& table, const std::string& key) {
    if (src.eof() && src.bof()) return;
    for (src.moveFirst(); !src.eof(); src.moveNext()) {
        if (key.empty()) insert_row(dst, table, row_values(src, dst, table, {}));
        else copy_row(src, dst, table, key);
    }
}

bool has_row(IConnection& conn, const std::string& sql, const Args& params) {
    auto rs = conn.open(sql, params, CursorType::Static);
    return !rs->eof();
}
}  // namespace

bool CScambiatoreLamiere::CopyCustomer(std::int32_t DestId) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.CopyCustomer");
    try {
        refuse_writes_during_macro(*m_ctx, "CopyCustomer");
        AT;
        if (m_IdDatabase != 0) return false;
        auto src = m_ctx->connection(Archive::Standard);
        auto dst = m_ctx->customer();
        const std::string uid = m_GUID;
        const std::string kind = duty_kind(m_IdTipo);
        AT;
        {
            auto rs = dst->open("SELECT * FROM [Tbl_Lamiere] WHERE [OriginalGUID] = ?", {uid}, CursorType::Static);
            if (!rs->eof() && rs->field("IDEvPlate").toInt() != DestId) return false;
        }
        AT;
        auto sCostr = src->open("SELECT * From Tbl_Costruttori WHERE (IdCostruttore=?);", {m_idCostruttore}, CursorType::Static);
        if (sCostr->eof()) return false;
        auto sSerie = src->open("SELECT * From Tbl_Serie WHERE (IdCostruttore=? AND IdSerie=?);", {m_idCostruttore, m_IdSerie},
                                CursorType::Static);
        if (sSerie->eof()) return false;
        auto sLink = src->open("SELECT * From Tbl_RelazioneSerieTipologia WHERE (IdTipologia=? AND IdSerie=?);",
                               {m_IdTipo, m_IdSerie}, CursorType::Static);
        if (sLink->eof()) return false;
        auto sGeom = src->open("SELECT * From Tbl_GeometrieLamiera WHERE (PlateGeometryUID=?);", {m_Geometria->GUID()},
                               CursorType::Static);
        if (sGeom->eof()) return false;
        auto sModel = src->open("SELECT * From Tbl_Lamiere WHERE (PlateUID=?);", {uid}, CursorType::Static);
        if (sModel->eof()) return false;
        AT;
        const std::string geomName = sGeom->field("Descrizione").toString();
        const std::string modelName = sModel->field("Description").toString();
        auto sPar = src->open("SELECT * From Tbl_TabellaParametri WHERE (Descrizione=? AND TipoLamiera=?);", {geomName, kind},
                              CursorType::Static);
        auto sPol = src->open("SELECT * From Tbl_TabellaPolinomiali WHERE (Descrizione=? AND TipoLamiera=?);", {geomName, kind},
                              CursorType::Static);
        auto sSurr = src->open("SELECT * From Tbl_TabellaSurriscaldamento WHERE (Descrizione=? AND TipoLamiera=?);",
                               {geomName, kind}, CursorType::Static);
        auto sFat = src->open("SELECT * From Tbl_FattoriScambiatori WHERE (Scambiatore=? AND IdTipo=?);", {modelName, m_IdTipo},
                              CursorType::Static);

        // Everything below is one unit in the CUSTOMER archive: a failure half way leaves it as
        // it was, and a copy that another writer got in the way of runs again.
        return run_as_unit(*dst, [&] {
            // A concurrent copy may have landed this model meanwhile.
            {
                auto rs = dst->open("SELECT * FROM Tbl_Lamiere WHERE OriginalGUID = ?", {uid}, CursorType::Static);
                if (!rs->eof() && rs->field("IDEvPlate").toInt() != DestId) return false;
            }
            AT;  // manufacturer
            std::int32_t destCostr;
            {
                auto rs = dst->open("SELECT * From Tbl_Costruttori WHERE (Costruttore=?);", {sCostr->field("Costruttore")},
                                    CursorType::Static);
                if (!rs->eof()) {
                    destCostr = rs->field("IdCostruttore").toInt();
                } else {
                    destCostr = copy_row(*sCostr, *dst, "Tbl_Costruttori", "IdCostruttore");
                }
            }
            AT;  // series
            std::int32_t destSerie;
            {
                auto rs = dst->open("SELECT * From Tbl_Serie WHERE (IdCostruttore=? AND Serie=?);", {destCostr, sSerie->field("Serie")},
                                    CursorType::Static);
                if (!rs->eof()) {
                    destSerie = rs->field("IdSerie").toInt();
                } else {
                    destSerie = copy_row(*sSerie, *dst, "Tbl_Serie", "IdSerie", {{"IdCostruttore", Variant(destCostr)}});
                }
            }
            AT;  // series-typology link
            if (!has_row(*dst, "SELECT * From Tbl_RelazioneSerieTipologia WHERE (IdTipologia=? AND IdSerie=?);", {m_IdTipo, destSerie}))
                dst->execute("INSERT INTO Tbl_RelazioneSerieTipologia (IdSerie, IdTipologia) VALUES (?, ?)", {destSerie, m_IdTipo});
            AT;  // geometry
            std::int32_t destGeom;
            {
                auto rs = dst->open("SELECT * From Tbl_GeometrieLamiera WHERE (PlateGeometryUID=?);", {m_Geometria->GUID()},
                                    CursorType::Static);
                if (!rs->eof()) {
                    destGeom = rs->field("IdGeometriaLamiera").toInt();
                } else {
                    destGeom = copy_row(*sGeom, *dst, "Tbl_GeometrieLamiera", "IdGeometriaLamiera",
                                        {{"IdSerie", Variant(destSerie)}});
                }
            }
            AT;  // parameter rows
            if (!has_row(*dst, "SELECT * From Tbl_TabellaParametri WHERE (Descrizione=? AND TipoLamiera=?);", {geomName, kind}))
                copy_rows(*sPar, *dst, "Tbl_TabellaParametri", "IdTableParametri");
            AT;  // polynomial rows: every refrigerant's row, not only the first
            if (!has_row(*dst, "SELECT * From Tbl_TabellaPolinomiali WHERE (Descrizione=? AND TipoLamiera=?);", {geomName, kind}))
                copy_rows(*sPol, *dst, "Tbl_TabellaPolinomiali", "");
            AT;  // model
            if (!has_row(*dst, "SELECT * From Tbl_Lamiere WHERE (OriginalGUID=?);", {uid})) {
                auto util = m_ctx->utilities();
                copy_row(*sModel, *dst, "Tbl_Lamiere", "IDEvPlate",
                         {{"IdGeometriaLamiera", Variant(destGeom)},
                          {"IdSerie", Variant(destSerie)},
                          {"OriginalGUID", sModel->field("PlateUID")},
                          {"OriginalLastModified", sModel->field("LastModified")},
                          {"LastModified", Variant(util->Date2DateDBSTR())}});
            }
            AT;  // calibration factors
            if (!has_row(*dst, "SELECT * From Tbl_FattoriScambiatori WHERE (Scambiatore=? AND IdTipo=?);", {modelName, m_IdTipo}))
                copy_rows(*sFat, *dst, "Tbl_FattoriScambiatori", "IdFattoriScambiatore");
            AT;  // superheat rows
            if (!has_row(*dst, "SELECT * From Tbl_TabellaSurriscaldamento WHERE (Descrizione=? AND TipoLamiera=?);", {geomName, kind}))
                copy_rows(*sSurr, *dst, "Tbl_TabellaSurriscaldamento", "IdTableSurr");
            return true;
        });
    } catch (...) {
        trap.report();
    }
    return false;
}

}  // namespace lamiere::module
