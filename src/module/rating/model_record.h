#pragma once
// The record of an exchanger model as its editor changes it: the archive editor's model page and
// the command line's `model set` save it the same way, through SalvaRecordModello.
#include <cstdint>
#include <string>

#include "module/shell/module_context.h"

namespace lamiere::module {

class CScambiatoreLamiere;

/// The editable fields of a model's row of Tbl_Lamiere.
struct ModelFields {
    std::string Description;            ///< model name
    std::int32_t PlateNumber = 0;       ///< number of plates [-]
    std::int32_t PassaggiPrimario = 1;  ///< passes on the primary side [-]
    std::int32_t PassaggiSecondario = 1;  ///< passes on the secondary side [-]
    std::int32_t IdGeometriaLamiera = 0;  ///< plate geometry, of the model's duty kind, in the model's archive
    double PortataMinima_m3h = 0.0;     ///< lowest primary flow of the validated range [m³/h]
    double PortataMassima_m3h = 0.0;    ///< highest primary flow of the validated range [m³/h]; 0: no limit
    std::string FileScript;             ///< macro file name; blank: no macro
    std::int32_t UsaScript = 0;         ///< macro use asked for: 0 none, 1 after each rating, 2 model disabled
};

/// The record of the model loaded in `ex`.
ModelFields model_fields(const CScambiatoreLamiere& ex);

/// Why the record cannot be stored ("" when it can): a blank or over-long name, no plates, a
/// pass count below 1, a negative or inverted flow range, a macro use outside 0..2.
std::string check_model_fields(const ModelFields& r);

/// Stores the record of the model loaded in `ex` into the archive the model came from: the fields
/// go into the exchanger (with UsaScript 0 when the macro file name is blank, whatever was asked),
/// the geometry is loaded for the model's typology and the row is written. Returns "" when the
/// row was written, else the reason; on a refusal nothing is written and `ex` is left as it was.
std::string SalvaRecordModello(const ModuleContextPtr& context, CScambiatoreLamiere& ex, const ModelFields& r);

}  // namespace lamiere::module
