// model show / model set: a model's record read and written through the module, the same save as
// the archive editor's model page. Options not given keep the model's current values.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "apps/lamiere/commands.h"

namespace lamiere::cli {
namespace {

struct ModelOptions {
    int id = 0;
    std::string archive;
    bool json = false;
    std::optional<int> plates, geometry, useScript;
    std::vector<int> passes;
    std::optional<double> flowMin, flowMax;
    std::optional<std::string> macro, name;
};

// The exchanger object of a session with the model loaded from the named archive.
struct LoadedModel {
    ObjectPtr ex;
    int database = 0;
};

LoadedModel load_model(Session& s, const std::string& archive, int id) {
    const int database = archive == "customer" ? 1 : 0;
    const char* archiveName = database == 0 ? "STANDARD" : "CUSTOMER";
    auto info = database == 0 ? s.host().standardInfo() : s.host().customerInfo();
    auto conn = info ? info->Conn() : nullptr;
    if (!conn) throw UsageError(std::string("the ") + archiveName + " archive is not available");
    auto rs = conn->open("SELECT Tbl_Lamiere.IdSerie, Tbl_Serie.IdCostruttore FROM Tbl_Lamiere INNER JOIN Tbl_Serie "
                         "ON Tbl_Lamiere.IdSerie = Tbl_Serie.IdSerie WHERE Tbl_Lamiere.IDEvPlate = ?",
                         {id}, CursorType::Static);
    if (rs->eof())
        throw UsageError("no model " + std::to_string(id) + " in the " + archiveName +
                         " archive (see 'lamiere list models')");
    auto ex = s.factory()->CoreCreateObject("CSCAMBIATORELAMIERE");
    if (!ex) throw std::runtime_error("the module could not create an exchanger");
    Args a{Variant(database), rs->field(1), rs->field(0), Variant(id)};
    ex->call("LoadScambiatoreLamiere", a);
    if (ex->get("IdScambiatore").toInt() != id) throw std::runtime_error("the model could not be loaded");
    return {ex, database};
}

int passes(Dispatch& ex, int side) {
    Args a{Variant(side)};
    return ex.get("NumberOfPassages", a).toInt();
}

void print_record(Dispatch& ex, int database, bool json) {
    auto geometry = ex.get("GeometriaLamiera").toObject();
    const int geometryId = geometry ? geometry->get("IdGeometriaLamiera").toInt() : 0;
    const std::string geometryName = geometry ? geometry->get("Description").toString() : std::string();
    const double flowMin = measure(ex, "PortataMinima")->value("m³/h");
    const double flowMax = measure(ex, "PortataMassima")->value("m³/h");
    if (json) {
        std::cout << "{\"id\": " << ex.get("IdScambiatore").toInt() << ", \"name\": " << json_string(ex.get("Description").toString())
                  << ", \"uid\": " << json_string(ex.get("GUID").toString())
                  << ", \"archive\": " << json_string(database == 0 ? "standard" : "customer")
                  << ", \"typology\": " << ex.get("IdTipo").toInt()
                  << ", \"manufacturer_id\": " << ex.get("idCostruttore").toInt()
                  << ", \"manufacturer\": " << json_string(ex.get("Costruttore").toString())
                  << ", \"series_id\": " << ex.get("IdSerie").toInt()
                  << ", \"series\": " << json_string(ex.get("Serie").toString())
                  << ", \"plates\": " << ex.get("PlateNumber").toInt() << ", \"passes\": [" << passes(ex, 1) << ", "
                  << passes(ex, 2) << "], \"geometry_id\": " << geometryId << ", \"geometry\": " << json_string(geometryName)
                  << ", \"flow_min_m3h\": " << json_number(flowMin) << ", \"flow_max_m3h\": " << json_number(flowMax)
                  << ", \"macro\": " << json_string(ex.get("FileScript").toString())
                  << ", \"use_script\": " << ex.get("UsaScript").toInt() << "}\n";
        return;
    }
    auto line = [](const char* label, const std::string& value) {
        std::cout << "  " << label << std::string(18 - std::string(label).size(), ' ') << value << "\n";
    };
    std::cout << "Model " << ex.get("IdScambiatore").toInt() << " of the " << (database == 0 ? "STANDARD" : "CUSTOMER")
              << " archive\n";
    line("name", printable(ex.get("Description").toString()));
    line("uid", ex.get("GUID").toString());
    line("typology", std::to_string(ex.get("IdTipo").toInt()));
    line("manufacturer", printable(ex.get("Costruttore").toString()) + " (" + std::to_string(ex.get("idCostruttore").toInt()) + ")");
    line("series", printable(ex.get("Serie").toString()) + " (" + std::to_string(ex.get("IdSerie").toInt()) + ")");
    line("plates", std::to_string(ex.get("PlateNumber").toInt()));
    line("passes", std::to_string(passes(ex, 1)) + " primary, " + std::to_string(passes(ex, 2)) + " secondary");
    line("geometry", std::to_string(geometryId) + (geometryName.empty() ? "" : " " + printable(geometryName)));
    line("flow range", json_number(flowMin) + " to " + json_number(flowMax) + " m³/h");
    line("macro", ex.get("FileScript").toString().empty() ? "(none)" : printable(ex.get("FileScript").toString()));
    line("macro use", std::to_string(ex.get("UsaScript").toInt()));
}

int run_show(const Options& opt, const ModelOptions& o) {
    Session s(opt);
    if (!s.started()) return 2;
    auto m = load_model(s, o.archive.empty() ? "standard" : o.archive, o.id);
    print_record(*m.ex, m.database, o.json);
    return 0;
}

int run_set(const Options& opt, const ModelOptions& o) {
    if (!o.passes.empty() && o.passes.size() != 2) throw UsageError("--passes takes two numbers: primary and secondary");
    Session s(opt);
    if (!s.started()) return 2;
    auto m = load_model(s, o.archive.empty() ? "customer" : o.archive, o.id);
    Dispatch& ex = *m.ex;
    auto geometry = ex.get("GeometriaLamiera").toObject();
    Args a{Variant(o.name.value_or(ex.get("Description").toString())),
           Variant(o.plates.value_or(ex.get("PlateNumber").toInt())),
           Variant(o.passes.empty() ? passes(ex, 1) : o.passes[0]),
           Variant(o.passes.empty() ? passes(ex, 2) : o.passes[1]),
           Variant(o.geometry.value_or(geometry ? geometry->get("IdGeometriaLamiera").toInt() : 0)),
           Variant(o.flowMin.value_or(measure(ex, "PortataMinima")->value("m³/h"))),
           Variant(o.flowMax.value_or(measure(ex, "PortataMassima")->value("m³/h"))),
           Variant(o.macro.value_or(ex.get("FileScript").toString())),
           Variant(o.useScript.value_or(ex.get("UsaScript").toInt()))};
    const std::string why = ex.call("SalvaRecordModello", a).toString();
    if (!why.empty()) throw UsageError(why + " Nothing was written");
    // What the archive holds now, read back.
    auto back = load_model(s, m.database == 0 ? "standard" : "customer", o.id);
    print_record(*back.ex, back.database, o.json);
    return 0;
}

CommandRegistrar reg([](CLI::App& app, Options& opt) {
    auto o = std::make_shared<ModelOptions>();
    auto* model = app.add_subcommand("model", "Show or change a model's record");
    model->require_subcommand(1);

    auto* show = model->add_subcommand("show", "Show a model's record (STANDARD unless --archive customer)");
    add_integer(show, "id", o->id, "Model id")->required();
    show->add_option("--archive", o->archive, "standard (default) or customer")->check(CLI::IsMember({"standard", "customer"}));
    show->add_flag("--json", o->json, "One JSON object");
    show->callback([&opt, o] { guarded(opt, [&] { return run_show(opt, *o); }); });

    auto* set = model->add_subcommand(
        "set", "Change a model's record as the archive editor saves it (CUSTOMER unless --archive standard)");
    add_integer(set, "id", o->id, "Model id")->required();
    set->add_option("--archive", o->archive, "customer (default) or standard: the delivered archive is written only when named")
        ->check(CLI::IsMember({"standard", "customer"}));
    add_integer(set, "--plates", o->plates, "Number of plates");
    set->add_option_function<std::vector<std::string>>(
           "--passes",
           [o](const std::vector<std::string>& v) {
               o->passes.clear();
               for (const auto& t : v) o->passes.push_back(parse_integer("--passes", t));
           },
           "Passes on the primary and on the secondary side")
        ->expected(2)
        ->type_name("N1 N2");
    add_integer(set, "--geometry", o->geometry, "Plate geometry id of the model's duty kind (see 'lamiere list geometries')");
    add_number(set, "--flow-min", o->flowMin, "Lowest flow of the validated range [m³/h]");
    add_number(set, "--flow-max", o->flowMax, "Highest flow of the validated range [m³/h] (0: no limit)");
    auto* macro = set->add_option("--macro", o->macro, "Macro file name (empty: no macro)");
    set->add_flag_callback("--no-macro", [o] { o->macro = std::string(); }, "No macro file (as --macro '')")
        ->excludes(macro);
    add_integer(set, "--use-script", o->useScript, "Macro use: 0 none, 1 after each rating, 2 model disabled for rating")
        ->check(CLI::Range(0, 2));
    set->add_option("--name", o->name, "Model name");
    set->add_flag("--json", o->json, "Print the saved record as one JSON object");
    set->callback([&opt, o] { guarded(opt, [&] { return run_set(opt, *o); }); });
});

}  // namespace
}  // namespace lamiere::cli
