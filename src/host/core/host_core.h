#pragma once
// The reference host: core services, utilities, table builder, connection-info objects, context.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hostapi/host.h"

namespace lamiere::host {

/// Message box of a terminal program: the text goes to standard error.
class StderrMessageBox final : public IMessageBox {
public:
    void show(const std::string& text) override;
};

/// Message box that keeps every text (tests).
class RecordingMessageBox final : public IMessageBox {
public:
    void show(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

class HostCore final : public IHostCore {
public:
    using Factory = std::function<ObjectPtr()>;

    explicit HostCore(IMessageBox& box);

    ObjectPtr CreateObject(const std::string& progId) override;
    ObjectPtr Module(const std::string& name) override;
    std::shared_ptr<IServiceManager> getSM() override { return sm_; }
    std::shared_ptr<ICalculationFunctions> Functions() override { return functions_; }
    IMessageBox& MessageBox() override { return box_; }

    /// Registers what "CreateObject" returns for a ProgID (compared ignoring case).
    void registerProgId(const std::string& progId, Factory f);
    /// Makes "CreateObject" yield nothing for a ProgID, as a host without that component does.
    void withhold(const std::string& progId) { withheld_.insert(to_upper(progId)); }
    void registerModule(const std::string& name, ObjectPtr module);
    void removeModule(const std::string& name);
    void setFunctions(std::shared_ptr<ICalculationFunctions> f) { functions_ = std::move(f); }

    /// The host's languages, numbered from 0; read by name as "NumLanguages" and
    /// "LanguageName"(i). The module maps them onto its own languages by name.
    int NumLanguages() const { return static_cast<int>(languages_.size()); }
    std::string LanguageName(int i) const;
    void setLanguages(std::vector<std::string> names) { languages_ = std::move(names); }

private:
    IMessageBox& box_;
    std::shared_ptr<IServiceManager> sm_;
    std::shared_ptr<ICalculationFunctions> functions_;
    std::map<std::string, Factory> progIds_;
    std::set<std::string> withheld_;
    std::map<std::string, ObjectPtr> modules_;
    std::vector<std::string> languages_{"English", "Italian", "German", "French", "Spanish"};
};

/// Where an archive lives, as the host's settings describe it.
struct ArchiveSettings {
    int mode = 1;                   ///< 1 file archive, 2 server archive
    std::string server;             ///< host[:port] or a Unix-socket directory
    std::string user;
    std::string password;           ///< from the environment or the owner-only secret file
    int connectionMethod = 1;
    int authenticationMethod = 1;   ///< 2 = no password, the server trusts the system user
    std::string databasePrefix;     ///< prepended to the database name the module asks for
};

class ConnectionInfo final : public IConnectionInfo {
public:
    explicit ConnectionInfo(ArchiveSettings s);
    int Mode() const override { return mode_; }
    Variant Item(const std::string& key) const override;
    void Property(const std::string& key, const Variant& value) override;
    bool Exists(const std::string& key) const override;
    bool InitConnection() override;
    ConnectionPtr Conn() const override { return conn_; }

    /// Why the last InitConnection failed (never holds a credential).
    const std::string& lastError() const { return lastError_; }
    /// The archive's location for display: a file path or server/database, no credentials.
    std::string location() const;

private:
    int mode_;
    std::string prefix_;
    std::map<std::string, Variant> values_;  // keyed by lower-case key
    ConnectionPtr conn_;
    std::string lastError_;
};

class HostContext final : public IHostContext {
public:
    HostContext(std::string dataPath, std::string binaryPath, HostCorePtr core, ConnectionInfoPtr standard,
                ConnectionInfoPtr customer);
    std::string DataPath() const override { return dataPath_; }
    std::string BinaryPath() const override { return binaryPath_; }
    HostCorePtr Core() const override { return core_; }
    ConnectionInfoPtr CnInfoStandard() const override { return standard_; }
    ConnectionInfoPtr CnInfoCustomer() const override { return customer_; }
    void InitializeModule(std::shared_ptr<IModuleFactory> factory) override { factory_ = std::move(factory); }
    std::shared_ptr<IModuleFactory> factory() const { return factory_; }

private:
    std::string dataPath_, binaryPath_;
    HostCorePtr core_;
    ConnectionInfoPtr standard_, customer_;
    std::shared_ptr<IModuleFactory> factory_;
};

/// Registers the ProgIDs of the reference host's own components on a core.
void register_standard_components(HostCore& core);

}  // namespace lamiere::host
