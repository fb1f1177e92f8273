#include "module/archive/CGlobale.h"

#include <vector>
#include <stdexcept>

#include "module/shell/error_trap.h"
#include "module/shell/macro_guard.h"
#include "module/util/catalogue_name.h"
#include "module/shell/write_transaction.h"
#include "module/shell/new_id.h"

namespace lamiere::module {

CGlobale::CGlobale(ModuleContextPtr context) : m_ctx(std::move(context)) {
    defineProperty("ObjectType", [this](const Args&) { return Variant(ObjectType()); });
    defineMethod("GetLastError", [this](Args&) { return Variant(GetLastError()); });
    defineMethod("SetArchivio", [this](Args& a) { return Variant(SetArchivio(a.at(0).toInt())); });
    defineMethod("ListaTipologie", [this](Args&) { return Variant(ListaTipologie()); });
    defineMethod("ListaCostruttori", [this](Args&) { return Variant(ListaCostruttori()); });
    defineMethod("ListaSerie", [this](Args& a) { return Variant(ListaSerie(a.at(0).toString(), a.at(1).toInt())); });
    defineMethod("ListaModelliScambiatori",
                 [this](Args& a) { return Variant(ListaModelliScambiatori(a.at(0).toInt(), a.at(1).toInt())); });
    defineMethod("ListaGoemetrie", [this](Args& a) {
        std::int32_t serie = a.size() > 0 && !a[0].isEmpty() ? a[0].toInt() : -1;
        std::string kind = a.size() > 1 && !a[1].isEmpty() ? a[1].toString() : std::string();
        return Variant(ListaGoemetrie(serie, kind));
    });
    defineMethod("AddCostr", [this](Args& a) { return Variant(AddCostr(a.at(0).toString())); });
    defineMethod("addSerie",
                 [this](Args& a) { return Variant(addSerie(a.at(0).toString(), a.at(1).toInt(), a.at(2).toInt())); });
    defineMethod("addModel",
                 [this](Args& a) { return Variant(addModel(a.at(0).toString(), a.at(1).toInt(), a.at(2).toInt())); });
    defineMethod("renameSerie", [this](Args& a) {
        renameSerie(a.at(0).toInt(), a.at(1).toString());
        return Variant();
    });
    defineMethod("DelSerie", [this](Args& a) {
        DelSerie(a.at(0).toInt(), a.at(1).toInt());
        return Variant();
    });
    defineMethod("DelCostruttore", [this](Args& a) {
        DelCostruttore(a.at(0).toInt(), a.at(1).toInt());
        return Variant();
    });
    defineMethod("DelModello", [this](Args& a) {
        DelModello(a.at(0).toInt());
        return Variant();
    });
}

std::string CGlobale::SetArchivio(std::int32_t Arc) {
    ErrorTrap trap(*m_ctx, "CGlobale.SetArchivio");
    std::string result;
    try {
        AT;
        if (Arc == 0) {
            m_ctx->current = m_ctx->connection(Archive::Standard);
            result = "STANDARD";
        } else {
            // A CUSTOMER archive that is not there must not leave the STANDARD one current.
            m_ctx->current.reset();
            m_ctx->current = m_ctx->customer();
            result = "CLIENTE";
        }
    } catch (...) {
        trap.report();
    }
    return result;
}

DatoListPtr CGlobale::RicavaLista(const std::string& sql, const Args& params) {
    auto list = std::make_shared<DatoList>();
    // Lists are read once, front to back.
    auto rs = current().open(sql, params, CursorType::ForwardOnly);
    const bool withUid = rs->fieldCount() >= 3;
    auto text = [](const Variant& v) {
        if (const std::string* s = v.stringIf()) return *s;
        return v.isNull() ? std::string() : v.toString();
    };
    for (; !rs->eof(); rs->moveNext())
        list->Add(rs->field(0).toInt(), text(rs->field(1)), withUid ? text(rs->field(2)) : std::string());
    rs->close();
    return list;
}

// Lists follow the key, or the plate count for models, the same on both engines.
DatoListPtr CGlobale::ListaTipologie() {
    ErrorTrap trap(*m_ctx, "CGlobale.ListaTipologie");
    DatoListPtr result = std::make_shared<DatoList>();
    try {
        AT;
        m_SqlTipologie = "SELECT IdTipologia, Descrizione FROM Tbl_Tipologie ORDER BY IdTipologia;";
        AT;
        result = RicavaLista(m_SqlTipologie);
    } catch (...) {
        trap.report();
    }
    return result;
}

DatoListPtr CGlobale::ListaCostruttori() {
    ErrorTrap trap(*m_ctx, "CGlobale.ListaCostruttori");
    DatoListPtr result = std::make_shared<DatoList>();
    try {
        AT;
        m_SqlCostruttori = "SELECT IdCostruttore, Costruttore FROM Tbl_Costruttori ORDER BY IdCostruttore;";
        AT;
        result = RicavaLista(m_SqlCostruttori);
    } catch (...) {
        trap.report();
    }
    return result;
}

DatoListPtr CGlobale::ListaSerie(const std::string& IdBuilder, std::int32_t Tipologia) {
    ErrorTrap trap(*m_ctx, "CGlobale.ListaSerie");
    DatoListPtr result = std::make_shared<DatoList>();
    try {
        AT;
        // The manufacturer comes as text; it must be a number, never a piece of the statement.
        std::int32_t builder = Variant(IdBuilder).toInt();
        m_SqlSerie =
            "SELECT Tbl_Serie.IdSerie, Tbl_Serie.Serie "
            "FROM Tbl_RelazioneSerieTipologia INNER JOIN Tbl_Serie ON Tbl_RelazioneSerieTipologia.IdSerie = "
            "Tbl_Serie.IdSerie "
            "WHERE IdCostruttore= ? AND IdTipologia=? ORDER BY Tbl_Serie.IdSerie;";
        AT;
        result = RicavaLista(m_SqlSerie, {builder, Tipologia});
    } catch (...) {
        trap.report();
    }
    return result;
}

DatoListPtr CGlobale::ListaModelliScambiatori(std::int32_t IdSerie, std::int32_t idTipologia) {
    ErrorTrap trap(*m_ctx, "CGlobale.ListaModelliScambiatori");
    DatoListPtr result = std::make_shared<DatoList>();
    try {
        AT;
        Args params{IdSerie};
        m_SqlModelli = "SELECT IdEvPlate, Description, PlateUID FROM Tbl_Lamiere WHERE IdSerie= ?";
        if (idTipologia != 0) {
            m_SqlModelli += " AND IdTipo= ?";
            params.emplace_back(idTipologia);
        }
        // Models of equal plate count keep the order they were added in.
        m_SqlModelli += " ORDER BY PlateNumber, IdEvPlate;";
        AT;
        result = RicavaLista(m_SqlModelli, params);
    } catch (...) {
        trap.report();
    }
    return result;
}

DatoListPtr CGlobale::ListaGoemetrie(std::int32_t IdSerie, const std::string& Tipologia) {
    ErrorTrap trap(*m_ctx, "CGlobale.ListaGoemetrie");
    DatoListPtr result = std::make_shared<DatoList>();
    try {
        AT;
        std::string sql = "SELECT IdGeometriaLamiera, Descrizione, PlateGeometryUID FROM Tbl_GeometrieLamiera";
        Args params;
        if (IdSerie == -1) {
            if (!Tipologia.empty()) {
                sql += " WHERE TipoLamiera=?";
                params.emplace_back(Tipologia);
            }
        } else {
            sql += " WHERE IdSerie=?";
            params.emplace_back(IdSerie);
            if (!Tipologia.empty()) {
                sql += " AND TipoLamiera=?";
                params.emplace_back(Tipologia);
            }
        }
        sql += " ORDER BY IdGeometriaLamiera;";
        AT;
        result = RicavaLista(sql, params);
    } catch (...) {
        trap.report();
    }
    return result;
}

std::int32_t CGlobale::AddCostr(const std::string& newName) {
    ErrorTrap trap(*m_ctx, "CGlobale.AddCostr");
    std::int32_t result = 0;
    try {
        refuse_writes_during_macro(*m_ctx, "AddCostr");
        check_catalogue_name(newName, "manufacturer");
        AT;
        auto rs = current().open("SELECT * FROM Tbl_Costruttori WHERE Costruttore = ?;", {newName},
                                 CursorType::ForwardOnly);
        if (!rs->eof()) return -1;
        rs->close();
        AT;
        result = insert_with_new_id(current(), "Tbl_Costruttori", "IdCostruttore", {{"Costruttore", Variant(newName)}});
    } catch (...) {
        trap.report();
    }
    return result;
}

std::int32_t CGlobale::addSerie(const std::string& newName, std::int32_t IdCostr, std::int32_t Tipologia) {
    ErrorTrap trap(*m_ctx, "CGlobale.addSerie");
    std::int32_t result = 0;
    try {
        refuse_writes_during_macro(*m_ctx, "addSerie");
        check_catalogue_name(newName, "series");
        AT;
        auto rs = current().open("SELECT * FROM Tbl_Serie WHERE Serie = ? AND IdCostruttore= ?;", {newName, IdCostr},
                                 CursorType::ForwardOnly);
        if (!rs->eof()) {
            result = rs->field("IdSerie").toInt();
            rs->close();
        } else {
            rs->close();
            AT;
            result = insert_with_new_id(current(), "Tbl_Serie", "IdSerie",
                                        {{"Serie", Variant(newName)}, {"IdCostruttore", Variant(IdCostr)}});
        }
        AT;
        auto link = current().open("SELECT * FROM Tbl_RelazioneSerieTipologia WHERE IdSerie = ? AND IdTipologia= ?;",
                                   {result, Tipologia}, CursorType::ForwardOnly);
        if (link->eof()) {
            link->close();
            AT;
            // Archives with the unique link index take a link added meanwhile by another user as
            // the one asked for.
            current().execute("INSERT INTO Tbl_RelazioneSerieTipologia (IdSerie, IdTipologia) VALUES (?, ?) "
                              "ON CONFLICT DO NOTHING",
                              {result, Tipologia});
        }
    } catch (...) {
        trap.report();
    }
    return result;
}

std::int32_t CGlobale::addModel(const std::string& newName, std::int32_t IdSerie, std::int32_t Tipologia) {
    ErrorTrap trap(*m_ctx, "CGlobale.addModel");
    std::int32_t result = 0;
    try {
        refuse_writes_during_macro(*m_ctx, "addModel");
        check_catalogue_name(newName, "model");
        AT;
        auto util = m_ctx->utilities();
        AT;
        auto rs = current().open("SELECT * FROM Tbl_Lamiere WHERE Description = ? AND IdSerie= ? AND IdTipo=?;",
                                 {newName, IdSerie, Tipologia}, CursorType::ForwardOnly);
        if (!rs->eof()) return result = rs->field("IDEvPlate").toInt();
        rs->close();
        AT;
        result = insert_with_new_id(current(), "Tbl_Lamiere", "IDEvPlate",
                                    {{"Description", Variant(newName)}, {"IdSerie", Variant(IdSerie)},
                                     {"IdTipo", Variant(Tipologia)}, {"PlateUID", Variant(util->CreateGUID())},
                                     {"PlateNumber", Variant(1)}, {"NumberOfPassagesP", Variant(1)},
                                     {"NumberofPassagesS", Variant(1)}, {"IdGeometriaLamiera", Variant(-1)},
                                     {"UsaScript", Variant(0)}});
    } catch (...) {
        trap.report();
    }
    return result;
}

void CGlobale::renameSerie(std::int32_t IdSerie, const std::string& newName) {
    ErrorTrap trap(*m_ctx, "CGlobale.renameSerie");
    try {
        refuse_writes_during_macro(*m_ctx, "renameSerie");
        check_catalogue_name(newName, "series");
        AT;
        current().execute("UPDATE Tbl_Serie SET Serie = ? WHERE IdSerie = ?", {newName, IdSerie});
    } catch (...) {
        trap.report();
    }
}

void CGlobale::DelSerie(std::int32_t IdSerie, std::int32_t Tipologia) {
    ErrorTrap trap(*m_ctx, "CGlobale.DelSerie");
    try {
        refuse_writes_during_macro(*m_ctx, "DelSerie");
        AT;
        run_as_unit(current(), [&] {
            deleteSerie(IdSerie, Tipologia);
            return true;
        });
    } catch (...) {
        trap.report();
    }
}

// The models of a series for a typology, its link to the typology, and the series itself once no
// typology links it any more; the caller's transaction holds it together.
void CGlobale::deleteSerie(std::int32_t IdSerie, std::int32_t Tipologia) {
    const Args pair{IdSerie, Tipologia};
    current().execute("DELETE FROM Tbl_Lamiere WHERE (IdSerie=? AND IdTipo=?)", pair);
    current().execute("DELETE FROM Tbl_RelazioneSerieTipologia WHERE (IdSerie=? AND IdTipologia=?)", pair);
    auto rs = current().open("SELECT IdSerie FROM Tbl_RelazioneSerieTipologia WHERE (IdSerie=?)", {IdSerie},
                             CursorType::ForwardOnly);
    const bool linked = !rs->eof();
    rs->close();
    if (!linked) current().execute("DELETE FROM Tbl_Serie WHERE (IdSerie=?)", {IdSerie});
}

void CGlobale::DelCostruttore(std::int32_t idCostruttore, std::int32_t Tipologia) {
    ErrorTrap trap(*m_ctx, "CGlobale.DelCostruttore");
    try {
        refuse_writes_during_macro(*m_ctx, "DelCostruttore");
        AT;
        run_as_unit(current(), [&] {
            std::vector<std::int32_t> series;
            {
                auto rs = current().open("SELECT IdSerie From Tbl_Serie WHERE (IdCostruttore=?);", {idCostruttore},
                                         CursorType::Static);
                for (; !rs->eof(); rs->moveNext()) series.push_back(rs->field("IdSerie").toInt());
            }
            for (std::int32_t serie : series) deleteSerie(serie, Tipologia);
            auto rs = current().open("SELECT IdSerie From Tbl_Serie WHERE (IdCostruttore=?);", {idCostruttore},
                                     CursorType::ForwardOnly);
            const bool hasSeries = !rs->eof();
            rs->close();
            if (!hasSeries) current().execute("DELETE FROM Tbl_Costruttori WHERE (IdCostruttore=?)", {idCostruttore});
            return true;
        });
    } catch (...) {
        trap.report();
    }
}

void CGlobale::DelModello(std::int32_t IdModello) {
    ErrorTrap trap(*m_ctx, "CGlobale.DelModello");
    try {
        refuse_writes_during_macro(*m_ctx, "DelModello");
        AT;
        current().execute("DELETE FROM Tbl_Lamiere WHERE (IDEvPlate=?)", {IdModello});
    } catch (...) {
        trap.report();
    }
}

}  // namespace lamiere::module
