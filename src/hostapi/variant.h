#pragma once
// A value as the host and the module exchange it by name: empty, null, Boolean, 32-bit integer,
// double, text or object.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

namespace lamiere {

class Dispatch;

/// Raised when a value cannot be converted to the type asked for.
class TypeMismatch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Variant {
public:
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    struct Null {
        bool operator==(const Null&) const = default;
    };
    using Object = std::shared_ptr<Dispatch>;

    Variant() = default;
    Variant(bool v) : v_(v) {}
    Variant(int v) : v_(static_cast<std::int32_t>(v)) {}
    Variant(long v) : v_(static_cast<std::int32_t>(v)) {}
    Variant(double v) : v_(v) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(std::string_view v) : v_(std::string(v)) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Dispatch, T>>>
    Variant(std::shared_ptr<T> o) : v_(Object(std::move(o))) {}
    Variant(std::nullptr_t) : v_(Object()) {}

    static Variant null() { Variant v; v.v_ = Null{}; return v; }

    bool isEmpty() const { return std::holds_alternative<Empty>(v_); }
    bool isNull() const { return std::holds_alternative<Null>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    bool isInt() const { return std::holds_alternative<std::int32_t>(v_); }
    bool isDouble() const { return std::holds_alternative<double>(v_); }
    bool isNumber() const { return isInt() || isDouble() || isBool(); }
    bool isString() const { return std::holds_alternative<std::string>(v_); }
    bool isObject() const { return std::holds_alternative<Object>(v_); }

    /// Booleans are -1 / 0 as integers, like the automation world they come from.
    bool toBool() const;
    std::int32_t toInt() const;    ///< rounds doubles half to even; texts must be numeric
    double toDouble() const;
    std::string toString() const;  ///< numbers in the C locale, shortest exact form
    Object toObject() const;       ///< empty/null give no object
    /// In-place setters that reuse the storage already held (used when rows are read in bulk).
    void assignText(const char* p, std::size_t n) {
        if (auto s = std::get_if<std::string>(&v_)) s->assign(p, n);
        else v_.emplace<std::string>(p, n);
    }
    void assignInt(std::int32_t v) { v_.emplace<std::int32_t>(v); }
    void assignDouble(double v) { v_.emplace<double>(v); }
    void assignBool(bool v) { v_.emplace<bool>(v); }
    void assignNull() { v_.emplace<Null>(); }

    /// The text itself when the value is a text, else nothing (no conversion, no copy).
    const std::string* stringIf() const { return std::get_if<std::string>(&v_); }

    /// "Empty", "Null", "Boolean", "Long", "Double", "String" or "Object".
    std::string typeName() const;

    bool operator==(const Variant& o) const { return v_ == o.v_; }

private:
    std::variant<Empty, Null, bool, std::int32_t, double, std::string, Object> v_;
};

}  // namespace lamiere
