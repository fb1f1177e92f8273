#pragma once
#include "hostapi/host.h"

namespace lamiere::host {

/// The host core's "Functions": "SCPFF", "SCPCO" and "SCPEV" over 1-based vectors of at least
/// 151 and 301 entries.
class CalculationFunctions final : public ICalculationFunctions {
public:
    void Call(const std::string& name, std::vector<double>& in, std::vector<double>& out) override;
};

}  // namespace lamiere::host
