// The model's macro from the window, offscreen, on both engines: a new macro file is created with
// its skeleton and put in the macro folder; the script editor opens on it with the exchanger as
// PShell; an error is shown with its line; an edited macro run there changes the exchanger, and
// is saved into the file.
#include <QAbstractButton>
#include <QPlainTextEdit>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "host/scripting/qt/script_editor.h"
#include "host/scripting/scripting_system.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "window_fixture.h"

namespace lamiere::test {
namespace {

namespace fs = std::filesystem;

class Macro : public Window {
protected:
    void beforeStart() override {
        // The host of a windowed program: its scripting system opens the script editor.
        auto& box = module->box;
        module->core->registerProgId("DUDERED.CScriptingSys", [&box] {
            auto system = std::make_shared<host::ScriptingSystem>(box);
            system->setEditor(host::show_script_editor);
            return system;
        });
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_P(Macro, ANewMacroIsCreatedEditedAndRunOnTheExchanger) {
    open(true);
    presenter->caricaLamiera(2, 21, 3, 0);
    ASSERT_EQ(presenter->exchanger().IdScambiatore(), 21);
    const fs::path data = module->ctx()->dataPath;
    const fs::path chosen = data / "shellMacro" / "raise.lua";
    presenter->services().chooseFile = [&](const std::string&, const std::string& filter, const std::string& folder) {
        EXPECT_EQ(filter, "Macro files (*.lua)");
        EXPECT_EQ(fs::path(folder), data / "shellMacro");
        return chosen.string();
    };
    EXPECT_FALSE(child<QAbstractButton>("XPButton209")->isEnabled());
    clickButton("XPButton208");
    // Asked, answered Yes: the file has the skeleton, and the macro folder has it too.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(child<QLineEdit>("OroText1_8")->text(), "raise.lua");
    EXPECT_TRUE(child<QAbstractButton>("XPButton209")->isEnabled());
    const fs::path installed = data / "LamiereMacro" / "raise.lua";
    ASSERT_TRUE(fs::exists(installed));
    EXPECT_NE(read(installed).find("PShell"), std::string::npos);

    std::string errorShown, printed;
    when_dialog("ScriptEditor", [&](QDialog* d) {
        auto* text = d->findChild<QPlainTextEdit*>("MacroText");
        auto* output = d->findChild<QPlainTextEdit*>("Output");
        EXPECT_NE(text->toPlainText().indexOf("PShell"), -1);  // the skeleton
        text->setPlainText("local x = 1\nerror('no such thing')\n");
        QTest::mouseClick(d->findChild<QAbstractButton*>("Run"), Qt::LeftButton);
        errorShown = output->toPlainText().toStdString();
        text->setPlainText("PShell.PlateNumber = 33\nprint('plates', PShell.PlateNumber)\n");
        QTest::mouseClick(d->findChild<QAbstractButton*>("Run"), Qt::LeftButton);
        printed = output->toPlainText().toStdString();
        QTest::mouseClick(d->findChild<QAbstractButton*>("Save"), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QAbstractButton*>("Close"), Qt::LeftButton);
    });
    const std::size_t boxed = module->box.messages.size();
    clickButton("XPButton209");
    EXPECT_EQ(module->box.messages.size(), boxed);  // the error shows in the editor, not in a message box
    EXPECT_NE(errorShown.find(":2:"), std::string::npos) << errorShown;  // the line of the error
    EXPECT_NE(errorShown.find("no such thing"), std::string::npos) << errorShown;
    EXPECT_NE(printed.find("plates\t33"), std::string::npos) << printed;
    EXPECT_EQ(presenter->exchanger().PlateNumber(), 33);
    EXPECT_EQ(child<QLineEdit>("DatiOutput_0")->text(), "33");
    EXPECT_EQ(read(installed), "PShell.PlateNumber = 33\nprint('plates', PShell.PlateNumber)\n");
}

TEST_P(Macro, ANameThatLeadsOutOfTheMacroFolderIsRefused) {
    open(true);
    presenter->caricaLamiera(2, 21, 3, 0);
    type("OroText1_8", "../Standard_Lamiere.mdb");
    bool opened = false;
    when_dialog("ScriptEditor", [&](QDialog* d) {
        opened = true;
        d->reject();
    }, 20);
    clickButton("XPButton209");
    EXPECT_FALSE(opened);
    ASSERT_FALSE(module->box.messages.empty());
    EXPECT_NE(module->box.messages.back().find("does not name a file of the macro folder"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, Macro, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test
