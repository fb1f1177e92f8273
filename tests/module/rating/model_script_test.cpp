// A model's script runs after its rating and may change what the host reads.
#include <fstream>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

// The LamiereMacro folder is created under the temporary folder before the module starts; macro()
// writes scripts there and FileScript names them relative to it. The exchanger is given a
// water-to-water duty, 60 °C against 20 °C at 2 m³/h on each side.
class ModelScript : public ::testing::Test {
protected:
    void SetUp() override {
        archives = std::make_unique<ArchivePair>(EngineKind::SQLite, dir);
        archives->createCurrent();
        std::filesystem::create_directories(dir.path() / "LamiereMacro");
        module = std::make_unique<StartedModule>(*archives);
        ASSERT_TRUE(module->start());
        fluids = std::dynamic_pointer_cast<IFluidModule>(module->core->Module("THERMOLIB"));
        ex = std::make_shared<module::CScambiatoreLamiere>(module->ctx());
        ex->LoadScambiatoreLamiere(0, 1, 1, 4);
        ex->TempIngresso(1)->setValue(60, "°C");
        ex->PortataFluido(1)->setValue(2, "m³/h");
        ex->TempIngresso(2)->setValue(20, "°C");
        ex->PortataFluido(2)->setValue(2, "m³/h");
    }
    // Writing the file and setting UsaScript to 1 together make the next rating run this script.
    void macro(const std::string& name, const std::string& text) {
        std::ofstream(dir.path() / "LamiereMacro" / name) << text;
        ex->FileScript = name;
        ex->UsaScript = 1;
    }
    // Fluid 1 is used on both sides, matching the water-to-water duty set in SetUp.
    int rate() { return ex->CalcolaScambiatore(fluids->CreateFluid(1), fluids->CreateFluid(1)); }
    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    std::unique_ptr<StartedModule> module;
    std::shared_ptr<IFluidModule> fluids;
    std::shared_ptr<module::CScambiatoreLamiere> ex;
};

// The script reads the computed power, forces U to 1500 and sets the required power to twice the
// computed power. The host must read these overridden values after the rating returns 0.
TEST_F(ModelScript, ScriptAdjustsTheResultsAfterTheRating) {
    macro("adjust.lua",
          "local q = PShell.PotenzaScambiataCalcolata:Value('W')\n"
          "PShell.CoeffGlobaleScambio:SetValue(1500, 'W/(m² K)')\n"
          "PShell.PotenzaRichiesta:SetValue(q * 2, 'W')\n");
    ASSERT_EQ(rate(), 0) << (module->box.messages.empty() ? "" : module->box.messages[0]);
    EXPECT_DOUBLE_EQ(ex->CoeffGlobaleScambio()->value("W/(m² K)"), 1500);
    EXPECT_NEAR(ex->PotenzaRichiesta()->value("W"), 2 * ex->PotenzaScambiataCalcolata()->value("W"), 1e-6);
    EXPECT_FALSE(ex->ScriptSkipped());
}

// A script error, or a file that does not exist, gives code 2. The rating's computed power is
// kept, and the last message names the script file.
TEST_F(ModelScript, FailingOrMissingScriptGivesCodeTwoAndKeepsTheResults) {
    macro("broken.lua", "PShell.NoSuchThing = 1\n");
    EXPECT_EQ(rate(), 2);
    EXPECT_GT(ex->PotenzaScambiataCalcolata()->value("W"), 0);
    ASSERT_FALSE(module->box.messages.empty());
    EXPECT_NE(module->box.messages.back().find("broken.lua"), std::string::npos);
    ex->FileScript = "absent.lua";
    EXPECT_EQ(rate(), 2);
}

