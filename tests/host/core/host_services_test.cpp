// The reference host's services: utilities, table builder, settings, the core's registries.
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "host/core/core_utilities.h"
#include "host/core/settings.h"
#include "host/core/table_builder.h"
#include "host/db/connections.h"
#include "hostapi/fluids.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

TEST(CoreUtilities, GuidsAreUniqueAndDatesFitTheirColumn) {
    host::CoreUtilities u;
    auto a = u.CreateGUID(), b = u.CreateGUID();
    EXPECT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::regex_match(u.Date2DateDBSTR(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)")));
}

// Each test in the Columns fixture runs once per engine. For PostgreSQL the test fails, rather
// than being skipped, when Pg::require reports no usable server. Both legacy fixtures are loaded
// into a fresh archive pair in the temporary directory. The connection targets the standard
// archive: SQLite by file path, PostgreSQL by database name.
class Columns : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        if (GetParam() == EngineKind::PostgreSQL && !Pg::require()) GTEST_FAIL();
        archives = std::make_unique<ArchivePair>(GetParam(), dir);
        archives->createFromFixture("legacy/v1_standard.sql", "legacy/v2_customer.sql");
        info = std::make_shared<host::ConnectionInfo>(archives->standardSettings());
        if (GetParam() == EngineKind::SQLite) info->Property("DatabasePath", dir.str() + "/Standard_Lamiere.mdb");
        else info->Property("Database", "Standard_Lamiere");
        // ASSERT stops SetUp here, so no test body runs on a dead connection, and the engine's
        // lastError text goes into the failure message.
        ASSERT_TRUE(info->InitConnection()) << info->lastError();
    }
    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    std::shared_ptr<host::ConnectionInfo> info;
    host::CoreUtilities util;
};

// The second call for LastModified passes a different default but still returns true, and the
// later read still sees the first default, so an existing column is left untouched.
TEST_P(Columns, AddedColumnTakesItsDefaultOnExistingRowsAndIsAddedOnce) {
    EXPECT_TRUE(util.CheckAndCreateColumn(info, "Tbl_Lamiere", "LastModified", 202, 16, "2026-12-01 10:00"));
    EXPECT_TRUE(util.CheckAndCreateColumn(info, "Tbl_Lamiere", "LastModified", 202, 16, "other"));
    EXPECT_TRUE(util.CheckAndCreateColumn(info, "Tbl_Lamiere", "PortMax", 5, 0, 0.0));
    auto rs = info->Conn()->open("SELECT LastModified, PortMax FROM Tbl_Lamiere", {}, CursorType::Static);
    // The standard fixture holds three plate rows, and each of them must carry the new columns'
    // defaults.
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(rs->field(0).toString(), "2026-12-01 10:00");
    EXPECT_EQ(rs->field(1).toDouble(), 0.0);
    // A text default with a quote cannot change the statement.
    EXPECT_TRUE(util.CheckAndCreateColumn(info, "Tbl_Lamiere", "Note", 202, 40, "it's"));
    EXPECT_EQ(info->Conn()->open("SELECT Note FROM Tbl_Lamiere", {}, CursorType::Static)->field(0).toString(), "it's");
    // Names that are not plain identifiers are refused.
    EXPECT_FALSE(util.CheckAndCreateColumn(info, "Tbl_Lamiere; DROP TABLE Tbl_Serie", "x", 3, 0, 0));
    EXPECT_FALSE(util.CheckAndCreateColumn(info, "Tbl_Missing", "x", 3, 0, 0));
    EXPECT_TRUE(info->Conn()->hasTable("Tbl_Serie"));
}

// After CheckAndFixTable, no row may have a null or empty PlateUID, which is checked by counting
// rows that match either case. A table that does not exist makes the call return false.
TEST_P(Columns, FixTableGivesEveryRowAnIdentifier) {
    EXPECT_TRUE(util.CheckAndFixTable(info, "Tbl_Lamiere", "PlateUID"));
    auto rs = info->Conn()->open("SELECT PlateUID FROM Tbl_Lamiere WHERE PlateUID IS NULL OR PlateUID = ''", {},
                                 CursorType::Static);
    EXPECT_EQ(rs->recordCount(), 0);
    EXPECT_FALSE(util.CheckAndFixTable(info, "Tbl_Missing", "PlateUID"));
}

