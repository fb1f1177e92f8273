#include "fluids/compressor.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

#include "fluids/catalogue.hpp"
#include "fluids/errors.hpp"

namespace lamiere::fluids {

CompressorOutput Compressor::calculate(double t1_C, double t2_C, int count) const {
    if (count < 0)
        throw FluidError("Compressor::calculate", model_ + ": compressor count " +
                                                      std::to_string(count) + " is negative");
    const double suction = std::min(t1_C, t2_C);
    const double discharge = std::max(t1_C, t2_C);
    CompressorOutput out;
    out.capacity_W = capacity_(suction, discharge) * count;
    out.power_W = power_(suction, discharge) * count;
    out.heat_rejection_W = out.capacity_W + out.power_W;
    return out;
}

namespace {

std::string trim(std::string s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

double parse_number(const std::string& field, const std::string& where, const std::string& what) {
    double v = 0;
    const char* first = field.data();
    const char* last = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || field.empty())
        throw DataFileError("load_compressors", where + ": " + what + " \"" + field + "\" is not a number");
    return v;
}

}  // namespace

std::vector<Compressor> load_compressors(const std::filesystem::path& csv_path) {
    std::ifstream in(csv_path);
    if (!in)
        throw DataFileError("load_compressors", csv_path.string() + ": cannot be opened");
    struct Partial {
        int refrigerant = 0;
        CurveType curve = CurveType::DewPoint;
        bool has_capacity = false, has_power = false;
        AhriPolynomial capacity, power;
        std::string first_where;
    };
    std::vector<std::string> order;
    std::map<std::string, Partial> models;
    std::string line;
    int line_no = 0;
    bool header_seen = false;
    while (std::getline(in, line)) {
        ++line_no;
        const std::string where = csv_path.string() + ":" + std::to_string(line_no);
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) f.push_back(trim(cell));
        if (!header_seen) {
            header_seen = true;
            if (f.empty() || f[0] != "model")
                throw DataFileError("load_compressors", where + ": header must start with \"model\"");
            continue;
        }
        if (f.size() != 14)
            throw DataFileError("load_compressors", where + ": expected 14 fields, found " +
                                                        std::to_string(f.size()));
        if (f[0].empty()) throw DataFileError("load_compressors", where + ": empty model name");
        const int refrigerant = static_cast<int>(parse_number(f[1], where, "refrigerant_id"));
        try {
            if (find_fluid(refrigerant).kind != FluidKind::Refrigerant) throw UnknownFluidError("", "");
        } catch (const UnknownFluidError&) {
            throw DataFileError("load_compressors", where + ": refrigerant_id " + f[1] +
                                                        " is not a refrigerant of the catalogue");
        }
        const double curve = parse_number(f[2], where, "curve_type");
        if (curve != 0 && curve != 1)
            throw DataFileError("load_compressors", where + ": curve_type must be 0 or 1");
        AhriPolynomial poly;
        static const std::array<const char*, 10> kNames{"C1", "C2", "C3", "C4", "C5",
                                                        "C6", "C7", "C8", "C9", "C10"};
        for (std::size_t i = 0; i < 10; ++i) poly.c[i] = parse_number(f[4 + i], where, kNames[i]);
        auto [it, inserted] = models.try_emplace(f[0]);
        Partial& p = it->second;
        if (inserted) {
            order.push_back(f[0]);
            p.refrigerant = refrigerant;
            p.curve = static_cast<CurveType>(static_cast<int>(curve));
            p.first_where = where;
        } else if (p.refrigerant != refrigerant || p.curve != static_cast<CurveType>(static_cast<int>(curve))) {
            throw DataFileError("load_compressors", where + ": model " + f[0] +
                                                        " changes refrigerant or curve type");
        }
        if (f[3] == "capacity_W") {
            if (p.has_capacity) throw DataFileError("load_compressors", where + ": second capacity line for " + f[0]);
            p.capacity = poly;
            p.has_capacity = true;
        } else if (f[3] == "power_W") {
            if (p.has_power) throw DataFileError("load_compressors", where + ": second power line for " + f[0]);
            p.power = poly;
            p.has_power = true;
        } else {
            throw DataFileError("load_compressors", where + ": quantity \"" + f[3] +
                                                        "\" is neither capacity_W nor power_W");
        }
    }
    std::vector<Compressor> out;
    for (const auto& name : order) {
        const Partial& p = models.at(name);
        if (!p.has_capacity || !p.has_power)
            throw DataFileError("load_compressors", p.first_where + ": model " + name +
                                                        " lacks its " + (p.has_capacity ? "power_W" : "capacity_W") +
                                                        " line");
        out.emplace_back(name, p.refrigerant, p.curve, p.capacity, p.power);
    }
    return out;
}

const Compressor& find_compressor(const std::vector<Compressor>& catalogue, std::string_view model) {
    for (const auto& c : catalogue)
        if (c.model() == model) return c;
    throw FluidError("find_compressor", "no compressor model \"" + std::string(model) + "\"");
}

}  // namespace lamiere::fluids
