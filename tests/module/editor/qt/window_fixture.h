#pragma once
// The editor window as the module opens it, over both engines, with its questions answered Yes
// and its messages recorded; helpers that click and type as a user does.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

#include "module/editor/qt/frm_scambiatore.h"
#include "module/editor/scambiatore_presenter.h"
#include "module/shell/languages.h"
#include "support/test_support.h"

namespace lamiere::test {

using module::FrmScambiatore;
using module::ScambiatorePresenter;

class Window : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        if (GetParam() == EngineKind::PostgreSQL && !Pg::require()) GTEST_FAIL();
        archives = std::make_unique<ArchivePair>(GetParam(), dir);
        archives->createCurrent();
        install_shipped_languages(*archives);
        module = std::make_unique<StartedModule>(*archives);
        beforeStart();
        ASSERT_TRUE(module->start());
    }
    /// What a test sets up on the host before the module starts.
    virtual void beforeStart() {}
    void TearDown() override {
        window.reset();
        presenter.reset();
    }

    /// The window as the module opens it, its questions answered Yes and its messages recorded.
    void open(bool stayOnStandard) {
        module::EditorServices s;
        s.text = [this](int n) { return module::LangText(*module->ctx(), n); };
        s.createFixer = [this] {
            return std::dynamic_pointer_cast<INumberFieldFixer>(module->core->CreateObject(kNumberFixerProgId));
        };
        presenter = std::make_unique<ScambiatorePresenter>(module->ctx(), s);
        presenter->setStayOnStandard(stayOnStandard);
        window = std::make_unique<FrmScambiatore>(*presenter);
        presenter->services().message = [this](const std::string& m) { messages.push_back(m); };
        presenter->services().askYesNo = [this](const std::string& t, const std::string&) {
            questions.push_back(t);
            return true;
        };
        window->load();
        window->showModeless(0, 0, 0, 0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    template <class T>
    T* child(const char* name) {
        auto* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    void clickButton(const char* name) {
        auto* b = child<QAbstractButton>(name);
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    void clickModel(int row) {
        auto* list = child<QListWidget>("ModelliList");
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    /// Replaces a line edit's text as typed, then leaves the field.
    void type(const char* name, const QString& text) {
        auto* e = child<QLineEdit>(name);
        ASSERT_TRUE(e);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }

    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    std::unique_ptr<StartedModule> module;
    std::unique_ptr<ScambiatorePresenter> presenter;
    std::unique_ptr<FrmScambiatore> window;
    std::vector<std::string> messages, questions;
};

/// Runs `act` on the modal dialog named `name` as soon as it shows (polled from the event loop).
inline void when_dialog(const QString& name, std::function<void(QDialog*)> act, int triesLeft = 200) {
    QTimer::singleShot(10, [name, act = std::move(act), triesLeft]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && d->objectName() == name) return act(d);
        if (triesLeft > 0) when_dialog(name, std::move(act), triesLeft - 1);
    });
}

}  // namespace lamiere::test
