#include "module/shell/macro_guard.h"

#include <stdexcept>
#include <string>

namespace lamiere::module {

void refuse_writes_during_macro(const ModuleContext& context, const char* operation) {
    if (context.macroDepth > 0)
        throw std::runtime_error(std::string("A macro run by a rating cannot write the archives (") + operation + ")");
}

}  // namespace lamiere::module
