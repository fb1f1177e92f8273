// select: the models of the catalogue that do a duty, ranked by exchange surface.
#include <chrono>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include "apps/lamiere/commands.h"
#include "apps/lamiere/duty.h"

namespace lamiere::cli {
namespace {

// Options of the select command. The limit of 10 and the archive "both" are the defaults the help
// text announces. The optional fields stay empty unless given, and the code below then falls back
// to 0 or to a typology derived from the duty.
struct SelectOptions {
    DutyOptions duty;
    double power = 0, margin = 0;
    std::optional<double> maxDp1, maxDp2;
    std::optional<int> typology, manufacturer, series;
    std::string archive = "both";
    int limit = 10;
    bool json = false;
};

// Progress on standard error once the selection has run for a second.
class Progress final : public Dispatch {
public:
    // The module calls the "Avanzamento" method with the number of models done and the total.
    // show() draws only after the first second, so short selections print nothing.
    Progress() {
        defineMethod("Avanzamento", [this](Args& a) {
            show(a.at(0).toInt(), a.at(1).toInt());
            return Variant();
        });
    }
    // The progress line is redrawn in place with "\r", so it needs a final newline, written only
    // if the line was ever shown.
    ~Progress() override {
        if (shown_) std::cerr << "\n";
    }

private:
    void show(int done, int total) {
        // The time is measured from construction; start_ is set when the object is made, not at
        // the first call.
        if (std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
        shown_ = true;
        std::cerr << "\rRated " << done << " of " << total << " models" << std::flush;
    }
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool shown_ = false;
};

// An explicit --typology wins. Otherwise a secondary fluid of any type but 7 gives typology 1. A
// type-7 fluid gives 3 when only a condensing temperature was given, and 4 in every other case;
// for example, --t-cond alone gives 3, while both temperatures or neither give 4.
int typology_of(const SelectOptions& o, const IFluido& secondary) {
    if (o.typology) return *o.typology;
    if (secondary.TipoFluido() != 7) return 1;
    return o.duty.tCond && !o.duty.tEvap ? 3 : 4;
}

// The duty as rate reads it: what the user gave, else a typical test point of the typology.
void set_duty(Dispatch& sel, const SelectOptions& o, int typology) {
    const DutyValues v = duty_values(o.duty, typology);
    // Each pair value is an indexed property, with the circuit (1 or 2) as the index argument.
    auto pair = [&](const char* name, int i, double value) {
        Args a{Variant(i)};
        sel.set(name, a, Variant(value));
    };
    pair("TempIngresso", 1, v.tIn_C);
    pair("TempUscita", 1, v.tOut_C);
    pair("PortataFluido", 1, v.flow_m3h);
    pair("TempIngresso", 2, v.tIn2_C);
    pair("TempUscita", 2, v.tOut2_C);
    pair("PortataFluido", 2, v.flow2_m3h);
    // A pressure-drop limit that was not given is passed as 0.
    pair("PerditaCaricoMassima", 1, o.maxDp1.value_or(0.0));
    pair("PerditaCaricoMassima", 2, o.maxDp2.value_or(0.0));
    sel.set("TempCondensazione", Variant(v.tCond_C));
    sel.set("TempEvaporazione", Variant(v.tEvap_C));
    sel.set("GradiSurriscaldamento", Variant(v.superheat_K));
    sel.set("GradiSottoraffreddamento", Variant(v.subcool_K));
    sel.set("FattoreSporcamento", Variant(o.duty.fouling.value_or(0.0)));
}

// Wraps one model object that the module returned, so the printers can read its fields by key.
struct Row {
    Variant get(const char* key) const { return item->get(key); }
    ObjectPtr item;
};

void print_json(Dispatch& sel, const std::vector<Row>& rows) {
    std::cout << "{\"selected\": [";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        std::cout << (i ? ", " : "") << "{\"archive\": " << json_string(r.get("archive").toString())
                  << ", \"id\": " << r.get("id").toInt() << ", \"uid\": " << json_string(r.get("uid").toString())
                  << ", \"name\": " << json_string(r.get("name").toString())
                  << ", \"series\": " << json_string(r.get("series").toString()) << ", \"plates\": " << r.get("plates").toInt();
        for (const char* key : {"power_W", "excess_pct", "surface_m2", "U_W_m2K", "dp_primary_kPa", "dp_secondary_kPa"})
            std::cout << ", " << json_string(key) << ": " << json_number(r.get(key).toDouble());
        std::cout << ", \"warnings\": [";
        // The module gives the warnings as one whitespace-separated string; each word becomes one
        // string of the JSON array.
        std::istringstream codes(r.get("warnings").toString());
        bool first = true;
        for (std::string code; codes >> code; first = false) std::cout << (first ? "" : ", ") << json_string(code);
        std::cout << "]}";
    }
    // Rejections are counted per reason while they are listed. std::map keeps the "rejected"
    // summary sorted by reason.
    std::map<std::string, int> rejected;
    std::cout << "], \"rejected_models\": [";
    const int nRejected = sel.get("NumeroScartati").toInt();
    // The module's rejected list is indexed from 1 to NumeroScartati.
    for (int i = 1; i <= nRejected; ++i) {
        const Row r{sel.get("Scartato", {Variant(i)}).toObject()};
        const std::string reason = r.get("rejection").toString();
        ++rejected[reason];
        std::cout << (i > 1 ? ", " : "") << "{\"archive\": " << json_string(r.get("archive").toString())
                  << ", \"id\": " << r.get("id").toInt() << ", \"name\": " << json_string(r.get("name").toString())
                  << ", \"series\": " << json_string(r.get("series").toString()) << ", \"plates\": " << r.get("plates").toInt()
                  << ", \"power_W\": " << json_number(r.get("power_W").toDouble()) << ", \"reason\": " << json_string(reason)
                  << "}";
    }
    std::cout << "], \"rated\": " << sel.get("NumeroValutati").toInt() << ", \"matching\": " << sel.get("NumeroIdonei").toInt()
              << ", \"rejected\": {";
    bool first = true;
    for (const auto& [reason, n] : rejected) std::cout << (first ? "" : ", ") << json_string(reason) << ": " << n, first = false;
    std::cout << "}, \"read_s\": " << json_number(sel.get("TempoLettura").toDouble())
              << ", \"rating_s\": " << json_number(sel.get("TempoValutazione").toDouble()) << "}\n";
}

void print_table(Dispatch& sel, const std::vector<Row>& rows, double power) {
    std::cout << "Rated " << sel.get("NumeroValutati").toInt() << " models; " << sel.get("NumeroIdonei").toInt()
              << " do " << std::fixed << std::setprecision(0) << power << " W";
    std::cout << (rows.empty() ? ".\n" : ", the smallest first:\n");
    if (rows.empty()) return;
    std::cout << std::left << std::setw(9) << "archive" << std::right << std::setw(6) << "id" << "  " << std::left
              << std::setw(24) << "model" << std::right << std::setw(7) << "plates" << std::setw(12) << "power W"
              << std::setw(9) << "excess %" << std::setw(13) << "surface m²" << std::setw(12) << "U W/(m² K)"
              << std::setw(10) << "dp1 kPa" << std::setw(10) << "dp2 kPa" << "  warnings\n";
    for (const Row& r : rows) {
        std::cout << std::left << std::setw(9) << r.get("archive").toString() << std::right << std::setw(6)
                  << r.get("id").toInt() << "  " << std::left << std::setw(24) << printable(r.get("name").toString())
                  << std::right << std::setw(7) << r.get("plates").toInt() << std::setprecision(0) << std::setw(12)
                  << r.get("power_W").toDouble() << std::setprecision(1) << std::setw(9) << r.get("excess_pct").toDouble()
                  << std::setprecision(3) << std::setw(12) << r.get("surface_m2").toDouble() << std::setprecision(0)
                  << std::setw(12) << r.get("U_W_m2K").toDouble() << std::setprecision(2) << std::setw(10)
                  << r.get("dp_primary_kPa").toDouble() << std::setw(10) << r.get("dp_secondary_kPa").toDouble() << "  "
                  << r.get("warnings").toString() << "\n";
    }
}

int run_select(const Options& opt, const SelectOptions& o) {
    // These checks come before the session starts: select always rates each model counter-current,
    // with its own plate count.
    if (o.power <= 0) throw UsageError("--power must be above 0 W");
    if (o.duty.plates) throw UsageError("select rates every model with its own plate count: --plates is for rate");
    if (o.duty.coCurrent) throw UsageError("select rates the counter-current arrangement only: --co-current is for rate");
    Session s(opt);
    if (!s.started()) return 2;
    auto sel = s.factory()->CoreCreateObject("CSELEZIONE");
    if (!sel) throw std::runtime_error("The module could not create a selection");
    auto module = fluid_module(s);
    auto prim = make_fluid(*module, o.duty.fluid1);
    // The secondary fluid is built before the typology is known, so second_fluid gets typology 4
    // when none was given. typology_of then reads that fluid's type.
    auto sec = make_fluid(*module, second_fluid(o.duty, o.typology.value_or(4)));
    const int typology = typology_of(o, *sec);
    if ((typology == 3 || typology == 4) && sec->TipoFluido() != 7)
        throw UsageError("Condensers and evaporators need a refrigerant on circuit 2 (--refrigerant)");
    sel->set("Tipologia", Variant(typology));
    // The archive name maps to the module's code: standard 0, customer 1, both 2.
    sel->set("Archivio", Variant(o.archive == "standard" ? 0 : o.archive == "customer" ? 1 : 2));
    sel->set("Costruttore", Variant(o.manufacturer.value_or(0)));
    sel->set("Serie", Variant(o.series.value_or(0)));
    sel->set("FluidoPrimario", Variant(prim->IdFluido()));
    sel->set("FluidoSecondario", Variant(sec->IdFluido()));
    sel->set("Potenza", Variant(o.power));
    sel->set("Margine", Variant(o.margin));
    sel->set("Limite", Variant(o.limit));
    set_duty(*sel, o, typology);
    auto progress = std::make_shared<Progress>();
    // The module calls back into this object to report progress while "Seleziona" runs.
    sel->set("Avanzamento", Variant(std::static_pointer_cast<Dispatch>(progress)));
    Args none;
    // A negative result is a failed selection; the module has already reported why.
    if (sel->call("Seleziona", none).toInt() < 0) return 2;  // the module said why
    // This drops this function's reference to the progress object, so its closing newline comes
    // before the results whenever this was the last reference.
    progress.reset();
    std::vector<Row> rows;
    const int n = sel->get("NumeroSelezionati").toInt();
    // The selected list is indexed from 1 to NumeroSelezionati, in the order the module returns
    // it.
    for (int i = 1; i <= n; ++i) rows.push_back({sel->get("Selezionato", {Variant(i)}).toObject()});
    if (o.json) print_json(*sel, rows);
    else print_table(*sel, rows, o.power);
    return 0;
}

CommandRegistrar reg([](CLI::App& app, Options& opt) {
    auto o = std::make_shared<SelectOptions>();
    auto cmd = app.add_subcommand("select", "The models of the catalogue that do a duty, the smallest first");
    add_duty_options(cmd, o->duty);
    add_number(cmd, "--power", o->power, "The power to reach [W]")->required();
    add_number(cmd, "--margin", o->margin, "Power above the duty to ask for [%] (default 0)");
    add_number(cmd, "--max-dp1", o->maxDp1, "Highest pressure drop on circuit 1 [kPa]");
    add_number(cmd, "--max-dp2", o->maxDp2, "Highest pressure drop on circuit 2 [kPa]");
    add_integer(cmd, "--typology", o->typology, "1 single-phase, 3 condenser, 4 evaporator (default: from the duty)");
    cmd->add_option("--archive", o->archive, "standard, customer or both (default both)")
        ->check(CLI::IsMember({"standard", "customer", "both"}));
    add_integer(cmd, "--manufacturer", o->manufacturer, "Only this manufacturer's models (id)");
    add_integer(cmd, "--series", o->series, "Only this series' models (id)");
    add_integer(cmd, "--limit", o->limit, "How many models to list (default 10)");
    cmd->add_flag("--json", o->json, "One JSON object: selected, rated, rejected by reason");
    cmd->callback([&opt, o] { guarded(opt, [&] { return run_select(opt, *o); }); });
});

}  // namespace
}  // namespace lamiere::cli
