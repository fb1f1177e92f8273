#include "host/core/host_core.h"

#include <iostream>

#include "host/core/calculation_functions.h"
#include "host/core/core_utilities.h"
#include "host/core/number_fixer.h"
#include "host/core/table_builder.h"
#include "host/db/connections.h"
#include "host/lang/language_component.h"
#include "host/report/report_engine.h"
#include "host/scripting/scripting_system.h"
#include "host/sheets/spreadsheet_application.h"
#include "host/measures/measure_service.h"
#include "host/thermolib/thermolib.h"

namespace lamiere::host {

void StderrMessageBox::show(const std::string& text) {
    std::string t = text;
    for (std::size_t p; (p = t.find("\r\n")) != std::string::npos;) t.replace(p, 2, "\n");
    std::cerr << t << std::endl;
}

namespace {
class ServiceManager final : public IServiceManager {
public:
    ServiceManager() : measures_(std::make_shared<MeasureService>()) {
        defineProperty("OroMeasure", [this](const Args&) { return Variant(measures_); });
    }
    MeasureServicePtr OroMeasure() override { return measures_; }

private:
    MeasureServicePtr measures_;
};
}  // namespace

HostCore::HostCore(IMessageBox& box) : box_(box), sm_(std::make_shared<ServiceManager>()) {
    defineMethod("CreateObject", [this](Args& a) { return Variant(CreateObject(a.at(0).toString())); });
    defineMethod("Module", [this](Args& a) { return Variant(Module(a.at(0).toString())); });
    defineMethod("getSM", [this](Args&) { return Variant(sm_); });
    defineProperty("NumLanguages", [this](const Args&) { return Variant(NumLanguages()); });
    defineProperty("LanguageName", [this](const Args& a) { return Variant(LanguageName(a.at(0).toInt())); });
}

std::string HostCore::LanguageName(int i) const {
    if (i < 0 || i >= NumLanguages()) throw std::out_of_range("the host has no language " + std::to_string(i));
    return languages_[static_cast<std::size_t>(i)];
}

ObjectPtr HostCore::CreateObject(const std::string& progId) {
    auto key = to_upper(progId);
    if (withheld_.count(key)) return nullptr;
    auto it = progIds_.find(key);
    return it == progIds_.end() ? nullptr : it->second();
}

ObjectPtr HostCore::Module(const std::string& name) {
    auto it = modules_.find(to_upper(name));
    return it == modules_.end() ? nullptr : it->second;
}

void HostCore::registerProgId(const std::string& progId, Factory f) { progIds_[to_upper(progId)] = std::move(f); }
void HostCore::registerModule(const std::string& name, ObjectPtr module) { modules_[to_upper(name)] = std::move(module); }
void HostCore::removeModule(const std::string& name) { modules_.erase(to_upper(name)); }

namespace {
class ConnectionOpener final : public IConnectionOpener {
public:
    ConnectionPtr Open(const std::string& cs, const std::string&, const std::string&, int) override {
        return db::open_connection_string(cs);
    }
};
}  // namespace

void register_standard_components(HostCore& core) {
    core.setFunctions(std::make_shared<CalculationFunctions>());
    core.registerProgId("ADODB.Connection", [] { return std::make_shared<ConnectionOpener>(); });
    core.registerProgId("DUDERED.CoreUtilities", [] { return std::make_shared<CoreUtilities>(); });
    core.registerProgId("DUDERED.CDBTABLE", [] { return std::make_shared<TableBuilder>(); });
    register_thermolib(core, default_compressor_csv().string());
    // Macro errors reach the user through the core's message service.
    core.registerProgId("DUDERED.CScriptingSys", [&core] { return std::make_shared<ScriptingSystem>(core.MessageBox()); });
    core.registerProgId(kLanguageComponentProgId, [] { return std::make_shared<LanguageComponent>(); });
    core.registerProgId(kNumberFixerProgId, [] { return std::make_shared<NumberFieldFixer>(); });
    // Workbooks of test points for the editor's batch calibration.
    register_spreadsheet(core);
    core.registerProgId(kReportEngineProgId, [] { return std::make_shared<ReportEngine>(); });
}

// ---------------------------------------------------------------------------------------------

ConnectionInfo::ConnectionInfo(ArchiveSettings s) : mode_(s.mode), prefix_(s.databasePrefix) {
    values_["mode"] = s.mode;
    if (s.mode == 2) {
        values_["server"] = s.server;
        values_["username"] = s.user;
        values_["password"] = s.password;
        values_["connectionmethod"] = s.connectionMethod;
        values_["authenticationmethod"] = s.authenticationMethod;
    }
    defineProperty("Mode", [this](const Args&) { return Variant(mode_); });
    defineProperty("Item", [this](const Args& a) { return Item(a.at(0).toString()); });
    defineProperty("Property", nullptr, [this](const Args& a, const Variant& v) { Property(a.at(0).toString(), v); });
    defineMethod("Exists", [this](Args& a) { return Variant(Exists(a.at(0).toString())); });
    defineMethod("InitConnection", [this](Args&) { return Variant(InitConnection()); });
    defineProperty("Conn", [this](const Args&) { return Variant(conn_); });
}

Variant ConnectionInfo::Item(const std::string& key) const {
    auto it = values_.find(to_lower(key));
    return it == values_.end() ? Variant() : it->second;
}

void ConnectionInfo::Property(const std::string& key, const Variant& value) {
    values_[to_lower(key)] = value;
    if (iequals(key, "Mode")) mode_ = value.toInt();
}

bool ConnectionInfo::Exists(const std::string& key) const { return values_.count(to_lower(key)) > 0; }

bool ConnectionInfo::InitConnection() {
    lastError_.clear();
    conn_.reset();
    try {
        if (mode_ == 1) {
            conn_ = db::open_sqlite(Item("DatabasePath").toString());
        } else if (mode_ == 2) {
            db::ServerTarget t;
            t.host = Item("Server").toString();
            t.database = prefix_ + Item("Database").toString();
            t.user = Item("Username").toString();
            t.password = Item("Password").toString();
            t.integrated = Item("AuthenticationMethod").toInt() == 2;
            conn_ = db::open_postgres(t);
        } else {
            lastError_ = "The archive has no connection mode";
        }
    } catch (const std::exception& e) {
        lastError_ = e.what();
    }
    return conn_ != nullptr;
}

std::string ConnectionInfo::location() const {
    if (mode_ == 1) return Item("DatabasePath").toString();
    if (mode_ == 2) return "server " + Item("Server").toString() + ", database " + prefix_ + Item("Database").toString();
    return "(none)";
}

HostContext::HostContext(std::string dataPath, std::string binaryPath, HostCorePtr core, ConnectionInfoPtr standard,
                         ConnectionInfoPtr customer)
    : dataPath_(std::move(dataPath)),
      binaryPath_(std::move(binaryPath)),
      core_(std::move(core)),
      standard_(std::move(standard)),
      customer_(std::move(customer)) {
    defineProperty("DataPath", [this](const Args&) { return Variant(dataPath_); });
    defineProperty("BinaryPath", [this](const Args&) { return Variant(binaryPath_); });
    defineProperty("Core", [this](const Args&) { return Variant(core_); });
    defineProperty("CnInfoStandard", [this](const Args&) { return Variant(standard_); });
    defineProperty("CnInfoCustomer", [this](const Args&) { return Variant(customer_); });
}

}  // namespace lamiere::host
