// The copy of a delivered model into the CUSTOMER archive, with everything it depends on: its
// manufacturer, series, series-typology link, geometry, the geometry's correlation rows and the
// model's calibration factors. Rows already in the CUSTOMER archive are reused.
#include <algorithm>
#include <cctype>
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

// Overwrites the destination row whose `key` is `id` with the source row and the overrides; the
// key stays. Column names come from the archive's own tables, and are checked all the same.
void refresh_row(const IRecordset& src, IConnection& dst, const std::string& table, const std::string& key,
                 std::int32_t id, const Overrides& overrides) {
    Overrides withKey = overrides;
    withKey[key] = Variant();
    auto row = row_values(src, dst, table, withKey);
    std::string sql = "UPDATE " + table + " SET ";
    Args params;
    for (const auto& [column, value] : row) {
        if (to_upper(column) == to_upper(key)) continue;
        const bool plain = !column.empty() && std::all_of(column.begin(), column.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_';
        });
        if (!plain) throw std::runtime_error("Unexpected column name in " + table);
        sql += (params.empty() ? "" : ", ") + column + " = ?";
        params.push_back(value);
    }
    if (params.empty()) return;
    params.push_back(Variant(id));
    dst.execute(sql + " WHERE " + key + " = ?", params);
}

bool has_row(IConnection& conn, const std::string& sql, const Args& params) {
    auto rs = conn.open(sql, params, CursorType::Static);
    return !rs->eof();
}
}  // namespace

