#include "fluids/catalogue.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>

#include "fluids/detail/fluid_data.hpp"
#include "fluids/detail/helmholtz.hpp"
#include "fluids/detail/models.hpp"
#include "fluids/errors.hpp"

namespace lamiere::fluids {
namespace {

std::string normalise(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '-' || c == '_' || c == '%' || c == '(' || c == ')' || c == '\t') continue;
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

bool in_alias_list(std::string_view list, const std::string& key) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        const auto item = list.substr(0, comma);
        if (item == key) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// A fluid's identity is known at once; its ranges come from its model (a refrigerant's equation
// of state, a liquid's correlations), which is read the first time they are asked for (reading every coefficient file would cost
// each start of the program tens of milliseconds).
struct Entry {
    FluidInfo info;
    std::string_view aliases;
    std::string_view file;  ///< a refrigerant's coefficient file; empty for liquids
    std::once_flag completed;
};

const std::vector<std::unique_ptr<Entry>>& entries() {
    static const std::vector<std::unique_ptr<Entry>> v = [] {
        std::vector<std::unique_ptr<Entry>> out;
        for (const auto& d : detail::liquid_data()) {
            auto e = std::make_unique<Entry>();
            FluidInfo& f = e->info;
            f.id = d.id;
            f.name = std::string(d.name);
            f.kind = static_cast<FluidKind>(d.kind);
            f.molar_mass_kg_kmol = d.molar_mass;
            f.glycol_mass_fraction = d.mass_fraction;
            e->aliases = d.aliases;
            out.push_back(std::move(e));
        }
        for (const auto& d : detail::refrigerant_data()) {
            auto e = std::make_unique<Entry>();
            e->info.id = d.id;
            e->info.name = std::string(d.name);
            e->info.kind = FluidKind::Refrigerant;
            e->aliases = d.aliases;
            e->file = d.file;
            out.push_back(std::move(e));
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->info.id < b->info.id; });
        return out;
    }();
    return v;
}

const FluidInfo& completed(Entry& e) {
    std::call_once(e.completed, [&e] {
        FluidInfo& f = e.info;
        if (e.file.empty()) {
            const auto* m = detail::liquid_model(f.id);
            f.t_min_C = m->freezing_C;
            f.t_max_C = m->t_max_C;
            f.freezing_C = m->freezing_C;
            return;
        }
        const auto& eos = detail::eos_from_file(e.file);
        const auto r = detail::refrigerant_range(eos);
        f.t_min_C = r.t_min_C;
        f.t_max_C = r.t_max_C;
        f.molar_mass_kg_kmol = eos.molar_mass() * 1e3;
        f.t_crit_C = r.t_crit_C;
        f.p_crit_Pa = r.p_crit_Pa;
        f.freezing_C = r.t_min_C;
        f.zeotropic = r.zeotropic;
    });
    return e.info;
}

}  // namespace

const std::vector<FluidInfo>& fluid_catalogue() {
    static const std::vector<FluidInfo> v = [] {
        std::vector<FluidInfo> out;
        for (const auto& e : entries()) out.push_back(completed(*e));
        return out;
    }();
    return v;
}

std::vector<FluidInfo> fluid_identities() {
    std::vector<FluidInfo> out;
    for (const auto& e : entries()) {
        FluidInfo f;
        f.id = e->info.id;
        f.name = e->info.name;
        f.kind = e->info.kind;
        out.push_back(std::move(f));
    }
    return out;
}

const FluidInfo& find_fluid(int id) {
    for (const auto& e : entries())
        if (e->info.id == id) return completed(*e);
    throw UnknownFluidError("find_fluid", "no fluid with id " + std::to_string(id));
}

const FluidInfo& find_fluid(std::string_view name) {
    const std::string key = normalise(name);
    for (const auto& e : entries())
        if (normalise(e->info.name) == key || in_alias_list(e->aliases, key)) return completed(*e);
    throw UnknownFluidError("find_fluid", "no fluid named \"" + std::string(name) + "\"");
}

}  // namespace lamiere::fluids
