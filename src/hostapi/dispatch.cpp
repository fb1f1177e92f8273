#include "hostapi/dispatch.h"

#include <algorithm>
#include <cctype>

namespace lamiere {

namespace {
// ASCII folding only: member, column and table names are ASCII, and the locale must not change
// how they compare.
inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
}  // namespace

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && fold(a[i]) != fold(b[i])) return false;
    return true;
}

std::string to_lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = fold(c);
    return r;
}

std::string to_upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

void Dispatch::ensureMembers() const {
    if (membersDefined_) return;
    auto* self = const_cast<Dispatch*>(this);
    self->membersDefined_ = true;
    self->defineMembers();
}

const Dispatch::Member* Dispatch::find(const std::string& name) const {
    ensureMembers();
    auto it = members_.find(to_lower(name));
    return it == members_.end() ? nullptr : &it->second;
}

Dispatch::Member* Dispatch::find(const std::string& name) {
    ensureMembers();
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

std::vector<std::string> Dispatch::memberNames() const {
    ensureMembers();
    return order_;
}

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
