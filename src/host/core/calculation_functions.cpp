#include "host/core/calculation_functions.h"

#include <algorithm>
#include <stdexcept>

#include "host/calc/calculation_functions.h"

namespace lamiere::host {

void CalculationFunctions::Call(const std::string& name, std::vector<double>& in, std::vector<double>& out) {
    calc::InputVector vin{};
    calc::OutputVector vout{};
    std::copy_n(in.begin(), std::min(in.size(), vin.size()), vin.begin());
    auto key = to_upper(name);
    if (key == "SCPFF") calc::SCPFF(vin, vout);
    else if (key == "SCPCO") calc::SCPCO(vin, vout);
    else if (key == "SCPEV") calc::SCPEV(vin, vout);
    else throw std::invalid_argument("Unknown calculation function " + name);
    if (out.size() < vout.size()) out.resize(vout.size());
    std::copy(vout.begin(), vout.end(), out.begin());
}

}  // namespace lamiere::host
