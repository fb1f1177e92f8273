#include "module/shell/core_interface.h"

#include "module/shell/error_trap.h"
#include "module/shell/languages.h"

namespace lamiere::module {

CoreInterface::CoreInterface(ModuleContextPtr context) : m_ctx(std::move(context)) {
    defineMethod("CoreCreateObject", [this](Args& a) { return Variant(CoreCreateObject(a.at(0).toString())); });
    defineMethod("CoreGrantUser", [this](Args& a) { return Variant(CoreGrantUser(a.at(0).toString())); });
    defineMethod("CoreRevokeUser", [this](Args& a) { return Variant(CoreRevokeUser(a.at(0).toString())); });
    defineMethod("CoreSetLanguage", [this](Args& a) {
        CoreSetLanguage(a.at(0).toInt());
        return Variant();
    });
}

ObjectPtr CoreInterface::CoreCreateObject(const std::string& ObjectNAme) {
    ErrorTrap trap(*m_ctx, "CoreInterface.CoreCreateObject");
    try {
        AT;
        auto name = to_upper(ObjectNAme);
        for (auto& [className, create] : classes())
            if (className == name) return create(m_ctx);
    } catch (...) {
        trap.report();
    }
    return nullptr;
}

void CoreInterface::CoreSetLanguage(int iLanguage) {
    ErrorTrap trap(*m_ctx, "CoreInterface.CoreSetLanguage");
    try {
        AT;
        SetHostLanguage(*m_ctx, iLanguage);
    } catch (...) {
        trap.report();
    }
}

bool CoreInterface::changeUser(const std::string& UserName, bool grant) {
    ErrorTrap trap(*m_ctx, grant ? "CoreInterface.CoreGrantUser" : "CoreInterface.CoreRevokeUser");
    bool result = false;
    try {
        AT;
        auto util = std::dynamic_pointer_cast<ICoreUtilities>(m_ctx->core->CreateObject("DUDERED.CoreUtilities"));
        if (!util) return false;
        AT;
        bool standard = grant ? util->AllowUser(m_ctx->cnInfoStandard, UserName) : util->RevokeUser(m_ctx->cnInfoStandard, UserName);
        AT;
        bool customer = grant ? util->AllowUser(m_ctx->cnInfoCustomer, UserName) : util->RevokeUser(m_ctx->cnInfoCustomer, UserName);
        result = standard && customer;
    } catch (...) {
        trap.report();
    }
    return result;
}

bool CoreInterface::CoreGrantUser(const std::string& UserName) { return changeUser(UserName, true); }
bool CoreInterface::CoreRevokeUser(const std::string& UserName) { return changeUser(UserName, false); }

}  // namespace lamiere::module
