// fit: a geometry's polynomial or parameter table derived from a CSV of test points, by the
// module's geometry page as the editor derives them; stored with --save.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "apps/lamiere/commands.h"
#include "apps/lamiere/duty.h"

namespace lamiere::cli {
namespace {

struct FitOptions {
    std::string what;
    int geometry = -1;
    std::string archive = "customer";
    std::string refrigerant;
    std::string points;
    bool save = false, json = false, yes = false;
};

/// Answers the page's questions: --yes, else a terminal, else no.
class FitAnswers final : public Dispatch {
public:
    explicit FitAnswers(bool yes) : yes_(yes) {
        defineMethod("ChiediSiNo", [this](Args& a) {
            if (yes_) return Variant(true);
            declined_ = true;
            std::cerr << a.at(0).toString() << ": " << a.at(1).toString() << "\n";
            return Variant(false);
        });
        defineMethod("Messaggio", [](Args& a) {
            std::cerr << a.at(0).toString() << "\n";
            return Variant();
        });
    }
    bool declined() const { return declined_; }

private:
    bool yes_;
    bool declined_ = false;
};

std::vector<std::string> split_csv(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');) {
        while (!f.empty() && (f.back() == ' ' || f.back() == '\r')) f.pop_back();
        while (!f.empty() && f.front() == ' ') f.erase(0, 1);
        fields.push_back(f);
    }
    return fields;
}

// The test points as the grids take them from a spreadsheet: plate count, power [kW] and the
// measured value, tab-separated lines ending in CR LF. A first line that is not numbers is a header.
std::string read_points(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("Cannot read " + path);
    std::string text, line;
    int number = 0, rows = 0;
    while (std::getline(in, line)) {
        ++number;
        auto f = split_csv(line);
        if (f.empty() || f[0].empty() || f[0][0] == '#') continue;
        if (f.size() < 3) throw UsageError(path + " line " + std::to_string(number) + ": plates, power and value are needed");
        try {
            for (int i = 0; i < 3; ++i) parse_number("column " + std::to_string(i + 1), f[static_cast<std::size_t>(i)]);
        } catch (const CLI::ValidationError& e) {
            if (rows == 0 && text.empty() && number == 1) continue;  // the header
            throw UsageError(path + " line " + std::to_string(number) + ": " + e.what());
        }
        text += f[0] + "\t" + f[1] + "\t" + f[2] + "\r\n";
        ++rows;
    }
    if (rows == 0) throw UsageError(path + " holds no test points");
    return text;
}

std::string cell(Dispatch& grid, int row, int col) { return grid.get("TextMatrix", {Variant(row), Variant(col)}).toString(); }

int run_fit(const Options& opt, const FitOptions& o) {
    const std::string points = read_points(o.points);
    Session s(opt);
    if (!s.started()) return 2;
    const int database = o.archive == "standard" ? 0 : 1;
    auto page = s.factory()->CoreCreateObject("CEDITORGEOMETRIA");
    if (!page) throw std::runtime_error("The module has no geometry page");
    auto answers = std::make_shared<FitAnswers>(o.yes);
    page->set("Dialoghi", Variant(std::static_pointer_cast<Dispatch>(answers)));
    auto refrigerant = make_fluid(*fluid_module(s), o.refrigerant);
    page->set("IdFluido", Variant(refrigerant->IdFluido()));
    Args load{Variant(database), Variant(o.geometry)};
    if (!page->call("CaricaGeometria", load).toBool())
        throw UsageError("No geometry " + std::to_string(o.geometry) + " in the " + (database == 0 ? "STANDARD" : "CUSTOMER") +
                         " archive (see 'lamiere list geometries')");
    const bool polynomial = o.what == "polynomial";
    Args paste{Variant(polynomial ? "VR2" : "VR3"), Variant(points)};
    page->call("Incolla", paste);
    double r2 = 0;
    std::vector<std::vector<std::string>> rows;
    if (polynomial) {
        r2 = page->call("RicavaPolinomio").toDouble();
        if (r2 < 0) return 1;
        auto vr1 = page->get("Griglia", {Variant("VR1")}).toObject();
        for (int i = 0; i < 12; ++i) rows.push_back({"B0" + std::to_string(i + 1), cell(*vr1, i, 1)});
    } else {
        if (!page->call("RicavaParametri").toBool()) return 1;
        auto vr4 = page->get("Griglia", {Variant("VR4")}).toObject();
        for (int r = 1; r < vr4->get("Rows").toInt() && !cell(*vr4, r, 1).empty(); ++r)
            rows.push_back({cell(*vr4, r, 1), cell(*vr4, r, 2), cell(*vr4, r, 3), cell(*vr4, r, 4)});
    }
    bool saved = false;
    if (o.save) {
        if (polynomial) page->call("CopiaPolinomio");
        saved = page->call(polynomial ? "SalvaPolinomio" : "SalvaParametri").toBool();
        if (!saved && answers->declined())
            throw UsageError("the " + std::string(database == 0 ? "STANDARD" : "shared CUSTOMER") +
                             " archive was not confirmed: add --yes to save (nothing was written)");
        if (!saved) return 2;
    }
    if (o.json) {
        std::cout << "{\"geometry\": " << o.geometry << ", \"refrigerant\": " << refrigerant->IdFluido();
        if (polynomial) {
            std::cout << ", \"r2\": " << json_number(r2) << ", \"coefficients\": [";
            for (std::size_t i = 0; i < rows.size(); ++i) std::cout << (i ? ", " : "") << json_number(module_number(rows[i][1]));
        } else {
            std::cout << ", \"rows\": [";
            for (std::size_t i = 0; i < rows.size(); ++i)
                std::cout << (i ? ", " : "") << "{\"plates\": " << json_number(module_number(rows[i][0]))
                          << ", \"X1\": " << json_number(module_number(rows[i][1])) << ", \"Y1\": " << json_number(module_number(rows[i][2]))
                          << ", \"R\": " << json_number(module_number(rows[i][3])) << "}";
        }
        std::cout << "], \"saved\": " << (saved ? "true" : "false") << "}\n";
        return 0;
    }
    if (polynomial) {
        std::printf("Polynomial of geometry %d for refrigerant %s: R² = %.4f\n", o.geometry, o.refrigerant.c_str(), r2);
        for (const auto& r : rows) std::printf("  %-5s %s\n", r[0].c_str(), r[1].c_str());
    } else {
        std::printf("Parameter table of geometry %d for refrigerant %s (each row through its pair of points)\n",
                    o.geometry, o.refrigerant.c_str());
        std::printf("  %8s %14s %14s %14s\n", "plates", "X1", "Y1", "R");
        for (const auto& r : rows)
            std::printf("  %8s %14s %14s %14s\n", r[0].c_str(), r[1].c_str(), r[2].c_str(), r[3].c_str());
    }
    if (saved) std::printf("Saved in the %s archive.\n", database == 0 ? "STANDARD" : "CUSTOMER");
    return 0;
}

CommandRegistrar reg([](CLI::App& app, Options& opt) {
    auto o = std::make_shared<FitOptions>();
    auto cmd = app.add_subcommand("fit", "Derive a geometry's polynomial or parameter table from test points (CSV)");
    cmd->add_option("what", o->what, "polynomial or parameters")->required()->check(CLI::IsMember({"polynomial", "parameters"}));
    add_integer(cmd, "--geometry", o->geometry, "Geometry id (IdGeometriaLamiera)")->required();
    cmd->add_option("--archive", o->archive, "customer (default) or standard: the archive of the geometry")
        ->check(CLI::IsMember({"standard", "customer"}));
    cmd->add_option("--refrigerant", o->refrigerant, "The refrigerant the table is for")->required();
    cmd->add_option("--points", o->points, "CSV of test points: plates, power [kW], measured value")->required();
    cmd->add_flag("--save", o->save, "Store the result in the archive of the geometry");
    cmd->add_flag("--json", o->json, "One JSON object");
    cmd->add_flag("--yes", o->yes, "Answer yes to the archive's question (STANDARD, or a shared CUSTOMER archive)");
    cmd->callback([&opt, o] { guarded(opt, [&] { return run_fit(opt, *o); }); });
});

}  // namespace
}  // namespace lamiere::cli
