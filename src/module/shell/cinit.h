#pragma once
// The module entry object: start-up, validation and shut-down, and the host's commands.
#include <string>

#include "hostapi/host.h"

namespace lamiere::module {

/// Connection-string texts of the two archive kinds.
std::string FileConnectionString(const std::string& directory, const std::string& databaseName,
                                 const std::string& password);
std::string ServerConnectionString(const std::string& server, int connectionMethod, int authenticationMethod,
                                   const std::string& user, const std::string& password,
                                   const std::string& databaseName);

class CInit final : public IModuleInterface200 {
public:
    CInit();
    ~CInit() override;

    bool InitializeEx(const HostContextPtr& context) override;
    bool Validate() override;
    void ShutDown() override;
    std::string ObjectType() const { return "LAMIERE.CInit"; }

    /// Opens an archive from a parameter set with the connection-info keys; nothing on failure.
    ConnectionPtr InitConnection(const ConnectionInfoPtr& Params, const std::string& DatabaseName,
                                 const std::string& DefaultPath);

    // Start-up checks of the archives (identifiers, tables and columns, factor flags).
    bool CheckGuid();
    bool CheckTables();
    void ControllaTabellaParametri();
    void ControllaTabellaParametriSurriscaldamento();

private:
    void prepareConnectionInfo(const ConnectionInfoPtr& info, const std::string& fileName,
                               const std::string& databaseName, const std::string& dataPath);
    bool probeFactorFlagsNeedConversion();
    bool convertFactorFlags(ICoreUtilities& util);
};

}  // namespace lamiere::module
