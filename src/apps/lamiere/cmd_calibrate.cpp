// calibrate: the search of a model's global factor that makes the rating of a duty meet a
// measured power, run by the module's calibration page as the editor runs it; with --workbook,
// the same search (or only the test rating) for every test point of a workbook, the results
// written back into it.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>

#include "apps/lamiere/commands.h"
#include "apps/lamiere/duty.h"

namespace lamiere::cli {
namespace {

struct CalibrateOptions {
    int model = -1;
    std::string archive = "customer";
    DutyOptions duty;
    double measured_W = 0;
    std::vector<double> bounds{0.2, 5.0};
    bool json = false, yes = false;
    std::string workbook;
    std::string layout = "per-row";
};


/// The questions of the module's pages: --yes answers them, a terminal is asked, a script says no.
class Answers final : public Dispatch {
public:
    explicit Answers(bool yes) : yes_(yes) {
        defineMethod("ChiediSiNo", [this](Args& a) { return Variant(askYesNo(a.at(0).toString(), a.at(1).toString())); });
        defineMethod("Messaggio", [](Args& a) {
            std::cerr << a.at(0).toString() << "\n";
            return Variant();
        });
    }
    bool declined() const { return declined_; }

private:
    bool askYesNo(const std::string& title, const std::string& question) {
        if (yes_) return true;
        if (isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {
            std::cerr << title << ": " << question << " [y/N] " << std::flush;
            std::string answer;
            std::getline(std::cin, answer);
            if (answer == "y" || answer == "Y" || answer == "yes") return true;
        }
        declined_ = true;
        return false;
    }
    bool yes_;
    bool declined_ = false;
};

std::string text(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The power of the test point as the page rated it [W]; raises with the reason when it failed.
double rate(Dispatch& page) {
    if (page.call("Calcola").toInt() != 0) {
        auto ex = page.get("Scambiatore").toObject();
        throw std::runtime_error("The rating failed: " + ex->get("MotivoFallimento").toString());
    }
    return module_number(page.get("VSF1", {Variant(0)}).toString()) * 1000.0;
}

/// The page loaded with the model and the fixed parts of the test point.
struct LoadedPage {
    std::shared_ptr<Dispatch> page, exchanger;
    std::shared_ptr<Answers> answers;
    int database = 1, typology = 0;
    std::string refrigerant;
};

LoadedPage load_page(Session& s, const CalibrateOptions& o) {
    LoadedPage l;
    l.database = o.archive == "standard" ? 0 : 1;
    const auto keys = model_keys(s, l.database, o.model);
    l.page = s.factory()->CoreCreateObject("CTARATURA");
    if (!l.page) throw std::runtime_error("The module has no calibration page");
    auto& page = l.page;
    l.answers = std::make_shared<Answers>(o.yes);
    page->set("Dialoghi", Variant(std::static_pointer_cast<Dispatch>(l.answers)));
    page->call("CaricaFluidi");
    Args load{Variant(l.database), Variant(keys[0]), Variant(keys[1]), Variant(keys[2])};
    if (!page->call("CaricaModello", load).toBool()) throw UsageError("Model " + std::to_string(o.model) + " could not be loaded");
    auto ex = l.exchanger = page->get("Scambiatore").toObject();
    const int typology = l.typology = ex->get("IdTipo").toInt();
    if (typology != 3 && typology != 4)
        throw UsageError("calibrate adjusts the global factor of condensers and evaporators; model " +
                         std::to_string(o.model) + " is neither");
    auto module = fluid_module(s);
    const std::string second = l.refrigerant = second_fluid(o.duty, typology);
    auto refrigerant = make_fluid(*module, second);
    if (refrigerant->TipoFluido() != 7) throw UsageError("calibrate needs a refrigerant on circuit 2, not " + second);
    page->set("IdFluido", {Variant(0)}, Variant(make_fluid(*module, o.duty.fluid1)->IdFluido()));
    page->set("IdFluido", {Variant(1)}, Variant(refrigerant->IdFluido()));
    page->set("TipoCoef", Variant(o.duty.coCurrent ? 1 : 0));

    // The test point: the duty of 'rate', in the fields of the page.
    const DutyValues v = duty_values(o.duty, typology);
    const std::pair<int, double> fields[] = {{0, v.tCond_C}, {1, v.tEvap_C}, {2, v.superheat_K}, {3, v.subcool_K},
                                             {4, v.tIn_C},   {5, v.tOut_C},  {6, v.flow_m3h * 1000.0}};
    for (const auto& [entry, value] : fields) page->set("fpTaratura", {Variant(entry)}, Variant(text(value)));
    if (o.duty.fouling) page->set("fpTaratura", {Variant(11)}, Variant(text(*o.duty.fouling)));
    if (o.duty.plates) ex->set("PlateNumber", Variant(*o.duty.plates));
    page->set("fpTaratura", {Variant(9)}, Variant(text(o.bounds[0])));
    page->set("fpTaratura", {Variant(10)}, Variant(text(o.bounds[1])));
    return l;
}

[[noreturn]] void not_confirmed(int database) {
    throw UsageError("the " + std::string(database == 0 ? "STANDARD" : "shared CUSTOMER") +
                     " archive was not confirmed: add --yes to calibrate (nothing was written)");
}

int run_calibrate(const Options& opt, const CalibrateOptions& o) {
    if (o.measured_W <= 0) throw UsageError("--measured-power needs a power above 0 W");
    if (o.bounds.size() != 2 || !(o.bounds[0] < o.bounds[1])) throw UsageError("--bounds needs two factors A < B");
    Session s(opt);
    if (!s.started()) return 2;
    const LoadedPage l = load_page(s, o);
    auto& page = l.page;
    auto& answers = l.answers;
    const int database = l.database;
    const std::string& second = l.refrigerant;
    const double before_W = rate(*page);

    const double measured_kW = o.measured_W / 1000.0;
    page->set("fpTaratura", {Variant(7)}, Variant(text(measured_kW)));
    // The power tolerance is 100 times the step tolerance, in kW: a thousandth of the measured power.
    page->set("Tolleranza", Variant(std::max(1e-6, measured_kW * 1e-5)));
    const int status = page->call("CercaFattoreGlobale").toInt();
    if (status < 0 || answers->declined()) not_confirmed(database);
    const double factor = page->get("FattoreTrovato").toDouble();
    const double after_W = rate(*page);
    const char* meaning[] = {"found", "not converged", "no sign change between the bounds"};
    if (o.json) {
        std::cout << "{\"model\": " << o.model << ", \"factor\": " << json_number(factor) << ", \"status\": " << status
                  << ", \"power_before_W\": " << json_number(before_W) << ", \"power_after_W\": " << json_number(after_W)
                  << ", \"measured_power_W\": " << json_number(o.measured_W) << "}\n";
    } else {
        std::printf("Model %s, refrigerant %s\n", printable(page->get("Descr").toString()).c_str(), second.c_str());
        std::printf("  Global factor   %12.6f  (status %d: %s)\n", factor, status, meaning[status >= 0 && status <= 2 ? status : 1]);
        std::printf("  Power before    %12.1f W\n  Power after     %12.1f W\n  Measured power  %12.1f W\n", before_W, after_W,
                    o.measured_W);
    }
    if (status != 0) {
        std::cerr << "The search found no factor between " << o.bounds[0] << " and " << o.bounds[1]
                  << "; the stored factor was left as it was.\n";
        return 2;
    }
    return 0;
}

/// Hears of each row of a workbook batch: a line on standard error; never stops the batch.
class RowProgress final : public Dispatch {
public:
    RowProgress() {
        defineMethod("Avanzamento", [](Args& a) {
            std::cerr << "row " << a.at(0).toInt() << " of " << a.at(1).toInt() << " done\n";
            return Variant(false);
        });
    }
};

void print_workbook_rows(const CalibrateOptions& o, Dispatch& outcome) {
    const int rows = outcome.get("Righe").toInt();
    auto at = [&](const char* member, int i) { return outcome.get(member, {Variant(i)}); };
    if (o.json) {
        std::cout << "{\"workbook\": " << json_string(o.workbook) << ", \"layout\": " << json_string(o.layout)
                  << ", \"rows\": [";
        for (int i = 0; i < rows; ++i) {
            const Variant v = at("Valore", i);
            std::cout << (i ? ", " : "") << "{\"row\": " << at("Riga", i).toInt()
                      << ", \"model\": " << json_string(at("Modello", i).toString())
                      << ", \"value\": " << (v.isDouble() ? json_number(v.toDouble()) : json_string(v.toString()))
                      << ", \"ok\": " << (at("Ok", i).toBool() ? "true" : "false")
                      << ", \"note\": " << json_string(at("Nota", i).toString()) << "}";
        }
        std::cout << "], \"failed\": " << outcome.get("RigheFallite").toInt()
                  << ", \"cancelled\": " << (outcome.get("Annullato").toBool() ? "true" : "false")
                  << ", \"saved\": " << (outcome.get("Salvato").toBool() ? "true" : "false")
                  << ", \"error\": " << json_string(outcome.get("Errore").toString()) << "}\n";
        return;
    }
    const bool testOnly = o.layout == "test-only";
    std::printf("%-5s %-8s %14s  %s\n", "Row", "Model", testOnly ? "Power [kW]" : "Factor", "Note");
    for (int i = 0; i < rows; ++i) {
        const Variant v = at("Valore", i);
        std::printf("%-5d %-8s %14s  %s\n", at("Riga", i).toInt(), printable(at("Modello", i).toString()).c_str(),
                    v.isDouble() ? v.toString().c_str() : "-", printable(at("Nota", i).toString()).c_str());
    }
}

int run_workbook(const Options& opt, const CalibrateOptions& o) {
    if (o.measured_W > 0) throw UsageError("--measured-power is read from the workbook's rows; leave it out with --workbook");
    if (o.bounds.size() != 2 || !(o.bounds[0] < o.bounds[1])) throw UsageError("--bounds needs two factors A < B");
    Session s(opt);
    if (!s.started()) return 2;
    const LoadedPage l = load_page(s, o);
    // A power tolerance of 10 W for every row: rows of one sheet may differ a hundredfold in power.
    l.page->set("Tolleranza", Variant(1e-4));
    l.page->set("Avanzamento", Variant(std::static_pointer_cast<Dispatch>(std::make_shared<RowProgress>())));
    const char* member = o.layout == "one-model" ? "XPButton2020_Click" : o.layout == "test-only" ? "XPButton2021_Click"
                                                                                                  : "XPButton2019_Click";
    Args file{Variant(o.workbook)};
    auto outcome = l.page->call(member, file).toObject();
    if (!outcome) throw std::runtime_error("The calibration page gave no outcome");
    if (outcome->get("Rifiutato").toBool() || l.answers->declined()) not_confirmed(l.database);
    const std::string error = outcome->get("Errore").toString();
    const int rows = outcome->get("Righe").toInt();
    // The page has shown what stopped it (an unreadable workbook, no spreadsheet application).
    if (!error.empty() && rows == 0) return 1;
    print_workbook_rows(o, *outcome);
    const int failed = outcome->get("RigheFallite").toInt();
    if (failed > 0) std::cerr << failed << " of " << rows << " rows failed; their result cells say why.\n";
    if (!error.empty()) std::cerr << "The run stopped: " << error << "\n";
    if (!outcome->get("Salvato").toBool()) std::cerr << "The workbook was not saved.\n";
    return failed > 0 || !error.empty() || !outcome->get("Salvato").toBool() ? 2 : 0;
}

CommandRegistrar reg([](CLI::App& app, Options& opt) {
    auto o = std::make_shared<CalibrateOptions>();
    auto cmd = app.add_subcommand("calibrate",
                                  "Find and store a model's global factor so that its rating meets a measured power");
    add_integer(cmd, "--model", o->model, "Model id (IDEvPlate)")->required();
    cmd->add_option("--archive", o->archive, "customer (default) or standard: the archive of the model, written")
        ->check(CLI::IsMember({"standard", "customer"}));
    add_duty_options(cmd, o->duty);
    add_number(cmd, "--measured-power", o->measured_W, "Measured power of the test point [W] (not with --workbook)");
    cmd->add_option("--workbook", o->workbook,
                    "An .xlsx (or .csv) workbook of test points: each row is calibrated (or rated) and its result "
                    "written back into the row; see --layout")
        ->type_name("FILE");
    auto* layout = cmd->add_option("--layout", o->layout,
                    "With --workbook: per-row (model number in column 1, measured power [kW] in column 4, factor into "
                    "column 5), one-model (model number in L2; columns 1-5 inlet, outlet, evaporating temperature, "
                    "superheat, power; factor into column 7) or test-only (inlet temperature in column 2, condensing "
                    "or evaporating temperature in column 3, power [kW] into column 4). The models are looked up in "
                    "the series of --model")
        ->check(CLI::IsMember({"per-row", "one-model", "test-only"}));
    layout->needs("--workbook");
    cmd->add_option_function<std::vector<std::string>>(
           "--bounds",
           [o](const std::vector<std::string>& v) {
               o->bounds.clear();
               for (const auto& t : v) o->bounds.push_back(parse_number("--bounds", t));
           },
           "Lower and upper factor of the search (default 0.2 5)")
        ->expected(2)
        ->type_name("A B");
    cmd->add_flag("--json", o->json, "One JSON object (with --workbook: the rows, each with its result)");
    cmd->add_flag("--yes", o->yes, "Answer yes to the archive's question (STANDARD, or a shared CUSTOMER archive)");
    cmd->callback([&opt, o] {
        guarded(opt, [&] { return o->workbook.empty() ? run_calibrate(opt, *o) : run_workbook(opt, *o); });
    });
});

}  // namespace
}  // namespace lamiere::cli
