#pragma once
// The host's measure library: quantities, their units and measure objects.
#include <memory>
#include <string>
#include <vector>

#include "hostapi/host.h"

namespace lamiere::host {

/// One unit of a quantity: base = value × factor + offset.
struct UnitDef {
    std::string name;
    double factor;
    double offset = 0.0;
};

/// Units of a quantity; the first is the base unit. Nothing for an unknown quantity.
const std::vector<UnitDef>* units_of(const std::string& quantity);

class MeasureService final : public IMeasureService {
public:
    MeasureService();
    MeasurePtr create(const std::string& quantity) override;
    std::vector<std::string> units(const std::string& quantity) const override;
};

}  // namespace lamiere::host
