#pragma once
// The duty of a rating as the command line gives it: the options of 'rate', shared by every
// command that rates a model ('calibrate' rates the duty it calibrates against).
#include <array>
#include <optional>
#include <string>

#include "apps/lamiere/commands.h"

namespace lamiere::cli {

struct DutyOptions {
    std::string fluid1 = "water";
    std::string fluid2;
    std::optional<double> tIn, tOut, flow, tIn2, tOut2, flow2, tCond, tEvap, superheat, subcool, fouling;
    bool coCurrent = false;
    std::optional<int> plates;
};

/// Adds --fluid1, --fluid2/--refrigerant, the temperatures, flows, fouling, --co-current and --plates.
void add_duty_options(CLI::App* cmd, DutyOptions& d);

/// The duty's values, or a typical test point of the typology (1 single-phase, 3 condenser,
/// 4 evaporator) for what was not given.
struct DutyValues {
    double tIn_C, tOut_C, flow_m3h, tIn2_C, tOut2_C, flow2_m3h, tCond_C, tEvap_C, superheat_K, subcool_K;
};
DutyValues duty_values(const DutyOptions& d, int typology);

/// Sets the duty on an exchanger by member name: temperatures, flows, fouling, flow arrangement
/// and plate count.
void apply_duty(Dispatch& ex, const DutyOptions& d, int typology);

/// The name of circuit 2's fluid: the one given, else water for a single-phase exchanger and
/// R410A for the others.
std::string second_fluid(const DutyOptions& d, int typology);

/// A number the module wrote as text, with the decimal separator of the locale it runs in.
double module_number(const std::string& text);

/// Manufacturer, series and model id of a model of an archive (0 STANDARD, 1 CUSTOMER); raises
/// UsageError when the archive has no such model.
std::array<int, 3> model_keys(Session& s, int database, int model);

}  // namespace lamiere::cli
