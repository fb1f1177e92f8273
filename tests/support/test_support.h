#pragma once
// Shared pieces of the tests: temporary directories, the throwaway PostgreSQL server, archives
// built on either engine and a module started the way a host starts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host/archive/archive_builder.h"
#include "host/core/host_core.h"
#include "module/entry/cinit.h"

namespace lamiere::test {

/// A fresh directory removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

enum class EngineKind { SQLite, PostgreSQL };
std::string engine_name(EngineKind e);

/// The throwaway server of the test run. `require()` fails the test when it is not configured.
struct Pg {
    static bool configured();
    /// Adds a test failure (never a skip) when the server is missing; returns configured().
    static bool require();
    static std::string server();  ///< "socketdir:port"
    static std::string user();
    /// Server settings whose database names carry `prefix`.
    static host::ArchiveSettings settings(const std::string& prefix);
    /// Drops databases whose names start with prefix.
    static void dropDatabases(const std::string& prefix);
    /// Executes statements on a database of the server (creating it when asked).
    static ConnectionPtr connect(const std::string& database);
};

/// A unique name for server databases of one test.
std::string unique_prefix();

/// Both archives of one test on one engine, built from SQL (the current layout by default).
class ArchivePair {
public:
    ArchivePair(EngineKind engine, const TempDir& dir);
    ~ArchivePair();
    /// Creates both archives with the current layout and the delivered content.
    void createCurrent();
    /// Creates both archives from a fixture file under tests/data (statements split by ";;").
    void createFromFixture(const std::string& standardFixture, const std::string& customerFixture);
    host::ArchiveSettings standardSettings() const { return standard_; }
    host::ArchiveSettings customerSettings() const { return customer_; }
    /// Direct connections to the archives, for checking what the module wrote.
    ConnectionPtr openStandard() const;
    ConnectionPtr openCustomer() const;
    std::string dataPath() const { return dataPath_; }
    EngineKind engine() const { return engine_; }

private:
    ConnectionPtr open(bool standard) const;
    void createOne(bool standard, const std::vector<std::string>& statements);
    EngineKind engine_;
    std::string dataPath_;
    std::string prefix_;
    host::ArchiveSettings standard_, customer_;
};

/// Makes the delivered language texts (data/lang) the module's own texts for archives of that
/// pair: files in the module directory for file archives, a "Languages" table of the STANDARD
/// archive for server archives. Call before the module starts.
void install_shipped_languages(const ArchivePair& archives);

/// Reads a fixture of tests/data as statements.
std::vector<std::string> fixture_statements(const std::string& name);

/// A module started on an archive pair, with a recording message box.
class StartedModule {
public:
    explicit StartedModule(const ArchivePair& archives);
    ~StartedModule();
    /// Runs InitializeEx; the result is what the module answered.
    bool start();
    /// The module's context: what objects made outside the class factory work with.
    const module::ModuleContextPtr& ctx() const { return init->context(); }
    host::RecordingMessageBox box;
    std::shared_ptr<host::HostCore> core;
    std::shared_ptr<host::ConnectionInfo> standard, customer;
    std::shared_ptr<host::HostContext> context;
    std::shared_ptr<module::CInit> init;
    bool started = false;
};

}  // namespace lamiere::test
