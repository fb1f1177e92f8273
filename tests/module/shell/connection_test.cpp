// The module's own archive connection builder and the connection-string formats.
#include "host/db/connections.h"
#include "module/shell/module_context.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using module::FileConnectionString;
using module::ServerConnectionString;

// The path is joined to the name and ".mdb" exactly as given, so it has to end with a separator;
// the password comes last.
TEST(ConnectionStrings, FileFormat) {
    EXPECT_EQ(FileConnectionString("/srv/data/", "Standard_Lamiere", "pw"),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/data/Standard_Lamiere.mdb;Jet OLEDB:Database Password=pw");
}

// Method 2 adds the network library item; authentication 2 replaces the user and password with
// integrated security; method 3 with authentication 0 gives the same string as 1 with 1.
TEST(ConnectionStrings, ServerFormatTable) {
    struct Case {
        int method, auth;
        const char* expected;
    } cases[] = {
        {1, 1, "Provider=sqloledb;Data Source=db1;User Id=ann;Password=s3;;Initial Catalog=Custom_Lamiere;"},
        {2, 1, "Provider=sqloledb;Data Source=db1;Network Library=DBMSSOCN;User Id=ann;Password=s3;;Initial Catalog=Custom_Lamiere;"},
        {1, 2, "Provider=sqloledb;Data Source=db1;Integrated Security=SSPI;;Initial Catalog=Custom_Lamiere;"},
        {2, 2, "Provider=sqloledb;Data Source=db1;Network Library=DBMSSOCN;Integrated Security=SSPI;;Initial Catalog=Custom_Lamiere;"},
        {3, 0, "Provider=sqloledb;Data Source=db1;User Id=ann;Password=s3;;Initial Catalog=Custom_Lamiere;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerConnectionString("db1", c.method, c.auth, "ann", "s3", "Custom_Lamiere"), c.expected);
}

// Records the strings the module opens instead of opening them.
class RecordingOpener final : public IConnectionOpener {
public:
    // The log is not owned here; it belongs to the fixture, which outlives every opener it
    // registers.
    explicit RecordingOpener(std::vector<std::string>* log) : log_(log) {}
    // Checks that credentials and options never go through the call's own parameters, only inside
    // the string; an in-memory SQLite connection is returned so callers see a non-null result.
    ConnectionPtr Open(const std::string& cs, const std::string& user, const std::string& password, int options) override {
        EXPECT_EQ(user, "");
        EXPECT_EQ(password, "");
        EXPECT_EQ(options, -1);
        log_->push_back(cs);
        return db::open_sqlite(":memory:", true);
    }

private:
    std::vector<std::string>* log_;
};

// Every connection the module opens is built from the "ADODB.Connection" prog id, so registering
// the recorder under it captures each string in `opened` without touching a database.
class InitConnection : public ::testing::Test {
protected:
    void SetUp() override {
        core = std::make_shared<host::HostCore>(box);
        core->registerProgId("ADODB.Connection", [this] { return std::make_shared<RecordingOpener>(&opened); });
        init.context()->core = core;
    }
    // Only the mode is set; each test adds the properties it needs afterwards.
    std::shared_ptr<host::ConnectionInfo> params(int mode) {
        host::ArchiveSettings s;
        s.mode = mode;
        return std::make_shared<host::ConnectionInfo>(s);
    }
    host::RecordingMessageBox box;
    std::shared_ptr<host::HostCore> core;
    std::vector<std::string> opened;
    module::CInit init;
};

TEST_F(InitConnection, WithoutParametersOpensTheFileInTheDefaultPath) {
    // With no parameters the module builds a file string in the default path, using its own
    // archive password.
    EXPECT_NE(init.InitConnection(nullptr, "Standard_Lamiere", "/d/"), nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], FileConnectionString("/d/", "Standard_Lamiere", "qRtp3!Hv!maWPx!D!4kz"));
}

TEST_F(InitConnection, EmptyDatabasePathFallsBackToTheDefault) {
    auto p = params(1);
    // An empty DatabasePath counts as absent, so the default path is used; a non-empty one
    // replaces it.
    p->Property("DatabasePath", "");
    init.InitConnection(p, "Custom_Lamiere", "/def/");
    p->Property("DatabasePath", "/mine/");
    init.InitConnection(p, "Custom_Lamiere", "/def/");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("Data Source=/def/Custom_Lamiere.mdb"), std::string::npos);
    EXPECT_NE(opened[1].find("Data Source=/mine/Custom_Lamiere.mdb"), std::string::npos);
}

// "2" as a string and 2.0 as a double both count as 2, giving the network library item and
// integrated security; username and password then stay out of the string.
TEST_F(InitConnection, ServerModeComparesMethodsAsNumbers) {
    auto p = params(1);
    p->Property("Mode", 2);
    p->Property("Server", "pg1");
    p->Property("ConnectionMethod", "2");
    p->Property("AuthenticationMethod", 2.0);
    p->Property("Username", "ignored");
    p->Property("Password", "ignored-too");
    init.InitConnection(p, "Standard_Lamiere", "/d/");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "Provider=sqloledb;Data Source=pg1;Network Library=DBMSSOCN;Integrated Security=SSPI;;"
                         "Initial Catalog=Standard_Lamiere;");
}

