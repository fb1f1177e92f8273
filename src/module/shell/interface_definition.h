#pragma once
// Property definitions: the document that lists an object's visible properties in groups, read
// from the stored query "QProperties" of the STANDARD archive.
#include <cstdint>
#include <optional>
#include <string>

#include "hostapi/dispatch.h"
#include "module/shell/module_context.h"

namespace lamiere::module {

/// The definition document of `object` (its "ObjectType" names the interface), or "" when the
/// catalogue has no row for it. Typology filter: with `OnlyMeaning` False every row applies; with
/// it True a row applies when its "TipoScambiatore" mask has the bit 2^typology raised, or, for
/// an object without a typology (no value), when the mask is not zero.
std::string GetInterfaceDefinition(ModuleContext& context, Dispatch& object, std::int32_t VisLevel, bool Recursive, bool OnlyMeaning,
                                   std::optional<std::int32_t> typology);

}  // namespace lamiere::module
