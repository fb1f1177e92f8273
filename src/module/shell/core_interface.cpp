#include "module/shell/core_interface.h"

#include "module/shell/error_trap.h"
#include "module/shell/languages.h"
#include "module/shell/module_state.h"

namespace lamiere::module {

CoreInterface::CoreInterface() {
    defineMethod("CoreCreateObject", [this](Args& a) { return Variant(CoreCreateObject(a.at(0).toString())); });
    defineMethod("CoreGrantUser", [this](Args& a) { return Variant(CoreGrantUser(a.at(0).toString())); });
    defineMethod("CoreRevokeUser", [this](Args& a) { return Variant(CoreRevokeUser(a.at(0).toString())); });
    defineMethod("CoreSetLanguage", [this](Args& a) {
        CoreSetLanguage(a.at(0).toInt());
        return Variant();
    });
}

ObjectPtr CoreInterface::CoreCreateObject(const std::string& ObjectNAme) {
    ErrorTrap trap("CoreInterface.CoreCreateObject");
    try {
        AT;
        auto name = to_upper(ObjectNAme);
        for (auto& [className, create] : classes())
            if (className == name) return create();
    } catch (...) {
        trap.report();
    }
    return nullptr;
}

void CoreInterface::CoreSetLanguage(int iLanguage) {
    ErrorTrap trap("CoreInterface.CoreSetLanguage");
    try {
        AT;
        SetHostLanguage(iLanguage);
    } catch (...) {
        trap.report();
    }
}

bool CoreInterface::changeUser(const std::string& UserName, bool grant) {
    ErrorTrap trap(grant ? "CoreInterface.CoreGrantUser" : "CoreInterface.CoreRevokeUser");
    bool result = false;
    try {
        AT;
        auto util = std::dynamic_pointer_cast<ICoreUtilities>(g_Core->CreateObject("DUDERED.CoreUtilities"));
        if (!util) return false;
        AT;
        bool standard = grant ? util->AllowUser(g_CnInfoStandard, UserName) : util->RevokeUser(g_CnInfoStandard, UserName);
        AT;
        bool customer = grant ? util->AllowUser(g_CnInfoCustomer, UserName) : util->RevokeUser(g_CnInfoCustomer, UserName);
        result = standard && customer;
    } catch (...) {
        trap.report();
    }
    return result;
}

bool CoreInterface::CoreGrantUser(const std::string& UserName) { return changeUser(UserName, true); }
bool CoreInterface::CoreRevokeUser(const std::string& UserName) { return changeUser(UserName, false); }

}  // namespace lamiere::module
