#pragma once
// Members reachable by name: the late-bound side of every object that crosses between host and
// module (property definitions, scripts, report pages, connection-info default member).
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostapi/variant.h"

namespace lamiere {

/// Raised when a member name is unknown or used in a way it does not support.
class DispatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Args = std::vector<Variant>;

class Dispatch : public std::enable_shared_from_this<Dispatch> {
public:
    using Getter = std::function<Variant(const Args& index)>;
    using Setter = std::function<void(const Args& index, const Variant& value)>;
    using Method = std::function<Variant(Args& args)>;

    virtual ~Dispatch() = default;

    /// Reads a property, optionally indexed (`NumberOfPassages`, {1}).
    Variant get(const std::string& name, const Args& index = {}) const;
    /// Writes a property, optionally indexed.
    void set(const std::string& name, const Args& index, const Variant& value);
    void set(const std::string& name, const Variant& value) { set(name, {}, value); }
    /// Calls a method; arguments passed by reference may be written back into `args`.
    Variant call(const std::string& name, Args& args);
    Variant call(const std::string& name) { Args a; return call(name, a); }

    bool hasMember(const std::string& name) const;
    bool canRead(const std::string& name) const;
    bool canWrite(const std::string& name) const;
    /// Member names in registration order.
    std::vector<std::string> memberNames() const;

    /// Type name shown by generic property lists; objects name their own class.
    virtual std::string dispatchTypeName() const { return "Object"; }

protected:
    /// Classes with many short-lived instances register their members here instead of in their
    /// constructor: it runs once, on the first access by name.
    virtual void defineMembers() {}

    void defineProperty(const std::string& name, Getter get, Setter set = nullptr);
    void defineMethod(const std::string& name, Method m);

private:
    struct Member {
        std::string name;
        Getter get;
        Setter set;
        Method method;
    };
    const Member* find(const std::string& name) const;
    Member* find(const std::string& name);
    void ensureMembers() const;
    std::map<std::string, Member> members_;  // keyed by lower-case name
    std::vector<std::string> order_;
    bool membersDefined_ = false;
};

/// Case-insensitive comparison of ASCII names, as member and column names are compared.
bool iequals(std::string_view a, std::string_view b);
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

}  // namespace lamiere