// A parameter set without a mode key at all.
class NoModeInfo final : public IConnectionInfo {
public:
    // Mode 0 with every key absent: a parameter set that names no mode.
    int Mode() const override { return 0; }
    Variant Item(const std::string&) const override { return {}; }
    void Property(const std::string&, const Variant&) override {}
    bool Exists(const std::string&) const override { return false; }
    bool InitConnection() override { return false; }
    ConnectionPtr Conn() const override { return nullptr; }
};

TEST_F(InitConnection, NoModeOrAnUnknownModeYieldsNothingAndNoMessage) {
    EXPECT_EQ(init.InitConnection(std::make_shared<NoModeInfo>(), "Standard_Lamiere", "/d/"), nullptr);
    // Mode 5 is not a known mode: nothing is opened and nothing is shown.
    EXPECT_EQ(init.InitConnection(params(5), "Standard_Lamiere", "/d/"), nullptr);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(box.messages.empty());
}

// Uses the real components, so the open really fails; the single message carries the module's
// location suffix but neither the user's password nor the module's archive password.
TEST(InitConnectionReal, FailedOpenShowsTheLocationButNoCredential) {
    host::RecordingMessageBox box;
    auto core = std::make_shared<host::HostCore>(box);
    host::register_standard_components(*core);
    module::CInit init;
    init.context()->core = core;
    host::ArchiveSettings s;
    s.mode = 2;
    s.server = "/nonexistent-socket-dir:1";
    s.user = "ann";
    s.password = "Very$ecret";
    auto p = std::make_shared<host::ConnectionInfo>(s);
    EXPECT_EQ(init.InitConnection(p, "Standard_Lamiere", "/d/"), nullptr);
    ASSERT_EQ(box.messages.size(), 1u);
    EXPECT_NE(box.messages[0].find("\r\nin LAMIERE.CInit.InitConnection at line "), std::string::npos);
    EXPECT_EQ(box.messages[0].find("Very$ecret"), std::string::npos);
    EXPECT_EQ(box.messages[0].find(module::archive_password()), std::string::npos);
}

TEST(InitConnectionReal, OpensARealFileArchive) {
    TempDir dir;
    ArchivePair archives(EngineKind::SQLite, dir);
    archives.createCurrent();
    host::RecordingMessageBox box;
    auto core = std::make_shared<host::HostCore>(box);
    host::register_standard_components(*core);
    module::CInit init;
    init.context()->core = core;
    // The temporary directory plus "/" serves as the default path, so the file archive created
    // there is the one opened.
    auto conn = init.InitConnection(nullptr, "Standard_Lamiere", dir.str() + "/");
    ASSERT_NE(conn, nullptr);
    EXPECT_TRUE(conn->hasTable("Tbl_Lamiere"));
}

}  // namespace
}  // namespace lamiere::test
