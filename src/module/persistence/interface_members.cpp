// The record classes' property definitions: both hand themselves to the module-level builder.
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/interface_definition.h"

namespace lamiere::module {

std::string CGeometriaLamiera::GetInterfaceDefinition(std::int32_t VisLevel, bool Recursive, bool OnlyMeaning) {
    return module::GetInterfaceDefinition(*m_ctx, *this, VisLevel, Recursive, OnlyMeaning, std::nullopt);
}

std::string CScambiatoreLamiere::GetInterfaceDefinition(std::int32_t VisLevel, bool Recursive, bool OnlyMeaning) {
    return module::GetInterfaceDefinition(*m_ctx, *this, VisLevel, Recursive, OnlyMeaning, m_IdTipo);
}

}  // namespace lamiere::module
