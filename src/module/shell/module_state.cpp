#include "module/shell/module_state.h"

#include <cstdlib>

namespace lamiere::module {

HostContextPtr g_Host;
std::string g_DataPath;
HostCorePtr g_Core;
MeasureServicePtr g_Measure;
ConnectionInfoPtr g_CnInfoStandard;
ConnectionInfoPtr g_CnInfoCustomer;
ConnectionPtr g_ConnStandard;
ConnectionPtr g_ConnCustomer;
ConnectionPtr g_Conn;
ObjectPtr g_Scripting;
std::string g_ModulePath;
std::string g_LangPrefix;
bool g_EditMode = false;

std::string archive_password() {
    if (const char* p = std::getenv("LAMIERE_ARCHIVE_PASSWORD"); p && *p) return p;
    return "qRtp3!Hv!maWPx!D!4kz";
}

}  // namespace lamiere::module
