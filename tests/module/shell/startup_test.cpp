// Start-up, validation, shut-down and the factory, as a host drives them.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include "module/shell/core_interface.h"
#include "module/shell/error_trap.h"
#include "module/shell/module_context.h"
#include "module/archive/CGlobale.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

// The exact text shown when the utilities component is missing; damaged-archive messages must not
// contain it.
const char* const kUpdateFailed = "Database updates are required, but the program was not able to perform any update";

// A connection-info object that records what the module did with it.
class RecordingInfo final : public IConnectionInfo {
public:
    RecordingInfo(int mode, bool opens) : mode_(mode), opens_(opens) {}
    int Mode() const override { return mode_; }
    Variant Item(const std::string& key) const override {
        auto it = props.find(key);
        return it == props.end() ? Variant() : it->second;
    }
    void Property(const std::string& key, const Variant& value) override { props[key] = value; }
    bool Exists(const std::string& key) const override { return props.count(key) > 0; }
    bool InitConnection() override {
        ++initCalls;
        return opens_;
    }
    ConnectionPtr Conn() const override { return nullptr; }
    std::map<std::string, Variant> props;
    int initCalls = 0;

private:
    int mode_;
    bool opens_;
};

// A host core whose messages go to the recording box; no standard components are registered in it.
struct FakeContext {
    host::RecordingMessageBox box;
    std::shared_ptr<host::HostCore> core = std::make_shared<host::HostCore>(box);
};

// The standard archive fails to open, so start-up returns false, but the properties are already
// set. Traced: "/data/dir" gives "/data/dir/Standard_Lamiere.mdb". Mode 2 gets only a database
// name and no path.
TEST(StartUp, FileArchivesGetTheirPathAndPasswordServerArchivesTheirName) {
    FakeContext f;
    auto standard = std::make_shared<RecordingInfo>(1, false);
    auto customer = std::make_shared<RecordingInfo>(2, false);
    auto ctx = std::make_shared<host::HostContext>("/data/dir", "/bin/", f.core, standard, customer);
    module::CInit init;
    EXPECT_FALSE(init.InitializeEx(ctx));
    EXPECT_EQ(standard->props["DatabasePath"].toString(), "/data/dir/Standard_Lamiere.mdb");
    EXPECT_EQ(standard->props["DatabasePassword"].toString(), "qRtp3!Hv!maWPx!D!4kz");
    EXPECT_EQ(customer->props["Database"].toString(), "Custom_Lamiere");
    EXPECT_EQ(customer->props.count("DatabasePath"), 0u);
}

// A failed standard connection returns false with no message, never calls the customer's
// InitConnection, and shuts the module down, clearing its core, its standard info and the host's
// factory.
TEST(StartUp, FailedStandardConnectionStopsSilentlyWithoutTryingCustomer) {
    FakeContext f;
    auto standard = std::make_shared<RecordingInfo>(1, false);
    auto customer = std::make_shared<RecordingInfo>(1, true);
    auto ctx = std::make_shared<host::HostContext>("/d", "/b/", f.core, standard, customer);
    module::CInit init;
    EXPECT_FALSE(init.InitializeEx(ctx));
    EXPECT_EQ(standard->initCalls, 1);
    EXPECT_EQ(customer->initCalls, 0);
    EXPECT_TRUE(f.box.messages.empty());
    // The module shut itself down: its state is released.
    EXPECT_EQ(init.context()->core, nullptr);
    EXPECT_EQ(init.context()->cnInfoStandard, nullptr);
    EXPECT_EQ(ctx->factory(), nullptr);
}

// Mode 7 is neither file nor server: no property is written, but InitConnection is still called
// once.
TEST(StartUp, UnknownModeLeavesPropertiesAloneAndStillConnects) {
    FakeContext f;
    auto standard = std::make_shared<RecordingInfo>(7, false);
    auto customer = std::make_shared<RecordingInfo>(7, false);
    auto ctx = std::make_shared<host::HostContext>("/d", "/b/", f.core, standard, customer);
    module::CInit init;
    EXPECT_FALSE(init.InitializeEx(ctx));
    EXPECT_TRUE(standard->props.empty());
    EXPECT_EQ(standard->initCalls, 1);
}

