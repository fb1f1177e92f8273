#include "hostapi/dispatch.h"

#include <algorithm>
#include <cctype>

namespace lamiere {

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string to_lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string to_upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

const Dispatch::Member* Dispatch::find(const std::string& name) const {
    auto it = members_.find(to_lower(name));
    return it == members_.end() ? nullptr : &it->second;
}

Dispatch::Member* Dispatch::find(const std::string& name) {
    auto it = members_.find(to_lower(name));
    return it == members_.end() ? nullptr : &it->second;
}

Variant Dispatch::get(const std::string& name, const Args& index) const {
    const Member* m = find(name);
    if (!m || !m->get) throw DispatchError("Object doesn't support this property or method: " + name);
    return m->get(index);
}

void Dispatch::set(const std::string& name, const Args& index, const Variant& value) {
    Member* m = find(name);
    if (!m || !m->set) throw DispatchError("Object doesn't support this property or method: " + name);
    m->set(index, value);
}

Variant Dispatch::call(const std::string& name, Args& args) {
    Member* m = find(name);
    if (!m) throw DispatchError("Object doesn't support this property or method: " + name);
    if (m->method) return m->method(args);
    if (m->get) return m->get(args);
    throw DispatchError("Object doesn't support this property or method: " + name);
}

bool Dispatch::hasMember(const std::string& name) const { return find(name) != nullptr; }
bool Dispatch::canRead(const std::string& name) const {
    auto m = find(name);
    return m && m->get;
}
bool Dispatch::canWrite(const std::string& name) const {
    auto m = find(name);
    return m && m->set;
}

std::vector<std::string> Dispatch::memberNames() const { return order_; }

void Dispatch::defineProperty(const std::string& name, Getter get, Setter set) {
    auto key = to_lower(name);
    if (!members_.count(key)) order_.push_back(name);
    auto& m = members_[key];
    m.name = name;
    m.get = std::move(get);
    m.set = std::move(set);
}

void Dispatch::defineMethod(const std::string& name, Method fn) {
    auto key = to_lower(name);
    if (!members_.count(key)) order_.push_back(name);
    auto& m = members_[key];
    m.name = name;
    m.method = std::move(fn);
}

}  // namespace lamiere
