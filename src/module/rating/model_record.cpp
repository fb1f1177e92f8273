#include "module/rating/model_record.h"

#include <cmath>
#include <stdexcept>

#include "module/archive/CGlobale.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/util/catalogue_name.h"

namespace lamiere::module {

namespace {
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

/// The duty kind the geometries of a typology are stored under ("" for a typology without one).
std::string geometry_kind(std::int32_t typology) {
    switch (typology) {
        case 1: return "FLUI";
        case 2: return "VAPO";
        case 3: return "COND";
        case 4: return "EVAP";
        default: return "";
    }
}
}  // namespace

ModelFields model_fields(const CScambiatoreLamiere& ex) {
    ModelFields r;
    r.Description = ex.Description();
    r.PlateNumber = ex.PlateNumber();
    r.PassaggiPrimario = ex.NumberOfPassages(1);
    r.PassaggiSecondario = ex.NumberOfPassages(2);
    r.IdGeometriaLamiera = ex.GeometriaLamiera()->IdGeometriaLamiera();
    r.PortataMinima_m3h = ex.PortataMinima()->value("m³/h");
    r.PortataMassima_m3h = ex.PortataMassima()->value("m³/h");
    r.FileScript = ex.FileScript;
    r.UsaScript = ex.UsaScript;
    return r;
}

std::string check_model_fields(const ModelFields& r) {
    try {
        check_catalogue_name(r.Description, "model");
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    if (r.PlateNumber < 1) return "A model needs at least one plate, not " + std::to_string(r.PlateNumber) + ".";
    if (r.PassaggiPrimario < 1 || r.PassaggiSecondario < 1) return "A model has at least one pass on each side.";
    if (!std::isfinite(r.PortataMinima_m3h) || !std::isfinite(r.PortataMassima_m3h) || r.PortataMinima_m3h < 0 ||
        r.PortataMassima_m3h < 0)
        return "The flow range is written in m³/h, from 0 up.";
    if (r.PortataMassima_m3h > 0 && r.PortataMinima_m3h > r.PortataMassima_m3h)
        return "The minimum flow is above the maximum flow.";
    if (r.UsaScript < 0 || r.UsaScript > 2) return "The macro use is 0, 1 or 2, not " + std::to_string(r.UsaScript) + ".";
    return {};
}

std::string SalvaRecordModello(const ModuleContextPtr& context, CScambiatoreLamiere& ex, const ModelFields& r) {
    if (ex.IdScambiatore() < 0) return "No model is loaded.";
    if (std::string why = check_model_fields(r); !why.empty()) return why;
    const std::size_t failuresBefore = context->reportedFailures;

    // The model's own archive becomes current: the row is written where it was read.
    CGlobale catalogue(context);
    const std::int32_t archive = ex.IdDatabase();
    if (catalogue.SetArchivio(archive).empty() || context->reportedFailures != failuresBefore)
        return std::string("The ") + (archive == 0 ? "STANDARD" : "CUSTOMER") + " archive cannot be written.";

    // The geometry must be one of the archive's geometries for the model's duty: an unknown id
    // would leave the model pointing to its old geometry while the save looked successful.
    const std::string kind = geometry_kind(ex.IdTipo());
    bool known = false;
    if (auto list = catalogue.ListaGoemetrie(-1, kind))
        for (const auto& e : list->entries()) known = known || e.id == r.IdGeometriaLamiera;
    if (!known)
        return "The " + std::string(archive == 0 ? "STANDARD" : "CUSTOMER") + " archive has no geometry " +
               std::to_string(r.IdGeometriaLamiera) + (kind.empty() ? "" : " of kind " + kind) +
               " (see 'lamiere list geometries').";

    // A model deleted meanwhile has no row to write: saying it was saved would lose the edit.
    bool present = false;
    if (auto models = catalogue.ListaModelliScambiatori(ex.IdSerie(), 0))
        for (const auto& e : models->entries()) present = present || e.id == ex.IdScambiatore();
    if (!present) return "The model " + std::to_string(ex.IdScambiatore()) + " is no longer in its archive.";

    ex.GeometriaLamiera()->LoadGeometriaLamiera(*context->connection(archive_from_number(archive)), r.IdGeometriaLamiera,
                                                ex.IdTipo());
    if (ex.GeometriaLamiera()->IdGeometriaLamiera() != r.IdGeometriaLamiera)
        return "The geometry " + std::to_string(r.IdGeometriaLamiera) + " could not be loaded.";
    const std::string script = trimmed(r.FileScript);
    ex.setDescription(r.Description);
    ex.setPlateNumber(r.PlateNumber);
    ex.setNumberOfPassages(1, r.PassaggiPrimario);
    ex.setNumberOfPassages(2, r.PassaggiSecondario);
    ex.FileScript = script;
    ex.PortataMinima()->setValue(r.PortataMinima_m3h, "m³/h");
    ex.PortataMassima()->setValue(r.PortataMassima_m3h, "m³/h");
    // Without a macro file there is nothing to run, whatever use was asked for.
    ex.UsaScript = script.empty() ? 0 : r.UsaScript;
    ex.Save();
    if (context->reportedFailures != failuresBefore) return "The archive refused the record.";
    return {};
}

}  // namespace lamiere::module