// Only the archives are created here; each test starts the module itself, so it can change the
// host first.
class StartUpOnArchives : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        if (GetParam() == EngineKind::PostgreSQL && !Pg::require()) GTEST_FAIL();
        archives = std::make_unique<ArchivePair>(GetParam(), dir);
        archives->createCurrent();
    }
    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
};

TEST_P(StartUpOnArchives, ReadyModuleHandsTheHostItsFactoryAndShutsDownCleanly) {
    StartedModule m(*archives);
    ASSERT_TRUE(m.start());
    ASSERT_NE(m.context->factory(), nullptr);
    const auto& c = *m.ctx();
    // After start-up the current connection is the standard one.
    EXPECT_EQ(c.current, c.connStandard);
    EXPECT_NE(c.connCustomer, nullptr);
    EXPECT_NE(c.measure, nullptr);
    EXPECT_EQ(c.dataPath, archives->dataPath());
    // A copy of the pointer keeps the connection object alive so it can be checked after the
    // context lets go of it.
    auto standardConn = c.connStandard;
    m.init->ShutDown();
    m.started = false;
    EXPECT_FALSE(standardConn->isOpen());
    EXPECT_EQ(c.current, nullptr);
    EXPECT_EQ(c.connCustomer, nullptr);
    // A second shut-down finds nothing to release and does not fail.
    m.init->ShutDown();
    EXPECT_TRUE(m.box.messages.empty());
}

