#pragma once
// The host's number-field fixer ("DUDERED.CFIXERMANAGER"): a window hands it the text fields
// that hold numbers, and from then on a number typed with either decimal separator is shown the
// way the user's locale writes it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "hostapi/dispatch.h"

namespace lamiere {

inline constexpr const char* kNumberFixerProgId = "DUDERED.CFIXERMANAGER";

/// A text field of a window, as the fixer sees it.
class INumberField : public Dispatch {
public:
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
    /// Who to call when the user has finished editing the field (nothing: nobody).
    virtual void setEditFinishedHandler(std::function<void()> handler) = 0;
    std::string dispatchTypeName() const override { return "NumberField"; }
};
using NumberFieldPtr = std::shared_ptr<INumberField>;

class INumberFieldFixer : public Dispatch {
public:
    /// Looks after a field from now on: each finished edit is normalised.
    virtual void AddControl(const NumberFieldPtr& field) = 0;
    /// Lets go of every field (a window calls it when it unloads).
    virtual void Clean() = 0;
    /// Fields looked after.
    virtual std::size_t Count() const = 0;
    /// A number written with either separator, as the user's locale writes it; any other text unchanged.
    virtual std::string Normalise(const std::string& text) const = 0;
    std::string dispatchTypeName() const override { return "CFIXERMANAGER"; }
};
using NumberFieldFixerPtr = std::shared_ptr<INumberFieldFixer>;

}  // namespace lamiere
