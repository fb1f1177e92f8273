#pragma once
// The catalogue of the current archive: typologies, manufacturers, series, models and plate
// geometries listed, added, renamed and deleted. Every call works on the context's current
// archive: the one chosen last with SetArchivio.
#include <cstdint>
#include <string>

#include "hostapi/host.h"
#include "module/shell/module_context.h"

namespace lamiere::module {

class CGlobale final : public Dispatch {
public:
    explicit CGlobale(ModuleContextPtr context);

    /// The object's last-error text (no operation fills it).
    std::string GetLastError() const { return m_LastError; }
    std::string ObjectType() const { return "LAMIERE.CGlobale"; }
    std::string dispatchTypeName() const override { return "CGlobale"; }

    /// Makes archive 0 (STANDARD) or any other value (CUSTOMER) current; "STANDARD" or "CLIENTE".
    std::string SetArchivio(std::int32_t Arc);

    DatoListPtr ListaTipologie();
    DatoListPtr ListaCostruttori();
    /// Series of a manufacturer linked to a typology; `IdBuilder` is the manufacturer id as text.
    DatoListPtr ListaSerie(const std::string& IdBuilder, std::int32_t Tipologia);
    /// Models of a series (of one typology, or of every typology for 0), by plate count.
    DatoListPtr ListaModelliScambiatori(std::int32_t IdSerie, std::int32_t idTipologia);
    /// Geometries of a series (-1: of every series) and of a duty kind ("": of every kind).
    DatoListPtr ListaGoemetrie(std::int32_t IdSerie = -1, const std::string& Tipologia = "");

    /// Adds a manufacturer; -1 when the name is already there.
    std::int32_t AddCostr(const std::string& newName);
    /// Adds a series of a manufacturer (or finds it by name) and links it to the typology.
    std::int32_t addSerie(const std::string& newName, std::int32_t IdCostr, std::int32_t Tipologia);
    /// Adds a model (or finds it by name in the series and typology).
    std::int32_t addModel(const std::string& newName, std::int32_t IdSerie, std::int32_t Tipologia);

    void renameSerie(std::int32_t IdSerie, const std::string& newName);
    /// Deletes a series' models of a typology and its link to it; the series row goes with its last link.
    void DelSerie(std::int32_t IdSerie, std::int32_t Tipologia);
    /// Deletes the manufacturer's series for the typology; the manufacturer goes with its last series.
    void DelCostruttore(std::int32_t idCostruttore, std::int32_t Tipologia);
    void DelModello(std::int32_t IdModello);

    /// Texts of the last list queries (typologies, manufacturers, series, models).
    const std::string& lastTipologieSql() const { return m_SqlTipologie; }
    const std::string& lastCostruttoriSql() const { return m_SqlCostruttori; }
    const std::string& lastSerieSql() const { return m_SqlSerie; }
    const std::string& lastModelliSql() const { return m_SqlModelli; }

private:
    DatoListPtr RicavaLista(const std::string& sql, const Args& params = {});
    IConnection& current() const { return m_ctx->currentArchive(); }
    void deleteSerie(std::int32_t IdSerie, std::int32_t Tipologia);

    ModuleContextPtr m_ctx;
    std::string m_LastError;
    std::string m_SqlTipologie, m_SqlCostruttori, m_SqlSerie, m_SqlModelli;
};

}  // namespace lamiere::module