// AddField returns a reference that is edited in place, so the type, key flag, default and size
// set afterwards shape the generated SQL. createSql is inspected before CreateTable to check the
// exact column clauses.
TEST_P(Columns, TableBuilderCreatesKeyAndDefaults) {
    host::TableBuilder good;
    good.TableName("Tbl_New");
    good.DbConnInfo(info);
    auto& id = good.AddField("Id");
    id.FieldType = 3;
    id.IsKey = true;
    auto& d0 = good.AddField("D0");
    d0.FieldType = 5;
    d0.DefaultValue = 1.0;
    auto& t = good.AddField("TipoLamiera");
    t.Size = 10;
    EXPECT_NE(good.createSql().find("D0 DOUBLE PRECISION DEFAULT 1"), std::string::npos);
    EXPECT_NE(good.createSql().find("TipoLamiera VARCHAR(10)"), std::string::npos);
    EXPECT_TRUE(good.CreateTable());
    // Only Id is inserted, so the D0 value read back can only come from the column default.
    info->Conn()->execute("INSERT INTO Tbl_New (Id) VALUES (1)");
    EXPECT_EQ(info->Conn()->open("SELECT D0 FROM Tbl_New", {}, CursorType::Static)->field(0).toDouble(), 1.0);
    // A second CreateTable on the same name reports false instead of replacing the table.
    EXPECT_FALSE(good.CreateTable());  // exists already
}

