// Error classes of the fluid-property library.
#pragma once

#include <stdexcept>
#include <string>

namespace lamiere::fluids {

/// Root of every error raised by the fluid library; `where()` names the function ("Fluid::saturation").
class FluidError : public std::runtime_error {
public:
    FluidError(std::string where, const std::string& message)
        : std::runtime_error(where + ": " + message), where_(std::move(where)) {}
    const std::string& where() const noexcept { return where_; }

private:
    std::string where_;
};

/// A state outside the valid range of a fluid (below freezing, at or above critical, not a vapour...).
class FluidRangeError : public FluidError {
public:
    using FluidError::FluidError;
};

/// A fluid id or name that the catalogue does not know.
class UnknownFluidError : public FluidError {
public:
    using FluidError::FluidError;
};

/// A request that makes no sense for this kind of fluid (saturation of water, for instance).
class FluidKindError : public FluidError {
public:
    using FluidError::FluidError;
};

/// A malformed data file (compressor catalogue); the message carries file and line.
class DataFileError : public FluidError {
public:
    using FluidError::FluidError;
};

}  // namespace lamiere::fluids
