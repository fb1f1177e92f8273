// rate: loads a model and rates it for a duty, as a host would.
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

#include "apps/lamiere/commands.h"
#include "apps/lamiere/duty.h"
#include "fluids/catalogue.hpp"
#include "fluids/errors.hpp"
#include "hostapi/fluids.h"

namespace lamiere::cli {
namespace {

struct RateOptions {
    std::string uid;
    std::string fromXml;
    int model = -1;
    std::string archive = "standard";
    DutyOptions duty;
    std::string compressor;
    int compressors = 1;
    bool json = false, csv = false;
};

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// Finds the model's series and manufacturer in the archive the user named.
std::array<int, 3> model_keys(Session& s, int database, int model) {
    auto info = database == 0 ? s.host().standardInfo() : s.host().customerInfo();
    auto conn = info->Conn();
    auto rs = conn->open("SELECT Tbl_Lamiere.IdSerie, Tbl_Serie.IdCostruttore FROM Tbl_Lamiere INNER JOIN Tbl_Serie "
                         "ON Tbl_Lamiere.IdSerie = Tbl_Serie.IdSerie WHERE Tbl_Lamiere.IDEvPlate = ?",
                         {model}, CursorType::Static);
    if (rs->eof())
        throw UsageError("No model " + std::to_string(model) + " in the " + (database == 0 ? "STANDARD" : "CUSTOMER") +
                         " archive (see 'lamiere list models')");
    return {rs->field(1).toInt(), rs->field(0).toInt(), model};
}

namespace {

const char* typology_name(int t) {
    switch (t) {
        case 1: return "single-phase exchanger";
        case 3: return "condenser";
        case 4: return "evaporator";
        default: return "not rated";
    }
}

int run_rate(const Options& opt, const RateOptions& r) {
    Session s(opt);
    if (!s.started()) return 2;
    auto ex = s.factory()->CoreCreateObject("CSCAMBIATORELAMIERE");
    if (!ex) throw std::runtime_error("The module could not create an exchanger");
    int database = r.archive == "customer" ? 1 : 0;
    if (r.archive != "standard" && r.archive != "customer") throw UsageError("--archive is standard or customer");
    if (!r.fromXml.empty()) {
        // A full document: the exchanger, its geometry's tables and its factors come from the
        // document, not from the archives.
        std::ifstream in(r.fromXml, std::ios::binary);
        if (!in) throw UsageError("Cannot read " + r.fromXml);
        std::stringstream text;
        text << in.rdbuf();
        Args a{Variant(text.str())};
        if (!ex->call("XMLFullLoad", a).toBool()) throw UsageError("The document " + r.fromXml + " could not be loaded");
    } else if (!r.uid.empty()) {
        Args a{Variant(archive_uid(s, r.uid))};
        if (!ex->call("LoadScambiatoreLamiereBYUID", a).toBool())
            throw UsageError("no model with unique id " + printable(r.uid) + " in either archive");
    } else if (r.model >= 0) {
        auto k = model_keys(s, database, r.model);
        Args a{Variant(database), Variant(k[0]), Variant(k[1]), Variant(k[2])};
        ex->call("LoadScambiatoreLamiere", a);
    } else {
        throw UsageError("Name the model with --uid UID or --model ID");
    }
    int typology = ex->get("IdTipo").toInt();
    auto module = fluid_module(s);
    auto prim = make_fluid(*module, r.duty.fluid1);
    std::string second = second_fluid(r.duty, typology);
    auto sec = make_fluid(*module, second);
    if ((typology == 3 || typology == 4) && sec->TipoFluido() != 7)
        throw UsageError("A " + std::string(typology_name(typology)) + " needs a refrigerant on circuit 2, not " + second);

    // The duty: what the user gave, else a typical test point of the typology.
    bool cond = typology == 3, evap = typology == 4;
    apply_duty(*ex, r.duty, typology);
    CompressorePtr comp;
    if (!r.compressor.empty()) {
        comp = module->CreateCompressor(r.compressor);
        if (!comp) throw UsageError("Unknown compressor '" + r.compressor + "' (see 'lamiere compressors')");
    }
    Args args{Variant(prim), Variant(sec), comp ? Variant(comp) : Variant(nullptr), Variant(r.compressors)};
    int code = ex->call("CalcolaScambiatore", args).toInt();

    double power = measure(*ex, "PotenzaScambiataCalcolata")->value("W");
    struct Row {
        const char* key;
        const char* label;
        double value;
        const char* unit;
    };
    std::vector<Row> rows = {
        {"power_W", "Exchanged power", power, "W"},
        {"surface_m2", "Exchange surface", measure(*ex, "SuperficieScambio")->value("m²"), "m²"},
        {"U_W_m2K", "Overall coefficient", measure(*ex, "CoeffGlobaleScambio")->value("W/(m² K)"), "W/(m² K)"},
        {"h_primary_W_m2K", "Film coefficient, circuit 1", measure(*ex, "CoeffScambioParziale", 1)->value("W/(m² K)"), "W/(m² K)"},
        {"h_secondary_W_m2K", "Film coefficient, circuit 2", measure(*ex, "CoeffScambioParziale", 2)->value("W/(m² K)"), "W/(m² K)"},
        {"lmtd_K", "Log-mean temperature difference", measure(*ex, "DTML")->value("K"), "K"},
        {"dp_primary_kPa", "Pressure drop, circuit 1", measure(*ex, "PerditeCarico", 1)->value("kPa"), "kPa"},
        {"dp_secondary_kPa", "Pressure drop, circuit 2", measure(*ex, "PerditeCarico", 2)->value("kPa"), "kPa"},
        {"dp_ports_primary_kPa", "Port pressure drop, circuit 1", measure(*ex, "PerditeCaricoBocchelli", 1)->value("kPa"), "kPa"},
        {"reynolds", "Reynolds number, circuit 1", ex->get("NrReynolds").toDouble(), ""},
        {"flow_primary_m3h", "Flow, circuit 1", measure(*ex, "PortataFluido", 1)->value("m³/h"), "m³/h"},
        {"t_out_primary_C", "Outlet temperature, circuit 1", measure(*ex, "TempUscita", 1)->value("°C"), "°C"},
        {"t_out_secondary_C", "Outlet temperature, circuit 2", measure(*ex, "TempUscita", 2)->value("°C"), "°C"},
        {"t_cond_C", "Condensing temperature", measure(*ex, "TempCondensazione")->value("°C"), "°C"},
        {"t_evap_C", "Evaporating temperature", measure(*ex, "TempEvaporazione")->value("°C"), "°C"},
    };
    // What belongs to the other kind of exchanger is not a result of this one.
    auto applies = [&](const std::string& key) {
        // A condenser defines its condensing temperature, an evaporator its evaporating one; the
        // other side is a result only when a compressor balance computed it.
        if (key == "t_cond_C") return cond || (evap && comp != nullptr);
        if (key == "t_evap_C") return evap || (cond && comp != nullptr);
        if (key == "t_out_secondary_C") return !cond && !evap;
        return true;
    };
    struct Note {
        std::string code, text;
    };
    std::vector<Note> warnings;
    const int nWarnings = ex->get("NumeroAvvisi").toInt();
    for (int i = 1; i <= nWarnings; ++i) {
        Args a{Variant(i)};
        warnings.push_back({ex->get("CodiceAvviso", a).toString(), ex->get("TestoAvviso", a).toString()});
    }
    // What the model's macro printed goes to standard error, line by line.
    for (const std::string& line : split_lines(ex->get("UscitaMacro").toString())) std::cerr << "macro: " << line << "\n";
    const std::string reasonCode = ex->get("CodiceMotivo").toString();
    const std::string reason = ex->get("MotivoFallimento").toString();
    std::string modelName = ex->get("Description").toString();
    if (r.csv) {
        std::cout << "code,model,uid,typology";
        for (const auto& row : rows) std::cout << "," << row.key;
        std::cout << ",warnings,reason_code,reason\r\n";
        std::cout << code << "," << csv_field(modelName) << "," << csv_field(ex->get("GUID").toString()) << ","
                  << typology;
        for (const auto& row : rows) std::cout << "," << (applies(row.key) ? json_number(row.value) : "");
        std::string joined;
        for (const auto& w : warnings) joined += (joined.empty() ? "" : "; ") + w.code + ": " + w.text;
        std::cout << "," << csv_field(joined) << "," << csv_field(reasonCode) << "," << csv_field(reason) << "\r\n";
    } else if (r.json) {
        std::cout << "{\"code\": " << code << ", \"model\": " << json_string(modelName)
                  << ", \"uid\": " << json_string(ex->get("GUID").toString()) << ", \"typology\": " << typology;
        for (const auto& row : rows)
            std::cout << ", " << json_string(row.key) << ": " << (applies(row.key) ? json_number(row.value) : "null");
        std::cout << ", \"warnings\": [";
        for (std::size_t i = 0; i < warnings.size(); ++i)
            std::cout << (i ? ", " : "") << "{\"code\": " << json_string(warnings[i].code)
                      << ", \"text\": " << json_string(warnings[i].text) << "}";
        std::cout << "], \"reason_code\": " << json_string(reasonCode) << ", \"reason\": " << json_string(reason)
                  << "}\n";
    } else {
        std::cout << "Model " << printable(modelName) << " (" << printable(ex->get("Costruttore").toString())
                  << ", series " << printable(ex->get("Serie").toString()) << "), " << typology_name(typology) << ", "
                  << ex->get("PlateNumber").toInt() << " plates\n";
        std::cout << "Fluids: " << r.duty.fluid1 << " on circuit 1, " << second << " on circuit 2"
                  << (comp ? ", compressor " + r.compressor + " x" + std::to_string(r.compressors) : std::string()) << "\n";
        std::cout << std::fixed;
        for (const auto& row : rows) {
            if (!applies(row.key) || code == 2) continue;
            std::cout << "  " << std::left << std::setw(34) << row.label << std::right << std::setw(14)
                      << std::setprecision(row.value != 0 && std::fabs(row.value) < 10 ? 3 : 1) << row.value
                      << (*row.unit ? " " : "") << row.unit << "\n";
        }
        if (ex->get("ScriptSkipped").toBool()) std::cout << "Note: the model's script did not run (no scripting system).\n";
        for (const auto& w : warnings) std::cout << "Warning (" << w.code << "): " << w.text << "\n";
    }
    if (code == 2) {
        std::cerr << "The rating failed (" << (reasonCode.empty() ? "calculation_failed" : reasonCode)
                  << "): " << (reason.empty() ? "the calculation could not rate the duty." : reason) << "\n";
        return 2;
    }
    return 0;
}

CommandRegistrar reg([](CLI::App& app, Options& opt) {
    auto r = std::make_shared<RateOptions>();
    auto cmd = app.add_subcommand("rate", "Rate a model of the catalogue for a duty");
    auto* uid = cmd->add_option("--uid", r->uid, "Unique id of the model (any case)");
    auto* model = add_integer(cmd, "--model", r->model, "Model id (IDEvPlate)");
    auto* xml = cmd->add_option("--from-xml", r->fromXml, "Rate the exchanger of a full XML document (no archive access)");
    uid->excludes(model)->excludes(xml);
    model->excludes(xml);
    cmd->add_option("--archive", r->archive, "standard or customer (with --model)")
        ->check(CLI::IsMember({"standard", "customer"}));
    add_duty_options(cmd, r->duty);
    cmd->add_option("--compressor", r->compressor, "Balance against this compressor model");
    add_integer(cmd, "--compressors", r->compressors, "Number of compressors");
    auto* json = cmd->add_flag("--json", r->json, "One JSON object");
    cmd->add_flag("--csv", r->csv, "CSV: a header line of the JSON keys, then one line of values")->excludes(json);
    cmd->callback([&opt, r] { guarded(opt, [&] { return run_rate(opt, *r); }); });
});

}  // namespace
}  // namespace lamiere::cli