// The name generator turns each engine into a readable suffix for the test names.
INSTANTIATE_TEST_SUITE_P(Engines, Columns, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

TEST(Core, CreateObjectIgnoresCaseAndCanBeWithheld) {
    host::RecordingMessageBox box;
    host::HostCore core(box);
    host::register_standard_components(core);
    // Lookups of the same component in mixed and upper case both succeed, so CreateObject matches
    // names without regard to case.
    EXPECT_NE(core.CreateObject("DudEred.CoreUtilities"), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ICoreUtilities>(core.CreateObject("DUDERED.COREUTILITIES")), nullptr);
    EXPECT_EQ(core.CreateObject("No.Such"), nullptr);
    // withhold is given a lower-case name and the later mixed-case lookup fails, so withholding
    // matches case the same way CreateObject does.
    core.withhold("dudered.coreutilities");
    EXPECT_EQ(core.CreateObject("DUDERED.CoreUtilities"), nullptr);
    // The fluid-property module is one of the standard components; a host can go without it.
    EXPECT_NE(std::dynamic_pointer_cast<IFluidModule>(core.Module("thermolib")), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IFluido>(core.CreateObject("THERMOLIB.CFluido")), nullptr);
    core.removeModule("THERMOLIB");
    EXPECT_EQ(core.Module("THERMOLIB"), nullptr);
    // The measure service still resolves after THERMOLIB is removed, so it does not depend on that
    // module.
    EXPECT_NE(core.getSM()->OroMeasure(), nullptr);
    // The measure service is also reachable by name.
    EXPECT_TRUE(core.getSM()->get("OroMeasure").isObject());
}

// load_settings must throw while the secret file is readable by group or others (mode 0644) and
// accept it at 0600. The password is read with its inner space kept. A LAMIERE_PG_PASSWORD
// variable overrides the file, so it is unset first and again at the end, keeping other tests
// unaffected.
TEST(Settings, ServerSettingsAndOwnerOnlySecret) {
    TempDir dir;
    {
        std::ofstream conf(dir.str() + "/lamiere.conf");
        conf << "# archives\n[standard]\nmode = 1\n[customer]\nmode = 2\nserver = db.example:5433\nuser = ann\n"
                "authentication_method = 1\n";
    }
    {
        std::ofstream secret(dir.str() + "/lamiere.secret");
        secret << "pa ss\n";
    }
    ::chmod((dir.str() + "/lamiere.secret").c_str(), 0644);
    ::unsetenv("LAMIERE_PG_PASSWORD");
    EXPECT_THROW(host::load_settings(dir.str()), std::runtime_error);
    ::chmod((dir.str() + "/lamiere.secret").c_str(), 0600);
    auto s = host::load_settings(dir.str());
    EXPECT_EQ(s.standard.mode, 1);
    EXPECT_EQ(s.customer.mode, 2);
    EXPECT_EQ(s.customer.server, "db.example:5433");
    EXPECT_EQ(s.customer.user, "ann");
    EXPECT_EQ(s.customer.password, "pa ss");
    ::setenv("LAMIERE_PG_PASSWORD", "from-env", 1);
    EXPECT_EQ(host::load_settings(dir.str()).customer.password, "from-env");
    ::unsetenv("LAMIERE_PG_PASSWORD");
}

TEST(Settings, PasswordsInTheSettingsFileAreRefused) {
    TempDir dir;
    // A temporary ofstream opened in the default mode truncates the file, so each write replaces
    // the whole configuration.
    std::ofstream(dir.str() + "/lamiere.conf") << "[customer]\nmode = 2\npassword = x\n";
    try {
        host::load_settings(dir.str());
        FAIL() << "accepted a password in lamiere.conf";
    } catch (const std::runtime_error& e) {
        // The error must not echo the offending assignment, so the password value never reaches a
        // log.
        EXPECT_EQ(std::string(e.what()).find("= x"), std::string::npos);
    }
    std::ofstream(dir.str() + "/lamiere.conf") << "[customer]\nmode = two\n";
    EXPECT_THROW(host::load_settings(dir.str()), std::runtime_error);
}

// The data path is chosen in this order: an explicit argument, then LAMIERE_DATA, then
// XDG_DATA_HOME with lamiere appended.
TEST(Settings, DataDirectoryFollowsTheEnvironment) {
    EXPECT_EQ(host::default_data_path("/given"), "/given");
    ::setenv("LAMIERE_DATA", "/from/env", 1);
    EXPECT_EQ(host::default_data_path(), "/from/env");
    ::unsetenv("LAMIERE_DATA");
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(host::default_data_path(), "/xdg/lamiere");
    ::unsetenv("XDG_DATA_HOME");
}

// init_data_directory returns one result per archive, standard first. A row written into the
// customer archive between two runs must still be there afterwards, and the second run reports
// nothing created. The Lamiere/Stampe and LamiereMacro directories are also created.
TEST(ArchiveInit, InitNeverOverwritesAnArchive) {
    TempDir dir;
    host::ArchiveSettings file;
    auto first = host::init_data_directory(dir.str(), file, file);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[0].created);
    db::open_sqlite(dir.str() + "/Custom_Lamiere.mdb")
        ->execute("INSERT INTO Tbl_Costruttori (IdCostruttore, Costruttore) VALUES (1, 'mine')");
    auto second = host::init_data_directory(dir.str(), file, file);
    EXPECT_FALSE(second[0].created);
    EXPECT_FALSE(second[1].created);
    EXPECT_EQ(db::open_sqlite(dir.str() + "/Custom_Lamiere.mdb")
                  ->open("SELECT Costruttore FROM Tbl_Costruttori", {}, CursorType::Static)
                  ->field(0)
                  .toString(),
              "mine");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Lamiere" / "Stampe"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "LamiereMacro"));
}

// Without a server this returns early and passes, unlike the Columns fixture, which fails. A
// unique prefix keeps these databases apart from others on the same server, and they are dropped
// at the end. The standard archive must be filled with more than 50 plates, while the customer
// archive is created empty.
TEST(ArchiveInit, ServerArchivesAreCreatedOnceAndFilled) {
    if (!Pg::require()) return;
    auto prefix = unique_prefix();
    auto s = Pg::settings(prefix);
    TempDir dir;
    auto first = host::init_data_directory(dir.str(), s, s);
    EXPECT_TRUE(first[0].created && first[1].created);
    auto second = host::init_data_directory(dir.str(), s, s);
    EXPECT_FALSE(second[0].created || second[1].created);
    auto c = Pg::connect(prefix + "Standard_Lamiere");
    EXPECT_GT(c->open("SELECT COUNT(*) FROM Tbl_Lamiere", {}, CursorType::Static)->field(0).toInt(), 50);
    EXPECT_EQ(Pg::connect(prefix + "Custom_Lamiere")->open("SELECT COUNT(*) FROM Tbl_Lamiere", {}, CursorType::Static)->field(0).toInt(), 0);
    Pg::dropDatabases(prefix);
}

}  // namespace
}  // namespace lamiere::test
