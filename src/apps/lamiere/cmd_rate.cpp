// rate: loads a model and rates it for a duty, as a host would.
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "apps/lamiere/commands.h"
#include "apps/lamiere/duty.h"
#include "apps/lamiere/rate.h"
#include "fluids/catalogue.hpp"
#include "fluids/errors.hpp"
#include "hostapi/fluids.h"

namespace lamiere::cli {
namespace {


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



// The model the options name, loaded (or taken from the cache, with its own plate count and flow
// arrangement back).
RateCache::Loaded load_exchanger(Session& s, const RateOptions& r, RateCache& cache) {
    if (r.archive != "standard" && r.archive != "customer") throw UsageError("archive is standard or customer");
    const int database = r.archive == "customer" ? 1 : 0;
    const std::string key = !r.fromXml.empty() ? "xml:" + r.fromXml
                            : !r.uid.empty()   ? "uid:" + to_lower(r.uid)
                                               : r.archive + ":" + std::to_string(r.model);
    if (auto hit = cache.exchangers.find(key); hit != cache.exchangers.end()) return hit->second;
    auto ex = s.factory()->CoreCreateObject("CSCAMBIATORELAMIERE");
    if (!ex) throw std::runtime_error("The module could not create an exchanger");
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
    return cache.exchangers[key] = {ex, ex->get("PlateNumber").toInt(), ex->get("ControEquicorrente").toInt(),
                                    {measure(*ex, "FattoreSporcamento", 1)->value("(m² K)/W"),
                                     measure(*ex, "FattoreSporcamento", 2)->value("(m² K)/W")}};
}

FluidoPtr cached_fluid(Session& s, RateCache& cache, const std::string& name) {
    auto& f = cache.fluids[to_lower(name)];
    if (!f) f = make_fluid(*fluid_module(s), name);
    return f;
}

// The duty: what the user gave, else a typical test point of the typology. Every input is set,
// so that an exchanger rated before keeps nothing of that duty.
void set_duty(Dispatch& ex, const DutyOptions& d, int typology, const RateCache::Loaded& own) {
    apply_duty(ex, d, typology);
    // The record's own values unless the duty names others.
    const double fouling[2] = {d.fouling.value_or(own.fouling[0]), d.fouling.value_or(own.fouling[1])};
    measure(ex, "FattoreSporcamento", 1)->setValue(fouling[0], "(m² K)/W");
    measure(ex, "FattoreSporcamento", 2)->setValue(fouling[1], "(m² K)/W");
    ex.set("ControEquicorrente", Variant(d.coCurrent ? 2 : own.arrangement));
    ex.set("PlateNumber", Variant(d.plates.value_or(own.plates)));
}

void collect(Dispatch& ex, RateResult& out, bool balanced) {
    const bool cond = out.typology == 3, evap = out.typology == 4;
    auto m = [&](const char* name, const char* unit, std::optional<int> i = std::nullopt) {
        return measure(ex, name, i)->value(unit);
    };
    out.rows = {
        {"power_W", "Exchanged power", m("PotenzaScambiataCalcolata", "W"), "W", true},
        {"surface_m2", "Exchange surface", m("SuperficieScambio", "m²"), "m²", true},
        {"U_W_m2K", "Overall coefficient", m("CoeffGlobaleScambio", "W/(m² K)"), "W/(m² K)", true},
        {"h_primary_W_m2K", "Film coefficient, circuit 1", m("CoeffScambioParziale", "W/(m² K)", 1), "W/(m² K)", true},
        {"h_secondary_W_m2K", "Film coefficient, circuit 2", m("CoeffScambioParziale", "W/(m² K)", 2), "W/(m² K)", true},
        {"lmtd_K", "Log-mean temperature difference", m("DTML", "K"), "K", true},
        {"dp_primary_kPa", "Pressure drop, circuit 1", m("PerditeCarico", "kPa", 1), "kPa", true},
        {"dp_secondary_kPa", "Pressure drop, circuit 2", m("PerditeCarico", "kPa", 2), "kPa", true},
        {"dp_ports_primary_kPa", "Port pressure drop, circuit 1", m("PerditeCaricoBocchelli", "kPa", 1), "kPa", true},
        {"reynolds", "Reynolds number, circuit 1", ex.get("NrReynolds").toDouble(), "", true},
        {"flow_primary_m3h", "Flow, circuit 1", m("PortataFluido", "m³/h", 1), "m³/h", true},
        {"t_out_primary_C", "Outlet temperature, circuit 1", m("TempUscita", "°C", 1), "°C", true},
        // What belongs to the other kind of exchanger is not a result of this one: a condenser
        // defines its condensing temperature, an evaporator its evaporating one; the other side
        // is a result only when a compressor balance computed it.
        {"t_out_secondary_C", "Outlet temperature, circuit 2", m("TempUscita", "°C", 2), "°C", !cond && !evap},
        {"t_cond_C", "Condensing temperature", m("TempCondensazione", "°C"), "°C", cond || (evap && balanced)},
        {"t_evap_C", "Evaporating temperature", m("TempEvaporazione", "°C"), "°C", evap || (cond && balanced)},
    };
    const int nWarnings = ex.get("NumeroAvvisi").toInt();
    for (int i = 1; i <= nWarnings; ++i) {
        Args a{Variant(i)};
        out.warnings.push_back({ex.get("CodiceAvviso", a).toString(), ex.get("TestoAvviso", a).toString()});
    }
    out.macroOutput = ex.get("UscitaMacro").toString();
    out.reasonCode = ex.get("CodiceMotivo").toString();
    out.reason = ex.get("MotivoFallimento").toString();
    out.scriptSkipped = ex.get("ScriptSkipped").toBool();
}

}  // namespace

RateResult rate_once(Session& s, const RateOptions& r, RateCache& cache) {
    const auto loaded = load_exchanger(s, r, cache);
    const ObjectPtr& ex = loaded.ex;
    RateResult out;
    out.typology = ex->get("IdTipo").toInt();
    out.fluid1 = r.duty.fluid1;
    out.fluid2 = second_fluid(r.duty, out.typology);
    auto prim = cached_fluid(s, cache, out.fluid1);
    auto sec = cached_fluid(s, cache, out.fluid2);
    if ((out.typology == 3 || out.typology == 4) && sec->TipoFluido() != 7)
        throw UsageError("A " + std::string(typology_name(out.typology)) + " needs a refrigerant on circuit 2, not " + out.fluid2);
    set_duty(*ex, r.duty, out.typology, loaded);
    CompressorePtr comp;
    if (!r.compressor.empty()) {
        auto& c = cache.compressors[r.compressor];
        if (!c) c = fluid_module(s)->CreateCompressor(r.compressor);
        if (!c) throw UsageError("Unknown compressor '" + r.compressor + "' (see 'lamiere compressors')");
        comp = c;
        out.compressor = r.compressor + " x" + std::to_string(r.compressors);
    }
    Args args{Variant(prim), Variant(sec), comp ? Variant(comp) : Variant(nullptr), Variant(r.compressors)};
    out.code = ex->call("CalcolaScambiatore", args).toInt();
    out.model = ex->get("Description").toString();
    out.uid = ex->get("GUID").toString();
    out.maker = ex->get("Costruttore").toString();
    out.series = ex->get("Serie").toString();
    out.plates = ex->get("PlateNumber").toInt();
    collect(*ex, out, comp != nullptr);
    return out;
}

void add_model_options(CLI::App* cmd, RateOptions& r) {
    auto* uid = cmd->add_option("--uid", r.uid, "Unique id of the model (any case)");
    auto* model = add_integer(cmd, "--model", r.model, "Model id (IDEvPlate)");
    auto* xml = cmd->add_option("--from-xml", r.fromXml, "Rate the exchanger of a full XML document (no archive access)");
    uid->excludes(model)->excludes(xml);
    model->excludes(xml);
    cmd->add_option("--archive", r.archive, "standard or customer (with --model)")->check(CLI::IsMember({"standard", "customer"}));
    add_duty_options(cmd, r.duty);
}

namespace {

const std::vector<const char*>& result_keys() {
    static const std::vector<const char*> keys = {
        "power_W", "surface_m2", "U_W_m2K", "h_primary_W_m2K", "h_secondary_W_m2K", "lmtd_K", "dp_primary_kPa",
        "dp_secondary_kPa", "dp_ports_primary_kPa", "reynolds", "flow_primary_m3h", "t_out_primary_C",
        "t_out_secondary_C", "t_cond_C", "t_evap_C"};
    return keys;
}

void print_csv_header(std::ostream& os, bool withRow) {
    os << (withRow ? "row," : "") << "code,model,uid,typology";
    for (const char* key : result_keys()) os << "," << key;
    os << ",warnings,reason_code,reason\r\n";
}

void print_csv(std::ostream& os, const RateResult& r, std::optional<long> row) {
    if (row) os << *row << ",";
    os << r.code << "," << csv_field(r.model) << "," << csv_field(r.uid) << "," << r.typology;
    // A failed rating has no figures: what the measures still hold is not this duty's.
    for (const char* key : result_keys()) {
        const auto x = std::find_if(r.rows.begin(), r.rows.end(), [&](const auto& row) { return std::string(row.key) == key; });
        os << "," << (r.code == 0 && x != r.rows.end() && x->applies ? json_number(x->value) : "");
    }
    std::string joined;
    for (const auto& w : r.warnings) joined += (joined.empty() ? "" : "; ") + w.code + ": " + w.text;
    os << "," << csv_field(joined) << "," << csv_field(r.reasonCode) << "," << csv_field(r.reason) << "\r\n";
}

void print_json(std::ostream& os, const RateResult& r, std::optional<long> row) {
    os << "{";
    if (row) os << "\"row\": " << *row << ", ";
    os << "\"code\": " << r.code << ", \"model\": " << json_string(r.model) << ", \"uid\": " << json_string(r.uid)
       << ", \"typology\": " << r.typology;
    for (const char* key : result_keys()) {
        const auto x = std::find_if(r.rows.begin(), r.rows.end(), [&](const auto& row) { return std::string(row.key) == key; });
        os << ", " << json_string(key) << ": " << (r.code == 0 && x != r.rows.end() && x->applies ? json_number(x->value) : "null");
    }
    os << ", \"warnings\": [";
    for (std::size_t i = 0; i < r.warnings.size(); ++i)
        os << (i ? ", " : "") << "{\"code\": " << json_string(r.warnings[i].code)
           << ", \"text\": " << json_string(r.warnings[i].text) << "}";
    os << "], \"reason_code\": " << json_string(r.reasonCode) << ", \"reason\": " << json_string(r.reason) << "}\n";
}

void print_text(std::ostream& os, const RateResult& r) {
    os << "Model " << printable(r.model) << " (" << printable(r.maker) << ", series " << printable(r.series) << "), "
       << typology_name(r.typology) << ", " << r.plates << " plates\n";
    os << "Fluids: " << r.fluid1 << " on circuit 1, " << r.fluid2 << " on circuit 2"
       << (r.compressor.empty() ? std::string() : ", compressor " + r.compressor) << "\n";
    os << std::fixed;
    for (const auto& row : r.rows) {
        if (!row.applies || r.code == 2) continue;
        os << "  " << std::left << std::setw(34) << row.label << std::right << std::setw(14)
           << std::setprecision(row.value != 0 && std::fabs(row.value) < 10 ? 3 : 1) << row.value
           << (*row.unit ? " " : "") << row.unit << "\n";
    }
    if (r.scriptSkipped) os << "Note: the model's script did not run (no scripting system).\n";
    for (const auto& w : r.warnings) os << "Warning (" << w.code << "): " << w.text << "\n";
}

int run_rate(const Options& opt, const RateOptions& r) {
    Session s(opt);
    if (!s.started()) return 2;
    RateCache cache;
    const RateResult result = rate_once(s, r, cache);
    // What the model's macro printed goes to standard error, line by line.
    for (const std::string& line : split_lines(result.macroOutput)) std::cerr << "macro: " << line << "\n";
    if (r.csv) {
        print_csv_header(std::cout, false);
        print_csv(std::cout, result, std::nullopt);
    } else if (r.json) {
        print_json(std::cout, result, std::nullopt);
    } else {
        print_text(std::cout, result);
    }
    if (result.code == 2) {
        std::cerr << "The rating failed (" << (result.reasonCode.empty() ? "calculation_failed" : result.reasonCode)
                  << "): " << (result.reason.empty() ? "the calculation could not rate the duty." : result.reason) << "\n";
        return 2;
    }
    return 0;
}

// A batch row's column onto the options of rate: the option's name without its dashes ("t-in";
// "t_in" too). Raises UsageError for a value it cannot take.
void take_column(RateOptions& r, std::string name, const std::string& value) {
    for (auto& ch : name) ch = ch == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // A cell's value onto its option; the table is made once for every row of every batch.
    struct Cell {
        RateOptions& r;
        const std::string& option;
        const std::string& value;
        double number() const { return parse_number("--" + option, value); }
        int integer() const { return parse_integer("--" + option, value); }
    };
    using Take = void (*)(const Cell&);
    static const std::map<std::string, Take> columns = {
        {"model", [](const Cell& c) { c.r.model = c.integer(); }},
        {"uid", [](const Cell& c) { c.r.uid = c.value; }},
        {"archive", [](const Cell& c) { c.r.archive = c.value; }},
        {"from-xml", [](const Cell& c) { c.r.fromXml = c.value; }},
        {"fluid1", [](const Cell& c) { c.r.duty.fluid1 = c.value; }},
        {"fluid2", [](const Cell& c) { c.r.duty.fluid2 = c.value; }},
        {"refrigerant", [](const Cell& c) { c.r.duty.fluid2 = c.value; }},
        {"t-in", [](const Cell& c) { c.r.duty.tIn = c.number(); }},
        {"t-out", [](const Cell& c) { c.r.duty.tOut = c.number(); }},
        {"flow", [](const Cell& c) { c.r.duty.flow = c.number(); }},
        {"t-in2", [](const Cell& c) { c.r.duty.tIn2 = c.number(); }},
        {"t-out2", [](const Cell& c) { c.r.duty.tOut2 = c.number(); }},
        {"flow2", [](const Cell& c) { c.r.duty.flow2 = c.number(); }},
        {"t-cond", [](const Cell& c) { c.r.duty.tCond = c.number(); }},
        {"t-evap", [](const Cell& c) { c.r.duty.tEvap = c.number(); }},
        {"superheat", [](const Cell& c) { c.r.duty.superheat = c.number(); }},
        {"subcool", [](const Cell& c) { c.r.duty.subcool = c.number(); }},
        {"fouling", [](const Cell& c) { c.r.duty.fouling = c.number(); }},
        {"co-current",
         [](const Cell& c) {
             const std::string v = to_lower(c.value);
             c.r.duty.coCurrent = v == "1" || v == "true" || v == "yes";
         }},
        {"compressor", [](const Cell& c) { c.r.compressor = c.value; }},
        {"compressors", [](const Cell& c) { c.r.compressors = c.integer(); }},
        {"plates", [](const Cell& c) { c.r.duty.plates = c.integer(); }},
    };
    const auto it = columns.find(name);
    if (it == columns.end()) throw UsageError("Unknown column '" + name + "': columns are named as the options of rate");
    if (!value.empty()) it->second(Cell{r, name, value});
}

// Many duties in one process: one duty a row, one result a row; a row that cannot be rated says
// why in its own result and the batch goes on. The exit status is the worst row's.
int run_batch(const Options& opt, const RateOptions& defaults, const std::string& path) {
    std::ifstream file;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) throw UsageError("Cannot read " + path);
    }
    std::istream& in = path == "-" ? std::cin : file;
    std::vector<std::string> header, fields;
    if (!read_csv_record(in, header)) throw UsageError("The batch has no header line");
    if (!header.empty() && header[0].rfind("\xEF\xBB\xBF", 0) == 0) header[0].erase(0, 3);  // a byte-order mark
    for (const auto& name : header) {
        RateOptions probe;
        take_column(probe, name, "");  // unknown columns stop the batch before any rating
    }
    Session s(opt);
    if (!s.started()) return 2;
    RateCache cache;
    if (!defaults.json) print_csv_header(std::cout, true);
    int worst = 0;
    for (long row = 1; read_csv_record(in, fields); ++row) {
        if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
        RateResult result;
        try {
            if (fields.size() > header.size()) throw UsageError("The row has more fields than the header");
            RateOptions r = defaults;
            for (std::size_t c = 0; c < fields.size(); ++c) take_column(r, header[c], fields[c]);
            result = rate_once(s, r, cache);
        } catch (const std::exception& e) {
            result = RateResult{};
            result.code = 1;
            result.reasonCode = "invalid_row";
            result.reason = e.what();
        }
        worst = std::max(worst, result.code);
        if (defaults.json) print_json(std::cout, result, row);
        else print_csv(std::cout, result, row);
    }
    std::cout.flush();
    return worst;
}

