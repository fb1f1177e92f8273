/*
 * Builds what the module tests run on: scratch directories, a PostgreSQL server taken from
 * LAMIERE_TEST_PG_* variables, a pair of archives on either engine and a module started on them.
 * ArchivePair keeps SQLite archives as two .mdb files under the TempDir path and server archives
 * as two databases named after a per-test prefix, dropped by that prefix when the pair is
 * destroyed. Archives are created with createCurrent or createFromFixture before they are opened
 * or a StartedModule is built on them.
 */
#include "support/test_support.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "host/db/connections.h"
#include "host/db/sql_text.h"

namespace fs = std::filesystem;

namespace lamiere::test {

TempDir::TempDir() {
    // The pid keeps parallel test processes apart and the static counter keeps one process's
    // directories apart; pid 4242, third directory and a random 517 give lamiere-test-4242-2-517.
    static std::atomic<int> counter{0};
    std::random_device rd;
    path_ = fs::temp_directory_path() /
            ("lamiere-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing; a directory that cannot be
    // removed is left behind.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string engine_name(EngineKind e) { return e == EngineKind::SQLite ? "SQLite" : "PostgreSQL"; }

namespace {
// An unset variable reads as an empty string, so configured() is false whether the host variable
// is unset or empty.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}
}  // namespace

bool Pg::configured() { return !env("LAMIERE_TEST_PG_HOST").empty(); }

bool Pg::require() {
    if (!configured())
        ADD_FAILURE() << "PostgreSQL test server not configured: run the tests through 'make test' "
                         "(scripts/with-postgres.sh sets LAMIERE_TEST_PG_HOST)";
    return configured();
}

std::string Pg::server() { return env("LAMIERE_TEST_PG_HOST") + ":" + env("LAMIERE_TEST_PG_PORT"); }
std::string Pg::user() { return env("LAMIERE_TEST_PG_USER"); }

host::ArchiveSettings Pg::settings(const std::string& prefix) {
    host::ArchiveSettings s;
    s.mode = 2;
    s.server = server();
    s.user = user();
    s.databasePrefix = prefix;
    return s;
}

ConnectionPtr Pg::connect(const std::string& database) {
    db::ServerTarget t{server(), database, user(), "", false};
    return db::open_postgres(t);
}

// Works through the 'postgres' database, since PostgreSQL cannot drop the database a connection is
// using.
void Pg::dropDatabases(const std::string& prefix) {
    if (!configured()) return;
    // Any failure is swallowed, because this runs from ~ArchivePair, which must not throw;
    // leftover databases simply remain.
    try {
        auto admin = connect("postgres");
        auto rs = admin->open("SELECT datname FROM pg_database WHERE datname LIKE ?", {prefix + "%"}, CursorType::Static);
        // All names are read before any DROP runs on the same connection.
        std::vector<std::string> names;
        for (; !rs->eof(); rs->moveNext()) names.push_back(rs->field(0).toString());
        // WITH (FORCE) ends other sessions still connected to the database so the drop does not
        // fail on them.
        for (auto& n : names) admin->execute("DROP DATABASE IF EXISTS " + db::quote_identifier(n) + " WITH (FORCE)");
    } catch (const std::exception&) {
    }
}

// Counter and pid work as in TempDir; pid 4242, first call and random 17 give t4242_0_17_, to
// which createOne appends the archive name.
std::string unique_prefix() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    return "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(rd() % 10000) + "_";
}

std::vector<std::string> fixture_statements(const std::string& name) {
    std::ifstream in(std::string(LAMIERE_TEST_DATA) + "/" + name);
    if (!in) throw std::runtime_error("missing fixture " + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return host::split_statements(ss.str());
}

ArchivePair::ArchivePair(EngineKind engine, const TempDir& dir) : engine_(engine), dataPath_(dir.str()) {
    // Only server archives get settings, the same for both; SQLite archives keep
    // default-constructed settings.
    if (engine == EngineKind::PostgreSQL) {
        prefix_ = unique_prefix();
        standard_ = customer_ = Pg::settings(prefix_);
    }
}

ArchivePair::~ArchivePair() {
    if (engine_ == EngineKind::PostgreSQL) Pg::dropDatabases(prefix_);
}

void ArchivePair::createOne(bool standard, const std::vector<std::string>& statements) {
    if (engine_ == EngineKind::SQLite) {
        auto path = dataPath_ + (standard ? "/Standard_Lamiere.mdb" : "/Custom_Lamiere.mdb");
        auto c = db::open_sqlite(path, true);
        host::run_statements(*c, statements);
    } else {
        auto name = prefix_ + (standard ? "Standard_Lamiere" : "Custom_Lamiere");
        // The database is created over the 'postgres' connection, then filled through a new
        // connection to it; an existing name makes CREATE DATABASE fail.
        Pg::connect("postgres")->execute("CREATE DATABASE " + db::quote_identifier(name));
        host::run_statements(*Pg::connect(name), statements);
    }
}

void ArchivePair::createCurrent() {
    createOne(true, host::archive_statements(host::ArchiveKind::Standard));
    createOne(false, host::archive_statements(host::ArchiveKind::Customer));
}

void ArchivePair::createFromFixture(const std::string& standardFixture, const std::string& customerFixture) {
    createOne(true, fixture_statements(standardFixture));
    createOne(false, fixture_statements(customerFixture));
}

ConnectionPtr ArchivePair::open(bool standard) const {
    if (engine_ == EngineKind::SQLite)
        return db::open_sqlite(dataPath_ + (standard ? "/Standard_Lamiere.mdb" : "/Custom_Lamiere.mdb"));
    return Pg::connect(prefix_ + (standard ? "Standard_Lamiere" : "Custom_Lamiere"));
}

ConnectionPtr ArchivePair::openStandard() const { return open(true); }
ConnectionPtr ArchivePair::openCustomer() const { return open(false); }

// Members initialise in header order: box before core, which receives it, and core and both
// ConnectionInfo objects before the context that holds them.
StartedModule::StartedModule(const ArchivePair& archives)
    : core(std::make_shared<host::HostCore>(box)),
      standard(std::make_shared<host::ConnectionInfo>(archives.standardSettings())),
      customer(std::make_shared<host::ConnectionInfo>(archives.customerSettings())),
      context(std::make_shared<host::HostContext>(archives.dataPath(), archives.dataPath() + "/bin/", core, standard,
                                                  customer)),
      init(std::make_shared<module::CInit>()) {
    host::register_standard_components(*core);
}

StartedModule::~StartedModule() {
    // ShutDown follows only a successful InitializeEx, which start() records in started.
    if (started) init->ShutDown();
}

bool StartedModule::start() {
    started = init->InitializeEx(context);
    return started;
}

void install_shipped_languages(const ArchivePair& archives) {
    namespace fs = std::filesystem;
    const fs::path shipped = fs::path(LAMIERE_TEST_DATA) / "../../data/lang";
    // For file archives, every file of data/lang is copied into <data>/bin/Lamiere, replacing
    // older copies.
    if (archives.engine() == EngineKind::SQLite) {
        const fs::path moduleDir = fs::path(archives.dataPath()) / "bin/Lamiere";
        fs::create_directories(moduleDir);
        for (const auto& f : fs::directory_iterator(shipped))
            fs::copy_file(f.path(), moduleDir / f.path().filename(), fs::copy_options::overwrite_existing);
        return;
    }
    auto standard = archives.openStandard();
    standard->execute("CREATE TABLE Languages (Language VARCHAR(64), StringId INTEGER, StringText VARCHAR(1000))");
    for (const auto& f : fs::directory_iterator(shipped)) {
        std::ifstream in(f.path());
        std::string language;
        // Each line is 'key = text'; a 'language' key sets the language of the rows after it, and
        // any other key must be an integer, else std::stoi throws. "language = Italiano" then "101
        // = Apri" inserts (Italiano, 101, Apri).
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            const auto eq = line.find(" = ");
            if (eq == std::string::npos) continue;
            // Only the first ' = ' splits the line, so the text itself may contain ' = '.
            const std::string key = line.substr(0, eq), text = line.substr(eq + 3);
            if (key == "language") language = text;
            else standard->execute("INSERT INTO Languages (Language, StringId, StringText) VALUES (?, ?, ?)",
                                   {Variant(language), Variant(std::stoi(key)), Variant(text)});
        }
    }
}

}  // namespace lamiere::test
