#pragma once
// The factory the module hands to the host: creates the module's objects by class name.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/host.h"
#include "module/shell/module_context.h"

namespace lamiere::module {

class CoreInterface final : public IModuleFactory {
public:
    using Creator = std::function<ObjectPtr(const ModuleContextPtr&)>;

    /// Every object the factory creates works with `context`.
    explicit CoreInterface(ModuleContextPtr context);
    ObjectPtr CoreCreateObject(const std::string& ObjectNAme) override;
    void CoreSetLanguage(int iLanguage) override;
    bool CoreGrantUser(const std::string& UserName) override;
    bool CoreRevokeUser(const std::string& UserName) override;

    /// Classes the factory can create, by upper-case name, in the order they are compared.
    static std::vector<std::pair<std::string, Creator>>& classes();

private:
    bool changeUser(const std::string& UserName, bool grant);

    ModuleContextPtr m_ctx;
};

}  // namespace lamiere::module
