#pragma once
// Loads the module's shared object and starts it the way a host does.
#include <memory>
#include <string>

#include "host/core/host_core.h"
#include "host/core/settings.h"

namespace lamiere::host {

class ModuleHost {
public:
    /// `box` receives the module's messages; it must outlive the host.
    explicit ModuleHost(IMessageBox& box);
    ~ModuleHost();
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    /// Loads the shared object; raises std::runtime_error with the loader's reason.
    void load(const std::string& modulePath);
    /// The module's shared object next to the running program.
    static std::string default_module_path();

    /// Builds the context for the settings and calls InitializeEx; true when the module is ready.
    bool start(const HostSettings& settings);
    void stop();

    HostCore& core() { return *core_; }
    std::shared_ptr<HostCore> corePtr() { return core_; }
    IModuleInterface200& module() { return *module_; }
    std::shared_ptr<IModuleFactory> factory() const { return context_ ? context_->factory() : nullptr; }
    std::shared_ptr<ConnectionInfo> standardInfo() const { return standard_; }
    std::shared_ptr<ConnectionInfo> customerInfo() const { return customer_; }

private:
    std::shared_ptr<HostCore> core_;
    void* handle_ = nullptr;
    std::shared_ptr<IModuleInterface200> module_;
    std::shared_ptr<HostContext> context_;
    std::shared_ptr<ConnectionInfo> standard_, customer_;
    bool started_ = false;
};

}  // namespace lamiere::host