CommandRegistrar reg([](CLI::App& app, Options& opt) {
    auto r = std::make_shared<RateOptions>();
    auto cmd = app.add_subcommand("rate", "Rate a model of the catalogue for a duty");
    add_model_options(cmd, *r);
    auto* uid = cmd->get_option("--uid");
    auto* model = cmd->get_option("--model");
    auto* xml = cmd->get_option("--from-xml");
    cmd->add_option("--compressor", r->compressor, "Balance against this compressor model");
    add_integer(cmd, "--compressors", r->compressors, "Number of compressors");
    auto* json = cmd->add_flag("--json", r->json, "One JSON object (with --batch: one a line)");
    cmd->add_flag("--csv", r->csv, "CSV: a header line of the JSON keys, then one line of values")->excludes(json);
    auto batch = std::make_shared<std::string>();
    auto* batchOption = cmd->add_option("--batch", *batch,
                                        "Rate one duty a row of a CSV file (- for standard input): columns named as the "
                                        "options of rate, plus model or uid; one result a row");
    batchOption->excludes(uid)->excludes(model)->excludes(xml);
    cmd->callback([&opt, r, batch] {
        guarded(opt, [&] { return batch->empty() ? run_rate(opt, *r) : run_batch(opt, *r, *batch); });
    });
});

}  // namespace
}  // namespace lamiere::cli
