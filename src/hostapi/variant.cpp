#include "hostapi/variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "hostapi/dispatch.h"

namespace lamiere {

namespace {
double parse_c_number(const std::string& s) {
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
    if (b < e && *b == '+') ++b;
    double d = 0;
    auto [p, ec] = std::from_chars(b, e, d);
    if (ec != std::errc() || p != e || b == e) throw TypeMismatch("Type mismatch: '" + s + "' is not a number");
    return d;
}
}  // namespace

bool Variant::toBool() const {
    if (auto p = std::get_if<bool>(&v_)) return *p;
    if (auto p = std::get_if<std::int32_t>(&v_)) return *p != 0;
    if (auto p = std::get_if<double>(&v_)) return *p != 0.0;
    if (auto p = std::get_if<std::string>(&v_)) {
        if (iequals(*p, "true")) return true;
        if (iequals(*p, "false")) return false;
        return parse_c_number(*p) != 0.0;
    }
    if (isEmpty()) return false;
    throw TypeMismatch("Type mismatch: " + typeName() + " is not a Boolean");
}

std::int32_t Variant::toInt() const {
    if (auto p = std::get_if<std::int32_t>(&v_)) return *p;
    if (auto p = std::get_if<bool>(&v_)) return *p ? -1 : 0;
    double d = 0;
    if (auto p = std::get_if<double>(&v_)) d = *p;
    else if (auto p = std::get_if<std::string>(&v_)) d = parse_c_number(*p);
    else if (isEmpty()) return 0;
    else throw TypeMismatch("Type mismatch: " + typeName() + " is not a number");
    if (!std::isfinite(d) || d > 2147483647.5 || d < -2147483648.5) throw TypeMismatch("Overflow");
    return static_cast<std::int32_t>(std::nearbyint(d));
}

double Variant::toDouble() const {
    if (auto p = std::get_if<double>(&v_)) return *p;
    if (auto p = std::get_if<std::int32_t>(&v_)) return *p;
    if (auto p = std::get_if<bool>(&v_)) return *p ? -1.0 : 0.0;
    if (auto p = std::get_if<std::string>(&v_)) return parse_c_number(*p);
    if (isEmpty()) return 0.0;
    throw TypeMismatch("Type mismatch: " + typeName() + " is not a number");
}

std::string Variant::toString() const {
    if (auto p = std::get_if<std::string>(&v_)) return *p;
    if (auto p = std::get_if<std::int32_t>(&v_)) return std::to_string(*p);
    if (auto p = std::get_if<bool>(&v_)) return *p ? "True" : "False";
    if (auto p = std::get_if<double>(&v_)) {
        char buf[32];
        auto [e, ec] = std::to_chars(buf, buf + sizeof buf, *p);
        return std::string(buf, e);
    }
    if (isEmpty()) return {};
    throw TypeMismatch("Type mismatch: " + typeName() + " is not a text");
}

Variant::Object Variant::toObject() const {
    if (auto p = std::get_if<Object>(&v_)) return *p;
    if (isEmpty() || isNull()) return nullptr;
    throw TypeMismatch("Type mismatch: " + typeName() + " is not an object");
}

std::string Variant::typeName() const {
    switch (v_.index()) {
        case 0: return "Empty";
        case 1: return "Null";
        case 2: return "Boolean";
        case 3: return "Long";
        case 4: return "Double";
        case 5: return "String";
        default: {
            auto o = std::get<Object>(v_);
            return o ? o->dispatchTypeName() : "Nothing";
        }
    }
}

}  // namespace lamiere