// Each case replaces one archive file: random bytes for the customer, and the first half of a real
// file for the standard. An empty content means "build the half from the file".
TEST(StartUpOnDamagedArchives, EachFaultIsNamedWithItsArchive) {
    struct Case {
        const char* why;
        bool standard;
        std::string content;  // what the file holds instead of an archive
        const char* sentence;
    } cases[] = {
        {"random bytes", false, std::string("\x13\x37 this is not a database at all, just bytes") + std::string(4000, '\x5a'),
         "The CUSTOMER archive"},
        {"an archive cut short", true, "", "The STANDARD archive"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        ArchivePair archives(EngineKind::SQLite, dir);
        archives.createCurrent();
        const std::string path = archives.dataPath() + (c.standard ? "/Standard_Lamiere.mdb" : "/Custom_Lamiere.mdb");
        if (c.content.empty()) {
            // The first half of a real archive: its header promises pages that are not there.
            std::ifstream in(path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            // Half of the file's size, rounded down.
            c.content = bytes.substr(0, bytes.size() / 2);
        }
        // trunc discards the old contents before the replacement is written.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        StartedModule m(archives);
        // Without its STANDARD archive the module cannot start; without its CUSTOMER archive
        // it starts on the delivered catalogue alone, and says so.
        EXPECT_EQ(m.start(), !c.standard);
        // Exactly one message, naming the archive and the damage and not containing the
        // update-failure text.
        ASSERT_EQ(m.box.messages.size(), 1u);
        const std::string said = m.box.messages[0];
        EXPECT_NE(said.find(c.sentence), std::string::npos) << said;
        EXPECT_NE(said.find("not a database, or it is damaged"), std::string::npos) << said;
        EXPECT_EQ(said.find(kUpdateFailed), std::string::npos);
        if (!c.standard) {
            EXPECT_NE(said.find("The STANDARD archive is open"), std::string::npos) << said;
            // The delivered catalogue still loads; the CUSTOMER archive refuses with its reason.
            module::CScambiatoreLamiere ex(m.ctx());
            // A model from database 0 still loads from the standard archive, and choosing archive
            // 1 then shows one message saying the customer archive is unavailable.
            ex.LoadScambiatoreLamiere(0, 1, 1, 4);
            EXPECT_EQ(ex.Description(), "Ardesia A14-30");
            m.box.messages.clear();
            module::CGlobale g(m.ctx());
            g.SetArchivio(1);
            ASSERT_EQ(m.box.messages.size(), 1u);
            EXPECT_NE(m.box.messages[0].find("The CUSTOMER archive is not available"), std::string::npos)
                << m.box.messages[0];
        }
    }
}

TEST(StartUpOnDamagedArchives, AReadOnlyCustomerArchiveIsReadButNotWritten) {
    TempDir dir;
    ArchivePair archives(EngineKind::SQLite, dir);
    archives.createCurrent();
    const std::string path = archives.dataPath() + "/Custom_Lamiere.mdb";
    // File permissions do not bind root (the tests may run as root): the immutable flag does.
    if (std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this file system cannot make a file immutable";
    // The destructor clears the flag on every exit from the test, failed assertions included, so
    // the flag never outlives the test.
    struct Release {
        std::string path;
        ~Release() { (void)std::system(("chattr -i '" + path + "'").c_str()); }
    } release{path};
    StartedModule m(archives);
    ASSERT_TRUE(m.start());
    ASSERT_EQ(m.box.messages.size(), 1u);
    EXPECT_NE(m.box.messages[0].find("The CUSTOMER archive"), std::string::npos) << m.box.messages[0];
    EXPECT_NE(m.box.messages[0].find("cannot be written"), std::string::npos) << m.box.messages[0];
    EXPECT_NE(m.box.messages[0].find("read but not written"), std::string::npos) << m.box.messages[0];
    m.box.messages.clear();
    module::CGlobale g(m.ctx());
    // Choosing the customer archive works without a message, but AddCostr returns 0 and shows
    // exactly one message.
    EXPECT_EQ(g.SetArchivio(1), "CLIENTE");
    EXPECT_TRUE(m.box.messages.empty());
    EXPECT_EQ(g.AddCostr("Someone"), 0);  // refused with the engine's reason
    EXPECT_EQ(m.box.messages.size(), 1u);
    m.box.messages.clear();
}

TEST(StartUpOnDamagedArchives, ABusyArchiveIsSaidToBeBusy) {
    TempDir dir;
    ArchivePair archives(EngineKind::SQLite, dir);
    archives.createCurrent();
    // Another program holds the CUSTOMER archive with a write lock.
    auto other = archives.openStandard();
    other->execute("BEGIN EXCLUSIVE");
    StartedModule m(archives);
    EXPECT_FALSE(m.start());
    ASSERT_EQ(m.box.messages.size(), 1u);
    EXPECT_NE(m.box.messages[0].find("The STANDARD archive"), std::string::npos) << m.box.messages[0];
    EXPECT_NE(m.box.messages[0].find("is busy"), std::string::npos) << m.box.messages[0];
    other->execute("ROLLBACK");
}

TEST_P(StartUpOnArchives, WithoutUtilitiesTheModuleRefusesWithItsMessage) {
    StartedModule m(*archives);
    // With the utilities component withheld, start-up fails with exactly the update-failure text
    // and hands the host no factory.
    m.core->withhold("DUDERED.CoreUtilities");
    EXPECT_FALSE(m.start());
    ASSERT_EQ(m.box.messages.size(), 1u);
    EXPECT_EQ(m.box.messages[0], kUpdateFailed);
    EXPECT_EQ(m.context->factory(), nullptr);
}

TEST_P(StartUpOnArchives, GrantAndRevokeAskBothArchives) {
    StartedModule m(*archives);
    ASSERT_TRUE(m.start());
    auto factory = m.context->factory();
    // SQLite archives refuse a grant.
    if (GetParam() == EngineKind::SQLite) {
        // File archives have no users.
        EXPECT_FALSE(factory->CoreGrantUser("someone"));
        return;
    }
    auto admin = Pg::connect("postgres");
    // The role name holds a quote, a space and double quotes; as an identifier every double quote
    // is doubled inside the outer quotes.
    std::string role = "o'brien \"x\"";
    admin->execute("DROP ROLE IF EXISTS " + std::string("\"o'brien \"\"x\"\"\""));
    admin->execute("CREATE ROLE \"o'brien \"\"x\"\"\"");
    EXPECT_TRUE(factory->CoreGrantUser(role));
    auto c = archives->openCustomer();
    // The grant gave UPDATE on tbl_lamiere in the customer archive, and the revoke took SELECT
    // away again.
    auto rs = c->open("SELECT has_table_privilege(?, 'tbl_lamiere', 'UPDATE')", {role}, CursorType::Static);
    EXPECT_TRUE(rs->field(0).toBool());
    EXPECT_TRUE(factory->CoreRevokeUser(role));
    rs = c->open("SELECT has_table_privilege(?, 'tbl_lamiere', 'SELECT')", {role}, CursorType::Static);
    EXPECT_FALSE(rs->field(0).toBool());
    // An unknown role fails on both archives; both are still asked.
    EXPECT_FALSE(factory->CoreGrantUser("nobody-here"));
    // The module is shut down before the role is dropped; started is cleared because the shut-down
    // was done here.
    m.init->ShutDown();
    m.started = false;
    admin->execute("DROP ROLE \"o'brien \"\"x\"\"\"");
}

INSTANTIATE_TEST_SUITE_P(Engines, StartUpOnArchives, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

// Validate answers true only while a module is registered under "THERMOLIB"; any object there,
// here a DatoList, is enough.
TEST(Validate, AnswersWhetherTheFluidModuleIsThere) {
    TempDir dir;
    ArchivePair archives(EngineKind::SQLite, dir);
    archives.createCurrent();
    StartedModule m(archives);
    ASSERT_TRUE(m.start());
    // The reference host registers its fluid-property module; a host without one is simulated.
    EXPECT_TRUE(m.init->Validate());
    m.core->removeModule("THERMOLIB");
    EXPECT_FALSE(m.init->Validate());
    m.core->registerModule("THERMOLIB", std::make_shared<DatoList>());
    EXPECT_TRUE(m.init->Validate());
}

// A utilities object whose answers are fixed, to see that both archives are always asked.
class CountingUtilities final : public ICoreUtilities {
public:
    explicit CountingUtilities(int* calls) : calls_(calls) {}
    std::string CreateGUID() override { return "x"; }
    std::string Date2DateDBSTR() override { return "2026-01-01 00:00"; }
    bool AllowUser(const ConnectionInfoPtr&, const std::string&) override { return ++*calls_ > 1; }
    bool RevokeUser(const ConnectionInfoPtr&, const std::string&) override { return ++*calls_ > 1; }
    bool CheckAndFixTable(const ConnectionInfoPtr&, const std::string&, const std::string&) override { return true; }
    bool CheckAndCreateColumn(const ConnectionInfoPtr&, const std::string&, const std::string&, int, int,
                              const Variant&) override {
        return true;
    }

private:
    int* calls_;
};

TEST(Factory, GrantAsksBothArchivesEvenWhenTheFirstRefuses) {
    host::RecordingMessageBox box;
    auto core = std::make_shared<host::HostCore>(box);
    int calls = 0;
    core->registerProgId("DUDERED.CoreUtilities", [&calls] { return std::make_shared<CountingUtilities>(&calls); });
    auto context = std::make_shared<module::ModuleContext>();
    context->core = core;
    module::CoreInterface factory(context);
    // The first archive refuses and the second accepts, so the result is false, and a count of 2
    // shows both were asked.
    EXPECT_FALSE(factory.CoreGrantUser("u"));
    EXPECT_EQ(calls, 2);
    // With no utilities component the revoke also returns false.
    core->withhold("DUDERED.CoreUtilities");
    EXPECT_FALSE(factory.CoreRevokeUser("u"));
}

TEST(Factory, UnknownAndEmptyClassNamesYieldNothingWithoutMessage) {
    host::RecordingMessageBox box;
    auto context = std::make_shared<module::ModuleContext>();
    context->core = std::make_shared<host::HostCore>(box);
    module::CoreInterface factory(context);
    // Empty and unknown class names both give null and show nothing.
    EXPECT_EQ(factory.CoreCreateObject(""), nullptr);
    EXPECT_EQ(factory.CoreCreateObject("CNonExistent"), nullptr);
    EXPECT_TRUE(box.messages.empty());
}

TEST(ErrorTrap, MessageNamesThePlaceAndLine) {
    module::ModuleContext context;
    module::ErrorTrap trap(context, "CGlobale.AddCostr");
    trap.at(12);
    // Traced: "Boom" plus "\r\nin LAMIERE." plus the place plus " at line " plus 12.
    EXPECT_EQ(trap.message("Boom"), "Boom\r\nin LAMIERE.CGlobale.AddCostr at line 12");
}

}  // namespace
}  // namespace lamiere::test
