#include "host/core/module_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace lamiere::host {

ModuleHost::ModuleHost(IMessageBox& box) : core_(std::make_shared<HostCore>(box)) {
    register_standard_components(*core_);
}

ModuleHost::~ModuleHost() {
    stop();
    context_.reset();
    module_.reset();
    // The shared object stays mapped: objects it created may still be referenced by the caller.
}

std::string ModuleHost::default_module_path() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    auto dir = ec ? std::filesystem::current_path() : exe.parent_path();
    return (dir / "liblamiere.so").string();
}

void ModuleHost::load(const std::string& modulePath) {
    handle_ = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(std::string("Cannot load the module: ") + dlerror());
    auto create = reinterpret_cast<lamiere_module_create_fn>(dlsym(handle_, LAMIERE_MODULE_ENTRY));
    if (!create) throw std::runtime_error("The module has no entry point " LAMIERE_MODULE_ENTRY);
    module_.reset(create());
    if (!module_) throw std::runtime_error("The module could not create its entry object");
}

bool ModuleHost::start(const HostSettings& settings) {
    if (!module_) throw std::runtime_error("No module loaded");
    standard_ = std::make_shared<ConnectionInfo>(settings.standard);
    customer_ = std::make_shared<ConnectionInfo>(settings.customer);
    std::string binary = std::filesystem::path(default_module_path()).parent_path().string() + "/";
    context_ = std::make_shared<HostContext>(settings.dataPath, binary, core_, standard_, customer_);
    started_ = module_->InitializeEx(context_);
    return started_;
}

void ModuleHost::stop() {
    if (module_ && started_) module_->ShutDown();
    started_ = false;
}

}  // namespace lamiere::host