// A baseline rating without a script records U and the row count of Tbl_FattoriScambiatori. Each
// failing macro first sets U to 1, and afterwards U must be back at the rating's value, with
// reason code macro_failed and the given text.
TEST_F(ModelScript, AMacroThatFailsLeavesTheResultsAsTheRatingComputedThem) {
    // Changes first, then a failure of each kind: the results are the rating's, code 2, a reason.
    struct Case {
        const char* why;
        const char* script;
        const char* reason;
    } cases[] = {
        {"an error", "PShell.CoeffGlobaleScambio:SetValue(1, 'W/(m² K)')\nerror('boom')\n", "boom"},
        {"a time-out caught by resume",
         "PShell.CoeffGlobaleScambio:SetValue(1, 'W/(m² K)')\n"
         "coroutine.resume(coroutine.create(function() while true do end end))\n",
         "time-out"},
        {"a write to the archive", "PShell.CoeffGlobaleScambio:SetValue(1, 'W/(m² K)')\nPShell:Save()\n", "call failed"},
        {"a factor store", "PShell:SaveFattoriScambiatoreLamiere(1, 'x', 1)\n", "call failed"},
    };
    macro("none.lua", "");
    // The empty script is written but then disabled, so the baseline U comes from the rating
    // alone.
    ex->UsaScript = 0;
    ASSERT_EQ(rate(), 0);
    const double u = ex->CoeffGlobaleScambio()->value("W/(m² K)");
    auto rows = [&] {
        auto c = archives->openStandard();
        auto rs = c->open("SELECT COUNT(*) AS N FROM Tbl_FattoriScambiatori", {}, CursorType::Static);
        return rs->field("N").toInt();
    };
    const int before = rows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        macro("failing.lua", c.script);
        module->box.messages.clear();
        EXPECT_EQ(rate(), 2);
        // The rating's own value (the same duty rated again: its outlet is now given, so it
        // agrees to the bulk-mean tolerance), not the macro's 1 W/(m² K).
        EXPECT_NEAR(ex->CoeffGlobaleScambio()->value("W/(m² K)"), u, 1e-3 * u);
        EXPECT_EQ(ex->Esito().reason().code, "macro_failed");
        EXPECT_NE(ex->Esito().reason().text.find(c.reason), std::string::npos) << ex->Esito().reason().text;
    }
    EXPECT_EQ(rows(), before);  // nothing the macros asked to store reached the archive
    module->box.messages.clear();
}

// Parent-folder steps, absolute paths and an empty name all give code 2 with a reason that
// mentions the macro folder. outside.lua would set U to 1500, so a U different from 1500 shows it
// was never run.
TEST_F(ModelScript, MacroFileNamesStayInsideTheMacroFolder) {
    std::ofstream(dir.path() / "outside.lua") << "PShell.CoeffGlobaleScambio:SetValue(1500, 'W/(m² K)')\n";
    for (const char* name : {"../outside.lua", "../../../../etc/passwd", "/etc/passwd", "", "sub/../../outside.lua"}) {
        SCOPED_TRACE(name);
        ex->FileScript = name;
        ex->UsaScript = 1;
        module->box.messages.clear();
        EXPECT_EQ(rate(), 2);
        EXPECT_NE(ex->CoeffGlobaleScambio()->value("W/(m² K)"), 1500);
        EXPECT_NE(ex->Esito().reason().text.find("macro folder"), std::string::npos);
    }
    // What a macro prints is kept for the caller.
    macro("talk.lua", "print('hello from the macro')\n");
    EXPECT_EQ(rate(), 0);
    // The printed text, including print's trailing newline, is read back through the generic
    // get("UscitaMacro").
    EXPECT_EQ(ex->get("UscitaMacro").toString(), "hello from the macro\n");
}

// The module is restarted with the scripting component withheld. The exchanger is rebuilt on the
// new context with the same duty. The rating then succeeds with code 0, reports ScriptSkipped, and
// the script's U of 1500 is not applied.
TEST_F(ModelScript, WithoutScriptingTheRatingStandsAndSaysSo) {
    module->init->ShutDown();
    module->started = false;
    module->core->withhold("DUDERED.CScriptingSys");
    ASSERT_TRUE(module->start());
    ex = std::make_shared<module::CScambiatoreLamiere>(module->ctx());
    ex->LoadScambiatoreLamiere(0, 1, 1, 4);
    ex->TempIngresso(1)->setValue(60, "°C");
    ex->PortataFluido(1)->setValue(2, "m³/h");
    ex->TempIngresso(2)->setValue(20, "°C");
    ex->PortataFluido(2)->setValue(2, "m³/h");
    macro("adjust.lua", "PShell.CoeffGlobaleScambio:SetValue(1500, 'W/(m² K)')\n");
    EXPECT_EQ(rate(), 0);
    EXPECT_TRUE(ex->ScriptSkipped());
    EXPECT_NE(ex->CoeffGlobaleScambio()->value("W/(m² K)"), 1500);
}

}  // namespace
}  // namespace lamiere::test
