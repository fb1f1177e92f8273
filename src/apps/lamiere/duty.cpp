/*
 * Shared operating conditions for subcommands that rate an exchanger. add_duty_options declares
 * the options on a subcommand while commands are registered; once a model is loaded, apply_duty
 * fills unset values with defaults chosen by typology through duty_values and writes them into the
 * exchanger's measures. Typology 3 is treated as a condenser and 4 as an evaporator; everything
 * else gets liquid defaults.
 */
#include "apps/lamiere/duty.h"

#include <charconv>

namespace lamiere::cli {

void add_duty_options(CLI::App* cmd, DutyOptions& d) {
    cmd->add_option("--fluid1", d.fluid1, "Liquid on circuit 1 (default water): a name, alias or id as 'lamiere fluids' lists");
    auto f2 = cmd->add_option("--fluid2", d.fluid2, "Circuit 2: refrigerant, or the second liquid");
    // --refrigerant writes to the same field as --fluid2, and the two exclude each other.
    cmd->add_option("--refrigerant", d.fluid2, "Same as --fluid2")->excludes(f2);
    add_number(cmd, "--t-in", d.tIn, "Inlet temperature, circuit 1 [°C]");
    add_number(cmd, "--t-out", d.tOut, "Outlet temperature, circuit 1 [°C] (0: computed; computed when --flow is given alone)");
    add_number(cmd, "--flow", d.flow, "Flow, circuit 1 [m³/h] (0: computed from --t-out)");
    add_number(cmd, "--t-in2", d.tIn2, "Inlet temperature, circuit 2 [°C]");
    add_number(cmd, "--t-out2", d.tOut2, "Outlet temperature, circuit 2 [°C]");
    add_number(cmd, "--flow2", d.flow2, "Flow, circuit 2 [m³/h]");
    add_number(cmd, "--t-cond", d.tCond, "Condensing temperature [°C]");
    add_number(cmd, "--t-evap", d.tEvap, "Evaporating temperature [°C]");
    add_number(cmd, "--superheat", d.superheat, "Superheat [K]");
    add_number(cmd, "--subcool", d.subcool, "Subcooling [K]");
    add_number(cmd, "--fouling", d.fouling, "Fouling of both circuits [(m² K)/W]");
    cmd->add_flag("--co-current", d.coCurrent, "Co-current flow (factor set 2)");
    add_integer(cmd, "--plates", d.plates, "Plate count for this rating");
}

DutyValues duty_values(const DutyOptions& d, int typology) {
    const bool cond = typology == 3, evap = typology == 4;
    // A flow without an outlet asks for the outlet.
    const double defaultOutlet = d.flow ? 0.0 : cond ? 35.0 : evap ? 7.0 : 0.0;
    // With no options, typology 2 gives inlet 60 °C, outlet 0 and flow 3 m³/h, while typology 3
    // gives inlet 30 °C, outlet 35 °C and flow 0.
    return {d.tIn.value_or(cond ? 30.0 : evap ? 12.0 : 60.0),
            d.tOut.value_or(defaultOutlet),
            d.flow.value_or(cond || evap ? 0.0 : 3.0),
            d.tIn2.value_or(20.0),
            d.tOut2.value_or(0.0),
            d.flow2.value_or(typology == 1 ? 3.0 : 0.0),
            d.tCond.value_or(45.0),
            d.tEvap.value_or(cond ? 0.0 : 2.0),
            d.superheat.value_or(5.0),
            d.subcool.value_or(3.0)};
}

void apply_duty(Dispatch& ex, const DutyOptions& d, int typology) {
    const DutyValues v = duty_values(d, typology);
    // Index 1 and 2 pick the circuit; each value is set with its unit as text.
    measure(ex, "TempIngresso", 1)->setValue(v.tIn_C, "°C");
    measure(ex, "TempUscita", 1)->setValue(v.tOut_C, "°C");
    measure(ex, "PortataFluido", 1)->setValue(v.flow_m3h, "m³/h");
    measure(ex, "TempIngresso", 2)->setValue(v.tIn2_C, "°C");
    measure(ex, "TempUscita", 2)->setValue(v.tOut2_C, "°C");
    measure(ex, "PortataFluido", 2)->setValue(v.flow2_m3h, "m³/h");
    measure(ex, "TempCondensazione")->setValue(v.tCond_C, "°C");
    measure(ex, "TempEvaporazione")->setValue(v.tEvap_C, "°C");
    measure(ex, "GradiSurriscaldamento")->setValue(v.superheat_K, "K");
    measure(ex, "GradiSottoraffreddamento")->setValue(v.subcool_K, "K");
    // Fouling is written only when given, with the same value on both circuits.
    if (d.fouling) {
        measure(ex, "FattoreSporcamento", 1)->setValue(*d.fouling, "(m² K)/W");
        measure(ex, "FattoreSporcamento", 2)->setValue(*d.fouling, "(m² K)/W");
    }
    // Without the flag, ControEquicorrente keeps the value the model was loaded with; the same
    // holds for the plate count.
    if (d.coCurrent) ex.set("ControEquicorrente", Variant(2));
    if (d.plates) ex.set("PlateNumber", Variant(*d.plates));
}

double module_number(const std::string& text) {
    std::string t = text;
    // Commas become points so a value such as "2,5" reads as 2.5; the whole text must parse, and
    // the error quotes the original.
    for (char& c : t)
        if (c == ',') c = '.';
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) throw std::runtime_error("The module gave '" + text + "' for a number");
    return v;
}

std::string second_fluid(const DutyOptions& d, int typology) {
    // With no second fluid given, typology 1 uses water and every other typology uses R410A.
    return d.fluid2.empty() ? (typology == 1 ? "water" : "R410A") : d.fluid2;
}

}  // namespace lamiere::cli
