/*
 * Gives the editor tests a running module on the delivered archives of one engine, plus dialog
 * callbacks that record what is asked and answer from preset fields. RecordedDialogs builds an
 * EditorDialogs whose callbacks append to its vectors and return yes, ok, input or clipboard.
 * EditorArchives, parameterised on the engine, creates the current archive pair in a temporary
 * directory, opens the STANDARD archive as db for direct checks, and starts the module. Page
 * fixtures then build pages with create() and hand them recorded.dialogs(); column() reads back
 * single values to compare with what a page shows or stores.
 */
#pragma once
// A started module on the delivered archives of one engine, with dialogs that record what the
// editor's pages ask and answer as the test says.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "module/editor/editor_dialogs.h"
#include "support/test_support.h"

namespace lamiere::test {

struct RecordedDialogs {
    std::vector<std::pair<std::string, std::string>> questions;  ///< (title, text) of each Yes/No
    std::vector<std::string> okCancel, messages;
    bool yes = true;
    bool ok = true;
    std::string input;
    std::string clipboard;
    // Each callback captures this, so the returned EditorDialogs is only usable while this
    // RecordedDialogs lives; as a fixture member it lasts the whole test.
    module::EditorDialogs dialogs() {
        module::EditorDialogs d;
        d.message = [this](const std::string& t) { messages.push_back(t); };
        d.askYesNo = [this](const std::string& title, const std::string& text) {
            questions.emplace_back(title, text);
            return yes;
        };
        d.askOkCancel = [this](const std::string& text) {
            okCancel.push_back(text);
            return ok;
        };
        d.inputBox = [this](const std::string&, const std::string&) { return input; };
        d.clipboardText = [this] { return clipboard; };
        d.setClipboardText = [this](const std::string& t) { clipboard = t; };
        return d;
    }
};

class EditorArchives : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        // Without a reachable server the PostgreSQL instances fail rather than skip, so a missing
        // server cannot pass silently.
        if (GetParam() == EngineKind::PostgreSQL && !Pg::require()) GTEST_FAIL();
        archives = std::make_unique<ArchivePair>(GetParam(), dir);
        archives->createCurrent();
        db = archives->openStandard();
        module = std::make_unique<StartedModule>(*archives);
        ASSERT_TRUE(module->start());
    }
    // The module is released before the direct connection; archives and the temporary directory go
    // later with the fixture's members, dir last because it is declared first.
    void TearDown() override {
        module.reset();
        db.reset();
    }
    template <class T>
    std::shared_ptr<T> create(const std::string& name) {
        // dynamic_pointer_cast gives null when the factory name builds some other type, which the
        // page fixtures catch with ASSERT_NE.
        return std::dynamic_pointer_cast<T>(module->context->factory()->CoreCreateObject(name));
    }
    double column(const std::string& sql, const Args& params = {}) {
        auto rs = db->open(sql, params, CursorType::Static);
        // A missing row or a NULL both give NAN, and NAN equals nothing, so any EXPECT_EQ against
        // such a value fails.
        return rs->eof() || rs->field(0).isNull() ? NAN : rs->field(0).toDouble();
    }
    const std::vector<std::string>& messages() { return module->box.messages; }

    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    ConnectionPtr db;
    std::unique_ptr<StartedModule> module;
    RecordedDialogs recorded;
};

}  // namespace lamiere::test
