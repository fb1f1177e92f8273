#pragma once
// What a model's macro may do while a rating runs it: read and change the exchanger in memory,
// never write an archive.
#include "module/shell/module_context.h"

namespace lamiere::module {

/// Marks the span in which a rating runs its model's macro.
class MacroRun {
public:
    explicit MacroRun(ModuleContext& context) : context_(context) { ++context_.macroDepth; }
    ~MacroRun() { --context_.macroDepth; }
    MacroRun(const MacroRun&) = delete;
    MacroRun& operator=(const MacroRun&) = delete;

private:
    ModuleContext& context_;
};

/// Raises std::runtime_error naming the operation when a rating's macro asks to write an archive.
void refuse_writes_during_macro(const ModuleContext& context, const char* operation);

}  // namespace lamiere::module