namespace {
// What identifies the model to copy.
struct CopiedModel {
    std::string guid, geometryGuid;
    std::int32_t maker, series, typology;
};

// The rows of the delivered archive a copy takes, each open on its first row.
struct SourceRows {
    std::unique_ptr<IRecordset> costr, serie, geom, model, par, pol, surr, fat;
    std::string geomName, modelName;
};

// True when the CUSTOMER archive holds a copy of the model under another id than `DestId`.
bool copied_elsewhere(IConnection& dst, const CopiedModel& m, std::int32_t DestId) {
    auto rs = dst.open("SELECT * FROM Tbl_Lamiere WHERE OriginalGUID = ?", {m.guid}, CursorType::Static);
    return !rs->eof() && rs->field("IDEvPlate").toInt() != DestId;
}

// The model's rows and everything it depends on; false when one of them is missing.
bool read_source_rows(IConnection& src, const CopiedModel& m, SourceRows& r) {
    const std::string kind = duty_kind(m.typology);
    r.costr = src.open("SELECT * From Tbl_Costruttori WHERE (IdCostruttore=?);", {m.maker}, CursorType::Static);
    if (r.costr->eof()) return false;
    r.serie = src.open("SELECT * From Tbl_Serie WHERE (IdCostruttore=? AND IdSerie=?);", {m.maker, m.series},
                       CursorType::Static);
    if (r.serie->eof()) return false;
    if (!has_row(src, "SELECT * From Tbl_RelazioneSerieTipologia WHERE (IdTipologia=? AND IdSerie=?);", {m.typology, m.series}))
        return false;
    r.geom = src.open("SELECT * From Tbl_GeometrieLamiera WHERE (PlateGeometryUID=?);", {m.geometryGuid}, CursorType::Static);
    if (r.geom->eof()) return false;
    r.model = src.open("SELECT * From Tbl_Lamiere WHERE (PlateUID=?);", {m.guid}, CursorType::Static);
    if (r.model->eof()) return false;
    r.geomName = r.geom->field("Descrizione").toString();
    r.modelName = r.model->field("Description").toString();
    const Args byGeometry{r.geomName, kind};
    r.par = src.open("SELECT * From Tbl_TabellaParametri WHERE (Descrizione=? AND TipoLamiera=?);", byGeometry,
                     CursorType::Static);
    r.pol = src.open("SELECT * From Tbl_TabellaPolinomiali WHERE (Descrizione=? AND TipoLamiera=?);", byGeometry,
                     CursorType::Static);
    r.surr = src.open("SELECT * From Tbl_TabellaSurriscaldamento WHERE (Descrizione=? AND TipoLamiera=?);", byGeometry,
                      CursorType::Static);
    r.fat = src.open("SELECT * From Tbl_FattoriScambiatori WHERE (Scambiatore=? AND IdTipo=?);", {r.modelName, m.typology},
                     CursorType::Static);
    return true;
}

// The id of the CUSTOMER row `select` finds, or of a copy of the source row added there.
template <class Copy>
std::int32_t reuse_or_copy(IConnection& dst, const char* select, const Args& key, const char* idColumn, Copy copy) {
    auto rs = dst.open(select, key, CursorType::Static);
    if (!rs->eof()) return rs->field(idColumn).toInt();
    return copy();
}

// Writes the copy: rows already in the CUSTOMER archive are reused, the others added with ids of
// their own.
void write_copy(IConnection& dst, const CopiedModel& m, SourceRows& r, ICoreUtilities& util) {
    const std::string kind = duty_kind(m.typology);
    const std::int32_t costr = reuse_or_copy(dst, "SELECT * From Tbl_Costruttori WHERE (Costruttore=?);",
                                             {r.costr->field("Costruttore")}, "IdCostruttore",
                                             [&] { return copy_row(*r.costr, dst, "Tbl_Costruttori", "IdCostruttore"); });
    const std::int32_t serie = reuse_or_copy(
        dst, "SELECT * From Tbl_Serie WHERE (IdCostruttore=? AND Serie=?);", {costr, r.serie->field("Serie")}, "IdSerie",
        [&] { return copy_row(*r.serie, dst, "Tbl_Serie", "IdSerie", {{"IdCostruttore", Variant(costr)}}); });
    if (!has_row(dst, "SELECT * From Tbl_RelazioneSerieTipologia WHERE (IdTipologia=? AND IdSerie=?);", {m.typology, serie}))
        dst.execute("INSERT INTO Tbl_RelazioneSerieTipologia (IdSerie, IdTipologia) VALUES (?, ?)", {serie, m.typology});
    const std::int32_t geom = reuse_or_copy(
        dst, "SELECT * From Tbl_GeometrieLamiera WHERE (PlateGeometryUID=?);", {m.geometryGuid}, "IdGeometriaLamiera",
        [&] { return copy_row(*r.geom, dst, "Tbl_GeometrieLamiera", "IdGeometriaLamiera", {{"IdSerie", Variant(serie)}}); });
    const Args byGeometry{r.geomName, kind};
    // Parameter and polynomial rows: every refrigerant's row, not only the first.
    if (!has_row(dst, "SELECT * From Tbl_TabellaParametri WHERE (Descrizione=? AND TipoLamiera=?);", byGeometry))
        copy_rows(*r.par, dst, "Tbl_TabellaParametri", "IdTableParametri");
    if (!has_row(dst, "SELECT * From Tbl_TabellaPolinomiali WHERE (Descrizione=? AND TipoLamiera=?);", byGeometry))
        copy_rows(*r.pol, dst, "Tbl_TabellaPolinomiali", "");
    const Overrides modelOverrides{{"IdGeometriaLamiera", Variant(geom)},
                                   {"IdSerie", Variant(serie)},
                                   {"OriginalGUID", r.model->field("PlateUID")},
                                   {"OriginalLastModified", r.model->field("LastModified")},
                                   {"LastModified", Variant(util.Date2DateDBSTR())}};
    auto copy = dst.open("SELECT IDEvPlate, Description From Tbl_Lamiere WHERE (OriginalGUID=?);", {m.guid},
                         CursorType::Static);
    if (copy->eof()) {
        copy_row(*r.model, dst, "Tbl_Lamiere", "IDEvPlate", modelOverrides);
    } else {
        // An update of an earlier copy: the delivered model row and its factor sets replace the
        // copy's, which keeps its id so that what refers to it still does.
        refresh_row(*r.model, dst, "Tbl_Lamiere", "IDEvPlate", copy->field(0).toInt(), modelOverrides);
        for (const auto& name : {copy->field(1).toString(), r.modelName})
            dst.execute("DELETE FROM Tbl_FattoriScambiatori WHERE Scambiatore = ? AND IdTipo = ?", {name, m.typology});
    }
    if (!has_row(dst, "SELECT * From Tbl_FattoriScambiatori WHERE (Scambiatore=? AND IdTipo=?);", {r.modelName, m.typology}))
        copy_rows(*r.fat, dst, "Tbl_FattoriScambiatori", "IdFattoriScambiatore");
    if (!has_row(dst, "SELECT * From Tbl_TabellaSurriscaldamento WHERE (Descrizione=? AND TipoLamiera=?);", byGeometry))
        copy_rows(*r.surr, dst, "Tbl_TabellaSurriscaldamento", "IdTableSurr");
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
        const CopiedModel model{m_GUID, m_Geometria->GUID(), m_idCostruttore, m_IdSerie, m_IdTipo};
        AT;
        if (copied_elsewhere(*dst, model, DestId)) return false;
        AT;
        SourceRows rows;
        if (!read_source_rows(*src, model, rows)) return false;
        auto util = m_ctx->utilities();
        // Everything below is one unit in the CUSTOMER archive: a failure half way leaves it as
        // it was, and a copy that another writer got in the way of runs again.
        return run_as_unit(*dst, [&] {
            // A concurrent copy may have landed this model meanwhile.
            if (copied_elsewhere(*dst, model, DestId)) return false;
            write_copy(*dst, model, rows, *util);
            return true;
        });
    } catch (...) {
        trap.report();
    }
    return false;
}

}  // namespace lamiere::module
