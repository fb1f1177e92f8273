// create-series and rename-series: a family of models from one model, named by a pattern in which
// "[PLT_NUM]" stands for the plate count, run by the module's create-series dialog as the editor
// runs it.
#include <unistd.h>

#include <iostream>

#include "apps/lamiere/commands.h"

namespace lamiere::cli {
namespace {

// One options block serves every command in this file. model -1 and typology 0 are placeholders
// that the required options overwrite. last and step are read only by create-series, and typology
// only by the copy commands.
struct SeriesOptions {
    int model = -1, typology = 0;
    std::string pattern;
    int last = 0, step = 0;
    std::string archive = "customer";
    bool yes = false, json = false;
};

// Writes go ahead with --yes or a yes on a terminal; a script without --yes writes nothing.
void confirm(bool yes, const std::string& what) {
    if (yes) return;
    if (isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {
        std::cerr << what << " Go on? [y/N] " << std::flush;
        std::string answer;
        std::getline(std::cin, answer);
        if (answer == "y" || answer == "Y" || answer == "yes") return;
        throw UsageError("nothing was written");
    }
    throw UsageError(what + " Add --yes to confirm (nothing was written)");
}

std::string replace_plates(std::string text, int plates) {
    const std::string tag = "[PLT_NUM]";
    // The search resumes at the inserted digits, which contain no "[", so every tag is replaced
    // exactly once; for example, "PL-[PLT_NUM]" with 40 plates gives "PL-40".
    for (auto at = text.find(tag); at != std::string::npos; at = text.find(tag, at)) text.replace(at, tag.size(), std::to_string(plates));
    return text;
}

int run_series(const Options& opt, const SeriesOptions& o, bool rename) {
    if (o.pattern.empty()) throw UsageError("--pattern needs a name, with [PLT_NUM] where the plate count goes");
    // --step is checked only when creating; rename-series has no --step option.
    if (!rename && o.step < 1) throw UsageError("--step needs a whole number of plates of at least 1");
    Session s(opt);
    if (!s.started()) return 2;
    // Only "standard" selects archive 0; "customer" selects 1.
    const int database = o.archive == "standard" ? 0 : 1;
    auto page = s.factory()->CoreCreateObject("FRMCREASERIE");
    if (!page) throw std::runtime_error("The module has no create-series dialog");
    // The third argument tells the dialog whether it is loaded for renaming. A false result means
    // the archive has no model with that id.
    Args load{Variant(database), Variant(o.model), Variant(rename)};
    if (!page->call("inizilizzaX", load).toBool())
        throw UsageError("the " + std::string(database == 0 ? "STANDARD" : "CUSTOMER") + " archive has no model with id " +
                         std::to_string(o.model));
    page->set("Descr", Variant(o.pattern));
    // NPiast index 0 is read after loading the model and is used as its plate count. Indexes 1 and
    // 2 below take the last count and the step.
    const int start = page->get("NPiast", {Variant(0)}).toInt();
    if (rename) {
        confirm(o.yes, "Renaming the series of model " + std::to_string(o.model) + " and its models after '" + o.pattern + "'.");
    } else {
        page->set("NPiast", {Variant(1)}, Variant(o.last));
        page->set("NPiast", {Variant(2)}, Variant(o.step));
        // Creation starts one step above the model's count. For example, 20 plates with step 10
        // and last 30 gives 30, which is not below 30, so nothing is created. With last 40 the
        // confirmation reads from 30 to 40.
        if (start + o.step >= o.last) {
            std::cerr << "Nothing to create: the model has " << start << " plates and the next count would be "
                      << start + o.step << ", not below the last (" << o.last << ").\n";
            return 0;
        }
        confirm(o.yes, "Creating models from " + replace_plates(o.pattern, start + o.step) + " to " +
                           replace_plates(o.pattern, o.last) + " in steps of " + std::to_string(o.step) + " plates.");
    }
    // Pressing the dialog's button does the write and returns the number of models written.
    const int written = page->call("XPButton209_Click").toInt();
    // Zero written is an error only when creating; a rename that touches no model still reports 0.
    if (written == 0 && !rename) throw std::runtime_error("No model was written");
    if (o.json) std::cout << "{\"models\": " << written << "}\n";
    else std::cout << (rename ? "Renamed " : "Wrote ") << written << (written == 1 ? " model\n" : " models\n");
    return 0;
}

/// The dialog's question: --yes answers it, a terminal is asked, a script says no.
class Answers final : public Dispatch {
public:
    // The dialog calls back into this object. "ChiediSiNo" takes its question from argument 1, and
    // "Messaggio" prints argument 0 to standard error.
    explicit Answers(bool yes) : yes_(yes) {
        defineMethod("ChiediSiNo", [this](Args& a) { return Variant(ask(a.at(1).toString())); });
        defineMethod("Messaggio", [](Args& a) {
            std::cerr << a.at(0).toString() << "\n";
            return Variant();
        });
    }

private:
    // ask() answers as confirm does. A refusal throws UsageError instead of returning false.
    bool ask(const std::string& question) {
        if (yes_) return true;
        if (isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {
            std::cerr << question << " [y/N] " << std::flush;
            std::string answer;
            std::getline(std::cin, answer);
            if (answer == "y" || answer == "Y" || answer == "yes") return true;
            throw UsageError("nothing was written");
        }
        throw UsageError(question + " Add --yes to confirm (nothing was written)");
    }
    bool yes_;
};

// copy-series and copy-model: the dialog asks, the answers above reply.
int run_copy(const Options& opt, const SeriesOptions& o, bool series) {
    Session s(opt);
    if (!s.started()) return 2;
    const int database = o.archive == "standard" ? 0 : 1;
    auto page = s.factory()->CoreCreateObject("FRMCREASERIE");
    if (!page) throw std::runtime_error("The module has no create-series dialog");
    // The model is always loaded in create mode (false) for copying.
    Args load{Variant(database), Variant(o.model), Variant(false)};
    if (!page->call("inizilizzaX", load).toBool())
        throw UsageError("the " + std::string(database == 0 ? "STANDARD" : "CUSTOMER") + " archive has no model with id " +
                         std::to_string(o.model));
    auto answers = std::make_shared<Answers>(o.yes);
    page->set("Dialoghi", Variant(std::static_pointer_cast<Dispatch>(answers)));
    Args copy{Variant(o.typology), Variant("typology " + std::to_string(o.typology))};
    // A positive result is the number of models copied for a series, or the new model's id for a
    // single model. Zero or less means nothing was copied.
    const int result = page->call(series ? "CopiaSerie" : "CopiaModello", copy).toInt();
    if (result <= 0) throw std::runtime_error("Nothing was copied");
    if (o.json) std::cout << (series ? "{\"models\": " : "{\"id\": ") << result << "}\n";
    else if (series) std::cout << "Copied " << result << (result == 1 ? " model\n" : " models\n");
    else std::cout << "Copied as model " << result << "\n";
    return 0;
}

// These are the options shared by create-series and rename-series only; the copy commands declare
// theirs in the loop below without --pattern.
void add_common(CLI::App* cmd, SeriesOptions& o) {
    add_integer(cmd, "--model", o.model, "Model id (IDEvPlate) the series starts from")->required();
    cmd->add_option("--pattern", o.pattern, "Model name; [PLT_NUM] stands for the plate count")->required();
    cmd->add_option("--archive", o.archive, "customer (default) or standard: the archive of the model, written")
        ->check(CLI::IsMember({"standard", "customer"}));
    cmd->add_flag("--yes", o.yes, "Write without asking");
    cmd->add_flag("--json", o.json, "One JSON object");
}

CommandRegistrar reg([](CLI::App& app, Options& opt) {
    // Each subcommand gets its own options block, so values parsed for one command never show in
    // another.
    auto c = std::make_shared<SeriesOptions>();
    auto create = app.add_subcommand("create-series", "Create a model at every step of plate count up to a last one");
    add_common(create, *c);
    add_integer(create, "--last", c->last, "Plate count of the last model")->required();
    add_integer(create, "--step", c->step, "Plates between one model and the next")->required();
    create->callback([&opt, c] { guarded(opt, [&] { return run_series(opt, *c, false); }); });

    auto r = std::make_shared<SeriesOptions>();
    auto rename = app.add_subcommand("rename-series", "Rename a model's series and its models after a pattern");
    add_common(rename, *r);
    rename->callback([&opt, r] { guarded(opt, [&] { return run_series(opt, *r, true); }); });

    // One pass registers copy-series and the other copy-model. The flag is captured by value, so
    // each callback keeps its own.
    for (const bool series : {true, false}) {
        auto k = std::make_shared<SeriesOptions>();
        auto copy = app.add_subcommand(series ? "copy-series" : "copy-model",
                                       series ? "Copy every model of a model's series to another typology"
                                              : "Copy a model to another typology");
        add_integer(copy, "--model", k->model, series ? "A model (IDEvPlate) of the series" : "Model id (IDEvPlate)")->required();
        add_integer(copy, "--typology", k->typology, "Destination typology (1 FLUI, 2 VAPO, 3 COND, 4 EVAP)")->required();
        copy->add_option("--archive", k->archive, "customer (default) or standard: the archive of the model, written")
            ->check(CLI::IsMember({"standard", "customer"}));
        copy->add_flag("--yes", k->yes, "Write without asking");
        copy->add_flag("--json", k->json, "One JSON object");
        copy->callback([&opt, k, series] { guarded(opt, [&] { return run_copy(opt, *k, series); }); });
    }
});

}  // namespace
}  // namespace lamiere::cli
