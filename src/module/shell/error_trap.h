#pragma once
// The module's error convention: an operation catches what went wrong, shows it in a modal
// message naming the place ("in LAMIERE.CGlobale.AddCostr at line 12") and returns its result
// as it stood. Nothing crosses back into the host.
#include <exception>
#include <string>

#include "module/shell/module_context.h"

namespace lamiere::module {

class ErrorTrap {
public:
    /// `where` is "Class.Procedure"; `prefix` is the component shown before it.
    /// The message goes through the host of `context`.
    ErrorTrap(ModuleContext& context, std::string where, std::string prefix = "LAMIERE") noexcept
        : context_(context), where_(std::move(where)), prefix_(std::move(prefix)) {}

    /// Marks the statement about to run; its line is the one reported if it fails.
    void at(int line) noexcept { line_ = line; }
    int line() const noexcept { return line_; }

    /// Shows the current exception through the host's message service.
    void report() const noexcept;
    void report(const std::string& description) const noexcept;
    /// The full message text for a description.
    std::string message(const std::string& description) const;

private:
    ModuleContext& context_;
    std::string where_;
    std::string prefix_;
    int line_ = 0;
};

}  // namespace lamiere::module

/// Marks the next statement of the enclosing operation's `trap`.
#define AT trap.at(__LINE__)
