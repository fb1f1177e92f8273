#include "module/shell/module_context.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "hostapi/database.h"

namespace lamiere::module {

ConnectionPtr ModuleContext::connection(Archive archive) const {
    if (archive == Archive::Standard) {
        if (!connStandard) throw std::runtime_error("The STANDARD archive is not open: the module has not started");
        return connStandard;
    }
    if (!connCustomer)
        throw std::runtime_error(customerProblem.empty() ? std::string("The CUSTOMER archive is not open")
                                                         : "The CUSTOMER archive is not available: " + customerProblem);
    return connCustomer;
}

IConnection& ModuleContext::currentArchive() const {
    if (!current)
        throw DatabaseError(customerProblem.empty() ? std::string("Operation is not allowed when the object is closed")
                                                    : "The CUSTOMER archive is not available: " + customerProblem);
    return *current;
}

std::shared_ptr<ICoreUtilities> ModuleContext::utilities() const {
    auto util = core ? std::dynamic_pointer_cast<ICoreUtilities>(core->CreateObject("DUDERED.CoreUtilities")) : nullptr;
    if (!util) throw std::runtime_error("ActiveX component can't create object: DUDERED.CoreUtilities");
    return util;
}

void ModuleContext::show(const std::string& text) const noexcept {
    try {
        std::lock_guard<std::mutex> lock(showing_);
        if (core) {
            core->MessageBox().show(text);
            return;
        }
    } catch (...) {
    }
    std::cerr << text << std::endl;
}

std::string archive_password() {
    if (const char* p = std::getenv("LAMIERE_ARCHIVE_PASSWORD"); p && *p) return p;
    return "qRtp3!Hv!maWPx!D!4kz";
}

}  // namespace lamiere::module
